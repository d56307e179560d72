/*
 * Logs in, loads the plugins and installs client services whose prompts, dialogs and modal forms
 * answer themselves without being shown. It then shows the main window, opens a function or a
 * transaction when a code is given, and waits for queued work before grabbing the main window or
 * the help window into a PNG. The result is 1 when login fails, when no screen opened, when the
 * image cannot be saved, or when any error prompt was seen; otherwise 0. Docked screens are marked
 * unchanged and idle before the window is destroyed, and the session logs out last.
 */
#include "KvScreenshot.h"

#include "KvBaseForms.h"
#include "KvClientConnection.h"
#include "KvClientOptions.h"
#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvInboxView.h"
#include "KvMainWindow.h"
#include "KvPluginRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

namespace {
// Lets queued work (timers of Init, layout, paints) run for a moment.
void settle(int ms)
{
    // A nested loop that runs pending events until the single-shot timer quits it, so settle(500)
    // gives an opened screen half a second to start.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int kvTakeScreenshot(const KvClientOptions &options, KvClientConnection &connection)
{
    QTextStream err(stderr);
    KvClientSession session(connection.transport());
    QString text, cause;
    // On failure nothing else is built and the run returns 1 with the server's text and cause.
    if (!session.login(options.user, options.password, text, cause)) {
        err << "kvclient: " << options.user << " 登录失败：" << text << "（" << cause << "）" << Qt::endl;
        return 1;
    }
    KvPluginRegistry plugins;
    // An empty plugin folder option falls back to the default folder; load failures are only
    // reported and do not fail the run.
    plugins.loadFolder(options.pluginDir.isEmpty() ? KvPluginRegistry::defaultFolder() : options.pluginDir);
    for (const KvPluginFailure &failure : plugins.failures())
        err << "kvclient: 插件加载失败 " << failure.FilePath << ": " << failure.Reason << Qt::endl;

    KvClientServices services(session, plugins);
    QStringList errors;
    // Error prompts are collected so that a saved image can still return 1; QuestionEx is answered
    // Cancel and every other prompt No.
    services.promptHook = [&](const KvPrompt &prompt) {
        if (prompt.kind == KvPrompt::Error) {
            errors << prompt.text;
            err << "kvclient: " << prompt.text << (prompt.cause.isEmpty() ? QString() : "（" + prompt.cause + "）")
                << Qt::endl;
        }
        return prompt.kind == KvPrompt::QuestionEx ? KV_ID_CANCEL : KV_ID_NO;
    };
    services.dialogRunner = [](QDialog *) { return int(QDialog::Rejected); };
    services.modalRunner = [](TfrmModuleBase *) { return KV_MR_CANCEL; };
    services.install();

    int result = 0;
    {
        // Scoped inside the block so the window and its screens are destroyed before the session
        // logs out.
        KvMainWindow window(session, services, plugins, connection.description());
        window.resize(1280, 800);
        window.show();
        settle(100);
        QWidget *target = &window;
        if (!options.code.isEmpty()) {
            if (options.serialNo.isEmpty())
                services.openFunction(options.code);
            else
                services.openTransaction(options.code, options.serialNo, options.serialDate);
            settle(500);
            const QList<TfrmModuleBase *> screens = services.dockedScreens();
            // A screen is shown in the main window, with its tab.
            target = screens.isEmpty() ? nullptr : &window;
            if (!target) {
                err << "kvclient: 功能号 " << options.code << " 没有打开界面" << Qt::endl;
                result = 1;
            } else if (options.showHelp) {
                services.showHelp(screens.last()->HelpTopic());
                settle(300);
                target = services.helpWindow();
            }
        } else {
            window.inbox()->refresh();
            settle(200);
        }
        if (target) {
            const QPixmap shot = target->grab();
            // A null grab or a failed save both end in 1.
            if (shot.isNull() || !shot.save(options.screenshot, "PNG")) {
                err << "kvclient: 无法保存截图 " << options.screenshot << Qt::endl;
                result = 1;
            } else if (!errors.isEmpty()) {
                result = 1; // saved, but what it shows came with an error
            }
        }
        // Closing without asking: the screenshot run changed nothing worth keeping.
        for (TfrmModuleBase *screen : services.dockedScreens()) {
            screen->FDataChanged = false;
            screen->FBusy = false;
        }
    }
    session.logout();
    return result;
}
