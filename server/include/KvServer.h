#pragma once

#include "KvServerExport.h"
#include "KvWire.h"

#include <QByteArray>
#include <QString>

#include <memory>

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
};

// The cash-management server: every trade of the screens and of the client, the approval flow,
// storage (SQLite file or PostgreSQL) and the files folder. One instance owns one database
// connection of its own; it is used from one thread.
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
    bool isOpen() const;
    void close();

    // One encoded request in, one encoded answer out; never throws. Malformed bytes get a
    // failure answer.
    QByteArray handle(const QByteArray &encodedRequest);
    KvAnswer handle(const KvRequest &request);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The transport the client installs when it runs the server in its own process.
class KVSERVER_EXPORT KvInProcessTransport final : public IKvTransport
{
public:
    explicit KvInProcessTransport(KvServer &server) : m_server(server) {}
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override;

private:
    KvServer &m_server;
};
