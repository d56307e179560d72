#include "KvLandingStatistics.h"

#include "KvLandingTasks.h"
#include "KvOversightContract.h"

#include "storage/KvOrgTree.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QDate>
#include <QSqlQuery>

namespace {

namespace C = KvOversightContract;
namespace S = KvOversightContract::Statistics;

constexpr int kMaxDays = 366;

// The states a task may end in besides passed and refused: run out of time, taken back.
const QString kExpired = QStringLiteral("E");
const QString kWithdrawn = QStringLiteral("X");

// The tasks counted: those of the landing organisations named by the "?" of `%1`, landed from
// the first bound time to the second; their period is the start of `landed_at` of length %2.
const QString kTasks = QStringLiteral(
    "SELECT luodi_orgcode AS org, SUBSTR(landed_at, 1, %2) AS period, state, wait_secs, serial_no, tr_acdt"
    " FROM landing_tasks WHERE luodi_orgcode IN (%1) AND landed_at >= ? AND landed_at <= ?");

// Per organisation and period: the counts by state, and of the completed tasks the median and
// 90th percentile of the waiting time by nearest rank (the value at place ceil(p * n)).
const QString kSummary = QStringLiteral(
    "WITH k AS (%1),"
    " c AS (SELECT org, period, COUNT(*) AS landed,"
    " SUM(CASE WHEN state = '%2' THEN 1 ELSE 0 END) AS passed,"
    " SUM(CASE WHEN state = '%3' THEN 1 ELSE 0 END) AS refused,"
    " SUM(CASE WHEN state = '%4' THEN 1 ELSE 0 END) AS expired,"
    " SUM(CASE WHEN state = '%5' THEN 1 ELSE 0 END) AS withdrawn,"
    " SUM(CASE WHEN state = '%6' THEN 1 ELSE 0 END) AS waiting FROM k GROUP BY org, period),"
    " w AS (SELECT org, period, wait_secs,"
    " ROW_NUMBER() OVER (PARTITION BY org, period ORDER BY wait_secs) AS place,"
    " COUNT(*) OVER (PARTITION BY org, period) AS n FROM k WHERE state <> '%6' AND wait_secs >= 0),"
    " p AS (SELECT org, period, MAX(CASE WHEN place = (n + 1) / 2 THEN wait_secs END) AS median,"
    " MAX(CASE WHEN place = (9 * n + 9) / 10 THEN wait_secs END) AS p90 FROM w GROUP BY org, period)"
    " SELECT c.org, COALESCE(o.org_name, ''), c.period, c.landed, c.passed, c.refused, c.expired, c.withdrawn,"
    " c.waiting, p.median, p.p90 FROM c LEFT JOIN p ON p.org = c.org AND p.period = c.period"
    " LEFT JOIN organisations o ON o.org_code = c.org");

// Per organisation and period, the three tellers with most effective decisions on the tasks.
const QString kTellers = QStringLiteral(
    "WITH k AS (%1),"
    " t AS (SELECT k.org, k.period, d.teller_no, COUNT(*) AS deals,"
    " SUM(CASE WHEN d.deal_flag = '%2' THEN 1 ELSE 0 END) AS passes,"
    " SUM(CASE WHEN d.deal_flag = '%3' THEN 1 ELSE 0 END) AS refusals"
    " FROM k JOIN landing_decisions d ON d.task_serial_no = k.serial_no AND d.task_tr_acdt = k.tr_acdt"
    " AND d.effective = 1 GROUP BY k.org, k.period, d.teller_no),"
    " r AS (SELECT t.*, ROW_NUMBER() OVER (PARTITION BY org, period ORDER BY deals DESC, teller_no) AS rnk FROM t)"
    " SELECT r.org, r.period, r.rnk, r.teller_no, COALESCE(u.user_name, ''), r.deals, r.passes, r.refusals"
    " FROM r LEFT JOIN users u ON u.user_no = r.teller_no WHERE r.rnk <= 3");

QDate dateOf(KvTradeContext &ctx, const QString &name, const QString &caption)
{
    const QString text = ctx.body(name).trimmed();
    const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        kvFail(KvRet::Invalid, QStringLiteral("%1应为yyyyMMdd格式的日期").arg(caption),
               QStringLiteral("%1=\"%2\"").arg(name, text.left(20)));
    return date;
}

} // namespace

void KvLandingStatistics::answer(KvTradeContext &ctx)
{
    if (!ctx.isPlatform())
        kvFail(KvRet::Denied, QStringLiteral("企业用户不能查看落地统计"),
               QStringLiteral("用户%1").arg(ctx.user->userNo));
    const QString qryType = ctx.body(C::QryType).trimmed();
    if (qryType != C::Summary && qryType != C::Details)
        kvFail(KvRet::Invalid, QStringLiteral("查询类型应为0（统计）或1（最忙柜员）"),
               QStringLiteral("qry_type=\"%1\"").arg(qryType.left(20)));
    const QString period = ctx.body(S::Period).trimmed();
    if (period != S::Daily && period != S::Monthly)
        kvFail(KvRet::Invalid, QStringLiteral("统计周期应为D（按日）或M（按月）"),
               QStringLiteral("period=\"%1\"").arg(period.left(20)));
    const QDate from = dateOf(ctx, S::StartDate, QStringLiteral("开始日期"));
    const QDate to = dateOf(ctx, S::EndDate, QStringLiteral("结束日期"));
    if (from > to || from.daysTo(to) >= kMaxDays)
        kvFail(KvRet::Invalid, QStringLiteral("统计期间应为开始日期起%1天之内").arg(kMaxDays),
               QStringLiteral("%1-%2").arg(from.toString(QStringLiteral("yyyyMMdd")),
                                           to.toString(QStringLiteral("yyyyMMdd"))));

    // The landing organisations at or below the user's, or the one named among them.
    KvDb &db = ctx.db();
    const KvOrgTree tree = KvOrgTree::load(db);
    const QString named = ctx.body(S::LandingOrgCode).trimmed();
    QStringList orgs;
    if (!named.isEmpty()) {
        const KvOrganisation *org = tree.find(named);
        if (!org || !org->landing || !tree.isAtOrAbove(ctx.user->orgCode, named))
            kvFail(KvRet::NotFound, QStringLiteral("落地机构不存在"), QStringLiteral("机构%1").arg(named.left(40)));
        orgs << named;
    } else {
        QSqlQuery q = db.exec(QStringLiteral("SELECT org_code FROM organisations WHERE is_landing = 1"));
        while (q.next()) {
            const QString code = q.value(0).toString();
            if (tree.isAtOrAbove(ctx.user->orgCode, code))
                orgs << code;
        }
    }

    QVariantList values;
    QStringList marks;
    for (const QString &org : std::as_const(orgs)) {
        marks << QStringLiteral("?");
        values << org;
    }
    values << QVariant(from.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000"))
           << QVariant(to.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("235959"));
    const QString tasks = kTasks.arg(marks.isEmpty() ? QStringLiteral("NULL") : marks.join(QLatin1Char(',')),
                                     period == S::Daily ? QStringLiteral("8") : QStringLiteral("6"));
    const bool summary = qryType == C::Summary;
    const QString select = summary ? kSummary.arg(tasks, KvLandingTasks::Passed, KvLandingTasks::Refused, kExpired,
                                                  kWithdrawn, KvLandingTasks::Waiting)
                                   : kTellers.arg(tasks, KvLandingTasks::Pass, KvLandingTasks::Refuse);
    const QString order = summary ? QStringLiteral("c.org, c.period") : QStringLiteral("r.org, r.period, r.rnk");

    const QString start = ctx.body(C::StartRow).trimmed();
    const QString rows = ctx.body(C::PageRows).trimmed();
    const KvPage page = KvPage::of(start.isEmpty() ? 0 : start.toLongLong(),
                                   rows.isEmpty() ? KvPage::MaxRows : rows.toLongLong());
    const QVariantList bound = values;
    QSqlQuery q = db.exec(kvPagedSql(select, order, page, values), values);
    const QStringList fields = (summary ? S::SummaryFields : S::TellerFields).split(QLatin1Char('|'));
    KvRowWriter writer(ctx.answer, fields);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < fields.size(); ++i)
            row << (q.value(i).isNull() ? QString() : q.value(i).toString());
        writer.add(row);
    }
    ctx.setBody(C::TotalCnt,
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + select + QStringLiteral(") x"), bound).toString());
}
