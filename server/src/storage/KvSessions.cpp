#include "KvSessions.h"

#include <QRandomGenerator>

QString KvSessions::open(const KvUser &user)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    const QMutexLocker lock(&m_mutex);
    m_sessions.insert(token, {user, QDateTime::currentDateTimeUtc()});
    return token;
}

std::optional<KvUser> KvSessions::find(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (it->lastUse.secsTo(now) > IdleLimitSecs) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastUse = now;
    return it->user;
}

void KvSessions::close(const QString &token)
{
    const QMutexLocker lock(&m_mutex);
    m_sessions.remove(token);
}

void KvSessions::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_sessions.clear();
}
