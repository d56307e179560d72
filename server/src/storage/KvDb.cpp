#include "KvDb.h"

#include <QSqlDriver>
#include <QSqlError>

void kvFail(const QString &code, const QString &text, const QString &cause)
{
    throw KvTradeError{code, text, cause};
}

static const QString kStorageText = QStringLiteral("服务器数据处理失败");

QSqlQuery KvDb::exec(const QString &sql, const QVariantList &values)
{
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
    exec(QStringLiteral("UPDATE counters SET value = value + 1 WHERE name = ?"), {name});
    const QVariant value = scalar(QStringLiteral("SELECT value FROM counters WHERE name = ?"), {name});
    if (!value.isValid()) {
        exec(QStringLiteral("INSERT INTO counters (name, value) VALUES (?, 1)"), {name});
        return 1;
    }
    return value.toLongLong();
}

bool KvDb::isPostgres() const
{
    return m_db.driverName() == QLatin1String("QPSQL");
}

KvDbTransaction::KvDbTransaction(KvDb &db) : m_db(db)
{
    int &depth = *m_db.m_depth;
    if (depth > 0) {
        m_savepoint = QStringLiteral("kv_savepoint_%1").arg(depth);
        m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (m_db.database().driverName() == QLatin1String("QSQLITE")) {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!m_db.database().transaction()) {
        kvFail(KvRet::Fault, kStorageText, m_db.database().lastError().text());
    }
    ++depth;
    m_open = true;
}

KvDbTransaction::~KvDbTransaction()
{
    if (m_open)
        rollback();
}

void KvDbTransaction::rollback()
{
    m_open = false;
    --*m_db.m_depth;
    if (m_savepoint.isEmpty()) {
        m_db.database().rollback();
        return;
    }
    try {
        m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } catch (const KvTradeError &) {
        // The outer transaction fails in its turn and rolls everything back.
    }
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
        --*m_db.m_depth;
        return;
    }
    m_open = false;
    --*m_db.m_depth;
    if (!m_db.database().commit()) {
        const QString cause = m_db.database().lastError().text();
        m_db.database().rollback();
        kvFail(KvRet::Fault, kStorageText, cause);
    }
}
