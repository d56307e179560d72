// Oversight on the embedded server (SQLite file): the impact of a 100-rule batch ("100336")
// over 1,000,000 approved payments against 100,000 rules in force, and one month of landing
// statistics ("100337") over 1,000,000 tasks. Prints "name: value" lines.

#include "BenchServer.h"
#include "BenchTiming.h"
#include "KvRuleContract.h"
#include "KvServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kCompanies = 5000; // 20 rules each: 100,000 rules in force
// Payments are spread evenly over kDays by index, so the last 3 days hold exactly 100,000 and all
// 30 hold 1,000,000.
constexpr int kPayments = 1000000;
constexpr int kDays = 30; // the payments' accounting dates: today and the 29 days before
constexpr int kTasks = 1000000;
// Company c belongs to kOrgs[c % 3]; landingOf then maps these three organisations to two landing
// organisations.
const QStringList kOrgs = {QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0201")};

using Bench::die;
using Bench::logIn;
using Bench::trade;

// Any failed statement ends the run through Bench::die, so set-up never continues on a partly
// filled table.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        die(q.lastError().text());
}

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        die(q.lastError().text());
}

// A prepared statement run once per row of `rows`, each row's values bound in order.
class Inserter
{
public:
    Inserter(QSqlDatabase &db, const QString &sql) : m_q(db)
    {
        // The statement is prepared once and then reused for every row, instead of being parsed
        // again for each insert.
        if (!m_q.prepare(sql))
            die(m_q.lastError().text());
    }
    void operator()(const QVariantList &values)
    {
        // Values are bound by position from 0, so a row must list them in the same order as the
        // statement's "?" placeholders.
        for (int i = 0; i < values.size(); ++i)
            m_q.bindValue(i, values.at(i));
        exec(m_q);
    }

private:
    QSqlQuery m_q;
};

QString corpOf(int c)
{
    // "2" followed by c padded to 7 digits: c = 42 gives "20000042".
    return QStringLiteral("2%1").arg(c, 7, 10, QLatin1Char('0'));
}
QString acnoOf(int c, int a)
{
    // "6", then c padded to 7 digits, then the account index: c = 42, a = 1 gives "600000421".
    return QStringLiteral("6%1%2").arg(c, 7, 10, QLatin1Char('0')).arg(a);
}
QString landingOf(const QString &org)
{
    // "0201" lands at itself, and both "0101" and "0102" land at "0101".
    return org == QLatin1String("0201") ? org : QStringLiteral("0101");
}

// 5,000 companies over three organisations, two accounts each in two currencies, and 20 rules
// of dimensions 1 and 2 each (per trade and transfer type; per trade, account and currency).
void insertCompaniesAndRules(QSqlDatabase &db)
{
    Inserter company(db, QStringLiteral("INSERT INTO companies (corp_code, corp_name, org_code) VALUES (?, ?, ?)"));
    Inserter account(db,
                     QStringLiteral("INSERT INTO accounts (acno, cur_code, acname, corp_code) VALUES (?, ?, ?, ?)"));
    Inserter rule(
        db,
        QStringLiteral("INSERT INTO landing_rules (rule_id, luodi_type, org_code, vlt_corp_no, tr_code, pay_type,"
                       " acno, cur_code, luodi_orgcode, amt_cents, auth_mode, auth_num, auth_userno1, auth_userno2,"
                       " auth_userno3, serial_no, tr_acdt, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1', 1,"
                       " '', '', '', '', '', '')"));
    // Incremented before each use, so rule ids run from 1001 to 101000 with no repeats.
    qint64 id = 1000;
    // Four trade codes times three pay types give 12 dimension-1 rules; two accounts, two
    // currencies and two trades give the other 8.
    const QStringList trades = {KvRuleContract::StoredAll, QStringLiteral("300001"), QStringLiteral("300002"),
                                QStringLiteral("300003")};
    for (int c = 0; c < kCompanies; ++c) {
        const QString corp = corpOf(c), org = kOrgs.at(c % kOrgs.size());
        company({corp, QStringLiteral("基准企业%1").arg(c), org});
        auto add = [&](const QString &type, const QString &trCode, const QString &payType, const QString &acno,
                       const QString &cur) {
            ++id;
            // Rules for "300003" get amount 0, and all others get 100000 × (id % 50) cents: id
            // 1001 gives 100000, and id 1050 gives 0.
            const qint64 start = trCode == QLatin1String("300003") ? 0 : qint64(100000) * (id % 50);
            // Only the first ten columns are bound; the authorisation fields and the rest are
            // literals in the statement.
            rule({id, type, org, corp, trCode, payType, acno, cur, landingOf(org), start});
        };
        for (const QString &trCode : trades) {
            for (const char *payType : {"0", "1", "2"})
                add(QStringLiteral("1"), trCode, QString::fromLatin1(payType), KvRuleContract::StoredAll,
                    KvRuleContract::StoredAllCurrency);
        }
        for (int a = 0; a < 2; ++a) {
            for (const char *cur : {"01", "14"}) {
                // Each account number is inserted twice, once per currency, and gets one rule per
                // trade code for each currency.
                account({acnoOf(c, a), QString::fromLatin1(cur), QStringLiteral("基准账户%1").arg(c), corp});
                for (const char *trCode : {"300001", "300002"})
                    add(QStringLiteral("2"), QString::fromLatin1(trCode), QStringLiteral("0"), acnoOf(c, a),
                        QString::fromLatin1(cur));
            }
        }
    }
}

// Approved payments of those companies, the same number on each of the last 30 days, stored
// in the order they were approved: oldest first.
void insertPayments(QSqlDatabase &db)
{
    Inserter payment(db,
                     QStringLiteral("INSERT INTO approved_payments (serial_no, tr_acdt, tr_time, req_no, tr_code,"
                                    " corp_code, pay_type, acno, cur_code, acname, amt_cents, opp_acno, opp_acname,"
                                    " opp_cur_code, opp_bank_name, purpose, postscript) VALUES (?, ?, '101500', ?,"
                                    " ?, ?, ?, ?, ?, '基准账户', ?, '622200001111', '上海某某科技有限公司', ?,"
                                    " '某某银行上海分行', '货款', '')"));
    // A fixed seed makes every fill produce the same payments.
    std::mt19937 random(20240315);
    const QDate today = QDate::currentDate();
    QStringList days;
    // days[0] is today and days[29] is 29 days before; the dates move with the date of the run.
    for (int d = 0; d < kDays; ++d)
        days << today.addDays(-d).toString(QStringLiteral("yyyyMMdd"));
    for (int i = 0; i < kPayments; ++i) {
        const int c = int(random() % kCompanies);
        const QString trCode = QStringLiteral("30000%1").arg(1 + i % 3);
        // "300002" always has pay type 1, "300003" has pay type 2, and "300001" gets 1 or 2 at
        // random.
        const QString payType = trCode == QLatin1String("300002") ? QStringLiteral("1")
            : trCode == QLatin1String("300003")                   ? QStringLiteral("2")
                                                                  : QString::number(1 + random() % 2);
        // About one payment in four is in currency "14".
        const QString cur = random() % 4 == 0 ? QStringLiteral("14") : QStringLiteral("01");
        // The day index is kDays-1 - i*kDays/kPayments, so i = 0 gets days[29], the oldest, and i
        // ≥ 900,000 falls in the last three days. The amounts range from 100 to 800,000,099 cents,
        // and `cur` fills both currency columns.
        payment({QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0')),
                 days.at(kDays - 1 - int(qint64(i) * kDays / kPayments)), QStringLiteral("R%1").arg(i), trCode,
                 corpOf(c), payType, acnoOf(c, int(random() % 2)), cur, qint64(100 + random() % 800000000), cur});
    }
}

// Tasks landed at the three landing organisations' two during one month, most of them done.
void insertTasks(QSqlDatabase &db, const QDate &month)
{
    Inserter task(
        db,
        QStringLiteral(
            "INSERT INTO landing_tasks (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code, org_code,"
            " pay_type, acno, cur_code, acname, amt_cents, opp_acno, opp_acname, opp_cur_code,"
            " opp_bank_name, purpose, postscript, reason, limit_cents, rule_id, luodi_type,"
            " rule_org_code, rule_corp_no, rule_tr_code, rule_pay_type, rule_acno, rule_cur_code,"
            " rule_amt_cents, luodi_orgcode, auth_mode, auth_num, auth_userno1, auth_userno2,"
            " auth_userno3, order_no, sub_order_no, state, passed, version, last_deal_serial_no,"
            " last_deal_tr_acdt, landed_at, done_at, wait_secs, landed_day, landed_month) VALUES (?, ?, '101500', ?,"
            " '300001', ?,"
            " ?, '2', ?, '01', '', 60000000, '', '', '01', '', '', '', 'outbank_limit', 50000000, 0, '',"
            " '', '', '', '', '', '', 0, ?, '1', 1, '', '', '', '3', '1', ?, 0, 0, '', '', ?, '', ?, ?, ?)"));
    // Fixed seed, so the task set is the same on every fill.
    std::mt19937 random(11);
    const int days = month.daysInMonth();
    for (int i = 0; i < kTasks; ++i) {
        const int c = int(random() % kCompanies);
        const QString org = kOrgs.at(c % kOrgs.size());
        // `month` is the first day of the month, and i % days deals tasks round-robin over every
        // day of it.
        const QDate day = month.addDays(i % days);
        const int roll = int(random() % 100);
        // A roll of 0–79 gives "P", 80–89 gives "R" and 90–99 gives "W", so about 80%, 10% and
        // 10%.
        const QString state = roll < 80 ? QStringLiteral("P") : roll < 90 ? QStringLiteral("R") : QStringLiteral("W");
        // The date is followed by two digits from 08 to 17 and four digits from 0000 to 5999.
        const QString landed = day.toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral("%1%2")
                  .arg(8 + random() % 10, 2, 10, QLatin1Char('0'))
                  .arg(random() % 6000, 4, 10, QLatin1Char('0'));
        // The twelve values fill the statement's twelve placeholders in order; "W" tasks store -1
        // where the others store 0 to 86399.
        task({QStringLiteral("T%1").arg(i, 9, 10, QLatin1Char('0')), day.toString(QStringLiteral("yyyyMMdd")),
              QStringLiteral("Q%1").arg(i), corpOf(c), org, acnoOf(c, 0), landingOf(org), state, landed,
              state == QLatin1String("W") ? qint64(-1) : qint64(random() % 86400),
              day.toString(QStringLiteral("yyyyMMdd")), day.toString(QStringLiteral("yyyyMM"))});
    }
}

// The bank's batch of 100 lines: a rule for every company of 上海分行营业部 and the branch below
// it (so two thirds of the payments are decided again), 40 rules changed, 30 deleted, 29 added.
KvRequest impactRequest(const QString &session)
{
    // The header lists the 15 fields, matching field_num; each line ends in "|" and CRLF.
    QString file = QStringLiteral("OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                                  "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|\r\n");
    // This line and the 99 from the loop make the 100 of record_num.
    file += QStringLiteral("0|0|0101|ALL|ALL|AL|ALL|2|3000000.00|0101|1|2|T101|||\r\n");
    for (int i = 0; i < 99; ++i) {
        // Since 37 × 98 = 3626 < 5000, the 99 companies 0, 37, …, 3626 are all different.
        const int c = i * 37 % kCompanies;
        const QString corp = corpOf(c), org = kOrgs.at(c % kOrgs.size()), landing = landingOf(org);
        // The teller follows the landing organisation: T102 for "0101" and T201 for "0201".
        const QString teller = landing == QLatin1String("0101") ? QStringLiteral("T102") : QStringLiteral("T201");
        if (i < 40)
            file += QStringLiteral("2|1|%1|%2|ALL|AL|300001|%3|%4.00|%5|2|1|%6|||\r\n")
                        .arg(org, corp, QString::number(i % 3))
                        .arg(10000 + i * 1000)
                        .arg(landing, teller);
        else if (i < 70)
            file += QStringLiteral("1|2|%1|%2|%3|14|300002|0|0.00|%4|1|1||||\r\n")
                        .arg(org, corp, acnoOf(c, 1), landing);
        else
            file += QStringLiteral("0|2|%1|%2|%3|01|ALL|0|%4.00|%5|1|1|%6|||\r\n")
                        .arg(org, corp, acnoOf(c, 0))
                        .arg(5000 + i * 100)
                        .arg(landing, teller);
    }
    KvRequest request = trade(QStringLiteral("100336"),
                              {{QStringLiteral("qry_type"), QStringLiteral("0")},
                               {QStringLiteral("file_name"), QStringLiteral("impact.dat")},
                               {QStringLiteral("field_num"), QStringLiteral("15")},
                               {QStringLiteral("record_num"), QStringLiteral("100")}},
                              session);
    // The file's name is set both as a field and on the request, and the content is sent UTF-8
    // encoded.
    request.fileName = QStringLiteral("impact.dat");
    request.fileData = file.toUtf8();
    return request;
}

// Resident memory of this process, and its peak since the peak was last reset, in MiB.
double residentMb(const char *field)
{
    // Linux only; if the file cannot be read or the field is missing, the result is 0, and then
    // the reported peak is 0 as well.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident size; if the file
    // cannot be opened, the reset is skipped.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    KvServerOptions options;
    options.passwordIterations = 1000;
    options.demoPayments = false;
    KvServer server(options);
    QString error;
    // KV_BENCH_DB keeps the database for a look at it afterwards.
    const QString kept = qEnvironmentVariable("KV_BENCH_DB");
    const QString file = kept.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : kept;
    // When a kept file already exists, the fill is skipped and impact_fill_ms reports 0.
    const bool filled = !kept.isEmpty() && QFile::exists(kept); // kept from a run before
    if (!dir.isValid() || !server.open(file, {}, &error))
        die(QStringLiteral("server: %1").arg(error));

    // The task month is two months before the current one, and its first day is both the task base
    // and the stats start.
    const QDate month = QDate::currentDate().addMonths(-2);
    const QDate monthStart(month.year(), month.month(), 1);
    double fillSeconds = 0;
    if (!filled) {
        // A named connection of its own, closed at the end of the block and removed after its
        // handle is out of scope.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        if (!db.open())
            die(db.lastError().text());
        // Filling the tables is set-up: one transaction, prepared statements, no waiting for the
        // disk.
        run(db, QStringLiteral("PRAGMA synchronous = OFF"));
        // A negative SQLite cache_size is in KiB, so this is 256 MiB of page cache.
        run(db, QStringLiteral("PRAGMA cache_size = -262144"));
        db.transaction();
        insertCompaniesAndRules(db);
        // Only the payment inserts are timed for impact_fill_ms; rules and tasks are left out.
        const double t0 = Bench::threadSeconds();
        insertPayments(db);
        fillSeconds = Bench::threadSeconds() - t0;
        insertTasks(db, monthStart);
        db.commit();
        // Gathers table statistics for SQLite's query planner, so the timed queries run against
        // planned indexes.
        run(db, QStringLiteral("ANALYZE"));
        // As a database in use would be: what was written is in the database file.
        run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    const QString maker = logIn(server, QStringLiteral("P001"));
    const KvRequest request = impactRequest(maker);
    // Sets impact_days in sys_config over a short-lived connection and removes it before any
    // timing. The expected count is kPayments × days / kDays, so 3 days give 100,000.
    auto impact = [&](int days) {
        const qint64 expected = qint64(kPayments) * days / kDays;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setting"));
        db.setDatabaseName(file);
        if (!db.open())
            die(db.lastError().text());
        run(db, QStringLiteral("DELETE FROM sys_config WHERE name = 'impact_days'"));
        run(db, QStringLiteral("INSERT INTO sys_config (name, value) VALUES ('impact_days', '%1')").arg(days));
        db.close();
        // The handle must be released before removeDatabase, which would otherwise find the
        // connection still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("setting"));
        return Bench::bestSeconds(
            3, [] {},
            [&] {
                const KvAnswer answer = server.handle(request);
                if (!answer.ok())
                    die(QStringLiteral("100336: %1 %2").arg(answer.errorText(), answer.errorCause()));
                // Every timed run checks payment_cnt, so a wrong window ends the run and is never
                // reported as a time.
                const qint64 payments = answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("payment_cnt"))
                                            .toLongLong();
                if (payments != expected)
                    die(QStringLiteral("100336 read %1 payments, not %2").arg(payments).arg(expected));
            });
    };
    // The 3-day window gives the 100,000-payment figure, and the full 30 days give the 1,000,000
    // one.
    const double small = impact(kDays / 10);
    // Returns freed heap to the system, so the baseline does not include memory left over from the
    // smaller run.
    malloc_trim(0);
    const double before = residentMb("VmRSS:");
    resetPeak();
    const double large = impact(kDays);
    // The peak since the reset minus the baseline is the extra memory used by the
    // 1,000,000-payment runs.
    const double peakGrowth = residentMb("VmHWM:") - before;

    const QString head = logIn(server, QStringLiteral("P002"));
    // The daily statistics run from the first to the last day of the task month:
    // addMonths(1).addDays(-1) gives day 30 of a 30-day month.
    const KvRequest statsRequest = trade(
        QStringLiteral("100337"),
        {{QStringLiteral("qry_type"), QStringLiteral("0")},
         {QStringLiteral("period"), QStringLiteral("D")},
         {QStringLiteral("start_date"), monthStart.toString(QStringLiteral("yyyyMMdd"))},
         {QStringLiteral("end_date"), monthStart.addMonths(1).addDays(-1).toString(QStringLiteral("yyyyMMdd"))}},
        head);
    auto stats = [&](const KvRequest &r) {
        return Bench::bestSeconds(
            3, [] {},
            [&] {
                const KvAnswer answer = server.handle(r);
                // An empty answer ends the run too, so a month that matched no tasks is never
                // timed.
                if (!answer.ok() || answer.rows.RecordCount() == 0)
                    die(QStringLiteral("100337: %1 %2").arg(answer.errorText(), answer.errorCause()));
            });
    };
    const double month1 = stats(statsRequest);

    std::printf("impact_payments: %d\n", kPayments);
    std::printf("impact_fill_ms: %.0f\n", fillSeconds * 1e3);
    std::printf("impact_100k_ms: %.0f\n", small * 1e3);
    std::printf("impact_1m_ms: %.0f\n", large * 1e3);
    // The ratio between the two times is for ten times as many payments.
    std::printf("impact_scaling: %.2f\n", large / small);
    std::printf("impact_peak_mb: %.1f\n", peakGrowth);
    std::printf("stats_tasks: %d\n", kTasks);
    std::printf("stats_month_ms: %.0f\n", month1 * 1e3);
    return 0;
}
