#include "KvHttpFrontPrivate.h"

#include "KvProtocol.h"
#include "http/KvHttpHead.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include <microhttpd.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace KvHttpFrontDetail;

const char
    *const KvHttpFront::TlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA"
                                        ":-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD";

namespace {

// Bodies up to this size never wait for room: the connection cap bounds them together.
constexpr qint64 SmallBodyBytes = 64 * 1024;
// How much of a stored file is read and encoded at a time while an answer streams.
constexpr qint64 FileChunkBytes = 48 * 1024; // a multiple of 3: the chunks' base64 join up
// The library's memory per connection: the head, the read buffer for the body and the buffer
// an answer is written from.
constexpr size_t ConnectionMemory = 32 * 1024;
// Descriptors kept free for the database, the files folder, the log and the library's own.
constexpr int ReservedDescriptors = 64;

// Queues `reply` on `connection`; a refusal before the body (`closing`) closes it after.
MHD_Result queue(MHD_Connection *connection, const KvHttp::Reply &reply, const QByteArray &allow, bool closing)
{
    auto *stream = new ReplyStream(reply);
    const qint64 total = KvHttp::replyLength(reply);
    MHD_Response *response = MHD_create_response_from_callback(
        uint64_t(total), 16 * 1024,
        [](void *cls, uint64_t pos, char *buf, size_t max) {
            return static_cast<ReplyStream *>(cls)->read(pos, buf, max);
        },
        stream, [](void *cls) { delete static_cast<ReplyStream *>(cls); });
    if (!response) {
        delete stream;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, KvHttp::ContentType);
    if (!allow.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow.constData());
    if (closing)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

Connection *connectionOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection *>(info->socket_context) : nullptr;
}

KvHttp::RequestHead headOf(MHD_Connection *connection, const char *method, const char *url, const char *version)
{
    KvHttp::RequestHead head;
    head.method = method;
    head.path = url;
    head.version = version;
    MHD_get_connection_values_n(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, size_t keySize, const char *value, size_t valueSize) {
            static_cast<KvHttp::RequestHead *>(cls)->fields.append(
                {QByteArray(key, qsizetype(keySize)), QByteArray(value ? value : "", qsizetype(valueSize))});
            return MHD_YES;
        },
        &head);
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE))
        head.headBytes = qint64(info->header_size);
    return head;
}

// The library reports a head it refuses itself (a request line it cannot read, a length that
// is no number, another HTTP version) in its log; the status is taken from there and logged
// with the address of the connection it then closes on the same thread.
thread_local int libraryRefusal = 0;

void libraryLog(void *, const char *format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    const char *code = std::strstr(text, "HTTP response code is ");
    if (code)
        libraryRefusal = std::atoi(code + std::strlen("HTTP response code is "));
}

} // namespace

// ---- the library's callbacks -------------------------------------------------------------

namespace {

KvHttpFront::Private *frontOf(void *cls)
{
    return static_cast<KvHttpFront::Private *>(cls);
}

void connectionNotified(void *cls, MHD_Connection *connection, void **socketContext,
                        MHD_ConnectionNotificationCode code)
{
    KvHttpFront::Private *d = frontOf(cls);
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info)
        return;
    const int fd = info->connect_fd;
    const int refusedStatus = code == MHD_CONNECTION_NOTIFY_CLOSED ? std::exchange(libraryRefusal, 0) : 0;
    KvCaller refused;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        const auto found = d->connections.find(fd);
        if (found == d->connections.end())
            return;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            found->second->mhd = connection;
            *socketContext = found->second.get();
            return;
        }
        // The library closes its descriptor after this, so no newer connection has its number.
        if (*socketContext != found->second.get())
            return;
        refused = found->second->caller;
        d->closedLocked(fd);
    }
    if (refusedStatus != 0) {
        const QString text = refusedStatus == 431 ? QStringLiteral("请求头过大")
            : refusedStatus == 413                ? QStringLiteral("请求报文过大")
                                                  : QStringLiteral("请求报文格式错误");
        d->report(
            refused,
            KvHttp::refusal(refusedStatus, KvRetCode::Malformed, text, QStringLiteral("refused by the HTTP library")));
    }
}

void *requestBegun(void *cls, const char *, MHD_Connection *connection)
{
    KvHttpFront::Private *d = frontOf(cls);
    std::lock_guard<std::mutex> lock(d->mutex);
    Connection *conn = connectionOf(connection);
    auto *request = new Request;
    request->connection = conn;
    if (conn) {
        conn->headBegun = true;
        conn->request = request;
        // The first head is due within the head time from the connection's start; a later
        // one within the head time from its request line.
        if (conn->completed > 0)
            conn->deadlineMs = nowMs() + d->limits.headerTimeoutMs;
    }
    return request;
}

void requestCompleted(void *cls, MHD_Connection *, void **context, MHD_RequestTerminationCode)
{
    KvHttpFront::Private *d = frontOf(cls);
    auto *request = static_cast<Request *>(*context);
    *context = nullptr;
    if (!request)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (request->reserved > 0)
            d->releaseLocked(std::exchange(request->reserved, 0));
        auto &queue = d->waitingForRoom;
        queue.erase(std::remove(queue.begin(), queue.end(), request), queue.end());
        d->suspended.erase(request);
        if (Connection *conn = request->connection) {
            conn->request = nullptr;
            conn->headBegun = false;
            ++conn->completed;
            if (conn->state != Connection::State::Closing) {
                conn->state = Connection::State::Head;
                // Silence is closed by the library after the idle time; this bounds a next
                // request line that trickles.
                conn->deadlineMs = nowMs() + d->limits.idleTimeoutMs + d->limits.headerTimeoutMs;
            }
        }
    }
    delete request;
    d->resumePending(); // bodies that waited for the room this one held
}

MHD_Result refuseRequest(KvHttpFront::Private *d, MHD_Connection *connection, Request *request, int status,
                         const QString &retCode, const QString &text, const QString &cause,
                         const QByteArray &allow = {})
{
    request->refused = true;
    const KvHttp::Reply reply = KvHttp::refusal(status, retCode, text, cause);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (Connection *conn = request->connection) {
            conn->state = Connection::State::Answering;
            conn->deadlineMs = d->transferDeadline(reply.body.size());
            conn->lingerOnClose = true;
        }
    }
    d->report(request->connection ? request->connection->caller : KvCaller(), reply);
    return queue(connection, reply, allow, true);
}

// Suspends the connection of `request` (marked suspended already). Another thread may have
// wanted it resumed before the library took the suspension: it is resumed now.
void suspend(KvHttpFront::Private *d, Request *request, MHD_Connection *connection)
{
    MHD_suspend_connection(connection);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        request->suspendTaken = true;
        if (std::exchange(request->resumeWanted, false)) {
            request->suspendTaken = false;
            d->pendingResumes.push_back(connection);
        }
    }
    d->resumePending();
}

// Called for a request once its head is read, again for each piece of its body, and again
// when its body is complete or its suspended connection is resumed.
MHD_Result handleRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                         const char *version, const char *uploadData, size_t *uploadSize, void **context)
{
    KvHttpFront::Private *d = frontOf(cls);
    auto *request = static_cast<Request *>(*context);
    if (!request || !request->connection)
        return MHD_NO; // not one of ours: never happens while the gate accepts every connection
    Connection *conn = request->connection;
    if (request->answeredByFront)
        return MHD_NO;
    if (request->refused)
        return MHD_YES;

    if (!request->admitted) {
        const KvHttp::Admission admission = KvHttp::admit(headOf(connection, method, url, version),
                                                          d->limits.maxHeadBytes, d->limits.maxBodyBytes);
        if (admission.status != 0)
            return refuseRequest(d, connection, request, admission.status, KvRetCode::Malformed, admission.text,
                                 admission.cause, admission.allow);
        request->admitted = true;
        request->contentLength = admission.contentLength;
        bool wait = false;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            // The body's time runs from here, waiting for room included.
            conn->state = Connection::State::Body;
            conn->deadlineMs = d->transferDeadline(request->contentLength);
            if (request->contentLength > SmallBodyBytes && !d->reserveLocked(request->contentLength)) {
                conn->state = Connection::State::WaitingForRoom;
                d->waitingForRoom.push_back(request);
                d->suspended.insert(request);
                request->suspended = wait = true;
            } else if (request->contentLength > SmallBodyBytes) {
                request->reserved = request->contentLength;
            }
        }
        if (wait)
            suspend(d, request, connection);
        else // pages are taken as the bytes arrive, not for the declared length at once
            request->body.reserve(qsizetype(request->contentLength));
        return MHD_YES;
    }

    if (request->roomTimedOut)
        return refuseRequest(d, connection, request, 503, KvRetCode::Fault, QStringLiteral("服务器繁忙，请稍后再试"),
                             QStringLiteral("no room for the request body in time"));
    if (request->hasReply) {
        KvHttp::Reply reply = std::move(request->reply);
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            conn->state = Connection::State::Answering;
            conn->deadlineMs = d->transferDeadline(KvHttp::replyLength(reply));
        }
        request->hasReply = false;
        return queue(connection, reply, {}, false);
    }
    if (*uploadSize > 0) {
        const qint64 room = request->contentLength - request->body.size();
        request->body.append(uploadData, qsizetype(qMin<qint64>(room, qint64(*uploadSize))));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (request->body.size() < request->contentLength || request->submitted)
        return MHD_YES; // resumed with room for the body, or woken with nothing new

    // The whole body: to a worker, the connection suspended until its answer comes.
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->stopping)
            return MHD_NO;
        request->submitted = true;
        request->suspended = true;
        d->suspended.insert(request);
        conn->state = Connection::State::Serving;
    }
    suspend(d, request, connection);
    d->pool->submit(std::exchange(request->body, QByteArray()), conn->caller, [d, request](const KvHttp::Reply &reply) {
        d->report(request->connection->caller, reply);
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            request->reply = reply;
            request->hasReply = true;
            // The body's room goes with the request's decoding and serving.
            if (request->reserved > 0)
                d->releaseLocked(std::exchange(request->reserved, 0));
            // The library drops a connection whose client has closed its side before the
            // answer is queued; on plain HTTP the front answers it itself.
            char next = 0;
            if (!d->usesTls() && ::recv(request->connection->own, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                d->writeOutLocked(request);
            else
                d->resumeLocked(request);
        }
        d->resumePending();
    });
    return MHD_YES;
}

} // namespace

ssize_t KvHttpFrontDetail::ReplyStream::read(uint64_t position, char *to, size_t max)
{
    const auto pos = qint64(position);
    const qint64 before = reply.body.size();
    if (pos < before) {
        const qint64 n = qMin<qint64>(qint64(max), before - pos);
        std::memcpy(to, reply.body.constData() + pos, size_t(n));
        return ssize_t(n);
    }
    if (pos < before + fileChars) {
        if (chunkSent == chunk.size()) {
            QByteArray raw(int(qMin(FileChunkBytes, reply.file.size() - fileOffset)), Qt::Uninitialized);
            const qint64 got = reply.file.read(fileOffset, raw.data(), raw.size());
            if (got != raw.size() || got == 0)
                return MHD_CONTENT_READER_END_WITH_ERROR; // the file shrank or cannot be read
            fileOffset += got;
            chunk = raw.toBase64();
            chunkSent = 0;
        }
        const qint64 n = qMin<qint64>(qint64(max), chunk.size() - chunkSent);
        std::memcpy(to, chunk.constData() + chunkSent, size_t(n));
        chunkSent += n;
        return ssize_t(n);
    }
    const qint64 after = pos - before - fileChars;
    const qint64 n = qMin<qint64>(qint64(max), reply.bodyAfterFile.size() - after);
    if (n <= 0)
        return MHD_CONTENT_READER_END_OF_STREAM;
    std::memcpy(to, reply.bodyAfterFile.constData() + after, size_t(n));
    return ssize_t(n);
}

KvHttpFrontDetail::ReplyStream::ReplyStream(KvHttp::Reply r) : reply(std::move(r))
{
    fileChars = KvHttp::replyLength(reply) - reply.body.size() - reply.bodyAfterFile.size();
}

qint64 KvHttpFrontDetail::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the front ---------------------------------------------------------------------------

void KvHttpFront::Private::report(const KvCaller &caller, const KvHttp::Reply &reply) const
{
    if (q->onReply)
        q->onReply(caller, reply);
}

KvHttp::Reply KvHttpFront::Private::busy(const QString &cause) const
{
    return KvHttp::refusal(503, KvRetCode::Fault, QStringLiteral("服务器连接数已满，请稍后再试"), cause);
}

qint64 KvHttpFront::Private::transferDeadline(qint64 bytes) const
{
    return nowMs() + limits.bodyTimeoutMs + bytes * 1000 / MinBytesPerSecond;
}

void KvHttpFront::Private::resumeLocked(Request *request)
{
    if (!request->suspended)
        return;
    request->suspended = false;
    suspended.erase(request);
    if (std::exchange(request->suspendTaken, false))
        pendingResumes.push_back(request->connection->mhd);
    else
        request->resumeWanted = true; // resumed by suspend() once the library took it
}

void KvHttpFront::Private::resumePending()
{
    std::vector<MHD_Connection *> resumes;
    {
        std::lock_guard<std::mutex> lock(mutex);
        resumes.swap(pendingResumes);
    }
    for (MHD_Connection *connection : resumes)
        MHD_resume_connection(connection);
}

bool KvHttpFront::Private::reserveLocked(qint64 bytes)
{
    // One body alone always fits, however large the limit lets it be.
    if (buffered > 0 && buffered + bytes > limits.maxBufferedBytes)
        return false;
    buffered += bytes;
    return true;
}

void KvHttpFront::Private::releaseLocked(qint64 bytes)
{
    buffered -= bytes;
    // The requests waiting for room get it in the order they came.
    while (!waitingForRoom.empty() && reserveLocked(waitingForRoom.front()->contentLength)) {
        Request *next = waitingForRoom.front();
        waitingForRoom.pop_front();
        next->reserved = next->contentLength;
        next->body.reserve(qsizetype(next->contentLength));
        next->connection->state = Connection::State::Body;
        resumeLocked(next);
    }
}

bool KvHttpFront::Private::startDaemon(QString *error)
{
    const int threads = limits.ioThreads > 0 ? limits.ioThreads : qMax(2, QThread::idealThreadCount());
    const bool tls = !tlsCertificate.isEmpty();
    unsigned flags = MHD_USE_NO_LISTEN_SOCKET | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL
        | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (tls)
        flags |= MHD_USE_TLS;
    MHD_OptionItem options[] = {
        {MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&libraryLog), nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(limits.maxConnections) + 16 * threads, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(qMax<size_t>(ConnectionMemory, size_t(limits.maxHeadBytes) * 2)),
         nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(qMax(1, limits.idleTimeoutMs / 1000)), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&connectionNotified), this},
        {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&requestBegun), this},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&requestCompleted), this},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char *>(tlsCertificate.constData())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(tlsKey.constData())},
        {MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char *>(TlsPriorities)},
        {MHD_OPTION_END, 0, nullptr},
    };
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &handleRequest, this, MHD_OPTION_ARRAY, options,
                              MHD_OPTION_END);
    // The key is in the TLS library's hands now (or refused): no copy of it stays here.
    tlsKey.fill('\0');
    if (!daemon && error)
        *error = tls ? QStringLiteral("cannot start HTTPS: the certificate or key is not usable (PEM, unencrypted key)")
                     : QStringLiteral("cannot start the HTTP library");
    return daemon != nullptr;
}

void KvHttpFront::Private::stopDaemon()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // The workers first: the trades in hand are answered, none is taken any more.
    if (pool)
        pool->stop();
    if (daemon) {
        {
            // A suspended connection must be resumed before the library stops; without an
            // answer its request is dropped.
            std::lock_guard<std::mutex> lock(mutex);
            while (!suspended.empty())
                resumeLocked(*suspended.begin());
        }
        resumePending();
        MHD_stop_daemon(daemon);
        daemon = nullptr;
    }
}

KvHttpFront::KvHttpFront(std::unique_ptr<KvWorkerPool> pool, const KvHttpLimits &limits)
    : d(std::make_unique<Private>())
{
    d->q = this;
    d->pool = std::move(pool);
    d->limits = limits;
}

KvHttpFront::~KvHttpFront()
{
    if (d->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(d->wakeFd, &one, sizeof one);
    }
    if (d->gate.joinable())
        d->gate.join();
    d->stopDaemon();
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &[fd, connection] : d->connections) {
        if (connection->own >= 0)
            ::close(connection->own);
    }
    for (auto &[fd, lingering] : d->lingering)
        ::close(fd);
    for (int fd : {d->listenFd, d->wakeFd, d->epollFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void KvHttpFront::setTls(const QByteArray &certificateChainPem, const QByteArray &privateKeyPem)
{
    d->tlsCertificate = certificateChainPem;
    d->tlsKey = privateKeyPem;
}

bool KvHttpFront::usesTls() const
{
    return d->usesTls();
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
        // Each connection takes two descriptors: the library's and the front's duplicate.
        const qint64 free = (qint64(qMin<rlim_t>(files.rlim_cur, 1 << 30)) - open - ReservedDescriptors) / 2;
        d->limits.maxConnections = int(qMax<qint64>(1, qMin<qint64>(d->limits.maxConnections, free)));
    }
    return d->limits.maxConnections;
}

int KvHttpFront::maxConnections() const
{
    return d->limits.maxConnections;
}

int KvHttpFront::maxConnectionsPerAddress() const
{
    return d->perAddressCap();
}

int KvHttpFront::Private::perAddressCap() const
{
    const int cap = limits.maxConnectionsPerAddress > 0 ? limits.maxConnectionsPerAddress : limits.maxConnections / 4;
    return qBound(1, cap, limits.maxConnections);
}

bool KvHttpFront::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!d->openListener(address, port, error))
        return false;
    if (!d->startDaemon(error))
        return false;
    d->gate = std::thread([this] { d->runGate(); });
    return true;
}

quint16 KvHttpFront::port() const
{
    return d->boundPort;
}
