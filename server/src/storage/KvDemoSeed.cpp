/*
 * Fills a new database with a demo bank inside one transaction: configuration and counters,
 * organisations with their companies and accounts, users with their roles and password hashes,
 * dictionaries, payment limits, exchange rates and landing rules. kvSeedDemoDataIfEmpty is the
 * only entry point. It does nothing when any organisation row exists; otherwise it runs each
 * seeding step in turn and commits once, at the end. The steps share only the open KvDb: most run
 * one statement per row through insertAll, while users and rules build each row's bound values
 * themselves.
 */
#include "KvDemoSeed.h"

#include "KvPasswords.h"
#include "KvRuleContract.h"

#include <QDateTime>

namespace {

// Runs the same statement once per row, binding that row's values to the placeholders in order; an
// empty list runs nothing.
void insertAll(KvDb &db, const QString &sql, const QList<QVariantList> &rows)
{
    for (const QVariantList &row : rows)
        db.exec(sql, row);
}

void seedConfig(KvDb &db)
{
    insertAll(db, QStringLiteral("INSERT INTO sys_config (name, value) VALUES (?, ?)"),
              {
                  {"platform_corp_code", "99999999"},
                  // Empty: the accounting date follows the calendar.
                  {"acc_date", ""},
                  {"abort_switch", "1"},
                  {"audit_comment1", "同意"},
                  {"audit_comment2", "不同意"},
                  // "1": a teller's landing decision is checked and approved before it counts.
                  {"decision_flow", "0"},
                  // The demo users are listed for anyone to pick ("900000"): on a demo database only.
                  {"demo_data", "1"},
              });
    // One counter row, serial_no, starting from 0.
    insertAll(db, QStringLiteral("INSERT INTO counters (name, value) VALUES (?, ?)"), {{"serial_no", 0}});
}

void seedOrganisationsAndCompanies(KvDb &db)
{
    // Each parent is listed before its children, and the root has an empty parent code; is_landing
    // is 1 only for 0101 and 0201.
    insertAll(db,
              QStringLiteral("INSERT INTO organisations (org_code, org_name, parent_code, is_landing)"
                             " VALUES (?, ?, ?, ?)"),
              {
                  {"0001", "总行营业部", "", 0},
                  {"0101", "上海分行营业部", "0001", 1},
                  // Not a landing organisation: its companies land at 上海分行营业部 above it.
                  {"0102", "上海分行浦东支行", "0101", 0},
                  {"0201", "深圳分行营业部", "0001", 1},
              });
    insertAll(db, QStringLiteral("INSERT INTO companies (corp_code, corp_name, org_code) VALUES (?, ?, ?)"),
              {
                  {"99999999", "银行平台", "0001"},
                  {"10000001", "华东贸易有限公司", "0101"},
                  {"10000002", "南方制造股份有限公司", "0201"},
                  {"10000003", "北方物流有限公司", "0102"},
              });
    // Each account row carries its own company's corp_code; the platform company 99999999 gets no
    // account.
    insertAll(db, QStringLiteral("INSERT INTO accounts (acno, cur_code, acname, corp_code) VALUES (?, ?, ?, ?)"),
              {
                  // One account held in two currencies.
                  {"310100100001", "01", "华东贸易有限公司", "10000001"},
                  {"310100100001", "14", "华东贸易有限公司", "10000001"},
                  {"310100100002", "13", "华东贸易有限公司(港币户)", "10000001"},
                  {"440300200001", "01", "南方制造股份有限公司", "10000002"},
                  {"440300200002", "14", "南方制造股份有限公司(美元户)", "10000002"},
                  {"440300200002", "38", "南方制造股份有限公司(欧元户)", "10000002"},
                  {"110100300001", "01", "北方物流有限公司", "10000003"},
              });
}

void seedUsers(KvDb &db, const KvServerOptions &options)
{
    // One demo user; the text fields are UTF-8 literals converted when bound, and each role
    // becomes its own user_roles row.
    struct DemoUser
    {
        const char *no, *name, *corp, *org;
        QStringList roles;
    };
    const QList<DemoUser> users = {
        {"P001", "陈立", "99999999", "0001", {"maker"}},
        {"P002", "林静", "99999999", "0001", {"checker"}},
        {"P003", "周敏", "99999999", "0001", {"approver"}},
        {"P004", "吴刚", "99999999", "0001", {"maker", "checker", "approver"}},
        {"C101", "王华", "10000001", "0101", {"maker"}},
        {"C102", "赵琳", "10000001", "0101", {"checker"}},
        {"C103", "钱进", "10000001", "0101", {"approver"}},
        {"C201", "刘洋", "10000002", "0201", {"maker"}},
        {"C202", "孙悦", "10000002", "0201", {"checker"}},
        {"C203", "黄磊", "10000002", "0201", {"approver"}},
        {"C301", "马超", "10000003", "0102", {"maker"}},
        {"C302", "朱婷", "10000003", "0102", {"checker"}},
        {"C303", "胡军", "10000003", "0102", {"approver"}},
        {"T101", "郑柜员", "99999999", "0101", {"teller"}},
        {"T102", "钱柜员", "99999999", "0101", {"teller"}},
        {"T103", "陈柜员", "99999999", "0101", {"teller"}},
        {"T201", "冯柜员", "99999999", "0201", {"teller"}},
        {"T202", "何柜员", "99999999", "0201", {"teller"}},
        {"S101", "吴主管", "99999999", "0101", {"supervisor"}},
        {"S201", "郭主管", "99999999", "0201", {"supervisor"}},
    };
    // The round count is worked out once and reused for every user; make is still called per user,
    // and each row stores the salt, hash and rounds that call returns.
    const int rounds = KvPasswords::roundsFor(options.passwordIterations);
    for (const DemoUser &user : users) {
        const KvPasswordHash hash = KvPasswords::make(options.demoPassword, rounds);
        // is_demo is fixed to 1 in the statement itself, so every user inserted here is marked as
        // a demo user.
        db.exec(QStringLiteral("INSERT INTO users (user_no, user_name, corp_code, org_code, pwd_salt,"
                               " pwd_hash, pwd_rounds, is_demo) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                {QString::fromUtf8(user.no), QString::fromUtf8(user.name), QString::fromUtf8(user.corp),
                 QString::fromUtf8(user.org), hash.salt, hash.hash, hash.rounds});
        // A user with several roles gets one row per role: P004, with maker, checker and approver,
        // gets three rows.
        for (const QString &role : user.roles)
            db.exec(QStringLiteral("INSERT INTO user_roles (user_no, role) VALUES (?, ?)"),
                    {QString::fromUtf8(user.no), role});
    }
}

void seedDictionaries(KvDb &db)
{
    // Each entry pairs a dictionary number with its items in display order; codes and texts are
    // stored exactly as listed.
    const QList<QPair<QString, QList<QPair<QString, QString>>>> dictionaries = {
        {"12",
         {{"01", "人民币"},
          {"12", "英镑"},
          {"13", "港币"},
          {"14", "美元"},
          {"15", "瑞士法郎"},
          {"27", "日元"},
          {"38", "欧元"}}},
        {"13",
         {{"0", "待复核"},
          {"1", "待审批"},
          {"2", "落地拒绝"},
          {"3", "复核退回"},
          {"4", "审批退回"},
          {"5", "待落地审批"},
          {"6", "已修改"},
          {"7", "已撤销"},
          {"8", "已终止"},
          {"9", "交易成功"},
          {"A", "已撤回"}}},
        {"97", {{"D", "借"}, {"C", "贷"}}},
        {"2020", {{"0", "机构"}, {"1", "企业交易"}, {"2", "企业账户"}}},
        {"2021", {{"0", "不区分"}, {"1", "行内转账"}, {"2", "跨行转账"}}},
        {"2022", {{"1", "按人数"}, {"2", "指定柜员"}}},
        {"2025", {{"1", "同意"}, {"2", "拒绝"}}},
        // The rule list's currency condition: "00" is a rule for every currency (stored "AL").
        {"2066",
         {{"00", "全部币种"},
          {"01", "人民币"},
          {"12", "英镑"},
          {"13", "港币"},
          {"14", "美元"},
          {"15", "瑞士法郎"},
          {"27", "日元"},
          {"38", "欧元"}}},
    };
    for (const auto &dictionary : dictionaries) {
        // seq restarts for each dictionary and is pre-incremented, so each list's first item gets
        // seq 1; in dictionary 13, code A, the eleventh item, gets seq 11.
        int seq = 0;
        for (const auto &item : dictionary.second)
            db.exec(QStringLiteral("INSERT INTO dict_items (dict_no, code, text, seq) VALUES (?, ?, ?, ?)"),
                    {dictionary.first, item.first, item.second, ++seq});
    }
}

// A few rules of each dimension in force, as the bank's approved batches would have left them.
void seedRules(KvDb &db)
{
    // Taken once, so that every rule stores the same fourteen-digit stamp, year through seconds,
    // in both updated_at and set_since.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // dimension, organisation, company, trade, transfer type, account, currency, start amount
    // (cents), landing organisation, operation mode, operator count, tellers
    const QList<QVariantList> rules = {
        {"0", "0101", "ALL", "ALL", "0", "ALL", "AL", qint64(500000000), "0101", "1", 2, "", "", ""},
        {"0", "0102", "ALL", "ALL", "0", "ALL", "AL", qint64(200000000), "0101", "1", 1, "", "", ""},
        {"0", "0201", "ALL", "ALL", "0", "ALL", "AL", qint64(1000000000), "0201", "1", 1, "", "", ""},
        {"1", "0101", "10000001", "300001", "2", "ALL", "AL", qint64(100000000), "0101", "2", 2, "T101", "T102", ""},
        {"1", "0201", "10000002", "ALL", "0", "ALL", "AL", qint64(300000000), "0201", "1", 1, "T201", "", ""},
        {"1", "0102", "10000003", "300003", "0", "ALL", "AL", qint64(0), "0101", "2", 1, "T103", "", ""},
        {"2", "0101", "10000001", "300002", "0", "310100100001", "14", qint64(5000000), "0101", "2", 3, "T101", "T102",
         "T103"},
        {"2", "0201", "10000002", "300001", "1", "440300200002", "38", qint64(20000000), "0201", "1", 2, "", "", ""},
        {"2", "0102", "10000003", "300001", "0", "110100300001", "01", qint64(80000000), "0101", "1", 1, "", "", ""},
    };
    // id numbers the rules in list order, so the nine rules get rule_id 1 to 9.
    qint64 id = 0;
    // The row is taken by value so that the prepend and the appends change only this copy. Each
    // listed row holds 14 values; with the id in front and five values appended, it has the 20
    // that the statement binds.
    for (QVariantList rule : rules) {
        rule.prepend(++id);
        // All of them the bank's.
        rule << QString() << QString() << stamp << KvRuleContract::SetByBank << stamp;
        // The column order must match the row built above: the id, the 14 listed values, then
        // serial_no and tr_acdt left empty, updated_at, set_by and set_since.
        db.exec(QStringLiteral("INSERT INTO landing_rules (rule_id, luodi_type, org_code, vlt_corp_no, tr_code,"
                               " pay_type, acno, cur_code, amt_cents, luodi_orgcode, auth_mode, auth_num,"
                               " auth_userno1, auth_userno2, auth_userno3, serial_no, tr_acdt, updated_at, set_by,"
                               " set_since) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                rule);
    }
    // Written after the loop, so the rule_id counter holds the last id used: 9 with the list
    // above.
    db.exec(QStringLiteral("INSERT INTO counters (name, value) VALUES ('rule_id', ?)"), {id});
}

// Rates to 人民币 for the demo currencies, in force from long before any accounting date.
void seedRates(KvDb &db)
{
    // Every rate row shares one loaded_at stamp. Rates are bound as decimal strings, and currency
    // 01 gets no row.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    insertAll(db,
              QStringLiteral("INSERT INTO exchange_rates (cur_code, valid_from, rate, loaded_at) VALUES (?, ?, ?, ?)"),
              {
                  {"12", "20000101", "9.05", stamp},
                  {"13", "20000101", "0.91", stamp},
                  {"14", "20000101", "7.1", stamp},
                  {"15", "20000101", "8.05", stamp},
                  {"27", "20000101", "0.048", stamp},
                  {"38", "20000101", "7.75", stamp},
              });
}

void seedLimits(KvDb &db)
{
    // A single row with id 1: 100000000 cents in-bank and 50000000 cents out-of-bank, that is
    // 1,000,000.00 and 500,000.00, with an empty serial number and accounting date.
    db.exec(
        QStringLiteral("INSERT INTO payment_limits (id, inbank_cents, outbank_cents, serial_no, tr_acdt,"
                       " updated_at) VALUES (1, ?, ?, '', '', ?)"),
        {qint64(100000000), qint64(50000000), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))});
}

} // namespace

bool kvSeedDemoDataIfEmpty(KvDb &db, const KvServerOptions &options, QString *error, bool *seeded)
{
    // Cleared first, so that the early return and the failure path both leave it false.
    if (seeded)
        *seeded = false;
    try {
        // A single organisation row is enough to count as a filled database: the call returns true
        // without seeding anything, and seeded stays false.
        if (db.exists(QStringLiteral("SELECT 1 FROM organisations")))
            return true;
        // Every step runs inside this one transaction, and commit is reached only after all of
        // them have run.
        KvDbTransaction transaction(db);
        seedConfig(db);
        seedOrganisationsAndCompanies(db);
        seedUsers(db, options);
        seedDictionaries(db);
        seedLimits(db);
        seedRates(db);
        seedRules(db);
        transaction.commit();
        if (seeded)
            *seeded = true;
        return true;
    } catch (const KvTradeError &e) {
        if (error)
            *error = e.cause;
        return false;
    }
}
