#pragma once

// The state the front's two halves share: the requests on libmicrohttpd's threads
// (KvHttpFront.cpp) and the connections on the front's own gate thread (KvHttpGate.cpp).

#include "http/KvHttpFront.h"
#include "http/KvWorkerPool.h"

#include <QHash>

#include <sys/types.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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
    QByteArray addressKey; // what the per-address cap counts by
    State state = State::Head;
    qint64 deadlineMs = 0;      // when the current state has lasted too long
    bool headBegun = false;     // the current request's line has come
    int completed = 0;          // requests answered on it
    bool lingerOnClose = false; // refused before its body was read: drain before closing
    MHD_Connection *mhd = nullptr;
    Request *request = nullptr; // the one being read or served
};

// One request, from its request line to its completion (the library's per-request context).
struct Request
{
    Connection *connection = nullptr;
    bool admitted = false;
    bool refused = false; // a refusal is queued: nothing more to do
    qint64 contentLength = 0;
    qint64 reserved = 0; // bytes of the body budget it holds
    QByteArray body;
    bool submitted = false;
    bool suspended = false;    // waiting for room or for its answer
    bool suspendTaken = false; // the library has it suspended
    bool resumeWanted = false; // resumed before the library took the suspension
    bool roomTimedOut = false;
    bool hasReply = false;
    bool answeredByFront = false;
    KvHttp::Reply reply;
};

// What a reply's body is read from as it is sent: the bytes before a stored file, the file
// base64-encoded a chunk at a time, the bytes after it. Read in order, from position 0.
struct ReplyStream
{
    explicit ReplyStream(KvHttp::Reply reply);
    // Up to `max` bytes from `position` into `to`: how many, or the library's end markers.
    ssize_t read(uint64_t position, char *to, size_t max);

    KvHttp::Reply reply;
    qint64 fileChars = 0;
    qint64 fileOffset = 0;
    QByteArray chunk; // the current file chunk, encoded
    qint64 chunkSent = 0;
};

// A reply the front writes itself, on a plain connection whose client closed its side after
// sending the request (the library would drop the connection instead of answering).
struct Writing
{
    Request *request = nullptr;
    std::unique_ptr<ReplyStream> stream;
    QByteArray out;      // the head, then pieces of the body, not yet sent
    qint64 position = 0; // of the body, read so far
    qint64 length = 0;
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
    int wakeFd = -1;  // tells the gate thread to stop
    int epollFd = -1; // the gate's: the listening socket, lingering sockets, wake
    quint16 boundPort = 0;
    std::thread gate;

    std::mutex mutex; // everything below
    bool stopping = false;
    std::map<int, std::unique_ptr<Connection>> connections; // by the library's descriptor
    QHash<QByteArray, int> perAddress;
    qint64 buffered = 0;
    std::deque<Request *> waitingForRoom;
    std::set<Request *> suspended;
    std::vector<MHD_Connection *> pendingResumes;          // resumed once the mutex is let go
    std::map<int, KvHttpFrontDetail::Lingering> lingering; // by descriptor
    std::map<int, KvHttpFrontDetail::Writing> writing;     // by the front's descriptor

    bool usesTls() const { return !tlsCertificate.isEmpty(); }
    // When moving `bytes` of a body or an answer must be done: the body time-out, plus a second
    // for each MinBytesPerSecond.
    qint64 transferDeadline(qint64 bytes) const;
    // Reports a reply to onReply.
    void report(const KvCaller &caller, const KvHttp::Reply &reply) const;
    KvHttp::Reply busy(const QString &cause) const;

    // KvHttpFront.cpp: the library's side.
    bool startDaemon(QString *error);
    void stopDaemon();
    // Resumes a suspended request's connection: the library is told by resumePending(), called
    // after the mutex is let go (the library takes locks of its own that its threads hold when
    // they call the front). The caller holds the mutex.
    void resumeLocked(Request *request);
    void resumePending();
    bool reserveLocked(qint64 bytes);
    void releaseLocked(qint64 bytes);

    // KvHttpGate.cpp: the front's own thread.
    bool openListener(const QHostAddress &address, quint16 port, QString *error);
    void runGate();
    void acceptAll();
    void sweep();
    void drain(int fd);
    // Answers `request` on the front's descriptor instead of the library; its connection stays
    // suspended until the reply is written. The caller holds the mutex.
    void writeOutLocked(Request *request);
    void writeSome(int fd);
    void writeSomeLocked(int fd);
    // Keeps `fd` open a moment, reading and dropping what the client still sends, so that
    // closing it does not reset the connection before the client read its answer. Takes the
    // descriptor (closes it at once when too many linger already). The caller holds the mutex.
    void lingerLocked(int fd, qint64 ms);
    // The library has closed connection `fd`: forget it.
    void closedLocked(int fd);
    int perAddressCap() const;
};
