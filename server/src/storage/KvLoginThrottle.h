#pragma once

#include "KvDb.h"
#include "KvServer.h"

// Failed log-ins counted in the database (table login_failures, one row per user number and
// client address together, and one per client address); see KvLoginLimits for the rule. An
// empty address (a request made in process) is counted only with its user numbers.
struct KvLoginVerdict
{
    bool allowed = true;
    qint64 retryAfterSecs = 0; // when refused: how long until the next attempt may be tried
};

class KvLoginThrottle
{
public:
    KvLoginThrottle(KvDb &db, const KvLoginLimits &limits, qint64 now) : m_db(db), m_limits(limits), m_now(now) { }

    // Before any password work.
    KvLoginVerdict check(const QString &userNo, const QString &address);
    void failed(const QString &userNo, const QString &address);
    void succeeded(const QString &userNo, const QString &address);

private:
    void count(const QString &subject, int limit);
    KvDb &m_db;
    const KvLoginLimits &m_limits;
    qint64 m_now;
};
