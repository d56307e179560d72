#include "KvLanding.h"

#include <tuple>

namespace {

bool equalOr(const QString &ruleValue, const QString &placeholder, const QString &paymentValue)
{
    return ruleValue == placeholder || ruleValue == paymentValue;
}

int concreteValues(const KvLandingRule &r)
{
    return int(r.corpCode != KvLanding::All) + int(r.trCode != KvLanding::All) + int(r.payType != KvLanding::AnyTransfer)
           + int(r.acno != KvLanding::All) + int(r.curCode != KvLanding::AllCurrency);
}

} // namespace

bool KvLanding::matches(const KvLandingRule &rule, const KvLandingPayment &payment)
{
    if (rule.orgCode != payment.orgCode || !equalOr(rule.corpCode, All, payment.corpCode)
        || !equalOr(rule.trCode, All, payment.trCode) || !equalOr(rule.payType, AnyTransfer, payment.payType)
        || !equalOr(rule.acno, All, payment.acno) || !equalOr(rule.curCode, AllCurrency, payment.curCode))
        return false;
    const bool startAmountApplies = rule.trCode == All || payment.tradeHasStartAmount;
    return !startAmountApplies || payment.amtCents >= rule.startCents;
}

bool KvLanding::decidesOver(const KvLandingRule &a, const KvLandingRule &b)
{
    // Larger first for the first three, smaller first for the last two.
    const int typeA = a.luodiType.toInt(), typeB = b.luodiType.toInt();
    return std::make_tuple(-typeA, -concreteValues(a), -a.startCents, a.luodiOrgCode, a.id)
           < std::make_tuple(-typeB, -concreteValues(b), -b.startCents, b.luodiOrgCode, b.id);
}

KvLandingDecision KvLanding::decide(const KvLandingPayment &payment, const QList<KvLandingRule> &rules,
                                    const KvLandingLimits &limits, const QStringList &landingOrganisations)
{
    KvLandingDecision decision;
    const KvLandingRule *deciding = nullptr;
    for (const KvLandingRule &rule : rules) {
        if (matches(rule, payment) && (!deciding || decidesOver(rule, *deciding)))
            deciding = &rule;
    }
    if (deciding) {
        decision.lands = true;
        decision.reason = KvLandingDecision::Reason::Rule;
        decision.rule = *deciding;
        decision.luodiOrgCode = deciding->luodiOrgCode;
        decision.authMode = deciding->authMode;
        decision.authNum = deciding->authNum;
        decision.tellers = deciding->tellers;
        return decision;
    }

    qint64 limit = 0;
    if (payment.payType == InBank) {
        limit = limits.inbankCents;
        decision.reason = KvLandingDecision::Reason::InbankLimit;
    } else if (payment.payType == OutOfBank) {
        limit = limits.outbankCents;
        decision.reason = KvLandingDecision::Reason::OutbankLimit;
    }
    if (limit <= 0 || payment.amtCents < limit) {
        decision.reason = KvLandingDecision::Reason::None;
        return decision;
    }
    decision.limitCents = limit;
    if (landingOrganisations.isEmpty()) {
        decision.noLandingOrganisation = true;
        return decision;
    }
    decision.lands = true;
    decision.luodiOrgCode = landingOrganisations.first();
    decision.authMode = ByCount;
    decision.authNum = 1;
    return decision;
}
