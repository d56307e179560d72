#pragma once

// The stand-in screen: a teller of a landing organisation names another teller of it to
// decide its landing tasks over some accounting dates (trade "100340"), through the bank's
// approval flow. Each step of the flow opens this screen with its own action kind.

#include "KvBaseForms.h"
#include "KvLandingTaskContract.h"
#include "LandvetExport.h"

#include <QPointer>

class TRzDateEdit;
class TRzEdit;

class LANDVET_EXPORT TfrmFallStandInSet : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallStandInSet(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallStandInSet() override;

    TRzEdit *edtTellerNo = nullptr; // the absent teller: the user's own unless a supervisor names one
    TRzEdit *edtStandInNo = nullptr;
    TRzDateEdit *dteStartDate = nullptr;
    TRzDateEdit *dteEndDate = nullptr;

    void CustomOnChange();

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString StartupSteps(const KvStartup &setup) override;
    bool CheckData() override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    QString VoucherTradeCode() const override { return KvLandingTaskContract::StandIn; }
    TRepVariables VoucherVariables() override;
};

// The stand-in screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallStandInSet> frmFallStandInSet;

// Creates the stand-in screen and shows it docked (0), or runs it only to print the voucher of
// a viewed transaction and closes it again (-1).
extern "C" LANDVET_EXPORT int LoadFallStandInSet(const TModuleInfo &info, TActionKind kind);
