/*
 * Keeps each request number unique within a company across two tables: `transactions` for
 * submissions and `step_requests` for flow steps. A retry is matched by user and by `hash`, a
 * length-prefixed SHA-256 over the trade code, the body pairs in order, the file name, the data
 * file and the screen data file. A match answers again from the stored columns; anything else is
 * refused through `kvFail`. When its own table has no row, `answerSubmission` and `answerStep`
 * each look in the other table, so a number taken by one kind is refused for the other.
 * `recordStep` writes the step row inside the caller's database transaction.
 */
#include "KvFlowRequests.h"

#include "storage/KvColumns.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>

namespace {

// Throws through `kvFail` with `KvRet::Invalid` and the number as detail; `[[noreturn]]` lets
// callers use it with no return after it.
[[noreturn]] void refuseUsed(const QString &reqNo)
{
    kvFail(KvRet::Invalid, QStringLiteral("请求号重复"), reqNo);
}

// Nothing of one kind is stored under `reqNo`: false, unless the other kind took the number
// (`otherKind` finds it by company and number).
bool noneUnder(KvTradeContext &ctx, const QString &reqNo, const QString &otherKind)
{
    // `otherKind` must bind the company first and the number second.
    if (ctx.db().exists(otherKind, {ctx.user->corpCode, reqNo}))
        refuseUsed(reqNo);
    // Reached only when neither table holds the number, so the caller treats the request as new.
    return false;
}

} // namespace

namespace KvFlowRequests {

QString number(const KvTradeContext &ctx)
{
    // Trimming makes " 42" and "42" the same number.
    return ctx.head(QStringLiteral("req_no")).trimmed();
}

QString hash(const KvRequest &request)
{
    // Every part goes in with its length, so no two contents run together the same way.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part is preceded by its length as the raw native bytes of an 8-byte integer. For
    // example, "ab"+"c" hashes with prefixes 2,1 and "a"+"bc" with 1,2, so the two differ.
    auto add = [&hash](const QByteArray &part) {
        const qint64 size = part.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(part);
    };
    add(request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code")).trimmed().toUtf8());
    const QList<TKvXMLDoc::Element> body = request.doc.ChildNodes(KvSection::Body);
    // The element count goes in before the pairs, and each name and value is added in body order,
    // so reordering the body changes the hash.
    add(QByteArray::number(body.size()));
    for (const auto &element : body) {
        add(element.first.toUtf8());
        add(element.second.toUtf8());
    }
    add(request.fileName.toUtf8());
    add(request.fileData);
    add(request.formData);
    // 32 digest bytes become a 64-character lowercase hex string.
    return QString::fromLatin1(hash.result().toHex());
}

void answerSerial(KvTradeContext &ctx, const QString &stat, const QString &serialNo, const QString &trAcdt)
{
    ctx.setHead(QStringLiteral("jnl_stat"), stat);
    ctx.setHead(QStringLiteral("serial_no"), serialNo);
    ctx.setHead(QStringLiteral("tr_acdt"), trAcdt);
}

void answerStep(KvTradeContext &ctx, const QString &stat, const KvTxRecord &tx, const QString &oldStat)
{
    answerSerial(ctx, stat, tx.serialNo, tx.trAcdt);
    ctx.setBody(QStringLiteral("old_serial_no"), tx.serialNo);
    ctx.setBody(QStringLiteral("old_stat"), oldStat);
    // Trades with no registered step answer add nothing beyond the serial and the old status.
    if (const KvStepAnswer *answer = ctx.shared.registry.stepAnswer(tx.trCode))
        (*answer)(ctx, tx);
}

bool answerSubmission(KvTradeContext &ctx, const QString &reqNo)
{
    KvTxRecord stored;
    QString makerNo, storedHash, stat;
    {
        QSqlQuery q = ctx.db().exec(QStringLiteral("SELECT serial_no, tr_acdt, maker_no, request_hash, answer_stat,"
                                                   " tr_code FROM transactions WHERE corp_code = ? AND req_no = ?"),
                                    {ctx.user->corpCode, reqNo});
        const KvColumns cols(q);
        // The query is finished before `noneUnder` runs another one on the same connection.
        if (!q.next()) {
            q.finish();
            return noneUnder(ctx, reqNo,
                             QStringLiteral("SELECT 1 FROM step_requests WHERE corp_code = ? AND req_no = ?"));
        }
        stored.serialNo = cols.text(q, "serial_no");
        stored.trAcdt = cols.text(q, "tr_acdt");
        makerNo = cols.text(q, "maker_no");
        storedHash = cols.text(q, "request_hash");
        stat = cols.text(q, "answer_stat");
        stored.trCode = cols.text(q, "tr_code");
    }
    // A row stored with an empty hash can never be answered again, so its number is always
    // refused.
    if (makerNo != ctx.user->userNo || storedHash.isEmpty() || storedHash != hash(ctx.request))
        refuseUsed(reqNo);
    // Answers the stored `answer_stat`, not the transaction's status now.
    answerSerial(ctx, stat, stored.serialNo, stored.trAcdt);
    // What the trade answers beside the serial (a landing decision: the payment it decides).
    if (const KvStepAnswer *answer = ctx.shared.registry.stepAnswer(stored.trCode))
        (*answer)(ctx, stored);
    return true;
}

bool answerStep(KvTradeContext &ctx, const QString &reqNo)
{
    KvTxRecord stored;
    QString userNo, storedHash, stat, oldStat;
    {
        QSqlQuery q = ctx.db().exec(QStringLiteral("SELECT user_no, request_hash, serial_no, tr_acdt, tr_code, stat,"
                                                   " old_stat FROM step_requests WHERE corp_code = ? AND req_no = ?"),
                                    {ctx.user->corpCode, reqNo});
        const KvColumns cols(q);
        if (!q.next()) {
            q.finish();
            return noneUnder(ctx, reqNo,
                             QStringLiteral("SELECT 1 FROM transactions WHERE corp_code = ? AND req_no = ?"));
        }
        userNo = cols.text(q, "user_no");
        storedHash = cols.text(q, "request_hash");
        stored.serialNo = cols.text(q, "serial_no");
        stored.trAcdt = cols.text(q, "tr_acdt");
        stored.trCode = cols.text(q, "tr_code");
        stat = cols.text(q, "stat");
        oldStat = cols.text(q, "old_stat");
    }
    // No empty-hash test here, because `recordStep` always stores the hash.
    if (userNo != ctx.user->userNo || storedHash != hash(ctx.request))
        refuseUsed(reqNo);
    answerStep(ctx, stat, stored, oldStat);
    return true;
}

void recordStep(KvTradeContext &ctx, const QString &reqNo, const KvTxRecord &tx, const QString &stat)
{
    // Stores `tx.stat` as `old_stat`, so `tx` must still carry the status from before the step.
    // `created_at` is local time in yyyyMMddHHmmss.
    ctx.db().exec(
        QStringLiteral("INSERT INTO step_requests (corp_code, req_no, user_no, request_hash, serial_no,"
                       " tr_acdt, tr_code, stat, old_stat, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {ctx.user->corpCode, reqNo, ctx.user->userNo, hash(ctx.request), tx.serialNo, tx.trAcdt, tx.trCode, stat,
         tx.stat, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))});
}

} // namespace KvFlowRequests
