#pragma once

#include "KvTradeContext.h"

// "100335": one landing task as the server stored it, read by whoever decides it or oversees
// its landing organisation, so that what a teller decides on is what the server keeps.
namespace KvLandingDetails {
// The task of the payment `serial_no`/`tr_acdt`: the payment as it was approved, why it
// landed, where and for whom, and the decisions taken on it so far (effective, or on their way
// through their own check and approval). The bank's users of its landing organisation and of
// those above it read it; another branch's are answered as for a missing task ("2004"), a
// company's users are refused ("2001").
void answer(KvTradeContext &ctx);
} // namespace KvLandingDetails
