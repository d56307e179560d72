/*
 * Answers, for one trade, what needs the database: configuration values, the accounting date, role
 * checks that throw a refusal, and whether the session's user may read a stored transaction.
 * Nothing is cached: each call reads the configuration or the organisation tree again.
 */
#include "KvTradeContext.h"

#include "storage/KvConfig.h"
#include "storage/KvOrgTree.h"

#include <QDate>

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
    // With no user, the refusal's detail names an empty user number.
    if (!user || !user->hasRole(role))
        kvFail(KvRet::Denied, refusal, QStringLiteral("用户%1没有%2权限").arg(user ? user->userNo : QString(), role));
}

bool KvTradeContext::coversOrganisation(const QString &orgCode)
{
    return isPlatform() && KvOrgTree::load(db()).isAtOrAbove(user->orgCode, orgCode);
}

bool KvTradeContext::maySeeTransaction(const KvTxRecord &tx)
{
    if (!user)
        return false;
    if (!isPlatform())
        return tx.corpCode == user->corpCode;
    if (tx.corpCode == user->corpCode) {
        const KvTradeInfo *trade = shared.registry.trade(tx.trCode);
        // An undeclared trade code counts as not held by an organisation.
        return !(trade && trade->heldByOrganisation) || coversOrganisation(tx.orgCode);
    }
    const QVariant companyOrg = db().scalar(QStringLiteral("SELECT org_code FROM companies WHERE corp_code = ?"),
                                            {tx.corpCode});
    return companyOrg.isValid() && coversOrganisation(companyOrg.toString());
}
