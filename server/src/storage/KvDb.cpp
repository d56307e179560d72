#include "KvDb.h"

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSqlDriver>
#include <QSqlError>

#include <memory>

void kvFail(const QString &code, const QString &text, const QString &cause)
{
    throw KvTradeError{code, text, cause};
}

static const QString kStorageText = QStringLiteral("服务器数据处理失败");

// What the copies of one KvDb share: on SQLite the lock its writers take turns by (one per
// database file in this process) and the transactions open on this connection; a write inside
// one needs no turn of its own, the outermost holds it.
struct KvDb::Connection
{
    std::shared_ptr<QRecursiveMutex> writeLock;
    int depth = 0;   // transactions open, the outermost one and its savepoints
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

} // namespace

KvDb::KvDb(QSqlDatabase db) : m_db(db), m_connection(std::make_shared<Connection>())
{
    if (m_db.isValid() && m_db.driverName() == QLatin1String("QSQLITE"))
        m_connection->writeLock = sqliteWriteLock(m_db.databaseName());
}

QSqlQuery KvDb::exec(const QString &sql, const QVariantList &values)
{
    std::unique_ptr<QMutexLocker<QRecursiveMutex>> turn;
    if (m_connection->writeLock && m_connection->depth == 0 && !isRead(sql))
        turn = std::make_unique<QMutexLocker<QRecursiveMutex>>(m_connection->writeLock.get());
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL; a statement without values runs as it is (its text is
    // always a constant of ours).
    if (values.isEmpty()) {
        if (!query.exec(sql))
            kvFail(KvRet::Fault, kStorageText, query.lastError().text());
        return query;
    }
    if (!query.prepare(sql))
        kvFail(KvRet::Fault, kStorageText, query.lastError().text());
    for (const QVariant &value : values) {
        // A null QString binds as SQL NULL; every text column here is NOT NULL and means
        // "nothing" by the empty string.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QString(QLatin1String("")));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        kvFail(KvRet::Fault, kStorageText, query.lastError().text());
    return query;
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
        connection.writeLock->lock();
        QSqlQuery begin(m_db.database());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const QString cause = begin.lastError().text();
            connection.writeLock->unlock();
            kvFail(KvRet::Fault, kStorageText, cause);
        }
    } else if (!m_db.database().transaction()) {
        kvFail(KvRet::Fault, kStorageText, m_db.database().lastError().text());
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

bool KvDbTransaction::end(bool commit, QString *cause)
{
    KvDb::Connection &connection = *m_db.m_connection;
    m_open = false;
    --connection.depth;
    if (!connection.writeLock) {
        QSqlDatabase &db = m_db.database();
        if (commit ? db.commit() : db.rollback())
            return true;
        if (cause)
            *cause = db.lastError().text();
        db.rollback();
        return false;
    }
    QSqlQuery query(m_db.database());
    const bool done = query.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!done) {
        if (cause)
            *cause = query.lastError().text();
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
    QString cause;
    if (!end(true, &cause))
        kvFail(KvRet::Fault, kStorageText, cause);
}
