// The front's own thread: accepts connections (within the caps in all and per address),
// times out those whose request does not come in time, and lets refused connections linger
// until their clients have read why.

#include "KvHttpFrontPrivate.h"

#include "KvProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace KvHttpFrontDetail;

namespace {

// How long a connection refused before its body was read goes on swallowing what its client
// still sends, so that the client gets to read the refusal before the connection closes.
constexpr qint64 LingerMs = 2000;
constexpr std::size_t MaxLingering = 256;
// How often deadlines are looked at.
constexpr int SweepMs = 100;

// The per-address cap's key: an IPv4 address, or an IPv6 address's /64 (one site's hosts
// get their addresses from one such prefix and could otherwise walk around the cap).
QByteArray addressKey(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
            return QByteArray(reinterpret_cast<const char *>(v6.sin6_addr.s6_addr) + 12, 4);
        return QByteArray(reinterpret_cast<const char *>(v6.sin6_addr.s6_addr), 8);
    }
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
    return QByteArray(reinterpret_cast<const char *>(&v4.sin_addr), 4);
}

// Sends what fits without waiting; a client that does not read loses it, nothing more.
void sendNow(int fd, const QByteArray &bytes)
{
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()),
                                                 MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The head of a plain-HTTP response the front writes itself, outside the library; the
// connection closes after it.
QByteArray rawHead(int status, qint64 length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + MHD_get_reason_phrase_for(unsigned(status))
        + "\r\nContent-Type: " + KvHttp::ContentType + "\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nConnection: close\r\n\r\n";
}

QByteArray rawResponse(const KvHttp::Reply &reply)
{
    return rawHead(reply.status, reply.body.size()) + reply.body;
}

void watch(int epollFd, int fd, uint32_t events = EPOLLIN | EPOLLRDHUP)
{
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
}

} // namespace

bool KvHttpFront::Private::openListener(const QHostAddress &address, quint16 port, QString *error)
{
    sockaddr_storage bound{};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto &in6 = reinterpret_cast<sockaddr_in6 &>(bound);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, bytes.c, 16);
        length = sizeof in6;
    } else {
        auto &in4 = reinterpret_cast<sockaddr_in &>(bound);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        in4.sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof in4;
    }
    listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (listenFd >= 0) {
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (v6)
            setsockopt(listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&bound), length) != 0
        || ::listen(listenFd, 1024) != 0
        || ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    boundPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                         : reinterpret_cast<sockaddr_in &>(bound).sin_port);
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (wakeFd < 0 || epollFd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    watch(epollFd, listenFd);
    watch(epollFd, wakeFd);
    return true;
}

void KvHttpFront::Private::runGate()
{
    qint64 lastSweep = nowMs();
    qint64 acceptPausedUntil = 0;
    epoll_event events[64];
    for (;;) {
        const int ready = epoll_wait(epollFd, events, 64, SweepMs);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeFd)
                return;
            if (fd == listenFd) {
                // Out of descriptors for the moment: try again a little later rather than
                // spinning on the listening socket.
                if (nowMs() >= acceptPausedUntil) {
                    acceptAll();
                    if (errno == EMFILE || errno == ENFILE)
                        acceptPausedUntil = nowMs() + 250;
                }
                continue;
            }
            if (writing.count(fd) > 0) // only this thread removes writers
                writeSome(fd);
            else
                drain(fd);
        }
        if (nowMs() - lastSweep >= SweepMs) {
            lastSweep = nowMs();
            sweep();
            if (nowMs() >= acceptPausedUntil)
                acceptAll();
        }
    }
}

void KvHttpFront::Private::acceptAll()
{
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        errno = 0;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        const QByteArray key = addressKey(peer);
        const KvCaller caller = KvHttp::caller(QHostAddress(reinterpret_cast<const sockaddr *>(&peer)));
        QString refusedBecause;
        int own = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (int(connections.size()) >= limits.maxConnections)
                refusedBecause = QStringLiteral("too many connections");
            else if (perAddress.value(key) >= perAddressCap())
                refusedBecause = QStringLiteral("too many connections from this address");
            else if ((own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0)
                refusedBecause = QStringLiteral("out of descriptors");
            if (refusedBecause.isEmpty()) {
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connection->own = own;
                connection->caller = caller;
                connection->addressKey = key;
                connection->deadlineMs = nowMs() + limits.headerTimeoutMs;
                connections[fd] = std::move(connection);
                ++perAddress[key];
            }
        }
        if (!refusedBecause.isEmpty()) {
            // Turned away at once: a plain client reads why, a TLS client sees the close.
            const KvHttp::Reply reply = busy(refusedBecause);
            report(caller, reply);
            if (tlsCertificate.isEmpty())
                sendNow(fd, rawResponse(reply));
            ::shutdown(fd, SHUT_WR);
            std::lock_guard<std::mutex> lock(mutex);
            lingerLocked(fd, LingerMs);
            continue;
        }
        if (MHD_add_connection(daemon, fd, reinterpret_cast<const sockaddr *>(&peer), length) != MHD_YES) {
            // The library closed `fd` already.
            std::lock_guard<std::mutex> lock(mutex);
            closedLocked(fd);
        }
    }
}

void KvHttpFront::Private::sweep()
{
    const qint64 now = nowMs();
    std::vector<std::pair<KvCaller, KvHttp::Reply>> refusals;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto &[fd, connection] : connections) {
            Connection &c = *connection;
            if (now < c.deadlineMs || c.state == Connection::State::Serving || c.state == Connection::State::Closing)
                continue;
            if (c.state == Connection::State::WaitingForRoom) {
                // Answered 503 by the library's thread once resumed.
                auto &queue = waitingForRoom;
                queue.erase(std::remove(queue.begin(), queue.end(), c.request), queue.end());
                c.request->roomTimedOut = true;
                c.state = Connection::State::Answering;
                resumeLocked(c.request);
                continue;
            }
            // A request begun and not complete in time is told so (on plain HTTP: the front
            // cannot write into a TLS session); a connection that never began one, or an answer
            // its client does not take, is just closed. The library sees the socket shut and
            // drops the connection.
            const bool begun = c.state == Connection::State::Body
                || (c.state == Connection::State::Head && c.headBegun);
            if (begun) {
                const KvHttp::Reply reply = KvHttp::refusal(408, KvRetCode::Malformed, QStringLiteral("请求超时"),
                                                            c.state == Connection::State::Head
                                                                ? QStringLiteral("request head not complete in time")
                                                                : QStringLiteral("request body not complete in time"));
                refusals.emplace_back(c.caller, reply);
                if (tlsCertificate.isEmpty())
                    sendNow(c.own, rawResponse(reply));
                c.lingerOnClose = true;
            }
            ::shutdown(c.own, SHUT_RDWR);
            c.state = Connection::State::Closing;
        }
        for (auto it = lingering.begin(); it != lingering.end();) {
            if (now >= it->second.untilMs) {
                ::close(it->first);
                it = lingering.erase(it);
            } else {
                ++it;
            }
        }
    }
    resumePending();
    for (const auto &[caller, reply] : refusals)
        report(caller, reply);
}

void KvHttpFront::Private::drain(int fd)
{
    char sink[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // the client closed its side, or the connection failed
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (lingering.erase(fd) > 0)
        ::close(fd);
}

void KvHttpFront::Private::lingerLocked(int fd, qint64 ms)
{
    if (lingering.size() >= MaxLingering || stopping) {
        ::close(fd);
        return;
    }
    lingering[fd] = {fd, nowMs() + ms};
    watch(epollFd, fd);
}

void KvHttpFront::Private::closedLocked(int fd)
{
    const auto found = connections.find(fd);
    if (found == connections.end())
        return;
    Connection &c = *found->second;
    if (--perAddress[c.addressKey] <= 0)
        perAddress.remove(c.addressKey);
    if (writing.erase(c.own) > 0)
        epoll_ctl(epollFd, EPOLL_CTL_DEL, c.own, nullptr);
    if (c.own >= 0) {
        if (c.lingerOnClose)
            lingerLocked(c.own, LingerMs);
        else
            ::close(c.own);
    }
    connections.erase(found);
}

void KvHttpFront::Private::writeOutLocked(Request *request)
{
    const int fd = request->connection->own;
    KvHttpFrontDetail::Writing &out = writing[fd];
    out.request = request;
    out.stream = std::make_unique<KvHttpFrontDetail::ReplyStream>(std::move(request->reply));
    out.length = KvHttp::replyLength(out.stream->reply);
    out.out = rawHead(out.stream->reply.status, out.length);
    request->hasReply = false;
    request->answeredByFront = true;
    request->connection->state = Connection::State::Answering;
    request->connection->deadlineMs = transferDeadline(out.length);
    watch(epollFd, fd, EPOLLOUT);
}

void KvHttpFront::Private::writeSome(int fd)
{
    writeSomeLocked(fd);
    resumePending();
}

void KvHttpFront::Private::writeSomeLocked(int fd)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = writing.find(fd);
    if (found == writing.end())
        return;
    KvHttpFrontDetail::Writing &w = found->second;
    for (;;) {
        if (w.out.isEmpty() && w.position < w.length) {
            QByteArray piece(64 * 1024, Qt::Uninitialized);
            const ssize_t got = w.stream->read(uint64_t(w.position), piece.data(), size_t(piece.size()));
            if (got <= 0)
                break; // the stored file cannot be read: the client sees the answer cut short
            w.position += got;
            w.out = piece.left(qsizetype(got));
        }
        if (w.out.isEmpty())
            break; // all sent
        const ssize_t sent = ::send(fd, w.out.constData(), size_t(w.out.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return; // the client takes more later
        if (sent < 0)
            break;
        w.out.remove(0, qsizetype(sent));
    }
    // Written (or the client is gone): the library may have the connection back, and drops it.
    epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::shutdown(fd, SHUT_WR);
    Request *request = w.request;
    writing.erase(found);
    resumeLocked(request);
}
