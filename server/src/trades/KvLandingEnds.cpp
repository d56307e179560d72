/*
 * Ends landing tasks, and the transactions that still depend on them, by means other than a
 * teller's decision. endTask closes a claimed, waiting task with a versioned update, moves its
 * payment out of the waiting-for-landing status and logs the step. It then calls endPending, which
 * collects every decision and request transaction on the task that is still in status '0', '1',
 * '3' or '4' and ends each one. endRemovedDecisions ends only the pending decisions whose teller
 * the task's current deciders no longer admit. expireOverdue runs endTask for each overdue task,
 * each in its own database transaction, and every status change goes through moveFrom, so a row
 * that moved after it was read fails the whole step.
 */
#include "KvLandingEnds.h"

#include "KvLandingTaskContract.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "storage/KvConfig.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QtDebug>

namespace {

// Local time to the second, in the yyyyMMddHHmmss text form that the tables store and compare as
// strings.
QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Moves the transaction on from the status it was read in, or refuses as any step would.
void moveFrom(KvDb &db, const KvTxRecord &tx, const QString &fromStat, const QString &stat, const QString &orderNo)
{
    // The old status is in the WHERE clause, so the update is a compare-and-set: if another trade
    // or server moved the row after it was read, no row matches and nothing is written.
    QSqlQuery moved = db.exec(QStringLiteral("UPDATE transactions SET stat = ?, order_no = ?, updated_at = ?"
                                             " WHERE serial_no = ? AND tr_acdt = ? AND stat = ?"),
                              {stat, orderNo, nowStamp(), tx.serialNo, tx.trAcdt, fromStat});
    // Zero rows (the status changed, or there is no such transaction) fails with KvRet::State,
    // which aborts the caller's whole step instead of letting it go on half done.
    if (moved.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("交易状态已变化，请刷新后重试"), tx.serialNo);
}

// The statuses of a transaction still on its way: at its check or approval, or back at its maker.
const QString kOnItsWay = QStringLiteral("('0', '1', '3', '4')");

// A transaction on its way, and the status it was read in.
struct Pending
{
    KvTxRecord tx;
    QString stat;
};

// The query must have serial_no, tr_acdt and stat columns; cols maps those names to positions in
// this query.
Pending pendingAt(const QSqlQuery &q, const KvColumns &cols)
{
    Pending p;
    p.tx.serialNo = cols.text(q, "serial_no");
    p.tx.trAcdt = cols.text(q, "tr_acdt");
    p.stat = cols.text(q, "stat");
    return p;
}

// Ends ("8") a transaction on its way, its maker and steps reading why in its flow view.
void end(KvDb &db, const Pending &p, const QString &message)
{
    // The update moves the row from the status it was read in, so a decision that reached another
    // status in the meantime fails the whole end rather than being overwritten.
    moveFrom(db, p.tx, p.stat, KvStat::Aborted, QStringLiteral("9"));
    KvFlow::log(db, p.tx, QStringLiteral("end"), QString(), KvStat::Aborted, message);
}

} // namespace

// Any state other than Expired or Withdrawn, including passed and refused, gets the generic
// "already handled" text.
QString KvLandingEnds::whyEnded(const QString &state)
{
    if (state == Expired)
        return QStringLiteral("该落地任务已因落地审批超时被拒绝");
    if (state == Withdrawn)
        return QStringLiteral("该支付已由企业撤回");
    return QStringLiteral("该落地任务已处理完毕");
}

void KvLandingEnds::endTask(KvDb &db, KvLandingTask &task, const QString &state, const QString &paymentStat,
                            const QString &step, const QString &userNo, const QString &message)
{
    // Two guards apply: the version must equal the one the task got from its claim, and the task
    // must still be waiting. An expiry racing a teller's last decision, or another server's
    // expiry, therefore matches no row.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE landing_tasks SET state = ?, version = version + 1, done_at = ?"
                                         " WHERE serial_no = ? AND tr_acdt = ? AND version = ? AND state = ?"),
                          {state, nowStamp(), task.serialNo, task.trAcdt, task.version, KvLandingTasks::Waiting});
    if (q.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("落地任务已变化，请刷新后重试"), task.serialNo);
    // The in-memory task is kept in step with the row, version included, so a further versioned
    // update by the caller in the same transaction still matches.
    task.state = state;
    ++task.version;
    KvTxRecord payment;
    payment.serialNo = task.serialNo;
    payment.trAcdt = task.trAcdt;
    // The payment itself must still be waiting for landing; any other status fails the whole end
    // through moveFrom.
    moveFrom(db, payment, KvStat::WaitLanding, paymentStat, QStringLiteral("9"));
    KvFlow::log(db, payment, step, userNo, paymentStat, message);
    // The task's own message becomes the reason, so each pending item's flow line reads
    // "落地任务已结束（<message>），由系统终止".
    endPending(db, task.serialNo, task.trAcdt, message);
}

void KvLandingEnds::endPending(KvDb &db, const QString &taskSerialNo, const QString &taskTrAcdt, const QString &why)
{
    // Pending work has two sources: decisions taken on the task and requests about it, each joined
    // to its own transaction and filtered by kOnItsWay. The four bound values repeat the task key
    // once for each half of the UNION ALL.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT t.serial_no, t.tr_acdt, t.stat FROM landing_decisions d"
                       " JOIN transactions t ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                       " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ? AND t.stat IN ")
            + kOnItsWay
            + QStringLiteral(" UNION ALL SELECT t.serial_no, t.tr_acdt, t.stat FROM landing_task_requests r"
                             " JOIN transactions t ON t.serial_no = r.serial_no AND t.tr_acdt = r.tr_acdt"
                             " WHERE r.task_serial_no = ? AND r.task_tr_acdt = ? AND t.stat IN ")
            + kOnItsWay,
        {taskSerialNo, taskTrAcdt, taskSerialNo, taskTrAcdt});
    const KvColumns cols(q);
    QList<Pending> pending;
    // Every row is read into a list before any update, because ending a transaction writes on the
    // same connection that would otherwise still be streaming this result.
    while (q.next())
        pending.append(pendingAt(q, cols));
    const QString message = QStringLiteral("落地任务已结束（%1），由系统终止").arg(why);
    for (const Pending &p : std::as_const(pending))
        end(db, p, message);
}

// Unlike endPending, only decisions are examined, not requests. A decision is kept while
// KvLanding::mayDecide still lets its teller decide, given the tellers who have already passed.
void KvLandingEnds::endRemovedDecisions(KvDb &db, const KvLandingTask &task, const QString &why)
{
    // Read before the decisions are: a statement's rows are streamed on the one connection.
    const KvLandingDeciders who = task.deciders();
    const QStringList passed = KvLandingTasks::passedBy(db, task);
    QSqlQuery q = db.exec(QStringLiteral("SELECT t.serial_no, t.tr_acdt, t.stat, d.teller_no, d.standin_no"
                                         " FROM landing_decisions d"
                                         " JOIN transactions t ON t.serial_no = d.serial_no AND t.tr_acdt = d.tr_acdt"
                                         " WHERE d.task_serial_no = ? AND d.task_tr_acdt = ? AND t.stat IN ")
                              + kOnItsWay,
                          {task.serialNo, task.trAcdt});
    const KvColumns cols(q);
    QList<QPair<Pending, QString>> removed;
    while (q.next()) {
        const QString teller = cols.text(q, "teller_no");
        if (KvLanding::mayDecide(who, passed, teller))
            continue;
        const QString standIn = cols.text(q, "standin_no");
        removed.append({pendingAt(q, cols), standIn.isEmpty() ? teller : standIn + QStringLiteral(" 代 ") + teller});
    }
    for (const auto &[p, teller] : std::as_const(removed))
        end(db, p, QStringLiteral("落地任务已改派，%1不再审批该任务（%2），由系统终止").arg(teller, why));
}

int KvLandingEnds::expireOverdue(KvDb &db, int lockWaitMs)
{
    bool ok = false;
    // A non-numeric setting leaves ok false, and a zero or negative one turns the deadline off. In
    // either case, as with an unreadable accounting date, nothing expires and 0 is returned.
    const int days = KvConfig::value(db, QStringLiteral("landing_deadline_days"), QStringLiteral("5")).toInt(&ok);
    const QDate today = QDate::fromString(KvConfig::accountingDate(db), QStringLiteral("yyyyMMdd"));
    if (!ok || days <= 0 || !today.isValid())
        return 0;
    // The cut-off is the deadline in days before the accounting date. With 5 days and accounting
    // date 20240110 the cut-off is 20240105, and every waiting task whose landed_acdt is 20240105
    // or earlier is overdue, because yyyyMMdd strings compare in date order.
    const QString landedBy = today.addDays(-days).toString(QStringLiteral("yyyyMMdd"));
    // The keys are collected and the query is finished before any task is ended, because each end
    // writes on the same connection.
    QList<QPair<QString, QString>> overdue;
    QSqlQuery q = db.exec(QStringLiteral("SELECT serial_no, tr_acdt FROM landing_tasks WHERE state = ?"
                                         " AND landed_acdt <= ? ORDER BY landed_acdt, serial_no"),
                          {KvLandingTasks::Waiting, landedBy});
    const KvColumns cols(q);
    while (q.next())
        overdue.append({cols.text(q, "serial_no"), cols.text(q, "tr_acdt")});
    int ended = 0;
    for (const auto &[serialNo, trAcdt] : std::as_const(overdue)) {
        // Each task waits for locks no longer than a trade would.
        db.setDeadline(QDeadlineTimer(lockWaitMs));
        KvDbTransaction transaction(db);
        // Claimed before it is read: another server ending it, or a teller's last decision,
        // went first, and this one finds it no longer waiting.
        std::optional<KvLandingTask> task = KvLandingTasks::claim(db, serialNo, trAcdt);
        if (!task || task->state != KvLandingTasks::Waiting)
            continue;
        // The payment is refused with the fixed timeout reason under the step "land_expire", with
        // no user named in the flow line.
        endTask(db, *task, Expired, KvStat::LandingRefused, QStringLiteral("land_expire"), QString(),
                KvLandingTaskContract::TimeoutReason);
        transaction.commit();
        // Counts only tasks this call ended; tasks found already ended by a teller or another
        // server are not counted.
        ++ended;
    }
    return ended;
}
