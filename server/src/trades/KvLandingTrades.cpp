#include "KvLandingDetails.h"
#include "KvLandingTasks.h"
#include "KvPayments.h"
#include "KvRuleLookups.h"
#include "KvStandIns.h"
#include "KvTrades.h"

#include "KvInboxContract.h"
#include "KvLandingContract.h"
#include "KvLandingTaskContract.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "wire/KvAmount.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QDate>
#include <QSqlQuery>

// Bank landing approval: "100329" lists the tasks that wait for a teller and the decisions
// taken at a landing organisation, "100325" records one teller's decision on a task, and
// "100334" tells before a payment is submitted whether and where it would land.
namespace {

const QString &kDecision = KvLandingContract::Decision;
// The processing screen opened on a task, from the task list and from the inbox.
const QString kProcessTask = QStringLiteral("1003251");

// At most this many rows answer one query; a wider one is refused so that it can be narrowed.
constexpr int kMaxRows = 200000;

// The statement's columns, each named as the list's field it fills (KvLandingContract::
// TaskField); TR_NAME, CRDR_FLAG, AMT and FEE_AMT are made while the rows are written. `%1` is
// the decision row joined: the latest decision on a waiting task, the decision itself in the
// list of decisions.
// The task holds all the list shows of its payment; the payment's status follows from the
// task's state (waiting "5", passed "9", refused "2"), so the list reads no transaction.
const QString kListColumns = QStringLiteral(
    "SELECT %1.order_no, %1.sub_order_no, k.serial_no, k.tr_acdt, k.tr_time,"
    " COALESCE(d.serial_no, '') AS deal_serial_no, COALESCE(d.deal_corp_no, '') AS deal_corp_no,"
    " COALESCE(d.deal_req_no, '') AS deal_req_no,"
    " CASE WHEN d.standin_no <> '' THEN d.standin_no || ' 代 ' || d.teller_no ELSE COALESCE(u.user_name, '') END"
    " AS op_username,"
    " COALESCE(d.op_time, '') AS op_time, COALESCE(d.deal_flag, '') AS deal_flag, COALESCE(d.message, '') AS message,"
    " CASE k.state WHEN 'W' THEN '5' WHEN 'P' THEN '9' WHEN 'X' THEN 'A' ELSE '2' END AS stat, k.tr_code,"
    " k.corp_code AS vlt_corp_no,"
    " COALESCE(c.corp_name, '') AS corp_cn_name, k.acno, k.cur_code, k.acname, k.amt_cents, k.opp_acno,"
    " k.opp_cur_code, k.opp_acname, k.purpose, k.postscript, k.req_no");

const QString kWaitingFrom = QStringLiteral(
    " FROM landing_tasks k LEFT JOIN companies c ON c.corp_code = k.corp_code"
    " LEFT JOIN landing_decisions d ON d.serial_no = k.last_deal_serial_no AND d.tr_acdt = k.last_deal_tr_acdt"
    " LEFT JOIN users u ON u.user_no = d.teller_no WHERE k.state = 'W'");

const QString kDecidedFrom = QStringLiteral(
    " FROM landing_decisions d JOIN landing_tasks k ON k.serial_no = d.task_serial_no AND k.tr_acdt = d.task_tr_acdt"
    " LEFT JOIN companies c ON c.corp_code = k.corp_code"
    " LEFT JOIN users u ON u.user_no = d.teller_no WHERE d.effective = 1");

// A date condition: empty, or a date as "yyyyMMdd".
QString dateFilter(KvTradeContext &ctx, const QString &name, const QString &caption)
{
    const QString value = ctx.body(name).trimmed();
    if (!value.isEmpty() && !QDate::fromString(value, QStringLiteral("yyyyMMdd")).isValid())
        kvFail(KvRet::Invalid, QStringLiteral("%1应为yyyyMMdd格式的日期").arg(caption),
               QStringLiteral("%1=\"%2\"").arg(name, value.left(20)));
    return value;
}

// An amount condition in cents: 0 when empty or zero (no condition).
qint64 amountFilter(KvTradeContext &ctx, const QString &name, const QString &caption)
{
    const QString value = ctx.body(name).trimmed();
    qint64 cents = 0;
    if (!value.isEmpty() && !KvAmount::parse(value, cents))
        kvFail(KvRet::Invalid, QStringLiteral("%1应为0到9999999999999.99之间的金额").arg(caption),
               QStringLiteral("%1=\"%2\"").arg(name, value.left(40)));
    return cents;
}

// "100329": qry_type "0" lists the tasks that wait for the user, "1" the decisions taken. A
// teller sees the tasks waiting for its own decision at its landing organisation (a named
// teller of a mode "2" task, any teller of the organisation for mode "1", in both cases one
// who has not decided it yet) and the decisions taken there. A supervisor who is no teller
// sees every task waiting at its landing organisation (to reassign one; it decides none) and
// the decisions taken there. A company user sees its own company's payments: those waiting at
// their landing organisation, and the decisions on them.
void queryTasks(KvTradeContext &ctx)
{
    const QString qryType = ctx.body(KvLandingContract::QryType).trimmed();
    if (qryType != KvLandingContract::QueryOf::Waiting && qryType != KvLandingContract::QueryOf::Decided)
        kvFail(KvRet::Invalid, QStringLiteral("查询类型应为0（待落地审批）或1（落地审批记录）"),
               QStringLiteral("qry_type=\"%1\"").arg(qryType.left(20)));
    const bool waiting = qryType == KvLandingContract::QueryOf::Waiting;
    const KvUser &user = *ctx.user;
    const bool platform = ctx.isPlatform();
    const bool teller = user.hasRole(QStringLiteral("teller"));
    if (platform && !teller && !user.hasRole(KvLandingTaskContract::SupervisorRole))
        kvFail(KvRet::Denied, QStringLiteral("您没有落地审批权限"), QStringLiteral("用户%1").arg(user.userNo));

    QString where;
    QVariantList values;
    auto condition = [&](const QString &sql, const QVariantList &bound) {
        where += QStringLiteral(" AND ") + sql;
        values << bound;
    };
    if (!platform) {
        condition(QStringLiteral("k.corp_code = ?"), {KvRuleLookups::requireCompany(ctx, user.corpCode).code});
    } else if (waiting && teller) {
        where += QStringLiteral(" AND ")
            + KvLandingTasks::waitingForTeller(user.orgCode, user.userNo, ctx.accountingDate(), values);
    } else if (waiting) {
        condition(QStringLiteral("k.luodi_orgcode = ?"), {user.orgCode});
    } else {
        condition(QStringLiteral("d.luodi_orgcode = ?"), {user.orgCode});
    }

    const QString corp = ctx.body(KvLandingContract::VltCorpNo).trimmed();
    if (!KvRuleLookups::meansAllCompanies(corp))
        condition(QStringLiteral("k.corp_code = ?"), {KvRuleLookups::requireCompany(ctx, corp).code});
    if (const QString from = dateFilter(ctx, KvLandingContract::StartDate, QStringLiteral("交易开始日期"));
        !from.isEmpty())
        condition(QStringLiteral("k.tr_acdt >= ?"), {from});
    if (const QString to = dateFilter(ctx, KvLandingContract::EndDate, QStringLiteral("交易结束日期")); !to.isEmpty())
        condition(QStringLiteral("k.tr_acdt <= ?"), {to});
    if (const QString serial = ctx.body(KvLandingContract::SerialNo).trimmed(); !serial.isEmpty())
        condition(QStringLiteral("k.serial_no = ?"), {serial});
    if (const QString trCode = ctx.body(KvLandingContract::TrCode).trimmed(); !trCode.isEmpty())
        condition(QStringLiteral("k.tr_code = ?"), {trCode});
    // Zero is what an amount edit holds when nothing is typed: no condition.
    if (const qint64 low = amountFilter(ctx, KvLandingContract::StartAmt, QStringLiteral("交易起始金额")); low > 0)
        condition(QStringLiteral("k.amt_cents >= ?"), {low});
    if (const qint64 high = amountFilter(ctx, KvLandingContract::EndAmt, QStringLiteral("交易截止金额")); high > 0)
        condition(QStringLiteral("k.amt_cents <= ?"), {high});

    // Waiting tasks oldest first, as they are to be worked through; decisions newest first.
    const QString select = waiting ? kListColumns.arg(QLatin1Char('k')) + kWaitingFrom
                                   : kListColumns.arg(QLatin1Char('d')) + kDecidedFrom;
    const QString order = waiting ? QStringLiteral("k.tr_acdt, k.serial_no")
                                  : QStringLiteral("d.op_time DESC, d.serial_no DESC, d.tr_acdt DESC");
    KvPage page;
    page.limit = kMaxRows + 1;
    QSqlQuery q = ctx.db().exec(kvPagedSql(select + where, order, page, values), values);

    const KvTradeRegistry &registry = ctx.shared.registry;
    const QString debit = QStringLiteral("D"), noFee = QStringLiteral("0.00");
    QHash<QString, QString> tradeNames;
    namespace F = KvLandingContract::TaskField;
    const QStringList &fields = KvLandingContract::taskFields();
    KvRowWriter rows(ctx.answer, fields);
    // The column behind each field, found once; -1 for the fields made here.
    const KvColumns cols(q);
    const QStringList made = {F::TrName, F::CrdrFlag, F::Amt, F::FeeAmt};
    QList<int> columnOf;
    for (const QString &field : fields)
        columnOf << (made.contains(field) ? -1 : cols.at(field));
    const int trCodeColumn = cols.at(QStringLiteral("tr_code")), centsColumn = cols.at(QStringLiteral("amt_cents"));
    const qsizetype trName = fields.indexOf(F::TrName), crdrFlag = fields.indexOf(F::CrdrFlag),
                    amt = fields.indexOf(F::Amt), feeAmt = fields.indexOf(F::FeeAmt);
    QStringList row;
    int count = 0;
    while (q.next()) {
        if (++count > kMaxRows)
            kvFail(KvRet::Invalid, QStringLiteral("查询结果超过%1条，请缩小查询条件").arg(kMaxRows));
        row.clear();
        for (int column : std::as_const(columnOf))
            row << (column < 0 ? QString() : q.value(column).toString());
        const QString trCode = q.value(trCodeColumn).toString();
        auto name = tradeNames.constFind(trCode);
        if (name == tradeNames.constEnd()) {
            const KvTradeInfo *trade = registry.trade(trCode);
            name = tradeNames.insert(trCode, trade ? trade->trName : QString());
        }
        row[trName] = *name;
        row[crdrFlag] = debit;
        row[amt] = KvAmount::format(q.value(centsColumn).toLongLong());
        row[feeAmt] = noFee;
        rows.add(row);
    }
    ctx.setBody(QStringLiteral("total_cnt"), QString::number(count));
}

// Whose decision it is, as its voucher prints it: the teller, and the stand-in who decided in
// the teller's name (empty when the teller decided).
void answerDecider(KvTradeContext &ctx, const KvLandingDeal &deal)
{
    ctx.setBody(QString::fromLatin1(KvLandingContract::DecisionField::TellerNo), deal.tellerNo);
    ctx.setBody(QString::fromLatin1(KvLandingContract::DecisionField::StandInNo), deal.standInNo);
}

KvFields decisionFields(const KvLandingDeal &deal)
{
    return {{KvLandingContract::OldSerialNo, deal.taskSerialNo}, {KvLandingContract::OldTrAcdt, deal.taskTrAcdt},
            {KvLandingContract::OldOrderNo, deal.orderNo},       {KvLandingContract::OldSubOrderNo, deal.subOrderNo},
            {KvLandingContract::DealFlag, deal.dealFlag},        {KvLandingContract::Message, deal.message}};
}

// "100325": one teller's decision on one task, a transaction of the teller's (platform)
// company. By default it counts at once; with the setting decision_flow "1" it is checked and
// approved first ("100326", "100327") and counts when approved. Either way the task must wait
// at the step the decision names for this teller, who decides it once; the task is claimed
// before it is read, so of two last decisions at once exactly one is taken.
void decide(KvTradeContext &ctx)
{
    ctx.requireRole(QStringLiteral("teller"), QStringLiteral("您没有落地审批权限"));
    if (!ctx.isPlatform())
        kvFail(KvRet::Denied, QStringLiteral("您没有落地审批权限"), QStringLiteral("用户%1").arg(ctx.user->userNo));
    KvLandingDeal deal;
    deal.taskSerialNo = ctx.body(KvLandingContract::OldSerialNo).trimmed();
    deal.taskTrAcdt = ctx.body(KvLandingContract::OldTrAcdt).trimmed();
    deal.orderNo = ctx.body(KvLandingContract::OldOrderNo).trimmed();
    deal.subOrderNo = ctx.body(KvLandingContract::OldSubOrderNo).trimmed();
    deal.dealFlag = ctx.body(KvLandingContract::DealFlag).trimmed();
    deal.message = ctx.body(KvLandingContract::Message).trimmed();
    deal.tellerNo = ctx.user->userNo;
    if (deal.taskSerialNo.isEmpty() || deal.taskTrAcdt.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("请指定需要落地审批的交易"));
    if (deal.dealFlag != KvLandingContract::Deal::Pass && deal.dealFlag != KvLandingContract::Deal::Refuse)
        kvFail(KvRet::Invalid, QStringLiteral("处理类型应为1（同意）或2（拒绝）"),
               QStringLiteral("deal_flag=\"%1\"").arg(deal.dealFlag.left(20)));
    if (deal.message.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("处理意见不能为空"));
    if (deal.message.size() > 200)
        kvFail(KvRet::Invalid, QStringLiteral("处理意见不能超过200个字"));
    for (const QChar c : deal.message) {
        if (c.unicode() < 0x20)
            kvFail(KvRet::Invalid, QStringLiteral("处理意见不能包含换行等控制字符"));
    }

    const bool checked = ctx.config(QStringLiteral("decision_flow")) == QLatin1String("1");
    QString paymentStat;
    KvSubmitHow how;
    how.flowNo = checked ? KvFlowTables::LandingDecisionChecked : KvFlowTables::LandingDecision;
    how.stored = [&](KvDb &db, const KvTxRecord &tx) {
        deal.serialNo = tx.serialNo;
        deal.trAcdt = tx.trAcdt;
        deal.dealCorpNo = tx.corpCode;
        deal.dealReqNo = tx.reqNo;
        std::optional<KvLandingTask> task = KvLandingTasks::claim(db, deal.taskSerialNo, deal.taskTrAcdt);
        if (!task)
            kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"),
                   QStringLiteral("流水号%1，会计日期%2").arg(deal.taskSerialNo.left(40), deal.taskTrAcdt.left(20)));
        // A stand-in decides in the name of the absent named teller it stands in for.
        if (const QString absent = KvStandIns::absentFor(db, *task, deal.tellerNo, ctx.accountingDate());
            !absent.isEmpty()) {
            deal.standInNo = deal.tellerNo;
            deal.tellerNo = absent;
        }
        KvLandingTasks::requireWaitingFor(db, *task, deal, ctx.user->orgCode);
        KvLandingTasks::record(db, deal, task->landingOrgCode);
        paymentStat = checked ? KvStat::WaitLanding : KvLandingTasks::apply(db, *task, deal);
    };
    KvFlow::submit(ctx, kDecision, decisionFields(deal), how);
    ctx.setBody(KvLandingContract::OldSerialNo, deal.taskSerialNo);
    ctx.setBody(QStringLiteral("old_stat"), paymentStat);
    answerDecider(ctx, deal);
}

// A decision that went through its check and approval counts now, if its task still waits
// for it; otherwise the approval is refused and the decision keeps waiting for it (its
// approver may return it).
void applyDecision(const KvApproval &approval)
{
    KvDb &db = approval.db;
    const KvTxRecord &tx = approval.tx;
    try {
        const std::optional<KvLandingDeal> deal = KvLandingTasks::deal(db, tx.serialNo, tx.trAcdt);
        if (!deal)
            kvFail(KvRet::Fault, QStringLiteral("落地审批记录不存在"), tx.serialNo);
        std::optional<KvLandingTask> task = KvLandingTasks::claim(db, deal->taskSerialNo, deal->taskTrAcdt);
        if (!task)
            kvFail(KvRet::NotFound, QStringLiteral("落地任务不存在"), deal->taskSerialNo);
        KvLandingTasks::requireWaitingFor(db, *task, *deal, tx.orgCode);
        KvLandingTasks::apply(db, *task, *deal);
    } catch (KvTradeError &e) {
        e.text = QStringLiteral("本次落地审批未生效：") + e.text;
        throw;
    }
}

// Every step on a decision answers the payment it decides and the payment's status, as the
// processing screen shows them.
void answerDecisionStep(KvTradeContext &ctx, const KvTxRecord &tx)
{
    const std::optional<KvLandingDeal> deal = KvLandingTasks::deal(ctx.db(), tx.serialNo, tx.trAcdt);
    if (!deal)
        return;
    KvTxRecord payment;
    payment.serialNo = deal->taskSerialNo;
    payment.trAcdt = deal->taskTrAcdt;
    ctx.setBody(KvLandingContract::OldSerialNo, deal->taskSerialNo);
    ctx.setBody(QStringLiteral("old_stat"), KvFlow::currentStat(ctx.db(), payment));
    answerDecider(ctx, *deal);
}

// A teller's inbox offers the tasks waiting for the teller's decision, as "100329" lists them,
// each opened by the processing screen; the row is the payment's own transaction.
std::optional<KvInboxWork> waitingTasks(KvTradeContext &ctx)
{
    const KvUser &user = *ctx.user;
    if (!ctx.isPlatform() || !user.hasRole(QStringLiteral("teller")))
        return std::nullopt;
    KvInboxWork work;
    // Driven by the tasks at the teller's organisation (their index), each payment then found
    // by its key; never a pass over every transaction.
    work.where = QStringLiteral(
                     "(t.serial_no, t.tr_acdt) IN (SELECT k.serial_no, k.tr_acdt FROM landing_tasks k WHERE ")
        + KvLandingTasks::waitingForTeller(user.orgCode, user.userNo, ctx.accountingDate(), work.values)
        + QLatin1Char(')');
    work.action = KvInboxContract::Decide;
    work.funcCode = kProcessTask;
    return work;
}

// "100334": whether a payment of the user's company (a platform user names the company in
// vlt_corp_no) would land if it were approved now, why, where and for whom. Only what landing
// depends on is checked; the payee may still be missing.
void whichRuleLands(KvTradeContext &ctx)
{
    const QString named = ctx.body(KvLandingContract::VltCorpNo).trimmed();
    QString corpCode = ctx.user->corpCode;
    if (ctx.isPlatform() && KvRuleLookups::meansAllCompanies(named))
        kvFail(KvRet::Invalid, QStringLiteral("企业不能为空"));
    if (!KvRuleLookups::meansAllCompanies(named))
        corpCode = named;
    const KvRuleLookups::Company company = KvRuleLookups::requireCompany(ctx, corpCode);
    const KvPayment payment = KvPayments::read(
        ctx.db(), ctx.body(KvLandingContract::TrCode).trimmed(), company.code,
        [&ctx](const QString &name) { return ctx.body(name); }, false);
    const KvTradeRegistry &registry = ctx.shared.registry;
    const KvLandingDecision d = KvLandingTasks::evaluate(ctx.db(), KvPayments::forLanding(payment, registry));
    QString reason, reasonText;
    if (d.lands) {
        reason = KvLandingTasks::reasonKey(d);
        reasonText = KvLandingTasks::reasonText(ctx.db(), registry, d);
    } else if (d.noLandingOrganisation) {
        reasonText = QStringLiteral("已达%1，但没有可落地的机构，不落地")
                         .arg(KvLandingTasks::reasonText(ctx.db(), registry, d));
    } else {
        reasonText = QStringLiteral("没有适用的落地规则，金额未达落地限额，不落地");
    }
    KvDb &db = ctx.db();
    auto nameOf = [&db](const QString &sql, const QString &code) {
        return code.isEmpty() ? QString() : db.scalar(sql, {code}).toString();
    };
    const QString userName = QStringLiteral("SELECT user_name FROM users WHERE user_no = ?");
    namespace H = KvLandingContract::Hint;
    const QList<QPair<QString, QString>> fields = {
        {H::Land, d.lands ? QStringLiteral("1") : QStringLiteral("0")},
        {H::Reason, reason},
        {H::ReasonText, reasonText},
        {H::PayType, payment.payType},
        {H::LandingOrgCode, d.landingOrgCode},
        {H::LandingOrgName,
         nameOf(QStringLiteral("SELECT org_name FROM organisations WHERE org_code = ?"), d.landingOrgCode)},
        {H::AuthMode, d.authMode},
        {H::AuthNum, d.lands ? QString::number(d.authNum) : QString()},
    };
    for (const auto &field : fields)
        ctx.setBody(field.first, field.second);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        ctx.setBody(QLatin1String(H::AuthUserNo) + n, d.tellers[i]);
        ctx.setBody(QLatin1String(H::AuthUserName) + n, nameOf(userName, d.tellers[i]));
    }
}

} // namespace

void kvRegisterLandingTrades(KvTradeRegistry &registry)
{
    registry.addFlow(KvFlowTables::landingDecision());
    registry.addFlow(KvFlowTables::landingDecisionChecked());
    const QString module = QStringLiteral("落地审批");
    // The list opens the processing screen as "1003251"; it prints the decision's voucher, the
    // list's own code does not. The landing organisation's tellers make the decisions.
    const QStringList tellers = {QStringLiteral("teller")};
    KvTradeInfo decision = KvTradeInfo::system("100325", "落地审批", module, KvFlowTables::LandingDecisionChecked,
                                               {
                                                   {"100325", "submit", false, tellers},
                                                   {kProcessTask, "", true, tellers, "处理", "100325"},
                                                   {"100326", "check", false},
                                                   {"100327", "approve", true},
                                                   {"100325E", "change", false, tellers},
                                                   {"100325U", "undo", false, tellers},
                                                   {"100325S", "send", false, tellers},
                                                   {"100325V", "view", true},
                                               });
    // A decision, and its screen data file, belong to its landing organisation.
    decision.heldByOrganisation = true;
    registry.declare(decision);
    // The bank's tellers and supervisors query the tasks at their organisation, a company's
    // users their own.
    KvTradeInfo query = KvTradeInfo::system("100329", "落地审批查询", module);
    query.platformRoles = {QStringLiteral("teller"), KvLandingTaskContract::SupervisorRole};
    registry.declare(query);
    registry.declare(KvTradeInfo::system("100334", "落地预判", module));
    // What the processing screen shows of the task it decides, read from the server.
    registry.declare(KvTradeInfo::system("100335", "落地任务详情", module));
    registry.serve(KvLandingContract::Tasks, queryTasks);
    registry.serve(kDecision, decide);
    registry.applyOnApproval(kDecision, applyDecision);
    registry.answerSteps(kDecision, answerDecisionStep);
    registry.serve(KvLandingContract::WhichRuleLands, whichRuleLands);
    registry.serve(KvLandingContract::TaskDetails, KvLandingDetails::answer);
    registry.addInboxSource(waitingTasks);
}
