#pragma once

#include "KvTradeContext.h"
#include "KvFlowTable.h"

#include <functional>
#include <optional>

// The approval flow every submitted transaction passes: check, then approval, with returns,
// resubmission, change, undo and abort.
// How a submission is stored, beyond the trade's declaration.
struct KvSubmitHow
{
    QString flowNo; // the flow it enters; empty for the one its trade declares
    // Runs inside the submission's database transaction once the new transaction is stored
    // (and the earlier one it changes is moved on); throws a KvTradeError to refuse the whole
    // submission.
    std::function<void(KvDb &db, const KvTxRecord &tx)> stored;
};

namespace KvFlow {
// Stores a new transaction of `trCode` with the given request fields, the request's screen
// data file and data file, made by the session's user for the user's company. When the body
// names an earlier transaction (org_serial_no, org_tr_acdt, …) the new one supersedes it.
// Answers jnl_stat, serial_no and tr_acdt.
void submit(KvTradeContext &ctx, const QString &trCode, const KvFields &fields, const KvSubmitHow &how = {});

// A submission retried with a request number its company already used: when the same user sent
// the same content (trade, body, data file, screen data file) under it, answers what the
// submission answered then and returns true; with anything else refuses it ("请求号重复").
// False when the request number is new. Runs before the trade itself, whose checks may no
// longer pass once the first submission went through.
bool answerRetry(KvTradeContext &ctx);

void step(KvTradeContext &ctx);       // 900010
void view(KvTradeContext &ctx);       // 900011
void inbox(KvTradeContext &ctx);      // 900012
void serialInfo(KvTradeContext &ctx); // 900013

// Throws "交易不存在" when there is no such transaction or the user may not read it
// (KvTradeContext::maySeeTransaction).
KvTxRecord loadVisible(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt);
KvFields storedFields(KvDb &db, const QString &serialNo, const QString &trAcdt);
// Adds a line to a transaction's flow log (what "900011" shows), inside the caller's database
// transaction: a step the flow table does not know, such as a teller's decision on a payment.
void log(KvDb &db, const KvTxRecord &tx, const QString &step, const QString &userNo, const QString &stat,
         const QString &message);
// The transaction's status as stored now.
QString currentStat(KvDb &db, const KvTxRecord &tx);
// The transactions of `trCode` still on their way: waiting at check or approval, or returned
// to their maker (who may send, change or undo them).
QList<KvTxRecord> waiting(KvDb &db, const QString &trCode);

// The transaction of company `corpCode` that a fetched name ("900006": "<corp>/<name>") leads
// to: "<req_no>.xml.gz" the screen data file of the transaction with that request number
// (`isForm` set), else the data file of that name. None when no transaction has it.
std::optional<KvTxRecord> fileOwner(KvDb &db, const QString &corpCode, const QString &name, bool &isForm);
// The transaction whose files are kept under `key`.
std::optional<KvTxRecord> byFileKey(KvDb &db, const QString &key);
} // namespace KvFlow
