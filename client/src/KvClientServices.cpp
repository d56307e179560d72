// Message boxes, the wait window, the server and the routing of function codes. Dialogs are
// in KvClientDialogs.cpp, printing and export in KvClientPrinting.cpp.
#include "KvClientServices.h"

#include "KvHostContract.h"
#include "KvBaseForms.h"
#include "KvClientSession.h"
#include "KvFiles.h"
#include "KvPluginRegistry.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvWaitWindow.h"

#include "KvHelp.h"
#include "KvLoginDialog.h"
#include "TNextGrid.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The screens write Windows line ends; a Qt label shows "\r" as a stray glyph.
QString boxText(const QString &text)
{
    // Example: "a\r\nb\rc" becomes "a\nbc": each CR-LF pair turns into one line break, and a lone
    // carriage return is dropped.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

QString prompt(const QString &text, const QString &cause)
{
    // Folds an error cause into one line for callers that have a single text out-parameter, such
    // as fetchFile and writeVoucherPdf. Text "X" with cause "Y" gives "X（Y）"; an empty cause
    // leaves the text unchanged.
    return cause.isEmpty() ? text : text + QStringLiteral("（") + cause + QStringLiteral("）");
}
} // namespace

// Only references are kept, so the session and the plugin registry must outlive this object; the
// destructor still writes to the session.
KvClientServices::KvClientServices(KvClientSession &session, KvPluginRegistry &plugins, QObject *parent)
    : QObject(parent), m_session(session), m_plugins(plugins)
{ }

KvClientServices::~KvClientServices()
{
    // Unregisters only if this instance is still the installed one, so destroying a stale instance
    // cannot undo another instance's install. The session callback is cleared in every case
    // because its lambda captures this.
    if (m_installed && KvServices() == this) {
        KvInstallServices(nullptr);
        TNextGrid::setContextMenuProvider(nullptr);
    }
    m_session.sessionLost = nullptr;
    // The help window deletes itself when closed (WA_DeleteOnClose); this removes one that is
    // still open at teardown.
    delete m_help.data();
    delete m_wait;
}

void KvClientServices::install()
{
    // The destructor undoes these three registrations; install must run before any screen relies
    // on KvServices() or on the grid context menu.
    KvInstallServices(this);
    m_installed = true;
    // A session the server ended is renewed where the user stands, keeping the open screens.
    m_session.sessionLost = [this] { return renewSession(); };
    TNextGrid::setContextMenuProvider([this](TNextGrid *grid, QMenu *menu) { fillGridMenu(grid, menu); });
}

QWidget *KvClientServices::mainForm()
{
    return m_mainForm;
}

QWidget *KvClientServices::dialogParent() const
{
    // The active window comes first, so boxes and dialogs sit over whatever dialog is in front.
    // The main form is the fallback, and it may be null before one is set.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_mainForm;
}

int KvClientServices::runDialog(QDialog *dialog)
{
    // When set, dialogRunner stands in for exec() and its return value is used as the dialog
    // result.
    if (dialogRunner)
        return dialogRunner(dialog);
    return dialog->exec();
}

// ---- message boxes -----------------------------------------------------------------------------

void KvClientServices::messageError(const QString &text, const QString &cause)
{
    // When promptHook is set, every message box is routed to it and nothing is shown.
    // writeVoucherPdf relies on this to collect errors without blocking.
    if (promptHook) {
        promptHook({KvPrompt::Error, text, cause});
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), boxText(text), QMessageBox::Ok, dialogParent());
    if (!cause.isEmpty()) {
        // The cause is for the help desk: kept out of the way but one click from the user.
        box.setInformativeText(QStringLiteral("详细原因见“显示详细信息”。"));
        box.setDetailedText(boxText(cause));
    }
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void KvClientServices::messageInformation(const QString &text, TMsgKind kind, bool)
{
    if (promptHook) {
        promptHook({KvPrompt::Information, text, QString()});
        return;
    }
    // A kind of 2 gives the warning icon and any other value gives the information icon; the
    // trailing bool is ignored.
    QMessageBox box(kind == 2 ? QMessageBox::Warning : QMessageBox::Information, QStringLiteral("提示"), boxText(text),
                    QMessageBox::Ok, dialogParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

int KvClientServices::messageQuestion(const QString &text, int, TMsgKind)
{
    if (promptHook) {
        const int answer = promptHook({KvPrompt::Question, text, QString()});
        // Any hook answer other than YES is reported as NO, so callers only ever see two values.
        // The real box defaults to Yes and maps Escape to No.
        return answer == KV_ID_YES ? KV_ID_YES : KV_ID_NO;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), boxText(text), QMessageBox::Yes | QMessageBox::No,
                    dialogParent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? KV_ID_YES : KV_ID_NO;
}

int KvClientServices::messageQuestionEx(const QString &text, int)
{
    if (promptHook) {
        const int answer = promptHook({KvPrompt::QuestionEx, text, QString()});
        // Three-way variant: a hook answer that is neither YES nor NO becomes CANCEL.
        return answer == KV_ID_YES || answer == KV_ID_NO ? answer : KV_ID_CANCEL;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), boxText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogParent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter, Escape and the window's close button all mean "not now": the screen stays open,
    // nothing is submitted and nothing is lost.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    const int pressed = box.exec();
    if (pressed == QMessageBox::Yes)
        return KV_ID_YES;
    if (pressed == QMessageBox::No)
        return KV_ID_NO;
    return KV_ID_CANCEL;
}

// ---- wait window -------------------------------------------------------------------------------

int KvClientServices::processInit(QWidget *owner, const QString &text, QString &cause, bool, bool, int, int, bool)
{
    // Calls nest through m_waitDepth. The override cursor is pushed only at depth 1, and each call
    // replaces the shown text. The window is created once per outermost call, with the first
    // caller's window as owner. Example: init, init, free, free pushes one cursor, pops it on the
    // second free and deletes the window then. The cause is cleared and 0 is returned every time.
    cause.clear();
    if (!m_wait) {
        QWidget *parent = owner ? owner->window() : m_mainForm.data();
        m_wait = new KvWaitWindow(parent);
    }
    ++m_waitDepth;
    if (m_waitDepth == 1)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_wait->showText(text.isEmpty() ? QStringLiteral("正在处理, 请稍候...") : text);
    return 0;
}

int KvClientServices::processFree(QString &cause)
{
    cause.clear();
    // A free without a matching init is ignored, so the depth never goes below zero.
    if (m_waitDepth == 0)
        return 0;
    if (--m_waitDepth == 0) {
        QApplication::restoreOverrideCursor();
        // A new one next time: its owner may be another window by then.
        m_wait->hide();
        m_wait->deleteLater();
        m_wait = nullptr;
    }
    return 0;
}

// ---- server ------------------------------------------------------------------------------------

bool KvClientServices::completeHead(TKvXMLDoc &doc, QString &cause)
{
    // Fills the request head with the session token and the user, corp and org codes from the
    // global config; it fails with a cause when there is no session.
    if (!m_session.loggedIn()) {
        cause = QStringLiteral("尚未登录");
        return false;
    }
    doc.UpdateChildNodeText(KvSection::Head, QLatin1String(KvHostContract::Session), m_session.sessionToken());
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("user_no"), gKvSysConfig.UserCode);
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("corp_code"), gKvSysConfig.CorpCode);
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("org_code"), gKvSysConfig.OrganCode);
    return true;
}

void KvClientServices::submit(const KvRequest &request, KvAnswer &answer)
{
    // The session call may renew an ended session and resend before it returns.
    answer = m_session.call(request);
    // A submission answers with the transaction it made; a query does not.
    if (answer.ok() && !answer.doc.GetChildNodeText(KvSection::Head, QStringLiteral("jnl_stat")).isEmpty())
        announceChange();
}

void KvClientServices::submitSerial(const KvSerialStep &step, KvAnswer &answer)
{
    // Each successful flow step counts as a change, whatever the step; the step message is sent
    // empty.
    answer = m_session.trade(KvHostTrade::FlowStep,
                             {{QStringLiteral("serial_no"), step.Serial.SerialNo},
                              {QStringLiteral("tr_acdt"), step.Serial.TradeDate},
                              {QStringLiteral("step"), step.Step},
                              {QStringLiteral("message"), QString()}});
    if (answer.ok())
        announceChange();
}

void KvClientServices::announceChange()
{
    // Queued: listeners query the server again, which must not happen inside this exchange.
    QMetaObject::invokeMethod(this, &KvClientServices::transactionsChanged, Qt::QueuedConnection);
}

bool KvClientServices::fetchFile(const QString &remotePath, QByteArray &data, QString &text)
{
    // On failure, data is left untouched and text carries the error and its cause joined by
    // prompt().
    const KvAnswer answer = m_session.trade(KvHostTrade::FileDownload, {{QStringLiteral("path"), remotePath}});
    if (!answer.ok()) {
        text = prompt(answer.errorText(), answer.errorCause());
        return false;
    }
    data = answer.fileData;
    return true;
}

bool KvClientServices::rows(const QString &trCode, const KvFields &body, KvAnswer &answer)
{
    QString cause;
    // The wait window wraps only the trade and is owned by the main form. Failures are shown as an
    // error box, so callers only need the bool.
    processInit(m_mainForm, QStringLiteral("正在查询, 请稍候..."), cause, true, false, 0, 0, false);
    answer = m_session.trade(trCode, body);
    processFree(cause);
    if (!answer.ok()) {
        messageError(answer.errorText(), answer.errorCause());
        return false;
    }
    return true;
}

QString KvClientServices::tempPath()
{
    // One folder per logged-in user inside the system user's own, so two bank users on one
    // workstation never read each other's screen data files.
    QString base = IKvHostServices::defaultTempPath();
    // The user number is appended only when it is non-empty and passes the safe-name check;
    // otherwise the shared base is used. It is appended directly, so the base is expected to end
    // in a separator. Example: base "…/tmp/" and user "A01" give "…/tmp/A01/".
    const QString user = m_session.userNo();
    if (!user.isEmpty() && KvFiles::isSafeFileName(user))
        base += user + QLatin1Char('/');
    QDir().mkpath(base);
    // Owner-only read, write and enter rights on whichever folder was chosen.
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return base;
}

// ---- modules -----------------------------------------------------------------------------------

int KvClientServices::loadModule(const TModuleInfo &info)
{
    // Works on a copy, so the filled-in module name never changes the caller's info. The name is
    // taken from the function code first, then from the serial's trade code, and is used in error
    // texts and passed to the plugin.
    TModuleInfo copy = info;
    if (copy.ModuleName.isEmpty())
        copy.ModuleName = KvGetModuleName(copy.FuncCode);
    if (copy.ModuleName.isEmpty() && copy.TradeSerialInfo)
        copy.ModuleName = KvGetModuleName(copy.TradeSerialInfo->TradeCode);
    const KvPluginInfo *plugin = m_plugins.pluginFor(copy.FuncCode);
    // The plugin is found by function code alone; when none provides it, -1 is returned after an
    // error box.
    if (!plugin) {
        messageError(QStringLiteral("功能号“%1”没有对应的功能模块！").arg(copy.FuncCode),
                     QStringLiteral("已加载的插件都不提供该功能号。"));
        return -1;
    }
    bool flag = false;
    try {
        // Exceptions from the plugin become an error box and -1, with what() as the cause when it
        // is a std::exception.
        return plugin->LoadModule(&copy, &flag);
    } catch (const std::exception &e) {
        messageError(QStringLiteral("加载%1窗体出错！").arg(copy.ModuleName), QString::fromUtf8(e.what()));
    } catch (...) {
        messageError(QStringLiteral("加载%1窗体出错！").arg(copy.ModuleName), QString());
    }
    return -1;
}

int KvClientServices::openFunction(const QString &funcCode)
{
    TModuleInfo info;
    // The function code is trimmed first. A code the session knows can be refused three ways
    // before loading: not allowed for the role, reached only from the inbox, or opened from
    // another screen. Each refusal shows an information box and returns -1. Unknown codes go
    // straight to loadModule, which reports a missing plugin.
    info.FuncCode = funcCode.trimmed();
    if (const KvFunctionInfo *function = m_session.function(info.FuncCode)) {
        const QString named = QStringLiteral("“%1”（功能号%2）").arg(function->Name, function->Code);
        if (!function->Allowed) {
            messageInformation(QStringLiteral("您的角色不能使用%1。").arg(named), 1, true);
            return -1;
        }
        if (function->OpenedFrom == QLatin1String("inbox")) {
            messageInformation(QStringLiteral("%1是审批流程中的一步，要处理的交易由它带入。\n\n"
                                              "请在下方“待办交易”中选中该交易，按回车或双击打开。")
                                   .arg(named),
                               1, true);
            return -1;
        }
        if (!function->OpenedFrom.isEmpty()) {
            // When the opener is not in the function table, its code stands in for its name.
            const KvFunctionInfo *opener = m_session.function(function->OpenedFrom);
            messageInformation(QStringLiteral("%1处理的是另一界面中选中的任务。\n\n请先打开“%2”（功能号%3），"
                                              "选中任务后从那里打开。")
                                   .arg(named, opener ? opener->Name : function->OpenedFrom, function->OpenedFrom),
                               1, true);
            return -1;
        }
    }
    return loadModule(info);
}

int KvClientServices::openTransaction(const QString &funcCode, const QString &serialNo, const QString &trAcdt,
                                      bool printOnly)
{
    KvAnswer answer;
    // rows() shows the wait window and any error box itself, so a failure here only returns -1.
    if (!rows(KvHostTrade::Transaction, {{QStringLiteral("serial_no"), serialNo}, {QStringLiteral("tr_acdt"), trAcdt}},
              answer))
        return -1;
    TTradeSerialInfo serial = KvTradeSerialFromFields(
        [&answer](const QString &name) { return answer.doc.GetChildNodeText(KvSection::Body, name); });
    if (printOnly)
        serial.PrintFlag = QStringLiteral("1");

    TModuleInfo info;
    info.FuncCode = funcCode;
    // The trade date and serial number are concatenated, so date "T1" and serial "77" give key
    // "T177".
    info.InstanceKey = serial.TradeDate + serial.SerialNo;
    info.TradeSerialInfo = &serial; // valid for the call; the loader copies it
    return loadModule(info);
}

void KvClientServices::showDocked(TfrmModuleBase *screen)
{
    // Recorded before the dock handler runs, so dockedScreens sees the screen either way. Closed
    // screens drop out there through the null test rather than being removed here.
    m_docked.append(screen);
    if (dockHandler) {
        dockHandler(screen);
        return;
    }
    // The default placement widens any screen narrower than 640 to 900×600.
    if (screen->width() < 640)
        screen->resize(900, 600);
    screen->show();
}

int KvClientServices::runModal(TfrmModuleBase *form)
{
    if (modalRunner)
        return modalRunner(form);
    // Reparented as a Qt::Dialog over the active window, then run by the base implementation;
    // modalRunner, when set, replaces both steps.
    form->setParent(dialogParent(), Qt::Dialog);
    return IKvHostServices::runModal(form);
}

QList<TfrmModuleBase *> KvClientServices::dockedScreens() const
{
    // Entries that have become null are skipped.
    QList<TfrmModuleBase *> alive;
    for (const auto &screen : m_docked) {
        if (screen)
            alive.append(screen);
    }
    return alive;
}

// ---- help ----------------------------------------------------------------------------------------

void KvClientServices::showHelp(const QString &keyword)
{
    // One help window that stays open beside the work; each request shows its page.
    if (!m_help) {
        // Built once as a top-level window owned by the main form. Because it deletes itself on
        // close, the next request after a close builds a new one.
        m_help = new QDialog(m_mainForm, Qt::Window);
        m_help->setObjectName(QStringLiteral("KvHelpWindow"));
        m_help->setAttribute(Qt::WA_DeleteOnClose);
        auto *browser = new QTextBrowser(m_help);
        browser->setObjectName(QStringLiteral("txtHelp"));
        browser->setSearchPaths({QStringLiteral(":/help")});
        // Rich text ignores <link rel="stylesheet">: the pages' style sheet is the default one.
        QFile css(QStringLiteral(":/help/style.css"));
        if (css.open(QIODevice::ReadOnly))
            browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
        browser->setOpenExternalLinks(false);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_help);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, m_help, &QDialog::close);
        auto *layout = new QVBoxLayout(m_help);
        layout->addWidget(browser, 1);
        layout->addWidget(buttons);
        m_help->resize(720, 640);
    }
    // Only the dialog is kept, so the browser is found again by object name.
    auto *browser = m_help->findChild<QTextBrowser *>(QStringLiteral("txtHelp"));
    // A keyword with no page of its own falls back to the client topic. An empty keyword also
    // lands on the client page, but without the note below.
    const QString topic = KvHelp::pagePath(keyword).isEmpty() ? KvHelp::ClientTopic : keyword;
    browser->setSource(QUrl(QStringLiteral("qrc:/help/%1.html").arg(topic)));
    if (topic != keyword && !keyword.isEmpty()) {
        // No page of its own yet: the client's page, saying so first.
        QTextCursor cursor(browser->document());
        // A cursor made from the document starts at position 0, so the note goes above the page
        // text; the keyword is HTML-escaped.
        cursor.insertHtml(QStringLiteral("<p style=\"color:#a04000\">本界面（帮助主题 %1）还没有单独的帮助页面，"
                                         "以下为客户端的使用说明。</p>")
                              .arg(keyword.toHtmlEscaped()));
    }
    // The title comes from the page just loaded.
    m_help->setWindowTitle(QStringLiteral("帮助 - ") + browser->documentTitle());
    m_help->show();
    // raise and activateWindow bring a window that is already open back to the front.
    m_help->raise();
    m_help->activateWindow();
}

QString KvClientServices::helpSummary(const QString &keyword, TActionKind kind)
{
    return KvHelp::summary(keyword, kind);
}

QWidget *KvClientServices::helpWindow() const
{
    return m_help;
}

// ---- transactions ------------------------------------------------------------------------------

bool KvClientServices::tradeParties(const TTradeSerialInfo &serial, KvTradeParties &parties)
{
    const KvFields key = {{QStringLiteral("serial_no"), serial.SerialNo},
                          {QStringLiteral("tr_acdt"), serial.TradeDate}};
    // Both queries must succeed; on failure, parties is left as it was.
    const KvAnswer info = m_session.trade(KvHostTrade::Transaction, key);
    const KvAnswer flow = m_session.trade(KvHostTrade::FlowView, key);
    if (!info.ok() || !flow.ok())
        return false;
    auto body = [&info](const char *name) {
        return info.doc.GetChildNodeText(KvSection::Body, QString::fromLatin1(name));
    };
    parties = KvTradeParties();
    parties.Stat = body("stat");
    parties.StatName = body("stat_name");
    parties.CorpName = body("corp_name");
    parties.MakerNo = body("maker_no");
    parties.MakerName = body("maker_name");
    // The flow's steps in order: a resubmission starts check and approval anew, a return
    // undoes the step it returns.
    for (int row = 1; row <= flow.rows.RecordCount(); ++row) {
        auto value = [&](const char *name) { return flow.rows.GetFieldValue(QString::fromLatin1(name), row); };
        const QString step = value("step");
        if (step == KvHostContract::FlowStep::Submit) {
            parties.MakerNo = value("user_no");
            parties.MakerName = value("user_name");
            parties.MakeTime = value("op_time");
        } else if (step == KvHostContract::FlowStep::Check) {
            parties.CheckerNo = value("user_no");
            parties.CheckerName = value("user_name");
            parties.CheckTime = value("op_time");
        } else if (step == KvHostContract::FlowStep::Approve) {
            parties.ApproverNo = value("user_no");
            parties.ApproverName = value("user_name");
            parties.ApproveTime = value("op_time");
        } else if (step == KvHostContract::FlowStep::Send || step == KvHostContract::FlowStep::Uncheck
                   || step == KvHostContract::FlowStep::Unapprove) {
            parties.CheckerNo.clear(), parties.CheckerName.clear(), parties.CheckTime.clear();
            parties.ApproverNo.clear(), parties.ApproverName.clear(), parties.ApproveTime.clear();
        }
    }
    return true;
}

int KvClientServices::writeVoucherPdf(const QString &serialNo, const QString &trAcdt, const QString &fileName,
                                      QString &error)
{
    const KvAnswer info = m_session.trade(
        KvHostTrade::Transaction, {{QStringLiteral("serial_no"), serialNo}, {QStringLiteral("tr_acdt"), trAcdt}});
    if (!info.ok()) {
        error = prompt(info.errorText(), info.errorCause());
        return -1;
    }
    auto body = [&info](const char *name) {
        return info.doc.GetChildNodeText(KvSection::Body, QString::fromLatin1(name));
    };
    const QString trCode = body("tr_code");
    // Any status other than "9" is refused, naming the status by its name or, when that is empty,
    // by its code.
    if (body("stat") != QLatin1String("9")) {
        error = QStringLiteral("交易尚未完成（状态：%1），没有可打印的凭证")
                    .arg(body("stat_name").isEmpty() ? body("stat") : body("stat_name"));
        return -1;
    }
    // The view step of its trade prints the voucher.
    QString viewCode = trCode + QLatin1Char('V');
    if (const KvFunctionInfo *view = m_session.function(viewCode);
        !view || view->Action != KvHostContract::FlowStep::View)
        viewCode.clear();
    if (viewCode.isEmpty() || !KvIsNeedPrintVoucher(viewCode)) {
        error = QStringLiteral("交易%1没有凭证").arg(trCode);
        return -1;
    }
    // Removing the old file first makes the existence and size checks below reflect only this run.
    QFile::remove(fileName);
    const QString previous = pdfOutputPath;
    // Printing is redirected to fileName, and prompts are captured: errors are collected, and
    // questions are answered Cancel (three-way) or No, so no box blocks the run. Both settings are
    // restored afterwards.
    pdfOutputPath = fileName;
    QStringList errors;
    auto hook = promptHook;
    promptHook = [&errors](const KvPrompt &p) {
        if (p.kind == KvPrompt::Error)
            errors << prompt(p.text, p.cause);
        return p.kind == KvPrompt::QuestionEx ? KV_ID_CANCEL : KV_ID_NO;
    };
    openTransaction(viewCode, serialNo, trAcdt, true);
    promptHook = hook;
    pdfOutputPath = previous;
    // Success needs no collected error and a non-empty file at fileName.
    if (!errors.isEmpty() || !QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0) {
        error = errors.isEmpty() ? QStringLiteral("凭证没有写入 %1").arg(fileName) : errors.join(QLatin1Char('\n'));
        return -1;
    }
    return 0;
}

// ---- session -----------------------------------------------------------------------------------

bool KvClientServices::renewSession()
{
    // With reloginHook, an empty password means give up, and renew runs without any dialog.
    if (reloginHook) {
        const QString password = reloginHook();
        QString text, cause;
        return !password.isEmpty() && m_session.renew(password, text, cause);
    }
    // The wait window and its cursor step aside while the user types.
    const bool waiting = m_wait && m_wait->isVisible();
    if (waiting)
        m_wait->hide();
    int cursors = 0;
    // Every override cursor is popped and counted, then the same number of wait cursors is pushed
    // back after the dialog. The wait window is re-shown only if it still exists.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++cursors;
    }
    KvReloginDialog dialog(m_session, dialogParent());
    const bool renewed = runDialog(&dialog) == QDialog::Accepted;
    for (int i = 0; i < cursors; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    if (waiting && m_wait)
        m_wait->show();
    return renewed;
}
