#include "KvServerState.h"

#include <QDate>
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

QString KvServerState::config(const QString &name, const QString &fallback)
{
    const QVariant value = db.scalar(QStringLiteral("SELECT value FROM sys_config WHERE name = ?"), {name});
    return value.isValid() ? value.toString() : fallback;
}

QString KvServerState::accountingDate()
{
    const QString configured = config(QStringLiteral("acc_date"));
    return configured.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : configured;
}

void KvTradeContext::requireRole(const QString &role, const QString &refusal)
{
    if (!user || !user->hasRole(role))
        kvFail(KvRet::Denied, refusal, QStringLiteral("用户%1没有%2权限").arg(user ? user->userNo : QString(), role));
}

KvRowWriter::KvRowWriter(KvAnswer &answer, const QStringList &fields) : m_table(answer.rows.Table())
{
    for (const QString &field : fields)
        m_table.addField(field);
}

void KvRowWriter::add(const QStringList &values)
{
    const int row = m_table.appendRow();
    for (int i = 0; i < values.size() && i < m_table.fieldCount(); ++i)
        m_table.setCell(i, row, values.at(i));
}
