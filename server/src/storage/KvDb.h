#pragma once

#include "KvTradeError.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

// Statements always take their outside values as bound parameters; the SQL text itself is
// constant. A failed statement throws a KvTradeError with code 9999 (source Database), one
// that waited for a lock too long a KvTradeError "系统繁忙，请稍后重试" (source Busy).
//
// Several connections may write one database at once, from threads of one process or from
// several processes. On SQLite, which lets one writer in at a time, the connections of this
// process to one file take turns by a lock of the process (every write, and a write
// transaction from its start), so none of them waits in SQLite's sleeping retry loop; other
// processes are waited for by SQLite's busy time-out. Reads (in WAL mode) wait for nobody.
// PostgreSQL takes care of it itself; its lock waits are bounded by its lock_timeout, which the
// server sets to the same wait (KvServerOptions::lockWaitMs).
//
// On SQLite no wait for a writer's turn, here and in other processes together, goes beyond the
// lock wait, nor beyond the deadline of the trade being served.
class KvDb
{
public:
    explicit KvDb(QSqlDatabase db = {});
    QSqlDatabase &database() { return m_db; }

    // How long one wait for a lock may take, in milliseconds.
    void setLockWait(int ms);
    // Until when the waits of the trade being served may go on in all; forever between trades.
    void setDeadline(QDeadlineTimer deadline);
    // The connection was (re)opened: no transaction is open on it, and on SQLite it waits for
    // other processes' writers as long as the lock wait says.
    void connected();

    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // A write that is done only if it need not wait for anybody (bookkeeping that may be left
    // for next time): false when another writer holds the database.
    bool execIfFree(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});

    // Next value of a named counter, inside the caller's transaction.
    qint64 nextCounter(const QString &name);

    bool isPostgres() const;

    // Inside a transaction: waits until no other transaction holds `key`, then holds it until
    // this one ends, on every server of the database. Two transactions that check something and
    // then write on its strength (a request number still free, a rule still in force) take the
    // lock of that thing first, so that the second sees what the first wrote. On SQLite every
    // write transaction already has the database to itself.
    void lockKey(const QString &key);

    // The failure of a statement or transaction as a KvTradeError: busy when it was a lock it
    // could not get in time.
    [[noreturn]] void fail(const QSqlError &error) const;
    [[noreturn]] void failBusy() const;

private:
    friend class KvDbTransaction;
    // On SQLite: takes this process's writer's turn within the time left (else throws busy)
    // and lets SQLite wait for other processes no longer than what then remains.
    void takeWriteTurn();
    int waitLeft() const;
    // SQLite's own wait for other processes' writers.
    void setSqliteBusy(int ms);
    // What the copies of this KvDb share: the transactions open on the connection and, on
    // SQLite, the lock the writers of this process take turns by.
    struct Connection;
    QSqlDatabase m_db;
    std::shared_ptr<Connection> m_connection;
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
    // The outermost transaction's end: commits or rolls back and lets the next writer in.
    bool end(bool commit, QSqlError *error);
    KvDb &m_db;
    QString m_savepoint; // empty for the outermost transaction
    bool m_open = false;
};
