#include "KvSessions.h"

#include <QRandomGenerator>

QString KvSessions::open(const KvUser &user)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    m_sessions.insert(token, {user, QDateTime::currentDateTimeUtc()});
    return token;
}

const KvUser *KvSessions::find(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (it->lastUse.secsTo(now) > IdleLimitSecs) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->lastUse = now;
    return &it->user;
}

void KvSessions::close(const QString &token)
{
    m_sessions.remove(token);
}
