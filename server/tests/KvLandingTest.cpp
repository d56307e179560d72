// The landing engine on values alone: no database, no server.

#include "landing/KvLanding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using R = KvLandingDecision::Reason;

// A payment of 华东贸易 (organisation 0101): 对外支付 out of bank, 1,000,000.00 from account
// 310100100001 in currency 14.
KvLandingPayment payment()
{
    KvLandingPayment p;
    p.orgCode = "0101";
    p.corpCode = "10000001";
    p.trCode = "300001";
    p.payType = "2";
    p.acno = "310100100001";
    p.curCode = "14";
    p.amtCents = 100000000;
    return p;
}

// A rule of organisation 0101 for everything, landing at 0101 for one teller; the cases
// narrow it.
KvLandingRule rule(qint64 id, const QString &type = "0")
{
    KvLandingRule r;
    r.id = id;
    r.luodiType = type;
    r.orgCode = "0101";
    r.corpCode = "ALL";
    r.trCode = "ALL";
    r.payType = "0";
    r.acno = "ALL";
    r.curCode = "AL";
    r.luodiOrgCode = "0101";
    r.authMode = "1";
    r.authNum = 1;
    return r;
}

const QStringList kLandingAbove = {"0101", "0001"};

} // namespace

TEST(KvLanding, APaymentReachingTheLimitOfItsKindLandsAtTheNearestLandingOrganisation)
{
    const KvLandingLimits limits{100000, 50000};  // 1000.00 in bank, 500.00 to other banks
    struct Case { qint64 cents; QString payType; bool lands; R reason; qint64 limit; };
    const Case cases[] = {
        {100000, "1", true, R::InbankLimit, 100000},   // at the limit: lands
        {99999, "1", false, R::None, 0},
        {60000, "1", false, R::None, 0},              // above the other kind's limit only
        {49999, "2", false, R::None, 0},
        {50000, "2", true, R::OutbankLimit, 50000},
        {0, "2", false, R::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cents) + " pay type " + c.payType.toStdString());
        KvLandingPayment p = payment();
        p.amtCents = c.cents;
        p.payType = c.payType;
        const KvLandingDecision d = KvLanding::decide(p, {}, limits, kLandingAbove);
        EXPECT_EQ(d.lands, c.lands);
        EXPECT_EQ(d.reason, c.reason);
        EXPECT_EQ(d.limitCents, c.limit);
        if (c.lands) {
            EXPECT_EQ(d.luodiOrgCode, "0101");
            EXPECT_EQ(d.authMode, "1");
            EXPECT_EQ(d.authNum, 1);
            EXPECT_EQ(d.tellers[0], "");
        }
    }
    KvLandingPayment big = payment();
    big.amtCents = 999999999999999;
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

TEST(KvLanding, ARuleSelectsByEachValueOrItsPlaceholder)
{
    struct Case { const char *what; std::function<void(KvLandingRule &)> narrow; bool matches; };
    const QList<Case> cases = {
        {"every payment of the organisation", [](KvLandingRule &) {}, true},
        {"another organisation", [](KvLandingRule &r) { r.orgCode = "0102"; }, false},
        {"the company", [](KvLandingRule &r) { r.luodiType = "1"; r.corpCode = "10000001"; }, true},
        {"another company", [](KvLandingRule &r) { r.luodiType = "1"; r.corpCode = "10000002"; }, false},
        {"the trade", [](KvLandingRule &r) { r.trCode = "300001"; }, true},
        {"another trade", [](KvLandingRule &r) { r.trCode = "300002"; }, false},
        {"the transfer type", [](KvLandingRule &r) { r.payType = "2"; }, true},
        {"the other transfer type", [](KvLandingRule &r) { r.payType = "1"; }, false},
        {"the account", [](KvLandingRule &r) { r.luodiType = "2"; r.acno = "310100100001"; }, true},
        {"another account", [](KvLandingRule &r) { r.luodiType = "2"; r.acno = "310100100002"; }, false},
        {"the currency", [](KvLandingRule &r) { r.curCode = "14"; }, true},
        {"another currency", [](KvLandingRule &r) { r.curCode = "01"; }, false},
        {"a start amount it reaches", [](KvLandingRule &r) { r.startCents = 100000000; }, true},
        {"a start amount above it", [](KvLandingRule &r) { r.startCents = 100000001; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KvLandingRule r = rule(1);
        c.narrow(r);
        EXPECT_EQ(KvLanding::matches(r, payment()), c.matches);
        const KvLandingDecision d = KvLanding::decide(payment(), {r}, {}, kLandingAbove);
        EXPECT_EQ(d.lands, c.matches);
        EXPECT_EQ(d.reason, c.matches ? R::Rule : R::None);
    }
}

TEST(KvLanding, OnATradeWithoutStartAmountOnlyRulesForEveryTradeLookAtTheAmount)
{
    KvLandingPayment small = payment();
    small.trCode = "300003";
    small.tradeHasStartAmount = false;
    small.amtCents = 1;
    KvLandingRule onTrade = rule(1);
    onTrade.trCode = "300003";
    onTrade.startCents = 500;   // not stored so, but were it: it does not apply
    KvLandingRule everyTrade = rule(2);
    everyTrade.startCents = 500;
    EXPECT_TRUE(KvLanding::matches(onTrade, small));
    EXPECT_FALSE(KvLanding::matches(everyTrade, small));
}

TEST(KvLanding, TheMostSpecificMatchingRuleDecidesAndARuleDecidesOverALimit)
{
    KvLandingRule organisation = rule(1, "0");
    organisation.startCents = 50000000;
    organisation.luodiOrgCode = "0001";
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
    account.curCode = "14";
    KvLandingRule higherStart = companyTrade;
    higherStart.id = 5;
    higherStart.startCents = 1;
    KvLandingRule lowerOrg = companyTrade;
    lowerOrg.id = 6;
    lowerOrg.luodiOrgCode = "0001";

    struct Case { const char *what; KvLandingRule winner, loser; };
    const Case cases[] = {
        {"a higher dimension", company, organisation},
        {"a higher dimension with no more concrete values", account, companyTransfer},
        {"more concrete values in one dimension", companyTrade, company},
        {"a higher start amount", higherStart, companyTrade},
        {"a lower landing organisation code", lowerOrg, companyTrade},
        {"a lower rule id", companyTrade, [&] { KvLandingRule r = companyTrade; r.id = 9; return r; }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(KvLanding::decidesOver(c.winner, c.loser));
        EXPECT_FALSE(KvLanding::decidesOver(c.loser, c.winner));
        // Whatever order the rules come in.
        EXPECT_EQ(KvLanding::decide(payment(), {c.winner, c.loser}, {}, kLandingAbove).rule.id, c.winner.id);
        EXPECT_EQ(KvLanding::decide(payment(), {c.loser, c.winner}, {}, kLandingAbove).rule.id, c.winner.id);
    }

    // Among several (and one that does not match): the company's trade rule with the higher
    // start amount.
    KvLandingRule otherCompany = rule(7, "2");
    otherCompany.corpCode = "10000002";
    const KvLandingDecision d = KvLanding::decide(
        payment(), {organisation, company, companyTrade, otherCompany, higherStart, lowerOrg}, {1, 1}, kLandingAbove);
    EXPECT_TRUE(d.lands);
    EXPECT_EQ(d.reason, R::Rule);   // over the limit it also reaches
    EXPECT_EQ(d.rule.id, 5);
    EXPECT_EQ(d.luodiOrgCode, "0101");
    EXPECT_EQ(d.authMode, "2");
    EXPECT_EQ(d.authNum, 1);
    EXPECT_EQ(d.tellers[0], "T103");
    EXPECT_EQ(d.limitCents, 0);
}
