#pragma once

#include "KvServerExport.h"

#include <QtGlobal>

// The landing engine: whether a payment must land (stop at a bank organisation for approval),
// decided from the payment, the rules in force and the limits alone. It reads no database and
// no session, so every case is tested on values. So far it applies the payment landing limits;
// the landing rules join it together with the rule trades that store them.

struct KvLandingPayment
{
    qint64 cents = 0;
    bool payeeInBank = false;   // the payee's account is held at this bank
};

// The limits in force ("542007"): a payment above the limit of its kind lands.
struct KvLandingLimits
{
    qint64 inbankCents = 0;
    qint64 outbankCents = 0;
};

struct KvLandingDecision
{
    enum class Reason {
        None,
        InbankLimit,    // above the in-bank landing limit
        OutbankLimit,   // above the out-of-bank landing limit
    };

    bool lands = false;
    Reason reason = Reason::None;
    qint64 limitCents = 0;      // the limit the payment is above
};

namespace KvLanding {
KVSERVER_EXPORT KvLandingDecision decide(const KvLandingPayment &payment, const KvLandingLimits &limits);
}
