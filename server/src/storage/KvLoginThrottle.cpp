#include "KvLoginThrottle.h"

#include "KvColumns.h"

#include <QSqlQuery>

namespace {
// The two kinds of rows, apart by their prefix: a user number from one address, and an address
// whatever the user number. An address holds no blank, so the first blank ends it. Longer user
// numbers than any real one are cut, so a row stays small whatever is sent.
QString userSubject(const QString &userNo, const QString &address)
{
    return QStringLiteral("user:") + address + QLatin1Char(' ') + userNo.left(64);
}

QString addressSubject(const QString &address)
{
    return QStringLiteral("addr:") + address;
}
} // namespace

KvLoginVerdict KvLoginThrottle::check(const QString &userNo, const QString &address)
{
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT MAX(locked_until) AS locked_until FROM login_failures WHERE subject IN (?, ?)"),
        {userSubject(userNo, address), address.isEmpty() ? QString() : addressSubject(address)});
    const KvColumns cols(q);
    const qint64 lockedUntil = q.next() ? cols.number(q, "locked_until") : 0;
    if (lockedUntil > m_now)
        return {false, lockedUntil - m_now};
    return {};
}

void KvLoginThrottle::failed(const QString &userNo, const QString &address)
{
    // Counts that are over are dropped here, where the table grows.
    m_db.exec(QStringLiteral("DELETE FROM login_failures WHERE last_failure < ? AND locked_until < ?"),
              {m_now - m_limits.windowSecs, m_now});
    count(userSubject(userNo, address), m_limits.userFailures);
    if (!address.isEmpty())
        count(addressSubject(address), m_limits.addressFailures);
}

void KvLoginThrottle::succeeded(const QString &userNo, const QString &address)
{
    m_db.exec(QStringLiteral("DELETE FROM login_failures WHERE subject = ?"), {userSubject(userNo, address)});
}

void KvLoginThrottle::count(const QString &subject, int limit)
{
    // One statement adds the failure, so that failures counted by several servers at once are
    // all counted; a count whose last failure is older than the window starts again.
    m_db.exec(QStringLiteral("INSERT INTO login_failures (subject, failures, last_failure, locked_until)"
                             " VALUES (?, 1, ?, 0) ON CONFLICT (subject) DO UPDATE SET"
                             " failures = CASE WHEN login_failures.last_failure < ? THEN 1"
                             " ELSE login_failures.failures + 1 END, last_failure = excluded.last_failure"),
              {subject, m_now, m_now - m_limits.windowSecs});
    const int failures = m_db.scalar(QStringLiteral("SELECT failures FROM login_failures WHERE subject = ?"), {subject})
                             .toInt();
    if (limit <= 0 || failures < limit)
        return;
    qint64 lock = qMax<qint64>(1, m_limits.firstLockSecs);
    for (int extra = failures - limit; extra > 0 && lock < m_limits.maxLockSecs; --extra)
        lock *= 2;
    lock = qMin(lock, qMax<qint64>(1, m_limits.maxLockSecs));
    m_db.exec(QStringLiteral("UPDATE login_failures SET locked_until = ? WHERE subject = ? AND locked_until < ?"),
              {m_now + lock, subject, m_now + lock});
}
