#include "KvRuleLookups.h"

#include "storage/KvColumns.h"
#include "storage/KvOrgTree.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QSqlQuery>

namespace KvRuleLookups {

QChar startAmountFlag(const QString &attribute)
{
    return attribute.size() >= 10 ? attribute.at(9) : QLatin1Char('0');
}

const KvTradeInfo *businessTrade(const KvTradeRegistry &registry, const QString &trCode)
{
    const KvTradeInfo *trade = registry.trade(trCode);
    return trade && trade->category == QLatin1String("B") ? trade : nullptr;
}

bool meansAllCompanies(const QString &value)
{
    return value.isEmpty() || value == KvRuleContract::StoredAll || value == KvRuleContract::AllText
        || value == KvRuleContract::AllCompaniesText;
}

QString likeContaining(const QString &part)
{
    QString escaped = part;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Company requireCompany(KvTradeContext &ctx, const QString &corpCode)
{
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT corp_code, corp_name, org_code FROM companies WHERE corp_code = ?"), {corpCode});
    const KvColumns cols(q);
    if (!q.next() || corpCode == ctx.platformCorp() || !ctx.maySee(corpCode))
        kvFail(KvRet::NotFound, QStringLiteral("企业不存在"), QStringLiteral("企业代码%1").arg(corpCode.left(40)));
    return {cols.text(q, "corp_code"), cols.text(q, "corp_name"), cols.text(q, "org_code")};
}

} // namespace KvRuleLookups

// The lists the rule screens offer: trade codes with their attributes ("100333"), a company's
// accounts ("200032"), the landing organisations that fit a rule ("100331") and the tellers of
// a landing organisation ("100332"). A company user reaches only its own company; naming
// another one is refused as "企业不存在", exactly like an unknown one.
namespace {

namespace L = KvRuleContract::Lookup;

// "100333": the business trades, the ones rules are set for. No company has trades of its own
// here, so a named company is only checked to be one the user may reach.
void tradeCodes(KvTradeContext &ctx)
{
    const QString corpCode = ctx.body(L::VltCorpNo).trimmed();
    if (!KvRuleLookups::meansAllCompanies(corpCode))
        KvRuleLookups::requireCompany(ctx, corpCode);
    KvRowWriter rows(ctx.answer, {L::Attribute, L::TrCode, L::TrName});
    for (const KvTradeInfo &trade : ctx.shared.registry.trades()) {
        if (KvRuleLookups::businessTrade(ctx.shared.registry, trade.trCode) == &trade)
            rows.add({trade.attribute, trade.trCode, trade.trName});
    }
}

// "200032": one row per account and currency of the company; `acno` and `cur_code` filter by
// equality, `acname` by a part of the name, each only when given.
void accounts(KvTradeContext &ctx)
{
    const QString corpCode = ctx.body(L::VltCorpNo).trimmed();
    if (KvRuleLookups::meansAllCompanies(corpCode))
        kvFail(KvRet::Invalid, QStringLiteral("企业不能为空"));
    const KvRuleLookups::Company company = KvRuleLookups::requireCompany(ctx, corpCode);
    QString where = QStringLiteral(" WHERE corp_code = ?");
    QVariantList values{company.code};
    const QString acno = ctx.body(L::Acno).trimmed();
    const QString curCode = ctx.body(L::CurCode).trimmed();
    const QString acname = ctx.body(L::Acname).trimmed();
    if (!acno.isEmpty() && acno != KvRuleContract::AllText) {
        where += QStringLiteral(" AND acno = ?");
        values << acno;
    }
    if (!curCode.isEmpty() && curCode != KvRuleContract::AllText) {
        where += QStringLiteral(" AND cur_code = ?");
        values << curCode;
    }
    if (!acname.isEmpty()) {
        where += QStringLiteral(" AND acname LIKE ? ESCAPE '\\'");
        values << KvRuleLookups::likeContaining(acname);
    }
    KvRowWriter rows(ctx.answer, {L::Acno, L::CurCode, L::Acname});
    QSqlQuery q = ctx.db().exec(kvPagedSql(QStringLiteral("SELECT acno, cur_code, acname FROM accounts") + where,
                                           QStringLiteral("acno, cur_code"), KvPage(), values),
                                values);
    const KvColumns cols(q);
    while (q.next())
        rows.add({cols.text(q, "acno"), cols.text(q, "cur_code"), cols.text(q, "acname")});
}

// "100331": the landing organisations at or above the rule's organisation, nearest first. The
// rule's organisation is its company's when a company is named, else `org_code` (a rule of
// dimension "0"). Account and currency do not narrow the choice.
void landingOrganisations(KvTradeContext &ctx)
{
    const QString corpCode = ctx.body(L::VltCorpNo).trimmed();
    QString orgCode = ctx.body(L::OrgCode).trimmed();
    if (!KvRuleLookups::meansAllCompanies(corpCode))
        orgCode = KvRuleLookups::requireCompany(ctx, corpCode).orgCode;
    if (orgCode.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("机构不能为空"));
    const KvOrgTree tree = KvOrgTree::load(ctx.db());
    if (!tree.find(orgCode))
        kvFail(KvRet::NotFound, QStringLiteral("机构不存在"), QStringLiteral("机构代码%1").arg(orgCode.left(40)));
    KvRowWriter rows(ctx.answer, {L::OrgCode, L::OrgName});
    for (const KvOrganisation *org : tree.landingAtOrAbove(orgCode))
        rows.add({org->code, org->name});
}

// "100332": the users with the role teller of one landing organisation. A company user gets
// them only for a landing organisation that may serve its company (at or above its
// organisation); any other is refused as not found.
void tellers(KvTradeContext &ctx)
{
    const QString orgCode = ctx.body(L::OrgCode).trimmed();
    const KvOrgTree tree = KvOrgTree::load(ctx.db());
    const KvOrganisation *org = tree.find(orgCode);
    bool reachable = org && org->landing;
    if (reachable && !ctx.isPlatform()) {
        const QString ownOrg = ctx.db()
                                   .scalar(QStringLiteral("SELECT org_code FROM companies WHERE corp_code = ?"),
                                           {ctx.user->corpCode})
                                   .toString();
        reachable = tree.isLandingAtOrAbove(orgCode, ownOrg);
    }
    if (!reachable)
        kvFail(KvRet::NotFound, QStringLiteral("落地机构不存在"), QStringLiteral("机构代码%1").arg(orgCode.left(40)));
    KvRowWriter rows(ctx.answer, {L::UserNo, L::UserName});
    QVariantList values{orgCode, QStringLiteral("teller")};
    QSqlQuery q = ctx.db().exec(kvPagedSql(QStringLiteral("SELECT u.user_no, u.user_name FROM users u"
                                                          " JOIN user_roles r ON r.user_no = u.user_no"
                                                          " WHERE u.org_code = ? AND r.role = ?"),
                                           QStringLiteral("u.user_no"), KvPage(), values),
                                values);
    const KvColumns cols(q);
    while (q.next())
        rows.add({cols.text(q, "user_no"), cols.text(q, "user_name")});
}

} // namespace

void KvRuleLookups::serveLookups(KvTradeRegistry &registry)
{
    registry.serve(KvRuleContract::Lookup::Trades, tradeCodes);
    registry.serve(KvRuleContract::Lookup::Accounts, accounts);
    registry.serve(KvRuleContract::Lookup::LandingOrgans, landingOrganisations);
    registry.serve(KvRuleContract::Lookup::Tellers, tellers);
}
