#include "KvSessions.h"

#include "KvColumns.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace {

constexpr qsizetype TokenLength = 32;
// A session's last use is written at most this often: a trade then costs one read, not a
// write as well. The idle limit is counted from the last write, so it may end a session up to
// this much earlier than the exact idle time.
constexpr qint64 TouchSecs = 60;

bool isToken(const QString &token)
{
    if (token.size() != TokenLength)
        return false;
    for (const QChar c : token) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

} // namespace

namespace KvSessions {

QString open(KvDb &db, const KvUser &user, const Limits &limits, qint64 now)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    db.exec(QStringLiteral("DELETE FROM sessions WHERE last_used < ? OR created_at < ?"),
            {now - limits.idleSecs, now - limits.lifetimeSecs});
    db.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_no, user_name, corp_code, corp_name, org_code,"
                           " org_name, roles, created_at, last_used) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {tokenHash(token), user.userNo, user.userName, user.corpCode, user.corpName, user.orgCode, user.orgName,
             user.roles.join(QLatin1Char(',')), now, now});
    return token;
}

std::optional<KvUser> find(KvDb &db, const QString &token, const Limits &limits, qint64 now)
{
    if (!isToken(token))
        return std::nullopt;
    const QString hash = tokenHash(token);
    // The user as the database holds it now, roles included (one row per role): what an
    // administrator changed counts from the next trade on. A user no longer there has no
    // session.
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.created_at, s.last_used, u.user_no, u.user_name, u.corp_code,"
                                         " c.corp_name, u.org_code, o.org_name, r.role FROM sessions s"
                                         " JOIN users u ON u.user_no = s.user_no"
                                         " JOIN companies c ON c.corp_code = u.corp_code"
                                         " JOIN organisations o ON o.org_code = u.org_code"
                                         " LEFT JOIN user_roles r ON r.user_no = u.user_no"
                                         " WHERE s.token_hash = ? ORDER BY r.role"),
                          {hash});
    const KvColumns cols(q);
    if (!q.next())
        return std::nullopt;
    const qint64 created = cols.number(q, "created_at");
    const qint64 lastUsed = cols.number(q, "last_used");
    KvUser user = KvUser::fromRow(q, cols);
    do {
        if (!cols.value(q, "role").isNull())
            user.roles << cols.text(q, "role");
    } while (q.next());
    q.finish();
    if (now - lastUsed > limits.idleSecs || now - created > limits.lifetimeSecs) {
        db.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {hash});
        return std::nullopt;
    }
    // Bookkeeping only: a trade does not wait for it behind another writer, it is left for a
    // later trade instead.
    if (now - lastUsed >= TouchSecs)
        db.execIfFree(QStringLiteral("UPDATE sessions SET last_used = ? WHERE token_hash = ? AND last_used < ?"),
                      {now, hash, now});
    return user;
}

void close(KvDb &db, const QString &token)
{
    if (isToken(token))
        db.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {tokenHash(token)});
}

} // namespace KvSessions

KvUser KvUser::fromRow(const QSqlQuery &row, const KvColumns &columns)
{
    return {columns.text(row, "user_no"),
            columns.text(row, "user_name"),
            columns.text(row, "corp_code"),
            columns.text(row, "corp_name"),
            columns.text(row, "org_code"),
            columns.text(row, "org_name"),
            {}};
}
