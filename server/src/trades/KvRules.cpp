/*
 * Helpers for trade rules: a flag read from an attribute string, a lookup kept to trades of
 * category "B", the values meaning all companies, an escaped LIKE pattern, and loading a visible
 * company.
 */
#include "KvRules.h"

#include <QSqlQuery>

namespace KvRules {

QChar startAmountFlag(const QString &attribute)
{
    // The tenth character (index 9); a shorter attribute reads as '0'.
    return attribute.size() >= 10 ? attribute.at(9) : QLatin1Char('0');
}

const KvTradeInfo *businessTrade(const KvTradeRegistry &registry, const QString &trCode)
{
    const KvTradeInfo *trade = registry.trade(trCode);
    return trade && trade->category == QLatin1String("B") ? trade : nullptr;
}

bool meansAllCompanies(const QString &value)
{
    return value.isEmpty() || value == All || value == AllText || value == AllCompaniesText;
}

QString likeContaining(const QString &part)
{
    QString escaped = part;
    // Backslashes are doubled first, so those added before % and _ are not doubled again: "a%b"
    // becomes "%a\%b%".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Company requireCompany(KvTradeContext &ctx, const QString &corpCode)
{
    QSqlQuery q = ctx.db().exec(QStringLiteral("SELECT corp_code, corp_name, org_code FROM companies WHERE corp_code = ?"),
                                {corpCode});
    // A missing company, the platform's own and one the user may not see all fail alike.
    if (!q.next() || corpCode == ctx.platformCorp() || !ctx.maySee(corpCode))
        kvFail(KvRet::NotFound, QStringLiteral("企业不存在"), QStringLiteral("企业代码%1").arg(corpCode.left(40)));
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace KvRules
