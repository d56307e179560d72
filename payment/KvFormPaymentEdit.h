#pragma once

// The payment screen of the demo companies: one payment of "300001" 对外支付, "300002" 行内转账
// or "300003" 跨行汇款, paid from one of the company's accounts ("200032") and submitted into
// the company's own check-and-approval flow. Each step of that flow opens this screen with its
// own action kind; the saved screen data file shows what the maker submitted.
//
// Before submission a hint strip tells the maker whether the payment would land once approved,
// where and for whom ("100334"); it is refreshed a moment after the account, currency, amount
// or transfer type changed, without a wait window, so typing goes on undisturbed.

#include "KvBaseForms.h"
#include "PaymentExport.h"

#include <QList>
#include <QPointer>

class QLabel;
class QTimer;
class TKvCodeSelect;
class TRzComboBox;
class TRzEdit;
class TRzMemo;
class TRzNumericEdit;
class TsPanel;

class PAYMENT_EXPORT TfrmPaymentEdit : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmPaymentEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmPaymentEdit() override;

    TRzEdit *edtTradeCode = nullptr;
    TRzEdit *edtTradeName = nullptr;
    TRzComboBox *cbbTransferType = nullptr; // "1" in-bank, "2" out-of-bank
    TKvCodeSelect *edtAccNo = nullptr;      // the company's accounts: number, name
    TRzEdit *edtAccName = nullptr;
    TRzComboBox *cbbCurrType = nullptr; // the currencies the chosen account is held in
    TRzNumericEdit *edtAmount = nullptr;
    QLabel *lblAmountWords = nullptr; // the amount in capitals
    TRzEdit *edtOppAccNo = nullptr;
    TRzEdit *edtOppAccName = nullptr;
    TRzComboBox *cbbOppCurrType = nullptr;
    TRzEdit *edtOppBankName = nullptr;
    TRzEdit *edtPurpose = nullptr;
    TRzMemo *mmoPostScript = nullptr;
    TsPanel *pnlHint = nullptr;
    QLabel *imgHint = nullptr;
    QLabel *lblHint = nullptr;
    QTimer *tmrHint = nullptr; // the pause after a change before the hint is asked

    // The payment trade of the screen's function code ("300201" approves a "300001").
    QString TradeCode() const { return FTradeCode; }

    // "200032": the company's accounts into edtAccNo, keeping the chosen account and currency
    // where they are still offered. 0, or -1 with the lookup's error text and cause.
    int QueryAccount(QString &errorText, QString &errorCause);
    // Asks "100334" at once whether the payment as filled in would land, and shows the answer
    // (or why it cannot be told) in the hint strip. Nothing is asked while account, currency or
    // amount are missing, nor again for the same account, currency, amount and transfer type.
    void RefreshHint();

    // Change handlers of the controls.
    void CustomOnChange();
    void edtAccNoChange(); // an account picked, typed or left
    void cbbCurrTypeChange();
    void cbbOppCurrTypeChange(); // the user's own choice of the payee's currency
    void cbbTransferTypeChange();
    void edtAmountChange();

    // Kinds New and Change: every field as the server will accept it, else a message naming the
    // control and the focus on it.
    bool CheckData() override;
    int SubmitData(QString &text, QString &cause) override;

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString StartupSteps(const KvStartup &setup) override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    void SubmitFollowUp() override;
    QString VoucherTradeCode() const override { return FTradeCode; }
    TRepVariables VoucherVariables() override;
    // On a viewed payment waiting at its landing organisation, the company's maker is offered
    // 撤回 (tbnAdd): it opens the withdrawal screen on the payment (KvFormPaymentEditWithdraw.cpp).
    void ExecAddClick() override;

private:
    struct Account
    {
        QString acno, curCode, acname;
    };

    void BuildControls();
    void OfferWithdrawal();
    void ShowChosenAccount();
    void FillCurrencies(const QString &acno, const QString &wanted);
    void ScheduleHint();
    void HintTimerFired();
    void ShowHint(const QString &text, bool lands = false);
    void ClearForNextPayment();
    QString PayType() const;
    bool HintShown() const;

    QString FTradeCode;
    QList<Account> FAccounts;
    QString FShownAccount;       // the account whose name and currencies are shown
    bool FOppCurrChosen = false; // the payee's currency was chosen, it no longer follows
    bool FHintLive = false;      // start-up is over: changes refresh the hint
    QString FHintKey;            // the inputs of the hint shown, empty for none
    bool FExchanging = false;    // a request of this screen is under way
};

// The payment screen opened last (null once it is closed).
PAYMENT_EXPORT extern QPointer<TfrmPaymentEdit> frmPaymentEdit;

// Creates the payment screen and shows it docked (0), or runs it only to print the voucher of
// a viewed payment (a view with the print flag) and closes it again (-1). An error while
// loading is shown in the host's error box and gives -1.
extern "C" PAYMENT_EXPORT int LoadPaymentEdit(const TModuleInfo &info, TActionKind kind);
