// The landing engine on values alone: no database, no server.

#include "landing/KvExchangeRate.h"
#include "landing/KvLanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using R = KvLandingDecision::Reason;
using Owner = KvLanding::Owner;

// A payment of 华东贸易 (organisation 0101, under 0001): 对外支付 out of bank, 1,000,000.00
// 人民币 from account 310100100001.
KvLandingPayment payment()
{
    // orgChain lists the payment's organisation first, then the ones above it. Rules of any
    // organisation in this chain can apply; rules of organisations below or beside it cannot.
    KvLandingPayment p;
    p.orgCode = "0101";
    p.orgChain = {"0101", "0001"};
    p.corpCode = "10000001";
    p.trCode = "300001";
    p.payType = "2";
    p.acno = "310100100001";
    p.curCode = "01";
    // 100000000 cents is 1,000,000.00. baseCents equals it because the payment is already in
    // currency "01".
    p.amtCents = 100000000;
    p.baseCents = p.amtCents;
    return p;
}

// A bank rule of organisation 0101 for everything, landing at 0101 for one teller; the cases
// narrow it.
KvLandingRule rule(qint64 id, const QString &type = "0")
{
    // "ALL", "AL" and pay type "0" act as placeholders that match any value. A case that fills in
    // one field therefore narrows the rule on that field alone.
    KvLandingRule r;
    r.id = id;
    r.landingType = type;
    r.orgCode = "0101";
    r.corpCode = "ALL";
    r.trCode = "ALL";
    r.payType = "0";
    r.acno = "ALL";
    r.curCode = "AL";
    r.landingOrgCode = "0101";
    r.authMode = "1";
    r.authNum = 1;
    return r;
}

// The company's own rule of dimension 1 on all its trades, landing at 0101 for T103 alone.
KvLandingRule companyRule(qint64 id, qint64 startCents = 0)
{
    // A start of 0 cents matches any amount, even one without a rate. Owner::Company makes it
    // yield to any bank rule or limit that lands the payment.
    KvLandingRule r = rule(id, "1");
    r.corpCode = "10000001";
    r.startCents = startCents;
    r.authMode = "2";
    r.tellers = {"T103", "", ""};
    r.owner = Owner::Company;
    return r;
}

// The landing organisations at or above the payment's own. An empty list means that a payment
// reaching a limit has nowhere to land.
const QStringList kLandingAbove = {"0101"};

} // namespace

TEST(KvLanding, APaymentReachingTheLimitOfItsKindLandsAtTheNearestLandingOrganisation)
{
    // The first limit applies to pay type "1" and the second to pay type "2", as the cases show.
    const KvLandingLimits limits{100000, 50000}; // 1000.00 in bank, 500.00 to other banks
    struct Case
    {
        qint64 cents;
        QString payType;
        bool lands;
        R reason;
        qint64 limit;
    };
    // A limit is reached at equality. For example, 60000 cents on pay type "1" exceeds the
    // out-of-bank 50000 but not the in-bank 100000, so it stays.
    const Case cases[] = {
        {100000, "1", true, R::InbankLimit, 100000}, // at the limit: lands
        {99999, "1", false, R::None, 0},
        {60000, "1", false, R::None, 0}, // above the other kind's limit only
        {49999, "2", false, R::None, 0},
        {50000, "2", true, R::OutbankLimit, 50000},
        {0, "2", false, R::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cents) + " pay type " + c.payType.toStdString());
        KvLandingPayment p = payment();
        p.amtCents = c.cents;
        p.baseCents = c.cents;
        p.payType = c.payType;
        // With no rules, only the limits decide. A limit landing goes to the nearest landing
        // organisation, in mode "1", for one teller, with no teller named.
        const KvLandingDecision d = KvLanding::decide(p, {}, limits, kLandingAbove);
        EXPECT_EQ(d.lands, c.lands);
        EXPECT_EQ(d.reason, c.reason);
        EXPECT_EQ(d.limitCents, c.limit);
        if (c.lands) {
            EXPECT_EQ(d.landingOrgCode, "0101");
            EXPECT_EQ(d.authMode, "1");
            EXPECT_EQ(d.authNum, 1);
            EXPECT_EQ(d.tellers[0], "");
        }
    }
    KvLandingPayment big = payment();
    big.amtCents = 999999999999999;
    big.baseCents = big.amtCents;
    // A limit of 0.00 lands nothing, however large the payment.
    EXPECT_FALSE(KvLanding::decide(big, {}, {0, 0}, kLandingAbove).lands);
    // The largest limit is reached only by the largest amount.
    EXPECT_TRUE(KvLanding::decide(big, {}, {999999999999999, 999999999999999}, kLandingAbove).lands);
    // No landing organisation at or above the payment's: it does not land, and says why.
    const KvLandingDecision nowhere = KvLanding::decide(big, {}, {1, 1}, {});
    EXPECT_FALSE(nowhere.lands);
    EXPECT_TRUE(nowhere.noLandingOrganisation);
    EXPECT_EQ(nowhere.reason, R::OutbankLimit);
}

// Each case fills one field of an all-matching rule. match() and decide() must agree: a matching
// rule lands for reason Rule, and a rule that does not match lands nothing, since there are no
// limits.
TEST(KvLanding, ARuleSelectsByEachValueOrItsPlaceholder)
{
    using M = KvLanding::Match;
    struct Case
    {
        const char *what;
        std::function<void(KvLandingRule &)> narrow;
        M match;
    };
    const QList<Case> cases = {
        {"every payment of the organisation", [](KvLandingRule &) {}, M::Yes},
        {"the organisation above", [](KvLandingRule &r) { r.orgCode = "0001"; }, M::Yes},
        {"an organisation below", [](KvLandingRule &r) { r.orgCode = "0102"; }, M::No},
        {"an organisation beside", [](KvLandingRule &r) { r.orgCode = "0201"; }, M::No},
        {"the company",
         [](KvLandingRule &r) {
             // A company code is given together with landing type "1", and an account together
             // with type "2", so the type names the dimension being narrowed.
             r.landingType = "1";
             r.corpCode = "10000001";
         },
         M::Yes},
        {"another company",
         [](KvLandingRule &r) {
             r.landingType = "1";
             r.corpCode = "10000002";
         },
         M::No},
        {"the trade", [](KvLandingRule &r) { r.trCode = "300001"; }, M::Yes},
        {"another trade", [](KvLandingRule &r) { r.trCode = "300002"; }, M::No},
        {"the transfer type", [](KvLandingRule &r) { r.payType = "2"; }, M::Yes},
        {"the other transfer type", [](KvLandingRule &r) { r.payType = "1"; }, M::No},
        {"the account",
         [](KvLandingRule &r) {
             r.landingType = "2";
             r.acno = "310100100001";
         },
         M::Yes},
        {"another account",
         [](KvLandingRule &r) {
             r.landingType = "2";
             r.acno = "310100100002";
         },
         M::No},
        {"the currency", [](KvLandingRule &r) { r.curCode = "01"; }, M::Yes},
        {"another currency", [](KvLandingRule &r) { r.curCode = "14"; }, M::No},
        {"a start amount it reaches", [](KvLandingRule &r) { r.startCents = 100000000; }, M::Yes},
        {"a start amount above it", [](KvLandingRule &r) { r.startCents = 100000001; }, M::No},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KvLandingRule r = rule(1);
        c.narrow(r);
        EXPECT_EQ(KvLanding::match(r, payment()), c.match);
        const KvLandingDecision d = KvLanding::decide(payment(), {r}, {}, kLandingAbove);
        EXPECT_EQ(d.lands, c.match == M::Yes);
        EXPECT_EQ(d.reason, c.match == M::Yes ? R::Rule : R::None);
    }
}

// On a trade marked as having no start amount, a rule naming that trade ignores its start amount.
// A rule for every trade still compares the amount, so 1 cent misses its start of 500.
TEST(KvLanding, OnATradeWithoutStartAmountOnlyRulesForEveryTradeLookAtTheAmount)
{
    KvLandingPayment small = payment();
    small.trCode = "300003";
    small.tradeHasStartAmount = false;
    small.amtCents = 1;
    small.baseCents = 1;
    KvLandingRule onTrade = rule(1);
    onTrade.trCode = "300003";
    onTrade.startCents = 500; // not stored so, but were it: it does not apply
    KvLandingRule everyTrade = rule(2);
    everyTrade.startCents = 500;
    EXPECT_EQ(KvLanding::match(onTrade, small), KvLanding::Match::Yes);
    EXPECT_EQ(KvLanding::match(everyTrade, small), KvLanding::Match::No);
}

// Ranks matching rules. First comes the rule of the nearer organisation; then the higher landing
// type; then more concrete values; then the higher start amount; then the lower landing
// organisation code; then the lower id.
TEST(KvLanding, AmongRulesOfOneOwnerTheNearestOrganisationThenTheMostSpecificDecides)
{
    KvLandingRule organisation = rule(1, "0");
    organisation.startCents = 50000000;
    organisation.landingOrgCode = "0001";
    KvLandingRule company = rule(2, "1");
    company.corpCode = "10000001";
    company.authMode = "2";
    company.authNum = 2;
    company.tellers = {"T101", "T102", ""};
    KvLandingRule companyTrade = company;
    companyTrade.id = 3;
    companyTrade.trCode = "300001";
    companyTrade.authNum = 1;
    companyTrade.tellers = {"T103", "", ""};
    KvLandingRule companyTransfer = companyTrade;
    companyTransfer.id = 8;
    companyTransfer.payType = "2";
    KvLandingRule account = rule(4, "2");
    account.corpCode = "10000001";
    account.acno = "310100100001";
    account.curCode = "01";
    KvLandingRule higherStart = companyTrade;
    higherStart.id = 5;
    higherStart.startCents = 1;
    KvLandingRule lowerOrg = companyTrade;
    lowerOrg.id = 6;
    lowerOrg.landingOrgCode = "0001";
    // The organisation above's rules cover the payment too, but come after the nearer ones.
    KvLandingRule aboveAccount = account;
    aboveAccount.id = 10;
    aboveAccount.orgCode = "0001";
    KvLandingRule aboveOrganisation = organisation;
    aboveOrganisation.id = 11;
    aboveOrganisation.orgCode = "0001";
    aboveOrganisation.startCents = 90000000;

    struct Case
    {
        const char *what;
        KvLandingRule winner, loser;
    };
    // The account rule and companyTransfer each fill three fields besides their type, so only the
    // dimension separates them. aboveOrganisation's start of 90000000 exceeds organisation's
    // 50000000, but it belongs to 0001, one step farther up the chain.
    const Case cases[] = {
        {"a higher dimension", company, organisation},
        {"a higher dimension with no more concrete values", account, companyTransfer},
        {"more concrete values in one dimension", companyTrade, company},
        {"a higher start amount", higherStart, companyTrade},
        {"a lower landing organisation code", lowerOrg, companyTrade},
        {"a lower rule id", companyTrade,
         [&] {
             KvLandingRule r = companyTrade;
             r.id = 9;
             return r;
         }()},
        {"the nearer organisation over a higher dimension above", organisation, aboveAccount},
        {"the nearer organisation over a higher start amount above", organisation, aboveOrganisation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever order the rules come in.
        EXPECT_EQ(KvLanding::decide(payment(), {c.winner, c.loser}, {}, kLandingAbove).rule.id, c.winner.id);
        EXPECT_EQ(KvLanding::decide(payment(), {c.loser, c.winner}, {}, kLandingAbove).rule.id, c.winner.id);
    }

    // Among several (and one that does not match): the company's trade rule with the higher
    // start amount, over the limit it also reaches.
    KvLandingRule otherCompany = rule(7, "2");
    otherCompany.corpCode = "10000002";
    const KvLandingDecision d = KvLanding::decide(
        payment(), {organisation, company, companyTrade, otherCompany, higherStart, lowerOrg, aboveAccount}, {1, 1},
        kLandingAbove);
    EXPECT_TRUE(d.lands);
    EXPECT_EQ(d.reason, R::Rule);
    EXPECT_EQ(d.rule.id, 5);
    EXPECT_EQ(d.landingOrgCode, "0101");
    EXPECT_EQ(d.authMode, "2");
    EXPECT_EQ(d.authNum, 1);
    EXPECT_EQ(d.tellers[0], "T103");
    EXPECT_EQ(d.limitCents, 0);
}

// The bank's control first, a company's rules only where the bank would not land the payment;
// amounts compared in the currency of the rule or limit.
TEST(KvLanding, TheBanksRulesAndLimitsStandWhateverTheCompanysRulesSay)
{
    // Bank rules: every payment of 0101 from 5,000,000.00 人民币, two tellers of any; the
    // company's 对外支付 from account 310100100001 in 美元 from 50,000.00 美元, three named.
    KvLandingRule bankOrganisation = rule(1, "0");
    // 500000000 cents is 5,000,000.00, for two tellers of any. The account rule's 5000000 cents is
    // 50,000.00 in currency "14", compared in that currency.
    bankOrganisation.startCents = 500000000;
    bankOrganisation.authNum = 2;
    KvLandingRule bankAccount = rule(2, "2");
    bankAccount.corpCode = "10000001";
    bankAccount.trCode = "300001";
    bankAccount.acno = "310100100001";
    bankAccount.curCode = "14";
    bankAccount.startCents = 5000000;
    bankAccount.authMode = "2";
    bankAccount.authNum = 3;
    bankAccount.tellers = {"T101", "T102", "T103"};
    // 深圳's own rule: not the payment's chain.
    KvLandingRule elsewhere = rule(3, "0");
    elsewhere.orgCode = "0201";
    const KvLandingRule companyAll = companyRule(10);                    // from 0.00, T103 alone
    const KvLandingRule companyFromMillion = companyRule(11, 100000000); // from 1,000,000.00
    KvLandingRule companyAccount = companyRule(12, 1);
    companyAccount.landingType = "2";
    companyAccount.trCode = "300001";
    companyAccount.acno = "310100100001";
    companyAccount.curCode = "14";
    companyAccount.payType = "2";
    const KvLandingLimits limits{100000000, 50000000}; // 1,000,000.00 in bank, 500,000.00 out

    // Pay type defaults to "2", so the out-of-bank limit of 500,000.00 applies.
    auto cny = [](qint64 cents, const char *payType = "2") {
        KvLandingPayment p = payment();
        p.amtCents = cents;
        p.baseCents = cents;
        p.payType = payType;
        return p;
    };
    // In 美元, at 7.1 when `rated`, else without a rate.
    KvExchangeRate dollar;
    ASSERT_TRUE(KvExchangeRate::parse("7.1", &dollar));
    auto usd = [&dollar](qint64 cents, bool rated = true) {
        KvLandingPayment p = payment();
        p.curCode = "14";
        p.amtCents = cents;
        p.baseCents = rated ? std::optional<qint64>(dollar.toBaseCents(cents)) : std::nullopt;
        return p;
    };

    struct Case
    {
        const char *what;
        KvLandingPayment payment;
        QList<KvLandingRule> rules;
        KvLandingLimits limits;
        bool lands;
        R reason;
        qint64 ruleId; // the deciding rule (reason Rule)
        Owner owner;
        QString authMode;
        int authNum;
        QString teller1;
        bool noRate = false;
    };
    // Worked numbers. 6,000,000.00 reaches the bank's 5,000,000.00 start, so bank rule 1 wins over
    // companyAll. 2,000,000.00 misses it, so company rule 11 applies. 600,000.00 reaches the
    // out-of-bank limit before any company rule, while 400,000.00 leaves companyAll to decide.
    // When a comparison needs a rate and there is none, the payment lands and noRate is set.
    const QList<Case> cases = {
        // The case that matters most: a company's all-trades rule for T103 alone under the bank's rule of
        // two tellers; the bank's rule is the less specific one.
        {"bank rule, less specific, over a company rule",
         cny(600000000),
         {bankOrganisation, companyAll},
         {},
         true,
         R::Rule,
         1,
         Owner::Bank,
         "1",
         2,
         ""},
        {"bank rule, more specific, over a company rule",
         usd(6000000),
         {companyFromMillion, bankAccount, companyAll},
         {},
         true,
         R::Rule,
         2,
         Owner::Bank,
         "2",
         3,
         "T101"},
        {"bank rule of the same dimension over the company's more concrete one",
         usd(6000000),
         {companyAccount, bankAccount},
         {},
         true,
         R::Rule,
         2,
         Owner::Bank,
         "2",
         3,
         "T101"},
        {"company rule where no bank rule lands",
         cny(200000000, "1"),
         {bankOrganisation, companyFromMillion},
         {},
         true,
         R::Rule,
         11,
         Owner::Company,
         "2",
         1,
         "T103"},
        {"company rule where the bank's rule is of another organisation",
         cny(600000000),
         {elsewhere, companyAll},
         {},
         true,
         R::Rule,
         10,
         Owner::Company,
         "2",
         1,
         "T103"},
        {"the bank's limit over a company rule",
         cny(60000000),
         {companyAll},
         limits,
         true,
         R::OutbankLimit,
         0,
         Owner::Bank,
         "1",
         1,
         ""},
        {"a company rule below the limit",
         cny(40000000),
         {companyAll},
         limits,
         true,
         R::Rule,
         10,
         Owner::Company,
         "2",
         1,
         "T103"},
        {"nothing below the limit and the company's start amount",
         cny(40000000),
         {companyFromMillion},
         limits,
         false,
         R::None,
         0,
         Owner::Bank,
         "",
         0,
         ""},
        // 美元 at 7.1: 70,500.00 is 500,550.00 人民币.
        {"a limit reached in the base currency",
         usd(7050000),
         {},
         limits,
         true,
         R::OutbankLimit,
         0,
         Owner::Bank,
         "1",
         1,
         ""},
        {"a limit not reached in the base currency",
         usd(7040000),
         {},
         limits,
         false,
         R::None,
         0,
         Owner::Bank,
         "",
         0,
         ""},
        {"a limit, no rate", usd(1, false), {}, limits, true, R::OutbankLimit, 0, Owner::Bank, "1", 1, "", true},
        // 704,300.00 美元 is 5,000,530.00 人民币; 704,200.00 美元 is 4,999,820.00.
        {"an all-currency start amount reached in the base currency",
         usd(70430000),
         {bankOrganisation},
         {},
         true,
         R::Rule,
         1,
         Owner::Bank,
         "1",
         2,
         ""},
        {"an all-currency start amount not reached in the base currency",
         usd(70420000),
         {bankOrganisation},
         {},
         false,
         R::None,
         0,
         Owner::Bank,
         "",
         0,
         ""},
        {"an all-currency start amount, no rate",
         usd(1, false),
         {bankOrganisation},
         {},
         true,
         R::Rule,
         1,
         Owner::Bank,
         "1",
         2,
         "",
         true},
        {"a one-currency start amount in its own currency, no rate needed",
         usd(5000000, false),
         {bankAccount},
         {},
         true,
         R::Rule,
         2,
         Owner::Bank,
         "2",
         3,
         "T101"},
        {"a one-currency start amount not reached, no rate needed",
         usd(4999999, false),
         {bankAccount},
         limits,
         true,
         R::OutbankLimit,
         0,
         Owner::Bank,
         "1",
         1,
         "",
         true},
        {"a rule from 0.00 needs no rate",
         usd(1, false),
         {companyAll},
         {},
         true,
         R::Rule,
         10,
         Owner::Company,
         "2",
         1,
         "T103"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is run with its rules forward and reversed.
        for (bool reversed : {false, true}) {
            QList<KvLandingRule> rules = c.rules;
            if (reversed)
                std::reverse(rules.begin(), rules.end());
            const KvLandingDecision d = KvLanding::decide(c.payment, rules, c.limits, kLandingAbove);
            EXPECT_EQ(d.lands, c.lands);
            EXPECT_EQ(d.reason, c.reason);
            EXPECT_EQ(d.noRate, c.noRate);
            EXPECT_EQ(d.authMode, c.authMode);
            EXPECT_EQ(d.authNum, c.authNum);
            EXPECT_EQ(d.tellers[0], c.teller1);
            // Rule id and owner mean something only when a rule decided.
            if (c.reason == R::Rule) {
                EXPECT_EQ(d.rule.id, c.ruleId);
                EXPECT_EQ(d.rule.owner, c.owner);
            }
        }
    }
    // Nowhere to land by the bank's limit: the company's rule still adds its control.
    const KvLandingDecision companyOnly = KvLanding::decide(cny(60000000), {companyAll}, limits, {});
    EXPECT_TRUE(companyOnly.lands);
    EXPECT_EQ(companyOnly.rule.id, 10);
    EXPECT_FALSE(companyOnly.noLandingOrganisation);
}

// A rate is positive, has at most six integer digits and eight decimals, and is written in plain
// digits only. toString drops trailing zeros.
TEST(KvExchangeRate, ReadsTheBanksDecimalAndConvertsCentsExactly)
{
    struct Case
    {
        const char *text;
        bool valid;
        const char *shown;
        qint64 cents, base;
    };
    // Conversion rounds half up. 1001 × 0.048 = 48.048 gives 48, and 50000000 × 0.00000001 = 0.5
    // gives 1. The largest amount times the largest rate exceeds qint64 and gives its maximum.
    const Case cases[] = {
        {"7.1", true, "7.1", 100, 710},
        {"7.10000000", true, "7.1", 50000000, 355000000},
        {"0.048", true, "0.048", 1001, 48},              // 48.048 cents: down
        {"0.00000001", true, "0.00000001", 50000000, 1}, // half a cent: up
        {"0.00000001", true, "0.00000001", 49999999, 0},
        {"999999.99999999", true, "999999.99999999", 999999999999999, std::numeric_limits<qint64>::max()},
        {"1", true, "1", 999999999999999, 999999999999999},
        {"1.234567891", false},
        {"1000000", false},
        {"0", false},
        {"0.00000000", false},
        {"-1", false},
        {"+1", false},
        {"1.", false},
        {".5", false},
        {"1e2", false},
        {" 1", false},
        {"1,000", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KvExchangeRate rate;
        ASSERT_EQ(KvExchangeRate::parse(QString::fromLatin1(c.text), &rate), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(rate.toString(), QString::fromLatin1(c.shown));
        EXPECT_EQ(rate.toBaseCents(c.cents), c.base);
    }
}

// Mode "1" fills authNum slots: named tellers must pass, and anyone fills the rest. Mode "2" lets
// only the named tellers decide. complete() holds once the count is met with every named teller
// among those who passed.
TEST(KvLanding, InModeOneNamedTellersMustPassAndOthersFillTheRestOfTheCount)
{
    struct Case
    {
        const char *what;
        KvLandingDeciders who;
        QStringList passedBy;
        bool complete;
        QStringList mayDecide, mayNot;
    };
    const KvLandingDeciders oneNamed{"1", 1, {"T201", "", ""}};
    const KvLandingDeciders twoOneNamed{"1", 2, {"T101", "", ""}};
    const KvLandingDeciders threeTwoNamed{"1", 3, {"T101", "T102", ""}};
    const KvLandingDeciders twoOfAny{"1", 2, {"", "", ""}};
    const KvLandingDeciders namedOnly{"2", 2, {"T101", "T102", ""}};
    // Count 2 naming T101 with T102 passed leaves one slot, reserved for T101, so T103 may not
    // decide. Once T101 and T102 pass under count 3, only an unnamed teller like T103 may fill the
    // last slot.
    const QList<Case> cases = {
        {"count 1 naming T201, nobody yet", oneNamed, {}, false, {"T201"}, {"T202"}},
        {"count 1 naming T201, passed by him", oneNamed, {"T201"}, true, {}, {}},
        {"count 2 naming T101, nobody yet", twoOneNamed, {}, false, {"T101", "T102", "T103"}, {}},
        {"count 2 naming T101, another passed", twoOneNamed, {"T102"}, false, {"T101", "T102"}, {"T103"}},
        {"count 2 naming T101, he passed", twoOneNamed, {"T101"}, false, {"T102", "T103"}, {}},
        {"count 2 naming T101, both passed", twoOneNamed, {"T101", "T103"}, true, {}, {}},
        {"count 3 naming two, one other passed", threeTwoNamed, {"T103"}, false, {"T101", "T102"}, {"T104"}},
        {"count 3 naming two, the named passed", threeTwoNamed, {"T102", "T101"}, false, {"T103"}, {}},
        {"count 3 naming two, all passed", threeTwoNamed, {"T102", "T103", "T101"}, true, {}, {}},
        {"two of any, one passed", twoOfAny, {"T101"}, false, {"T102", "T103"}, {}},
        {"two of any, two passed", twoOfAny, {"T101", "T103"}, true, {}, {}},
        {"mode 2, one of two named passed", namedOnly, {"T101"}, false, {"T102"}, {"T103"}},
        {"mode 2, both passed", namedOnly, {"T102", "T101"}, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KvLanding::complete(c.who, c.passedBy), c.complete);
        for (const QString &teller : c.mayDecide)
            EXPECT_TRUE(KvLanding::mayDecide(c.who, c.passedBy, teller)) << teller.toStdString();
        for (const QString &teller : c.mayNot)
            EXPECT_FALSE(KvLanding::mayDecide(c.who, c.passedBy, teller)) << teller.toStdString();
    }
}
