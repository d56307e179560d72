/*
 * Keeps the life of a landing task, from its creation to the decisions taken on it. settle records
 * an approved payment and runs evaluate, which gathers the rules of the company and of its
 * organisation chain, the limits and the landing chain for KvLanding::decide. When the payment
 * lands, settle moves it to waiting for landing and inserts the task with a snapshot of the
 * decision. A decision then goes through claim, requireWaitingFor and record; later, apply makes
 * it effective, recounts the passes and may end the task and its payment. waitingForTeller builds
 * the SQL filter for the tasks a teller may see, landedBy and deal read stored rows back, and
 * every task row carries a version that the writers bump and check.
 */
#include "KvLandingTasks.h"
#include "KvLandingEnds.h"

#include <algorithm>

#include "flow/KvFlow.h"
#include "KvRuleBatch.h"
#include "KvStandIns.h"
#include "storage/KvColumns.h"
#include "storage/KvConfig.h"
#include "storage/KvOrgTree.h"
#include "storage/KvRates.h"
#include "wire/KvAmount.h"

#include <QDateTime>
#include <QStringList>
#include <QSqlQuery>
#include <QtDebug>

namespace {

// Same yyyyMMddHHmmss text form as the stored timestamps, so stamps compare as strings.
QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The text stored in landing_tasks.reason; None has no code and is stored as an empty string.
QString reasonCode(KvLandingDecision::Reason reason)
{
    switch (reason) {
    case KvLandingDecision::Reason::Rule:
        return QStringLiteral("rule");
    case KvLandingDecision::Reason::InbankLimit:
        return QStringLiteral("inbank_limit");
    case KvLandingDecision::Reason::OutbankLimit:
        return QStringLiteral("outbank_limit");
    case KvLandingDecision::Reason::None:
        break;
    }
    return {};
}

// Inverse of reasonCode: any unknown text, empty included, reads back as None.
KvLandingDecision::Reason reasonOf(const QString &code)
{
    if (code == QLatin1String("rule"))
        return KvLandingDecision::Reason::Rule;
    if (code == QLatin1String("inbank_limit"))
        return KvLandingDecision::Reason::InbankLimit;
    if (code == QLatin1String("outbank_limit"))
        return KvLandingDecision::Reason::OutbankLimit;
    return KvLandingDecision::Reason::None;
}

// Who decides, for people: "1名柜员", "2名柜员（含指定柜员T101）" or "指定柜员T101、T102".
QString deciders(const KvLandingDeciders &who)
{
    // In ByNamedTellers mode only the named list is shown. Otherwise the count is shown, with the
    // named tellers in brackets when any slot is filled. Empty slots are skipped, so tellers
    // {"T101", "", ""} with count 2 give "2名柜员（含指定柜员T101）".
    QStringList named;
    for (const QString &teller : who.tellers) {
        if (!teller.isEmpty())
            named << teller;
    }
    if (who.authMode == KvRuleContract::AuthMode::ByNamedTellers)
        return QStringLiteral("指定柜员%1").arg(named.join(QStringLiteral("、")));
    const QString count = QStringLiteral("%1名柜员").arg(who.authNum);
    return named.isEmpty() ? count : count + QStringLiteral("（含指定柜员%1）").arg(named.join(QStringLiteral("、")));
}

// Tellers for people: "郑柜员（T101）、钱柜员（T102）".
QString tellerNames(KvDb &db, const QStringList &tellers)
{
    // One users lookup per teller; a teller without a name is shown by number alone.
    QStringList names;
    for (const QString &teller : tellers) {
        const QString name = db.scalar(QStringLiteral("SELECT user_name FROM users WHERE user_no = ?"), {teller})
                                 .toString();
        names << (name.isEmpty() ? teller : QStringLiteral("%1（%2）").arg(name, teller));
    }
    return names.join(QStringLiteral("、"));
}

QString ruleOwnerText(const KvLandingRule &rule)
{
    return rule.owner == KvLanding::Owner::Company ? QStringLiteral("企业规则") : QStringLiteral("银行规则");
}

// Who took the decision: the stand-in, or the teller itself.
const QString &actor(const KvLandingDeal &deal)
{
    // Returns a reference into deal, so it is only valid while that deal lives.
    return deal.standInNo.isEmpty() ? deal.tellerNo : deal.standInNo;
}

// The named tellers of a rule or task row, auth_userno1 to auth_userno3.
std::array<QString, 3> tellersOf(const QSqlQuery &q, const KvColumns &cols)
{
    return {cols.text(q, "auth_userno1"), cols.text(q, "auth_userno2"), cols.text(q, "auth_userno3")};
}

// Column list for claim's SELECT; every name that claim reads must appear here.
const QString kTaskColumns = QStringLiteral(
    "serial_no, tr_acdt, corp_code, tr_code, luodi_orgcode, auth_mode, auth_num, auth_userno1, auth_userno2,"
    " auth_userno3, order_no, sub_order_no, state, passed, version");

// A complete SELECT … FROM landing_rules with no WHERE clause. evaluate appends one condition per
// UNION ALL branch, and ruleSelect hands the same text to other callers.
const QString kRuleColumns = QStringLiteral(
    "SELECT rule_id, luodi_type, org_code, vlt_corp_no, tr_code, pay_type, acno, cur_code, luodi_orgcode,"
    " amt_cents, auth_mode, auth_num, auth_userno1, auth_userno2, auth_userno3, set_by FROM landing_rules");

} // namespace

KvLandingDecision KvLandingTasks::evaluate(KvDb &db, const KvLandingPayment &payment)
{
    // Works on a copy, so filling in the chain and the base amount leaves the caller's payment as
    // it was.
    KvLandingPayment p = payment;
    const KvOrgTree tree = KvOrgTree::load(db);
    p.orgChain = orgChain(tree, p.orgCode);
    // The amount is converted to base-currency cents at the rate of the current accounting date.
    p.baseCents = KvRates::toBaseCents(db, p.curCode, p.amtCents, KvConfig::accountingDate(db));

    // The company's own rules (a company has a few), and the rules for every company of its
    // organisation and of each one above it (an organisation has a few): lookups in the rule
    // indexes, one per organisation of the chain; the engine sorts out the rest. Plain lookups
    // joined rather than one "IN": SQLite builds a temporary table for each IN list, which
    // costs more than the search.
    QString sql = kRuleColumns + QStringLiteral(" WHERE vlt_corp_no = ?");
    QVariantList values{p.corpCode};
    for (const QString &org : std::as_const(p.orgChain)) {
        // One branch per organisation in the chain, each with the StoredAll marker as the company.
        // A chain of three organisations gives four branches and seven bound values.
        sql += QStringLiteral(" UNION ALL ") + kRuleColumns + QStringLiteral(" WHERE org_code = ? AND vlt_corp_no = ?");
        values << org << KvRuleContract::StoredAll;
    }
    QSqlQuery q = db.exec(sql, values);
    const KvColumns cols(q);
    QList<KvLandingRule> rules;
    while (q.next())
        rules.append(ruleFrom(q, cols));
    // Every collected rule, the limits and the landing organisations at or above the payer's
    // organisation go to KvLanding::decide, which chooses the outcome.
    return KvLanding::decide(p, rules, limits(db), landingChain(tree, p.orgCode));
}

// Each column of kRuleColumns is read by name, so the query must carry all of them.
KvLandingRule KvLandingTasks::ruleFrom(const QSqlQuery &q, const KvColumns &cols)
{
    KvLandingRule r;
    r.id = cols.number(q, "rule_id");
    r.landingType = cols.text(q, "luodi_type");
    r.orgCode = cols.text(q, "org_code");
    r.corpCode = cols.text(q, "vlt_corp_no");
    r.trCode = cols.text(q, "tr_code");
    r.payType = cols.text(q, "pay_type");
    r.acno = cols.text(q, "acno");
    r.curCode = cols.text(q, "cur_code");
    r.landingOrgCode = cols.text(q, "luodi_orgcode");
    r.startCents = cols.number(q, "amt_cents");
    r.authMode = cols.text(q, "auth_mode");
    r.authNum = cols.integer(q, "auth_num");
    r.tellers = tellersOf(q, cols);
    r.owner = KvLanding::ownerOf(cols.text(q, "set_by"));
    return r;
}

const QString &KvLandingTasks::ruleSelect()
{
    return kRuleColumns;
}

KvLandingLimits KvLandingTasks::limits(KvDb &db)
{
    KvLandingLimits limits;
    // The limits live in a single row with id 1; if that row is missing, the default-constructed
    // KvLandingLimits is returned.
    QSqlQuery l = db.exec(QStringLiteral("SELECT inbank_cents, outbank_cents FROM payment_limits WHERE id = 1"));
    const KvColumns limitCols(l);
    if (l.next())
        limits = {limitCols.number(l, "inbank_cents"), limitCols.number(l, "outbank_cents")};
    return limits;
}

QStringList KvLandingTasks::orgChain(const KvOrgTree &tree, const QString &orgCode)
{
    QStringList chain;
    for (const KvOrganisation *org : tree.atOrAbove(orgCode))
        chain << org->code;
    // An organisation missing from the tree still yields a one-element chain of its own code, so
    // the rule query keeps a branch for it.
    if (chain.isEmpty())
        chain << orgCode;
    return chain;
}

// Unlike orgChain there is no fallback here, so an organisation with no landing organisation at or
// above it gives an empty list.
QStringList KvLandingTasks::landingChain(const KvOrgTree &tree, const QString &orgCode)
{
    QStringList landing;
    for (const KvOrganisation *org : tree.landingAtOrAbove(orgCode))
        landing << org->code;
    return landing;
}

// Builds a KvRuleNames for a single text; the overload below serves callers that reuse one
// KvRuleNames across many decisions.
QString KvLandingTasks::reasonText(KvDb &db, const KvTradeRegistry &registry, const KvLandingDecision &d)
{
    KvRuleNames names(db, registry);
    return reasonText(names, d);
}

QString KvLandingTasks::reasonText(KvRuleNames &names, const KvLandingDecision &d)
{
    QString text;
    switch (d.reason) {
    case KvLandingDecision::Reason::Rule:
        text = QStringLiteral("%1（%2）").arg(ruleOwnerText(d.rule), names.describe(d.rule, true));
        break;
    case KvLandingDecision::Reason::InbankLimit:
        text = QStringLiteral("行内落地限额%1").arg(KvAmount::format(d.limitCents));
        break;
    case KvLandingDecision::Reason::OutbankLimit:
        text = QStringLiteral("行外落地限额%1").arg(KvAmount::format(d.limitCents));
        break;
    case KvLandingDecision::Reason::None:
        return {};
    }
    // The missing-rate note is added whatever the landing reason.
    if (d.noRate)
        text += QStringLiteral("；无该币种汇率，按落地处理");
    return text;
}

// A key for grouping tasks by why they landed. It is empty when the payment does not land and a
// single shared "limit" for both limits. For a rule it is the owner plus d.rule.describe(), which
// is not the names-based text of reasonText.
QString KvLandingTasks::reasonKey(const KvLandingDecision &d)
{
    if (!d.lands)
        return {};
    if (d.reason != KvLandingDecision::Reason::Rule)
        return QStringLiteral("limit");
    return QStringLiteral("%1（%2）").arg(ruleOwnerText(d.rule), d.rule.describe());
}

// Rebuilds the decision from the task row's snapshot columns, so it shows why the payment landed
// at settle time even if the rule has since changed or gone. The landing organisation, mode, count
// and tellers go both into the decision and into its copy of the rule. Returns nullopt when no
// task exists.
std::optional<KvLandingDecision> KvLandingTasks::landedBy(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT reason, limit_cents, rule_id, luodi_type, rule_org_code, rule_corp_no,"
                       " rule_tr_code, rule_pay_type, rule_acno, rule_cur_code, rule_amt_cents,"
                       " luodi_orgcode, auth_mode, auth_num, auth_userno1, auth_userno2, auth_userno3,"
                       " rule_set_by, no_rate FROM landing_tasks WHERE serial_no = ? AND tr_acdt = ?"),
        {serialNo, trAcdt});
    const KvColumns cols(q);
    if (!q.next())
        return std::nullopt;
    KvLandingDecision d;
    d.lands = true;
    d.reason = reasonOf(cols.text(q, "reason"));
    d.limitCents = cols.number(q, "limit_cents");
    KvLandingRule &r = d.rule;
    r.id = cols.number(q, "rule_id");
    r.landingType = cols.text(q, "luodi_type");
    r.orgCode = cols.text(q, "rule_org_code");
    r.corpCode = cols.text(q, "rule_corp_no");
    r.trCode = cols.text(q, "rule_tr_code");
    r.payType = cols.text(q, "rule_pay_type");
    r.acno = cols.text(q, "rule_acno");
    r.curCode = cols.text(q, "rule_cur_code");
    r.startCents = cols.number(q, "rule_amt_cents");
    d.landingOrgCode = r.landingOrgCode = cols.text(q, "luodi_orgcode");
    d.authMode = r.authMode = cols.text(q, "auth_mode");
    d.authNum = r.authNum = cols.integer(q, "auth_num");
    d.tellers = r.tellers = tellersOf(q, cols);
    r.owner = KvLanding::ownerOf(cols.text(q, "rule_set_by"));
    d.noRate = cols.integer(q, "no_rate") != 0;
    return d;
}

void KvLandingTasks::settle(KvDb &db, const KvTradeRegistry &registry, const KvTxRecord &tx, const KvPayment &payment)
{
    // What was approved, kept apart from the flow's rows, so that the payments of a stretch of
    // days can be read again in one pass (the impact of a rule batch).
    db.exec(QStringLiteral("INSERT INTO approved_payments (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code,"
                           " pay_type, acno, cur_code, acname, amt_cents, opp_acno, opp_acname, opp_cur_code,"
                           " opp_bank_name, purpose, postscript) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                           " ?, ?)"),
            {tx.serialNo, tx.trAcdt, tx.trTime, tx.reqNo, payment.trCode, payment.corpCode, payment.payType,
             payment.acno, payment.curCode, payment.acname, payment.amtCents, payment.oppAcno, payment.oppAcname,
             payment.oppCurCode, payment.oppBankName, payment.purpose, payment.postscript});
    // Evaluated after the approved_payments row is inserted. A payment that does not land returns
    // with its status left as the caller set it.
    const KvLandingDecision d = evaluate(db, KvPayments::forLanding(payment, registry));
    if (!d.lands) {
        // Only this case is logged; a payment that matches no rule and no limit returns silently.
        if (d.noLandingOrganisation) {
            // Nowhere to wait: it takes effect, and the log says why it did not land.
            const QString why = QStringLiteral("已达%1，但机构%2及其上级机构中没有落地机构，未落地")
                                    .arg(reasonText(db, registry, d), payment.orgCode);
            qWarning().noquote() << "payment" << tx.serialNo << tx.trAcdt << why;
            KvFlow::log(db, tx, QStringLiteral("land"), QString(), KvStat::Complete, why);
        }
        return;
    }
    const QString stamp = nowStamp();
    // The payment must still be complete. It also gets LandingOrder and LandingSubOrder, which
    // requireWaitingFor later compares against each decision's order numbers.
    QSqlQuery moved = db.exec(
        QStringLiteral("UPDATE transactions SET stat = ?, order_no = ?, sub_order_no = ?,"
                       " updated_at = ? WHERE serial_no = ? AND tr_acdt = ? AND stat = ?"),
        {KvStat::WaitLanding, LandingOrder, LandingSubOrder, stamp, tx.serialNo, tx.trAcdt, KvStat::Complete});
    if (moved.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("交易状态已变化，请刷新后重试"), tx.serialNo);
    const KvLandingRule &r = d.rule;
    // For a limit landing, rule_id and rule_amt_cents are written as 0 and rule_set_by as the
    // bank. The other rule columns take whatever decide left in d.rule.
    const bool byRule = d.reason == KvLandingDecision::Reason::Rule;
    // The task starts waiting, with passed 0, version 0, no last decision and an empty done_at.
    // landed_at is now, landed_day and landed_month are its first 8 and 6 characters for the
    // statistics, and landed_acdt is the accounting date that expireOverdue counts from. The value
    // list must stay in column order.
    db.exec(
        QStringLiteral(
            "INSERT INTO landing_tasks (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code, org_code, pay_type, "
            "acno, cur_code,"
            " acname, amt_cents, opp_acno, opp_acname, opp_cur_code, opp_bank_name, purpose, postscript, reason,"
            " limit_cents, rule_id, luodi_type, rule_org_code, rule_corp_no, rule_tr_code, rule_pay_type,"
            " rule_acno, rule_cur_code, rule_amt_cents, luodi_orgcode, auth_mode, auth_num, auth_userno1,"
            " auth_userno2, auth_userno3, order_no, sub_order_no, state, passed, version, last_deal_serial_no,"
            " last_deal_tr_acdt, landed_at, done_at, rule_set_by, no_rate, landed_day, landed_month, landed_acdt) "
            "VALUES"
            " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?,"
            " ?, 0, 0, '', '', ?, '', ?, ?, ?, ?, ?)"),
        {tx.serialNo,
         tx.trAcdt,
         tx.trTime,
         tx.reqNo,
         payment.trCode,
         payment.corpCode,
         payment.orgCode,
         payment.payType,
         payment.acno,
         payment.curCode,
         payment.acname,
         payment.amtCents,
         payment.oppAcno,
         payment.oppAcname,
         payment.oppCurCode,
         payment.oppBankName,
         payment.purpose,
         payment.postscript,
         reasonCode(d.reason),
         d.limitCents,
         byRule ? r.id : qint64(0),
         r.landingType,
         r.orgCode,
         r.corpCode,
         r.trCode,
         r.payType,
         r.acno,
         r.curCode,
         byRule ? r.startCents : qint64(0),
         d.landingOrgCode,
         d.authMode,
         d.authNum,
         d.tellers[0],
         d.tellers[1],
         d.tellers[2],
         LandingOrder,
         LandingSubOrder,
         Waiting,
         stamp,
         byRule ? KvLanding::stored(r.owner) : KvRuleContract::SetByBank,
         d.noRate ? 1 : 0,
         stamp.left(8),
         stamp.left(6),
         KvConfig::accountingDate(db)});
    // The flow line reads, for example, "落地至<code><name>，由2名柜员（含指定柜员T101）审批；依据：<reason>".
    KvFlow::log(db, tx, QStringLiteral("land"), QString(), KvStat::WaitLanding,
                QStringLiteral("落地至%1%2，由%3审批；依据：%4")
                    .arg(d.landingOrgCode, KvRuleNames(db, registry).orgName(d.landingOrgCode),
                         deciders({d.authMode, d.authNum, d.tellers}), reasonText(db, registry, d)));
}

std::optional<KvLandingTask> KvLandingTasks::claim(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    // The write comes first: it waits for, and then locks out, any other decision on the task.
    db.exec(QStringLiteral("UPDATE landing_tasks SET version = version + 1 WHERE serial_no = ? AND tr_acdt = ?"),
            {serialNo, trAcdt});
    // The row is read after the version bump, so the returned version is the current one, and
    // later updates with "version = ?" match only while this transaction holds the task. If there
    // is no task the update touched nothing and nullopt is returned.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kTaskColumns
                              + QStringLiteral(" FROM landing_tasks WHERE serial_no = ? AND tr_acdt = ?"),
                          {serialNo, trAcdt});
    const KvColumns cols(q);
    if (!q.next())
        return std::nullopt;
    KvLandingTask t;
    t.serialNo = cols.text(q, "serial_no");
    t.trAcdt = cols.text(q, "tr_acdt");
    t.corpCode = cols.text(q, "corp_code");
    t.trCode = cols.text(q, "tr_code");
    t.landingOrgCode = cols.text(q, "luodi_orgcode");
    t.authMode = cols.text(q, "auth_mode");
    t.authNum = cols.integer(q, "auth_num");
    t.tellers = tellersOf(q, cols);
    t.orderNo = cols.text(q, "order_no");
    t.subOrderNo = cols.text(q, "sub_order_no");
    t.state = cols.text(q, "state");
    t.passed = cols.integer(q, "passed");
    t.version = cols.number(q, "version");
    return t;
}

// Only effective passes count; passes still going through their own check or approval are left
// out.
QStringList KvLandingTasks::passedBy(KvDb &db, const KvLandingTask &task)
{
    QStringList tellers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT teller_no FROM landing_decisions WHERE task_serial_no = ?"
                                         " AND task_tr_acdt = ? AND effective = 1 AND deal_flag = ?"),
                          {task.serialNo, task.trAcdt, KvLandingContract::Deal::Pass});
    const KvColumns cols(q);
    while (q.next())
        tellers << cols.text(q, "teller_no");
    return tellers;
}

void KvLandingTasks::requireWaitingFor(KvDb &db, const KvLandingTask &task, const KvLandingDeal &deal,
                                       const QString &tellerOrg)
{
    // Identifies the task in the detail of every failure below.
    const QString which = QStringLiteral("流水号%1，会计日期%2").arg(task.serialNo, task.trAcdt);
    // Checked first, so a teller who opens an ended task learns how it ended through whyEnded
    // rather than getting a permission error.
    if (task.state != Waiting)
        kvFail(KvRet::State, KvLandingEnds::whyEnded(task.state), which);
    // The decision carries the flow position it was taken at; a mismatch means the task has moved
    // on since.
    if (deal.orderNo != task.orderNo || deal.subOrderNo != task.subOrderNo)
        kvFail(KvRet::State, QStringLiteral("落地任务已变化，请刷新后重试"),
               QStringLiteral("%1，流程序号%2/%3，实为%4/%5")
                   .arg(which, deal.orderNo, deal.subOrderNo, task.orderNo, task.subOrderNo));
    const QString whose = QStringLiteral("%1，落地机构%2，柜员%3").arg(which, task.landingOrgCode, deal.tellerNo);
    const KvLandingDeciders who = task.deciders();
    const bool named = std::find(task.tellers.begin(), task.tellers.end(), deal.tellerNo) != task.tellers.end();
    // A teller from another organisation is refused, and so, in named mode, is a teller not in any
    // of the three slots.
    if (tellerOrg != task.landingOrgCode || (task.authMode == KvRuleContract::AuthMode::ByNamedTellers && !named))
        kvFail(KvRet::Denied, QStringLiteral("该落地任务不由您审批"), whose);
    const QStringList passed = passedBy(db, task);
    if (!KvLanding::mayDecide(who, passed, deal.tellerNo)) {
        // Mode "1": the other places are taken, only named tellers are still missing.
        QStringList missing;
        // Used only for the message: the named tellers who have not yet passed.
        for (const QString &teller : task.tellers) {
            if (!teller.isEmpty() && !passed.contains(teller))
                missing << teller;
        }
        // The missing tellers are shown with names, for example "郑柜员（T101）".
        kvFail(KvRet::Denied, QStringLiteral("该落地任务尚待指定柜员%1审批，不由您审批").arg(tellerNames(db, missing)),
               whose);
    }
    // A decision counts once it is effective, and holds the teller's turn while it passes its
    // own check and approval.
    if (db.exists(QStringLiteral("SELECT 1 FROM landing_decisions d JOIN transactions t"
                                 " ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                                 " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ?"
                                 " AND (d.teller_no IN (?, ?) OR d.standin_no IN (?, ?))"
                                 " AND NOT (d.serial_no = ? AND d.tr_acdt = ?)"
                                 " AND (d.effective = 1 OR t.stat IN ('0', '1', '3', '4'))"),
                  {task.serialNo, task.trAcdt, deal.tellerNo, actor(deal), deal.tellerNo, actor(deal), deal.serialNo,
                   deal.trAcdt}))
        kvFail(KvRet::State, QStringLiteral("您已处理过该落地任务"), which);
}

// Returns an SQL condition on a task aliased k and appends its bound values in placeholder order.
// The first three (orgCode, then tellerNo twice) fill this condition's own placeholders; the last
// three (tellerNo, accountingDate, tellerNo) fill those of KvStandIns::listCondition.
QString KvLandingTasks::waitingForTeller(const QString &orgCode, const QString &tellerNo, const QString &accountingDate,
                                         QVariantList &values)
{
    // Who may decide (KvLanding::mayDecide): in mode "1" without named tellers anyone (every
    // place is free while it waits; the common case, first); a named teller; in mode "1"
    // anyone else while fewer tellers not named have passed it than the count leaves beside
    // the named ones. A decision of the teller's still on its way holds the teller's turn.
    static const QString condition =
        QStringLiteral(
            "k.state = 'W' AND k.luodi_orgcode = ?"
            " AND ((((k.auth_mode = '1' AND k.auth_userno1 = '') OR ? IN (k.auth_userno1, k.auth_userno2, "
            "k.auth_userno3)"
            " OR (k.auth_mode = '1' AND (SELECT COUNT(*) FROM landing_decisions p"
            " WHERE p.task_serial_no = k.serial_no AND p.task_tr_acdt = k.tr_acdt AND p.effective = 1"
            " AND p.deal_flag = '1' AND p.teller_no NOT IN (k.auth_userno1, k.auth_userno2, k.auth_userno3))"
            " < k.auth_num - (CASE WHEN k.auth_userno2 = '' THEN 1 WHEN k.auth_userno3 = '' THEN 2 ELSE 3 END)))"
            " AND NOT EXISTS (SELECT 1 FROM landing_decisions x"
            " JOIN transactions xt ON xt.serial_no = x.serial_no AND xt.tr_acdt = x.tr_acdt"
            " WHERE x.task_serial_no = k.serial_no AND x.task_tr_acdt = k.tr_acdt"
            " AND x.teller_no = ? AND (x.effective = 1 OR xt.stat IN ('0', '1', '3', '4'))))"
            " OR ")
        + KvStandIns::listCondition() + QLatin1Char(')');
    // Count example: mode '1', auth_num 3, auth_userno1 'T101' and auth_userno2 empty. The CASE
    // gives 1, so tellers other than T101 may take the task while fewer than 2 of them have
    // passed.
    values << orgCode << tellerNo << tellerNo << tellerNo << accountingDate << tellerNo;
    return condition;
}

// Stored as not yet effective, with op_time set to now. apply sets effective and restamps op_time,
// so the teller statistics date a decision by when it took effect.
void KvLandingTasks::record(KvDb &db, const KvLandingDeal &deal, const QString &landingOrgCode)
{
    db.exec(QStringLiteral("INSERT INTO landing_decisions (serial_no, tr_acdt, task_serial_no, task_tr_acdt, order_no,"
                           " sub_order_no, luodi_orgcode, teller_no, deal_flag, message, deal_corp_no, deal_req_no,"
                           " effective, op_time, standin_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
            {deal.serialNo, deal.trAcdt, deal.taskSerialNo, deal.taskTrAcdt, deal.orderNo, deal.subOrderNo,
             landingOrgCode, deal.tellerNo, deal.dealFlag, deal.message, deal.dealCorpNo, deal.dealReqNo, nowStamp(),
             deal.standInNo});
}

QString KvLandingTasks::apply(KvDb &db, KvLandingTask &task, const KvLandingDeal &deal)
{
    // One stamp is shared by the decision, done_at, the waiting time and the payment update.
    const QString stamp = nowStamp();
    db.exec(
        QStringLiteral("UPDATE landing_decisions SET effective = 1, op_time = ? WHERE serial_no = ? AND tr_acdt = ?"),
        {stamp, deal.serialNo, deal.trAcdt});
    const bool refused = deal.dealFlag == KvLandingContract::Deal::Refuse;
    // Read after this decision became effective, so its own pass is counted.
    const QStringList passed = passedBy(db, task);
    task.passed = int(passed.size());
    // A single refusal ends the task; otherwise KvLanding::complete decides from the deciders and
    // the passes.
    const bool done = refused || KvLanding::complete(task.deciders(), passed);
    task.state = refused ? Refused : done ? Passed : Waiting;
    const QString paymentStat = refused ? KvStat::LandingRefused : done ? KvStat::Complete : KvStat::WaitLanding;
    // How long it waited, kept as a number so that the statistics take medians in SQL.
    qint64 waitSecs = -1;
    // A task that stays waiting keeps -1. For example, landed at 20240105093000 and done at
    // 20240105101500 gives 2700 seconds.
    if (done) {
        const QString format = QStringLiteral("yyyyMMddHHmmss");
        const QDateTime landed = QDateTime::fromString(
            db.scalar(QStringLiteral("SELECT landed_at FROM landing_tasks WHERE serial_no = ? AND tr_acdt = ?"),
                      {task.serialNo, task.trAcdt})
                .toString(),
            format);
        // An unparseable landed_at leaves -1, and a stamp earlier than landed_at is clamped to 0.
        if (landed.isValid())
            waitSecs = qMax<qint64>(0, landed.secsTo(QDateTime::fromString(stamp, format)));
    }
    // Guarded by the version from claim. done_at stays empty and wait_secs stays -1 while the task
    // is waiting.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE landing_tasks SET state = ?, passed = ?, version = version + 1,"
                                         " last_deal_serial_no = ?, last_deal_tr_acdt = ?, done_at = ?, wait_secs = ?"
                                         " WHERE serial_no = ? AND tr_acdt = ? AND version = ?"),
                          {task.state, task.passed, deal.serialNo, deal.trAcdt, done ? stamp : QString(), waitSecs,
                           task.serialNo, task.trAcdt, task.version});
    if (q.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("落地任务已变化，请刷新后重试"), task.serialNo);
    ++task.version;
    KvTxRecord payment;
    payment.serialNo = task.serialNo;
    payment.trAcdt = task.trAcdt;
    // The payment moves only when the task ends; while the task waits, the payment stays in
    // WaitLanding.
    if (done) {
        QSqlQuery moved = db.exec(QStringLiteral("UPDATE transactions SET stat = ?, order_no = '9', updated_at = ?"
                                                 " WHERE serial_no = ? AND tr_acdt = ? AND stat = ?"),
                                  {paymentStat, stamp, task.serialNo, task.trAcdt, KvStat::WaitLanding});
        if (moved.numRowsAffected() != 1)
            kvFail(KvRet::State, QStringLiteral("交易状态已变化，请刷新后重试"), task.serialNo);
    }
    // A stand-in's decision is logged as taken by the stand-in, in the absent teller's name.
    KvFlow::log(
        db, payment, refused ? QStringLiteral("land_refuse") : QStringLiteral("land_pass"), actor(deal), paymentStat,
        deal.standInNo.isEmpty() ? deal.message
                                 : QStringLiteral("%1 代 %2：%3").arg(deal.standInNo, deal.tellerNo, deal.message));
    // Decisions and requests still pending on a finished task end with the reason "已处理完毕".
    if (done)
        KvLandingEnds::endPending(db, task.serialNo, task.trAcdt, QStringLiteral("已处理完毕"));
    return paymentStat;
}

// Looks a decision up by its own transaction key, not the task's; the effective flag and op_time
// are not read.
std::optional<KvLandingDeal> KvLandingTasks::deal(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT task_serial_no, task_tr_acdt, order_no, sub_order_no, teller_no,"
                                         " deal_flag, message, deal_corp_no, deal_req_no, standin_no"
                                         " FROM landing_decisions"
                                         " WHERE serial_no = ? AND tr_acdt = ?"),
                          {serialNo, trAcdt});
    const KvColumns cols(q);
    if (!q.next())
        return std::nullopt;
    KvLandingDeal d;
    d.serialNo = serialNo;
    d.trAcdt = trAcdt;
    d.taskSerialNo = cols.text(q, "task_serial_no");
    d.taskTrAcdt = cols.text(q, "task_tr_acdt");
    d.orderNo = cols.text(q, "order_no");
    d.subOrderNo = cols.text(q, "sub_order_no");
    d.tellerNo = cols.text(q, "teller_no");
    d.dealFlag = cols.text(q, "deal_flag");
    d.message = cols.text(q, "message");
    d.dealCorpNo = cols.text(q, "deal_corp_no");
    d.dealReqNo = cols.text(q, "deal_req_no");
    d.standInNo = cols.text(q, "standin_no");
    return d;
}
