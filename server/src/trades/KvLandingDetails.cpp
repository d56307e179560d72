#include "KvLandingDetails.h"

#include "KvLandingEnds.h"
#include "KvLandingTasks.h"

#include "flow/KvFlow.h"
#include "wire/KvAmount.h"
#include "wire/KvRowWriter.h"

#include <QSqlQuery>

namespace {

// The payment's fields as its task keeps them, in the order the answer gives them.
const QStringList kPaymentFields = {
    QStringLiteral("tr_code"),    QStringLiteral("vlt_corp_no"),  QStringLiteral("corp_cn_name"),
    QStringLiteral("amt"),        QStringLiteral("cur_code"),     QStringLiteral("acno"),
    QStringLiteral("acname"),     QStringLiteral("pay_type"),     QStringLiteral("opp_acno"),
    QStringLiteral("opp_acname"), QStringLiteral("opp_cur_code"), QStringLiteral("opp_bank_name"),
    QStringLiteral("purpose"),    QStringLiteral("postscript"),   QStringLiteral("luodi_orgcode"),
};

// The task's payment, read and let go before anything else is asked of the database; empty
// when the payment has no task.
QStringList readPayment(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT k.tr_code, k.corp_code, COALESCE(c.corp_name, ''), k.amt_cents,"
                                         " k.cur_code, k.acno, k.acname, k.pay_type, k.opp_acno, k.opp_acname,"
                                         " k.opp_cur_code, k.opp_bank_name, k.purpose, k.postscript, k.luodi_orgcode"
                                         " FROM landing_tasks k LEFT JOIN companies c ON c.corp_code = k.corp_code"
                                         " WHERE k.serial_no = ? AND k.tr_acdt = ?"),
                          {serialNo, trAcdt});
    QStringList values;
    if (!q.next())
        return values;
    for (int i = 0; i < kPaymentFields.size(); ++i)
        values << (kPaymentFields.at(i) == QLatin1String("amt") ? KvAmount::format(q.value(i).toLongLong())
                                                                : q.value(i).toString());
    return values;
}

QString nameOf(KvDb &db, const QString &sql, const QString &code)
{
    return code.isEmpty() ? QString() : db.scalar(sql, {code}).toString();
}

// The decisions that count or may still count: effective ones, and those on their way through
// their own check and approval. Undone, aborted and superseded ones are no decision.
void addDecisionRows(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt)
{
    KvRowWriter rows(ctx.answer,
                     {QStringLiteral("deal_serial_no"), QStringLiteral("deal_tr_acdt"), QStringLiteral("teller_no"),
                      QStringLiteral("teller_name"), QStringLiteral("op_time"), QStringLiteral("deal_flag"),
                      QStringLiteral("message"), QStringLiteral("effective"), QStringLiteral("stat"),
                      QStringLiteral("standin_no")});
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT d.serial_no, d.tr_acdt, d.teller_no, COALESCE(u.user_name, ''), d.op_time,"
                       " d.deal_flag, d.message, d.effective, t.stat, d.standin_no FROM landing_decisions d"
                       " JOIN transactions t ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                       " LEFT JOIN users u ON u.user_no = d.teller_no"
                       " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ?"
                       " AND (d.effective = 1 OR t.stat IN ('0', '1', '3', '4'))"
                       " ORDER BY d.op_time, d.serial_no, d.tr_acdt"),
        {serialNo, trAcdt});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 10; ++i)
            row << q.value(i).toString();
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
    const QStringList payment = readPayment(db, serialNo, trAcdt);
    auto field = [&payment](const char *name) { return payment.value(kPaymentFields.indexOf(QLatin1String(name))); };
    const QString landingOrgCode = field("luodi_orgcode");
    const std::optional<KvLandingDecision> landed = KvLandingTasks::landedBy(db, serialNo, trAcdt);
    // Another landing organisation's task is answered exactly like a missing one.
    if (payment.isEmpty() || !landed || !ctx.coversOrganisation(landingOrgCode))
        kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"),
               QStringLiteral("流水号%1，会计日期%2").arg(serialNo.left(40), trAcdt.left(20)));

    KvTxRecord tx;
    tx.serialNo = serialNo;
    tx.trAcdt = trAcdt;
    ctx.setBody(QStringLiteral("serial_no"), serialNo);
    ctx.setBody(QStringLiteral("tr_acdt"), trAcdt);
    ctx.setBody(QStringLiteral("stat"), KvFlow::currentStat(db, tx));
    for (int i = 0; i < kPaymentFields.size(); ++i)
        ctx.setBody(kPaymentFields.at(i), payment.at(i));
    const KvTradeInfo *trade = ctx.shared.registry.trade(field("tr_code"));
    const QString userName = QStringLiteral("SELECT user_name FROM users WHERE user_no = ?");
    const QList<QPair<QString, QString>> names = {
        {"tr_name", trade ? trade->trName : QString()},
        {"cur_name",
         nameOf(db, QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '12' AND code = ?"),
                field("cur_code"))},
        {"luodi_orgname",
         nameOf(db, QStringLiteral("SELECT org_name FROM organisations WHERE org_code = ?"), landingOrgCode)},
        {"auth_mode", landed->authMode},
        {"auth_num", QString::number(landed->authNum)},
        {"auth_userno1", landed->tellers[0]},
        {"auth_username1", nameOf(db, userName, landed->tellers[0])},
        {"auth_userno2", landed->tellers[1]},
        {"auth_username2", nameOf(db, userName, landed->tellers[1])},
        {"auth_userno3", landed->tellers[2]},
        {"auth_username3", nameOf(db, userName, landed->tellers[2])},
        {"reason_text", KvLandingTasks::reasonText(db, ctx.shared.registry, *landed)},
        {"end_text", endText(db, serialNo, trAcdt)},
    };
    for (const auto &name : names)
        ctx.setBody(name.first, name.second);
    addDecisionRows(ctx, serialNo, trAcdt);
}
