#include "KvDb.h"

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSqlDriver>

#include <memory>

static const QString kStorageText = QStringLiteral("服务器数据处理失败");

// What the copies of one KvDb share: on SQLite the lock its writers take turns by (one per
// database file in this process) and the transactions open on this connection; a write inside
// one needs no turn of its own, the outermost holds it.
struct KvDb::Connection
{
    std::shared_ptr<QRecursiveMutex> writeLock;
    int depth = 0; // transactions open, the outermost one and its savepoints
    int lockWaitMs = 5000;
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    int sqliteBusyMs = -1; // SQLite's busy time-out as last set on the connection
};

namespace {

std::shared_ptr<QRecursiveMutex> sqliteWriteLock(const QString &file)
{
    static QMutex guard;
    static QHash<QString, std::weak_ptr<QRecursiveMutex>> locks;
    QMutexLocker locked(&guard);
    std::shared_ptr<QRecursiveMutex> lock = locks.value(file).lock();
    if (!lock) {
        lock = std::make_shared<QRecursiveMutex>();
        locks.insert(file, lock);
    }
    return lock;
}

bool isRead(const QString &sql)
{
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// A lock that was not to be had in time, not a failure: SQLite's "database is locked" (busy or
// locked, with any extended code); PostgreSQL's lock time-out, deadlock and serialization
// failure, whose transactions it rolled back.
bool isBusy(const QSqlError &error, bool sqlite)
{
    const QString code = error.nativeErrorCode();
    if (sqlite) {
        bool number = false;
        const int primary = code.toInt(&number) & 0xff;
        return (number && (primary == 5 || primary == 6))
            || error.databaseText().contains(QLatin1String("database is locked"));
    }
    return code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001");
}

// Unlocks a writer's turn taken by KvDb::takeWriteTurn when it goes out of scope.
struct TurnTaken
{
    QRecursiveMutex *lock = nullptr;
    ~TurnTaken()
    {
        if (lock)
            lock->unlock();
    }
};

} // namespace

KvDb::KvDb(QSqlDatabase db) : m_db(db), m_connection(std::make_shared<Connection>())
{
    if (m_db.isValid() && m_db.driverName() == QLatin1String("QSQLITE"))
        m_connection->writeLock = sqliteWriteLock(m_db.databaseName());
}

void KvDb::setLockWait(int ms)
{
    m_connection->lockWaitMs = qMax(0, ms);
    if (m_connection->writeLock && m_db.isOpen())
        setSqliteBusy(m_connection->lockWaitMs);
}

void KvDb::setSqliteBusy(int ms)
{
    if (QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        m_connection->sqliteBusyMs = ms;
}

void KvDb::setDeadline(QDeadlineTimer deadline)
{
    m_connection->deadline = deadline;
}

void KvDb::connected()
{
    m_connection->depth = 0;
    m_connection->sqliteBusyMs = -1;
    if (m_connection->writeLock)
        setSqliteBusy(m_connection->lockWaitMs);
}

int KvDb::waitLeft() const
{
    const Connection &connection = *m_connection;
    if (connection.deadline.isForever())
        return connection.lockWaitMs;
    return int(qBound(qint64(0), connection.deadline.remainingTime(), qint64(connection.lockWaitMs)));
}

void KvDb::takeWriteTurn()
{
    Connection &connection = *m_connection;
    if (!connection.writeLock->tryLock(waitLeft()))
        failBusy();
    // What is left of the wait goes to SQLite, which waits for the writers of other processes.
    // Set again only when it differs noticeably: nearly always the whole wait is left.
    const int left = waitLeft();
    if (connection.sqliteBusyMs < 0 || qAbs(connection.sqliteBusyMs - left) > 100
        || (left == 0) != (connection.sqliteBusyMs == 0))
        setSqliteBusy(left);
}

void KvDb::fail(const QSqlError &error) const
{
    if (isBusy(error, bool(m_connection->writeLock)))
        failBusy();
    throw KvTradeError{KvRet::Fault, kStorageText, error.text(), KvTradeError::Source::Database};
}

void KvDb::failBusy() const
{
    throw KvTradeError{KvRet::Fault, QStringLiteral("系统繁忙，请稍后重试"),
                       QStringLiteral("等待其他操作超过%1秒").arg(m_connection->lockWaitMs / 1000.0),
                       KvTradeError::Source::Busy};
}

QSqlQuery KvDb::exec(const QString &sql, const QVariantList &values)
{
    TurnTaken turn;
    if (m_connection->writeLock && m_connection->depth == 0 && !isRead(sql)) {
        takeWriteTurn();
        turn.lock = m_connection->writeLock.get();
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL; a statement without values runs as it is (its text is
    // always a constant of ours).
    if (values.isEmpty()) {
        if (!query.exec(sql))
            fail(query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        fail(query.lastError());
    for (const QVariant &value : values) {
        // A null QString binds as SQL NULL; every text column here is NOT NULL and means
        // "nothing" by the empty string.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QString(QLatin1String("")));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        fail(query.lastError());
    return query;
}

bool KvDb::execIfFree(const QString &sql, const QVariantList &values)
{
    const QDeadlineTimer deadline = m_connection->deadline;
    m_connection->deadline = QDeadlineTimer(0);
    try {
        exec(sql, values);
    } catch (const KvTradeError &e) {
        m_connection->deadline = deadline;
        if (e.source == KvTradeError::Source::Busy)
            return false;
        throw;
    }
    m_connection->deadline = deadline;
    return true;
}

QVariant KvDb::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

bool KvDb::exists(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    return query.next();
}

qint64 KvDb::nextCounter(const QString &name)
{
    // The row stays locked until the caller's transaction ends, so two transactions never
    // draw the same value; a missing counter is created once, whoever comes first.
    const QString next = QStringLiteral("UPDATE counters SET value = value + 1 WHERE name = ? RETURNING value");
    QVariant value = scalar(next, {name});
    if (!value.isValid()) {
        exec(QStringLiteral("INSERT INTO counters (name, value) VALUES (?, 0) ON CONFLICT (name) DO NOTHING"), {name});
        value = scalar(next, {name});
    }
    return value.toLongLong();
}

bool KvDb::isPostgres() const
{
    return m_db.driverName() == QLatin1String("QPSQL");
}

void KvDb::lockKey(const QString &key)
{
    // An advisory lock of the transaction, in a space of our own (the first number).
    if (isPostgres())
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(864202, hashtext(?))"), {key});
}

KvDbTransaction::KvDbTransaction(KvDb &db) : m_db(db)
{
    KvDb::Connection &connection = *m_db.m_connection;
    if (connection.depth > 0) {
        m_savepoint = QStringLiteral("kv_savepoint_%1").arg(connection.depth);
        m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (connection.writeLock) {
        // SQLite: the writer's lock from the start, not at the first write, which could find
        // the snapshot read so far outdated by another writer and fail at once.
        m_db.takeWriteTurn();
        QSqlQuery begin(m_db.database());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const QSqlError error = begin.lastError();
            connection.writeLock->unlock();
            m_db.fail(error);
        }
    } else if (!m_db.database().transaction()) {
        m_db.fail(m_db.database().lastError());
    }
    ++connection.depth;
    m_open = true;
}

KvDbTransaction::~KvDbTransaction()
{
    if (m_open)
        rollback();
}

void KvDbTransaction::rollback()
{
    if (m_savepoint.isEmpty()) {
        end(false, nullptr);
        return;
    }
    m_open = false;
    --m_db.m_connection->depth;
    try {
        m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } catch (const KvTradeError &) {
        // The outer transaction fails in its turn and rolls everything back.
    }
}

bool KvDbTransaction::end(bool commit, QSqlError *error)
{
    KvDb::Connection &connection = *m_db.m_connection;
    m_open = false;
    --connection.depth;
    if (!connection.writeLock) {
        QSqlDatabase &db = m_db.database();
        if (commit ? db.commit() : db.rollback())
            return true;
        if (error)
            *error = db.lastError();
        db.rollback();
        return false;
    }
    QSqlQuery query(m_db.database());
    const bool done = query.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!done) {
        if (error)
            *error = query.lastError();
        QSqlQuery(m_db.database()).exec(QStringLiteral("ROLLBACK"));
    }
    connection.writeLock->unlock();
    return done;
}

void KvDbTransaction::commit()
{
    if (!m_savepoint.isEmpty()) {
        try {
            m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        } catch (const KvTradeError &) {
            rollback();
            throw;
        }
        m_open = false;
        --m_db.m_connection->depth;
        return;
    }
    QSqlError error;
    if (!end(true, &error))
        m_db.fail(error);
}
