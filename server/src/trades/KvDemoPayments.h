#pragma once

#include "KvTradeContext.h"

// The demo payments of a freshly seeded database, in every status: made, checked, approved,
// landed and decided by the demo users through the trades themselves (submissions, flow steps,
// landing decisions), so that they are what the server would have made of them, each with its
// screen data file; all in one database transaction. Enough of them wait at 上海分行营业部 that
// its tellers' lists run over more than one page; see docs/protocol.md.
namespace KvDemoPayments {
// `now` is the server's clock (seconds since 1970, UTC).
bool seed(const KvSharedState &shared, KvDb &db, qint64 now, QString *error);
} // namespace KvDemoPayments
