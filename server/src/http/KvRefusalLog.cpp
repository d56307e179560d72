/*
 * Limits the refusal log with a token bucket. refill credits perSecond tokens a second up to
 * burst, and each written line spends one. add first spends a token on the count of lines left
 * out, if any, then another on the new line. One mutex guards all state.
 */
#include "KvRefusalLog.h"

// m_tokens and m_lastMs read m_burst and m_clock, so this relies on those members being declared
// first; the bucket starts full.
KvRefusalLog::KvRefusalLog(int perSecond, int burst, Write write, Clock clock)
    : m_perSecond(qMax(1, perSecond)), m_burst(qMax(1, burst)), m_write(std::move(write)), m_clock(std::move(clock)),
      m_tokens(m_burst), m_lastMs(m_clock())
{ }

void KvRefusalLog::refill()
{
    const qint64 now = m_clock();
    // Example: perSecond 5 with 300 ms elapsed adds 1.5 tokens.
    m_tokens = qMin<double>(m_burst, m_tokens + double(now - m_lastMs) * m_perSecond / 1000.0);
    m_lastMs = now;
}

bool KvRefusalLog::take()
{
    refill();
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

void KvRefusalLog::writeLeftOut()
{
    m_write(QStringLiteral("%1 more refusals not logged, the last: %2").arg(m_leftOut).arg(m_lastLeftOut));
    m_leftOut = 0;
    m_lastLeftOut.clear();
}

void KvRefusalLog::add(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_leftOut > 0 && take())
        writeLeftOut();
    if (m_leftOut == 0 && take()) {
        m_write(line);
        return;
    }
    ++m_leftOut;
    m_lastLeftOut = line;
}

void KvRefusalLog::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_leftOut > 0 && take())
        writeLeftOut();
}
