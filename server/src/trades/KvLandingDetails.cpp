/*
 * Answers a bank user's request for the details of one landing task. The task's payment is read
 * first, and its statement is closed before anything else is asked of the database. A company user
 * is refused, and a task outside the caller's organisations is refused as not found. The answer
 * body is then filled with the payment's fields, looked-up names, the landing decision's mode,
 * count and tellers, the end text and the reason. Rows of decisions follow last.
 */
#include "KvLandingDetails.h"

#include "KvLandingEnds.h"
#include "KvLandingTasks.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "wire/KvAmount.h"
#include "wire/KvRowWriter.h"

#include <QSqlQuery>

namespace {

namespace D = KvLandingContract::TaskDetail;

// The payment's fields as its task keeps them, in the order the answer gives them.
const QStringList kPaymentFields = {D::TrCode,     D::VltCorpNo,   D::CorpCnName, D::Amt,        D::CurCode,
                                    D::Acno,       D::Acname,      D::PayType,    D::OppAcno,    D::OppAcname,
                                    D::OppCurCode, D::OppBankName, D::Purpose,    D::Postscript, D::LandingOrgCode};

// The task's payment, read and let go before anything else is asked of the database; empty
// when the payment has no task.
QStringList readPayment(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    // The LEFT JOIN with COALESCE still reads a task whose company is no longer in companies,
    // giving it an empty company name. The aliases give columns the names of their answer fields.
    QSqlQuery q = db.exec(QStringLiteral("SELECT k.tr_code, k.corp_code AS vlt_corp_no, COALESCE(c.corp_name, '')"
                                         " AS corp_cn_name, k.amt_cents,"
                                         " k.cur_code, k.acno, k.acname, k.pay_type, k.opp_acno, k.opp_acname,"
                                         " k.opp_cur_code, k.opp_bank_name, k.purpose, k.postscript, k.luodi_orgcode"
                                         " FROM landing_tasks k LEFT JOIN companies c ON c.corp_code = k.corp_code"
                                         " WHERE k.serial_no = ? AND k.tr_acdt = ?"),
                          {serialNo, trAcdt});
    const KvColumns cols(q);
    QStringList values;
    // An empty list is how answer() learns that the task does not exist.
    if (!q.next())
        return values;
    // The amount is kept in cents and formatted for the answer; every other field is read from the
    // column of its own name.
    for (const QString &field : kPaymentFields)
        values << (field == QLatin1String(D::Amt) ? KvAmount::format(cols.number(q, QStringLiteral("amt_cents")))
                                                  : cols.text(q, field));
    return values;
}

QString nameOf(KvDb &db, const QString &sql, const QString &code)
{
    // An empty code gets an empty name without running a query.
    return code.isEmpty() ? QString() : db.scalar(sql, {code}).toString();
}

// The decisions that count or may still count: effective ones, and those on their way through
// their own check and approval. Undone, aborted and superseded ones are no decision.
void addDecisionRows(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt)
{
    const QStringList &fields = KvLandingContract::decisionFields();
    KvRowWriter rows(ctx.answer, fields);
    // Ordering by op_time, then serial and date, keeps the order fixed when two decisions share a
    // time.
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT d.serial_no AS deal_serial_no, d.tr_acdt AS deal_tr_acdt, d.teller_no,"
                       " COALESCE(u.user_name, '') AS teller_name, d.op_time, d.deal_flag, d.message, d.effective,"
                       " t.stat, d.standin_no FROM landing_decisions d"
                       " JOIN transactions t ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                       " LEFT JOIN users u ON u.user_no = d.teller_no"
                       " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ?"
                       " AND (d.effective = 1 OR t.stat IN ('0', '1', '3', '4'))"
                       " ORDER BY d.op_time, d.serial_no, d.tr_acdt"),
        {serialNo, trAcdt});
    // Each field from the statement's column of that name, found once.
    const KvColumns cols(q);
    // The column positions are found once, so each row is built by index.
    QList<int> columnOf;
    for (const QString &field : fields)
        columnOf << cols.at(field);
    while (q.next()) {
        QStringList row;
        for (int column : std::as_const(columnOf))
            row << q.value(column).toString();
        rows.add(row);
    }
}

// Why a task that no longer waits takes no decision; empty while it waits.
QString endText(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    const QString state = db.scalar(
                                QStringLiteral("SELECT state FROM landing_tasks WHERE serial_no = ? AND tr_acdt = ?"),
                                {serialNo, trAcdt})
                              .toString();
    // Any state other than waiting is turned into its reason by KvLandingEnds::whyEnded.
    return state == KvLandingTasks::Waiting ? QString() : KvLandingEnds::whyEnded(state);
}

} // namespace

void KvLandingDetails::answer(KvTradeContext &ctx)
{
    const QString serialNo = ctx.body(QStringLiteral("serial_no")).trimmed();
    const QString trAcdt = ctx.body(QStringLiteral("tr_acdt")).trimmed();
    // The decisions and their comments are the bank's.
    if (!ctx.isPlatform())
        kvFail(KvRet::Denied, QStringLiteral("企业用户不能查看落地任务详情"),
               QStringLiteral("用户%1").arg(ctx.user ? ctx.user->userNo : QString()));
    KvDb &db = ctx.db();
    // Read first, so that its statement is let go before landedBy and the name lookups run their
    // own.
    const QStringList payment = readPayment(db, serialNo, trAcdt);
    // Looks a field up by its position in kPaymentFields. On an empty payment, value() gives an
    // empty string, so landingOrgCode is simply empty until the check refuses.
    auto field = [&payment](const char *name) { return payment.value(kPaymentFields.indexOf(QLatin1String(name))); };
    const QString landingOrgCode = field(D::LandingOrgCode);
    // Read before the check, because a missing decision is refused with the same NotFound as a
    // missing task.
    const std::optional<KvLandingDecision> landed = KvLandingTasks::landedBy(db, serialNo, trAcdt);
    // Another landing organisation's task is answered exactly like a missing one.
    if (payment.isEmpty() || !landed || !ctx.coversOrganisation(landingOrgCode))
        kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"),
               QStringLiteral("流水号%1，会计日期%2").arg(serialNo.left(40), trAcdt.left(20)));

    // Only serial and date are set, which is what currentStat is given to find the state.
    KvTxRecord tx;
    tx.serialNo = serialNo;
    tx.trAcdt = trAcdt;
    ctx.setBody(QStringLiteral("serial_no"), serialNo);
    ctx.setBody(QStringLiteral("tr_acdt"), trAcdt);
    ctx.setBody(D::Stat, KvFlow::currentStat(db, tx));
    // This is in range because a non-empty payment holds exactly one value per entry of
    // kPaymentFields.
    for (int i = 0; i < kPaymentFields.size(); ++i)
        ctx.setBody(kPaymentFields.at(i), payment.at(i));
    // A trade code not in the registry leaves the trade name empty.
    const KvTradeInfo *trade = ctx.shared.registry.trade(field(D::TrCode));
    const QString userName = QStringLiteral("SELECT user_name FROM users WHERE user_no = ?");
    const QList<QPair<QString, QString>> names = {
        {D::TrName, trade ? trade->trName : QString()},
        {D::CurName,
         nameOf(db, QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '12' AND code = ?"),
                field(D::CurCode))},
        {D::LandingOrgName,
         nameOf(db, QStringLiteral("SELECT org_name FROM organisations WHERE org_code = ?"), landingOrgCode)},
        {D::AuthMode, landed->authMode},
        {D::AuthNum, QString::number(landed->authNum)},
        {D::EndText, endText(db, serialNo, trAcdt)},
    };
    for (const auto &name : names)
        ctx.setBody(name.first, name.second);
    // Three teller slots, numbered 1 to 3 in the field names. An empty teller number gets an empty
    // name through nameOf.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        ctx.setBody(QLatin1String(D::AuthUserNo) + n, landed->tellers[i]);
        ctx.setBody(QLatin1String(D::AuthUserName) + n, nameOf(db, userName, landed->tellers[i]));
    }
    ctx.setBody(D::ReasonText, KvLandingTasks::reasonText(db, ctx.shared.registry, *landed));
    // The decision rows go after every body field has been set.
    addDecisionRows(ctx, serialNo, trAcdt);
}
