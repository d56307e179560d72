#pragma once

#include "KvTradeContext.h"
#include "KvFlowTable.h"

// The approval flow every submitted transaction passes: check, then approval, with returns,
// resubmission, change, undo and abort.
namespace KvFlow {
// Stores a new transaction of `trCode` with the given request fields, the request's screen
// data file and data file, made by the session's user for the user's company. When the body
// names an earlier transaction (org_serial_no, org_tr_acdt, …) the new one supersedes it.
// Answers jnl_stat, serial_no and tr_acdt.
void submit(KvTradeContext &ctx, const QString &trCode, const KvFields &fields);

void step(KvTradeContext &ctx);        // 900010
void view(KvTradeContext &ctx);        // 900011
void inbox(KvTradeContext &ctx);       // 900012
void serialInfo(KvTradeContext &ctx);  // 900013

// Throws "交易不存在" when there is no such transaction or the user may not see it.
KvTxRecord loadVisible(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt);
KvFields storedFields(KvDb &db, const QString &serialNo, const QString &trAcdt);
}
