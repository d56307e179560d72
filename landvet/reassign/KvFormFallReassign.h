#pragma once

// The reassignment screen: a supervisor of a landing organisation replaces the named tellers or
// the operator count of one waiting task (trade "100343"), with a reason the company reads,
// through the bank's approval flow. Each step of the flow opens this screen with its own kind;
// opened from the list of waiting tasks, a new one names the task chosen there.

#include "KvBaseForms.h"
#include "KvLandingTaskContract.h"
#include "KvScreenKit.h"
#include "LandvetExport.h"

#include <QPointer>

#include <array>

class LANDVET_EXPORT TfrmFallReassign : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallReassign(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallReassign() override;

    KvPaymentRequestFields FRequest; // the task's payment and why it is reassigned
    TRzEdit *edtSerialNo = nullptr;
    TRzDateEdit *dteTradeDate = nullptr;
    TRzMemo *mmoReason = nullptr;
    TRzEdit *edtAuthNum = nullptr;
    std::array<TRzEdit *, 3> edtTellers{}; // edtAuthUserNo1..3

    void CustomOnChange();

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    bool CheckData() override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    QString VoucherTradeCode() const override { return KvLandingTaskContract::Reassignment; }
    TRepVariables VoucherVariables() override;
};

// The reassignment screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallReassign> frmFallReassign;

extern "C" LANDVET_EXPORT int LoadFallReassign(const TModuleInfo &info, TActionKind kind);
