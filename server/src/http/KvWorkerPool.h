#pragma once

#include "KvServer.h"
#include "KvServerExport.h"
#include "http/KvHttp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct KvWorkerPoolOptions
{
    QString database; // as KvServer::open takes it
    QString files;
    KvServerOptions server;
    // Threads serving trades, each with a database connection of its own. Most of a trade's
    // time is spent waiting for the database, so there are more of them than cores.
    int workers = 16;
    // Threads serving log-ins (their password work is most of a core's time for a while), each
    // with its own connection too. Log-ins wait for these, never the other trades: a flood of
    // log-ins slows log-ins only.
    int loginWorkers = 1;
    // Log-ins waiting from one address beyond which more are turned away at once ("服务器繁忙"),
    // and waiting from all addresses together.
    int maxLoginsWaitingPerAddress = 16;
    int maxLoginsWaiting = 1000;
};

// The threads that serve trades. Requests come in from any thread (the front's), each with the
// function that takes its reply; that function is called on the worker's thread. Log-ins are
// taken in turn by address, so that many log-ins from one address do not hold up those of
// others.
class KVSERVER_EXPORT KvWorkerPool
{
public:
    using Done = std::function<void(const KvHttp::Reply &)>;

    explicit KvWorkerPool(const KvWorkerPoolOptions &options);
    ~KvWorkerPool();
    KvWorkerPool(const KvWorkerPool &) = delete;
    KvWorkerPool &operator=(const KvWorkerPool &) = delete;

    // Starts the threads and opens each one's connection; false (and nothing left running)
    // when one cannot be opened.
    bool start(QString *error);
    // Waits for the trades being served, answers none of those still waiting, and ends the
    // threads.
    void stop();

    void submit(QByteArray body, const KvCaller &caller, Done done);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
