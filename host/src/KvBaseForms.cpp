// The base forms: layout, toolbar, Init on showing, the error timer, the close refusal and the
// modal run. The exchange flows of TfrmModuleBase are in KvFormFlows.cpp.
#include "KvBaseForms.h"

#include "KvHostContract.h"
#include "KvExchange.h"
#include "KvPublic.h"
#include "KvServices.h"
#include "TsPanel.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every TfrmModuleBase from its build() to its destructor, in creation order; OwnerOfDocument
// searches it.
QList<TfrmModuleBase *> &liveForms()
{
    static QList<TfrmModuleBase *> forms;
    return forms;
}

// Dynamic property on each base toolbar button that holds its flow step, so RebindToolButton can
// keep the step when it replaces the handler.
const char *kStepProperty = "kvFlowStep";
} // namespace

// ---- TfrmBase ---------------------------------------------------------------------------------

TfrmBase::TfrmBase(QWidget *parent) : QWidget(parent) { }

TfrmBase::~TfrmBase()
{
    // The screen's own parts are gone by now, but QWidget is still to delete the controls, and
    // a control that loses focus as it goes emits its signals (editing finished, focus left).
    // Those must not reach the screen's slots any more: they would run on what is no longer a
    // screen.
    for (QObject *control : findChildren<QObject *>())
        QObject::disconnect(control, nullptr, this, nullptr);
}

// Storing a result during ExecModalLoop also asks the form to close; if closeEvent refuses (busy,
// or FormCloseQuery says no), the loop keeps running with the result already set. KV_MR_NONE only
// stores.
void TfrmBase::SetModalResult(int result)
{
    FModalResult = result;
    if (result != KV_MR_NONE && FModalRunning)
        close();
}

// Shows the form application-modal and blocks in a local loop that closeEvent quits; a run that
// ends with no result set counts as KV_MR_CANCEL.
int TfrmBase::ExecModalLoop()
{
    FModalResult = KV_MR_NONE;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    m_loop = &loop;
    FModalRunning = true;
    // If show() leaves the form invisible, as a child of a hidden parent would be, no close would
    // ever quit the loop, so the loop is skipped.
    if (isVisible())
        loop.exec();
    FModalRunning = false;
    m_loop = nullptr;
    if (FModalResult == KV_MR_NONE)
        FModalResult = KV_MR_CANCEL;
    return FModalResult;
}

// Quits only on an accepted close, so a derived closeEvent that ignores the event keeps the modal
// loop running; TfrmModuleBase calls this only after accepting.
void TfrmBase::closeEvent(QCloseEvent *event)
{
    if (event->isAccepted() && m_loop)
        m_loop->quit();
}

// ---- TfrmModuleBase ---------------------------------------------------------------------------

TfrmModuleBase::TfrmModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmBase(parent), FActionKind(kind), FModuleInfo(info)
{
    build();
}

TfrmModuleBase::TfrmModuleBase(QWidget *parent) : TfrmBase(parent)
{
    build();
}

// Leaving the list keeps OwnerOfDocument from handing out a destroyed form, and the approval-list
// global is cleared if it pointed here.
TfrmModuleBase::~TfrmModuleBase()
{
    liveForms().removeAll(this);
    if (gFallTaskHandle == this)
        gFallTaskHandle = nullptr;
}

// Builds the frame every screen shares: toolbar on top, the trade-info strip below it, pnlData
// taking the remaining height, and the init error timer. Both constructors call it, so a form is
// in liveForms as soon as it exists.
void TfrmModuleBase::build()
{
    liveForms().append(this);
    // FModuleInfo is empty for the parent-only constructor, so such a form starts untitled.
    setWindowTitle(FModuleInfo.ModuleName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    FToolLayout = new QHBoxLayout(pnlToolbar);
    FToolLayout->setContentsMargins(4, 2, 4, 2);
    FToolLayout->setSpacing(2);
    layout->addWidget(pnlToolbar);

    using M = TfrmModuleBase;
    tbnQuery = AddToolButton("tbnQuery", QStringLiteral("查询(&Q)"), &M::ExecQueryClick);
    tbnAdd = AddToolButton("tbnAdd", QStringLiteral("新增(&A)"), &M::ExecAddClick);
    tbnEdit = AddToolButton("tbnEdit", QStringLiteral("修改(&M)"), &M::ExecEditClick);
    tbnDelete = AddToolButton("tbnDelete", QStringLiteral("删除(&D)"), &M::ExecDeleteClick);
    tbnImport = AddToolButton("tbnImport", QStringLiteral("导入"), &M::ExecImportClick);
    tbnSubmit = AddToolButton("tbnSubmit", QStringLiteral("提交(&S)"), &M::ExecSubmitClick);
    tbnUndo = AddToolButton("tbnUndo", QStringLiteral("撤销(&U)"), &M::ExecUndoClick, KvHostContract::FlowStep::Undo);
    tbnCheck = AddToolButton("tbnCheck", QStringLiteral("复核"), &M::ExecCheckClick, KvHostContract::FlowStep::Check);
    tbnUnCheck = AddToolButton("tbnUnCheck", QStringLiteral("取消复核"), &M::ExecUnCheckClick,
                               KvHostContract::FlowStep::Uncheck);
    tbnAuditing = AddToolButton("tbnAuditing", QStringLiteral("审批"), &M::ExecAuditingClick,
                                KvHostContract::FlowStep::Approve);
    tbnUnAuditing = AddToolButton("tbnUnAuditing", QStringLiteral("取消审批"), &M::ExecUnAuditingClick,
                                  KvHostContract::FlowStep::Unapprove);
    tbnAbort = AddToolButton("tbnAbort", QStringLiteral("终止"), &M::ExecAbortClick, KvHostContract::FlowStep::Abort);
    tbnVoucher = AddToolButton("tbnVoucher", QStringLiteral("凭证(&V)"), &M::ExecVoucherClick);
    tbnFlow = AddToolButton("tbnFlow", QStringLiteral("流程(&F)"), &M::ExecFlowClick);
    tbnPrint = AddToolButton("tbnPrint", QStringLiteral("打印(&P)"), &M::ExecPrintClick);
    tbnExport = AddToolButton("tbnExport", QStringLiteral("导出(&E)"), &M::ExecExportClick);
    tbnDisplay = AddToolButton("tbnDisplay", QStringLiteral("显示"), &M::ExecDisplayClick);
    tbnHelp = AddToolButton("tbnHelp", QStringLiteral("帮助"), &M::ExecHelpClick);
    // Buttons that only some screens offer start hidden; a screen shows them where they act:
    // importing, the voucher (offered for a complete transaction), exporting a grid, and the
    // undo, abort and flow steps of a stored transaction.
    for (QToolButton *optional : {tbnImport, tbnVoucher, tbnExport, tbnUndo, tbnAbort, tbnFlow})
        optional->hide();
    // The stretch sits just before tbnClose and keeps it at the right; AddScreenToolButton relies
    // on this order.
    FToolLayout->addStretch(1);
    tbnClose = new QToolButton(pnlToolbar);
    tbnClose->setObjectName(QStringLiteral("tbnClose"));
    tbnClose->setText(QStringLiteral("关闭(&X)"));
    tbnClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FToolLayout->addWidget(tbnClose);
    // Closing goes through closeEvent, so a busy or refusing screen stays open.
    connect(tbnClose, &QToolButton::clicked, this, &QWidget::close);

    lblTradeInfo = new QLabel(this);
    lblTradeInfo->setObjectName(QStringLiteral("lblTradeInfo"));
    lblTradeInfo->setWordWrap(true);
    lblTradeInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTradeInfo->setContentsMargins(8, 4, 8, 4);
    lblTradeInfo->setStyleSheet(QStringLiteral("QLabel#lblTradeInfo { background: #EEF3FA; color: #203050;"
                                               " border-bottom: 1px solid #C8D4E6; }"));
    // Shown only by ShowTradeInfo, for kinds that open a stored transaction.
    lblTradeInfo->hide();
    layout->addWidget(lblTradeInfo);

    pnlData = new QWidget(this);
    pnlData->setObjectName(QStringLiteral("pnlData"));
    layout->addWidget(pnlData, 1);

    tmrError = new QTimer(this);
    tmrError->setObjectName(QStringLiteral("tmrError"));
    tmrError->setSingleShot(true);
    // Zero interval and single shot: the report runs once control is back in the event loop, after
    // the showing that started it has finished, and a second start before then still gives one
    // report.
    tmrError->setInterval(0);
    connect(tmrError, &QTimer::timeout, this, &TfrmModuleBase::reportInitError);
}

// Adds a base toolbar button bound to a virtual handler, so a screen's override runs on click;
// `step` is empty for buttons outside the approval flow.
QToolButton *TfrmModuleBase::AddToolButton(const char *name, const QString &caption, void (TfrmModuleBase::*handler)(),
                                           const QString &step)
{
    auto *button = new QToolButton(pnlToolbar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setProperty(kStepProperty, step);
    FToolLayout->addWidget(button);
    // The click goes through dispatch, which makes `step` what SerialStep reports while the
    // handler runs and turns an escaping exception into an error box.
    connect(button, &QToolButton::clicked, this,
            [this, step, handler] { dispatch(step, [this, handler] { (this->*handler)(); }); });
    return button;
}

// Adds a screen's own button; its clicks run with no flow step, so SerialStep falls back to the
// action kind.
QToolButton *TfrmModuleBase::AddScreenToolButton(const char *name, const QString &caption,
                                                 std::function<void()> handler, QWidget *before)
{
    auto *button = new QToolButton(pnlToolbar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Before the stretch that keeps the close button at the right, unless told otherwise.
    const int at = before ? FToolLayout->indexOf(before) : FToolLayout->count() - 2;
    // A `before` that is not in the toolbar layout (indexOf gives -1) falls back to the default
    // place. Before any screen button is added, the 18 base buttons, the stretch and tbnClose make
    // 20 items, and count() - 2 = 18 is the stretch's index, so the new button goes just before
    // it.
    FToolLayout->insertWidget(at < 0 ? FToolLayout->count() - 2 : at, button);
    connect(button, &QToolButton::clicked, this,
            [this, handler = std::move(handler)] { dispatch(QString(), handler); });
    return button;
}

// Replaces what a button does without losing its flow step: only the clicked connections to this
// form are cut, so other receivers keep theirs. A null button is ignored.
void TfrmModuleBase::RebindToolButton(QAbstractButton *button, std::function<void()> handler)
{
    if (!button)
        return;
    disconnect(button, &QAbstractButton::clicked, this, nullptr);
    const QString step = button->property(kStepProperty).toString();
    connect(button, &QAbstractButton::clicked, this,
            [this, step, handler = std::move(handler)] { dispatch(step, handler); });
}

// FFlowStep is put back after the handler on both paths, so a handler that dispatches another
// click leaves the outer step in place afterwards.
void TfrmModuleBase::dispatch(const QString &step, const std::function<void()> &handler)
{
    // A click is the outermost caller: what escapes the handler is shown as the application's
    // default handler would show it, and never crosses Qt's event dispatch.
    const QString previous = FFlowStep;
    FFlowStep = step;
    try {
        handler();
    } catch (...) {
        FFlowStep = previous;
        KvMessageError(KvExceptionMessage(std::current_exception()), QString());
        return;
    }
    FFlowStep = previous;
}

// The flow step of the running click, else one chosen from the action kind: a screen opened to
// check (6) with no flow button pressed gives Check, and every kind without its own case, such as
// Change (10) or Send (11), gives Send.
QString TfrmModuleBase::SerialStep() const
{
    if (!FFlowStep.isEmpty())
        return FFlowStep;
    switch (FActionKind) {
    case KvActionKind::Undo:
        return KvHostContract::FlowStep::Undo;
    case KvActionKind::Check:
        return KvHostContract::FlowStep::Check;
    case KvActionKind::Approve:
        return KvHostContract::FlowStep::Approve;
    default:
        return KvHostContract::FlowStep::Send;
    }
}

// Matches by the address of each live form's own FXMLDoc member, so only a document that is such a
// member finds its form; any other gives null.
TfrmModuleBase *TfrmModuleBase::OwnerOfDocument(const TKvXMLDoc *doc)
{
    for (TfrmModuleBase *form : liveForms()) {
        if (&form->FXMLDoc == doc)
            return form;
    }
    return nullptr;
}

// Runs Init at most once. FInitDone is set before Init, so an Init that throws is not retried;
// later calls return the first error kept in FInitError. The guard clears FDataChanged on every
// exit, throws included, so values Init fills in do not count as the user's changes.
QString TfrmModuleBase::RunInit(bool report)
{
    if (FInitDone)
        return FInitError;
    FInitDone = true;
    struct ClearDataChanged
    {
        bool &Flag;
        ~ClearDataChanged() { Flag = false; }
    } clear{FDataChanged};
    const QString error = Init();
    // An error recorded in FInitError before Init returned wins over Init's own.
    if (!error.isEmpty() && FInitError.isEmpty())
        FInitError = error;
    ShowHelpHints();
    ShowTradeInfo();
    // With `report`, the message waits for the timer rather than opening in the middle of the
    // showing.
    if (report && !FInitError.isEmpty())
        StartErrorTimer();
    return error;
}

void TfrmModuleBase::StartErrorTimer()
{
    tmrError->start();
}

// A stored exception is reported in preference to FInitError, and taken so that it is reported
// once.
void TfrmModuleBase::reportInitError()
{
    // Stopping covers a direct call while the timer is still pending, which would otherwise report
    // a second time.
    tmrError->stop();
    if (std::exception_ptr error = TakeInitException()) {
        KvMessageError(KvExceptionMessage(error), QString());
        return;
    }
    if (!FInitError.isEmpty())
        KvMessageError(FInitError, QString());
}

std::exception_ptr TfrmModuleBase::TakeInitException()
{
    std::exception_ptr error = FInitException;
    FInitException = nullptr;
    return error;
}

// Task records posted to this window arrive as KvTaskRecordEvent and go to WMUpdateFallTaskRecord;
// the event counts as handled.
bool TfrmModuleBase::event(QEvent *event)
{
    if (event->type() == KvTaskRecordEvent::EventType) {
        WMUpdateFallTaskRecord(static_cast<KvTaskRecordEvent *>(event)->record());
        return true;
    }
    return TfrmBase::event(event);
}

// Init runs on the first showing only; later shows find FInitDone set. An exception is kept in
// FInitException rather than thrown back into Qt's event dispatch.
void TfrmModuleBase::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    if (FInitDone)
        return;
    try {
        RunInit(true);
    } catch (...) {
        // Reported by the docked loader when it takes it, else by the error timer.
        FInitException = std::current_exception();
        StartErrorTimer();
    }
}

// A close is refused while FBusy is set, when FormCloseQuery clears canClose, or when it throws
// (after an error box). Only an accepted close reaches TfrmBase::closeEvent, which ends a modal
// run.
void TfrmModuleBase::closeEvent(QCloseEvent *event)
{
    if (FBusy) {
        event->ignore();
        return;
    }
    bool canClose = true;
    try {
        FormCloseQuery(canClose);
    } catch (...) {
        KvMessageError(KvExceptionMessage(std::current_exception()), QString());
        canClose = false;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    TfrmBase::closeEvent(event);
}

// Hooks left empty here; screens override the ones they use.
void TfrmModuleBase::ChangeDockControl() { }
void TfrmModuleBase::ReSendFormData() { }
void TfrmModuleBase::ExecQueryClick() { }
void TfrmModuleBase::ExecAddClick() { }
void TfrmModuleBase::ExecEditClick() { }
void TfrmModuleBase::ExecDeleteClick() { }
void TfrmModuleBase::ExecImportClick() { }
void TfrmModuleBase::ExecSubmitClick() { }
// The flow buttons of the base toolbar run the matching approval step through RunFlowStep.
void TfrmModuleBase::ExecUndoClick()
{
    RunFlowStep(KvHostContract::FlowStep::Undo);
}
void TfrmModuleBase::ExecCheckClick()
{
    RunFlowStep(KvHostContract::FlowStep::Check);
}
void TfrmModuleBase::ExecUnCheckClick()
{
    RunFlowStep(KvHostContract::FlowStep::Uncheck);
}
void TfrmModuleBase::ExecAuditingClick()
{
    RunFlowStep(KvHostContract::FlowStep::Approve);
}
void TfrmModuleBase::ExecUnAuditingClick()
{
    RunFlowStep(KvHostContract::FlowStep::Unapprove);
}
void TfrmModuleBase::ExecAbortClick()
{
    RunFlowStep(KvHostContract::FlowStep::Abort);
}
void TfrmModuleBase::ExecVoucherClick() { }
// Shows the approval flow of this form's transaction serial.
void TfrmModuleBase::ExecFlowClick()
{
    KvLoadFallFlowInfoView(FTradeSerialInfo);
}
void TfrmModuleBase::ExecPrintClick() { }
void TfrmModuleBase::ExecExportClick() { }
void TfrmModuleBase::ExecDisplayClick() { }
void TfrmModuleBase::ExecHelpClick()
{
    if (auto *services = KvServices())
        services->showHelp(HelpTopic());
}

// The keyword set for the screen, else its objectName less a leading frm: frmPayFallLimitSet gives
// PayFallLimitSet.
QString TfrmModuleBase::HelpTopic() const
{
    if (!FHelpKeyword.isEmpty())
        return FHelpKeyword;
    QString name = objectName();
    if (name.startsWith(QLatin1String("frm")))
        name.remove(0, 3);
    return name;
}

namespace {
// The hint strip's picture: an information mark, drawn here so that no image files need to
// travel with the library.
QPixmap HintPicture()
{
    // A blue disc with a white dot and bar on a transparent 24 by 24 pixmap, the size of the
    // imgHint label.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2D, 0x7D, 0xD2));
    painter.drawEllipse(QRectF(1, 1, 22, 22));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(10.5, 5, 3, 3));
    painter.drawRoundedRect(QRectF(10.5, 10, 3, 9), 1, 1);
    return picture;
}
} // namespace

// Gives pnlData a vertical layout with a stretch above the strip, so the strip sits at the bottom;
// Qt will not set a second layout on a widget, so call this once, on a pnlData without a layout.
TfrmModuleBase::HintStrip TfrmModuleBase::AddHintStrip(const HintStripLook &look)
{
    constexpr int height = 54;
    auto *dataLayout = new QVBoxLayout(pnlData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    dataLayout->addStretch(1);
    HintStrip strip;
    strip.Panel = new TsPanel(pnlData);
    strip.Panel->setObjectName(QStringLiteral("pnlHint"));
    strip.Panel->setSkinSection(QStringLiteral("PANEL_FRAME_T"));
    strip.Panel->setFrameShape(QFrame::NoFrame);
    if (look.FixedHeight)
        strip.Panel->setFixedHeight(height);
    else
        strip.Panel->setMinimumHeight(height);
    dataLayout->addWidget(strip.Panel);

    strip.Picture = new QLabel(strip.Panel);
    strip.Picture->setObjectName(QStringLiteral("imgHint"));
    // The picture is placed by hand, outside hintLayout, so look.TextMargins must leave room for
    // it; at the fixed 54-pixel height, (54 - 24) / 2 = 15 centres it.
    strip.Picture->setGeometry(20, 15, 24, 24);
    strip.Picture->setAttribute(Qt::WA_TranslucentBackground);
    strip.Picture->setPixmap(HintPicture());

    auto *hintLayout = new QHBoxLayout(strip.Panel);
    hintLayout->setContentsMargins(look.TextMargins);
    strip.Text = new QLabel(strip.Panel);
    strip.Text->setObjectName(QStringLiteral("lblHint"));
    hintLayout->addWidget(strip.Text, 1, look.TextAlignment);
    return strip;
}

// Puts the services' summary into every QLabel below this form whose dynamic property Tag is -98;
// a label without the property reads 0 and is left alone.
void TfrmModuleBase::ShowHelpHints()
{
    auto *services = KvServices();
    if (!services)
        return;
    const QString summary = services->helpSummary(HelpTopic(), FActionKind);
    if (summary.isEmpty())
        return; // the label keeps the text the screen gave it
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("Tag").toInt() == -98) {
            label->setWordWrap(true);
            label->setText(summary);
        }
    }
}

namespace {
// Turns a yyyyMMddHHmmss stamp into yyyy-MM-dd HH:mm:ss; text that does not parse is shown as it
// came.
QString shownStamp(const QString &stamp)
{
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stamp;
}

// An empty number means the step was not taken, shown as a dash; trimming drops the space left
// when the name is empty.
QString party(const QString &no, const QString &name, const QString &stamp)
{
    if (no.isEmpty())
        return QStringLiteral("—");
    QString text = QString(no + QLatin1Char(' ') + name).trimmed();
    if (!stamp.isEmpty())
        text += QStringLiteral(" ") + shownStamp(stamp);
    return text;
}
} // namespace

// Fills the strip above the data for screens that open a stored transaction with a serial number:
// serial, accounting date, flow number, status and company on one line, and, when tradeParties
// answers, a second line of who submitted, checked and approved.
void TfrmModuleBase::ShowTradeInfo()
{
    switch (FActionKind) {
    case KvActionKind::View:
    case KvActionKind::Check:
    case KvActionKind::Approve:
    case KvActionKind::Change:
    case KvActionKind::Send:
    case KvActionKind::Undo:
        break;
    default:
        return;
    }
    const TTradeSerialInfo &serial = FTradeSerialInfo;
    if (serial.SerialNo.isEmpty())
        return;
    KvTradeParties parties;
    auto *services = KvServices();
    const bool known = services && services->tradeParties(serial, parties);
    // Status name from the services first, then the dictionary name of the code, then the raw
    // code.
    QString stat = parties.StatName.isEmpty() ? KvGetTradeStatName(serial.Stat) : parties.StatName;
    if (stat.isEmpty())
        stat = serial.Stat;
    const QDate date = QDate::fromString(serial.TradeDate, QStringLiteral("yyyyMMdd"));
    QStringList parts = {
        QStringLiteral("流水号：%1").arg(serial.SerialNo),
        QStringLiteral("会计日期：%1")
            .arg(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : serial.TradeDate),
        QStringLiteral("流程号：%1").arg(serial.FlowNo.isEmpty() ? QStringLiteral("—") : serial.FlowNo),
        QStringLiteral("状态：%1").arg(stat),
    };
    if (!serial.CorpName.isEmpty())
        parts << QStringLiteral("企业：%1").arg(serial.CorpName);
    QString text = parts.join(QStringLiteral("　　"));
    // The party line appears only when the services could say who took the steps.
    if (known) {
        text += QStringLiteral("\n") + QStringList{
            QStringLiteral("提交：%1").arg(party(parties.MakerNo, parties.MakerName, parties.MakeTime)),
            QStringLiteral("复核：%1").arg(party(parties.CheckerNo, parties.CheckerName, parties.CheckTime)),
            QStringLiteral("审批：%1").arg(party(parties.ApproverNo, parties.ApproverName, parties.ApproveTime)),
        }.join(QStringLiteral("　　"));
    }
    lblTradeInfo->setText(text);
    lblTradeInfo->show();
}
void TfrmModuleBase::FormCloseQuery(bool &) { }
void TfrmModuleBase::WMUpdateFallTaskRecord(const TTradeSerialInfo *) { }

// ---- TfrmDockModuleBase -----------------------------------------------------------------------

TfrmDockModuleBase::TfrmDockModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmModuleBase(info, kind, parent)
{
    // A docked screen lives until it is closed; the loader's global is a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
}

TfrmDockModuleBase::~TfrmDockModuleBase() = default;

// ---- TfrmDockTradeModuleBase ------------------------------------------------------------------

TfrmDockTradeModuleBase::TfrmDockTradeModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{ }

TfrmDockTradeModuleBase::~TfrmDockTradeModuleBase() = default;

// Runs the base query handler, then QueryButtonFlow; the submit and voucher handlers below follow
// the same order.
void TfrmDockTradeModuleBase::ExecQueryClick()
{
    TfrmDockModuleBase::ExecQueryClick();
    QueryButtonFlow();
}

void TfrmDockTradeModuleBase::ExecSubmitClick()
{
    TfrmDockModuleBase::ExecSubmitClick();
    SubmitButtonFlow();
}

void TfrmDockTradeModuleBase::ExecVoucherClick()
{
    TfrmDockModuleBase::ExecVoucherClick();
    VoucherFlow();
}

// Closing is decided by CloseCheckFlow, which receives canClose as closeEvent passed it (true).
void TfrmDockTradeModuleBase::FormCloseQuery(bool &canClose)
{
    CloseCheckFlow(canClose);
}

// ---- TfrmModalModuleBase ----------------------------------------------------------------------

namespace {
// Modal forms replace the toolbar with a bottom panel holding a cancel button at the right; the
// cast holds because build() gave the form a QVBoxLayout.
void buildControlPanel(TfrmModalModuleBase *form, QWidget *&panel, QHBoxLayout *&layout, QPushButton *&close)
{
    form->pnlToolbar->hide();
    panel = new QWidget(form);
    panel->setObjectName(QStringLiteral("pnlControl"));
    layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addStretch(1);
    close = new QPushButton(QStringLiteral("取消(&C)"), panel);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(close);
    static_cast<QVBoxLayout *>(form->layout())->addWidget(panel);
}
} // namespace

TfrmModalModuleBase::TfrmModalModuleBase(QWidget *parent) : TfrmModuleBase(parent)
{
    buildControlPanel(this, pnlControl, FControlLayout, btnClose);
    // SetModalResult closes by itself only during a modal run; the explicit close covers a form
    // shown without one.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        SetModalResult(KV_MR_CANCEL);
        close();
    });
}

TfrmModalModuleBase::TfrmModalModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmModuleBase(info, kind, parent)
{
    buildControlPanel(this, pnlControl, FControlLayout, btnClose);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        SetModalResult(KV_MR_CANCEL);
        close();
    });
}

TfrmModalModuleBase::~TfrmModalModuleBase() = default;

void TfrmModalModuleBase::keyPressEvent(QKeyEvent *event)
{
    // Escape without modifiers acts as the cancel button, only while that button is enabled; other
    // keys go to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && btnClose->isEnabled()) {
        btnClose->click();
        return;
    }
    TfrmModuleBase::keyPressEvent(event);
}

// The installed services run the form if there are any, else the local loop; a result of
// KV_MR_NONE becomes KV_MR_CANCEL, so callers never see KV_MR_NONE.
int TfrmModalModuleBase::ShowModal()
{
    FModalResult = KV_MR_NONE;
    auto *services = KvServices();
    const int result = services ? services->runModal(this) : ExecModalLoop();
    FModalResult = result == KV_MR_NONE ? KV_MR_CANCEL : result;
    return FModalResult;
}
