// kvserver: the cash-management server's trades over HTTP or HTTPS (the front itself, on
// libmicrohttpd: http/KvHttpFront.h, the threads serving trades: http/KvWorkerPool.h).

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
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include "http/KvRefusalLog.h"

#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <malloc.h>
#include <sys/stat.h>

namespace {

// The PEM certificate chain and private key of --tls-cert and --tls-key; false with `error`
// when either cannot be read, or when others than the server's user could read the key.
bool readTls(const QString &certFile, const QString &keyFile, QByteArray &chain, QByteArray &key, QString &error)
{
    QFile cert(certFile);
    if (!cert.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the certificate %1: %2").arg(certFile, cert.errorString());
        return false;
    }
    chain = cert.readAll();
    if (!chain.contains("-----BEGIN CERTIFICATE-----")) {
        error = QStringLiteral("no PEM certificate in %1").arg(certFile);
        return false;
    }
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(keyFile).constData(), &info) != 0) {
        error = QStringLiteral("cannot read the key %1: %2").arg(keyFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = QStringLiteral("the key %1 may be read by others (mode %2): make it readable by the server's user only"
                               " (chmod 600)")
                    .arg(keyFile)
                    .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the key %1: %2").arg(keyFile, file.errorString());
        return false;
    }
    key = file.readAll();
    if (!key.contains("PRIVATE KEY-----") || key.contains("ENCRYPTED")) {
        error = QStringLiteral("no unencrypted PEM private key in %1").arg(keyFile);
        return false;
    }
    return true;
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
QString refusalLine(const QString &peer, const KvHttp::Reply &reply)
{
    auto oneLine = [](QString text) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text.left(300);
    };
    QString line = QStringLiteral("%1 refused %2 from %3: %4 %5")
                       .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                            reply.trCode.isEmpty() ? QStringLiteral("-") : reply.trCode, peer, reply.retCode,
                            oneLine(reply.retMsg));
    if (!reply.retCause.isEmpty())
        line += QStringLiteral(" (") + oneLine(reply.retCause) + QLatin1Char(')');
    if (reply.status != 200)
        line += QStringLiteral(" HTTP %1").arg(reply.status);
    return line;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// --import-rates: loads the rate file into the database, prints what it loaded, and answers
// the program's exit code.
int importRates(const QString &database, const QString &shownDatabase, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("kvserver: cannot read %1: %2").arg(path, file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.read(KvServer::MaxRateFileBytes + 1);
    QStringList loaded;
    QString error;
    if (!KvServer::importRates(database, bytes, &loaded, &error)) {
        say(stderr, QStringLiteral("kvserver: %1 not loaded, nothing stored: %2").arg(path, error));
        return 1;
    }
    say(stdout,
        QStringLiteral("kvserver: loaded %1 exchange rates from %2 into %3:")
            .arg(loaded.size())
            .arg(path, shownDatabase));
    for (const QString &line : std::as_const(loaded))
        say(stdout, QStringLiteral("  ") + line);
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // Whatever the server writes (the database, its files) is for the server's user alone.
    ::umask(077);
    // Stopping is asked by a signal, taken below by the main thread alone: the threads started
    // from here on leave these signals blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Request bodies and answers of megabytes are mapped and given back to the system when
    // freed, not kept in the heap: what a burst of large requests took does not stay resident.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvserver"));
    QCoreApplication::setOrganizationName(QStringLiteral("kv"));

    const KvHttpLimits defaults;
    const KvWorkerPoolOptions poolDefaults;
    const int defaultLoginWorkers = qMax(1, QThread::idealThreadCount() / 2);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Landing approval cash-management server (HTTP or HTTPS)"));
    parser.addHelpOption();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:%1; port 0 picks a free one).")
            .arg(KvHttp::DefaultPort),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("SQLite file, or postgresql://user@host:port/name (default: kvserver.db in the data folder)."),
        QStringLiteral("PATH|URL"));
    const QCommandLineOption filesOption(
        QStringLiteral("files"),
        QStringLiteral("Folder of data files and screen data files (default: beside the SQLite file)."),
        QStringLiteral("DIR"));
    const QCommandLineOption passwordOption(
        QStringLiteral("demo-password"),
        QStringLiteral("Password of the demo users when the demo data is first seeded (default: environment"
                       " KV_DEMO_PASSWORD, else 123456). Prefer the environment: options are visible to other"
                       " local users."),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption idleOption(QStringLiteral("session-idle"),
                                        QStringLiteral("Minutes after which an unused session ends (default 30)."),
                                        QStringLiteral("MINUTES"));
    const QCommandLineOption lifetimeOption(
        QStringLiteral("session-lifetime"),
        QStringLiteral("Hours after its log-in at which a session ends, however often it is used (default 12)."),
        QStringLiteral("HOURS"));
    const QCommandLineOption certOption(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve HTTPS with this PEM certificate (followed by its intermediate certificates)."),
        QStringLiteral("FILE"));
    const QCommandLineOption keyOption(
        QStringLiteral("tls-key"),
        QStringLiteral("The PEM private key of --tls-cert (readable by the server's user only)."),
        QStringLiteral("FILE"));
    const QCommandLineOption workersOption(
        QStringLiteral("workers"),
        QStringLiteral("Threads serving trades, each with its own database connection (default %1).")
            .arg(poolDefaults.workers),
        QStringLiteral("N"));
    const QCommandLineOption loginWorkersOption(
        QStringLiteral("login-workers"),
        QStringLiteral("Threads serving log-ins, each with its own database connection (default %1).")
            .arg(defaultLoginWorkers),
        QStringLiteral("N"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once (default %1, fewer when file descriptors are short).")
            .arg(defaults.maxConnections),
        QStringLiteral("N"));
    const QCommandLineOption perAddressOption(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections open at once from one address, an IPv6 client's /64 (default: a quarter of"
                       " --max-connections)."),
        QStringLiteral("N"));
    const QCommandLineOption bodyMemoryOption(
        QStringLiteral("body-memory"),
        QStringLiteral("MiB of request bodies read and being served at once; a larger body waits, unread (default %1).")
            .arg(defaults.maxBufferedBytes / (1024 * 1024)),
        QStringLiteral("MIB"));
    const QCommandLineOption headerTimeoutOption(
        QStringLiteral("header-timeout"),
        QStringLiteral(
            "Seconds in which a request's head (and a new connection's TLS handshake) must arrive (default %1).")
            .arg(defaults.headerTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption bodyTimeoutOption(
        QStringLiteral("body-timeout"),
        QStringLiteral("Seconds in which a request's body must arrive, plus one per 64 KiB it declares (default %1).")
            .arg(defaults.bodyTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption lockWaitOption(
        QStringLiteral("lock-wait"),
        QStringLiteral("Seconds a trade may wait for a database lock before it is answered busy (default %1).")
            .arg(KvServerOptions().lockWaitMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption idleTimeoutOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection is kept open for a next request (default %1).")
            .arg(defaults.idleTimeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption importRatesOption(
        QStringLiteral("import-rates"),
        QStringLiteral("Load the bank's exchange rate file (CSV: cur_code,valid_from,rate) into the database and exit;"
                       " a bad file is refused whole. Servers on the database may keep running."),
        QStringLiteral("FILE"));
    parser.addOptions({listenOption, dbOption, filesOption, passwordOption, idleOption, lifetimeOption, certOption,
                       keyOption, workersOption, loginWorkersOption, connectionsOption, perAddressOption,
                       bodyMemoryOption, headerTimeoutOption, bodyTimeoutOption, idleTimeoutOption, importRatesOption,
                       lockWaitOption});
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
        || !number(lockWaitOption, 3600, 1000, options.lockWaitMs) || !number(workersOption, 256, 1, pool.workers)
        || !number(loginWorkersOption, 64, 1, pool.loginWorkers)
        || !number(connectionsOption, 1000000, 1, limits.maxConnections)
        || !number(perAddressOption, 1000000, 1, limits.maxConnectionsPerAddress)
        || !number(bodyMemoryOption, 1 << 20, 1024 * 1024, limits.maxBufferedBytes)
        || !number(headerTimeoutOption, 3600, 1000, limits.headerTimeoutMs)
        || !number(bodyTimeoutOption, 3600, 1000, limits.bodyTimeoutMs)
        || !number(idleTimeoutOption, 3600, 1000, limits.idleTimeoutMs))
        return 2;

    QByteArray tlsChain, tlsKey;
    const bool useTls = parser.isSet(certOption) || parser.isSet(keyOption);
    if (useTls) {
        if (!parser.isSet(certOption) || !parser.isSet(keyOption)) {
            err << "kvserver: --tls-cert and --tls-key go together" << Qt::endl;
            return 2;
        }
        QString error;
        if (!readTls(parser.value(certOption), parser.value(keyOption), tlsChain, tlsKey, error)) {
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
    if (parser.isSet(importRatesOption))
        return importRates(database, shownDatabase, parser.value(importRatesOption));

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
    QString startError;
    if (!workers->start(&startError)) {
        err << "kvserver: cannot open the database: " << startError << Qt::endl;
        return 1;
    }

    // A flood of refusals (a scan, a client gone wrong) writes a few lines a second and a count.
    // Made before the front, which reports to it until it has stopped.
    KvRefusalLog refusals(
        20, 100, [](const QString &line) { say(stderr, line); }, steadyMs);
    KvHttpFront front(std::move(workers), limits);
    if (useTls) {
        front.setTls(tlsChain, tlsKey);
        tlsKey.fill('\0');
    }
    front.onReply = [&refusals](const KvCaller &caller, const KvHttp::Reply &reply) {
        if (reply.refused())
            refusals.add(refusalLine(caller.address, reply));
    };
    const int connections = front.fitConnectionsToDescriptors();
    QString error;
    if (!front.listen(address, port, &error)) {
        err << "kvserver: cannot listen on " << address.toString() << ":" << port << ": " << error << Qt::endl;
        return 1;
    }
    say(stdout,
        QStringLiteral("kvserver listening on %1 (database %2); refused requests are logged on standard error")
            .arg(KvHttp::tradeUrl(address, front.port(), useTls), shownDatabase));
    say(stdout,
        QStringLiteral("kvserver: %1 workers and %2 for log-ins, at most %3 connections, %4 from one address")
            .arg(pool.workers)
            .arg(pool.loginWorkers)
            .arg(connections)
            .arg(front.maxConnectionsPerAddress()));
    const timespec second{1, 0};
    while (sigtimedwait(&stopSignals, nullptr, &second) < 0)
        refusals.flush();
    say(stdout, QStringLiteral("kvserver: stopping"));
    return 0;
}
