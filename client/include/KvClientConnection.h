#pragma once

// Where the client's server lives: in this process on an SQLite file in the user's data
// folder (the default, seeded with the demo data on first start), or behind kvserver's HTTP
// address.

#include "KvClientExport.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class IKvTransport;
class KvServer;

class KVCLIENT_EXPORT KvClientConnection
{
public:
    KvClientConnection();
    ~KvClientConnection();

    // The data folder of the embedded server: the user's application data folder.
    static QString defaultDataFolder();
    // The demo users' password when nothing else is given: the server's own demo default.
    static QString defaultDemoPassword();

    // Opens (creating and seeding when new) "<folder>/kvdemo.sqlite" with its files in
    // "<folder>/files". `demoPassword` is used only when the database is seeded; `progress`
    // is told each step of the seeding.
    bool openEmbedded(const QString &folder, const QString &demoPassword, QString &error, int passwordIterations = 0,
                      std::function<void(const QString &step)> progress = {});
    // kvserver at `url` ("http://127.0.0.1:8642" or the full ".../trade" address). Plain
    // HTTP is accepted for loopback addresses only unless `allowInsecure`: the password and
    // the session token would otherwise cross the network readable by anyone on the way.
    // `caFile`: PEM certificates an https server's must chain to, instead of the system's.
    bool openHttp(const QUrl &url, bool allowInsecure, int timeoutSeconds, QString &error, const QString &caFile = {});

    IKvTransport *transport() const { return m_transport.get(); }
    QString description() const { return m_description; }

private:
    std::unique_ptr<KvServer> m_server;
    std::unique_ptr<IKvTransport> m_transport;
    QString m_description;
};
