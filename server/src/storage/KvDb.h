#pragma once

#include "KvProtocol.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Failure of a trade: a result code, the text the user sees and the detail. Thrown anywhere
// below the dispatcher and turned into a failure answer there.
struct KvTradeError
{
    QString code;
    QString text;
    QString cause;
};

// The result codes are the protocol's, named once in core; the server reads them as KvRet.
namespace KvRet = KvRetCode;

[[noreturn]] void kvFail(const QString &code, const QString &text, const QString &cause = {});

// Statements always take their outside values as bound parameters; the SQL text itself is
// constant. A failed statement throws a KvTradeError with code 9999.
class KvDb
{
public:
    explicit KvDb(QSqlDatabase db = {}) : m_db(db) {}
    QSqlDatabase &database() { return m_db; }

    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});

    // Next value of a named counter, inside the caller's transaction.
    qint64 nextCounter(const QString &name);

    bool isPostgres() const;

private:
    QSqlDatabase m_db;
};

// A database transaction that rolls back unless committed: a thrown error anywhere inside
// leaves nothing half-written.
class KvDbTransaction
{
public:
    explicit KvDbTransaction(KvDb &db);
    ~KvDbTransaction();
    void commit();

private:
    KvDb &m_db;
    bool m_open = false;
};
