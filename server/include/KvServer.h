#pragma once

#include "KvServerExport.h"
#include "KvWire.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// When repeated failed log-ins are refused for a while. Failures are counted per user number
// from one client address, and per client address whatever the user number, in the database,
// so that every server on it counts together. Once a count reaches its limit, log-ins of that
// user number from that address (or any log-in from that address) are refused for
// `firstLockSecs`, twice as long after each further failure, at most `maxLockSecs`, whatever
// the password; the refusal costs no password work. Failures sent from one address never
// refuse a user who logs in from another: whoever guesses at a user's password cannot lock the
// user out. A count is forgotten `windowSecs` after its last failure; a user's count from an
// address also by a successful log-in from it (an address's is not, so that logging in to one
// account of one's own does not reset it).
struct KvLoginLimits
{
    int userFailures = 5;
    int addressFailures = 20;
    qint64 windowSecs = 15 * 60;
    qint64 firstLockSecs = 30;
    qint64 maxLockSecs = 15 * 60;
};

struct KvServerOptions
{
    // Password of every demo user, set when the demo data is seeded into an empty database.
    QString demoPassword = QStringLiteral("123456");
    // PBKDF2 rounds for passwords set from now on; stored per user, so changing it later does
    // not lock anybody out. 0 means the built-in default.
    int passwordIterations = 0;
    // With the demo data of a new database, demo payments in every status, made through the
    // trades by the demo users (landing tasks and decisions among them).
    bool demoPayments = true;
    // A session ends when it has not been used for `sessionIdleSecs`, and in any case
    // `sessionLifetimeSecs` after its log-in, however often it is used.
    qint64 sessionIdleSecs = 30 * 60;
    qint64 sessionLifetimeSecs = 12 * 3600;
    KvLoginLimits login;
    // How long a trade may wait for a lock, in milliseconds, before it is answered "系统繁忙，请稍
    // 后重试" ("9999") having changed nothing: on SQLite for the writers of other threads and
    // processes, all its waits together; on PostgreSQL for each row or key another transaction
    // holds (its lock_timeout). Reads never wait on SQLite (WAL).
    int lockWaitMs = 5000;
    // The clock of session and log-in limits, in seconds since 1970 (UTC); the system clock when
    // empty. Every server on one database should run on the same time.
    std::function<qint64()> clock;
    // Told each step while open() creates a new database and seeds it with the demo data
    // (the first start takes seconds), on the thread that opens it; dropped when open()
    // returns, so that it may refer to what lives only as long as that call.
    std::function<void(const QString &step)> progress;
};

// Who sent a request, as the transport sees it: the peer's address for a network transport
// ("192.0.2.7", "2001:db8::1"), empty in process.
struct KvCaller
{
    QString address;
    // Asked now and then by long work (the impact of a rule batch, every few thousand payments):
    // false stops the trade, refused with KvRetCode::Cancelled and having changed nothing. A
    // caller in process lets its window repaint here and reads its cancel button. Unset: the
    // answer is wanted whatever it takes.
    std::function<bool()> stillWanted;
};

// A stored file that an answer names without carrying its bytes (KvServer::handle with a
// file): open for reading, so that it is sent as the trade found it even if it is moved or
// removed meanwhile. Copies share the open file; the last one closes it.
class KVSERVER_EXPORT KvAnswerFile
{
public:
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file != nullptr; }
    qint64 size() const { return m_size; }
    // Up to `max` bytes from `offset` into `to`: how many were read, 0 at the end, -1 on an error.
    qint64 read(qint64 offset, char *to, qint64 max) const;

private:
    struct Handle;
    std::shared_ptr<const Handle> m_file;
    qint64 m_size = 0;
};

// The cash-management server: every trade of the screens and of the client, the approval flow,
// storage (SQLite file or PostgreSQL) and the files folder. One instance owns one database
// connection of its own; it is used from one thread. Everything that outlives a request
// (sessions, log-in counters, transactions) is kept in the database, so any number of
// instances, in one process or in many, can serve the same database side by side.
class KVSERVER_EXPORT KvServer
{
public:
    KvServer();
    explicit KvServer(const KvServerOptions &options);
    ~KvServer();
    KvServer(const KvServer &) = delete;
    KvServer &operator=(const KvServer &) = delete;

    // `database` is an SQLite file path or "postgresql://user[:password]@host[:port]/name".
    // `filesDir` holds submitted data files and screen data files; empty means a folder
    // "<database file>.files" beside an SQLite file (required for PostgreSQL). Creates or
    // upgrades the schema and seeds the demo data into an empty database.
    bool open(const QString &database, const QString &filesDir, QString *error);

    // Loads a bank's exchange rate file (docs/protocol.md) into `database` (as open() takes it;
    // its schema is brought up to date first) in one database transaction, beside the servers
    // that may be serving it: they use the new rates from the next payment on. `loaded` gets one
    // line per rate ("14 美元 from 20250102: 7.1884", with " (was …)" for a rate it replaced).
    // A bad file is refused whole, `error` naming its line, and nothing is stored.
    static bool importRates(const QString &database, const QByteArray &file, QStringList *loaded, QString *error);
    // A larger rate file is refused unread.
    static constexpr qint64 MaxRateFileBytes = 16 * 1024 * 1024;
    bool isOpen() const;
    void close();

    // Pending files no transaction has, once old enough that no server can still be storing
    // them, are deleted (and those of stored transactions moved into place): open() does it,
    // and a program that keeps a server open calls this now and then.
    void sortOutPendingFiles();
    // Landing tasks past their deadline are refused ("落地审批超时"), each in a database
    // transaction of its own, safely beside other servers doing the same: open() does it, and
    // a program that keeps a server open calls this now and then. Returns how many this call
    // ended.
    int endOverdueTasks();

    // One encoded request in, one encoded answer out; never throws. Malformed bytes get a
    // failure answer.
    QByteArray handle(const QByteArray &encodedRequest, const KvCaller &caller = {});
    KvAnswer handle(const KvRequest &request, const KvCaller &caller = {});
    // The same, for a caller that sends stored files as it goes: a trade that answers one (the
    // file download) names it in the answer without its bytes and opens it in `file`.
    KvAnswer handle(const KvRequest &request, const KvCaller &caller, KvAnswerFile *file);

    // Whether a log-in of `userNo` from `address` would be tried now, or refused for repeated
    // failures (then `retryAfterSecs` says for how long). The log-in trade checks this itself;
    // a front end may ask first to turn such a request away early. False when not open.
    bool loginAllowed(const QString &userNo, const QString &address, qint64 *retryAfterSecs = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The transport the client installs when it runs the server in its own process.
class KVSERVER_EXPORT KvInProcessTransport final : public IKvTransport
{
public:
    explicit KvInProcessTransport(KvServer &server) : m_server(server) { }
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override;

private:
    KvServer &m_server;
};
