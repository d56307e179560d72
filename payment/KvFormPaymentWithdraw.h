#pragma once

// The withdrawal screen: a company's maker asks to withdraw its payment while it waits at its
// landing organisation (trade "300090"), through the company's own check and approval. Each
// step of the flow opens this screen with its own action kind.

#include "KvBaseForms.h"
#include "KvLandingTaskContract.h"
#include "KvScreenKit.h"
#include "PaymentExport.h"

#include <QPointer>

class PAYMENT_EXPORT TfrmPaymentWithdraw : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmPaymentWithdraw(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmPaymentWithdraw() override;

    KvPaymentRequestFields FRequest; // the payment and why it is withdrawn
    TRzEdit *edtSerialNo = nullptr;
    TRzDateEdit *dteTradeDate = nullptr;
    TRzMemo *mmoReason = nullptr;

    void CustomOnChange();

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    bool CheckData() override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    QString VoucherTradeCode() const override { return KvLandingTaskContract::Withdrawal; }
    TRepVariables VoucherVariables() override;
};

// The withdrawal screen opened last (null once it is closed).
PAYMENT_EXPORT extern QPointer<TfrmPaymentWithdraw> frmPaymentWithdraw;

extern "C" PAYMENT_EXPORT int LoadPaymentWithdraw(const TModuleInfo &info, TActionKind kind);
