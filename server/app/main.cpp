// kvserver: the cash-management server's trades over HTTP (the route itself: http/KvHttp.h).

#include "KvServer.h"
#include "http/KvHttp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {
// stderr and stdout go to files and pipes as often as to a terminal: each line is written at
// once, so that whoever watches the log sees where the server stands.
void say(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// One line per refused request: when, from where, which trade, the answer's code, text and
// detail. Line breaks in the texts would split the line.
void logRefusal(const QString &peer, const KvHttp::Reply &reply)
{
    auto oneLine = [](QString text) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text.left(300);
    };
    QString line = QStringLiteral("%1 refused %2 from %3: %4 %5")
                       .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                            reply.trCode.isEmpty() ? QStringLiteral("-") : reply.trCode, peer,
                            reply.retCode, oneLine(reply.retMsg));
    if (!reply.retCause.isEmpty())
        line += QStringLiteral(" (") + oneLine(reply.retCause) + QLatin1Char(')');
    say(stderr, line);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvserver"));
    QCoreApplication::setOrganizationName(QStringLiteral("kv"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Landing approval cash-management server (HTTP)"));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:%1; port 0 picks a free one).").arg(KvHttp::DefaultPort),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("SQLite file, or postgresql://user@host:port/name (default: kvserver.db in the data folder)."),
        QStringLiteral("PATH|URL"));
    const QCommandLineOption filesOption(QStringLiteral("files"),
        QStringLiteral("Folder of data files and screen data files (default: beside the SQLite file)."),
        QStringLiteral("DIR"));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
        QStringLiteral("Password of the demo users when the demo data is first seeded (default: environment"
                       " KV_DEMO_PASSWORD, else 123456). Prefer the environment: options are visible to other"
                       " local users."),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption idleOption(QStringLiteral("session-idle"),
        QStringLiteral("Minutes after which an unused session ends (default 30)."), QStringLiteral("MINUTES"));
    const QCommandLineOption lifetimeOption(QStringLiteral("session-lifetime"),
        QStringLiteral("Hours after its log-in at which a session ends, however often it is used (default 12)."),
        QStringLiteral("HOURS"));
    parser.addOptions({listenOption, dbOption, filesOption, passwordOption, idleOption, lifetimeOption});
    parser.process(app);

    QTextStream err(stderr);
    QHostAddress address;
    quint16 port = 0;
    if (!KvHttp::parseListen(parser.value(listenOption), address, port)) {
        err << "kvserver: bad --listen value: " << parser.value(listenOption) << Qt::endl;
        return 2;
    }

    KvServerOptions options;
    const QString envPassword = qEnvironmentVariable("KV_DEMO_PASSWORD");
    if (parser.isSet(passwordOption))
        options.demoPassword = parser.value(passwordOption);
    else if (!envPassword.isEmpty())
        options.demoPassword = envPassword;

    // A positive whole number of units, or the default when the option is not given.
    auto duration = [&](const QCommandLineOption &option, qint64 unitSecs, qint64 &secs) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        if (!ok || value <= 0 || value > 1000000) {
            err << "kvserver: bad --" << option.names().constFirst() << " value: " << parser.value(option) << Qt::endl;
            return false;
        }
        secs = value * unitSecs;
        return true;
    };
    if (!duration(idleOption, 60, options.sessionIdleSecs) || !duration(lifetimeOption, 3600, options.sessionLifetimeSecs))
        return 2;

    QString database = parser.value(dbOption);
    if (database.isEmpty())
        database = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kvserver.db");

    // Shown without a password a connection string may carry.
    const QString shownDatabase = database.contains(QLatin1String("://"))
                                      ? QUrl(database).toDisplayString(QUrl::RemovePassword)
                                      : QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath());
    // A new database is seeded with the demo data first, which takes a few seconds.
    say(stdout, QStringLiteral("kvserver: opening %1 ...").arg(shownDatabase));
    KvServer server(options);
    QString error;
    if (!server.open(database, parser.value(filesOption), &error)) {
        err << "kvserver: cannot open the database: " << error << Qt::endl;
        return 1;
    }

    QHttpServer http;
    http.route(QString::fromLatin1(KvHttp::TradePath), QHttpServerRequest::Method::Post,
               [&server](const QHttpServerRequest &request) {
                   const KvCaller caller = KvHttp::caller(request.remoteAddress());
                   const KvHttp::Reply reply = KvHttp::serveTrade(server, request.body(), caller);
                   if (reply.refused())
                       logRefusal(caller.address, reply);
                   return QHttpServerResponse(QByteArray(KvHttp::ContentType), reply.body,
                                              static_cast<QHttpServerResponse::StatusCode>(reply.status));
               });

    const quint16 bound = http.listen(address, port);
    if (bound == 0) {
        err << "kvserver: cannot listen on " << address.toString() << ":" << port << Qt::endl;
        return 1;
    }
    say(stdout, QStringLiteral("kvserver listening on %1 (database %2); refused requests are logged on standard error")
                    .arg(KvHttp::tradeUrl(address, bound), shownDatabase));
    return app.exec();
}
