/*
 * Holds whichever link the client talks through and exposes it via transport() and a display
 * description. openEmbedded creates a KvServer on a local SQLite file and wraps it in an
 * in-process transport. openHttp validates the URL and builds an HTTP transport. The in-process
 * transport refers to the server it wraps, which is why the destructor releases the transport
 * before closing the server.
 */
#include "KvClientConnection.h"

#include "KvHttpTransport.h"
#include "KvServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>

KvClientConnection::KvClientConnection() = default;

KvClientConnection::~KvClientConnection()
{
    // The transport is released first because an in-process transport was built on *m_server. The
    // server is closed only after that, and the unique_ptr member destroys it afterwards.
    m_transport.reset();
    if (m_server)
        m_server->close();
}

// The result depends on the application name at call time; with "kvclient" it is the kvclient
// folder under the generic data location.
QString KvClientConnection::defaultDataFolder()
{
    // ~/.local/share/kvclient: where it has always been, not under the organisation's name.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QCoreApplication::applicationName());
}

QString KvClientConnection::defaultDemoPassword()
{
    // The embedded server seeds with the same value kvserver would: KV_DEMO_PASSWORD, else
    // the server's own default.
    const QString fromEnvironment = qEnvironmentVariable("KV_DEMO_PASSWORD");
    // An empty KV_DEMO_PASSWORD counts as unset.
    return fromEnvironment.isEmpty() ? KvServerOptions().demoPassword : fromEnvironment;
}

bool KvClientConnection::openEmbedded(const QString &folder, const QString &demoPassword, QString &error,
                                      int passwordIterations, std::function<void(const QString &step)> progress)
{
    QDir dir(folder);
    // A single mkpath call creates both the data folder and its "files" subfolder; failure to
    // create either stops the open.
    if (!dir.mkpath(QStringLiteral("files"))) {
        error = QStringLiteral("无法创建数据目录 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // The database holds the users' password hashes and the bank's transactions: readable by
    // this user only.
    QFile::setPermissions(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    KvServerOptions options;
    options.demoPassword = demoPassword;
    options.passwordIterations = passwordIterations;
    options.progress = std::move(progress);
    m_server = std::make_unique<KvServer>(options);
    const QString database = dir.absoluteFilePath(QStringLiteral("kvdemo.sqlite"));
    if (!m_server->open(database, dir.absoluteFilePath(QStringLiteral("files")), &error)) {
        error = QStringLiteral("无法打开数据库 %1：%2").arg(QDir::toNativeSeparators(database), error);
        // On failure the server is dropped, so no half-opened server stays behind. The server's
        // message is wrapped with the database path.
        m_server.reset();
        return false;
    }
    m_transport = std::make_unique<KvInProcessTransport>(*m_server);
    m_description = QStringLiteral("内置服务器 ") + QDir::toNativeSeparators(database);
    return true;
}

bool KvClientConnection::openHttp(const QUrl &given, bool allowInsecure, int timeoutSeconds, QString &error,
                                  const QString &caFile)
{
    // A copy is made so the path can be defaulted; error messages still show the URL as given.
    QUrl url = given;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty()) {
        error = QStringLiteral("服务器地址不正确：%1（例如 http://127.0.0.1:8642）").arg(given.toString());
        return false;
    }
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(QStringLiteral("/trade"));
    const QHostAddress address(url.host());
    // Counts as loopback only for the literal name "localhost" or a literal loopback IP. Any other
    // host name parses to a null address and is treated as remote.
    const bool loopback = url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
    // Plain HTTP to a remote host is refused unless --insecure-http is given; https is accepted
    // for any host.
    if (url.scheme() == QLatin1String("http") && !loopback && !allowInsecure) {
        error = QStringLiteral("拒绝以明文 HTTP 连接非本机服务器 %1：密码和会话号会在网络上明文传输。"
                               "请使用 https，或确认风险后加 --insecure-http。")
                    .arg(url.host());
        return false;
    }
    QList<QSslCertificate> authorities;
    // A CA file is accepted only with https and must yield at least one PEM certificate. Without a
    // CA file, the list passed to the transport stays empty.
    if (!caFile.isEmpty()) {
        if (url.scheme() != QLatin1String("https")) {
            error = QStringLiteral("--ca 只用于 https 服务器：%1").arg(url.toString());
            return false;
        }
        authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty()) {
            error = QStringLiteral("根证书文件不可读或不含 PEM 证书：%1").arg(QDir::toNativeSeparators(caFile));
            return false;
        }
    }
    // Replaces any earlier transport; m_server is not touched here.
    m_transport = std::make_unique<KvHttpTransport>(url, timeoutSeconds, authorities);
    m_description = QStringLiteral("服务器 ") + url.toString();
    return true;
}
