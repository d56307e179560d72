#pragma once

#include "KvDb.h"

#include <QString>
#include <QStringList>

#include <optional>

// The logged-in user as the database holds it; never taken from the request.
class KvColumns;
class QSqlQuery;

struct KvUser
{
    QString userNo, userName, corpCode, corpName, orgCode, orgName;
    QStringList roles;
    bool hasRole(const QString &role) const { return roles.contains(role); }
    // Who a row of a statement naming user_no, user_name, corp_code, corp_name, org_code and
    // org_name is, roles left empty.
    static KvUser fromRow(const QSqlQuery &row, const KvColumns &columns);
};

// Log-in sessions, kept in the database so that they survive a restart and every server on
// the database knows them. Tokens are 128 random bits from the system generator, handed out as
// 32 lower-case hex digits; only their SHA-256 is stored, so a copy of the database logs nobody
// in. A token is matched exactly as it was handed out: any other spelling of it (blanks around
// it, capitals) is no token at all, for every trade alike, log-out included.
namespace KvSessions {
struct Limits
{
    qint64 idleSecs = 0;     // ends when unused this long
    qint64 lifetimeSecs = 0; // ends this long after the log-in, however often it is used
};

// Opens a session for `user` and returns its token; also clears sessions that have ended.
QString open(KvDb &db, const KvUser &user, const Limits &limits, qint64 now);
// The session's user as the database holds it now (its roles read afresh for every trade);
// none when the token is unknown, malformed or its session has ended, or the user is gone.
std::optional<KvUser> find(KvDb &db, const QString &token, const Limits &limits, qint64 now);
// Ends the session of `token`.
void close(KvDb &db, const QString &token);
} // namespace KvSessions
