// The exchange flows every screen shares: the screen exchange of its query and its
// submission, the query button, the submit button, the result message, the close check, the
// voucher and the approval flow buttons.
#include "KvBaseForms.h"

#include "KvExchange.h"
#include "KvPublic.h"
#include "KvServices.h"

#include "TNextGrid.h"
#include "TRzEdit.h"

#include <QToolButton>

#include <memory>

namespace {

// True only for New and Change. These two kinds build a full request document through the exchange
// steps. Every other kind is sent as a serial Send step in SubmitData, and the close check asks
// about unsaved data only for these two kinds.
bool buildsRequest(TActionKind kind)
{
    return kind == KvActionKind::New || kind == KvActionKind::Change;
}

} // namespace

// Returning 0 makes the query count as successful even when nothing is read from the answer.
int TfrmModuleBase::ReadQueryAnswer(QString &, QString &)
{
    return 0;
}

// Serves as the submit exchange's AfterHead step. The default reports success without adding
// anything to the request.
int TfrmModuleBase::PrepareSubmitRequest(QString &, QString &)
{
    return 0;
}

int TfrmModuleBase::AfterSubmitAnswer(QString &, QString &)
{
    return 0;
}

// ShowSubmitResult formats these two values into the result message. The serial number and status
// come from the answer's head.
void TfrmModuleBase::ResultSerialAndStat(QString &serialNo, QString &stat) const
{
    serialNo = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
    stat = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("jnl_stat"));
}

// Ignores whether the call comes from the close check, so both paths show the same text.
QString TfrmModuleBase::ResultInfoFormat(bool) const
{
    return KvText::ResultInfo;
}

// A New screen stays open so another entry can follow. Other kinds clear FBusy first, because
// CloseCheckFlow refuses to close while FBusy is set; then they click close.
void TfrmModuleBase::SubmitFollowUp()
{
    if (FActionKind == KvActionKind::New)
        return;
    FBusy = false;
    tbnClose->click();
}

// KvRunExchange works on the shared FXMLDoc and FStrQuery, so the answer lands where
// ReadQueryAnswer and the grid loaders read it.
int TfrmModuleBase::QueryData(QString &text, QString &cause)
{
    KvExchangeSteps steps;
    steps.TradeCode = TradeCodeOfQuery();
    steps.Body = [this](TKvXMLDoc &doc) { AppendQueryFields(doc); };
    steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &, QString &t, QString &c) { return ReadQueryAnswer(t, c); };
    return KvRunExchange(FXMLDoc, FStrQuery, steps, text, cause);
}

int TfrmModuleBase::SubmitData(QString &text, QString &cause)
{
    if (buildsRequest(FActionKind)) {
        KvExchangeSteps steps;
        // The trade code is the first six characters of the function code; for example, FuncCode
        // "12345601" gives "123456".
        steps.TradeCode = FModuleInfo.FuncCode.left(6);
        steps.Form = this;
        steps.AfterHead = [this](TKvXMLDoc &, QString &t, QString &c) { return PrepareSubmitRequest(t, c); };
        steps.Body = [this](TKvXMLDoc &doc) {
            if (FActionKind == KvActionKind::Change) {
                // The earlier transaction this change replaces comes first.
                doc.AppendChildNode(KvSection::Body, QStringLiteral("org_serial_no"), FTradeSerialInfo.SerialNo);
                doc.AppendChildNode(KvSection::Body, QStringLiteral("org_tr_acdt"), FTradeSerialInfo.TradeDate);
                doc.AppendChildNode(KvSection::Body, QStringLiteral("flow_no"), FTradeSerialInfo.FlowNo);
                doc.AppendChildNode(KvSection::Body, QStringLiteral("order_no"), FTradeSerialInfo.OrderNo);
                doc.AppendChildNode(KvSection::Body, QStringLiteral("order_subno"), FTradeSerialInfo.SubOrderNo);
            }
            AppendSubmitFields(doc);
        };
        steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &, QString &t, QString &c) { return AfterSubmitAnswer(t, c); };
        return KvRunExchange(FXMLDoc, FStrQuery, steps, text, cause);
    }

    // The pair is cleared so a failure reported through the wait guard is not mixed with earlier
    // text. A wait window that cannot be shown ends the submission with -1 before anything is
    // sent.
    text.clear();
    cause.clear();
    KvWaitWindowGuard wait(KvApplicationMainForm(), KvText::WaitText, text, cause);
    if (!wait.shown())
        return -1;
    if (KvSubmitTrade(FXMLDoc, FTradeSerialInfo, KvActionKind::Send, QString(), text, cause, 0) < 0)
        return -1;
    return 0;
}

// Returns true only when both checks pass and QueryData returns zero or more. The result code is
// passed on so the failure message can depend on it.
bool TfrmModuleBase::QueryButtonFlow()
{
    if (!CheckEntries() || !CheckCondition())
        return false;
    QString text, cause;
    const int result = QueryData(text, cause);
    if (result < 0) {
        KvMessageExchangeFailure(result, text, cause);
        return false;
    }
    return true;
}

// Falls back to the object name when the control has no caption, so the message always names the
// entry.
QString TfrmModuleBase::EntryName(const QWidget *edit) const
{
    const QString caption = KvGetControlCaption(edit);
    return caption.isEmpty() ? edit->objectName() : caption;
}

// Walks every TRzEdit of the form and skips read-only, disabled and hidden ones, since the user
// cannot correct those. isVisibleTo judges visibility relative to the form even before it is
// shown. The first edit whose CommitText fails gets a message of caption plus error text, gets the
// focus if it accepts focus, and stops the check.
bool TfrmModuleBase::CheckEntries()
{
    for (TRzEdit *edit : findChildren<TRzEdit *>()) {
        if (edit->isReadOnly() || !edit->isEnabled() || !edit->isVisibleTo(this))
            continue;
        if (edit->CommitText())
            continue;
        KvMessageInformation(QStringLiteral("%1%2！").arg(EntryName(edit), edit->ErrorText()), 0, false);
        if (edit->focusPolicy() != Qt::NoFocus)
            edit->setFocus();
        return false;
    }
    return true;
}

bool TfrmModuleBase::SubmitButtonFlow()
{
    if (!CheckEntries() || !CheckData())
        return false;
    // Only an explicit No stops here. With no services installed, the question answers No.
    if (KvMessageQuestion(KvText::SubmitQuestion, 0, 3) == KV_ID_NO)
        return false;
    QString text, cause;
    if (SubmitData(text, cause) < 0) {
        KvMessageError(text, cause);
        return false;
    }
    ShowSubmitResult(false);
    // Cleared before SubmitFollowUp, so the close it triggers does not ask about unsaved data
    // again.
    FDataChanged = false;
    SubmitFollowUp();
    return true;
}

void TfrmModuleBase::ShowSubmitResult(bool fromCloseCheck)
{
    // The voucher choice uses the head's jnl_stat directly, even when ResultSerialAndStat yields
    // another status for the message. Arguments are module name, serial number and status name.
    const QString jnlStat = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("jnl_stat"));
    QString serialNo, stat;
    ResultSerialAndStat(serialNo, stat);
    const QStringList args = {FModuleInfo.ModuleName, serialNo, KvGetTradeStatName(stat)};
    if (jnlStat == QLatin1String("9") && KvIsNeedPrintVoucher(FModuleInfo.FuncCode)) {
        if (KvMessageQuestion(KvFormat(KvText::ResultVoucherQuestion, args), 0, 2) == KV_ID_YES)
            ExecVoucherClick();
    } else {
        KvMessageInformation(KvFormat(ResultInfoFormat(fromCloseCheck), args), 1, true);
    }
}

// canClose is only ever lowered or set true here. When there is nothing to save, it keeps the
// caller's value. Answering No closes without saving. Yes checks, submits and closes only on
// success. Any other answer, such as Cancel, keeps the screen open.
void TfrmModuleBase::CloseCheckFlow(bool &canClose)
{
    if (FBusy) {
        canClose = false;
        return;
    }
    if (!buildsRequest(FActionKind) || !FDataChanged)
        return;
    canClose = false;
    const int answer = KvMessageQuestionEx(KvText::DataChangedQuestion, 0);
    if (answer == KV_ID_NO) {
        canClose = true;
        return;
    }
    if (answer != KV_ID_YES || !CheckEntries() || !CheckData())
        return;
    QString text, cause;
    if (SubmitData(text, cause) < 0) {
        KvMessageError(text, cause);
        return;
    }
    ShowSubmitResult(true);
    FDataChanged = false;
    canClose = true;
}

// View screens set PrintFlag to "1"; other kinds take serial number and date from the answer head.
// An exception while building variables, the grid or printing becomes an error naming the module.
// The unique_ptr deletes the voucher grid after printing. Print-only screens keep the error in
// FInitError instead of showing it.
void TfrmModuleBase::VoucherFlow()
{
    QString text, cause;
    const QString tradeCode = VoucherTradeCode();
    try {
        FTradeSerialInfo.TradeCode = tradeCode;
        if (FActionKind == KvActionKind::View) {
            FTradeSerialInfo.PrintFlag = QStringLiteral("1");
        } else {
            FTradeSerialInfo.SerialNo = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
            FTradeSerialInfo.TradeDate = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"));
        }
        const TRepVariables variables = VoucherVariables();
        std::unique_ptr<TNextGrid> grid(CreateVoucherGrid());
        if (KvPrintTradeVoucher(FTradeSerialInfo, variables, grid.get(), FVoucherFormType, text, cause) >= 0)
            return;
    } catch (...) {
        text = KvFormat(KvText::VoucherPrintError, {KvGetModuleName(tradeCode)});
        cause = KvExceptionMessage(std::current_exception());
    }
    if (IsPrintOnly())
        FInitError = text + QStringLiteral("\r\n") + cause; // the loader reports it
    else
        KvMessageError(text, cause);
}

// FFlowStep holds the requested step only while the trade is sent and is restored afterwards, on
// failure too. Success ends like SubmitFollowUp but always closes, whatever the action kind.
void TfrmModuleBase::RunFlowStep(const QString &step)
{
    if (KvMessageQuestion(KvText::SubmitQuestion, 0, 3) == KV_ID_NO)
        return;
    const QString previous = FFlowStep;
    FFlowStep = step;
    QString text, cause;
    int result = -1;
    {
        KvWaitWindowGuard wait(KvApplicationMainForm(), KvText::WaitText, text, cause);
        if (wait.shown())
            result = KvSubmitTrade(FXMLDoc, FTradeSerialInfo, KvActionKind::Send, QString(), text, cause, 0);
    }
    FFlowStep = previous;
    if (result < 0) {
        KvMessageError(text, cause);
        return;
    }
    ShowSubmitResult(false);
    FDataChanged = false;
    FBusy = false;
    tbnClose->click();
}
