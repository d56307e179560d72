#include "KvImpact.h"

#include "KvLandingTasks.h"
#include "KvOversightContract.h"
#include "KvRuleDataFile.h"
#include "KvRuleLookups.h"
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
    bool inScope = false;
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
                             const std::function<void(const KvImpactChange &)> &changed)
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
        const KvColumns cols(q);
        while (q.next()) {
            KvLandingRule r = KvLandingTasks::ruleFrom(q, cols);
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
        while (q.next())
            currencies << q.value(0).toString();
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

    QHash<QString, Company> companies;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT corp_code, org_code FROM companies"));
        while (q.next()) {
            Company c;
            c.orgCode = q.value(1).toString();
            c.inScope = !scope.orgCodes || scope.orgCodes->contains(c.orgCode);
            companies.insert(q.value(0).toString(), c);
        }
    }
    // Filled the first time a payment of the company is met.
    auto companyOf = [&](const QString &corpCode, Company &c) -> Company & {
        if (c.chain.isEmpty()) {
            c.chain = KvLandingTasks::orgChain(tree, c.orgCode);
            c.landing = KvLandingTasks::landingChain(tree, c.orgCode);
            c.touched = touchedCompanies.contains(corpCode);
            for (const QString &org : std::as_const(c.chain))
                c.touched = c.touched || touchedOrgs.contains(org);
            if (c.touched) {
                c.before = before.candidates(corpCode, c.chain);
                c.after = after.candidates(corpCode, c.chain);
                for (const KvLandingRule &rule : std::as_const(changedVersions)) {
                    if ((rule.corpCode == corpCode || rule.corpCode == KvRuleContract::StoredAll)
                        && c.chain.contains(rule.orgCode))
                        c.changed << rule;
                }
            }
        }
        return c;
    };

    QString sql = QStringLiteral("SELECT serial_no, tr_acdt, corp_code, tr_code, pay_type, acno, cur_code, amt_cents"
                                 " FROM approved_payments WHERE tr_acdt >= ? AND tr_acdt <= ?");
    QVariantList bounds{scope.fromDate, scope.toDate};
    if (!scope.corpCode.isEmpty()) {
        sql += QStringLiteral(" AND corp_code = ?");
        bounds << scope.corpCode;
    }
    const bool chunked = db.isPostgres();
    const QString limit = chunked ? QStringLiteral(" LIMIT %1").arg(kChunkRows) : QString();
    const QString first = sql + QStringLiteral(" ORDER BY tr_acdt, serial_no") + limit;
    const QString next = sql + QStringLiteral(" AND (tr_acdt, serial_no) > (?, ?) ORDER BY tr_acdt, serial_no") + limit;

    KvImpactTotals totals;
    KvImpactChange change;
    KvLandingPayment payment;
    QString lastSerial, lastDay;
    for (bool more = true; more;) {
        QVariantList values = bounds;
        if (!lastDay.isEmpty())
            values << lastDay << lastSerial;
        QSqlQuery q = db.exec(lastDay.isEmpty() ? first : next, values);
        int rows = 0;
        while (q.next()) {
            // The last row of a full chunk is where the next one starts.
            if (++rows == kChunkRows && chunked) {
                lastSerial = q.value(0).toString();
                lastDay = q.value(1).toString();
            }
            const QString corpCode = q.value(2).toString();
            const auto known = companies.find(corpCode);
            if (known == companies.end())
                continue; // a company no longer there has no organisation to be decided by
            Company &company = companyOf(known.key(), *known);
            if (!company.inScope)
                continue;
            ++totals.payments;
            if (!company.touched)
                continue; // the engine is given the same rules both ways
            payment.orgCode = company.orgCode;
            payment.orgChain = company.chain;
            payment.corpCode = corpCode;
            payment.trCode = q.value(3).toString();
            payment.payType = q.value(4).toString();
            payment.acno = q.value(5).toString();
            payment.curCode = q.value(6).toString();
            payment.amtCents = q.value(7).toLongLong();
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
            change.serialNo = q.value(0).toString();
            change.trAcdt = q.value(1).toString();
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
