/*
 * Builds and drives the docked screen on which a company enters, checks, approves, sends, undoes
 * or views a payment. The trade is taken from the module's function code, and a start-up table per
 * action kind decides which buttons show and whether the fields open. In editable modes the screen
 * fetches the company's accounts, fills the account and currency choices from that list, and lets
 * the payee currency follow the paying one until the maker picks another. Changes to account,
 * currency, amount or transfer type restart a single-shot timer; when it fires, a lookup asks the
 * server whether this payment would need landing approval and the answer is shown in a hint strip.
 * FExchanging keeps that lookup from starting while another exchange or the submission is under
 * way.
 */
#include "KvFormPaymentEdit.h"

#include "KvAmountWords.h"
#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvLandingContract.h"
#include "KvPaymentContract.h"
#include "KvRuleContract.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"
#include "TsPanel.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

// Held through a QPointer, so it becomes null once the screen is destroyed.
QPointer<TfrmPaymentEdit> frmPaymentEdit;

namespace {
const QString kAmountFormat = QStringLiteral("0.00"); // amounts on the wire: no grouping
const QString kInBank = QStringLiteral("1");
const QString kOutOfBank = QStringLiteral("2");
// Only this trade lets the maker change the transfer type and sends PayType in the body; the other
// trades keep the type preselected when the controls are built.
const QString &kChoosableType = KvPaymentContract::OutgoingPayment; // the maker chooses its transfer type
const QString &kInBankTrade = KvPaymentContract::InBankTransfer;
// The pause after the last change before the landing hint is queried; each change restarts the
// timer, so typing sends one query, not one per key.
constexpr int kHintPauseMs = 600;

const QString kHintPrompt = QStringLiteral(
    "选择付款账号、币种并输入交易金额后，这里提示本笔支付审批通过后是否需要落地审批。");

using B = KvButton;

// What start-up does for each step of the company's flow. The query button has nothing to
// query here; abort is the checker's and the approver's, where the host offers it.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New,
     .HelpKeyword = "PaymentEdit",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true,
     .Focus = "edtAccNo"},
    {.Kind = KvActionKind::Check,
     .HelpKeyword = "PaymentEdit",
     .Hidden = B::Submit | B::Undo | KvButtonGroup::Approve,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve,
     .HelpKeyword = "PaymentEdit",
     .Hidden = B::Submit | B::Undo | KvButtonGroup::Check,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Change,
     .HelpKeyword = "PaymentEdit",
     .Hidden = KvButtonGroup::Approval | B::Abort,
     .RestoreScreenData = true,
     .Editable = true,
     .Focus = "edtAmount"},
    {.Kind = KvActionKind::Send,
     .HelpKeyword = "PaymentEdit",
     .Hidden = KvButtonGroup::Approval | B::Abort,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo,
     .HelpKeyword = "PaymentEdit",
     .Hidden = B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve | B::Abort,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::View,
     .HelpKeyword = "PaymentEdit",
     .Hidden = B::Submit | KvButtonGroup::Approval | B::Abort,
     .ShownOnlyIf = B::Voucher,
     .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true,
     .PrintVoucher = true},
};

// "300201" approves a "300001", "300103" checks a "300003": the hundreds digit names the step.
QString tradeCodeOf(const QString &funcCode)
{
    // Only the first six characters count; a code that is not a number comes back as those
    // characters unchanged.
    const QString code = funcCode.left(6);
    bool ok = false;
    const int number = code.toInt(&ok);
    if (!ok)
        return code;
    // Subtracts the hundreds digit times 100: 300201 has hundreds digit 2, so 300201 - 200 =
    // 300001; 300103 gives 300103 - 100 = 300003.
    return QString::number(number - number / 100 % 10 * 100);
}

QString tradeNameOf(const QString &trCode)
{
    // The host's module name wins unless it is empty or merely echoes the code.
    const QString name = KvGetModuleName(trCode);
    if (!name.isEmpty() && name != trCode)
        return name;
    if (trCode == QLatin1String("300001"))
        return QStringLiteral("对外支付");
    if (trCode == QLatin1String("300002"))
        return QStringLiteral("行内转账");
    // Any code other than 300001 and 300002 falls through to this name.
    return QStringLiteral("跨行汇款");
}

// A dictionary text, or `fallback` when the host has none for the code.
QString codeText(const QString &dictionary, const QString &code, const QString &fallback)
{
    const QString text = KvGetPubCodeText(dictionary, code);
    // A text equal to the code also counts as missing, since it shows no real name.
    return text.isEmpty() || text == code ? fallback : text;
}

qint64 centsOf(double value)
{
    // Rounds to whole cents, so 1234567.5 becomes 123456750 and 0.004 becomes 0, which CheckData
    // then refuses as not greater than zero.
    return std::llround(value * 100);
}
} // namespace

TfrmPaymentEdit::TfrmPaymentEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent), FTradeCode(tradeCodeOf(info.FuncCode))
{
    setObjectName(QStringLiteral("frmPaymentEdit"));
    // A title the module info already set is kept.
    if (windowTitle().isEmpty())
        setWindowTitle(tradeNameOf(FTradeCode));

    // The toolbar as this form has it; start-up then hides more per action kind.
    SetToolButtonsVisible(B::Query | B::Add | B::Edit | B::Delete | B::Print | B::Display, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    BuildControls();

    tmrHint = new QTimer(this);
    tmrHint->setObjectName(QStringLiteral("tmrHint"));
    // Single-shot: a fired timer stays idle until the next change or retry restarts it.
    tmrHint->setSingleShot(true);
    tmrHint->setInterval(kHintPauseMs);
    connect(tmrHint, &QTimer::timeout, this, &TfrmPaymentEdit::HintTimerFired);
}

TfrmPaymentEdit::~TfrmPaymentEdit() = default;

void TfrmPaymentEdit::BuildControls()
{
    // Two columns, payer above payee, in the order the keyboard visits them.
    constexpr int left = 100, right = 440, wide = 230;
    const KvControlPlacer place(pnlData);
    edtTradeCode = place.add<TRzEdit>("edtTradeCode", QStringLiteral("交易："), left, 12, 70);
    edtTradeName = place.add<TRzEdit>("edtTradeName", QString(), left + 75, 12, wide - 75);
    cbbTransferType = place.add<TRzComboBox>("cbbTransferType", QStringLiteral("转账类型："), right, 12, wide);
    edtAccNo = place.add<TKvCodeSelect>("edtAccNo", QStringLiteral("付款账号："), left, 47, wide);
    edtAccName = place.add<TRzEdit>("edtAccName", QStringLiteral("付款户名："), right, 47, wide);
    cbbCurrType = place.add<TRzComboBox>("cbbCurrType", QStringLiteral("币种："), left, 82, wide);
    edtAmount = place.add<TRzNumericEdit>("edtAmount", QStringLiteral("交易金额："), right, 82, wide);
    lblAmountWords = new QLabel(pnlData);
    lblAmountWords->setObjectName(QStringLiteral("lblAmountWords"));
    lblAmountWords->setGeometry(right, 109, wide + 120, 18);
    edtOppAccNo = place.add<TRzEdit>("edtOppAccNo", QStringLiteral("收款账号："), left, 135, wide);
    edtOppAccName = place.add<TRzEdit>("edtOppAccName", QStringLiteral("收款户名："), right, 135, wide);
    cbbOppCurrType = place.add<TRzComboBox>("cbbOppCurrType", QStringLiteral("收款币种："), left, 170, wide);
    edtOppBankName = place.add<TRzEdit>("edtOppBankName", QStringLiteral("收款行名称："), right, 170, wide);
    edtPurpose = place.add<TRzEdit>("edtPurpose", QStringLiteral("用途："), left, 205, right + wide - left);
    mmoPostScript = place.add<TRzMemo>("mmoPostScript", QStringLiteral("附言："), left, 262, right + wide - left, 60);

    // Shown, never typed into: the keyboard passes them by.
    for (TRzEdit *shown : {edtTradeCode, edtTradeName, edtAccName})
        shown->setFocusPolicy(Qt::ClickFocus);
    // Filled from FTradeCode, which the initializer has set before this body runs.
    edtTradeCode->setText(FTradeCode);
    edtTradeName->setText(tradeNameOf(FTradeCode));

    // Lengths and characters as the server takes them.
    edtAccNo->setMaxLength(32);
    edtAccNo->setPopupWidth(360);
    // Only ASCII letters and digits can be typed; the payee account takes the same set below.
    edtAccNo->setValidChars(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    edtOppAccNo->setMaxLength(32);
    edtOppAccNo->setValidChars(edtAccNo->ValidChars());
    for (TRzEdit *text : {edtOppAccName, edtOppBankName})
        text->setMaxLength(70);
    edtPurpose->setMaxLength(100);
    mmoPostScript->setMaxLength(100);
    edtAmount->setIntegersOnly(false);
    edtAmount->setMin(0);
    // The numeric edit accepts up to 9999999999999.99; digits, comma and point are the only
    // characters it takes.
    edtAmount->setMax(9999999999999.99);
    edtAmount->setDisplayFormat(QStringLiteral(",0.00"));
    edtAmount->setMaxLength(16);
    edtAmount->setValidChars(QStringLiteral("0123456789,."));
    // Blank is allowed and is where the amount starts, so an untouched amount reads as no amount
    // rather than zero.
    edtAmount->setAllowBlank(true);
    edtAmount->setBlank();
    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtAccNo), static_cast<TRzEdit *>(edtAmount), edtOppAccNo,
                          edtOppAccName, edtOppBankName, edtPurpose})
        edit->setEnterMovesFocus(true);
    for (TRzComboBox *combo : {cbbTransferType, cbbCurrType, cbbOppCurrType})
        combo->setEnterMovesFocus(true);

    // The transfer type: chosen by the maker for 对外支付 (out of bank unless told), fixed by
    // the other two trades.
    cbbTransferType->AddItemValue(codeText(QStringLiteral("2021"), kInBank, QStringLiteral("行内转账")), kInBank);
    cbbTransferType->AddItemValue(codeText(QStringLiteral("2021"), kOutOfBank, QStringLiteral("跨行转账")), kOutOfBank);
    // The in-bank trade starts as in-bank transfer; every other trade starts as out-of-bank.
    cbbTransferType->selectByValue(FTradeCode == kInBankTrade ? kInBank : kOutOfBank);
    // The payee's currency: any of the bank's; it follows the paying one until chosen.
    cbbOppCurrType->setItemKeyValue(QStringLiteral("12"));
    KvFillPubCodeToComboBox(cbbOppCurrType);
    // No payee currency is selected until the paying currency gives one or the maker chooses.
    cbbOppCurrType->setItemIndex(-1);

    // Read-only until start-up opens the fields of a new or changed payment.
    for (TRzEdit *edit : {edtTradeCode, edtTradeName, static_cast<TRzEdit *>(edtAccNo), edtAccName,
                          static_cast<TRzEdit *>(edtAmount), edtOppAccNo, edtOppAccName, edtOppBankName, edtPurpose})
        edit->setReadOnly(true);
    for (TRzComboBox *combo : {cbbTransferType, cbbCurrType, cbbOppCurrType})
        combo->setReadOnly(true);
    mmoPostScript->setReadOnly(true);

    // Both a pick from the list and leaving the edit run edtAccNoChange, so a typed account is
    // also taken up.
    connect(edtAccNo, &TKvCodeSelect::OnMatchClick, this, &TfrmPaymentEdit::edtAccNoChange);
    connect(edtAccNo, &TKvCodeSelect::OnExit, this, &TfrmPaymentEdit::edtAccNoChange);
    connect(cbbCurrType, &TRzComboBox::OnChange, this, &TfrmPaymentEdit::cbbCurrTypeChange);
    connect(cbbOppCurrType, &TRzComboBox::OnChange, this, &TfrmPaymentEdit::cbbOppCurrTypeChange);
    connect(cbbTransferType, &TRzComboBox::OnChange, this, &TfrmPaymentEdit::cbbTransferTypeChange);
    connect(edtAmount, &TRzNumericEdit::OnChange, this, &TfrmPaymentEdit::edtAmountChange);
    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtAccNo), edtOppAccNo, edtOppAccName, edtOppBankName, edtPurpose})
        connect(edit, &TRzEdit::OnChange, this, &TfrmPaymentEdit::CustomOnChange);
    connect(mmoPostScript, &TRzMemo::OnChange, this, &TfrmPaymentEdit::CustomOnChange);

    // The hint strip along the bottom of the data panel: the text, wrapped and centred in
    // height, grows the strip when it takes more lines.
    const HintStrip strip = AddHintStrip(
        {.TextMargins = QMargins(54, 10, 12, 10), .TextAlignment = Qt::AlignVCenter, .FixedHeight = false});
    pnlHint = strip.Panel;
    imgHint = strip.Picture;
    lblHint = strip.Text;
    lblHint->setWordWrap(true);
    lblHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ShowHint(kHintPrompt);
}

KvStartupTable TfrmPaymentEdit::StartupTable() const
{
    return kStartup;
}

void TfrmPaymentEdit::SetFieldsEditable()
{
    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtAccNo), static_cast<TRzEdit *>(edtAmount), edtOppAccNo,
                          edtOppAccName, edtOppBankName, edtPurpose}) {
        edit->setReadOnly(false);
    }
    cbbCurrType->setReadOnly(false);
    cbbOppCurrType->setReadOnly(false);
    // Read-only for every trade but the outgoing payment, whose type the maker chooses.
    cbbTransferType->setReadOnly(FTradeCode != kChoosableType);
    mmoPostScript->setReadOnly(false);
    edtAccNo->setReactOnChange(true);
    // The required marks show where a value must be given.
    for (KvBoundLabelHost *required : std::initializer_list<KvBoundLabelHost *>{
             edtAccNo, cbbCurrType, edtAmount, cbbTransferType, edtOppAccNo, edtOppAccName, cbbOppCurrType})
        required->setRequiredMarker(true);
    // The payee bank name is required only when the transfer is out of bank; cbbTransferTypeChange
    // keeps this mark in step.
    edtOppBankName->setRequiredMarker(PayType() == kOutOfBank);
}

bool TfrmPaymentEdit::HintShown() const
{
    switch (FActionKind) {
    case KvActionKind::New:
    case KvActionKind::Change:
    case KvActionKind::Check:
    case KvActionKind::Approve:
    case KvActionKind::Send:
        return true;
    default:
        return false; // a view or an undo: what would happen at approval no longer matters
    }
}

QString TfrmPaymentEdit::StartupSteps(const KvStartup &setup)
{
    // The strip is hidden for view and undo, and HintShown also guards the refresh below.
    pnlHint->setVisible(HintShown());
    if (setup.Editable) {
        // A changed payment keeps a payee currency other than the paying one as chosen.
        FOppCurrChosen = !cbbOppCurrType->Value().isEmpty() && cbbOppCurrType->Value() != cbbCurrType->Value();
        // The saved account stays chosen when the company still holds it in that currency.
        QString text, cause;
        // A failed account lookup is reported but does not stop start-up; the account list then
        // stays as it was.
        if (QueryAccount(text, cause) < 0)
            KvMessageError(text, cause);
        // Only editable modes make the hint live, so in the other modes changes never start the
        // timer.
        FHintLive = true;
    } else {
        // Recording the shown account means a later exit from the field does not run
        // ShowChosenAccount, which would refill currencies from an empty account list and clear
        // the currency shown.
        FShownAccount = edtAccNo->GetCode();
    }
    if (HintShown())
        RefreshHint();
    OfferWithdrawal();
    return QString();
}

int TfrmPaymentEdit::QueryAccount(QString &errorText, QString &errorCause)
{
    QList<Account> accounts;
    KvExchangeSteps steps;
    namespace L = KvRuleContract::Lookup;
    steps.TradeCode = L::Accounts;
    steps.Owner = this;
    steps.WaitText = QStringLiteral("正在查询企业账户信息, 请稍候...");
    steps.Body = [](TKvXMLDoc &doc) {
        // The lookup is scoped to the logged-in company's corp code.
        doc.AppendChildNode(KvSection::Body, QLatin1String(L::VltCorpNo), gKvSysConfig.GetCorpCode());
    };
    steps.Answer = [&accounts](TKvXMLDoc &, TKvStrQuery &rows, QString &, QString &) {
        // The answer's rows are numbered from 1 to RecordCount.
        for (int row = 1; row <= rows.RecordCount(); ++row) {
            accounts.append({rows.GetFieldValue(QLatin1String(L::Acno), row).trimmed(),
                             rows.GetFieldValue(QLatin1String(L::CurCode), row).trimmed(),
                             rows.GetFieldValue(QLatin1String(L::Acname), row).trimmed()});
        }
        return 0;
    };
    // Saved and restored rather than cleared, so a caller that already marked an exchange keeps
    // its mark.
    const bool wasExchanging = FExchanging;
    FExchanging = true;
    const int result = KvRunLookup(nullptr, nullptr, steps, QStringLiteral("查询企业账户信息出错！"), errorText,
                                   errorCause);
    FExchanging = wasExchanging;
    if (result < 0)
        return -1;

    FAccounts = accounts;
    // A chosen item wins; otherwise whatever was typed is kept so it can be reselected in the
    // fresh list.
    const QString chosen = edtAccNo->GetItemIndex() >= 0 ? edtAccNo->GetCode() : edtAccNo->text().trimmed();
    {
        KvReactionPause pause(edtAccNo);
        edtAccNo->ClearItems();
        for (const Account &account : std::as_const(FAccounts)) {
            // An account held in several currencies appears once in the list; its currencies go to
            // cbbCurrType through FillCurrencies.
            if (edtAccNo->IndexOfCode(account.acno) < 0)
                edtAccNo->AddItem(account.acno, account.acname);
        }
        edtAccNo->DeleteInValidChar();
        // If the saved account is not in the fresh list, the index becomes that of a missing code
        // and nothing is chosen.
        edtAccNo->SetItemIndex(edtAccNo->IndexOfCode(chosen));
    }
    // Runs even when the selection did not change, since the currency list must be rebuilt from
    // the new FAccounts.
    ShowChosenAccount(); // its name and currencies as the fresh list has them
    return 0;
}

void TfrmPaymentEdit::FillCurrencies(const QString &acno, const QString &wanted)
{
    cbbCurrType->ClearItemsValues();
    for (const Account &account : std::as_const(FAccounts)) {
        // An empty account number matches nothing, so no account chosen leaves the currency list
        // empty.
        if (account.acno == acno && !account.acno.isEmpty())
            cbbCurrType->AddItemValue(codeText(QStringLiteral("12"), account.curCode, account.curCode),
                                      account.curCode);
    }
    // An account held in one currency pays in it; of several the maker chooses.
    if (!cbbCurrType->selectByValue(wanted))
        cbbCurrType->setItemIndex(cbbCurrType->count() == 1 ? 0 : -1);
}

void TfrmPaymentEdit::edtAccNoChange()
{
    // Skips repeated exits on the same account, which would otherwise mark the data changed and
    // requery the hint.
    if (edtAccNo->GetCode() != FShownAccount)
        ShowChosenAccount();
}

void TfrmPaymentEdit::ShowChosenAccount()
{
    const QString acno = edtAccNo->GetCode();
    FShownAccount = acno;
    // An empty code clears the name instead of showing a stale one.
    edtAccName->setText(acno.isEmpty() ? QString() : edtAccNo->GetValue());
    // The current currency is passed as wanted, so it survives when the new account also holds it.
    FillCurrencies(acno, cbbCurrType->Value());
    // Called directly so the payee currency, the changed mark and the hint follow even when the
    // currency combo did not change.
    cbbCurrTypeChange();
}

void TfrmPaymentEdit::cbbCurrTypeChange()
{
    // Until the maker chooses otherwise, the payee is paid in the paying currency.
    if (!FOppCurrChosen && !cbbCurrType->Value().isEmpty())
        cbbOppCurrType->selectByValue(cbbCurrType->Value());
    CustomOnChange();
    ScheduleHint();
}

void TfrmPaymentEdit::cbbOppCurrTypeChange()
{
    // From now on the payee currency no longer follows the paying one; ClearForNextPayment and
    // start-up reset this.
    FOppCurrChosen = true;
    CustomOnChange();
}

void TfrmPaymentEdit::cbbTransferTypeChange()
{
    // An in-bank payee's bank is this bank: its name is not required.
    if (!cbbTransferType->ReadOnly())
        edtOppBankName->setRequiredMarker(PayType() == kOutOfBank);
    CustomOnChange();
    ScheduleHint();
}

void TfrmPaymentEdit::edtAmountChange()
{
    const bool blank = edtAmount->IsBlank();
    // Blank clears the words; otherwise they are built from the rounded cents, as for the voucher.
    lblAmountWords->setText(blank ? QString()
                                  : QStringLiteral("大写：") + KvAmountWords::fromCents(centsOf(edtAmount->Value())));
    CustomOnChange();
    ScheduleHint();
}

void TfrmPaymentEdit::CustomOnChange()
{
    FDataChanged = true;
}

QString TfrmPaymentEdit::PayType() const
{
    return cbbTransferType->Value();
}

void TfrmPaymentEdit::ScheduleHint()
{
    // Does nothing until StartupSteps makes the hint live in an editable mode.
    if (FHintLive)
        tmrHint->start();
}

void TfrmPaymentEdit::HintTimerFired()
{
    // Never between the steps of another exchange, nor under a dialog: try again shortly.
    if (FExchanging || QApplication::activeModalWidget()) {
        tmrHint->start();
        return;
    }
    RefreshHint();
}

void TfrmPaymentEdit::ShowHint(const QString &text, bool lands)
{
    lblHint->setText(text);
    QPalette palette = lblHint->palette();
    palette.setColor(QPalette::WindowText, lands ? QColor(0xB0, 0x45, 0x00) : QColor(Qt::blue));
    lblHint->setPalette(palette);
}

void TfrmPaymentEdit::RefreshHint()
{
    // Stops a pending run, since this refresh supersedes it.
    tmrHint->stop();
    const QString acno = edtAccNo->GetCode();
    const QString currency = cbbCurrType->Value();
    const qint64 cents = edtAmount->IsBlank() ? 0 : centsOf(edtAmount->Value());
    // Without account, currency and a positive amount there is nothing to judge; the prompt
    // returns and the key is cleared so the next complete input queries again.
    if (acno.isEmpty() || currency.isEmpty() || cents <= 0) {
        FHintKey.clear();
        ShowHint(kHintPrompt);
        return;
    }
    // For example 310100100001|01|100000|2 for 1000.00 in currency 01 out of bank; an unchanged
    // key skips the query.
    const QString key = QStringList{acno, currency, QString::number(cents), PayType()}.join(QLatin1Char('|'));
    if (key == FHintKey)
        return;
    // A refresh reached during another exchange is retried after the pause rather than nested.
    if (FExchanging) {
        tmrHint->start();
        return;
    }
    // The key is recorded before the lookup, so a failed lookup is not repeated for the same input
    // until something changes.
    FHintKey = key;

    QHash<QString, QString> answer;
    KvExchangeSteps steps;
    steps.TradeCode = KvLandingContract::WhichRuleLands;
    steps.Owner = this;
    // Runs without a wait window, as the lookup follows typing in the background.
    steps.WaitWindow = false;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, KvLandingContract::TrCode, FTradeCode);
        AppendSubmitFields(doc);
    };
    namespace H = KvLandingContract::Hint;
    steps.Answer = [&answer](TKvXMLDoc &doc, TKvStrQuery &, QString &, QString &) {
        // Every field is read from the answer body, three numbered teller pairs included; missing
        // nodes are read as empty text.
        QStringList names = {H::Land,           H::Reason,   H::ReasonText, H::LandingOrgCode,
                             H::LandingOrgName, H::AuthMode, H::AuthNum};
        for (const char *n : {"1", "2", "3"})
            names << QLatin1String(H::AuthUserNo) + QLatin1String(n)
                  << QLatin1String(H::AuthUserName) + QLatin1String(n);
        for (const QString &name : std::as_const(names))
            answer.insert(name, doc.GetChildNodeText(KvSection::Body, name).trimmed());
        return 0;
    };
    QString text, cause;
    FExchanging = true;
    const int result = KvRunLookup(nullptr, nullptr, steps, QStringLiteral("落地预判出错！"), text, cause);
    FExchanging = false;
    if (result < 0) {
        ShowHint(QStringLiteral("暂时无法判断本笔支付是否需要落地审批：") + text);
        return;
    }
    auto field = [&answer](const QString &name) { return answer.value(name); };
    // Anything but "1" means the payment takes effect directly; the reason text, when given, is
    // added in brackets.
    if (field(H::Land) != QLatin1String("1")) {
        const QString why = field(H::ReasonText);
        ShowHint(QStringLiteral("本笔支付审批通过后直接生效，无需落地审批")
                 + (why.isEmpty() ? QStringLiteral("。") : QStringLiteral("（") + why + QStringLiteral("）。")));
        return;
    }
    QString how;
    const QString mode = field(H::AuthMode);
    if (mode == KvRuleContract::AuthMode::ByNamedTellers) {
        QStringList tellers;
        for (int n = 1; n <= 3; ++n) {
            const QString no = field(QLatin1String(H::AuthUserNo) + QString::number(n));
            const QString name = field(QLatin1String(H::AuthUserName) + QString::number(n));
            // A teller with no number is left out; one without a name is shown by number alone,
            // and a named one as name with the number in brackets.
            if (!no.isEmpty())
                tellers << (name.isEmpty() ? no : name + QStringLiteral("（") + no + QStringLiteral("）"));
        }
        how = codeText(QStringLiteral("2022"), mode, QStringLiteral("指定柜员")) + QStringLiteral("，")
            + tellers.join(QStringLiteral("、")) + QStringLiteral("逐一同意");
    } else {
        how = codeText(QStringLiteral("2022"), mode, QStringLiteral("按人数")) + QStringLiteral("，")
            + QStringLiteral("%1名柜员同意").arg(field(H::AuthNum));
    }
    QString where = field(H::LandingOrgName);
    // The landing organisation's code follows its name in brackets when given.
    if (!field(H::LandingOrgCode).isEmpty())
        where += QStringLiteral("（") + field(H::LandingOrgCode) + QStringLiteral("）");
    QString why = field(H::ReasonText);
    // Falls back to the reason code when the server sends no reason text.
    if (why.isEmpty())
        why = field(H::Reason);
    ShowHint(
        QStringLiteral("本笔支付审批通过后需落地审批。落地机构：%1；审批方式：%2；依据：%3。").arg(where, how, why),
        true);
}

void TfrmPaymentEdit::AppendSubmitFields(TKvXMLDoc &doc)
{
    // A typed account not in the list is still sent as typed.
    const QString acno = edtAccNo->GetItemIndex() >= 0 ? edtAccNo->GetCode() : edtAccNo->text().trimmed();
    using namespace KvPaymentContract;
    const QList<QPair<QString, QString>> fields = {
        {Acno, acno},
        {CurCode, cbbCurrType->Value()},
        {Amt, edtAmount->IsBlank() ? QString() : KvComponents::formatNumber(edtAmount->Value(), kAmountFormat)},
        {OppAcno, edtOppAccNo->text().trimmed()},
        {OppAcname, edtOppAccName->text().trimmed()},
        {OppCurCode, cbbOppCurrType->Value()},
        {OppBankName, edtOppBankName->text().trimmed()},
        {Purpose, edtPurpose->text().trimmed()},
        {Postscript, mmoPostScript->toPlainText().trimmed()},
    };
    for (const auto &field : fields)
        doc.AppendChildNode(KvSection::Body, field.first, field.second);
    // Only 对外支付 lets the maker choose; the other two trades are of one transfer type.
    if (FTradeCode == kChoosableType)
        doc.AppendChildNode(KvSection::Body, KvPaymentContract::PayType, PayType());
}

// Returns true when the data may go on; on the first failing check it returns what KvNotice gives
// for that message and control.
bool TfrmPaymentEdit::CheckData()
{
    // Only new and changed payments are validated; the other modes send what was saved.
    if (FActionKind != KvActionKind::New && FActionKind != KvActionKind::Change)
        return true;
    // An account typed and not yet left counts as chosen, as leaving the edit would make it.
    edtAccNoChange();
    auto caption = [](QWidget *control) { return KvGetControlCaption(control); };
    auto choose = [&](QWidget *control) {
        return KvNotice(KvFormat(QStringLiteral("请先选择%s！"), {caption(control)}), control);
    };
    auto empty = [&](QWidget *control) {
        return KvNotice(KvFormat(QStringLiteral("%s不能为空！"), {caption(control)}), control);
    };

    // A typed account that is not one of the company's has no item index and is refused as not
    // chosen.
    if (edtAccNo->GetItemIndex() < 0)
        return choose(edtAccNo);
    if (cbbCurrType->Value().isEmpty())
        return choose(cbbCurrType);
    if (edtAmount->IsBlank())
        return empty(edtAmount);
    if (centsOf(edtAmount->Value()) <= 0)
        return KvNotice(KvFormat(QStringLiteral("%s必须大于零！"), {caption(edtAmount)}), edtAmount);
    if (PayType().isEmpty())
        return choose(cbbTransferType);
    const QString oppAcno = edtOppAccNo->text().trimmed();
    if (oppAcno.isEmpty())
        return empty(edtOppAccNo);
    static const QRegularExpression accountNumber(QStringLiteral("^[0-9A-Za-z]+$"));
    if (!accountNumber.match(oppAcno).hasMatch())
        return KvNotice(KvFormat(QStringLiteral("%s只能由数字和字母组成！"), {caption(edtOppAccNo)}), edtOppAccNo);
    // Compared with the chosen paying account, so a payment to the same account is refused.
    if (oppAcno == edtAccNo->GetCode())
        return KvNotice(KvFormat(QStringLiteral("%s不能与%s相同！"), {caption(edtOppAccNo), caption(edtAccNo)}),
                        edtOppAccNo);
    if (edtOppAccName->text().trimmed().isEmpty())
        return empty(edtOppAccName);
    if (cbbOppCurrType->Value().isEmpty())
        return choose(cbbOppCurrType);
    // The payee bank name is required only for out-of-bank transfers, matching its required mark.
    if (PayType() == kOutOfBank && edtOppBankName->text().trimmed().isEmpty())
        return empty(edtOppBankName);
    // The postscript travels as one line.
    if (mmoPostScript->toPlainText().trimmed().contains(QLatin1Char('\n')))
        return KvNotice(KvFormat(QStringLiteral("%s不能换行！"), {caption(mmoPostScript)}), mmoPostScript);
    return true;
}

int TfrmPaymentEdit::SubmitData(QString &text, QString &cause)
{
    // The hint waits while the submission is under way (a transport may run the event loop).
    const bool wasExchanging = FExchanging;
    FExchanging = true;
    // Restores the previous flag on every way out of the base submission, so the hint does not
    // stay blocked.
    struct Restore
    {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{FExchanging, wasExchanging};
    // The base class runs the submission itself; this override only holds the hint back meanwhile.
    return TfrmDockTradeModuleBase::SubmitData(text, cause);
}

void TfrmPaymentEdit::ClearForNextPayment()
{
    // The paying account and currency stay for the next payment; what was paid is cleared,
    // so that pressing submit again cannot send the same payment twice.
    edtAmount->setBlank();
    for (TRzEdit *edit : {edtOppAccNo, edtOppAccName, edtOppBankName, edtPurpose})
        edit->clear();
    mmoPostScript->clear();
    // The payee currency follows the paying one again for the next payment.
    FOppCurrChosen = false;
    // Reapplies the payee currency from the paying one and reschedules the hint.
    cbbCurrTypeChange();
    // With the amount blank, this shows the prompt and clears the hint key at once rather than
    // after the pause.
    RefreshHint();
    // Cleared last, because the calls above mark the data changed.
    FDataChanged = false;
}

void TfrmPaymentEdit::SubmitFollowUp()
{
    // After a new payment the screen stays open for the next one, with focus on the amount; other
    // modes follow the base class.
    if (FActionKind == KvActionKind::New) {
        ClearForNextPayment();
        edtAmount->setFocus();
        return;
    }
    TfrmDockTradeModuleBase::SubmitFollowUp();
}

TRepVariables TfrmPaymentEdit::VoucherVariables()
{
    // A blank amount prints as zero and its words are those of zero cents.
    const double amount = edtAmount->IsBlank() ? 0 : edtAmount->Value();
    return {
        KvControlVariable(QStringLiteral("TradeCode"), edtTradeCode, edtTradeCode->text()),
        {QStringLiteral("TradeName"), edtTradeName->text(), QStringLiteral("交易名称")},
        KvControlVariable(QStringLiteral("TransferType"), cbbTransferType, cbbTransferType->currentText()),
        KvControlVariable(QStringLiteral("AccNo"), edtAccNo,
                          edtAccNo->GetItemIndex() >= 0 ? edtAccNo->GetCode() : edtAccNo->text()),
        KvControlVariable(QStringLiteral("AccName"), edtAccName, edtAccName->text()),
        KvControlVariable(QStringLiteral("CurrType"), cbbCurrType, cbbCurrType->currentText()),
        KvControlVariable(QStringLiteral("Amount"), edtAmount,
                          KvComponents::formatNumber(amount, edtAmount->DisplayFormat())),
        {QStringLiteral("AmountInWords"), KvAmountWords::fromCents(centsOf(amount)), QStringLiteral("金额大写")},
        KvControlVariable(QStringLiteral("OppAccNo"), edtOppAccNo, edtOppAccNo->text()),
        KvControlVariable(QStringLiteral("OppAccName"), edtOppAccName, edtOppAccName->text()),
        KvControlVariable(QStringLiteral("OppCurrType"), cbbOppCurrType, cbbOppCurrType->currentText()),
        KvControlVariable(QStringLiteral("OppBankName"), edtOppBankName, edtOppBankName->text()),
        KvControlVariable(QStringLiteral("Purpose"), edtPurpose, edtPurpose->text()),
        KvControlVariable(QStringLiteral("PostScript"), mmoPostScript, mmoPostScript->toPlainText()),
    };
}

int LoadPaymentEdit(const TModuleInfo &info, TActionKind kind)
{
    // Docks the screen and keeps the global pointer on it.
    return KvLoadDockedScreen<TfrmPaymentEdit>(info, kind, frmPaymentEdit);
}
