#pragma once

// The payment landing limit screen: the bank's in-bank and out-of-bank landing limits for
// external payments, read with trade "542007" and set with trade "542009" through the host's
// approval flow. Each step of the flow opens this screen with its own action kind.

#include "KvBaseForms.h"
#include "KvLimitContract.h"
#include "QuotasetExport.h"

#include <QPointer>

class QLabel;
class TRzNumericEdit;
class TsPanel;

// Its query, submission, voucher and close check are the shared flows; the limits need no
// check of their own.
class QUOTASET_EXPORT TfrmPayFallLimitSet : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmPayFallLimitSet(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmPayFallLimitSet() override;

    TRzNumericEdit *edtInPayLimit = nullptr;
    TRzNumericEdit *edtOutPayLimit = nullptr;
    TsPanel *pnlHint = nullptr;
    QLabel *imgHint = nullptr;
    QLabel *lblHint = nullptr;
    // Beside each limit on the check and approval steps: the limit in force now, so that the
    // decision is taken on the change, not on the new value alone.
    QLabel *lblInPayLimitNow = nullptr;
    QLabel *lblOutPayLimitNow = nullptr;

    void CustomOnChange();

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString TradeCodeOfQuery() const override { return KvLimitContract::Query; }
    int ReadQueryAnswer(QString &text, QString &cause) override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    QString VoucherTradeCode() const override { return KvLimitContract::Submit; }
    TRepVariables VoucherVariables() override;
    QString StartupSteps(const KvStartup &setup) override;

private:
    QLabel *CreateInForceLabel(const char *name, int top);
    void ShowLimitsInForce();
};

// The limit screen opened last (null once it is closed).
QUOTASET_EXPORT extern QPointer<TfrmPayFallLimitSet> frmPayFallLimitSet;

// Creates the limit screen and shows it docked (0), or runs it only to print the voucher of
// a viewed transaction (a view with the print flag) and closes it again (-1). An error while
// loading is shown in the host's error box and gives -1.
extern "C" QUOTASET_EXPORT int LoadPayFallLimitSet(const TModuleInfo &info, TActionKind kind);
