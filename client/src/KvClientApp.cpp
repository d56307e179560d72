/*
 * Starts the client in one of four modes chosen from the parsed options. The modes are listing
 * plugin versions, taking a screenshot, writing a voucher PDF and the interactive window. The
 * --modules mode stops after a QCoreApplication. Every other mode builds a QApplication and sets
 * up names, fonts and Qt translations. It then opens a single KvClientConnection to either an HTTP
 * server or an embedded one, which the chosen mode uses. Each mode builds its own KvClientSession
 * and KvPluginRegistry from that connection and logs out before returning once login has
 * succeeded.
 */
#include "KvClientApp.h"

#include "KvClientConnection.h"
#include "KvClientOptions.h"
#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvInboxView.h"
#include "KvLoginDialog.h"
#include "KvMainWindow.h"
#include "KvPluginRegistry.h"
#include "KvScreenshot.h"
#include "KvWaitWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTextStream>
#include <QTranslator>
#include <QUrl>

#include <cstdio>

namespace {
const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");

// argv[0] is kept because QCommandLineParser::parse expects the program name first. The local
// 8-bit decoding keeps non-ASCII arguments intact.
QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Must run after the application object exists and before any QSettings is built, because a
// default QSettings takes its file from these names.
void setNames()
{
    // Settings are kept under the product's own names (~/.config/kv/kvclient.conf), as the
    // server's are. Those kept before, without an organisation, are taken over once.
    QCoreApplication::setOrganizationName(QStringLiteral("kv"));
    QCoreApplication::setApplicationName(QStringLiteral("kvclient"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    QSettings settings;
    // The copy runs only while the new store holds no keys. Once anything is stored there, earlier
    // values are never copied again. If the earlier store is empty too, the check simply repeats
    // on the next start.
    if (settings.allKeys().isEmpty()) {
        const QSettings earlier(QStringLiteral("Unknown Organization"), QStringLiteral("kvclient"));
        for (const QString &key : earlier.allKeys())
            settings.setValue(key, earlier.value(key));
    }
}

QString pluginFolder(const KvClientOptions &options)
{
    // An empty --plugins value falls back to the registry's default folder.
    return options.pluginDir.isEmpty() ? KvPluginRegistry::defaultFolder() : options.pluginDir;
}

// Failures only go to stderr, one per line; the callers decide separately whether they change the
// exit status.
void reportFailures(const KvPluginRegistry &plugins, QTextStream &err)
{
    for (const KvPluginFailure &failure : plugins.failures())
        err << "kvclient: 插件加载失败 " << failure.FilePath << ": " << failure.Reason << Qt::endl;
}

// Exactly the three values of each package, one per line, in file-name order.
int printModules(const KvClientOptions &options)
{
    // Prints the three values for each loaded plugin, then reports failures. The exit code is 0
    // only when at least one plugin loaded and none failed. For example, two plugins loaded and
    // one failed gives 1, and an empty folder also gives 1.
    QTextStream out(stdout);
    QTextStream err(stderr);
    KvPluginRegistry plugins;
    plugins.loadFolder(pluginFolder(options));
    for (const KvPluginInfo &plugin : plugins.plugins())
        out << plugin.FileDescription << '\n' << plugin.FileVersion << '\n' << plugin.Comments << '\n';
    // stdout is flushed before the failures reach stderr, so the plugin list is complete before
    // any error line.
    out.flush();
    reportFailures(plugins, err);
    return plugins.failures().isEmpty() && !plugins.plugins().isEmpty() ? 0 : 1;
}

bool connectServer(const KvClientOptions &options, KvClientConnection &connection, QString &error)
{
    // A non-empty server URL selects HTTP; otherwise the embedded server opens in --data or the
    // default data folder.
    if (!options.serverUrl.isEmpty())
        return connection.openHttp(QUrl(options.serverUrl), options.insecureHttp, options.timeoutSeconds, error,
                                   options.caFile);
    const QString folder = options.dataDir.isEmpty() ? KvClientConnection::defaultDataFolder() : options.dataDir;
    // The first start creates the demo database, which takes seconds: a window says which
    // step it is at, rather than nothing showing at all.
    std::unique_ptr<KvWaitWindow> starting;
    // The wait window is created only when the first step is reported. A start that reports no
    // step shows no window. The unique_ptr destroys the window when connectServer returns.
    const auto progress = [&](const QString &step) {
        if (!starting)
            starting = std::make_unique<KvWaitWindow>(nullptr);
        starting->showText(QStringLiteral("首次启动，正在创建演示数据库：\n%1").arg(step));
    };
    return connection.openEmbedded(folder, KvClientConnection::defaultDemoPassword(), error, 0, progress);
}

// kvclient --voucher: log in, write the voucher, log out; nothing is shown.
int writeVoucher(const KvClientOptions &options, KvClientConnection &connection)
{
    // Plugin load failures are reported but do not stop the voucher; only a failed login or a
    // failed write gives exit code 1.
    QTextStream err(stderr);
    KvClientSession session(connection.transport());
    KvPluginRegistry plugins;
    plugins.loadFolder(pluginFolder(options));
    reportFailures(plugins, err);
    QString text, cause;
    // A failed login returns before logout. The cause is appended in full-width brackets only when
    // it is non-empty.
    if (!session.login(options.user, options.password, text, cause)) {
        err << "kvclient: " << options.user << " 登录失败：" << text
            << (cause.isEmpty() ? QString() : QStringLiteral("（") + cause + QStringLiteral("）")) << Qt::endl;
        return 1;
    }
    int result = 0;
    {
        KvClientServices services(session, plugins);
        services.install();
        QString error;
        // A negative result is a failure. On success, the PDF path is printed to stdout.
        if (services.writeVoucherPdf(options.voucherSerial, options.voucherDate, options.pdf, error) < 0) {
            err << "kvclient: " << error << Qt::endl;
            result = 1;
        } else {
            QTextStream(stdout) << options.pdf << Qt::endl;
        }
    }
    session.logout();
    return result;
}

int runInteractive(const KvClientOptions &options, KvClientConnection &connection)
{
    KvClientSession session(connection.transport());
    KvPluginRegistry plugins;
    plugins.loadFolder(pluginFolder(options));
    QTextStream err(stderr);
    reportFailures(plugins, err);

    bool loggedIn = false;
    // The command-line user is tried first. When no user is given or that login fails, the dialog
    // opens prefilled with the same user and password. Rejecting the dialog exits with 0.
    if (!options.user.isEmpty()) {
        QString text, cause;
        loggedIn = session.login(options.user, options.password, text, cause);
        if (!loggedIn)
            err << "kvclient: " << options.user << " 登录失败：" << text << Qt::endl;
    }
    if (!loggedIn) {
        KvLoginDialog login(session, options.user, options.password);
        login.loadUsers();
        if (login.exec() != QDialog::Accepted)
            return 0;
    }

    KvClientServices services(session, plugins);
    services.install();
    int result = 0;
    {
        KvMainWindow window(session, services, plugins, connection.description());
        // A negative value leaves the inbox's own interval untouched. Seconds become milliseconds,
        // so 30 gives 30000.
        if (options.inboxRefreshSeconds >= 0)
            window.inbox()->setRefreshInterval(options.inboxRefreshSeconds * 1000);
        window.show();
        // The warning comes after show() so the main window exists behind it. It appears when any
        // plugin failed or when none loaded.
        if (!plugins.failures().isEmpty() || plugins.plugins().isEmpty()) {
            QStringList reasons;
            for (const KvPluginFailure &failure : plugins.failures())
                reasons << QFileInfo(failure.FilePath).fileName() + QStringLiteral("：") + failure.Reason;
            if (plugins.plugins().isEmpty())
                reasons << QStringLiteral("目录 %1 中没有可用的插件").arg(pluginFolder(options));
            services.messageError(QStringLiteral("部分插件未能加载，其余功能可以正常使用。"),
                                  reasons.join(QLatin1Char('\n')));
        }
        // The window is scoped to close before logout; the event loop's return value becomes the
        // exit code.
        result = QApplication::exec();
    }
    session.logout();
    return result;
}
} // namespace

// The translator is parented to the application object, so it lives as long as the application. Qt
// builds the file name from the prefix, the separator and the zh_CN locale. On failure the
// translator is deleted and false is returned; kvClientMain ignores the result.
bool kvLoadQtTranslations()
{
    // The client speaks Chinese whatever the machine's locale.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void kvSetupFonts()
{
    // Each listed family name is mapped to kCjkFamily. The application font changes to kCjkFamily
    // at 12 px only if that family is installed.
    for (const QString &name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("宋体"),
                                QStringLiteral("SimSun")})
        QFont::insertSubstitution(name, kCjkFamily);
    if (QFontDatabase::families().contains(kCjkFamily)) {
        QFont font(kCjkFamily);
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
}

int kvClientMain(int argc, char *argv[])
{
    KvClientOptions options;
    QString message;
    bool exitNow = false;
    // parse returns false both for errors and for help. exitNow tells them apart: help goes to
    // stdout with exit 0, and an error goes to stderr with exit 2.
    if (!KvClientOptions::parse(argumentList(argc, argv), options, message, exitNow)) {
        std::fputs(message.toLocal8Bit().constData(), exitNow ? stdout : stderr);
        std::fputs("\n", exitNow ? stdout : stderr);
        return exitNow ? 0 : 2;
    }

    if (options.modules) {
        // No display needed: the version blocks are read without creating a widget.
        QCoreApplication app(argc, argv);
        setNames();
        return printModules(options);
    }

    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before that. A value the user already set is left as it is.
    const bool windowless = !options.screenshot.isEmpty() || !options.voucherSerial.isEmpty();
    if (windowless && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setNames();
    kvSetupFonts();
    kvLoadQtTranslations();

    KvClientConnection connection;
    QString error;
    if (!connectServer(options, connection, error)) {
        QTextStream(stderr) << "kvclient: " << error << Qt::endl;
        // The error always goes to stderr; the message box appears only in interactive mode.
        if (!windowless)
            QMessageBox::critical(nullptr, QStringLiteral("落地审批管理"), QStringLiteral("无法连接服务器：") + error);
        return 1;
    }
    // When both --screenshot and --voucher are given, the screenshot mode runs and the voucher is
    // ignored.
    if (!options.screenshot.isEmpty())
        return kvTakeScreenshot(options, connection);
    if (!options.voucherSerial.isEmpty())
        return writeVoucher(options, connection);
    return runInteractive(options, connection);
}
