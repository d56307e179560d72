#include "KvHttpFront.h"

#include "KvProtocol.h"
#include "http/KvHttpHead.h"
#include "http/KvWorkerPool.h"

#include <QDir>
#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What Qt reads ahead from one socket; the head and the body are taken from it as they come.
constexpr qint64 SocketBufferBytes = 64 * 1024;
// How long a connection refused before its body was read goes on swallowing what the client
// still sends, so that the client gets to read the refusal before the connection closes.
constexpr int LingerMs = 2000;
// Descriptors kept free for the database, the files folder and the log.
constexpr int ReservedDescriptors = 64;

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

QByteArray responseHead(int status, qint64 length, bool close, bool http10KeepAlive, const QByteArray &allow)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + QByteArray(KvHttp::ContentType) + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!allow.isEmpty())
        head += "Allow: " + allow + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    else if (http10KeepAlive)
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

qint64 transferMs(qint64 baseMs, qint64 bytes)
{
    return baseMs + bytes * 1000 / KvHttpFront::MinBytesPerSecond;
}

} // namespace

struct KvHttpFront::Private
{
    KvHttpFront *q = nullptr;
    std::unique_ptr<KvWorkerPool> pool;
    KvHttpLimits limits;
    bool tls = false;
    QSslConfiguration tlsConfiguration;
    quint64 nextId = 1;
    QHash<quint64, Connection *> connections;
    qint64 buffered = 0;
    std::deque<quint64> waitingForRoom;
    bool acceptPaused = false;
    QByteArray busyResponse;   // what an excess connection gets, written once

    bool reserve(qint64 bytes);
    void release(qint64 bytes);
    void replied(quint64 id, const KvCaller &caller, const KvHttp::Reply &reply, qint64 reserved);
    void dropped(quint64 id);
};

class KvHttpFront::Connection final : public QObject
{
public:
    enum class State { Handshake, Idle, Head, WaitingForRoom, Body, Serving, Writing, Closing, Closed };

    Connection(Private &front, quint64 id, QTcpSocket *socket) : m_front(front), m_id(id), m_socket(socket)
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(SocketBufferBytes);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { deadline(); });
        QObject::connect(m_socket, &QIODevice::readyRead, this, [this] { readable(); });
        QObject::connect(m_socket, &QIODevice::bytesWritten, this, [this] { written(); });
        QObject::connect(m_socket, &QAbstractSocket::disconnected, this, [this] { drop(); });
        // Closed by the client, reset, or a failed TLS handshake: nothing more to say.
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] { drop(); });
        // The first head (after the handshake) is due within the head time from the start.
        arm(m_front.limits.headerTimeoutMs);
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
            m_state = State::Handshake;
            QObject::connect(tls, &QSslSocket::encrypted, this, [this] {
                m_state = State::Idle;
                readable();
            });
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] { written(); });
        } else {
            m_state = State::Idle;
        }
        m_caller = KvHttp::caller(m_socket->peerAddress());
    }

    void startTls(const QSslConfiguration &configuration)
    {
        auto *tls = static_cast<QSslSocket *>(m_socket);
        tls->setSslConfiguration(configuration);
        tls->startServerEncryption();
    }

    qint64 wanted() const { return m_head.contentLength; }

    // The body fits now (its room is reserved): read it.
    void roomGranted()
    {
        m_reserved = m_head.contentLength;
        startBody();
    }

    void reply(const KvHttp::Reply &reply) { respond(reply.status, reply.body, {}, !m_head.keepAlive); }

    void drop()
    {
        if (m_state == State::Closed)
            return;
        const bool waiting = m_state == State::WaitingForRoom;
        m_state = State::Closed;
        m_timer.stop();
        if (m_reserved > 0) {
            const qint64 reserved = m_reserved;
            m_reserved = 0;
            m_front.release(reserved);
        }
        if (waiting) {
            auto &queue = m_front.waitingForRoom;
            queue.erase(std::remove(queue.begin(), queue.end(), m_id), queue.end());
        }
        m_socket->abort();
        m_front.dropped(m_id);
        deleteLater();
    }

private:
    void arm(qint64 ms) { m_timer.start(int(qMin<qint64>(ms, std::numeric_limits<int>::max()))); }

    void readable()
    {
        switch (m_state) {
        case State::Idle:
            if (m_in.isEmpty() && m_socket->bytesAvailable() == 0)
                return;
            // After an answer the head time starts with the next request's first byte; the
            // first request's runs since the connection was made.
            if (m_served > 0)
                arm(m_front.limits.headerTimeoutMs);
            m_state = State::Head;
            readHead();
            return;
        case State::Head:
            readHead();
            return;
        case State::Body:
            readBody();
            return;
        case State::Closing:
            m_socket->skip(m_socket->bytesAvailable());
            return;
        default:
            // Waiting, serving or answering: the next request stays in the socket meanwhile.
            return;
        }
    }

    void readHead()
    {
        const qint64 room = qMin<qint64>(m_front.limits.maxHeadBytes + 1 - m_in.size(), m_socket->bytesAvailable());
        if (room > 0)
            m_in += m_socket->read(room);
        const KvHttp::HeadParse parse = KvHttp::parseHead(m_in, m_front.limits.maxHeadBytes);
        if (parse.outcome == KvHttp::HeadParse::Incomplete)
            return;
        if (parse.outcome == KvHttp::HeadParse::Bad) {
            refuse(parse.status, parse.status == 431 ? QStringLiteral("请求头过大") : QStringLiteral("请求报文格式错误"),
                   parse.why);
            return;
        }
        m_head = parse.head;
        m_in.remove(0, parse.headBytes);
        const KvHttp::Admission admission = KvHttp::admit(m_head, m_front.limits.maxBodyBytes);
        if (admission.status != 0) {
            refuse(admission.status, admission.text, admission.cause, admission.allow);
            return;
        }
        // The body's time runs from here, waiting for room included.
        arm(transferMs(m_front.limits.bodyTimeoutMs, m_head.contentLength));
        if (!m_front.reserve(m_head.contentLength)) {
            m_state = State::WaitingForRoom;
            m_front.waitingForRoom.push_back(m_id);
            return;
        }
        m_reserved = m_head.contentLength;
        startBody();
    }

    void startBody()
    {
        m_state = State::Body;
        // Pages are taken as the bytes arrive, not for the declared length at once.
        m_body.resize(m_head.contentLength);
        m_filled = qMin<qint64>(m_in.size(), m_head.contentLength);
        std::memcpy(m_body.data(), m_in.constData(), size_t(m_filled));
        m_in.remove(0, m_filled);
        if (m_head.expectContinue && m_filled < m_head.contentLength)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        readBody();
    }

    void readBody()
    {
        const qint64 want = qMin(m_head.contentLength - m_filled, m_socket->bytesAvailable());
        if (want > 0) {
            const qint64 got = m_socket->read(m_body.data() + m_filled, want);
            if (got < 0) {
                drop();
                return;
            }
            m_filled += got;
        }
        if (m_filled < m_head.contentLength)
            return;
        serve();
    }

    void serve()
    {
        m_state = State::Serving;
        m_timer.stop();
        // The reservation goes with the request and ends with its answer.
        const qint64 reserved = m_reserved;
        m_reserved = 0;
        // The front outlives every worker (it stops them first), so a worker may post to it.
        KvHttpFront *front = m_front.q;
        Private *frontPrivate = &m_front;
        const quint64 id = m_id;
        const KvCaller caller = m_caller;
        m_front.pool->submit(std::exchange(m_body, QByteArray()), m_caller,
                             [front, frontPrivate, id, caller, reserved](const KvHttp::Reply &reply) {
                                 QMetaObject::invokeMethod(
                                     front,
                                     [frontPrivate, id, caller, reply, reserved] {
                                         frontPrivate->replied(id, caller, reply, reserved);
                                     },
                                     Qt::QueuedConnection);
                             });
    }

    // A refusal before the body was read: the connection closes after it.
    void refuse(int status, const QString &text, const QString &cause, const QByteArray &allow = {})
    {
        const KvHttp::Reply reply = KvHttp::refusal(status, KvRetCode::Malformed, text, cause);
        if (m_front.q->onReply)
            m_front.q->onReply(m_caller, reply);
        respond(status, reply.body, allow, true);
    }

    void respond(int status, const QByteArray &body, const QByteArray &allow, bool close)
    {
        m_closeAfter = close;
        m_state = State::Writing;
        m_socket->write(responseHead(status, body.size(), close, !close && m_head.minorVersion == 0, allow));
        m_socket->write(body);
        arm(transferMs(m_front.limits.bodyTimeoutMs, body.size()));
        written();
    }

    qint64 unsent() const
    {
        qint64 bytes = m_socket->bytesToWrite();
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
            bytes += tls->encryptedBytesToWrite();
        return bytes;
    }

    void written()
    {
        if (m_state != State::Writing || unsent() > 0)
            return;
        ++m_served;
        m_head = KvHttp::RequestHead();
        m_body = QByteArray();
        m_filled = 0;
        if (m_closeAfter) {
            linger();
            return;
        }
        m_state = State::Idle;
        arm(m_front.limits.idleTimeoutMs);
        if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0)
            readable();
    }

    // Closes our side and swallows whatever the client still sends for a moment: closing with
    // unread bytes would reset the connection and could cost the client the answer.
    void linger()
    {
        m_state = State::Closing;
        m_in.clear();
        arm(LingerMs);
        if (qobject_cast<QSslSocket *>(m_socket))
            m_socket->disconnectFromHost();
        else
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        m_socket->skip(m_socket->bytesAvailable());
    }

    void deadline()
    {
        switch (m_state) {
        case State::Head:
        case State::Body:
            refuse(408, QStringLiteral("请求超时"),
                   m_state == State::Head ? QStringLiteral("request head not complete in time")
                                          : QStringLiteral("request body not complete in time"));
            return;
        case State::WaitingForRoom: {
            auto &queue = m_front.waitingForRoom;
            queue.erase(std::remove(queue.begin(), queue.end(), m_id), queue.end());
            const KvHttp::Reply reply = KvHttp::refusal(503, KvRetCode::Fault, QStringLiteral("服务器繁忙，请稍后再试"),
                                                        QStringLiteral("no room for the request body in time"));
            if (m_front.q->onReply)
                m_front.q->onReply(m_caller, reply);
            respond(503, reply.body, {}, true);
            return;
        }
        case State::Serving:
            return;
        default:
            // Idle, a handshake or head not begun, an answer not taken, a close not finished.
            drop();
            return;
        }
    }

    Private &m_front;
    const quint64 m_id;
    QTcpSocket *m_socket;
    QTimer m_timer;
    State m_state = State::Idle;
    KvCaller m_caller;
    QByteArray m_in;             // bytes read and not yet taken: the head, and what followed it
    KvHttp::RequestHead m_head;
    QByteArray m_body;
    qint64 m_filled = 0;
    qint64 m_reserved = 0;
    bool m_closeAfter = false;
    int m_served = 0;
};

bool KvHttpFront::Private::reserve(qint64 bytes)
{
    // One body alone always fits, however large the limit lets it be. A small body never
    // waits (at most one socket buffer per connection, which the connection cap bounds), so
    // that clients trickling large bodies cannot hold up the ordinary trades of everyone else.
    if (bytes > SocketBufferBytes && buffered > 0 && buffered + bytes > limits.maxBufferedBytes)
        return false;
    buffered += bytes;
    return true;
}

void KvHttpFront::Private::release(qint64 bytes)
{
    buffered -= bytes;
    // The requests waiting for room get it in the order they came.
    while (!waitingForRoom.empty()) {
        Connection *next = connections.value(waitingForRoom.front());
        if (next && !reserve(next->wanted()))
            break;
        waitingForRoom.pop_front();
        if (next)
            next->roomGranted();
    }
}

void KvHttpFront::Private::replied(quint64 id, const KvCaller &caller, const KvHttp::Reply &reply, qint64 reserved)
{
    if (q->onReply)
        q->onReply(caller, reply);
    if (Connection *connection = connections.value(id))
        connection->reply(reply);
    release(reserved);
}

void KvHttpFront::Private::dropped(quint64 id)
{
    connections.remove(id);
    if (acceptPaused) {
        acceptPaused = false;
        q->resumeAccepting();
    }
}

KvHttpFront::KvHttpFront(std::unique_ptr<KvWorkerPool> pool, const KvHttpLimits &limits, QObject *parent)
    : QTcpServer(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->pool = std::move(pool);
    d->limits = limits;
    d->busyResponse = responseHead(503, 0, true, false, {});
    {
        const KvHttp::Reply busy = KvHttp::refusal(503, KvRetCode::Fault, QStringLiteral("服务器连接数已满，请稍后再试"),
                                                   QStringLiteral("too many connections"));
        d->busyResponse = responseHead(503, busy.body.size(), true, false, {}) + busy.body;
    }
    // Out of descriptors (or another resource) for the moment: Qt stops accepting; try again a
    // little later, or as soon as a connection closes, rather than spinning on the listening
    // socket.
    QObject::connect(this, &QTcpServer::acceptError, this, [this] {
        pauseAccepting();
        d->acceptPaused = true;
        QTimer::singleShot(250, this, [this] {
            if (d->acceptPaused) {
                d->acceptPaused = false;
                resumeAccepting();
            }
        });
    });
}

KvHttpFront::~KvHttpFront()
{
    close();
    // The workers first: none of them may post an answer to a front that is gone.
    d->pool.reset();
    for (Connection *connection : std::as_const(d->connections))
        delete connection;
    d->connections.clear();
}

void KvHttpFront::setTls(const QSslConfiguration &configuration)
{
    d->tls = true;
    d->tlsConfiguration = configuration;
}

bool KvHttpFront::usesTls() const
{
    return d->tls;
}

int KvHttpFront::fitConnectionsToDescriptors()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        const qint64 open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
        const qint64 free = qint64(qMin<rlim_t>(files.rlim_cur, 1 << 30)) - open - ReservedDescriptors;
        d->limits.maxConnections = int(qMax<qint64>(1, qMin<qint64>(d->limits.maxConnections, free)));
    }
    return d->limits.maxConnections;
}

int KvHttpFront::maxConnections() const
{
    return d->limits.maxConnections;
}

int KvHttpFront::openConnections() const
{
    return int(d->connections.size());
}

void KvHttpFront::incomingConnection(qintptr socketDescriptor)
{
    if (d->connections.size() >= d->limits.maxConnections) {
        // Turned away without a socket object: a plain client reads why, a TLS client just sees
        // the connection close.
        if (!d->tls)
            ::send(int(socketDescriptor), d->busyResponse.constData(), size_t(d->busyResponse.size()),
                   MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(int(socketDescriptor));
        return;
    }
    QTcpSocket *socket = d->tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(int(socketDescriptor));
        return;
    }
    const quint64 id = d->nextId++;
    auto *connection = new Connection(*d, id, socket);
    d->connections.insert(id, connection);
    if (d->tls)
        connection->startTls(d->tlsConfiguration);
}
