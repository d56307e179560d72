#pragma once

#include "trades/KvLandingTasks.h"

#include <QString>

// How a landing task ends otherwise than by its tellers (its deadline passed, its company
// withdrew the payment), and what ends with any task: the decisions and requests on it still
// on their way through their own check and approval.
namespace KvLandingEnds {
// Task states beside waiting, passed and refused (KvLandingTasks).
inline const QString Expired = QStringLiteral("E");   // the payment is refused ("2")
inline const QString Withdrawn = QStringLiteral("X"); // the payment is withdrawn ("A")

// Why a task that no longer waits takes no decision, for the teller who tries: that it was
// decided ("该落地任务已处理完毕"), else how it ended.
QString whyEnded(const QString &state);

// Ends the claimed, waiting `task` in `state`: the payment goes to `paymentStat` and its flow
// view gets the line `step` by `userNo` with `message`; whatever is still on its way on the
// task ends with it (endPending). Inside the caller's database transaction.
void endTask(KvDb &db, KvLandingTask &task, const QString &state, const QString &paymentStat, const QString &step,
             const QString &userNo, const QString &message);

// Ends ("8") every decision and request on the task that is still in its own check or approval
// or back at its maker, with `why` in its flow view: the task no longer waits for it, and no
// inbox keeps offering it. Inside the caller's database transaction.
void endPending(KvDb &db, const QString &taskSerialNo, const QString &taskTrAcdt, const QString &why);

// Ends ("8") every decision on the claimed, still waiting `task` on its way through its own
// check and approval whose teller the task's deciders, as they now stand, no longer let decide
// it (a reassignment named others), with `why` in its flow view. Inside the caller's database
// transaction.
void endRemovedDecisions(KvDb &db, const KvLandingTask &task, const QString &why);

// Refuses, with the reason "落地审批超时", every task still waiting `landing_deadline_days`
// (sys_config, 5 when unset; 0 or less: no deadline) days of the accounting date after the one
// it landed on: one database transaction per task, each task claimed before it is read, so
// that of several servers doing this at once exactly one ends it. Returns how many this call
// ended. Each task waits for locks at most `lockWaitMs`.
int expireOverdue(KvDb &db, int lockWaitMs);
} // namespace KvLandingEnds
