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
    if (!m_db.database().transaction())
        kvFail(KvRet::Fault, kStorageText, m_db.database().lastError().text());
    m_open = true;
}

KvDbTransaction::~KvDbTransaction()
{
    if (m_open)
        m_db.database().rollback();
}

void KvDbTransaction::commit()
{
    if (!m_db.database().commit()) {
        const QString cause = m_db.database().lastError().text();
        m_db.database().rollback();
        m_open = false;
        kvFail(KvRet::Fault, kStorageText, cause);
    }
    m_open = false;
}
