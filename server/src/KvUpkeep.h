#pragma once

#include "KvServer.h"
#include "KvServerExport.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// The server's upkeep that no trade asks for, on a thread and a database connection of its own
// (so that it never holds up a trade or a connection): every `intervalMs` the pending files
// that no transaction has are deleted once old enough (KvServer::sortOutPendingFiles), and the
// landing tasks past their deadline are refused (KvServer::endOverdueTasks). A
// database that cannot be reached is tried again at the next round.
class KVSERVER_EXPORT KvUpkeep
{
public:
    KvUpkeep(const QString &database, const QString &files, const KvServerOptions &options, int intervalMs = 60 * 1000);
    ~KvUpkeep(); // stops the thread
    KvUpkeep(const KvUpkeep &) = delete;
    KvUpkeep &operator=(const KvUpkeep &) = delete;

private:
    void run();

    const QString m_database, m_files;
    const KvServerOptions m_options;
    const int m_intervalMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
