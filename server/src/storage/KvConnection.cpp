#include "KvConnection.h"

#include "KvPrivateFiles.h"
#include "wire/KvFailure.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

QAtomicInt connectionCounter;

constexpr int FirstRetryMs = 200;
constexpr int MaxRetryMs = 2000;
// A connection unused this long is tried before a trade is put on it: a database restarted
// meanwhile has ended it without a word, and the trade is better served on a new one than
// answered "unavailable". (Under load no connection is idle that long; a quiet one costs a round
// trip to the database now and then.)
constexpr qint64 IdleProbeMs = 1000;
// How long a connection to PostgreSQL may take, and how soon a silent peer is given up (a cut
// network sends nothing at all).
const QString kPostgresOptions = QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=30;keepalives_interval="
                                                "10;keepalives_count=3;tcp_user_timeout=30000");

} // namespace

KvConnection::~KvConnection()
{
    close();
}

bool KvConnection::isPostgresUrl(const QString &database)
{
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

bool KvConnection::open(const QString &database, QString *error)
{
    close();
    auto failWith = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    const bool postgres = isPostgresUrl(database);
    m_database = database;
    // A name of its own per connection: tests and the client may run several servers.
    m_name = QStringLiteral("kvserver-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_name);
    if (!db.isValid())
        return failWith(QStringLiteral("Qt SQL driver %1 is not available").arg(db.driverName()));
    if (postgres) {
        const QUrl url(database);
        const QString name = url.path().mid(1);
        if (!url.isValid() || name.isEmpty())
            return failWith(
                QStringLiteral("not a PostgreSQL connection: %1").arg(url.toDisplayString(QUrl::RemovePassword)));
        db.setHostName(url.host().isEmpty() ? QStringLiteral("localhost") : url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setDatabaseName(name);
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setConnectOptions(kPostgresOptions);
    } else {
        const QFileInfo file(database);
        if (!KvPrivateFiles::makePath(file.absolutePath()))
            return failWith(QStringLiteral("cannot create the folder of %1").arg(database));
        // SQLite gives its journal files the rights of the database file.
        if (!KvPrivateFiles::createFile(file.absoluteFilePath()))
            return failWith(QStringLiteral("cannot create %1").arg(database));
        for (const char *suffix : {"", "-wal", "-shm"})
            KvPrivateFiles::tighten(file.absoluteFilePath() + QLatin1String(suffix));
        db.setDatabaseName(file.absoluteFilePath());
    }
    m_db = KvDb(db);
    m_db.setLockWait(m_lockWaitMs);
    if (!connect(error)) {
        close();
        return false;
    }
    m_lastUsed.start();
    return true;
}

void KvConnection::close()
{
    if (m_name.isEmpty())
        return;
    m_db.database().close();
    m_db = KvDb();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_outage.clear();
}

void KvConnection::setLockWait(int ms)
{
    m_lockWaitMs = ms;
    m_lockTimeoutSet = true;
    m_db.setLockWait(ms);
    if (isOpen() && m_db.isPostgres())
        QSqlQuery(m_db.database()).exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
}

bool KvConnection::connect(QString *error)
{
    QSqlDatabase &db = m_db.database();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    m_db.connected();
    QSqlQuery query(db);
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Referential checks are off by default in SQLite; the schema relies on them. In WAL
        // mode readers never wait for the writer.
        query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    } else if (m_lockTimeoutSet) {
        query.exec(QStringLiteral("SET lock_timeout = %1").arg(m_lockWaitMs));
    }
    return true;
}

bool KvConnection::probe()
{
    QSqlQuery query(m_db.database());
    return query.exec(QStringLiteral("SELECT 1"));
}

QString KvConnection::unavailableText()
{
    return QStringLiteral("数据库暂不可用，请稍后重试");
}

void KvConnection::failUnavailable() const
{
    throw KvTradeError{KvRet::Fault, unavailableText(), kvIncidentCause(m_outage), KvTradeError::Source::Unavailable};
}

void KvConnection::markLost(const QString &cause)
{
    m_outage = kvLogIncident(QStringLiteral("database connection lost"), cause);
    m_lostFor.start();
    m_backoffMs = FirstRetryMs;
    m_nextAttempt = QDeadlineTimer(0);
    m_lastError.clear();
}

bool KvConnection::reopen()
{
    m_db.database().close();
    QString error;
    if (connect(&error)) {
        qWarning("kvserver: incident %s: database connection open again after %.1f s", qUtf8Printable(m_outage),
                 m_lostFor.elapsed() / 1000.0);
        m_outage.clear();
        m_lastUsed.restart();
        return true;
    }
    // Said once per different reason, not once per try.
    if (error != m_lastError)
        qWarning("kvserver: incident %s: database still unavailable: %s", qUtf8Printable(m_outage),
                 qUtf8Printable(error.simplified()));
    m_lastError = error;
    m_nextAttempt = QDeadlineTimer(m_backoffMs);
    m_backoffMs = qMin(2 * m_backoffMs, MaxRetryMs);
    return false;
}

void KvConnection::ensureUsable()
{
    if (!m_outage.isEmpty()) {
        if (!m_nextAttempt.hasExpired() || !reopen())
            failUnavailable();
    } else if (m_lastUsed.elapsed() > IdleProbeMs && !probe()) {
        markLost(m_db.database().lastError().text());
        if (!reopen())
            failUnavailable();
    }
    m_lastUsed.restart();
}

QString KvConnection::lostAfter(const QString &cause)
{
    if (!isOpen() || probe())
        return {};
    markLost(cause);
    const QString incident = m_outage;
    // At once: a database that was only restarted is there again for the next trade.
    reopen();
    return incident;
}
