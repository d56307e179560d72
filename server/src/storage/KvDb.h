#pragma once

#include "KvProtocol.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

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
    friend class KvDbTransaction;
    QSqlDatabase m_db;
    // How many transactions are open on the connection, shared by the copies of this KvDb.
    std::shared_ptr<int> m_depth = std::make_shared<int>(0);
};

// A database transaction that rolls back unless committed: a thrown error anywhere inside
// leaves nothing half-written.
//
// Opened inside another one on the same KvDb, it is a savepoint of the outer one: committing
// it keeps its work for the outer transaction to commit, rolling it back undoes only its own
// work. So a piece of work that stores itself atomically can also be one part of a larger
// atomic whole (the demo data is made by the trades themselves, all in one transaction).
//
// On SQLite the outermost transaction takes the write lock when it begins (BEGIN IMMEDIATE):
// every transaction here writes, and one that first read and then found another writer ahead
// of it could only fail. Two servers on one file so take their turns whole, each reading what
// the other committed. On PostgreSQL writers meet at the rows they change.
class KvDbTransaction
{
public:
    explicit KvDbTransaction(KvDb &db);
    ~KvDbTransaction();
    KvDbTransaction(const KvDbTransaction &) = delete;
    KvDbTransaction &operator=(const KvDbTransaction &) = delete;
    void commit();

private:
    void rollback();
    KvDb &m_db;
    QString m_savepoint;   // empty for the outermost transaction
    bool m_open = false;
};
