/*
 * Runs a fixed set of threads over queues guarded by one mutex; each thread owns a KvServer and
 * its database connection. submit appends to the trade queue. A trade thread decodes the body,
 * then either serves it or, for a log-in when log-in threads exist, moves it to per-address
 * queues. Log-in threads drain those queues one address at a time in rotation. start waits until
 * every connection has opened or one has failed, and each reply goes to the job's Done on the
 * serving thread.
 */
#include "KvWorkerPool.h"

#include "KvProtocol.h"
#include "KvTradeError.h"

#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Job
{
    QByteArray body;
    KvRequest request; // once decoded
    KvCaller caller;
    KvWorkerPool::Done done;
};

} // namespace

struct KvWorkerPool::Private
{
    KvWorkerPoolOptions options;
    std::vector<std::thread> threads;

    std::mutex mutex;
    std::condition_variable tradesReady, loginsReady, opened;
    bool stopping = false;
    std::deque<Job> trades;
    // Log-ins waiting, per address, and the addresses in the order they take turns.
    QHash<QString, std::deque<Job>> logins;
    std::deque<QString> loginTurns;
    // Log-ins queued over all addresses, checked against maxLoginsWaiting.
    int loginsWaiting = 0;
    int openedCount = 0;
    QString openError;

    void run(bool servesLogins);
    bool takeTrade(Job &job);
    bool takeLogin(Job &job);
    void queueLogin(Job &&job);
};

KvWorkerPool::KvWorkerPool(const KvWorkerPoolOptions &options) : d(std::make_unique<Private>())
{
    d->options = options;
    // Zero log-in threads is allowed; trade threads then serve log-ins themselves, as run skips
    // the hand-over.
    d->options.workers = qMax(1, options.workers);
    d->options.loginWorkers = qMax(0, options.loginWorkers);
}

KvWorkerPool::~KvWorkerPool()
{
    stop();
}

bool KvWorkerPool::start(QString *error)
{
    const int total = d->options.workers + d->options.loginWorkers;
    for (int i = 0; i < total; ++i)
        d->threads.emplace_back([this, i] { d->run(i >= d->options.workers); });
    bool ok = false;
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        // Wakes on the first open failure without waiting for the rest; stop then joins them all.
        d->opened.wait(lock, [&] { return d->openedCount == total || !d->openError.isEmpty(); });
        ok = d->openError.isEmpty();
        if (!ok && error)
            *error = d->openError;
    }
    if (!ok)
        stop();
    return ok;
}

void KvWorkerPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->tradesReady.notify_all();
    d->loginsReady.notify_all();
    // Threads still opening finish, see stopping and return; jobs left in the queues get no reply.
    for (std::thread &thread : d->threads)
        thread.join();
    d->threads.clear();
}

void KvWorkerPool::submit(QByteArray body, const KvCaller &caller, Done done)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->trades.push_back(Job{std::move(body), {}, caller, std::move(done)});
    }
    d->tradesReady.notify_one();
}

bool KvWorkerPool::Private::takeTrade(Job &job)
{
    std::unique_lock<std::mutex> lock(mutex);
    tradesReady.wait(lock, [this] { return stopping || !trades.empty(); });
    // Stopping is tested before the queue, so no waiting trade starts once stop has been called.
    if (stopping)
        return false;
    job = std::move(trades.front());
    trades.pop_front();
    return true;
}

bool KvWorkerPool::Private::takeLogin(Job &job)
{
    std::unique_lock<std::mutex> lock(mutex);
    loginsReady.wait(lock, [this] { return stopping || !loginTurns.empty(); });
    if (stopping)
        return false;
    const QString address = loginTurns.front();
    loginTurns.pop_front();
    // The front address gives one job and goes to the back if it has more: A, A, A, B queued are
    // served A, B, A, A.
    std::deque<Job> &waiting = logins[address];
    job = std::move(waiting.front());
    waiting.pop_front();
    --loginsWaiting;
    if (waiting.empty())
        logins.remove(address);
    else
        loginTurns.push_back(address);
    return true;
}

void KvWorkerPool::Private::queueLogin(Job &&job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = logins.find(job.caller.address);
        const int fromAddress = found == logins.end() ? 0 : int(found->size());
        if (fromAddress < options.maxLoginsWaitingPerAddress && loginsWaiting < options.maxLoginsWaiting) {
            if (found == logins.end()) {
                found = logins.insert(job.caller.address, {});
                loginTurns.push_back(job.caller.address);
            }
            found->push_back(std::move(job));
            ++loginsWaiting;
            // A moved-from std::function has an unspecified state, so done is cleared explicitly
            // to mark the job queued for the test below.
            job.done = nullptr;
        }
    }
    if (!job.done) {
        loginsReady.notify_one();
        return;
    }
    // Answered outside the lock, on this trade thread.
    job.done(KvHttp::refusal(503, KvRet::Fault, QStringLiteral("服务器繁忙，请稍后再试"),
                             QStringLiteral("too many log-ins waiting")));
}

void KvWorkerPool::Private::run(bool servesLogins)
{
    // The server, and with it the database connection, belongs to this thread.
    KvServer server(options.server);
    {
        QString error;
        // Opened before taking the lock, so connections open in parallel; only the count and first
        // error are shared.
        const bool ok = server.open(options.database, options.files, &error);
        std::lock_guard<std::mutex> lock(mutex);
        if (ok)
            ++openedCount;
        else if (openError.isEmpty())
            openError = error.isEmpty() ? QStringLiteral("cannot open the database") : error;
    }
    opened.notify_all();
    if (!server.isOpen())
        return;

    Job job;
    while (servesLogins ? takeLogin(job) : takeTrade(job)) {
        if (!servesLogins) {
            KvHttp::Reply refused;
            const bool decoded = KvHttp::decodeBody(job.body, job.request, refused);
            // Dropping the raw body frees its memory while the trade is served.
            job.body = QByteArray(); // the request holds what is needed from here on
            if (!decoded) {
                job.done(refused);
                continue;
            }
            const QString trCode = job.request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code"))
                                       .trimmed();
            if (options.loginWorkers > 0 && trCode == KvHostTrade::LogIn) {
                queueLogin(std::move(job));
                // Resets the moved-from job so nothing of it carries into the next take.
                job = Job();
                continue;
            }
        }
        job.done(KvHttp::serveStreamed(server, job.request, job.caller));
        job = Job();
    }
}
