/*
 * A thread started by the constructor owns a KvServer and, each round, opens it if needed or else
 * runs its upkeep; the destructor sets the stop flag under the mutex, wakes the thread and joins
 * it.
 */
#include "KvUpkeep.h"

#include <chrono>

KvUpkeep::KvUpkeep(const QString &database, const QString &files, const KvServerOptions &options, int intervalMs)
    : m_database(database), m_files(files), m_options(options), m_intervalMs(intervalMs), m_thread([this] { run(); })
{ }

KvUpkeep::~KvUpkeep()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void KvUpkeep::run()
{
    // The server, and with it the connection, belongs to this thread.
    KvServer server(m_options);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The first round comes one interval after start, with the lock released during it.
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stopping; })) {
        lock.unlock();
        if (server.isOpen()) {
            server.sortOutPendingFiles();
            server.endOverdueTasks();
        } else if (QString error; !server.open(m_database, m_files, &error)) { // opening sorts them out too
            qWarning("kvserver: upkeep cannot open the database: %s", qUtf8Printable(error.simplified()));
        }
        lock.lock();
    }
}
