#pragma once

#include "KvTradeRegistry.h"
#include "trades/KvLandingTasks.h"

#include <QString>
#include <QVariantList>

// Stand-ins: a teller of a landing organisation away over some accounting dates names another
// teller of it ("100340", checked and approved by the bank); while that holds, the stand-in
// decides in the absent teller's name the tasks that name it, and the decision records both.
namespace KvStandIns {
// Whether `userNo` is a teller of the bank at organisation `orgCode`.
bool isTellerOf(KvDb &db, const QString &userNo, const QString &orgCode);

// "100340" and its approval.
void submit(KvTradeContext &ctx);
void apply(const KvApproval &approval);

// The named teller of `task` that `userNo` decides for now (on accounting date `date`): none
// when the user is named itself, or stands in for no named teller who has still to decide.
QString absentFor(KvDb &db, const KvLandingTask &task, const QString &userNo, const QString &date);

// The condition of the bank approval list that adds the tasks the user may decide as a
// stand-in (bound: the user, the accounting date, the user): a task `k` naming a teller the user stands in for
// today, who has not decided it (effective, or on its way).
QString listCondition();
} // namespace KvStandIns
