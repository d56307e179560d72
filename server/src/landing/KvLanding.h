#pragma once

#include "KvServerExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// The landing engine: whether a payment must land (stop at a bank organisation and wait for its
// tellers), where and for whom, decided from the payment, the rules in force, the limits in
// force and the landing organisations above the payment's organisation. It reads no database
// and no session, so every case is tested on values; the caller gathers what it decides on.

namespace KvLanding {
// The stored placeholders of a rule: every company, trade or account ("ALL"), every currency
// ("AL"), every transfer type ("0").
inline const QString All = QStringLiteral("ALL");
inline const QString AllCurrency = QStringLiteral("AL");
inline const QString AnyTransfer = QStringLiteral("0");
// Transfer types (dictionary "2021") and operation modes (dictionary "2022").
inline const QString InBank = QStringLiteral("1");
inline const QString OutOfBank = QStringLiteral("2");
inline const QString ByCount = QStringLiteral("1");
inline const QString ByNamedTellers = QStringLiteral("2");
}

struct KvLandingPayment
{
    QString orgCode;    // its company's organisation
    QString corpCode;
    QString trCode;
    QString payType;    // "1" in-bank, "2" out-of-bank
    QString acno;
    QString curCode;
    qint64 amtCents = 0;
    // Its trade's start-amount flag is "0": a rule on that very trade lands it only from the
    // rule's start amount on. (A rule for every trade always has a start amount.)
    bool tradeHasStartAmount = true;
};

// A rule in force, as stored.
struct KvLandingRule
{
    qint64 id = 0;
    QString luodiType, orgCode, corpCode, trCode, payType, acno, curCode, luodiOrgCode;
    qint64 startCents = 0;
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers;   // empty for none
};

// The limits in force ("542007"), in cents; 0 lands nothing.
struct KvLandingLimits
{
    qint64 inbankCents = 0;
    qint64 outbankCents = 0;
};

struct KvLandingDecision
{
    enum class Reason {
        None,
        Rule,           // a rule in force matches it
        InbankLimit,    // no rule, but its amount reaches the in-bank landing limit
        OutbankLimit,   // no rule, but its amount reaches the out-of-bank landing limit
    };

    bool lands = false;
    Reason reason = Reason::None;
    KvLandingRule rule;         // the deciding rule (Reason::Rule)
    qint64 limitCents = 0;      // the limit reached (a limit reason)
    // A limit was reached, but no landing organisation is at or above the payment's
    // organisation: it does not land.
    bool noLandingOrganisation = false;

    // Where it waits and who decides it there.
    QString luodiOrgCode;
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers;
};

namespace KvLanding {
// Whether the rule selects the payment: same organisation; company, trade, transfer type,
// account and currency equal or the rule's placeholder; and the amount at or above the start
// amount where one applies.
KVSERVER_EXPORT bool matches(const KvLandingRule &rule, const KvLandingPayment &payment);

// Whether `a` decides over `b` when both match: the higher landing dimension; then the more
// concrete values among company, trade, transfer type, account and currency; then the higher
// start amount; then the lower landing organisation code; then the lower rule id. Any two
// different rules are ordered.
KVSERVER_EXPORT bool decidesOver(const KvLandingRule &a, const KvLandingRule &b);

// The decision for `payment`. `rules` may hold rules that do not match (they are skipped);
// `landingOrganisations` are the landing organisations at or above the payment's
// organisation, nearest first. A matching rule decides over the limits; a payment landed by a
// limit alone waits at the nearest landing organisation for one teller of it.
KVSERVER_EXPORT KvLandingDecision decide(const KvLandingPayment &payment, const QList<KvLandingRule> &rules,
                                         const KvLandingLimits &limits, const QStringList &landingOrganisations);
}
