#pragma once

#include "KvServer.h"
#include "KvServerExport.h"
#include "http/KvHttp.h"

#include <QSslConfiguration>
#include <QTcpServer>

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
    // Connections open at once; more are closed as they come, with a short 503 where it costs
    // nothing. Lowered further to what the process's file descriptors allow.
    int maxConnections = 1000;
    // A new connection (its TLS handshake included) and every further request must deliver the
    // whole head within this from its first byte.
    int headerTimeoutMs = 10 * 1000;
    // The body must arrive within this from the end of the head, plus one second for each
    // MinBytesPerSecond it declares; an answer must be taken by the client within the same.
    int bodyTimeoutMs = 60 * 1000;
    // A connection kept open after an answer is closed when no further request begins within
    // this.
    int idleTimeoutMs = 30 * 1000;
    // Bodies read and not yet answered, all connections together. A request whose body does
    // not fit waits (nothing of it read) until earlier ones are answered; bodies of at most
    // 64 KiB never wait (the connection cap bounds them).
    qint64 maxBufferedBytes = 4 * KvHttp::MaxRequestBytes;
};

// kvserver's HTTP/1.1 front: reads requests on the thread it lives on, hands each complete one
// to the worker pool and writes the answers back. Everything a client can make it hold is
// bounded: the head, the body (by its declared length, refused before it is read), the bodies
// of all connections together, the time each part may take and the number of connections.
// Keep-alive: HTTP/1.1 connections stay open for the next request unless the client asks to
// close them; a request refused before its body was read closes its connection. Bodies must
// declare their length; a transfer coding (chunked) is refused with 411.
class KVSERVER_EXPORT KvHttpFront final : public QTcpServer
{
public:
    // How fast a body or an answer must move at least, on top of the fixed time allowed.
    static constexpr qint64 MinBytesPerSecond = 64 * 1024;

    KvHttpFront(std::unique_ptr<KvWorkerPool> pool, const KvHttpLimits &limits, QObject *parent = nullptr);
    ~KvHttpFront() override;

    // Serves HTTPS with this configuration (its certificate chain and private key) instead of
    // plain HTTP.
    void setTls(const QSslConfiguration &configuration);
    bool usesTls() const;

    // Raises the soft limit of open files to the hard one and lowers the connection cap to what
    // the descriptors left then allow (with a reserve for the database and the files folder),
    // so that accepting never runs out of them. Returns the cap.
    int fitConnectionsToDescriptors();
    int maxConnections() const;
    int openConnections() const;

    // Called on the front's thread for each reply, the front's own refusals included.
    std::function<void(const KvCaller &, const KvHttp::Reply &)> onReply;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Private;
    class Connection;
    std::unique_ptr<Private> d;
};
