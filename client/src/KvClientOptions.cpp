/*
 * Turns the command line into KvClientOptions. It declares every option on a QCommandLineParser
 * and parses without letting Qt exit the process. It then copies values over and rejects invalid
 * combinations with a message. False means either an error or help, and exitNow is true only for
 * help. The password is resolved last, from --password, then KV_PASSWORD, then the demo default.
 */
#include "KvClientOptions.h"

#include "KvClientConnection.h"

#include <QCommandLineParser>

bool KvClientOptions::parse(const QStringList &arguments, KvClientOptions &options, QString &message, bool &exitNow)
{
    // Reset first, so any false return other than for help reads as an error.
    exitNow = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("落地审批管理客户端。默认在本进程内运行演示服务器（数据在用户数据目录），"
                       "--server 时连接 kvserver。"));
    // Help is declared as an ordinary option, so parse only reports it and the caller prints the
    // text.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示帮助。"));
    const QCommandLineOption modules(QStringLiteral("modules"),
                                     QStringLiteral("列出每个插件的文件说明、文件版本和功能号（各占一行）后退出。"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("登录后打开功能号 CODE 的界面（不给 CODE 时为主窗口），存为 PNG 后退出。"),
        QStringLiteral("FILE"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("登录用户号，不弹出登录窗口。"),
                                  QStringLiteral("USER"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("密码（其他本机用户可在进程列表中看到，请优先用环境变量 KV_PASSWORD）。"),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption plugins(
        QStringLiteral("plugins"), QStringLiteral("插件目录（默认：程序旁的 plugins 目录）。"), QStringLiteral("DIR"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("内置服务器的数据目录（默认：%1）。").arg(KvClientConnection::defaultDataFolder()),
        QStringLiteral("DIR"));
    const QCommandLineOption server(
        QStringLiteral("server"), QStringLiteral("kvserver 地址，例如 http://127.0.0.1:8642。"), QStringLiteral("URL"));
    const QCommandLineOption insecure(QStringLiteral("insecure-http"),
                                      QStringLiteral("允许以明文 HTTP 连接非本机服务器（密码和会话号不加密）。"));
    const QCommandLineOption ca(
        QStringLiteral("ca"),
        QStringLiteral("https 服务器证书须由此 PEM 文件中的根证书签发（默认：系统信任的根证书）。"),
        QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("等待服务器应答的秒数（默认 60）。"),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption inboxRefresh(
        QStringLiteral("inbox-refresh"),
        QStringLiteral("待办交易自动刷新的间隔秒数，0 为不自动刷新（默认取设置 inbox/refreshSeconds，未设置时 60）。"),
        QStringLiteral("SECONDS"));
    const QCommandLineOption voucher(
        QStringLiteral("voucher"),
        QStringLiteral(
            "将已完成交易（流水号:会计日期，如 00000012:20261216）的凭证写入 --pdf 文件后退出，不打开窗口。"),
        QStringLiteral("SERIAL:DATE"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("--voucher 写入的 PDF 文件。"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("与 --screenshot 和功能号一起：在该交易（流水号:会计日期）上打开界面，如复核、审批。"),
        QStringLiteral("SERIAL:DATE"));
    const QCommandLineOption showHelp(QStringLiteral("show-help"),
                                      QStringLiteral("与 --screenshot 和功能号一起：截取该界面的帮助页面。"));
    parser.addOptions({help, modules, screenshot, user, password, plugins, data, server, insecure, ca, timeout,
                       inboxRefresh, voucher, pdf, serial, showHelp});
    parser.addPositionalArgument(QStringLiteral("CODE"), QStringLiteral("功能号（与 --screenshot 一起用）。"),
                                 QStringLiteral("[CODE]"));

    // parse() does not print or exit: unknown options or missing values come back as errorText.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        message = parser.helpText();
        exitNow = true;
        return false;
    }
    options.modules = parser.isSet(modules);
    options.screenshot = parser.value(screenshot);
    // The user is trimmed and the password is not, so spaces inside a password are kept.
    options.user = parser.value(user).trimmed();
    options.pluginDir = parser.value(plugins);
    options.dataDir = parser.value(data);
    options.serverUrl = parser.value(server);
    options.insecureHttp = parser.isSet(insecure);
    options.caFile = parser.value(ca);
    // Accepted only as an integer above zero: "0" and "abc" are both rejected. Without the option,
    // timeoutSeconds keeps its default.
    if (parser.isSet(timeout)) {
        bool ok = false;
        options.timeoutSeconds = parser.value(timeout).toInt(&ok);
        if (!ok || options.timeoutSeconds <= 0) {
            message = QStringLiteral("--timeout 须为正整数秒");
            return false;
        }
    }
    if (parser.isSet(inboxRefresh)) {
        bool ok = false;
        options.inboxRefreshSeconds = parser.value(inboxRefresh).toInt(&ok);
        // Accepted only from 0 to 86400 seconds. Without the option, inboxRefreshSeconds keeps its
        // default.
        if (!ok || options.inboxRefreshSeconds < 0 || options.inboxRefreshSeconds > 86400) {
            message = QStringLiteral("--inbox-refresh 须为 0 到 86400 之间的整数秒");
            return false;
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        message = QStringLiteral("只能给一个功能号：%1").arg(positional.join(QLatin1Char(' ')));
        return false;
    }
    options.code = positional.value(0).trimmed();
    // A function code is only meaningful for a screenshot.
    if (!options.code.isEmpty() && options.screenshot.isEmpty()) {
        message = QStringLiteral("功能号只能与 --screenshot 一起给出");
        return false;
    }
    // SERIAL:DATE, the date as yyyyMMdd.
    auto splitSerial = [](const QString &value, QString &serialNo, QString &date) {
        serialNo = value.section(QLatin1Char(':'), 0, 0).trimmed();
        date = value.section(QLatin1Char(':'), 1).trimmed();
        return !serialNo.isEmpty() && date.size() == 8;
    };
    if (parser.isSet(serial) || parser.isSet(showHelp)) {
        // Both options need --screenshot and a code; --show-help is allowed without --serial.
        if (parser.value(screenshot).isEmpty() || positional.isEmpty()) {
            message = QStringLiteral("--serial 和 --show-help 须与 --screenshot 和功能号一起给出");
            return false;
        }
        if (parser.isSet(serial) && !splitSerial(parser.value(serial), options.serialNo, options.serialDate)) {
            message = QStringLiteral("--serial 须为 流水号:会计日期（yyyyMMdd）");
            return false;
        }
        options.showHelp = parser.isSet(showHelp);
    }
    // A voucher needs both --pdf and --user, and --pdf without --voucher is rejected.
    if (parser.isSet(voucher)) {
        if (!splitSerial(parser.value(voucher), options.voucherSerial, options.voucherDate)) {
            message = QStringLiteral("--voucher 须为 流水号:会计日期（yyyyMMdd），如 00000012:20261216");
            return false;
        }
        options.pdf = parser.value(pdf).trimmed();
        if (options.pdf.isEmpty()) {
            message = QStringLiteral("--voucher 需要 --pdf FILE");
            return false;
        }
        if (options.user.isEmpty()) {
            message = QStringLiteral("--voucher 需要 --user");
            return false;
        }
    } else if (parser.isSet(pdf)) {
        message = QStringLiteral("--pdf 只能与 --voucher 一起给出");
        return false;
    }
    // A screenshot needs a user because it logs in without a dialog.
    if (!options.screenshot.isEmpty() && options.user.isEmpty()) {
        message = QStringLiteral("--screenshot 需要 --user");
        return false;
    }

    // The first source present wins. KV_PASSWORD counts even when set to an empty value.
    // passwordGiven stays false only when the demo password is used.
    if (parser.isSet(password)) {
        options.password = parser.value(password);
        options.passwordGiven = true;
    } else if (qEnvironmentVariableIsSet("KV_PASSWORD")) {
        options.password = qEnvironmentVariable("KV_PASSWORD");
        options.passwordGiven = true;
    } else {
        options.password = KvClientConnection::defaultDemoPassword();
    }
    return true;
}
