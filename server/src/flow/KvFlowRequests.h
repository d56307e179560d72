#pragma once

#include "KvTradeContext.h"
#include "flow/KvTxRecord.h"

// What a submission or a flow step answered, found again by its request number (head
// `req_no`), so that a client that lost an answer may send the same request again and be told
// what happened. Within a company a request number names one submission or one step: the same
// user sending the same content (KvFlowRequests::hash) under it gets the first answer, anything
// else is refused "请求号重复". Kept in the database, for every server on it.
namespace KvFlowRequests {
// The request number as sent, trimmed; empty when none was sent.
QString number(const KvTradeContext &ctx);
// The content a retry must repeat: the trade, the body in order, the data file and the screen
// data file; not the session, so a retry may follow a new log-in.
QString hash(const KvRequest &request);

// The answer of a submission or step: the transaction's status after it and its serial.
void answerSerial(KvTradeContext &ctx, const QString &stat, const QString &serialNo, const QString &trAcdt);
// A step's whole answer: the serial, the status before it (`oldStat`) and what the trade adds
// (a landing decision: the payment it decides and that payment's status now).
void answerStep(KvTradeContext &ctx, const QString &stat, const KvTxRecord &tx, const QString &oldStat);

// The submission stored under `reqNo` by the user's company answered again; false when there
// is none. Throws "请求号重复" for other content, another user, or a step's number.
bool answerSubmission(KvTradeContext &ctx, const QString &reqNo);
// The same for a step.
bool answerStep(KvTradeContext &ctx, const QString &reqNo);
// Records the step just taken on `tx` under `reqNo`, inside its database transaction.
void recordStep(KvTradeContext &ctx, const QString &reqNo, const KvTxRecord &tx, const QString &stat);
} // namespace KvFlowRequests
