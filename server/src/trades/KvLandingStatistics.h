#pragma once

#include "KvTradeContext.h"

// "100337": how landing has worked at each landing organisation, per day or month, computed
// by the database from the tasks (aggregates and window functions on an index of the landing
// organisation and the time a task landed), never by reading the tasks one by one.
namespace KvLandingStatistics {
void answer(KvTradeContext &ctx);
} // namespace KvLandingStatistics
