#include "KvLandingTasks.h"
#include "KvPayments.h"
#include "KvRuleLookups.h"
#include "KvTrades.h"

#include "flow/KvFlow.h"

#include <array>

// The companies' business trades: the ones landing rules are set for and the landing engine
// decides on. The three payments ("300001" 对外支付, "300002" 行内转账, "300003" 跨行汇款) are
// submitted by a company's maker into its own check and approval; when its approver approves
// one, the landing engine decides in that same database transaction whether it takes effect
// or waits at a landing organisation. The other business trades are declared for the rules
// only: nothing submits them here.
namespace {

void submitPayment(KvTradeContext &ctx, const QString &trCode)
{
    ctx.requireRole(QStringLiteral("maker"), QStringLiteral("您没有提交支付的权限"));
    // A payment is a company's own: the bank's staff do not pay for it.
    if (ctx.isPlatform())
        kvFail(KvRet::Denied, QStringLiteral("银行平台用户不能提交企业支付"),
               QStringLiteral("用户%1").arg(ctx.user->userNo));
    const KvPayment payment = KvPayments::read(
        ctx.db(), trCode, ctx.user->corpCode, [&ctx](const QString &name) { return ctx.body(name); }, true);
    KvFlow::submit(ctx, trCode, KvPayments::fields(payment));
}

// The stored payment, read back as it was checked at submission.
KvPayment storedPayment(const KvApproval &approval)
{
    const KvFields &fields = approval.fields;
    auto field = [&fields](const QString &name) {
        for (const auto &f : fields) {
            if (f.first == name)
                return f.second;
        }
        return QString();
    };
    return KvPayments::read(approval.db, approval.tx.trCode, approval.tx.corpCode, field, true);
}

} // namespace

void kvRegisterPaymentTrades(KvTradeRegistry &registry)
{
    // tr_code, tr_name (also the module name), attribute (the tenth character is the
    // start-amount flag; a short one reads as padded with "0"), check and approval codes (none
    // for a trade nothing submits).
    const QList<std::array<const char *, 5>> trades = {
        {"300001", "对外支付", "0000000000000000", "300101", "300201"},
        {"300002", "行内转账", "0000000000000000", "300102", "300202"},
        {"300003", "跨行汇款", "0000000001000000", "300103", "300203"},
        {"300010", "代发工资", "0000000001000000", "", ""},
        {"300011", "批量代扣", "000000000", "", ""},
        {"300020", "账户信息变更", "0000000001000000", "", ""},
    };
    for (const auto &trade : trades) {
        const QString trCode = QString::fromLatin1(trade[0]);
        const QString name = QString::fromUtf8(trade[1]);
        const QString checkCode = QString::fromLatin1(trade[3]);
        QList<KvFuncCode> funcCodes;
        if (!checkCode.isEmpty())
            funcCodes = KvFlowTables::standardFuncCodes(trCode, checkCode, QString::fromLatin1(trade[4]));
        KvTradeInfo info{
            trCode, name, name, QStringLiteral("B"), QString::fromLatin1(trade[2]), KvFlowTables::Standard, funcCodes};
        // A payment is a company's own: the bank's staff do not make or approve it.
        info.companyOnly = KvPayments::isPaymentTrade(trCode);
        registry.declare(info);
        if (!info.companyOnly)
            continue;
        registry.serve(trCode, [trCode](KvTradeContext &ctx) { submitPayment(ctx, trCode); });
        // The registry outlives every approval it serves.
        registry.applyOnApproval(trCode, [&registry](const KvApproval &approval) {
            KvLandingTasks::settle(approval.db, registry, approval.tx, storedPayment(approval));
        });
    }
}
