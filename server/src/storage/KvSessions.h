#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// The logged-in user as the server knows it; never taken from the request.
struct KvUser
{
    QString userNo, userName, corpCode, corpName, orgCode, orgName;
    QStringList roles;
    bool hasRole(const QString &role) const { return roles.contains(role); }
};

// Log-in sessions, in memory: a restart logs everybody out, which is acceptable for a token
// that only lives as long as a client session. Tokens are 128 random bits from the system
// generator; an idle session ends after `IdleLimitSecs`.
class KvSessions
{
public:
    static constexpr qint64 IdleLimitSecs = 8 * 3600;

    QString open(const KvUser &user);
    const KvUser *find(const QString &token);   // null when unknown or expired
    void close(const QString &token);
    void clear() { m_sessions.clear(); }

private:
    struct Entry
    {
        KvUser user;
        QDateTime lastUse;
    };
    QHash<QString, Entry> m_sessions;
};
