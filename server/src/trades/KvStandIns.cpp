#include "KvStandIns.h"

#include "KvLandingTaskContract.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "storage/KvConfig.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>

namespace {

namespace C = KvLandingTaskContract;

// A stand-in that counts: approved, or on its way (it holds its dates until it is undone or
// aborted).
const QString kHolding = QStringLiteral(
    "SELECT 1 FROM landing_standins s JOIN transactions t ON t.serial_no = s.serial_no AND t.tr_acdt = s.tr_acdt"
    " WHERE (s.effective = 1 OR t.stat IN ('0', '1', '3', '4')) AND s.start_date <= ? AND s.end_date >= ?");

QString requireDate(KvTradeContext &ctx, const QString &name, const QString &caption)
{
    const QString value = ctx.body(name).trimmed();
    // Empty or non-date text fails; the detail quotes at most 20 characters of it.
    if (!QDate::fromString(value, QStringLiteral("yyyyMMdd")).isValid())
        kvFail(KvRet::Invalid, QStringLiteral("%1应为yyyyMMdd格式的日期").arg(caption),
               QStringLiteral("%1=\"%2\"").arg(name, value.left(20)));
    return value;
}

QString userName(KvDb &db, const QString &userNo)
{
    const QString name = db.scalar(QStringLiteral("SELECT user_name FROM users WHERE user_no = ?"), {userNo})
                             .toString();
    // Falls back to the bare number when no name is found.
    return name.isEmpty() ? userNo : QStringLiteral("%1（%2）").arg(name, userNo);
}

struct StandIn
{
    QString orgCode, tellerNo, standInNo, startDate, endDate;
};

// Refuses a stand-in that overlaps another of the same teller, names a stand-in away itself,
// or makes away a teller standing in for another then.
void requireFree(KvDb &db, const StandIn &s)
{
    const QString range = QStringLiteral("%1至%2").arg(s.startDate, s.endDate);
    // kHolding binds start_date <= new end and end_date >= new start, the overlap test: a held
    // range 1–10 and a new 5–20 overlap since 1 <= 20 and 10 >= 5.
    if (db.exists(kHolding + QStringLiteral(" AND s.teller_no = ?"), {s.endDate, s.startDate, s.tellerNo}))
        kvFail(KvRet::Invalid, QStringLiteral("%1在%2期间已有代理柜员").arg(userName(db, s.tellerNo), range));
    if (db.exists(kHolding + QStringLiteral(" AND s.teller_no = ?"), {s.endDate, s.startDate, s.standInNo}))
        kvFail(KvRet::Invalid, QStringLiteral("代理柜员%1在%2期间本人不在岗").arg(userName(db, s.standInNo), range));
    if (db.exists(kHolding + QStringLiteral(" AND s.standin_no = ?"), {s.endDate, s.startDate, s.tellerNo}))
        kvFail(KvRet::Invalid, QStringLiteral("%1在%2期间是其他柜员的代理柜员").arg(userName(db, s.tellerNo), range));
}

} // namespace

bool KvStandIns::isTellerOf(KvDb &db, const QString &userNo, const QString &orgCode)
{
    // A bank teller is a user whose company is the configured platform_corp_code, in the given
    // organisation, with the teller role.
    return db.exists(QStringLiteral("SELECT 1 FROM users u JOIN user_roles r ON r.user_no = u.user_no"
                                    " JOIN sys_config p ON p.name = 'platform_corp_code' AND p.value = u.corp_code"
                                    " WHERE u.user_no = ? AND u.org_code = ? AND r.role = 'teller'"),
                     {userNo, orgCode});
}

// A teller names its own stand-in; a supervisor names one for any teller of its organisation.
void KvStandIns::submit(KvTradeContext &ctx)
{
    const KvUser &user = *ctx.user;
    const bool supervisor = user.hasRole(C::SupervisorRole);
    // Only platform users holding the supervisor or teller role may submit.
    if (!ctx.isPlatform() || (!supervisor && !user.hasRole(QStringLiteral("teller"))))
        kvFail(KvRet::Denied, QStringLiteral("您没有设置代理柜员的权限"), QStringLiteral("用户%1").arg(user.userNo));
    KvDb &db = ctx.db();
    StandIn s;
    s.orgCode = user.orgCode;
    s.tellerNo = ctx.body(C::TellerNo).trimmed();
    // A teller leaving the field empty names itself; a supervisor's empty value goes on to the
    // teller check.
    if (s.tellerNo.isEmpty() && !supervisor)
        s.tellerNo = user.userNo;
    if (s.tellerNo != user.userNo && !supervisor)
        kvFail(KvRet::Denied, QStringLiteral("只能为本人设置代理柜员"));
    if (!isTellerOf(db, s.tellerNo, s.orgCode))
        kvFail(KvRet::Invalid, QStringLiteral("柜员%1不是本落地机构的柜员").arg(s.tellerNo.left(20)));
    s.standInNo = ctx.body(C::StandInNo).trimmed();
    if (s.standInNo.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("代理柜员不能为空"));
    if (s.standInNo == s.tellerNo)
        kvFail(KvRet::Invalid, QStringLiteral("代理柜员不能是被代理柜员本人"));
    if (!isTellerOf(db, s.standInNo, s.orgCode))
        kvFail(KvRet::Invalid, QStringLiteral("代理柜员%1不是本落地机构的柜员").arg(s.standInNo.left(20)));
    s.startDate = requireDate(ctx, C::StartDate, QStringLiteral("代理开始日期"));
    s.endDate = requireDate(ctx, C::EndDate, QStringLiteral("代理结束日期"));
    // Compared as text, which follows date order for eight-digit yyyyMMdd values.
    if (s.endDate < s.startDate)
        kvFail(KvRet::Invalid, QStringLiteral("代理结束日期不能早于代理开始日期"));
    // The start may lie before the accounting date if the range still reaches it.
    if (s.endDate < ctx.accountingDate())
        kvFail(KvRet::Invalid, QStringLiteral("代理结束日期不能早于当前会计日期%1").arg(ctx.accountingDate()));
    KvSubmitHow how;
    // Overlap is checked only in this callback, after the organisation lock, so check and insert
    // happen together under it.
    how.stored = [&](KvDb &tdb, const KvTxRecord &tx) {
        // Of two stand-ins of one organisation at once, the second sees the first.
        tdb.lockKey(QStringLiteral("standin:") + s.orgCode);
        requireFree(tdb, s);
        // Until approval the row holds its dates only through its transaction's status in
        // kHolding.
        tdb.exec(QStringLiteral("INSERT INTO landing_standins (serial_no, tr_acdt, org_code, teller_no, standin_no,"
                                " start_date, end_date, effective) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                 {tx.serialNo, tx.trAcdt, s.orgCode, s.tellerNo, s.standInNo, s.startDate, s.endDate});
    };
    KvFlow::submit(
        ctx, C::StandIn,
        {{C::TellerNo, s.tellerNo}, {C::StandInNo, s.standInNo}, {C::StartDate, s.startDate}, {C::EndDate, s.endDate}},
        how);
}

// Its dates were held since submission: approved, it holds.
void KvStandIns::apply(const KvApproval &approval)
{
    approval.db.exec(QStringLiteral("UPDATE landing_standins SET effective = 1 WHERE serial_no = ? AND tr_acdt = ?"),
                     {approval.tx.serialNo, approval.tx.trAcdt});
}

QString KvStandIns::absentFor(KvDb &db, const KvLandingTask &task, const QString &userNo, const QString &date)
{
    // A teller named on the task decides in its own name.
    if (std::find(task.tellers.begin(), task.tellers.end(), userNo) != task.tellers.end())
        return {};
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT s.teller_no FROM landing_standins s WHERE s.standin_no = ? AND s.effective = 1"
                       " AND s.start_date <= ? AND s.end_date >= ? AND s.teller_no IN (?, ?, ?)"
                       " AND NOT EXISTS (SELECT 1 FROM landing_decisions d JOIN transactions t"
                       " ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                       " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ? AND d.teller_no = s.teller_no"
                       " AND (d.effective = 1 OR t.stat IN ('0', '1', '3', '4'))) ORDER BY s.teller_no"),
        {userNo, date, date, task.tellers[0], task.tellers[1], task.tellers[2], task.serialNo, task.trAcdt});
    const KvColumns cols(q);
    // ORDER BY keeps the choice stable: standing in for undecided T102 and T101 gives T101; no row
    // gives an empty string.
    return q.next() ? cols.text(q, "teller_no") : QString();
}

QString KvStandIns::listCondition()
{
    // Binds the user, the accounting date, then the user again, and expects the task table aliased
    // k. BETWEEN includes both end dates.
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM landing_standins s WHERE s.standin_no = ? AND s.effective = 1"
        " AND ? BETWEEN s.start_date AND s.end_date AND s.teller_no IN (k.auth_userno1, k.auth_userno2,"
        " k.auth_userno3) AND ? NOT IN (k.auth_userno1, k.auth_userno2, k.auth_userno3)"
        " AND NOT EXISTS (SELECT 1 FROM landing_decisions y JOIN transactions yt"
        " ON yt.serial_no = y.serial_no AND yt.tr_acdt = y.tr_acdt"
        " WHERE y.task_serial_no = k.serial_no AND y.task_tr_acdt = k.tr_acdt AND y.teller_no = s.teller_no"
        " AND (y.effective = 1 OR yt.stat IN ('0', '1', '3', '4'))))");
}
