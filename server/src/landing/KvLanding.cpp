/*
 * Chooses where a payment lands for approval, and judges who may approve it. match tests one rule:
 * the payment's chain holds its organisation, each other dimension is equal or a placeholder, and
 * any start amount is reached. decide keeps the best matching bank rule and the best company rule.
 * A bank rule wins outright; a reached transfer limit comes next, and a company rule last.
 * mayDecide and complete then apply the chosen deciders to the tellers who have passed the
 * payment.
 */
#include "KvLanding.h"

#include "KvPaymentContract.h"

#include <algorithm>
#include <tuple>

namespace {

using KvRuleContract::AnyTransfer;
using KvRuleContract::StoredAll;
using KvRuleContract::StoredAllCurrency;

bool equalOr(const QString &ruleValue, const QString &placeholder, const QString &paymentValue)
{
    return ruleValue == placeholder || ruleValue == paymentValue;
}

int concreteValues(const KvLandingRule &r)
{
    // From 0 to 5: one for each dimension holding a value rather than its placeholder.
    return int(r.corpCode != StoredAll) + int(r.trCode != StoredAll) + int(r.payType != AnyTransfer)
        + int(r.acno != StoredAll) + int(r.curCode != StoredAllCurrency);
}

QStringList chainOf(const KvLandingPayment &payment)
{
    // Without a chain, the payment's own organisation is the only one a rule can name.
    return payment.orgChain.isEmpty() ? QStringList{payment.orgCode} : payment.orgChain;
}

// Smaller decides: the nearer organisation, the higher dimension, more concrete values, the
// higher start amount, the lower landing organisation code, the lower id.
auto rank(const KvLandingRule &r, const QStringList &chain)
{
    // Tuples compare element by element, so a later element decides only when all earlier ones
    // tie; a matched rule's organisation is in the chain, so indexOf is never -1 here.
    return std::make_tuple(chain.indexOf(r.orgCode), -r.landingType.toInt(), -concreteValues(r), -r.startCents,
                           r.landingOrgCode, r.id);
}

// A comparison with an amount in the base currency: reached, not reached, or unknown for want
// of a rate (then reached, failing closed).
KvLanding::Match reaches(const std::optional<qint64> &baseCents, qint64 threshold)
{
    if (!baseCents)
        return KvLanding::Match::WithoutRate;
    return *baseCents >= threshold ? KvLanding::Match::Yes : KvLanding::Match::No;
}

} // namespace

QString KvLandingRule::key() const
{
    // No code holds a line feed (the data file cannot carry one), so the join is unambiguous.
    return QStringList{landingType, orgCode, corpCode, trCode, payType, acno, curCode, landingOrgCode}.join(
        QLatin1Char('\n'));
}

QString KvLandingRule::describe() const
{
    return QStringLiteral("落地维度%1、机构%2、企业%3、交易码%4、转账类型%5、账号%6、币种%7、落地机构%8")
        .arg(landingType, orgCode, corpCode, trCode, payType, acno, curCode, landingOrgCode);
}

KvLanding::Match KvLanding::match(const KvLandingRule &rule, const KvLandingPayment &payment)
{
    if (!chainOf(payment).contains(rule.orgCode) || !equalOr(rule.corpCode, StoredAll, payment.corpCode)
        || !equalOr(rule.trCode, StoredAll, payment.trCode) || !equalOr(rule.payType, AnyTransfer, payment.payType)
        || !equalOr(rule.acno, StoredAll, payment.acno) || !equalOr(rule.curCode, StoredAllCurrency, payment.curCode))
        return Match::No;
    // A start amount always binds a rule for all trade codes, but binds a rule for one code only
    // when that trade has start amounts.
    const bool startAmountApplies = (rule.trCode == StoredAll || payment.tradeHasStartAmount) && rule.startCents > 0;
    if (!startAmountApplies)
        return Match::Yes;
    // A rule of one currency states its start amount in that currency, the payment's own.
    if (rule.curCode != StoredAllCurrency)
        return payment.amtCents >= rule.startCents ? Match::Yes : Match::No;
    return reaches(payment.baseCents, rule.startCents);
}

KvLandingDecision KvLanding::decide(const KvLandingPayment &payment, const QList<KvLandingRule> &rules,
                                    const KvLandingLimits &limits, const QStringList &landingOrganisations)
{
    const QStringList chain = chainOf(payment);
    // The deciding rule of each owner, and whether it matched only for want of a rate.
    struct Best
    {
        const KvLandingRule *rule = nullptr;
        bool withoutRate = false;
    };
    Best bank, company;
    for (const KvLandingRule &rule : rules) {
        const Match m = match(rule, payment);
        if (m == Match::No)
            continue;
        Best &best = rule.owner == Owner::Company ? company : bank;
        // best points into rules, which outlives this loop and the byRule calls.
        if (!best.rule || rank(rule, chain) < rank(*best.rule, chain))
            best = {&rule, m == Match::WithoutRate};
    }

    KvLandingDecision decision;
    // Resets the limit fields, so a company rule chosen after a reached limit with no landing
    // organisation clears noLandingOrganisation and limitCents.
    auto byRule = [&decision](const Best &best) {
        decision.lands = true;
        decision.reason = KvLandingDecision::Reason::Rule;
        decision.rule = *best.rule;
        decision.noRate = best.withoutRate;
        decision.noLandingOrganisation = false;
        decision.limitCents = 0;
        decision.landingOrgCode = best.rule->landingOrgCode;
        decision.authMode = best.rule->authMode;
        decision.authNum = best.rule->authNum;
        decision.tellers = best.rule->tellers;
        return decision;
    };
    if (bank.rule)
        return byRule(bank);

    qint64 limit = 0;
    KvLandingDecision::Reason limitReason = KvLandingDecision::Reason::None;
    if (payment.payType == KvPaymentContract::PayTypeCode::InBank) {
        limit = limits.inbankCents;
        limitReason = KvLandingDecision::Reason::InbankLimit;
    } else if (payment.payType == KvPaymentContract::PayTypeCode::OtherBank) {
        limit = limits.outbankCents;
        limitReason = KvLandingDecision::Reason::OutbankLimit;
    }
    // A limit of zero sets no limit; an unknown rate counts as reached.
    const Match byLimit = limit > 0 ? reaches(payment.baseCents, limit) : Match::No;
    if (byLimit != Match::No) {
        decision.reason = limitReason;
        decision.limitCents = limit;
        decision.noRate = byLimit == Match::WithoutRate;
        if (!landingOrganisations.isEmpty()) {
            decision.lands = true;
            decision.landingOrgCode = landingOrganisations.first();
            decision.authMode = KvRuleContract::AuthMode::ByCount;
            decision.authNum = 1;
            return decision;
        }
        decision.noLandingOrganisation = true;
    }
    if (company.rule)
        return byRule(company);
    // No bank rule, no landing by limit and no company rule: the decision as set so far, possibly
    // flagged noLandingOrganisation.
    return decision;
}

bool KvLanding::mayDecide(const KvLandingDeciders &who, const QStringList &passedBy, const QString &teller)
{
    const auto &named = who.tellers;
    auto isNamed = [&named](const QString &user) {
        return !user.isEmpty() && std::find(named.begin(), named.end(), user) != named.end();
    };
    if (isNamed(teller))
        return true;
    if (who.authMode != KvRuleContract::AuthMode::ByCount)
        return false;
    const int namedCount = int(
        std::count_if(named.begin(), named.end(), [](const QString &t) { return !t.isEmpty(); }));
    int othersPassed = 0;
    for (const QString &user : passedBy)
        othersPassed += !isNamed(user) && user != teller ? 1 : 0;
    // Others may fill only authNum minus the named tellers. With authNum 3 and one named teller, a
    // teller may still pass after one other has passed, but not after two.
    return othersPassed < who.authNum - namedCount;
}

bool KvLanding::complete(const KvLandingDeciders &who, const QStringList &passedBy)
{
    int namedCount = 0;
    for (const QString &teller : who.tellers) {
        if (teller.isEmpty())
            continue;
        ++namedCount;
        if (!passedBy.contains(teller))
            return false;
    }
    if (who.authMode != KvRuleContract::AuthMode::ByCount)
        return namedCount > 0;
    const int others = int(passedBy.size()) - namedCount;
    // Example: authNum 3 and one named teller who passed among three passers gives others 2, which
    // reaches 3 − 1, so the approval is complete.
    return others >= who.authNum - namedCount;
}
