/*
 * Answers the landing statistics trade for bank users. It checks the query type, the period and a
 * date range of at most 366 days, then picks the landing organisations the user may see. One
 * branch sums per-organisation, per-day task counts into days or months and looks up the 50th and
 * 90th percentile waiting time for each output row. The other counts effective decisions per
 * teller and keeps the three busiest per organisation and period. Results are grouped in std::map
 * keyed by organisation and period, so rows come out in that order and paging by row index gives
 * the same pages on repeated requests.
 */
#include "KvLandingStatistics.h"

#include "KvLandingEnds.h"
#include "KvLandingTasks.h"
#include "KvRuleBatch.h"
#include "KvOversightContract.h"

#include "storage/KvOrgTree.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <map>

namespace {

namespace C = KvOversightContract;
namespace S = KvOversightContract::Statistics;

// Bounds the span: from.daysTo(to) must stay below this value. So 20240101 to 20241231 (365 days
// apart, 366 calendar days) is accepted, and a range one day longer is refused.
constexpr int kMaxDays = 366;


// One period's figures at one landing organisation: tasks landed, then by where they stand
// (passed, refused, expired, withdrawn, waiting), and how many of them have a waiting time.
struct Figures
{
    // timed counts the tasks with wait_secs >= 0, that is, tasks with a recorded waiting time. The
    // percentiles rank only these tasks, so tasks without a recorded wait never shift them.
    qint64 landed = 0, passed = 0, refused = 0, expired = 0, withdrawn = 0, waiting = 0, timed = 0;
};

// The counts per landing organisation and day, from one index in its order; a month adds up
// its days.
const QString kCounts = QStringLiteral(
    "SELECT luodi_orgcode, landed_day, COUNT(*), SUM(CASE WHEN state = ? THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN state = ? THEN 1 ELSE 0 END), SUM(CASE WHEN state = ? THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN state = ? THEN 1 ELSE 0 END), SUM(CASE WHEN state = ? THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN wait_secs >= 0 THEN 1 ELSE 0 END) FROM landing_tasks"
    " WHERE luodi_orgcode IN (%1) AND landed_day >= ? AND landed_day <= ? GROUP BY luodi_orgcode, landed_day");

// The waiting time at a place of one period's ascending order, read from the index that keeps
// them in that order: a day's, or a month's within the days asked for.
const QString kDayPlace = QStringLiteral(
    "SELECT wait_secs FROM landing_tasks WHERE luodi_orgcode = ? AND landed_day = ?"
    " AND wait_secs >= 0 ORDER BY wait_secs LIMIT 1 OFFSET ?");
// The month query keeps the request's landed_day bounds, so a month cut off by the range ranks the
// same tasks its summed counts cover. Values bind as org, month, fromDay, toDay, offset.
const QString kMonthPlace = QStringLiteral(
    "SELECT wait_secs FROM landing_tasks WHERE luodi_orgcode = ? AND landed_month = ? AND wait_secs >= 0"
    " AND landed_day >= ? AND landed_day <= ? ORDER BY wait_secs LIMIT 1 OFFSET ?");

// The effective decisions per landing organisation, period of the time they were taken and
// teller.
const QString kTellers = QStringLiteral(
    "SELECT d.luodi_orgcode, SUBSTR(d.op_time, 1, %2), d.teller_no, COUNT(*),"
    " SUM(CASE WHEN d.deal_flag = ? THEN 1 ELSE 0 END), SUM(CASE WHEN d.deal_flag = ? THEN 1 ELSE 0 END)"
    " FROM landing_decisions d WHERE d.luodi_orgcode IN (%1) AND d.effective = 1 AND d.op_time >= ?"
    " AND d.op_time <= ? GROUP BY d.luodi_orgcode, SUBSTR(d.op_time, 1, %2), d.teller_no");

// Nearest rank: the place ceil(p * n), from 1, for p = percent / 100.
qint64 rankOf(int percent, qint64 n)
{
    // Integer ceiling of percent × n / 100 for non-negative values. The median of 5 timed tasks is
    // place (250 + 99) / 100 = 3, and the 90th percentile of 4 is (360 + 99) / 100 = 4; the caller
    // subtracts one to get an OFFSET.
    return (percent * n + 99) / 100;
}

// The field must be a valid yyyyMMdd date after trimming. Anything else, empty text included,
// fails as Invalid, with the caption in the message and at most 20 characters of the input in the
// detail.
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
    // Company users are refused before any input is checked.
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
    // A range that ends before it starts fails just as an over-long one does; a single day (from
    // equal to to) is allowed.
    if (from > to || from.daysTo(to) >= kMaxDays)
        kvFail(KvRet::Invalid, QStringLiteral("统计期间应为开始日期起%1天之内").arg(kMaxDays),
               QStringLiteral("%1-%2").arg(from.toString(QStringLiteral("yyyyMMdd")),
                                           to.toString(QStringLiteral("yyyyMMdd"))));

    // The landing organisations at or below the user's, or the one named among them.
    KvDb &db = ctx.db();
    // The whole tree is loaded. A named organisation must exist, must be a landing organisation,
    // and must be at or below the user's organisation; each failing case is answered as not found.
    const KvOrgTree tree = KvOrgTree::load(db);
    const QString named = ctx.body(S::LandingOrgCode).trimmed();
    QStringList orgs;
    if (!named.isEmpty()) {
        const KvOrganisation *org = tree.find(named);
        if (!org || !org->landing || !tree.isAtOrAbove(ctx.user->orgCode, named))
            kvFail(KvRet::NotFound, QStringLiteral("落地机构不存在"), QStringLiteral("机构%1").arg(named.left(40)));
        orgs << named;
    } else {
        // Without a name, every landing organisation is read and filtered through the same tree
        // test.
        QSqlQuery q = db.exec(QStringLiteral("SELECT org_code FROM organisations WHERE is_landing = 1"));
        while (q.next()) {
            const QString code = q.value(0).toString();
            if (tree.isAtOrAbove(ctx.user->orgCode, code))
                orgs << code;
        }
    }

    QVariantList orgValues;
    QStringList marks;
    for (const QString &org : std::as_const(orgs)) {
        marks << QStringLiteral("?");
        orgValues << org;
    }
    // An empty list becomes "IN (NULL)", which matches no row. A user who can see no landing
    // organisation therefore gets no rows and a total of 0 rather than an SQL syntax error.
    const QString in = marks.isEmpty() ? QStringLiteral("NULL") : marks.join(QLatin1Char(','));
    const QString fromDay = from.toString(QStringLiteral("yyyyMMdd")), toDay = to.toString(QStringLiteral("yyyyMMdd"));
    const bool daily = period == S::Daily;
    const QString start = ctx.body(C::StartRow).trimmed();
    const QString pageRows = ctx.body(C::PageRows).trimmed();
    // An empty start or page size defaults to 0 or KvPage::MaxRows; non-numeric text converts to 0
    // through toLongLong before it reaches KvPage::of.
    const KvPage page = KvPage::of(start.isEmpty() ? 0 : start.toLongLong(),
                                   pageRows.isEmpty() ? KvPage::MaxRows : pageRows.toLongLong());
    // Paging happens while rows are written, not in SQL. index counts every output row from 0, and
    // only rows with offset ≤ index < offset + limit are written.
    auto inPage = [&page](qint64 index) { return index >= page.offset && index < page.offset + page.limit; };

    if (qryType == C::Summary) {
        std::map<std::pair<QString, QString>, Figures> figures;
        // These five values bind, in order, to the five SUM(CASE WHEN state = ?) columns, filling
        // passed, refused, expired, withdrawn and waiting. The organisation codes and the two day
        // bounds follow.
        QVariantList values{KvLandingTasks::Passed, KvLandingTasks::Refused, KvLandingEnds::Expired, KvLandingEnds::Withdrawn,
                            KvLandingTasks::Waiting};
        values << orgValues << fromDay << toDay;
        QSqlQuery q = db.exec(kCounts.arg(in), values);
        while (q.next()) {
            const QString day = q.value(1).toString();
            // For a month the key is the first six characters of landed_day. Day rows 20240103 and
            // 20240117 of one organisation therefore add into the same 202401 figures.
            Figures &f = figures[{q.value(0).toString(), daily ? day : day.left(6)}];
            f.landed += q.value(2).toLongLong();
            f.passed += q.value(3).toLongLong();
            f.refused += q.value(4).toLongLong();
            f.expired += q.value(5).toLongLong();
            f.withdrawn += q.value(6).toLongLong();
            f.waiting += q.value(7).toLongLong();
            f.timed += q.value(8).toLongLong();
        }
        KvRowWriter rows(ctx.answer, S::SummaryFields.split(QLatin1Char('|')));
        KvRuleNames names(db, ctx.shared.registry);
        qint64 index = 0;
        for (const auto &[key, f] : figures) {
            if (!inPage(index++))
                continue;
            const auto &[org, when] = key;
            // Percentile waits are looked up only for rows inside the page, one query each. With
            // no timed task, or no row at that offset, the cell is left empty.
            auto waitAt = [&](int percent) {
                if (f.timed == 0)
                    return QString();
                const qint64 offset = rankOf(percent, f.timed) - 1;
                const QVariant value = daily ? db.scalar(kDayPlace, {org, when, offset})
                                             : db.scalar(kMonthPlace, {org, when, fromDay, toDay, offset});
                return value.isValid() ? value.toString() : QString();
            };
            rows.add({org, names.orgName(org), when, QString::number(f.landed), QString::number(f.passed),
                      QString::number(f.refused), QString::number(f.expired), QString::number(f.withdrawn),
                      QString::number(f.waiting), waitAt(50), waitAt(90)});
        }
        // The total counts every (organisation, period) group, whether or not it falls inside the
        // page.
        ctx.setBody(C::TotalCnt, QString::number(figures.size()));
        return;
    }

    struct Teller
    {
        QString tellerNo;
        qint64 deals = 0, passes = 0, refusals = 0;
    };
    std::map<std::pair<QString, QString>, QList<Teller>> busiest;
    QVariantList values{KvLandingContract::Deal::Pass, KvLandingContract::Deal::Refuse};
    values << orgValues << QVariant(fromDay + QStringLiteral("000000")) << QVariant(toDay + QStringLiteral("235959"));
    // The second argument sets the SUBSTR length on op_time (yyyyMMddHHmmss): 8 characters group
    // by day, 6 by month. The day bounds get 000000 and 235959 added, so the string comparison
    // covers whole days.
    QSqlQuery q = db.exec(kTellers.arg(in, daily ? QStringLiteral("8") : QStringLiteral("6")), values);
    while (q.next())
        busiest[{q.value(0).toString(), q.value(1).toString()}].append(
            {q.value(2).toString(), q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toLongLong()});
    KvRowWriter rows(ctx.answer, S::TellerFields.split(QLatin1Char('|')));
    KvRuleNames names(db, ctx.shared.registry);
    qint64 index = 0;
    for (auto &[key, tellers] : busiest) {
        // Tellers with the most decisions come first, and ties go to the lower teller number, so
        // the ranks do not depend on the order the query returns rows.
        std::sort(tellers.begin(), tellers.end(), [](const Teller &a, const Teller &b) {
            return a.deals != b.deals ? a.deals > b.deals : a.tellerNo < b.tellerNo;
        });
        // At most three tellers per group; a group with only two tellers gives two rows.
        for (int rank = 0; rank < qMin<qsizetype>(3, tellers.size()); ++rank) {
            if (!inPage(index++))
                continue;
            const Teller &t = tellers.at(rank);
            // A teller with no users row gets an empty name.
            const QString name =
                db.scalar(QStringLiteral("SELECT user_name FROM users WHERE user_no = ?"), {t.tellerNo}).toString();
            rows.add({key.first, key.second, QString::number(rank + 1), t.tellerNo, name, QString::number(t.deals),
                      QString::number(t.passes), QString::number(t.refusals)});
        }
    }
    // Here the total is the number of teller rows produced across all groups, which index holds
    // once the loop has finished.
    ctx.setBody(C::TotalCnt, QString::number(index));
}
