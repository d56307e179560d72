#include "KvImpact.h"

#include "KvLandingTasks.h"
#include "KvOversightContract.h"
#include "KvRuleDataFile.h"
#include "KvRuleLookups.h"
#include "KvTradeError.h"
#include "storage/KvColumns.h"
#include "storage/KvConfig.h"
#include "storage/KvOrgTree.h"
#include "storage/KvRates.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

namespace Kind = KvOversightContract::Impact::ChangeKind;

// On PostgreSQL the approved payments are read this many at a time, each chunk starting after
// the last payment of the one before, so that neither side of the connection holds more; SQLite
// hands a statement's rows over one by one as they are read.
constexpr int kChunkRows = 20000;
// The companies and organisations whose payments are read are named in the statement up to this
// many; a batch touching more reads the whole stretch.
constexpr qsizetype kMaxListed = 1000;
// How many payments are read between two questions whether the caller still wants the answer.
constexpr qint64 kAskEvery = 4096;

// Equal texts read from many rows share one copy.
class Interned
{
public:
    QString operator()(const QString &text)
    {
        auto it = m_texts.constFind(text);
        if (it == m_texts.constEnd())
            it = m_texts.insert(text, text);
        return *it;
    }

private:
    QHash<QString, QString> m_texts;
};

// The rules in force as the engine is given them for a payment: a company's own (by company),
// and those for every company (by organisation).
struct RuleIndex
{
    QHash<QString, QList<KvLandingRule>> byCompany;
    QHash<QString, QList<KvLandingRule>> allCompaniesByOrg;
    qint64 maxId = 0;

    QList<KvLandingRule> &listOf(const KvLandingRule &rule)
    {
        return rule.corpCode == KvRuleContract::StoredAll ? allCompaniesByOrg[rule.orgCode] : byCompany[rule.corpCode];
    }

    void add(const KvLandingRule &rule)
    {
        listOf(rule).append(rule);
        maxId = qMax(maxId, rule.id);
    }

    // The rule of `rule`'s key, null when none is in force.
    KvLandingRule *find(const KvLandingRule &rule)
    {
        const QString key = rule.key();
        for (KvLandingRule &r : listOf(rule)) {
            if (r.key() == key)
                return &r;
        }
        return nullptr;
    }

    // What the engine is given for a payment of `corpCode` whose organisation chain is `chain`.
    QList<KvLandingRule> candidates(const QString &corpCode, const QStringList &chain) const
    {
        QList<KvLandingRule> rules = byCompany.value(corpCode);
        for (const QString &org : chain)
            rules += allCompaniesByOrg.value(org);
        return rules;
    }
};

// The batch's changes made to a copy of the rules, as the approval makes them to the table: an
// added rule is its maker's and comes after every rule there is; a changed one takes the new
// start amount, mode, count and tellers and becomes its maker's; a deleted one is gone.
void applyBatch(RuleIndex &index, const KvRuleMaker &maker, const QList<KvRuleChange> &changes)
{
    const KvLanding::Owner owner = maker.platform ? KvLanding::Owner::Bank : KvLanding::Owner::Company;
    qint64 nextId = index.maxId;
    for (const KvRuleChange &change : changes) {
        if (change.op == KvRuleData::OpAdd) {
            KvLandingRule rule = change.rule;
            rule.id = ++nextId;
            rule.owner = owner;
            index.add(rule);
            continue;
        }
        KvLandingRule *inForce = index.find(change.rule);
        if (!inForce)
            continue; // the check found it in force; another batch may have removed it since
        if (change.op == KvRuleData::OpChange) {
            inForce->startCents = change.rule.startCents;
            inForce->authMode = change.rule.authMode;
            inForce->authNum = change.rule.authNum;
            inForce->tellers = change.rule.tellers;
            inForce->owner = owner;
        } else {
            const QString key = change.rule.key();
            index.listOf(change.rule).removeIf([&key](const KvLandingRule &r) { return r.key() == key; });
        }
    }
}

// What the engine needs of a company, found once: its organisation chain, the landing
// organisations above it, the rules it is given before and after the batch, and whether the
// batch touches them at all.
struct Company
{
    bool touched = false;
    QString orgCode;
    QStringList chain, landing;
    QList<KvLandingRule> before, after;
    // The rules of the batch among them, as they are now and as they would be: a payment none
    // of these selects is selected by the same rules both ways, so decided the same.
    QList<KvLandingRule> changed;
};

} // namespace

QString KvImpact::changeOf(const KvLandingDecision &before, const KvLandingDecision &after)
{
    if (!before.lands && !after.lands)
        return {};
    if (!before.lands)
        return Kind::NewlyLands;
    if (!after.lands)
        return Kind::NoLongerLands;
    if (before.landingOrgCode != after.landingOrgCode)
        return Kind::OtherOrganisation;
    if (before.authMode != after.authMode || before.authNum != after.authNum || before.tellers != after.tellers)
        return Kind::OtherDeciders;
    return {};
}

KvImpactTotals KvImpact::run(KvDb &db, const KvTradeRegistry &registry, const KvRuleMaker &maker,
                             const QList<KvRuleChange> &changes, const KvImpactScope &scope,
                             const std::function<void(const KvImpactChange &)> &changed,
                             const std::function<bool()> &stillWanted)
{
    // What the batch touches: companies by their own rules, organisations by the rules for
    // every company.
    QSet<QString> touchedCompanies, touchedOrgs;
    for (const KvRuleChange &change : changes) {
        if (change.rule.corpCode == KvRuleContract::StoredAll)
            touchedOrgs.insert(change.rule.orgCode);
        else
            touchedCompanies.insert(change.rule.corpCode);
    }

    Interned intern;
    RuleIndex before;
    {
        QSqlQuery q = db.exec(KvLandingTasks::ruleSelect());
        const KvLandingTasks::RuleColumns cols(q);
        while (q.next()) {
            KvLandingRule r = cols.rule(q);
            for (QString *text : {&r.landingType, &r.orgCode, &r.corpCode, &r.trCode, &r.payType, &r.acno, &r.curCode,
                                  &r.landingOrgCode, &r.authMode, &r.tellers[0], &r.tellers[1], &r.tellers[2]})
                *text = intern(*text);
            before.add(r);
        }
    }
    RuleIndex after = before;
    applyBatch(after, maker, changes);
    QList<KvLandingRule> changedVersions;
    for (const KvRuleChange &change : changes) {
        for (RuleIndex *index : {&before, &after}) {
            if (const KvLandingRule *rule = index->find(change.rule))
                changedVersions << *rule;
        }
    }

    const KvOrgTree tree = KvOrgTree::load(db);
    const KvLandingLimits limits = KvLandingTasks::limits(db);
    const QString today = KvConfig::accountingDate(db);
    const QString baseCurrency = KvConfig::baseCurrency(db);
    // Every currency's rate, read before the pass: no other statement may run while it reads
    // (PostgreSQL hands the rows over as they come, on the one connection).
    QHash<QString, std::optional<KvExchangeRate>> rates;
    {
        QStringList currencies;
        QSqlQuery q = db.exec(QStringLiteral("SELECT code FROM dict_items WHERE dict_no = '12'"));
        const int code = KvColumns(q).at(QStringLiteral("code"));
        while (q.next())
            currencies << q.value(code).toString();
        for (const QString &cur : std::as_const(currencies))
            rates.insert(cur, KvRates::inForce(db, cur, today));
    }
    auto toBase = [&](const QString &cur, qint64 cents) -> std::optional<qint64> {
        if (cur == baseCurrency)
            return cents;
        const std::optional<KvExchangeRate> rate = rates.value(cur);
        if (!rate)
            return std::nullopt;
        return rate->toBaseCents(cents);
    };
    QHash<QString, bool> tradeHasStartAmount;
    auto startAmountOf = [&](const QString &trCode) {
        auto it = tradeHasStartAmount.constFind(trCode);
        if (it == tradeHasStartAmount.constEnd()) {
            const KvTradeInfo *trade = KvRuleLookups::businessTrade(registry, trCode);
            it = tradeHasStartAmount.insert(
                trCode, !trade || KvRuleLookups::startAmountFlag(trade->attribute) != QLatin1Char('1'));
        }
        return *it;
    };

    // The companies in scope and whether the batch touches them. A company no longer there has
    // no organisation to be decided by: its payments are neither counted nor read.
    QHash<QString, Company> companies;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT corp_code, org_code FROM companies"));
        const KvColumns cols(q);
        const int corpColumn = cols.at(QStringLiteral("corp_code")), orgColumn = cols.at(QStringLiteral("org_code"));
        while (q.next()) {
            const QString corpCode = q.value(corpColumn).toString();
            Company c;
            c.orgCode = q.value(orgColumn).toString();
            if ((scope.orgCodes && !scope.orgCodes->contains(c.orgCode))
                || (!scope.corpCode.isEmpty() && corpCode != scope.corpCode))
                continue;
            c.chain = KvLandingTasks::orgChain(tree, c.orgCode);
            c.touched = touchedCompanies.contains(corpCode);
            for (const QString &org : std::as_const(c.chain))
                c.touched = c.touched || touchedOrgs.contains(org);
            companies.insert(corpCode, c);
        }
    }

    QString inStretch = QStringLiteral(" FROM approved_payments WHERE tr_acdt >= ? AND tr_acdt <= ?");
    QVariantList bounds{scope.fromDate, scope.toDate};
    if (!scope.corpCode.isEmpty()) {
        inStretch += QStringLiteral(" AND corp_code = ?");
        bounds << scope.corpCode;
    }

    // The payments in scope are counted per company by one aggregate over the index; only the
    // payments of companies the batch touches are read.
    KvImpactTotals totals;
    QSet<QString> readOrgs, readCompanies; // whose payments are read: by organisation, or one by one
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT corp_code, COUNT(*) AS payments") + inStretch
                                  + QStringLiteral(" GROUP BY corp_code"),
                              bounds);
        const KvColumns cols(q);
        const int corpColumn = cols.at(QStringLiteral("corp_code")), countColumn = cols.at(QStringLiteral("payments"));
        while (q.next()) {
            const auto company = companies.find(q.value(corpColumn).toString());
            if (company == companies.end())
                continue;
            totals.payments += q.value(countColumn).toLongLong();
            if (!company->touched)
                continue;
            if (touchedCompanies.contains(company.key()))
                readCompanies.insert(company.key());
            else
                readOrgs.insert(company->orgCode);
        }
    }
    if (readOrgs.isEmpty() && readCompanies.isEmpty())
        return totals;
    for (auto it = companies.begin(); it != companies.end(); ++it) {
        Company &c = *it;
        if (!c.touched)
            continue;
        c.landing = KvLandingTasks::landingChain(tree, c.orgCode);
        c.before = before.candidates(it.key(), c.chain);
        c.after = after.candidates(it.key(), c.chain);
        for (const KvLandingRule &rule : std::as_const(changedVersions)) {
            if ((rule.corpCode == it.key() || rule.corpCode == KvRuleContract::StoredAll)
                && c.chain.contains(rule.orgCode))
                c.changed << rule;
        }
    }

    // The payments of the touched companies, in order of accounting date and serial from the
    // index that holds all the engine needs: named by their organisations (the batch's rules for
    // every company reach all companies below) and by themselves (their own rules), as long as
    // the lists stay short; past that every payment of the stretch is read and the others
    // passed over here. SQLite is kept from choosing the company index for the list (that
    // would read each payment's row and sort them all): "+" makes the term no index's.
    QString sql = QStringLiteral("SELECT serial_no, tr_acdt, corp_code, tr_code, pay_type, acno, cur_code, amt_cents")
        + inStretch;
    if (readOrgs.size() + readCompanies.size() <= kMaxListed) {
        const QString column = db.isPostgres() ? QStringLiteral("corp_code") : QStringLiteral("+corp_code");
        QStringList terms;
        auto placeholders = [](qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); };
        if (!readOrgs.isEmpty()) {
            terms << column
                    + QStringLiteral(" IN (SELECT corp_code FROM companies WHERE org_code IN (%1))")
                          .arg(placeholders(readOrgs.size()));
            for (const QString &org : std::as_const(readOrgs))
                bounds << org;
        }
        if (!readCompanies.isEmpty()) {
            terms << column + QStringLiteral(" IN (%1)").arg(placeholders(readCompanies.size()));
            for (const QString &corp : std::as_const(readCompanies))
                bounds << corp;
        }
        sql += QStringLiteral(" AND (%1)").arg(terms.join(QStringLiteral(" OR ")));
    }
    const bool chunked = db.isPostgres();
    const QString limit = chunked ? QStringLiteral(" LIMIT %1").arg(kChunkRows) : QString();
    const QString first = sql + QStringLiteral(" ORDER BY tr_acdt, serial_no") + limit;
    const QString next = sql + QStringLiteral(" AND (tr_acdt, serial_no) > (?, ?) ORDER BY tr_acdt, serial_no") + limit;

    // Asked before the pass (the rules are read and indexed by then) and every few thousand
    // payments of it.
    auto ask = [&stillWanted] {
        if (stillWanted && !stillWanted())
            kvFail(KvRet::Cancelled, QStringLiteral("已取消"), QStringLiteral("the caller stopped it"));
    };
    ask();
    KvImpactChange change;
    KvLandingPayment payment;
    QString lastSerial, lastDay;
    qint64 read = 0;
    for (bool more = true; more;) {
        QVariantList values = bounds;
        if (!lastDay.isEmpty())
            values << lastDay << lastSerial;
        QSqlQuery q = db.exec(lastDay.isEmpty() ? first : next, values);
        const KvColumns cols(q);
        const int serialColumn = cols.at(QStringLiteral("serial_no")), dayColumn = cols.at(QStringLiteral("tr_acdt")),
                  corpColumn = cols.at(QStringLiteral("corp_code")), trCodeColumn = cols.at(QStringLiteral("tr_code")),
                  payTypeColumn = cols.at(QStringLiteral("pay_type")), acnoColumn = cols.at(QStringLiteral("acno")),
                  curColumn = cols.at(QStringLiteral("cur_code")), centsColumn = cols.at(QStringLiteral("amt_cents"));
        int rows = 0;
        while (q.next()) {
            if (++read % kAskEvery == 0)
                ask();
            // The last row of a full chunk is where the next one starts.
            if (++rows == kChunkRows && chunked) {
                lastSerial = q.value(serialColumn).toString();
                lastDay = q.value(dayColumn).toString();
            }
            const QString corpCode = q.value(corpColumn).toString();
            const auto known = companies.constFind(corpCode);
            if (known == companies.constEnd() || !known->touched)
                continue; // not in scope, or the engine is given the same rules both ways
            const Company &company = *known;
            payment.orgCode = company.orgCode;
            payment.orgChain = company.chain;
            payment.corpCode = corpCode;
            payment.trCode = q.value(trCodeColumn).toString();
            payment.payType = q.value(payTypeColumn).toString();
            payment.acno = q.value(acnoColumn).toString();
            payment.curCode = q.value(curColumn).toString();
            payment.amtCents = q.value(centsColumn).toLongLong();
            payment.baseCents = toBase(payment.curCode, payment.amtCents);
            payment.tradeHasStartAmount = startAmountOf(payment.trCode);
            if (std::none_of(company.changed.cbegin(), company.changed.cend(), [&payment](const KvLandingRule &rule) {
                    return KvLanding::match(rule, payment) != KvLanding::Match::No;
                }))
                continue;
            change.before = KvLanding::decide(payment, company.before, limits, company.landing);
            change.after = KvLanding::decide(payment, company.after, limits, company.landing);
            change.kind = changeOf(change.before, change.after);
            if (change.kind.isEmpty())
                continue;
            ++totals.changed;
            change.serialNo = q.value(serialColumn).toString();
            change.trAcdt = q.value(dayColumn).toString();
            change.corpCode = corpCode;
            change.curCode = payment.curCode;
            change.amtCents = payment.amtCents;
            change.baseCents = payment.baseCents;
            changed(change);
        }
        more = chunked && rows == kChunkRows;
    }
    return totals;
}
