#include "KvFormFallBankAuditingEdit.h"

#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvFallScreenData.h"
#include "KvLandingContract.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

namespace {
const QString kDateShown = QStringLiteral("yyyy-MM-dd");
const QString kTimeShown = QStringLiteral("HH:mm:ss");
// The system's date and time separators as the fields show them.
const QChar kDateSeparator = QLatin1Char('-');
const QChar kTimeSeparator = QLatin1Char(':');

using B = KvButton;

// What start-up does for a new task and for each later step of its decision's flow.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Shown = B::Add,
     .Editable = true,
     .Focus = "cbbOperFlag"},
    {.Kind = KvActionKind::View,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | KvButtonGroup::Approval | B::Abort,
     .ShownOnlyIf = B::Voucher,
     .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true,
     .PrintVoucher = true},
    {.Kind = KvActionKind::Check,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | B::Delete | B::Undo | KvButtonGroup::Approve,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | B::Undo | KvButtonGroup::Check,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Change,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true,
     .Editable = true,
     .Focus = "cbbOperFlag"},
    {.Kind = KvActionKind::Send,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo,
     .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve,
     .RestoreScreenData = true},
};

// The room the controls take; the docked area scrolls over it when it is smaller.
constexpr QSize kPageSize(800, 732);

bool decides(TActionKind kind)
{
    return kind == KvActionKind::New || kind == KvActionKind::Change;
}

// "yyyyMMdd" shown as "yyyy-MM-dd", "HHmmss" as "HH:mm:ss", character by character.
QString split3(const QString &s, int a, int b, QChar separator)
{
    return s.mid(0, a) + separator + s.mid(a, b) + separator + s.mid(a + b, 2);
}

// A field read back as a date or a time; text that is neither stops what reads it.
QDate dateIn(const TRzEdit *field)
{
    const QDate date = QDate::fromString(field->text().trimmed(), kDateShown);
    if (!date.isValid())
        throw std::runtime_error(QStringLiteral("“%1”不是有效的日期").arg(field->text()).toStdString());
    return date;
}

QTime timeIn(const TRzEdit *field)
{
    const QTime time = QTime::fromString(field->text().trimmed(), kTimeShown);
    if (!time.isValid())
        throw std::runtime_error(QStringLiteral("“%1”不是有效的时间").arg(field->text()).toStdString());
    return time;
}
} // namespace

TfrmFallBankAuditingEdit::TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallBankAuditingEdit"));
    setWindowTitle(QStringLiteral("落地审批"));

    // The toolbar as this form has it: "流程" on the add button for the task's flow (start-up
    // shows it for a new task), undo and the decision's own flow; start-up hides more per
    // action kind. Abort is offered only at check and approval, when the host allows it.
    tbnAdd->setText(QStringLiteral("流程(&F)"));
    SetToolButtonsVisible(B::Query | B::Add | B::Edit | B::Delete | B::Print | B::Display, false);
    SetToolButtonsVisible(B::Undo | B::Flow, true);
    // Checking and approving a decision run the same submission as the submit button; the
    // button pressed still names the step.
    for (QToolButton *button : {tbnCheck, tbnUnCheck, tbnAuditing, tbnUnAuditing})
        RebindToolButton(button, [this] { ExecSubmitClick(); });

    // Every control lies on one page that scrolls inside the data panel.
    sbxData = new QScrollArea(pnlData);
    sbxData->setObjectName(QStringLiteral("sbxData"));
    sbxData->setFrameShape(QFrame::NoFrame);
    sbxData->setWidgetResizable(true);
    pnlPage = new QWidget;
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    pnlPage->setMinimumSize(kPageSize);
    sbxData->setWidget(pnlPage);
    auto *dataLayout = new QVBoxLayout(pnlData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(sbxData);

    // What the task is, shown and never typed into; the decision opens at start-up.
    const KvControlPlacer field(pnlPage, {.Height = 24, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit});
    edtSerialNo = field.add<TRzEdit>("edtSerialNo", QStringLiteral("流水号："), 90, 15, 180);
    edtTradeDate = field.add<TRzEdit>("edtTradeDate", QStringLiteral("交易日期："), 380, 15, 180);
    edtTradeDate->setRefusedChars(KvRefusedChars::Date);
    edtTradeCode = field.add<TRzEdit>("edtTradeCode", QStringLiteral("交易码："), 90, 47, 180);
    edtTradeCode->setMaxLength(35);
    edtTradeName = field.add<TRzEdit>("edtTradeName", QStringLiteral("交易名称："), 380, 47, 180);
    edtCorpName = field.add<TRzEdit>("edtCorpName", QStringLiteral("企业名称："), 90, 79, 470);
    edtCorpName->setMaxLength(70);

    btnSerialInfoView = new QPushButton(QStringLiteral("原流水查看(&Q)"), pnlPage);
    btnSerialInfoView->setObjectName(QStringLiteral("btnSerialInfoView"));
    btnSerialInfoView->setGeometry(580, 78, 110, 26);
    connect(btnSerialInfoView, &QPushButton::clicked, this, &TfrmFallBankAuditingEdit::btnSerialInfoViewClick);

    cbbOperFlag = field.add<TRzComboBox>("cbbOperFlag", QStringLiteral("处理类型："), 90, 111, 180);
    cbbOperFlag->setItemKeyValue(QStringLiteral("2025"));
    cbbOperFlag->setItemShowAll(false);
    KvFillPubCodeToComboBox(cbbOperFlag);
    connect(cbbOperFlag, &TRzComboBox::OnChange, this, &TfrmFallBankAuditingEdit::cbbOperFlagChange);

    mmoComment = field.add<TRzMemo>("mmoComment", QStringLiteral("处理意见："), 90, 166, 470, 80);
    // The comment travels as one line without control characters: Tab moves on instead.
    mmoComment->setTabChangesFocus(true);
    connect(mmoComment, &TRzMemo::OnChange, this, &TfrmFallBankAuditingEdit::CustomOnChange);

    BuildTaskDetail(field);

    for (auto [field, name] : {std::pair{&edtTradeTime, "edtTradeTime"},
                               {&edtReqNo, "edtReqNo"},
                               {&edtStatCode, "edtStatCode"},
                               {&edtFlowOrderNo, "edtFlowOrderNo"},
                               {&edtFlowSubOrderNo, "edtFlowSubOrderNo"},
                               {&edtCorpCode, "edtCorpCode"}}) {
        *field = new TRzEdit(pnlPage);
        (*field)->setObjectName(QLatin1String(name));
        (*field)->setReadOnly(true);
        (*field)->hide();
    }
}

TfrmFallBankAuditingEdit::~TfrmFallBankAuditingEdit() = default;

KvStartupTable TfrmFallBankAuditingEdit::StartupTable() const
{
    return kStartup;
}

void TfrmFallBankAuditingEdit::SetFieldsEditable()
{
    cbbOperFlag->setReadOnly(false);
    cbbOperFlag->setRequiredMarker(true);
    mmoComment->setReadOnly(false);
    mmoComment->setRequiredMarker(true);
}

QString TfrmFallBankAuditingEdit::StartupSteps(const KvStartup &)
{
    if (FActionKind == KvActionKind::New) {
        // A task that cannot be shown has been reported; the screen stays as it is.
        if (UnPackRecord() < 0)
            return QString();
        // Nothing is chosen for the teller, and the comment says so until he chooses.
        cbbOperFlag->setItemIndex(-1);
        cbbOperFlagChange();
    }
    if (IsPrintOnly())
        return QString();
    // The task the decision is about, from the server: for a new task the one handed over,
    // for a decision's later steps the one its restored fields name.
    QString text, cause;
    if (QueryTaskDetail(text, cause) < 0)
        return text + QStringLiteral("\r\n") + cause;
    return QString();
}

int TfrmFallBankAuditingEdit::UnPackRecord()
{
    try {
        const TTradeSerialInfo &task = FDataRecord;
        edtFlowOrderNo->setText(task.OrderNo);
        edtFlowSubOrderNo->setText(task.SubOrderNo);
        edtCorpCode->setText(task.CorpCode);
        edtCorpName->setText(task.CorpName);
        edtSerialNo->setText(task.SerialNo);
        edtTradeCode->setText(task.TradeCode);
        edtTradeName->setText(task.TradeName);
        edtReqNo->setText(task.ReqNo);
        edtStatCode->setText(task.Stat);
        edtTradeDate->setText(split3(task.TradeDate, 4, 2, kDateSeparator));
        edtTradeTime->setText(split3(task.TradeTime, 2, 2, kTimeSeparator));
    } catch (...) {
        KvMessageError(QStringLiteral("取记录数据出错！"), KvExceptionMessage(std::current_exception()));
        return -1;
    }
    return 0;
}

void TfrmFallBankAuditingEdit::CustomOnChange()
{
    FDataChanged = true;
}

void TfrmFallBankAuditingEdit::cbbOperFlagChange()
{
    if (!decides(FActionKind))
        return;
    // Agreeing starts from the host's approval comment, anything else from the other one.
    mmoComment->setPlainText(cbbOperFlag->Value() == KvLandingContract::Deal::Pass ? gKvSysParam.DefaultAuditComment1
                                                                                   : gKvSysParam.DefaultAuditComment2);
}

bool TfrmFallBankAuditingEdit::CheckData()
{
    if (cbbOperFlag->ItemIndex() < 0)
        return KvNotice(KvFormat(QStringLiteral("请先选择%s！"), {KvGetControlCaption(cbbOperFlag)}), cbbOperFlag);
    if (mmoComment->toPlainText().trimmed().isEmpty())
        return KvNotice(KvFormat(QStringLiteral("%s不能为空！"), {KvGetControlCaption(mmoComment)}), mmoComment);
    // Nobody decides on a payment the screen could not show.
    if (!FTaskShown) {
        KvMessageInformation(QStringLiteral("未能读取落地任务详情，不能提交！请关闭后重新打开。"), 0);
        return false;
    }
    return true;
}

QString TfrmFallBankAuditingEdit::CommentOnWire() const
{
    // The comment as one line: its line breaks go, the rest of its text stays.
    return KvScreenCheck::oneLine(mmoComment->toPlainText());
}

QString TfrmFallBankAuditingEdit::TradeDateOnWire() const
{
    return dateIn(edtTradeDate).toString(QStringLiteral("yyyyMMdd"));
}

void TfrmFallBankAuditingEdit::AppendSubmitFields(TKvXMLDoc &doc)
{
    using namespace KvLandingContract;
    doc.AppendChildNode(KvSection::Body, OldSerialNo, edtSerialNo->text());
    doc.AppendChildNode(KvSection::Body, OldTrAcdt, TradeDateOnWire());
    doc.AppendChildNode(KvSection::Body, OldOrderNo, edtFlowOrderNo->text());
    doc.AppendChildNode(KvSection::Body, OldSubOrderNo, edtFlowSubOrderNo->text());
    doc.AppendChildNode(KvSection::Body, DealFlag, cbbOperFlag->Value());
    doc.AppendChildNode(KvSection::Body, Message, CommentOnWire());
}

int TfrmFallBankAuditingEdit::AfterSubmitAnswer(QString &, QString &)
{
    // The task is decided: the open task list drops it before this screen goes on.
    TTradeSerialInfo task;
    task.SerialNo = edtSerialNo->text();
    task.TradeDate = TradeDateOnWire();
    task.OrderNo = edtFlowOrderNo->text();
    task.SubOrderNo = edtFlowSubOrderNo->text();
    KvUpdateFallTaskRecord(task, 0);
    return 0;
}

void TfrmFallBankAuditingEdit::ResultSerialAndStat(QString &serialNo, QString &stat) const
{
    // The payment the decision was taken on, and where it stands now.
    serialNo = FXMLDoc.GetChildNodeText(KvSection::Body, QStringLiteral("old_serial_no"));
    stat = FXMLDoc.GetChildNodeText(KvSection::Body, QStringLiteral("old_stat"));
}

QString TfrmFallBankAuditingEdit::ResultInfoFormat(bool fromCloseCheck) const
{
    return fromCloseCheck ? KvText::ResultInfoVerifyLater : KvText::ResultInfo;
}

void TfrmFallBankAuditingEdit::SubmitFollowUp()
{
    FBusy = false;
    tbnClose->click();
}

TRepVariables TfrmFallBankAuditingEdit::VoucherVariables()
{
    TRepVariables variables = {
        KvControlVariable(QStringLiteral("SerialNo"), edtSerialNo, edtSerialNo->text()),
        KvControlVariable(QStringLiteral("TradeDate"), edtTradeDate, edtTradeDate->text()),
        KvControlVariable(QStringLiteral("TradeCode"), edtTradeCode, edtTradeCode->text()),
        KvControlVariable(QStringLiteral("TradeName"), edtTradeName, edtTradeName->text()),
        KvControlVariable(QStringLiteral("CorpName"), edtCorpName, edtCorpName->text()),
        KvControlVariable(QStringLiteral("OperType"), cbbOperFlag, cbbOperFlag->currentText()),
        KvControlVariable(QStringLiteral("OperMessage"), mmoComment, CommentOnWire()),
    };
    // A stand-in decided in an absent teller's name, as the server recorded it: the voucher
    // names both.
    namespace D = KvLandingContract::DecisionField;
    const QString standIn = FXMLDoc.GetChildNodeText(KvSection::Body, QLatin1String(D::StandInNo)).trimmed();
    if (!standIn.isEmpty())
        variables << TRepVariable{
            QStringLiteral("Operator"),
            QStringLiteral("%1 代 %2")
                .arg(standIn, FXMLDoc.GetChildNodeText(KvSection::Body, QLatin1String(D::TellerNo))),
            QStringLiteral("处理人")};
    return variables;
}

void TfrmFallBankAuditingEdit::ExecAddClick()
{
    KvLoadFallFlowInfoView(FDataRecord);
}

// ---- the underlying transaction ----------------------------------------------------------------

int TfrmFallBankAuditingEdit::DownLoadDataFile(QString &text)
{
    return KvFetchFallScreenData(edtCorpCode->text(), edtReqNo->text(), text);
}

int TfrmFallBankAuditingEdit::PackRecord(QString &text)
{
    text.clear();
    try {
        TTradeSerialInfo packed = FFallDataRecord;
        packed.SerialNo = edtSerialNo->text();
        packed.TradeCode = edtTradeCode->text();
        packed.TradeName = edtTradeName->text();
        packed.CorpName = edtCorpName->text();
        packed.Stat = edtStatCode->text();
        packed.ReqNo = edtReqNo->text();
        packed.CorpCode = edtCorpCode->text();
        packed.TradeDate = dateIn(edtTradeDate).toString(QStringLiteral("yyyyMMdd"));
        packed.TradeTime = timeIn(edtTradeTime).toString(QStringLiteral("HHmmss"));
        FFallDataRecord = packed;
    } catch (...) {
        text = KvExceptionMessage(std::current_exception());
        return -1;
    }
    return 0;
}

void TfrmFallBankAuditingEdit::btnSerialInfoViewClick()
{
    if (FBusy)
        return;
    FBusy = true;
    struct ClearBusy
    {
        bool &Flag;
        ~ClearBusy() { Flag = false; }
    } clearBusy{FBusy};

    QString text;
    if (DownLoadDataFile(text) < 0) {
        KvMessageError(QStringLiteral("下载原流水界面数据文件出错！"), text);
        return;
    }
    // A record half filled would open the wrong transaction, or none: say so and open nothing.
    if (PackRecord(text) < 0) {
        KvMessageError(QStringLiteral("设置当前记录数据出错！"), text);
        return;
    }
    TModuleInfo info;
    info.FuncCode = FFallDataRecord.TradeCode + QLatin1Char('V');
    info.InstanceKey = FFallDataRecord.TradeDate + FFallDataRecord.SerialNo;
    info.TradeSerialInfo = &FFallDataRecord;
    KvLoadModule(info);
}

int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind)
{
    KvDockedLoaderOptions options;
    options.LoadErrorText = QStringLiteral("加载窗体出错！");
    // A new task comes from the task list with its record; the screen works from its own copy.
    options.AfterCreate = [serial = info.TradeSerialInfo, kind](TfrmModuleBase *screen) {
        if (kind == KvActionKind::New && serial)
            static_cast<TfrmFallBankAuditingEdit *>(screen)->FDataRecord = *serial;
    };
    return KvLoadDockedScreen<TfrmFallBankAuditingEdit>(info, kind, frmFallBankAuditingEdit, options);
}
