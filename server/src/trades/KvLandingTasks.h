#pragma once

#include "KvLandingContract.h"
#include "flow/KvTxRecord.h"
#include "landing/KvLanding.h"
#include "storage/KvDb.h"
#include "storage/KvOrgTree.h"
#include "trades/KvPayments.h"
#include "KvTradeRegistry.h"

#include <QString>

#include <array>
#include <optional>

class KvColumns;
class KvRuleNames;

// Landing in storage: what the engine decides on, read from what is in force; the task a
// landed payment waits as; and the tellers' decisions on it. Everything here runs inside the
// caller's database transaction.

// A landing task as stored: the payment it holds back and the copy of what landed it.
struct KvLandingTask
{
    QString serialNo, trAcdt; // the payment
    QString corpCode, trCode;
    QString landingOrgCode, authMode;
    int authNum = 0;
    std::array<QString, 3> tellers;
    QString orderNo, subOrderNo; // the payment's step while it waits
    QString state;               // KvLandingTasks::Waiting, Passed or Refused
    int passed = 0;
    qint64 version = 0;

    // Who decides it: the copy's operation mode, operator count and named tellers.
    KvLandingDeciders deciders() const { return {authMode, authNum, tellers}; }
};

// One teller's decision on a task, as it is recorded.
struct KvLandingDeal
{
    QString serialNo, trAcdt;         // the decision's own transaction
    QString dealCorpNo, dealReqNo;    // its company and request number (its screen data file)
    QString taskSerialNo, taskTrAcdt; // the payment
    QString orderNo, subOrderNo;      // the task's step it decides
    QString tellerNo, dealFlag, message;
    QString standInNo; // who decided in the name of the absent `tellerNo`; empty: the teller itself
};

namespace KvLandingTasks {
inline const QString Waiting = QStringLiteral("W");
inline const QString Passed = QStringLiteral("P");
inline const QString Refused = QStringLiteral("R");
// The payment's step while it waits at its landing organisation.
inline const QString LandingOrder = QStringLiteral("3");
inline const QString LandingSubOrder = QStringLiteral("1");

// The engine's decision on `payment` against the rules, limits and exchange rates in force now
// (on the accounting date). Only the rules that can select it are read, by the rule index: the
// company's own and those for every company of its organisation and of each one above it;
// never all of them.
KvLandingDecision evaluate(KvDb &db, const KvLandingPayment &payment);

// What `evaluate` gathers, each piece on its own for a caller that evaluates many payments
// against one snapshot: the statement reading rules in force ("SELECT … FROM landing_rules",
// to be followed by a condition) and a rule from a row of it; the limits in force; an
// organisation and every one above it, nearest first (the organisation alone when unknown);
// the landing organisations at or above it, nearest first.
const QString &ruleSelect();
KvLandingRule ruleFrom(const QSqlQuery &row, const KvColumns &columns);
KvLandingLimits limits(KvDb &db);
QStringList orgChain(const KvOrgTree &tree, const QString &orgCode);
QStringList landingChain(const KvOrgTree &tree, const QString &orgCode);

// Why it landed, for people, the one wording of it every answer and log line uses: the
// deciding rule, the bank's ("银行规则（…）") or the company's ("企业规则（…）"), named by its
// names, or the limit reached; with "无该币种汇率，按落地处理" when it landed for want of a rate.
// For a decision that does not land, the limit it reached if any; else empty.
QString reasonText(KvDb &db, const KvTradeRegistry &registry, const KvLandingDecision &decision);
// The same, naming things through `names` (for many decisions at once).
QString reasonText(KvRuleNames &names, const KvLandingDecision &decision);

// The same for programs: the deciding rule by its owner and key ("银行规则（落地维度1、机构0101、…）"),
// or "limit"; empty when it does not land.
QString reasonKey(const KvLandingDecision &decision);

// What landed the payment `serialNo`/`trAcdt`, as its task's copy keeps it (the rule with its
// owner, or the limit; where it waits and for whom); none when the payment has no task.
std::optional<KvLandingDecision> landedBy(KvDb &db, const QString &serialNo, const QString &trAcdt);

// Puts an approved payment (`tx`, left at "9" by the approval) where the engine says: a payment
// that lands waits as a task ("5", at the landing step) with a copy of what landed it; any
// other takes effect as it is. Either way its flow log says why, and the payment as approved
// is kept among the approved payments (table approved_payments).
void settle(KvDb &db, const KvTradeRegistry &registry, const KvTxRecord &tx, const KvPayment &payment);

// The task of the payment, locked for the caller's transaction before it is read, so that of
// two decisions on one task at once the second reads what the first stored. None when there
// is no such task.
std::optional<KvLandingTask> claim(KvDb &db, const QString &serialNo, const QString &trAcdt);

// The tellers whose passes of the task count so far.
QStringList passedBy(KvDb &db, const KvLandingTask &task);

// Refuses unless `task` waits at the step `deal` names for its teller, of organisation
// `tellerOrg`: "2003" when it moved on or the teller decided it already (by a decision other
// than `deal`, effective or on its way through its own check and approval), "2001" when it is
// not the teller's to decide (another organisation's; not named where only named tellers
// decide; in mode "1", not named when the passes so far leave no place beside the named ones).
void requireWaitingFor(KvDb &db, const KvLandingTask &task, const KvLandingDeal &deal, const QString &tellerOrg);

// The condition on a task (aliased `k` in the caller's statement) that it waits now for the
// decision of teller `tellerNo` of organisation `orgCode`: a waiting task there the teller may
// decide (KvLanding::mayDecide) and has not decided yet, by a decision that counts or one on
// its way through its own check and approval. Its bound values are appended to `values`.
// The one definition of a teller's waiting work: the list "100329" and the inbox both use it.
QString waitingForTeller(const QString &orgCode, const QString &tellerNo, const QString &accountingDate,
                         QVariantList &values);

// Records the decision (not yet counting: it waits for its own check and approval).
void record(KvDb &db, const KvLandingDeal &deal, const QString &landingOrgCode);

// Makes a recorded decision count for its claimed task: the task passes when the tellers it
// needs passed it (KvLanding::complete), is refused by one refusal, and the payment goes on
// ("9") or is refused ("2").
// Returns the payment's status afterwards.
QString apply(KvDb &db, KvLandingTask &task, const KvLandingDeal &deal);

// The recorded decision of the decision transaction `serialNo`/`trAcdt`.
std::optional<KvLandingDeal> deal(KvDb &db, const QString &serialNo, const QString &trAcdt);
} // namespace KvLandingTasks
