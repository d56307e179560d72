#include "KvTradeContext.h"

#include "storage/KvConfig.h"

QString KvTradeContext::config(const QString &name, const QString &fallback)
{
    return KvConfig::value(db(), name, fallback);
}

QString KvTradeContext::accountingDate()
{
    return KvConfig::accountingDate(db());
}

void KvTradeContext::requireRole(const QString &role, const QString &refusal)
{
    if (!user || !user->hasRole(role))
        kvFail(KvRet::Denied, refusal, QStringLiteral("用户%1没有%2权限").arg(user ? user->userNo : QString(), role));
}
