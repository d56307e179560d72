#pragma once

#include "KvServer.h"
#include "http/KvHttp.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class KvWorkerPool;

// What one kvserver process allows its clients.
struct KvHttpLimits
{
    // A request declaring a longer body is refused (413) before any of it is read.
    qint64 maxBodyBytes = KvHttp::MaxRequestBytes;
    // Request line and header fields together (431 beyond).
    qsizetype maxHeadBytes = 16 * 1024;
    // Connections open at once; more are turned away as they come (503). Lowered further to
    // what the process's file descriptors allow.
    int maxConnections = 1000;
    // Connections open at once from one address (an IPv6 client: from its /64); 0 means a
    // quarter of `maxConnections`.
    int maxConnectionsPerAddress = 0;
    // A new connection (its TLS handshake included) must deliver its first head within this; a
    // later request its head within this from its request line.
    int headerTimeoutMs = 10 * 1000;
    // The body must arrive within this from the end of the head, plus one second for each
    // MinBytesPerSecond it declares; an answer must be taken by the client within the same.
    int bodyTimeoutMs = 60 * 1000;
    // A connection kept open after an answer is closed when nothing comes for this long.
    int idleTimeoutMs = 30 * 1000;
    // Bytes of request bodies in flight (read, or being served), all connections together. A
    // request whose body does not fit waits, nothing of it read, until earlier ones are
    // answered; bodies of at most 64 KiB never wait (the connection cap bounds them).
    qint64 maxBufferedBytes = KvHttp::MaxRequestBytes;
    // Threads doing the network and TLS work; 0: one per core, at least two.
    int ioThreads = 0;
};

// kvserver's HTTP/1.1 (and HTTPS) front on libmicrohttpd: the library reads and writes the
// connections on its threads; the front admits each request by its head (KvHttp::admit) before
// its body is read, hands complete ones to the worker pool and streams the answers back as
// the client takes them. Connections are accepted here, not by the library, so that the caps
// (in all and per address) answer with a 503 and are logged by address, and so that a refused
// connection is closed gently enough for its client to read why.
class KvHttpFront final
{
public:
    // How fast a body or an answer must move at least, on top of the fixed time allowed.
    static constexpr qint64 MinBytesPerSecond = 64 * 1024;
    // TLS 1.2 and 1.3 only, forward-secret key exchange (ECDHE) and AEAD ciphers only.
    static const char *const TlsPriorities;

    KvHttpFront(std::unique_ptr<KvWorkerPool> pool, const KvHttpLimits &limits);
    ~KvHttpFront();
    KvHttpFront(const KvHttpFront &) = delete;
    KvHttpFront &operator=(const KvHttpFront &) = delete;

    // Serves HTTPS with this PEM certificate chain (the server's own first) and private key.
    void setTls(const QByteArray &certificateChainPem, const QByteArray &privateKeyPem);
    bool usesTls() const;

    // Raises the soft limit of open files to the hard one and lowers the connection caps to
    // what the descriptors left then allow (with a reserve for the database, the files folder
    // and the library), so that accepting never runs out of them. Returns the total cap.
    int fitConnectionsToDescriptors();
    int maxConnections() const;
    int maxConnectionsPerAddress() const;

    // Starts serving on `address`:`port` (0: a free one); false with `error` when it cannot.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

    // Called for each reply, the front's own refusals included, from the front's threads
    // (calls may come at the same time from several).
    std::function<void(const KvCaller &, const KvHttp::Reply &)> onReply;

    struct Private;

private:
    std::unique_ptr<Private> d;
};
