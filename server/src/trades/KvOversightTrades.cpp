/*
 * Answers two query trades, both reading only. For "100336", impact() gets the rule batch
 * (batchOf), checks it with KvRuleBatch::check, narrows the payments the user may read (scopeOf),
 * then has KvImpact::run call back once per changed payment. The callback either adds the change
 * into per-group sums for the summary or keeps the changes that fall on the requested page for the
 * details. Both answers then report the date window and the totals of the run. "100337" is
 * answered by KvLandingStatistics::answer and is declared for platform users only.
 */
#include "KvImpact.h"
#include "KvLandingStatistics.h"
#include "KvLandingTasks.h"
#include "KvRuleBatch.h"
#include "KvRuleLookups.h"
#include "KvTrades.h"

#include "KvOversightContract.h"
#include "KvRuleContract.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "storage/KvOrgTree.h"
#include "wire/KvAmount.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QDate>
#include <QSqlQuery>

#include <map>
#include <tuple>

// Oversight of landing: "100336" tells what a rule batch would change for the payments of the
// last days, "100337" how landing has worked at each landing organisation. Queries only.
namespace {

namespace C = KvOversightContract;
namespace I = KvOversightContract::Impact;

// How many days of payments the impact reads when the setting says nothing usable.
constexpr int kDefaultImpactDays = 30;
// A setting above this is not clamped to it: it falls back to kDefaultImpactDays, like a missing
// or non-numeric one.
constexpr int kMaxImpactDays = 366;

// The batch whose impact is asked for and who made it: a stored one waiting in its flow, or the
// data file delivered with the request, whose maker is the user.
struct Batch
{
    // The batch's rows, each a list of its field texts, as KvRuleBatch::check takes them.
    QList<QStringList> lines;
    // Whose rights the batch is checked and run under: the stored maker of a waiting batch, or the
    // requesting user's company and platform flag for an uploaded one.
    KvRuleMaker maker;
};

Batch batchOf(KvTradeContext &ctx)
{
    const QString serialNo = ctx.body(I::SerialNo).trimmed();
    const QString trAcdt = ctx.body(I::TrAcdt).trimmed();
    // Only when both keys are blank is the request's own file used; a serial number given without
    // a date, or the reverse, still looks up a stored transaction.
    if (serialNo.isEmpty() && trAcdt.isEmpty()) {
        ctx.requireRole(QStringLiteral("maker"), QStringLiteral("您没有提交落地规则的权限"));
        return {KvRuleBatch::requestLines(ctx), {ctx.user->corpCode, ctx.isPlatform()}};
    }
    const KvTxRecord tx = KvFlow::loadVisible(ctx, serialNo, trAcdt);
    const QString which = QStringLiteral("流水号%1，会计日期%2").arg(tx.serialNo, tx.trAcdt);
    if (tx.trCode != KvRuleContract::Batch)
        kvFail(KvRet::Invalid, QStringLiteral("该交易不是落地规则设置"), which);
    // A batch returned at check or at approval counts here as well as one waiting; any other
    // status is refused with a state error.
    static const QStringList waiting = {KvStat::WaitCheck, KvStat::WaitApprove, KvStat::CheckReturned,
                                        KvStat::ApproveReturned};
    if (!waiting.contains(tx.stat))
        kvFail(KvRet::State, QStringLiteral("该批规则不在审批中"), which + QStringLiteral("，状态") + tx.stat);
    return {KvRuleBatch::storedLines(ctx.files(), tx, KvFlow::storedFields(ctx.db(), tx.serialNo, tx.trAcdt)),
            KvRuleBatch::makerOf(ctx.db(), tx)};
}

// The payments the user may read, narrowed as the request asks: a company user's company's
// only; a platform user's of companies of its organisation and below it.
KvImpactScope scopeOf(KvTradeContext &ctx)
{
    KvDb &db = ctx.db();
    KvImpactScope scope;
    bool ok = false;
    // With 30 days, the window runs from 29 days before the accounting date to that date, both
    // ends counted.
    int days = ctx.config(QStringLiteral("impact_days")).toInt(&ok);
    if (!ok || days < 1 || days > kMaxImpactDays)
        days = kDefaultImpactDays;
    const QDate today = QDate::fromString(ctx.accountingDate(), QStringLiteral("yyyyMMdd"));
    scope.toDate = today.toString(QStringLiteral("yyyyMMdd"));
    scope.fromDate = today.addDays(1 - days).toString(QStringLiteral("yyyyMMdd"));

    const bool platform = ctx.isPlatform();
    // A company user's scope starts at its own company; a company named in the request replaces
    // it.
    if (!platform)
        scope.corpCode = KvRuleLookups::requireCompany(ctx, ctx.user->corpCode).code;
    const QString corp = ctx.body(I::CorpCode).trimmed();
    if (!KvRuleLookups::meansAllCompanies(corp)) {
        const KvRuleLookups::Company company = KvRuleLookups::requireCompany(ctx, corp);
        // A company outside the platform user's organisation gets the same "not found" answer as
        // one that does not exist.
        if (platform && !ctx.coversOrganisation(company.orgCode))
            kvFail(KvRet::NotFound, QStringLiteral("企业不存在"), QStringLiteral("企业%1").arg(corp.left(40)));
        scope.corpCode = company.code;
    }
    const QString org = ctx.body(I::OrgCode).trimmed();
    const KvOrgTree tree = KvOrgTree::load(db);
    // A requested organisation must exist and, for a platform user, be at or below the user's own
    // organisation; otherwise it is refused as not found.
    if (!org.isEmpty() && (!tree.find(org) || (platform && !tree.isAtOrAbove(ctx.user->orgCode, org))))
        kvFail(KvRet::NotFound, QStringLiteral("机构不存在"), QStringLiteral("机构%1").arg(org.left(40)));
    // For a company user who names no organisation, orgCodes is left as constructed.
    if (platform || !org.isEmpty()) {
        QSet<QString> orgs;
        QSqlQuery q = db.exec(QStringLiteral("SELECT org_code FROM organisations"));
        const KvColumns cols(q);
        while (q.next()) {
            const QString code = cols.text(q, QStringLiteral("org_code"));
            // Both conditions must hold: a platform user with organisation A asking for B (below
            // A) keeps B and the organisations below B; a company user keeps those at or below the
            // requested one.
            if ((!platform || tree.isAtOrAbove(ctx.user->orgCode, code))
                && (org.isEmpty() || tree.isAtOrAbove(org, code)))
                orgs.insert(code);
        }
        scope.orgCodes = orgs;
    }
    return scope;
}

// A detail page asked for: its start and length.
KvPage pageOf(KvTradeContext &ctx)
{
    const QString start = ctx.body(C::StartRow).trimmed();
    const QString rows = ctx.body(C::PageRows).trimmed();
    // A blank start reads as 0 and blank rows as KvPage::MaxRows; a non-numeric text reads as 0
    // through toLongLong.
    return KvPage::of(start.isEmpty() ? 0 : start.toLongLong(), rows.isEmpty() ? KvPage::MaxRows : rows.toLongLong());
}

// The organisation a summary counts a change at: where it would land after the batch, or,
// when it would no longer land, where it lands now.
const QString &countedAt(const KvImpactChange &change)
{
    // Detail filtering by landing organisation uses the same choice, so a summary row and its
    // details agree.
    return change.kind == I::ChangeKind::NoLongerLands ? change.before.landingOrgCode : change.after.landingOrgCode;
}

struct Sum
{
    // count and cents add up the payments' amounts; baseCents adds up their base amounts.
    qint64 count = 0, cents = 0, baseCents = 0;
    // Cleared once any change lacks a base amount; the summary then leaves that base column blank
    // instead of showing a partial sum.
    bool baseKnown = true;
};

// The std::map orders the rows by group, code, currency and kind; the total reported is the number
// of rows, not of payments.
void answerSummary(KvTradeContext &ctx, const std::map<std::tuple<QString, QString, QString, QString>, Sum> &sums)
{
    KvRuleNames names(ctx.db(), ctx.shared.registry);
    KvRowWriter rows(ctx.answer, I::SummaryFields.split(QLatin1Char('|')));
    for (const auto &[key, sum] : sums) {
        const auto &[group, code, cur, kind] = key;
        // Only the organisation and company groups have a code to name; the all-payments group
        // gets a blank name.
        const QString name = group == I::GroupOrganisation ? names.orgName(code)
            : group == I::GroupCompany                     ? names.corpName(code)
                                                           : QString();
        rows.add({group, code, name, cur, names.dictionaryText(QStringLiteral("12"), cur), kind,
                  QString::number(sum.count), KvAmount::format(sum.cents),
                  sum.baseKnown ? KvAmount::format(sum.baseCents) : QString()});
    }
    ctx.setBody(C::TotalCnt, QString::number(sums.size()));
}

QString decisionNum(const KvLandingDecision &d)
{
    // A decision that does not land has no authorisation number, so its column is left blank.
    return d.lands ? QString::number(d.authNum) : QString();
}

// The payments of a page, as the bank approval list shows them, with their landing before and
// after the batch.
void answerDetails(KvTradeContext &ctx, const QList<KvImpactChange> &page, qint64 total)
{
    KvDb &db = ctx.db();
    const KvTradeRegistry &registry = ctx.shared.registry;
    KvRuleNames names(db, registry);
    KvRowWriter rows(ctx.answer, I::DetailFields.split(QLatin1Char('|')));
    for (const KvImpactChange &change : page) {
        // One query per change on the page, to show the payment as it was approved.
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT a.tr_time AS tr_time, COALESCE(t.stat, '') AS stat, a.tr_code AS tr_code,"
                           " a.corp_code AS corp_code, a.acno AS acno, a.cur_code AS cur_code, a.acname AS acname,"
                           " a.amt_cents AS amt_cents, a.opp_acno AS opp_acno, a.opp_cur_code AS opp_cur_code,"
                           " a.opp_acname AS opp_acname, a.purpose AS purpose, a.postscript AS postscript,"
                           " a.req_no AS req_no FROM approved_payments a LEFT JOIN transactions t"
                           " ON t.serial_no = a.serial_no AND t.tr_acdt = a.tr_acdt"
                           " WHERE a.serial_no = ? AND a.tr_acdt = ?"),
            {change.serialNo, change.trAcdt});
        // A change without an approved_payments row is left out, so the page can be shorter than
        // asked while the total stays the count of all matching changes.
        if (!q.next())
            continue;
        const KvColumns cols(q);
        const auto text = [&](const char *name) { return cols.text(q, QLatin1String(name)); };
        // An unregistered trade code gets a blank trade name.
        const KvTradeInfo *trade = registry.trade(text("tr_code"));
        QStringList row = {change.serialNo,   change.trAcdt,
                           text("tr_time"),   text("stat"),
                           text("tr_code"),   trade ? trade->trName : QString(),
                           text("corp_code"), names.corpName(text("corp_code")),
                           text("acno"),      text("cur_code"),
                           text("acname"),    KvAmount::format(cols.number(q, QStringLiteral("amt_cents")))};
        // The column order here and below has to follow I::DetailFields.
        for (const char *name : {"opp_acno", "opp_cur_code", "opp_acname", "purpose", "postscript", "req_no"})
            row << text(name);
        row << change.kind;
        // Before then after, eight columns each: organisation, its name, mode, number, three
        // tellers and the reason text.
        for (const KvLandingDecision *d : {&change.before, &change.after}) {
            row << d->landingOrgCode << (d->lands ? names.orgName(d->landingOrgCode) : QString()) << d->authMode
                << decisionNum(*d) << d->tellers[0] << d->tellers[1] << d->tellers[2]
                << (d->lands ? KvLandingTasks::reasonText(names, *d) : QString());
        }
        rows.add(row);
    }
    ctx.setBody(C::TotalCnt, QString::number(total));
}

// "100336": what the batch would change, as the summary or a page of the payments.
void impact(KvTradeContext &ctx)
{
    const QString qryType = ctx.body(C::QryType).trimmed();
    // The query type is checked before the batch or the scope is loaded, so a bad type fails
    // without reading either.
    if (qryType != C::Summary && qryType != C::Details)
        kvFail(KvRet::Invalid, QStringLiteral("查询类型应为0（汇总）或1（明细）"),
               QStringLiteral("qry_type=\"%1\"").arg(qryType.left(20)));
    const Batch batch = batchOf(ctx);
    const KvImpactScope scope = scopeOf(ctx);
    KvDb &db = ctx.db();
    const KvTradeRegistry &registry = ctx.shared.registry;
    QList<KvRuleChange> changes;
    // The same error is rethrown with a prefix saying the batch cannot take effect, so the caller
    // sees the check's own code.
    try {
        changes = KvRuleBatch::check(db, registry, batch.maker, batch.lines);
    } catch (KvTradeError &e) {
        e.text = QStringLiteral("本批规则无法生效：") + e.text;
        throw;
    }

    KvImpactTotals totals;
    if (qryType == C::Summary) {
        std::map<std::tuple<QString, QString, QString, QString>, Sum> sums;
        totals = KvImpact::run(
            db, registry, batch.maker, changes, scope,
            [&sums](const KvImpactChange &change) {
                // Each change is counted three times: in the all-payments group with a blank code,
                // at the organisation countedAt gives, and at its company.
                for (const auto &[group, code] :
                     {std::pair{I::GroupAll, QString()}, std::pair{I::GroupOrganisation, countedAt(change)},
                      std::pair{I::GroupCompany, change.corpCode}}) {
                    Sum &sum = sums[{group, code, change.curCode, change.kind}];
                    ++sum.count;
                    sum.cents += change.amtCents;
                    // The base amount is optional; one missing amount marks that whole group's
                    // base as unknown.
                    if (change.baseCents)
                        sum.baseCents += *change.baseCents;
                    else
                        sum.baseKnown = false;
                }
            },
            ctx.caller.stillWanted);
        answerSummary(ctx, sums);
    } else {
        // A blank filter matches every change.
        const QString kind = ctx.body(I::Change).trimmed();
        const QString org = ctx.body(I::LandingOrgCode).trimmed();
        const QString cur = ctx.body(I::CurCode).trimmed();
        const KvPage page = pageOf(ctx);
        QList<KvImpactChange> shown;
        qint64 matching = 0;
        totals = KvImpact::run(
            db, registry, batch.maker, changes, scope,
            [&](const KvImpactChange &change) {
                if ((!kind.isEmpty() && change.kind != kind) || (!org.isEmpty() && countedAt(change) != org)
                    || (!cur.isEmpty() && change.curCode != cur))
                    return;
                // With offset 20 and limit 10, matching changes 20 to 29 are kept; matching keeps
                // counting to the end, so it becomes the total of all matches.
                if (matching >= page.offset && matching < page.offset + page.limit)
                    shown.append(change);
                ++matching;
            },
            ctx.caller.stillWanted);
        answerDetails(ctx, shown, matching);
    }
    // The window and the run's totals are reported for both query types.
    ctx.setBody(I::FromDate, scope.fromDate);
    ctx.setBody(I::ToDate, scope.toDate);
    ctx.setBody(I::PaymentCnt, QString::number(totals.payments));
    ctx.setBody(I::ChangedCnt, QString::number(totals.changed));
}

} // namespace

void kvRegisterOversightTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批");
    // The impact query is not limited to platform users: a company's makers can ask about their
    // own uploaded batch.
    registry.declare(KvTradeInfo::system(I::Code, "规则影响分析", module));
    // The bank's own figures: its users at the landing organisations and above them.
    KvTradeInfo statistics = KvTradeInfo::system(C::Statistics::Code, "落地审批统计", module);
    statistics.platformOnly = true;
    registry.declare(statistics);
    registry.serve(I::Code, impact);
    registry.serve(C::Statistics::Code, KvLandingStatistics::answer);
}
