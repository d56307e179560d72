#pragma once

#include "KvRuleContract.h"
#include "KvServerExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// The landing engine: whether a payment must land (stop at a bank organisation and wait for its
// tellers), where and for whom, decided from the payment, the rules in force, the limits in
// force and the landing organisations above the payment's organisation. It reads no database
// and no session, so every case is tested on values; the caller gathers what it decides on.

namespace KvLanding {
// A rule's placeholders, transfer types and operation modes are the rule contract's
// (KvRuleContract.h).

// Who set a rule: the bank (a platform user's batch) or the company whose payments it
// controls (its own maker's batch).
enum class Owner { Bank, Company };
inline Owner ownerOf(const QString &stored)
{
    return stored == KvRuleContract::SetByCompany ? Owner::Company : Owner::Bank;
}
inline QString stored(Owner owner)
{
    return owner == Owner::Company ? KvRuleContract::SetByCompany : KvRuleContract::SetByBank;
}
} // namespace KvLanding

struct KvLandingPayment
{
    QString orgCode; // its company's organisation
    // The payment's organisation and every one above it, nearest first; a rule of any of them
    // covers the payment. Empty reads as the payment's organisation alone.
    QStringList orgChain;
    QString corpCode;
    QString trCode;
    QString payType; // "1" in-bank, "2" out-of-bank
    QString acno;
    QString curCode;
    qint64 amtCents = 0;
    // The amount in the base currency at the rate in force on the accounting date (the amount
    // itself for a payment in the base currency); none when its currency has no rate. Limits
    // and the start amounts of rules for every currency compare this.
    std::optional<qint64> baseCents;
    // Its trade's start-amount flag is "0": a rule on that very trade lands it only from the
    // rule's start amount on. (A rule for every trade always has a start amount.)
    bool tradeHasStartAmount = true;
};

// A landing rule as it is stored: "all" as "ALL" (company, trade, account) and "AL"
// (currency); the start amount in cents. The same record serves the rules in force the engine
// decides by, the lines of a rule batch as they are checked and applied, and the copy a landing
// task keeps of the rule that landed it.
struct KvLandingRule
{
    qint64 id = 0; // the rule in force; 0 for a rule not (yet) stored
    QString landingType, orgCode, corpCode, trCode, payType, acno, curCode, landingOrgCode;
    // In the rule's currency, or for a rule of every currency ("AL") in the base currency.
    qint64 startCents = 0;
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers; // empty for none
    KvLanding::Owner owner = KvLanding::Owner::Bank;

    // The rule's key, unique among the rules in force: dimension, organisation, company,
    // trade, transfer type, account, currency and landing organisation.
    KVSERVER_EXPORT QString key() const;
    // The key for people: "落地维度1、机构0101、企业10000001、…".
    KVSERVER_EXPORT QString describe() const;
};

// The limits in force ("542007"), in cents of the base currency; 0 lands nothing.
struct KvLandingLimits
{
    qint64 inbankCents = 0;
    qint64 outbankCents = 0;
};

// Who decides a landed payment at its landing organisation.
struct KvLandingDeciders
{
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers; // named tellers, from the first on; empty for none
};

struct KvLandingDecision
{
    enum class Reason {
        None,
        Rule,         // a rule in force matches it
        InbankLimit,  // no bank rule, but its amount reaches the in-bank landing limit
        OutbankLimit, // no bank rule, but its amount reaches the out-of-bank landing limit
    };

    bool lands = false;
    Reason reason = Reason::None;
    KvLandingRule rule;    // the deciding rule (Reason::Rule), its owner included
    qint64 limitCents = 0; // the limit reached (a limit reason)
    // A limit was reached, but no landing organisation is at or above the payment's
    // organisation (and no company rule lands it): it does not land.
    bool noLandingOrganisation = false;
    // The deciding comparison needed the payment's amount in the base currency and its
    // currency has no rate: it lands, as if the amount reached the rule or limit.
    bool noRate = false;

    // Where it waits and who decides it there.
    QString landingOrgCode;
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers;
};

namespace KvLanding {
// How a rule meets a payment.
enum class Match {
    No,
    Yes,
    // Everything but the amount matches, and the amount could be compared only in the base
    // currency, for which the payment's currency has no rate: counted as matching.
    WithoutRate,
};

// Whether the rule selects the payment: its organisation is the payment's or one above it;
// company, trade, transfer type, account and currency equal or the rule's placeholder; and the
// amount at or above the start amount where one applies (in the base currency for a rule of
// every currency).
KVSERVER_EXPORT Match match(const KvLandingRule &rule, const KvLandingPayment &payment);

// The decision for `payment`. `rules` may hold rules that do not match (they are skipped);
// `landingOrganisations` are the landing organisations at or above the payment's
// organisation, nearest first.
//
// The bank's control comes first and a company's rules only add to it: the most specific
// matching bank rule decides; else a limit the amount reaches lands it at the nearest landing
// organisation for one teller of it; else the most specific matching company rule; else it
// does not land. Among matching rules of one owner the nearer organisation's rule wins, then
// the higher landing dimension, then more concrete values among company, trade, transfer
// type, account and currency, then the higher start amount, then the lower landing
// organisation code, then the lower rule id: any two rules are so ordered, so the choice never
// depends on the order rules come in.
KVSERVER_EXPORT KvLandingDecision decide(const KvLandingPayment &payment, const QList<KvLandingRule> &rules,
                                         const KvLandingLimits &limits, const QStringList &landingOrganisations);

// Whether `teller`, of the landing organisation, may decide a task of `who` that the tellers
// `passedBy` have passed so far (his own pass, if any, is not held against him). Mode "2": a
// named teller. Mode "1": a named teller, or any other while the count leaves a place beside
// the named ones (fewer than count minus named have passed without being named).
KVSERVER_EXPORT bool mayDecide(const KvLandingDeciders &who, const QStringList &passedBy, const QString &teller);
// Whether the passes of `passedBy` complete a task of `who`: every named teller passed and, in
// mode "1", as many others as the count leaves beside them.
KVSERVER_EXPORT bool complete(const KvLandingDeciders &who, const QStringList &passedBy);
} // namespace KvLanding
