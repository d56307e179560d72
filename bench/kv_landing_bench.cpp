// The landing engine and the bank approval list on the embedded server: deciding whether one
// payment lands against 100,000 rules in force, and answering the list ("100329") with
// 100,000 waiting tasks, against pugixml parsing the same rows written as one element per
// field. Prints "name: value" lines.

#include "BenchRows.h"
#include "BenchServer.h"
#include "BenchTiming.h"
#include "KvFiles.h"
#include "KvPaymentContract.h"
#include "KvRuleContract.h"
#include "KvServer.h"
#include "KvWire.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// insertRules writes 20 rules per company, so this gives 5,000 companies. A value not divisible by
// 20 would store fewer rules than it states.
constexpr int kRules = 100000;
// Each task adds one transactions row and one landing_tasks row. main dies unless the 100329
// answer holds exactly this many rows.
constexpr int kTasks = 100000;
constexpr int kScreenRules = 10000; // a large batch from the rule list

using Bench::die;
using Bench::logIn;
using Bench::trade;

// Runs a prepared query and ends the program with the driver's error text if it fails.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        die(q.lastError().text());
}

// 5,000 companies of 上海分行营业部, each with 20 rules: one per trade (and every trade) and
// transfer type, and one per trade and account in two currencies. An index on the organisation
// alone would have to read all of them for every payment there.
void insertRules(QSqlDatabase &db)
{
    // One transaction covers all 100,000 inserts; without it SQLite would commit, and sync, after
    // each one.
    db.transaction();
    QSqlQuery q(db);
    // Organisation, landing organisation and authorisation settings are fixed in the statement,
    // and add binds the eight placeholders in column order.
    q.prepare(QStringLiteral("INSERT INTO landing_rules (rule_id, luodi_type, org_code, vlt_corp_no, tr_code, pay_type,"
                             " acno, cur_code, luodi_orgcode, amt_cents, auth_mode, auth_num, auth_userno1,"
                             " auth_userno2, auth_userno3, serial_no, tr_acdt, updated_at)"
                             " VALUES (?, ?, '0101', ?, ?, ?, ?, ?, '0101', ?, '1', 1, '', '', '', '', '', '')"));
    // Incremented before each bind, so the first rule id is 1001.
    qint64 id = 1000;
    const QStringList trades = {KvRuleContract::StoredAll, QStringLiteral("300001"), QStringLiteral("300002"),
                                QStringLiteral("300003")};
    for (int c = 0; c < kRules / 20; ++c) {
        // "2" followed by c zero-padded to seven digits: c = 42 gives "20000042".
        const QString corp = QStringLiteral("2%1").arg(c, 7, 10, QLatin1Char('0'));
        auto add = [&](const char *type, const QString &trCode, const QString &payType, const QString &acno,
                       const QString &cur) {
            q.addBindValue(++id);
            q.addBindValue(QString::fromLatin1(type));
            q.addBindValue(corp);
            q.addBindValue(trCode);
            q.addBindValue(payType);
            q.addBindValue(acno);
            q.addBindValue(cur);
            // Start amounts cycle with the id: id 1001 gives 1 × 100000 = 100000 cents, and the
            // range is 0 to 4,900,000 cents.
            q.addBindValue(qint64(100000) * (id % 50));
            exec(q);
        };
        // Four trade codes, the stored all-value among them, times three transfer types: 12
        // type-"1" rules on all accounts and currencies.
        for (const QString &trCode : trades) {
            for (const char *payType : {"0", "1", "2"})
                add("1", trCode, QString::fromLatin1(payType), KvRuleContract::StoredAll,
                    KvRuleContract::StoredAllCurrency);
        }
        // Two accounts × two currencies × two trades gives 8 type-"2" rules, making 20 per
        // company. Account a of c = 42 reads "60000042" followed by a.
        for (int a = 0; a < 2; ++a) {
            const QString acno = QStringLiteral("6%1%2").arg(c, 7, 10, QLatin1Char('0')).arg(a);
            for (const char *cur : {"01", "14"}) {
                for (const char *trCode : {"300001", "300002"})
                    add("2", QString::fromLatin1(trCode), QStringLiteral("0"), acno, QString::fromLatin1(cur));
            }
        }
    }
    db.commit();
}

// Tasks waiting at 上海分行营业部 for one teller of any, payments of 华东贸易 and 北方物流 over
// the last two months, stored as the landing engine stores them.
void insertTasks(QSqlDatabase &db)
{
    // One payee holds '&', so the element-per-field reference has to escape it.
    const QStringList payees = {QStringLiteral("上海锦程物流有限公司"), QStringLiteral("杭州云帆电子科技有限公司"),
                                QStringLiteral("苏州恒润机械制造有限公司"), QStringLiteral("广州粤海贸易有限公司"),
                                QStringLiteral("宁波港联仓储有限公司 & 分公司")};
    const QStringList purposes = {QStringLiteral("货款"), QStringLiteral("设备采购款"), QStringLiteral("运输费"),
                                  QStringLiteral("技术服务费"), QStringLiteral("工程进度款|二期")};
    // The seed is fixed, but dates count back from today, so the stored dates change with the day
    // of the run while the other values stay the same.
    std::mt19937 random(20240315);
    const QDate today = QDate::currentDate();
    db.transaction();
    // Each task writes a transactions row and then a landing_tasks row with the same serial_no,
    // request number and stamps.
    QSqlQuery tx(db), task(db);
    tx.prepare(QStringLiteral("INSERT INTO transactions (serial_no, tr_acdt, tr_time, tr_code, stat, flow_no, order_no,"
                              " sub_order_no, req_no, corp_code, org_code, maker_no, checker_no, approver_no,"
                              " file_name, has_form, org_serial_no, org_tr_acdt, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, '5', '0001', '3', '1', ?, ?, ?, ?, ?, ?, '', 1, '', '', ?, ?)"));
    // Every task stays in state 'W' with reason 'outbank_limit', limit 50000000 cents and rule_id
    // 0, with the rule columns empty. The 19 placeholders are bound in the order of the list
    // below.
    task.prepare(QStringLiteral(
        "INSERT INTO landing_tasks (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code, org_code, pay_type, acno, "
        "cur_code, acname,"
        " amt_cents, opp_acno, opp_acname, opp_cur_code, opp_bank_name, purpose, postscript, reason, limit_cents,"
        " rule_id, luodi_type, rule_org_code, rule_corp_no, rule_tr_code, rule_pay_type, rule_acno, rule_cur_code,"
        " rule_amt_cents, luodi_orgcode, auth_mode, auth_num, auth_userno1, auth_userno2, auth_userno3, order_no,"
        " sub_order_no, state, passed, version, last_deal_serial_no, last_deal_tr_acdt, landed_at, done_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'outbank_limit', 50000000, 0, '', '', '', '', "
        "'',"
        " '', '', 0, '0101', '1', 1, '', '', '', '3', '1', 'W', 0, 0, '', '', ?, '')"));
    for (int i = 0; i < kTasks; ++i) {
        // Two tasks in three belong to 10000001 at 0101, with maker, checker and approver
        // C101–C103; any i divisible by 3 goes to 10000003 at 0102.
        const bool huadong = i % 3 != 0;
        // Unique per task: i = 42 gives "B000000042".
        const QString serial = QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0'));
        // Goes 0 to 59 days back, inside the three months the 100329 request later asks for, so
        // every task is listed.
        const QString acdt = today.addDays(-int(random() % 60)).toString(QStringLiteral("yyyyMMdd"));
        // Hours run 8 to 17; minutes and seconds are zero-padded.
        const QString time = QStringLiteral("%1%2%3")
                                 .arg(8 + random() % 10, 2, 10, QLatin1Char('0'))
                                 .arg(random() % 60, 2, 10, QLatin1Char('0'))
                                 .arg(random() % 60, 2, 10, QLatin1Char('0'));
        // Cycles through 300001, 300002 and 300003 as i grows.
        const QString trCode = QStringLiteral("30000%1").arg(1 + i % 3);
        const QString corp = huadong ? QStringLiteral("10000001") : QStringLiteral("10000003");
        const QString stamp = acdt + time;
        // Twelve values for the twelve placeholders of the transactions statement, in column
        // order.
        for (const QVariant &v : QVariantList{serial, acdt, time, trCode, QStringLiteral("R%1").arg(i), corp,
                                              huadong ? QStringLiteral("0101") : QStringLiteral("0102"),
                                              huadong ? QStringLiteral("C101") : QStringLiteral("C301"),
                                              huadong ? QStringLiteral("C102") : QStringLiteral("C302"),
                                              huadong ? QStringLiteral("C103") : QStringLiteral("C303"), stamp, stamp})
            tx.addBindValue(v);
        exec(tx);
        const QString payee = payees.at(i % payees.size());
        // Trade 300002 is stored with pay type "1", the others with "2".
        for (const QVariant &v : QVariantList{
                 serial, acdt, time, QStringLiteral("R%1").arg(i), trCode, corp,
                 huadong ? QStringLiteral("0101") : QStringLiteral("0102"),
                 trCode == QLatin1String("300002") ? QStringLiteral("1") : QStringLiteral("2"),
                 huadong ? QStringLiteral("310100100001") : QStringLiteral("110100300001"), QStringLiteral("01"),
                 huadong ? QStringLiteral("华东贸易有限公司") : QStringLiteral("北方物流有限公司"),
                 qint64(50000000 + random() % 900000000), QStringLiteral("62220%1").arg(random() % 100000000), payee,
                 QStringLiteral("01"), QStringLiteral("中国工商银行上海分行"), purposes.at(i % purposes.size()),
                 QStringLiteral("合同号HT%1").arg(i), stamp})
            task.addBindValue(v);
        exec(task);
    }
    db.commit();
}

// Sorts its own copy and takes the upper middle. Callers pass odd counts (2001 and 1001), so this
// is the exact middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a submission from a screen adds: its screen data file read and compared with the
// request. A rule batch of `rules` pending rules against its data file: the check, and the
// read of the data file alone that the submission does anyway. One payment's check, median.
struct ScreenCheckFigures
{
    // Best seconds of the batch compare, best seconds of reading the data file alone, and the
    // median microseconds of one payment's check.
    double rulesSeconds = 0, dataFileSeconds = 0, paymentMicros = 0;
};

// Builds a batch of rules both as rows and as a data file. It then times reading the data file,
// reading and comparing the batch's screen, and the full check of one gzipped payment screen.
ScreenCheckFigures screenCheckFigures(int rules)
{
    QList<KvRuleDataRow> lines;
    KvRuleDataWriter file;
    for (int i = 0; i < rules; ++i) {
        // i = 25 gives type "1", company "10000001" (20 rules per company), account "310100000025"
        // and amount "1025.00".
        const KvRuleDataRow line{QString::number(i % 3),
                                 QStringLiteral("2"),
                                 QStringLiteral("0101"),
                                 QStringLiteral("1%1").arg(i / 20, 7, 10, QLatin1Char('0')),
                                 QStringLiteral("3101%1").arg(i, 8, 10, QLatin1Char('0')),
                                 QStringLiteral("01"),
                                 QStringLiteral("300001"),
                                 QStringLiteral("2"),
                                 QStringLiteral("%1.00").arg(1000 + i),
                                 QStringLiteral("0101"),
                                 QStringLiteral("1"),
                                 QStringLiteral("2"),
                                 QStringLiteral("T101"),
                                 QStringLiteral("T102"),
                                 QString()};
        lines.append(line);
        // The same line goes to both the list and the writer, so the data file and the screen
        // built from the list describe identical rules.
        file.append(line);
    }
    const QByteArray data = file.text().toUtf8();
    const KvScreenContract &batch = KvRuleContract::screen();
    // Built once, outside the timing.
    const QByteArray screen = KvScreenCheck::screenFor(batch, {}, lines);
    ScreenCheckFigures f;
    f.dataFileSeconds = Bench::bestSeconds(
        5, [] {},
        [&] {
            QList<KvRuleDataRow> read;
            KvRuleDataFault fault;
            // Dies with the reader's message when the bytes do not parse. The rows read are
            // discarded after each run.
            if (!KvRuleData::read(data, KvRuleData::FieldCount, rules, read, fault))
                die(fault.Message);
        });
    f.rulesSeconds = Bench::bestSeconds(
        5, [] {},
        [&] {
            KvScreenData shown;
            // A true result from compare counts as a disagreement here, as does a screen that
            // fails to read.
            if (!KvScreenData::read(screen, shown) || KvScreenCheck::compare(batch, shown, {}, lines))
                die(QStringLiteral("the batch's screen does not agree"));
        });

    const QHash<QString, QString> payment = {{"tr_code", "300001"},
                                             {"acno", "310100100001"},
                                             {"cur_code", "01"},
                                             {"amt", "1200000.00"},
                                             {"opp_acno", "622200001111"},
                                             {"opp_acname", "上海某某科技有限公司"},
                                             {"opp_cur_code", "01"},
                                             {"opp_bank_name", "某某银行上海分行"},
                                             {"purpose", "货款"},
                                             {"postscript", "合同号HT202401"},
                                             {"pay_type", "2"}};
    // Packed once. Each timed run below unpacks it within the MaxFormDataBytes limit, reads the
    // XML and compares it with the payment fields.
    const QByteArray packed = KvFiles::gzip(KvScreenCheck::screenFor(KvPaymentContract::screen(), payment));
    std::vector<double> micros;
    // 1001 runs, an odd count, for the median.
    for (int i = 0; i < 1001; ++i) {
        const double t0 = Bench::threadSeconds();
        QByteArray xml;
        KvScreenData shown;
        if (!KvFiles::gunzip(packed, xml, KvFiles::MaxFormDataBytes, nullptr) || !KvScreenData::read(xml, shown)
            || KvScreenCheck::compare(KvPaymentContract::screen(), shown, payment))
            die(QStringLiteral("the payment's screen does not agree"));
        micros.push_back((Bench::threadSeconds() - t0) * 1e6);
    }
    f.paymentMicros = median(micros);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    KvServerOptions options;
    // A low password iteration count keeps the two log-ins below cheap; neither is timed.
    options.passwordIterations = 1000;
    options.demoPayments = false;
    KvServer server(options);
    QString error;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    // The server opens the file before the benchmark's own connection fills it. An invalid
    // temporary folder also stops the run here.
    if (!dir.isValid() || !server.open(file, {}, &error))
        die(QStringLiteral("server: %1").arg(error));
    {
        // A separate named connection, held inside this block so that no QSqlDatabase for it is
        // left when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        if (!db.open())
            die(db.lastError().text());
        // Filling the tables is set-up, not measured: no waiting for the disk.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // A negative cache size counts KiB, so 262144 KiB is 256 MiB.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
        insertRules(db);
        insertTasks(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    // Deciding one payment: the hint "100334" answers exactly that, as the engine would decide
    // at approval. Payments of every trade and transfer type, amounts on both sides of the
    // rules' start amounts and the limits.
    const QString maker = logIn(server, QStringLiteral("C101"));
    std::vector<double> evalMicros;
    std::mt19937 random(7);
    // "account/currency" pairs, split below: i = 1 gives account 310100100001 in currency 14.
    const QStringList accounts = {QStringLiteral("310100100001/01"), QStringLiteral("310100100001/14"),
                                  QStringLiteral("310100100002/13")};
    // 2001 evaluations, an odd count, for the median.
    for (int i = 0; i < 2001; ++i) {
        const QStringList account = accounts.at(i % accounts.size()).split(QLatin1Char('/'));
        // pay_type is "1" only when i is an odd multiple of 3 (3, 9, 15, …) and is empty
        // otherwise. Amounts run from 1.00 to 8,000,000.00, and trades cycle from 300001 to
        // 300003.
        const KvRequest request = trade(
            QStringLiteral("100334"),
            {{QStringLiteral("tr_code"), QStringLiteral("30000%1").arg(1 + i % 3)},
             {QStringLiteral("acno"), account.at(0)},
             {QStringLiteral("cur_code"), account.at(1)},
             {QStringLiteral("amt"), QStringLiteral("%1.00").arg(1 + random() % 8000000)},
             {QStringLiteral("pay_type"), i % 3 == 0 && i % 2 ? QStringLiteral("1") : QString()}},
            maker);
        // Only handle is timed; building the request is not.
        const double t0 = Bench::threadSeconds();
        const KvAnswer answer = server.handle(request);
        evalMicros.push_back((Bench::threadSeconds() - t0) * 1e6);
        if (!answer.ok())
            die(QStringLiteral("100334: %1 %2").arg(answer.errorText(), answer.errorCause()));
    }

    // The list: from the encoded request to the client's result set, both transports' form.
    const QString teller = logIn(server, QStringLiteral("T101"));
    const QDate today = QDate::currentDate();
    // Encoded once, outside the timing. start_date lies three months back, which covers the up to
    // 59 days of stored tasks.
    const QByteArray request = KvWire::encodeRequest(
        trade(QStringLiteral("100329"),
              {{QStringLiteral("qry_type"), QStringLiteral("0")},
               {QStringLiteral("vlt_corp_no"), QString()},
               {QStringLiteral("start_date"), today.addMonths(-3).toString(QStringLiteral("yyyyMMdd"))},
               {QStringLiteral("end_date"), today.toString(QStringLiteral("yyyyMMdd"))},
               {QStringLiteral("serial_no"), QString()},
               {QStringLiteral("tr_code"), QString()},
               {QStringLiteral("start_amt"), QString()},
               {QStringLiteral("end_amt"), QString()}},
              teller));
    KvAnswer listed;
    // Each run starts from an empty answer (untimed), then times the server's handling and the
    // client's decode together.
    const double querySeconds = Bench::bestSeconds(
        5, [&] { listed = KvAnswer(); },
        [&] {
            if (!KvWire::decodeAnswer(server.handle(request), listed, &error) || !listed.ok())
                die(QStringLiteral("100329: %1 %2").arg(error, listed.errorText()));
        });
    // Checked after the last run: a short answer would make the ratio against pugixml meaningless.
    if (listed.rows.RecordCount() != kTasks)
        die(QStringLiteral("100329 answered %1 rows").arg(listed.rows.RecordCount()));

    // Built from the rows the server actually answered, so both sides carry the same data.
    const QByteArray reference = Bench::elementPerFieldXml(listed.rows);
    std::vector<char> buffer;
    pugi::xml_document refDoc;
    // load_buffer_inplace writes into its buffer, so prepare copies the XML afresh and clears the
    // previous document before each timed parse.
    const double refSeconds = Bench::bestSeconds(
        7,
        [&] {
            refDoc.reset();
            buffer.assign(reference.begin(), reference.end());
        },
        [&] {
            if (!refDoc.load_buffer_inplace(buffer.data(), buffer.size()))
                die(QStringLiteral("reference parse failed"));
        });

    // Runs after the server measurements and uses no server.
    const ScreenCheckFigures screens = screenCheckFigures(kScreenRules);

    std::printf("landing_rules: %d\n", kRules);
    // median sorts a copy, so evalMicros keeps its order for the second use below.
    std::printf("landing_eval_us: %.0f\n", median(evalMicros));
    std::printf("landing_tasks: %d\n", listed.rows.RecordCount());
    std::printf("landing_query_ms: %.1f\n", querySeconds * 1e3);
    std::printf("landing_reference_parse_ms: %.1f\n", refSeconds * 1e3);
    // A value above 1 means answering the list costs more than pugixml parsing the same rows.
    std::printf("landing_query_vs_pugixml: %.2f\n", querySeconds / refSeconds);
    std::printf("screen_check_rules_ms: %.1f\n", screens.rulesSeconds * 1e3);
    std::printf("screen_check_data_file_read_ms: %.1f\n", screens.dataFileSeconds * 1e3);
    std::printf("screen_check_rules_vs_data_file_read: %.2f\n", screens.rulesSeconds / screens.dataFileSeconds);
    std::printf("screen_check_payment_us: %.0f\n", screens.paymentMicros);
    // The cost of one payment's screen check as a share of one landing decision.
    std::printf("screen_check_payment_vs_eval: %.3f\n", screens.paymentMicros / median(evalMicros));
    return 0;
}
