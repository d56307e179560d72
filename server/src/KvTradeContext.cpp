#include "KvTradeContext.h"

#include <QDate>

QString KvTradeContext::config(const QString &name, const QString &fallback)
{
    const QVariant value = db().scalar(QStringLiteral("SELECT value FROM sys_config WHERE name = ?"), {name});
    return value.isValid() ? value.toString() : fallback;
}

QString KvTradeContext::accountingDate()
{
    const QString configured = config(QStringLiteral("acc_date"));
    return configured.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : configured;
}

void KvTradeContext::requireRole(const QString &role, const QString &refusal)
{
    if (!user || !user->hasRole(role))
        kvFail(KvRet::Denied, refusal, QStringLiteral("用户%1没有%2权限").arg(user ? user->userNo : QString(), role));
}
