// kvserver: the cash-management server's trades over HTTP or HTTPS (the front itself:
// http/KvHttpFront.h, the threads serving trades: http/KvWorkerPool.h).

#include "KvServer.h"
#include "KvUpkeep.h"
#include "http/KvHttp.h"
#include "http/KvHttpFront.h"
#include "http/KvWorkerPool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The certificate chain (the server's own first) and its private key, both PEM, as a server
// configuration; empty with `error` set when either cannot be read.
QSslConfiguration tlsConfiguration(const QString &certFile, const QString &keyFile, QString &error)
{
    if (!QSslSocket::supportsSsl()) {
        error = QStringLiteral("TLS is not available (Qt's OpenSSL backend is missing)");
        return {};
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) {
        error = QStringLiteral("no PEM certificate in %1").arg(certFile);
        return {};
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the key %1: %2").arg(keyFile, file.errorString());
        return {};
    }
    const QByteArray pem = file.readAll();
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = QStringLiteral("no unencrypted PEM private key (RSA or EC) in %1").arg(keyFile);
        return {};
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);   // clients prove themselves by logging in
    return configuration;
}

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
    // Whatever the server writes (the database, its files) is for the server's user alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvserver"));
    QCoreApplication::setOrganizationName(QStringLiteral("kv"));

    const KvHttpLimits defaults;
    const KvWorkerPoolOptions poolDefaults;
    const int defaultLoginWorkers = qMax(1, QThread::idealThreadCount() / 2);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Landing approval cash-management server (HTTP or HTTPS)"));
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
    const QCommandLineOption certOption(QStringLiteral("tls-cert"),
        QStringLiteral("Serve HTTPS with this PEM certificate (followed by its intermediate certificates)."),
        QStringLiteral("FILE"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
        QStringLiteral("The PEM private key of --tls-cert (readable by the server's user only)."), QStringLiteral("FILE"));
    const QCommandLineOption workersOption(QStringLiteral("workers"),
        QStringLiteral("Threads serving trades, each with its own database connection (default %1).").arg(poolDefaults.workers),
        QStringLiteral("N"));
    const QCommandLineOption loginWorkersOption(QStringLiteral("login-workers"),
        QStringLiteral("Threads serving log-ins, each with its own database connection (default %1).").arg(defaultLoginWorkers),
        QStringLiteral("N"));
    const QCommandLineOption connectionsOption(QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once (default %1, fewer when file descriptors are short).").arg(defaults.maxConnections),
        QStringLiteral("N"));
    const QCommandLineOption headerTimeoutOption(QStringLiteral("header-timeout"),
        QStringLiteral("Seconds in which a request's head (and a new connection's TLS handshake) must arrive (default %1).")
            .arg(defaults.headerTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption bodyTimeoutOption(QStringLiteral("body-timeout"),
        QStringLiteral("Seconds in which a request's body must arrive, plus one per 64 KiB it declares (default %1).")
            .arg(defaults.bodyTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption lockWaitOption(QStringLiteral("lock-wait"),
        QStringLiteral("Seconds a trade may wait for a database lock before it is answered busy (default %1).")
            .arg(KvServerOptions().lockWaitMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption idleTimeoutOption(QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection is kept open for a next request (default %1).").arg(defaults.idleTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    parser.addOptions({listenOption, dbOption, filesOption, passwordOption, idleOption, lifetimeOption, certOption,
                       keyOption, workersOption, loginWorkersOption, connectionsOption, headerTimeoutOption,
                       bodyTimeoutOption, idleTimeoutOption, lockWaitOption});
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

    // A whole number from 1 to `max` (times `unit`), or the default when the option is not given.
    auto number = [&](const QCommandLineOption &option, qint64 max, qint64 unit, auto &value) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const qint64 given = parser.value(option).toLongLong(&ok);
        if (!ok || given <= 0 || given > max) {
            err << "kvserver: bad --" << option.names().constFirst() << " value: " << parser.value(option) << Qt::endl;
            return false;
        }
        value = static_cast<std::remove_reference_t<decltype(value)>>(given * unit);
        return true;
    };
    KvHttpLimits limits;
    KvWorkerPoolOptions pool;
    pool.loginWorkers = defaultLoginWorkers;
    if (!number(idleOption, 1000000, 60, options.sessionIdleSecs)
        || !number(lifetimeOption, 1000000, 3600, options.sessionLifetimeSecs)
        || !number(lockWaitOption, 3600, 1000, options.lockWaitMs)
        || !number(workersOption, 256, 1, pool.workers) || !number(loginWorkersOption, 64, 1, pool.loginWorkers)
        || !number(connectionsOption, 1000000, 1, limits.maxConnections)
        || !number(headerTimeoutOption, 3600, 1000, limits.headerTimeoutMs)
        || !number(bodyTimeoutOption, 3600, 1000, limits.bodyTimeoutMs)
        || !number(idleTimeoutOption, 3600, 1000, limits.idleTimeoutMs))
        return 2;

    QSslConfiguration tls;
    const bool useTls = parser.isSet(certOption) || parser.isSet(keyOption);
    if (useTls) {
        if (!parser.isSet(certOption) || !parser.isSet(keyOption)) {
            err << "kvserver: --tls-cert and --tls-key go together" << Qt::endl;
            return 2;
        }
        QString error;
        tls = tlsConfiguration(parser.value(certOption), parser.value(keyOption), error);
        if (!error.isEmpty()) {
            err << "kvserver: " << error << Qt::endl;
            return 1;
        }
    }

    QString database = parser.value(dbOption);
    if (database.isEmpty())
        database = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kvserver.db");

    // Shown without a password a connection string may carry.
    const QString shownDatabase = database.contains(QLatin1String("://"))
                                      ? QUrl(database).toDisplayString(QUrl::RemovePassword)
                                      : QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath());
    // A new database is seeded with the demo data first, which takes a few seconds.
    say(stdout, QStringLiteral("kvserver: opening %1 ...").arg(shownDatabase));
    // Opened once here first: this brings the schema up to date, seeds an empty database and
    // puts back files a stopped server left pending, before any worker opens its connection.
    {
        KvServer first(options);
        QString error;
        if (!first.open(database, parser.value(filesOption), &error)) {
            err << "kvserver: cannot open the database: " << error << Qt::endl;
            return 1;
        }
    }
    // Pending files a killed submission left go every minute, once they are old enough.
    KvUpkeep upkeep(database, parser.value(filesOption), options);
    pool.database = database;
    pool.files = parser.value(filesOption);
    pool.server = options;
    auto workers = std::make_unique<KvWorkerPool>(pool);
    QString error;
    if (!workers->start(&error)) {
        err << "kvserver: cannot open the database: " << error << Qt::endl;
        return 1;
    }

    KvHttpFront front(std::move(workers), limits);
    if (useTls)
        front.setTls(tls);
    front.onReply = [](const KvCaller &caller, const KvHttp::Reply &reply) {
        if (reply.refused())
            logRefusal(caller.address, reply);
    };
    const int connections = front.fitConnectionsToDescriptors();
    if (!front.listen(address, port)) {
        err << "kvserver: cannot listen on " << address.toString() << ":" << port << ": " << front.errorString() << Qt::endl;
        return 1;
    }
    say(stdout, QStringLiteral("kvserver listening on %1 (database %2); refused requests are logged on standard error")
                    .arg(KvHttp::tradeUrl(address, front.serverPort(), useTls), shownDatabase));
    say(stdout, QStringLiteral("kvserver: %1 workers and %2 for log-ins, at most %3 connections")
                    .arg(pool.workers).arg(pool.loginWorkers).arg(connections));
    return app.exec();
}
