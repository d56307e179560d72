#include "wire/KvAmount.h"
#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "KvTrades.h"
#include "KvLimitContract.h"

#include <QDateTime>
#include <QSqlQuery>

// The payment landing limits: "542007" reads the two limits in force, "542009" submits new
// ones into the approval flow; they take effect when the transaction is approved.
namespace {

const QString &kInbank = KvLimitContract::InbankAmt;
const QString &kOutbank = KvLimitContract::OutbankAmt;

void queryLimits(KvTradeContext &ctx)
{
    QSqlQuery q = ctx.db().exec(QStringLiteral("SELECT inbank_cents, outbank_cents FROM payment_limits WHERE id = 1"));
    const KvColumns cols(q);
    const bool found = q.next();
    ctx.setBody(kInbank, KvAmount::format(found ? cols.number(q, "inbank_cents") : 0));
    ctx.setBody(kOutbank, KvAmount::format(found ? cols.number(q, "outbank_cents") : 0));
}

qint64 requireAmount(KvTradeContext &ctx, const QString &field, const QString &caption)
{
    qint64 cents = 0;
    const QString text = ctx.body(field);
    if (!KvAmount::parse(text, cents))
        kvFail(KvRet::Invalid, QStringLiteral("%1必须是0到9999999999999.99之间的金额").arg(caption),
               QStringLiteral("%1=\"%2\"").arg(field, text.left(40)));
    return cents;
}

// One change of the limits waits for check and approval at a time: a second one beside it
// would be approved on its own and one of them silently undo the other. A change of the
// pending one itself (it names it as the transaction it replaces) is the way to correct it.
// The system configuration's "limit_one_pending" = "0" lets several wait side by side.
void refuseBesidePending(KvTradeContext &ctx)
{
    if (ctx.config(QStringLiteral("limit_one_pending"), QStringLiteral("1")) == QLatin1String("0"))
        return;
    const QString replacedSerial = ctx.body(QStringLiteral("org_serial_no")).trimmed();
    const QString replacedDate = ctx.body(QStringLiteral("org_tr_acdt")).trimmed();
    QSqlQuery q = ctx.db().exec(
        QStringLiteral(
            "SELECT t.serial_no, t.tr_acdt, t.stat, COALESCE(d.text, '') AS stat_text, t.maker_no FROM transactions t"
            " LEFT JOIN dict_items d ON d.dict_no = '13' AND d.code = t.stat"
            " WHERE t.tr_code = '542009' AND t.stat IN ('0', '1')"
            " AND NOT (t.serial_no = ? AND t.tr_acdt = ?) ORDER BY t.created_at, t.serial_no"),
        {replacedSerial, replacedDate});
    const KvColumns cols(q);
    if (!q.next())
        return;
    const QString status = cols.text(q, "stat_text").isEmpty() ? cols.text(q, "stat") : cols.text(q, "stat_text");
    kvFail(KvRet::State,
           QStringLiteral("已有一笔落地限额变更（流水号%1，%2）尚未完成复核和审批，请在其完成或撤销后再提交")
               .arg(cols.text(q, "serial_no"), status),
           QStringLiteral("流水号%1，会计日期%2，提交人%3")
               .arg(cols.text(q, "serial_no"), cols.text(q, "tr_acdt"), cols.text(q, "maker_no")));
}

void submitLimits(KvTradeContext &ctx)
{
    // The limits are the bank's own setting: only the platform's makers submit them.
    if (!ctx.isPlatform() || !ctx.user->hasRole(QStringLiteral("maker")))
        kvFail(KvRet::Denied, QStringLiteral("只有银行平台录入员可以设置落地限额"),
               QStringLiteral("用户%1").arg(ctx.user->userNo));
    const qint64 inbank = requireAmount(ctx, kInbank, QStringLiteral("行内落地限额"));
    const qint64 outbank = requireAmount(ctx, kOutbank, QStringLiteral("行外落地限额"));
    refuseBesidePending(ctx);
    KvFlow::submit(ctx, KvLimitContract::Submit,
                   {{kInbank, KvAmount::format(inbank)}, {kOutbank, KvAmount::format(outbank)}});
}

void applyLimits(const KvApproval &approval)
{
    const KvTxRecord &tx = approval.tx;
    qint64 inbank = -1, outbank = -1;
    for (const auto &field : approval.fields) {
        if (field.first == kInbank)
            KvAmount::parse(field.second, inbank);
        else if (field.first == kOutbank)
            KvAmount::parse(field.second, outbank);
    }
    if (inbank < 0 || outbank < 0)
        kvFail(KvRet::Fault, QStringLiteral("交易数据不完整，无法生效"), tx.serialNo);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    KvDb &db = approval.db;
    QSqlQuery q = db.exec(QStringLiteral("UPDATE payment_limits SET inbank_cents = ?, outbank_cents = ?,"
                                         " serial_no = ?, tr_acdt = ?, updated_at = ? WHERE id = 1"),
                          {inbank, outbank, tx.serialNo, tx.trAcdt, stamp});
    if (q.numRowsAffected() != 1)
        db.exec(QStringLiteral("INSERT INTO payment_limits (id, inbank_cents, outbank_cents, serial_no, tr_acdt,"
                               " updated_at) VALUES (1, ?, ?, ?, ?, ?)"),
                {inbank, outbank, tx.serialNo, tx.trAcdt, stamp});
}

} // namespace

void kvRegisterLimitTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("对外支付落地限额设置");
    // The limits are the bank's: its platform's users make, check and approve them.
    KvTradeInfo limits = KvTradeInfo::system("542009", "对外支付落地限额设置", module, KvFlowTables::Standard,
                                             KvFlowTables::standardFuncCodes("542009", "542109", "542209"));
    limits.platformOnly = true;
    registry.declare(limits);
    registry.declare(KvTradeInfo::system("542007", "对外支付落地限额查询", module));
    registry.serve(KvLimitContract::Query, queryLimits);
    registry.serve(KvLimitContract::Submit, submitLimits);
    registry.applyOnApproval(KvLimitContract::Submit, applyLimits);
}
