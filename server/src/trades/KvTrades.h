#pragma once

#include "KvTradeRegistry.h"

// Each group of trades registers its handlers, declares its trade codes with their function
// codes, and names the appliers of its approved changes. A group that is declared but not yet
// served answers "不支持的交易" for its trades.
void kvRegisterHostTrades(KvTradeRegistry &registry);
void kvRegisterLimitTrades(KvTradeRegistry &registry);
void kvRegisterRuleTrades(KvTradeRegistry &registry);
void kvRegisterLandingTrades(KvTradeRegistry &registry);
void kvRegisterPaymentTrades(KvTradeRegistry &registry);
void kvRegisterOversightTrades(KvTradeRegistry &registry);
// Withdrawal, reassignment and stand-ins (trades/KvTaskTrades.cpp, KvStandIns).
void kvRegisterTaskTrades(KvTradeRegistry &registry);
