#pragma once

#include "KvDb.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>

// One server's connection to its database: an SQLite file or
// "postgresql://user[:password]@host[:port]/name" (also "postgres://"), opened under a name of
// its own, and opened again when it is lost.
//
// A connection is lost when the database server restarts, or the network to it is cut. That
// is found before a trade on a connection unused for a second or more, which is tried first
// (and opened again, and the trade goes ahead, if that works), or when a statement fails and
// the connection then cannot run the simplest statement either: the trade in hand is then
// answered "数据库暂不可用，请稍后重试" under an incident number the log carries with the cause.
// The connection is opened again at once, and if that fails, again before a later trade after
// a wait that doubles up to two seconds; until then trades are answered the same way, without
// touching the database. So a database that is back is served again within seconds, by every
// server on it, without a restart.
class KvConnection
{
public:
    KvConnection() = default;
    ~KvConnection();
    KvConnection(const KvConnection &) = delete;
    KvConnection &operator=(const KvConnection &) = delete;

    static bool isPostgresUrl(const QString &database);

    // Opens `database`; on SQLite creates the file (0600) and its folder (0700) when missing and
    // takes away others' rights on an existing one.
    bool open(const QString &database, QString *error);
    void close();
    bool isOpen() const { return !m_name.isEmpty(); }
    KvDb &db() { return m_db; }

    // How long a trade may wait for a lock (see KvDb); on PostgreSQL set as its lock_timeout.
    void setLockWait(int ms);

    // Before a trade: throws "数据库暂不可用，请稍后重试" when the connection is lost and cannot
    // be opened again now.
    void ensureUsable();
    // After a statement failed with `cause`: whether the connection itself is gone. Then the
    // loss is logged under an incident number, which is returned (empty when the connection
    // is sound), and the connection is opened again when it can be.
    QString lostAfter(const QString &cause);
    // The incident number of the loss being recovered from; empty while connected.
    QString outage() const { return m_outage; }
    // The answer's texts while the database is not to be reached.
    static QString unavailableText();

private:
    bool connect(QString *error);
    bool probe();
    void markLost(const QString &cause);
    bool reopen();
    [[noreturn]] void failUnavailable() const;

    QString m_database;
    QString m_name;
    KvDb m_db;
    // Until the server sets the wait of its trades, waits are long: several servers starting
    // on one database take turns to bring it up to date, however long that takes.
    int m_lockWaitMs = 60 * 1000;
    bool m_lockTimeoutSet = false;
    QElapsedTimer m_lastUsed; // since the connection last served a trade
    QString m_outage;         // set while lost
    QElapsedTimer m_lostFor;
    QDeadlineTimer m_nextAttempt;
    int m_backoffMs = 0;
    QString m_lastError; // of the last attempt to open it again, logged when it changes
};
