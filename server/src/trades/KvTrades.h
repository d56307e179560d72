#pragma once

#include "KvTradeContext.h"

// Each group of trades registers its handlers (and the appliers of its approved changes).
void kvRegisterHostTrades(KvTradeRegistry &registry);
void kvRegisterLimitTrades(KvTradeRegistry &registry);
