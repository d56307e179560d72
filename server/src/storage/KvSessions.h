#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The logged-in user as the server knows it; never taken from the request.
struct KvUser
{
    QString userNo, userName, corpCode, corpName, orgCode, orgName;
    QStringList roles;
    bool hasRole(const QString &role) const { return roles.contains(role); }
};

// Log-in sessions, in memory: a restart logs everybody out, which is acceptable for a token
// that only lives as long as a client session. Tokens are 128 random bits from the system
// generator; an idle session ends after `IdleLimitSecs`. Every connection of a server shares
// one set, so each call holds a lock and hands out copies, never pointers into the set.
class KvSessions
{
public:
    static constexpr qint64 IdleLimitSecs = 8 * 3600;

    QString open(const KvUser &user);
    std::optional<KvUser> find(const QString &token);   // none when unknown or expired
    void close(const QString &token);
    void clear();

private:
    struct Entry
    {
        KvUser user;
        QDateTime lastUse;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_sessions;
};
