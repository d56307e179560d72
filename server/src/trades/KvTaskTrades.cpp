#include "KvLandingEnds.h"
#include "KvLandingTasks.h"
#include "KvStandIns.h"
#include "KvTrades.h"

#include "KvLandingTaskContract.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"

#include <QSqlQuery>

#include <algorithm>

// What is asked of a waiting landing task through a flow of its own: the company withdraws its
// payment ("300090", checked and approved by the company), a supervisor of the landing
// organisation changes who decides it ("100343", checked and approved by the bank). Each takes
// effect at its approval, if the task still waits then; one still on its way when the task
// ends is ended with it (KvLandingEnds::endPending).
namespace {

namespace C = KvLandingTaskContract;

const QString kWithdraw = QStringLiteral("withdraw");
const QString kReassign = QStringLiteral("reassign");

// The reason every request gives: one line of at most 200 characters.
QString requireReason(KvTradeContext &ctx)
{
    const QString reason = ctx.body(C::Reason).trimmed();
    if (reason.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("原因不能为空"));
    if (reason.size() > 200)
        kvFail(KvRet::Invalid, QStringLiteral("原因不能超过200个字"));
    for (const QChar c : reason) {
        if (c.unicode() < 0x20)
            kvFail(KvRet::Invalid, QStringLiteral("原因不能包含换行等控制字符"));
    }
    return reason;
}

QString whichTask(const QString &serialNo, const QString &trAcdt)
{
    return QStringLiteral("流水号%1，会计日期%2").arg(serialNo.left(40), trAcdt.left(20));
}

// The task the request names, as the user may see it: its company's users see their payment's
// task, the bank's users those of their landing organisation (and below). Refuses one that no
// longer waits, saying how it ended.
KvLandingTask requireWaitingTask(KvTradeContext &ctx, bool forCompany)
{
    const QString serialNo = ctx.body(C::OldSerialNo).trimmed(), trAcdt = ctx.body(C::OldTrAcdt).trimmed();
    if (serialNo.isEmpty() || trAcdt.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("请指定落地审批中的支付"));
    KvDb &db = ctx.db();
    QSqlQuery q = db.exec(QStringLiteral("SELECT corp_code, luodi_orgcode, state, auth_mode, auth_num, auth_userno1,"
                                         " auth_userno2, auth_userno3 FROM landing_tasks"
                                         " WHERE serial_no = ? AND tr_acdt = ?"),
                          {serialNo, trAcdt});
    const KvColumns cols(q);
    KvLandingTask task;
    const bool found = q.next();
    if (found) {
        task.serialNo = serialNo;
        task.trAcdt = trAcdt;
        task.corpCode = cols.text(q, "corp_code");
        task.landingOrgCode = cols.text(q, "luodi_orgcode");
        task.state = cols.text(q, "state");
        task.authMode = cols.text(q, "auth_mode");
        task.authNum = cols.integer(q, "auth_num");
        task.tellers = {cols.text(q, "auth_userno1"), cols.text(q, "auth_userno2"), cols.text(q, "auth_userno3")};
    }
    const bool visible = found
        && (forCompany ? !ctx.isPlatform() && task.corpCode == ctx.user->corpCode
                       : ctx.isPlatform() && ctx.user->orgCode == task.landingOrgCode);
    if (!visible)
        kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"), whichTask(serialNo, trAcdt));
    if (task.state != KvLandingTasks::Waiting)
        kvFail(KvRet::State, KvLandingEnds::whyEnded(task.state), whichTask(serialNo, trAcdt));
    // One request of a kind at a time on a task.
    if (db.exists(QStringLiteral("SELECT 1 FROM landing_task_requests r JOIN transactions t"
                                 " ON t.serial_no = r.serial_no AND t.tr_acdt = r.tr_acdt"
                                 " WHERE r.task_serial_no = ? AND r.task_tr_acdt = ? AND r.kind = ?"
                                 " AND t.stat IN ('0', '1', '3', '4') AND NOT (t.serial_no = ? AND t.tr_acdt = ?)"),
                  {serialNo, trAcdt, forCompany ? kWithdraw : kReassign,
                   ctx.body(QStringLiteral("org_serial_no")).trimmed(),
                   ctx.body(QStringLiteral("org_tr_acdt")).trimmed()}))
        kvFail(KvRet::State,
               forCompany ? QStringLiteral("该支付已有撤回申请在处理中")
                          : QStringLiteral("该落地任务已有改派申请在处理中"),
               whichTask(serialNo, trAcdt));
    return task;
}

void recordRequest(KvDb &db, const KvTxRecord &tx, const QString &kind, const KvLandingTask &task)
{
    db.exec(QStringLiteral("INSERT INTO landing_task_requests (serial_no, tr_acdt, kind, task_serial_no,"
                           " task_tr_acdt) VALUES (?, ?, ?, ?, ?)"),
            {tx.serialNo, tx.trAcdt, kind, task.serialNo, task.trAcdt});
}

QString field(const KvFields &fields, const QString &name)
{
    for (const auto &f : fields) {
        if (f.first == name)
            return f.second;
    }
    return {};
}

// The task an approved request names, claimed; refused, with the reason, when it no longer
// waits.
KvLandingTask claimForApproval(const KvApproval &approval, const QString &refusal)
{
    const QString serialNo = field(approval.fields, C::OldSerialNo), trAcdt = field(approval.fields, C::OldTrAcdt);
    std::optional<KvLandingTask> task = KvLandingTasks::claim(approval.db, serialNo, trAcdt);
    if (!task)
        kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"), whichTask(serialNo, trAcdt));
    if (task->state != KvLandingTasks::Waiting)
        kvFail(KvRet::State, refusal + KvLandingEnds::whyEnded(task->state), whichTask(serialNo, trAcdt));
    return *task;
}

// "300090": the company's maker asks to withdraw its payment waiting at its landing
// organisation.
void submitWithdrawal(KvTradeContext &ctx)
{
    if (ctx.isPlatform())
        kvFail(KvRet::Denied, QStringLiteral("银行平台用户不能撤回企业支付"));
    ctx.requireRole(QStringLiteral("maker"), QStringLiteral("您没有撤回支付的权限"));
    const KvLandingTask task = requireWaitingTask(ctx, true);
    const QString reason = requireReason(ctx);
    KvSubmitHow how;
    how.stored = [&](KvDb &db, const KvTxRecord &tx) { recordRequest(db, tx, kWithdraw, task); };
    KvFlow::submit(ctx, C::Withdrawal,
                   {{C::OldSerialNo, task.serialNo}, {C::OldTrAcdt, task.trAcdt}, {C::Reason, reason}}, how);
}

void applyWithdrawal(const KvApproval &approval)
{
    KvLandingTask task = claimForApproval(approval, QStringLiteral("撤回未生效："));
    KvLandingEnds::endTask(
        approval.db, task, KvLandingEnds::Withdrawn, C::WithdrawnStat, kWithdraw, approval.tx.makerNo,
        QStringLiteral("企业撤回：%1（撤回流水号%2）").arg(field(approval.fields, C::Reason), approval.tx.serialNo));
}

// Who decides, for the flow view: "2名柜员（T101、T102）".
QString decidersText(const KvLandingDeciders &who)
{
    QStringList named;
    for (const QString &teller : who.tellers) {
        if (!teller.isEmpty())
            named << teller;
    }
    const QString count = QStringLiteral("%1名柜员").arg(who.authNum);
    return named.isEmpty() ? count : count + QStringLiteral("（指定%1）").arg(named.join(QStringLiteral("、")));
}

// The new deciders a reassignment names, checked against the task (its mode stays): named
// tellers are different tellers of the landing organisation; by count, at least one and no
// fewer than those named; by named tellers, the number named.
KvLandingDeciders requireDeciders(KvTradeContext &ctx, const KvLandingTask &task)
{
    KvLandingDeciders who;
    who.authMode = task.authMode;
    const QString names[3] = {C::AuthUserNo1, C::AuthUserNo2, C::AuthUserNo3};
    int named = 0;
    for (const QString &name : names) {
        const QString teller = ctx.body(name).trimmed();
        if (teller.isEmpty())
            continue;
        if (std::find(who.tellers.begin(), who.tellers.end(), teller) != who.tellers.end())
            kvFail(KvRet::Invalid, QStringLiteral("指定柜员%1重复").arg(teller.left(20)));
        if (!KvStandIns::isTellerOf(ctx.db(), teller, task.landingOrgCode))
            kvFail(KvRet::Invalid, QStringLiteral("指定柜员%1不是本落地机构的柜员").arg(teller.left(20)));
        who.tellers[named++] = teller;
    }
    const QString num = ctx.body(C::AuthNum).trimmed();
    if (num.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("审批人数不能为空"));
    bool ok = false;
    who.authNum = num.toInt(&ok);
    if (task.authMode == KvRuleContract::AuthMode::ByNamedTellers) {
        if (named == 0)
            kvFail(KvRet::Invalid, QStringLiteral("指定柜员模式至少需要一名指定柜员"));
        if (!ok || who.authNum != named)
            kvFail(KvRet::Invalid, QStringLiteral("指定柜员模式的审批人数应为指定柜员的人数%1").arg(named));
        who.authNum = named;
    } else if (!ok || who.authNum < 1 || who.authNum > 99 || who.authNum < named) {
        kvFail(KvRet::Invalid, QStringLiteral("审批人数应为1到99之间、不少于指定柜员人数的整数"),
               QStringLiteral("auth_num=\"%1\"").arg(num.left(20)));
    }
    if (who.authNum == task.authNum && who.tellers == task.tellers)
        kvFail(KvRet::Invalid, QStringLiteral("改派后的审批人与原来相同"));
    return who;
}

// "100343": a supervisor of the landing organisation replaces the named tellers or the count
// of one waiting task.
void submitReassignment(KvTradeContext &ctx)
{
    ctx.requireRole(C::SupervisorRole, QStringLiteral("您没有落地改派权限"));
    const KvLandingTask task = requireWaitingTask(ctx, false);
    const KvLandingDeciders who = requireDeciders(ctx, task);
    const QString reason = requireReason(ctx);
    KvSubmitHow how;
    how.stored = [&](KvDb &db, const KvTxRecord &tx) { recordRequest(db, tx, kReassign, task); };
    KvFlow::submit(ctx, C::Reassignment,
                   {{C::OldSerialNo, task.serialNo},
                    {C::OldTrAcdt, task.trAcdt},
                    {C::AuthNum, QString::number(who.authNum)},
                    {C::AuthUserNo1, who.tellers[0]},
                    {C::AuthUserNo2, who.tellers[1]},
                    {C::AuthUserNo3, who.tellers[2]},
                    {C::Reason, reason}},
                   how);
}

// The decisions taken stay: a task the new deciders' passes already complete goes on at once.
void applyReassignment(const KvApproval &approval)
{
    KvDb &db = approval.db;
    KvLandingTask task = claimForApproval(approval, QStringLiteral("改派未生效："));
    const KvLandingDeciders before = task.deciders();
    task.authNum = field(approval.fields, C::AuthNum).toInt();
    task.tellers = {field(approval.fields, C::AuthUserNo1), field(approval.fields, C::AuthUserNo2),
                    field(approval.fields, C::AuthUserNo3)};
    QSqlQuery q = db.exec(
        QStringLiteral("UPDATE landing_tasks SET auth_num = ?, auth_userno1 = ?, auth_userno2 = ?,"
                       " auth_userno3 = ?, version = version + 1"
                       " WHERE serial_no = ? AND tr_acdt = ? AND version = ?"),
        {task.authNum, task.tellers[0], task.tellers[1], task.tellers[2], task.serialNo, task.trAcdt, task.version});
    if (q.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("落地任务已变化，请刷新后重试"), task.serialNo);
    ++task.version;
    const QString message = QStringLiteral("改派：由%1改为%2；原因：%3")
                                .arg(decidersText(before), decidersText(task.deciders()),
                                     field(approval.fields, C::Reason));
    if (KvLanding::complete(task.deciders(), KvLandingTasks::passedBy(db, task))) {
        KvLandingEnds::endTask(db, task, KvLandingTasks::Passed, KvStat::Complete, kReassign, approval.tx.makerNo,
                               message);
        return;
    }
    KvTxRecord payment;
    payment.serialNo = task.serialNo;
    payment.trAcdt = task.trAcdt;
    KvFlow::log(db, payment, kReassign, approval.tx.makerNo, KvStat::WaitLanding, message);
    // A decision on its way by a teller no longer asked would only be refused at its approval.
    KvLandingEnds::endRemovedDecisions(db, task, message);
}

// The standard flow's codes, the submitting steps opened by `roles`.
QList<KvFuncCode> funcCodes(const QString &trCode, const QString &check, const QString &approve,
                            const QStringList &roles)
{
    QList<KvFuncCode> codes = KvFlowTables::standardFuncCodes(trCode, check, approve);
    for (KvFuncCode &code : codes) {
        if (code.action == QLatin1String("submit") || code.action == QLatin1String("change")
            || code.action == QLatin1String("undo") || code.action == QLatin1String("send"))
            code.roles = roles;
    }
    return codes;
}

} // namespace

void kvRegisterTaskTrades(KvTradeRegistry &registry)
{
    KvTradeInfo withdrawal = KvTradeInfo::system(
        C::Withdrawal, QStringLiteral("落地支付撤回"), QStringLiteral("落地审批"), KvFlowTables::Standard,
        KvFlowTables::standardFuncCodes(C::Withdrawal, C::WithdrawalCheck, C::WithdrawalApprove));
    // The company's own: the bank may view it, as it views the payment.
    withdrawal.companyOnly = true;
    registry.declare(withdrawal);
    registry.serve(C::Withdrawal, submitWithdrawal);
    registry.applyOnApproval(C::Withdrawal, applyWithdrawal);

    KvTradeInfo reassignment = KvTradeInfo::system(
        C::Reassignment, QStringLiteral("落地改派"), QStringLiteral("落地审批"), KvFlowTables::Standard,
        funcCodes(C::Reassignment, C::ReassignmentCheck, C::ReassignmentApprove, {C::SupervisorRole}));
    reassignment.platformOnly = true;
    reassignment.heldByOrganisation = true;
    registry.declare(reassignment);
    registry.serve(C::Reassignment, submitReassignment);
    registry.applyOnApproval(C::Reassignment, applyReassignment);

    KvTradeInfo standIn = KvTradeInfo::system(
        C::StandIn, QStringLiteral("代理柜员设置"), QStringLiteral("落地审批"), KvFlowTables::Standard,
        funcCodes(C::StandIn, C::StandInCheck, C::StandInApprove, {QStringLiteral("teller"), C::SupervisorRole}));
    standIn.platformOnly = true;
    standIn.heldByOrganisation = true;
    registry.declare(standIn);
    registry.serve(C::StandIn, KvStandIns::submit);
    registry.applyOnApproval(C::StandIn, KvStandIns::apply);
}
