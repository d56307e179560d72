#pragma once

// The state the front's two halves share: the requests on libmicrohttpd's threads
// (KvHttpFront.cpp) and the connections on the front's own gate thread (KvHttpGate.cpp).

#include "http/KvHttpFront.h"
#include "http/KvWorkerPool.h"

#include <QHash>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct MHD_Connection;
struct MHD_Daemon;

namespace KvHttpFrontDetail {

qint64 nowMs();

struct Request;

// One TCP connection, from its accept to its close. `fd` is the library's socket; `own` a
// duplicate the front keeps, so that it can time a connection out, and let a refused client
// read its refusal before the socket closes, without touching the library's descriptor.
struct Connection
{
    enum class State { Head, Body, WaitingForRoom, Serving, Answering, Closing };

    int fd = -1;
    int own = -1;
    KvCaller caller;
    QByteArray addressKey;       // what the per-address cap counts by
    State state = State::Head;
    qint64 deadlineMs = 0;       // when the current state has lasted too long
    bool headBegun = false;      // the current request's line has come
    int completed = 0;           // requests answered on it
    bool lingerOnClose = false;  // refused before its body was read: drain before closing
    MHD_Connection *mhd = nullptr;
    Request *request = nullptr;  // the one being read or served
};

// One request, from its request line to its completion (the library's per-request context).
struct Request
{
    Connection *connection = nullptr;
    bool admitted = false;
    bool refused = false;        // a refusal is queued: nothing more to do
    qint64 contentLength = 0;
    qint64 reserved = 0;         // bytes of the body budget it holds
    QByteArray body;
    bool submitted = false;
    bool suspended = false;      // waiting for room or for its answer
    bool roomTimedOut = false;
    bool hasReply = false;
    KvHttp::Reply reply;
};

struct Lingering
{
    int fd = -1;
    qint64 untilMs = 0;
};

} // namespace KvHttpFrontDetail

struct KvHttpFront::Private
{
    using Connection = KvHttpFrontDetail::Connection;
    using Request = KvHttpFrontDetail::Request;

    KvHttpFront *q = nullptr;
    std::unique_ptr<KvWorkerPool> pool;
    KvHttpLimits limits;
    QByteArray tlsCertificate, tlsKey;
    MHD_Daemon *daemon = nullptr;
    int listenFd = -1;
    int wakeFd = -1;             // tells the gate thread to stop
    int epollFd = -1;            // the gate's: the listening socket, lingering sockets, wake
    quint16 boundPort = 0;
    std::thread gate;

    std::mutex mutex;            // everything below
    bool stopping = false;
    std::map<int, std::unique_ptr<Connection>> connections;   // by the library's descriptor
    QHash<QByteArray, int> perAddress;
    qint64 buffered = 0;
    std::deque<Request *> waitingForRoom;
    std::set<Request *> suspended;
    std::map<int, KvHttpFrontDetail::Lingering> lingering;   // by descriptor

    // Reports a reply to onReply.
    void report(const KvCaller &caller, const KvHttp::Reply &reply) const;
    KvHttp::Reply busy(const QString &cause) const;

    // KvHttpFront.cpp: the library's side.
    bool startDaemon(QString *error);
    void stopDaemon();
    // Resumes a suspended request's connection; the caller holds the mutex.
    void resumeLocked(Request *request);
    bool reserveLocked(qint64 bytes);
    void releaseLocked(qint64 bytes);

    // KvHttpGate.cpp: the front's own thread.
    bool openListener(const QHostAddress &address, quint16 port, QString *error);
    void runGate();
    void acceptAll();
    void sweep();
    void drain(int fd);
    // Keeps `fd` open a moment, reading and dropping what the client still sends, so that
    // closing it does not reset the connection before the client read its answer. Takes the
    // descriptor (closes it at once when too many linger already). The caller holds the mutex.
    void lingerLocked(int fd, qint64 ms);
    // The library has closed connection `fd`: forget it.
    void closedLocked(int fd);
    int perAddressCap() const;
};
