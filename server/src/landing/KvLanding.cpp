#include "KvLanding.h"

KvLandingDecision KvLanding::decide(const KvLandingPayment &payment, const KvLandingLimits &limits)
{
    const qint64 limit = payment.payeeInBank ? limits.inbankCents : limits.outbankCents;
    if (payment.cents <= limit)
        return {};
    return {true,
            payment.payeeInBank ? KvLandingDecision::Reason::InbankLimit : KvLandingDecision::Reason::OutbankLimit,
            limit};
}
