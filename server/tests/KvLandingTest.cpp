// The landing engine on values alone: no database, no server.

#include "landing/KvLanding.h"

#include <gtest/gtest.h>

#include <string>

TEST(KvLanding, APaymentAboveTheLimitOfItsKindLands)
{
    using R = KvLandingDecision::Reason;
    const KvLandingLimits limits{100000, 50000};  // 1000.00 in bank, 500.00 to other banks
    struct Case { qint64 cents; bool inBank; bool lands; R reason; qint64 limit; };
    const Case cases[] = {
        {100000, true, false, R::None, 0},           // at the limit: stays
        {100001, true, true, R::InbankLimit, 100000},
        {60000, true, false, R::None, 0},            // above the other kind's limit only
        {50000, false, false, R::None, 0},
        {50001, false, true, R::OutbankLimit, 50000},
        {0, false, false, R::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cents) + (c.inBank ? " in bank" : " other bank"));
        const KvLandingDecision decision = KvLanding::decide({c.cents, c.inBank}, limits);
        EXPECT_EQ(decision.lands, c.lands);
        EXPECT_EQ(decision.reason, c.reason);
        EXPECT_EQ(decision.limitCents, c.limit);
    }
    // The largest amount a limit can be set to leaves every payment up to it alone.
    EXPECT_FALSE(KvLanding::decide({999999999999999, false}, {999999999999999, 999999999999999}).lands);
}
