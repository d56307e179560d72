#pragma once

#include "KvServerExport.h"

#include <QString>

#include <functional>
#include <mutex>

// The server's log of refused requests, rate-limited so that a flood of refusals costs the
// disk a few lines a second: up to `burst` lines at once, then `perSecond`. Lines beyond are
// counted, and the count is written (with the last of them) as soon as there is room again.
// Used from any thread.
class KVSERVER_EXPORT KvRefusalLog
{
public:
    using Write = std::function<void(const QString &line)>;
    using Clock = std::function<qint64()>; // milliseconds, never going back

    KvRefusalLog(int perSecond, int burst, Write write, Clock clock);

    void add(const QString &line);
    // Writes the count of lines left out, if there is room for it now; called now and then,
    // so that the count of a flood that stopped is not kept back.
    void flush();

private:
    void refill();
    bool take();
    void writeLeftOut();

    const int m_perSecond;
    const int m_burst;
    Write m_write;
    Clock m_clock;
    std::mutex m_mutex;
    double m_tokens;
    qint64 m_lastMs;
    qint64 m_leftOut = 0;
    QString m_lastLeftOut;
};
