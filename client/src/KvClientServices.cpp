// Message boxes, the wait window, the server and the routing of function codes. Dialogs are
// in KvClientDialogs.cpp, printing and export in KvClientPrinting.cpp.
#include "KvClientServices.h"

#include "KvBaseForms.h"
#include "KvClientSession.h"
#include "KvFiles.h"
#include "KvPluginRegistry.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvWaitWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kHead = QStringLiteral("head");

// The screens write Windows line ends; a Qt label shows "\r" as a stray glyph.
QString boxText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

QString prompt(const QString &text, const QString &cause)
{
    return cause.isEmpty() ? text : text + QStringLiteral("（") + cause + QStringLiteral("）");
}
} // namespace

KvClientServices::KvClientServices(KvClientSession &session, KvPluginRegistry &plugins,
                                   QObject *parent)
    : QObject(parent), m_session(session), m_plugins(plugins)
{
}

KvClientServices::~KvClientServices()
{
    if (m_installed && KvServices() == this)
        KvInstallServices(nullptr);
    delete m_wait;
}

void KvClientServices::install()
{
    KvInstallServices(this);
    m_installed = true;
}

QWidget *KvClientServices::mainForm()
{
    return m_mainForm;
}

QWidget *KvClientServices::dialogParent() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_mainForm;
}

int KvClientServices::runDialog(QDialog *dialog)
{
    if (dialogRunner)
        return dialogRunner(dialog);
    return dialog->exec();
}

// ---- message boxes -----------------------------------------------------------------------------

void KvClientServices::messageError(const QString &text, const QString &cause)
{
    if (promptHook) {
        promptHook({KvPrompt::Error, text, cause});
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), boxText(text), QMessageBox::Ok,
                    dialogParent());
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
    QMessageBox box(kind == 2 ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("提示"), boxText(text), QMessageBox::Ok, dialogParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

int KvClientServices::messageQuestion(const QString &text, int, TMsgKind)
{
    if (promptHook) {
        const int answer = promptHook({KvPrompt::Question, text, QString()});
        return answer == KV_ID_YES ? KV_ID_YES : KV_ID_NO;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), boxText(text),
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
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
        return answer == KV_ID_YES || answer == KV_ID_NO ? answer : KV_ID_CANCEL;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), boxText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogParent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the window's close button mean "not now": nothing submitted, nothing lost.
    box.setEscapeButton(QMessageBox::Cancel);
    const int pressed = box.exec();
    if (pressed == QMessageBox::Yes)
        return KV_ID_YES;
    if (pressed == QMessageBox::No)
        return KV_ID_NO;
    return KV_ID_CANCEL;
}

// ---- wait window -------------------------------------------------------------------------------

int KvClientServices::processInit(QWidget *owner, const QString &text, QString &cause, bool, bool,
                                  int, int, bool)
{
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
    if (!m_session.loggedIn()) {
        cause = QStringLiteral("尚未登录");
        return false;
    }
    doc.UpdateChildNodeText(kHead, QStringLiteral("session"), m_session.sessionToken());
    doc.UpdateChildNodeText(kHead, QStringLiteral("user_no"), gKvSysConfig.UserCode);
    doc.UpdateChildNodeText(kHead, QStringLiteral("corp_code"), gKvSysConfig.CorpCode);
    doc.UpdateChildNodeText(kHead, QStringLiteral("org_code"), gKvSysConfig.OrganCode);
    return true;
}

void KvClientServices::submit(const KvRequest &request, KvAnswer &answer)
{
    answer = m_session.call(request);
    // A submission answers with the transaction it made; a query does not.
    if (answer.ok() && !answer.doc.GetChildNodeText(kHead, QStringLiteral("jnl_stat")).isEmpty())
        announceChange();
}

void KvClientServices::submitSerial(const KvSerialStep &step, KvAnswer &answer)
{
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
    const KvAnswer answer = m_session.trade(KvHostTrade::FileDownload,
                                            {{QStringLiteral("path"), remotePath}});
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
    const QString user = m_session.userNo();
    if (!user.isEmpty() && KvFiles::isSafeFileName(user))
        base += user + QLatin1Char('/');
    QDir().mkpath(base);
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ExeOwner);
    return base;
}

// ---- modules -----------------------------------------------------------------------------------

int KvClientServices::loadModule(const TModuleInfo &info)
{
    TModuleInfo copy = info;
    if (copy.ModuleName.isEmpty())
        copy.ModuleName = KvGetModuleName(copy.FuncCode);
    if (copy.ModuleName.isEmpty() && copy.TradeSerialInfo)
        copy.ModuleName = KvGetModuleName(copy.TradeSerialInfo->TradeCode);
    const KvPluginInfo *plugin = m_plugins.pluginFor(copy.FuncCode);
    if (!plugin) {
        messageError(QStringLiteral("功能号“%1”没有对应的功能模块！").arg(copy.FuncCode),
                     QStringLiteral("已加载的插件都不提供该功能号。"));
        return -1;
    }
    bool flag = false;
    try {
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
    info.FuncCode = funcCode.trimmed();
    return loadModule(info);
}

int KvClientServices::openTransaction(const QString &funcCode, const QString &serialNo,
                                      const QString &trAcdt, bool printOnly)
{
    KvAnswer answer;
    if (!rows(KvHostTrade::Transaction, {{QStringLiteral("serial_no"), serialNo},
                                         {QStringLiteral("tr_acdt"), trAcdt}}, answer))
        return -1;
    TTradeSerialInfo serial = KvTradeSerialFromFields([&answer](const QString &name) {
        return answer.doc.GetChildNodeText(QStringLiteral("body"), name);
    });
    if (printOnly)
        serial.PrintFlag = QStringLiteral("1");

    TModuleInfo info;
    info.FuncCode = funcCode;
    info.InstanceKey = serial.TradeDate + serial.SerialNo;
    info.TradeSerialInfo = &serial;   // valid for the call; the loader copies it
    return loadModule(info);
}

void KvClientServices::showDocked(TfrmModuleBase *screen)
{
    m_docked.append(screen);
    if (dockHandler) {
        dockHandler(screen);
        return;
    }
    if (screen->width() < 640)
        screen->resize(900, 600);
    screen->show();
}

int KvClientServices::runModal(TfrmModuleBase *form)
{
    if (modalRunner)
        return modalRunner(form);
    form->setParent(dialogParent(), Qt::Dialog);
    return IKvHostServices::runModal(form);
}

QList<TfrmModuleBase *> KvClientServices::dockedScreens() const
{
    QList<TfrmModuleBase *> alive;
    for (const auto &screen : m_docked) {
        if (screen)
            alive.append(screen);
    }
    return alive;
}

void KvClientServices::showHelp(const QString &keyword)
{
    // No help files ship with this client yet; say so rather than ignore the button.
    messageInformation(QStringLiteral("本功能的帮助文档尚未安装。\n\n帮助主题：%1").arg(keyword), 0, false);
}
