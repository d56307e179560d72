#include "KvSchema.h"

#include <QStringList>

namespace {

// Each migration runs once, in order, in its own transaction, and then records its number.
// Never edit a migration that has shipped: add the next one. The SQL is the common ground of
// SQLite and PostgreSQL (TEXT, INTEGER, BIGINT; no auto-increment, no booleans).
struct Migration
{
    int version;
    QStringList statements;
};

// The payments approved before approved_payments was kept, from their stored request fields.
QString approvedPaymentsBefore()
{
    auto field = [](const char *name) {
        return QStringLiteral("COALESCE((SELECT f.value FROM tx_fields f WHERE f.serial_no = t.serial_no"
                              " AND f.tr_acdt = t.tr_acdt AND f.name = '%1'), '')")
            .arg(QLatin1String(name));
    };
    return QStringLiteral("INSERT INTO approved_payments (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code,"
                          " pay_type, acno, cur_code, acname, amt_cents, opp_acno, opp_acname, opp_cur_code,"
                          " opp_bank_name, purpose, postscript)"
                          " SELECT t.serial_no, t.tr_acdt, t.tr_time, t.req_no, t.tr_code, t.corp_code, %1, %2, %3,"
                          " COALESCE((SELECT a.acname FROM accounts a WHERE a.acno = %2 AND a.cur_code = %3), ''),"
                          " CAST(REPLACE(CASE WHEN %4 = '' THEN '0' ELSE %4 END, '.', '') AS BIGINT), %5, %6, %7,"
                          " %8, %9, %10 FROM transactions t WHERE t.tr_code IN ('300001', '300002', '300003')"
                          " AND t.stat IN ('9', '5', '2')")
        .arg(field("pay_type"), field("acno"), field("cur_code"), field("amt"), field("opp_acno"), field("opp_acname"),
             field("opp_cur_code"), field("opp_bank_name"), field("purpose"))
        .arg(field("postscript"));
}

const QList<Migration> &migrations()
{
    static const QList<Migration> all = {
        {1,
         {
             // Named values: accounting date, platform company code, abort switch, default
             // approval comments.
             "CREATE TABLE sys_config (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
             "CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)",
             "CREATE TABLE organisations (org_code TEXT PRIMARY KEY, org_name TEXT NOT NULL,"
             " parent_code TEXT NOT NULL, is_landing INTEGER NOT NULL)",
             "CREATE TABLE companies (corp_code TEXT PRIMARY KEY, corp_name TEXT NOT NULL,"
             " org_code TEXT NOT NULL REFERENCES organisations(org_code))",
             "CREATE TABLE users (user_no TEXT PRIMARY KEY, user_name TEXT NOT NULL,"
             " corp_code TEXT NOT NULL REFERENCES companies(corp_code),"
             " org_code TEXT NOT NULL REFERENCES organisations(org_code),"
             " pwd_salt TEXT NOT NULL, pwd_hash TEXT NOT NULL, pwd_rounds INTEGER NOT NULL,"
             " is_demo INTEGER NOT NULL)",
             "CREATE TABLE user_roles (user_no TEXT NOT NULL REFERENCES users(user_no),"
             " role TEXT NOT NULL, PRIMARY KEY (user_no, role))",
             "CREATE TABLE accounts (acno TEXT NOT NULL, cur_code TEXT NOT NULL,"
             " acname TEXT NOT NULL, corp_code TEXT NOT NULL REFERENCES companies(corp_code),"
             " PRIMARY KEY (acno, cur_code))",
             // Trade codes: names, attribute string, module name, and the function codes of
             // the check and approval steps of their flow. `category` "B" marks the business
             // trades of companies (the ones rules are set for), "S" the system's own.
             "CREATE TABLE trades (tr_code TEXT PRIMARY KEY, tr_name TEXT NOT NULL,"
             " attribute TEXT NOT NULL, module_name TEXT NOT NULL, category TEXT NOT NULL,"
             " check_func TEXT NOT NULL, approve_func TEXT NOT NULL, seq INTEGER NOT NULL)",
             "CREATE TABLE func_codes (func_code TEXT PRIMARY KEY, tr_code TEXT NOT NULL,"
             " print_voucher INTEGER NOT NULL)",
             "CREATE TABLE dict_items (dict_no TEXT NOT NULL, code TEXT NOT NULL,"
             " text TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (dict_no, code))",
             // One row per transaction serial of the approval flow.
             "CREATE TABLE transactions (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " tr_time TEXT NOT NULL, tr_code TEXT NOT NULL, stat TEXT NOT NULL,"
             " flow_no TEXT NOT NULL, order_no TEXT NOT NULL, sub_order_no TEXT NOT NULL,"
             " req_no TEXT NOT NULL, corp_code TEXT NOT NULL, org_code TEXT NOT NULL,"
             " maker_no TEXT NOT NULL, checker_no TEXT NOT NULL, approver_no TEXT NOT NULL,"
             " file_name TEXT NOT NULL, has_form INTEGER NOT NULL,"
             " org_serial_no TEXT NOT NULL, org_tr_acdt TEXT NOT NULL,"
             " created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt), UNIQUE (corp_code, req_no))",
             "CREATE INDEX transactions_stat ON transactions (corp_code, stat)",
             "CREATE INDEX transactions_maker ON transactions (maker_no)",
             // The request fields of a submission, in their order.
             "CREATE TABLE tx_fields (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " seq INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt, seq))",
             // Every step taken on a transaction, for the flow view.
             "CREATE TABLE flow_log (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " seq INTEGER NOT NULL, step TEXT NOT NULL, user_no TEXT NOT NULL,"
             " op_time TEXT NOT NULL, stat TEXT NOT NULL, message TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt, seq))",
             // The payment landing limits in force, in cents (one row).
             "CREATE TABLE payment_limits (id INTEGER PRIMARY KEY, inbank_cents BIGINT NOT NULL,"
             " outbank_cents BIGINT NOT NULL, serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " updated_at TEXT NOT NULL)",
         }},
        {2,
         {
             // The trade codes and their function codes are declared by the groups of trades in
             // the server itself, next to the trades that serve them.
             "DROP TABLE func_codes",
             "DROP TABLE trades",
         }},
        {3,
         {
             // The landing rules in force. One rule per key (dimension, organisation, company,
             // trade, transfer type, account, currency, landing organisation); "all" is stored
             // as "ALL" (company, trade, account) and "AL" (currency). The start amount is in
             // cents; serial_no and tr_acdt name the approved batch that last set the rule.
             "CREATE TABLE landing_rules (rule_id BIGINT PRIMARY KEY, luodi_type TEXT NOT NULL,"
             " org_code TEXT NOT NULL, vlt_corp_no TEXT NOT NULL, tr_code TEXT NOT NULL,"
             " pay_type TEXT NOT NULL, acno TEXT NOT NULL, cur_code TEXT NOT NULL,"
             " luodi_orgcode TEXT NOT NULL, amt_cents BIGINT NOT NULL, auth_mode TEXT NOT NULL,"
             " auth_num INTEGER NOT NULL, auth_userno1 TEXT NOT NULL, auth_userno2 TEXT NOT NULL,"
             " auth_userno3 TEXT NOT NULL, serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " updated_at TEXT NOT NULL,"
             " UNIQUE (luodi_type, org_code, vlt_corp_no, tr_code, pay_type, acno, cur_code, luodi_orgcode))",
             // A company's rules, and the rules of one organisation (what a payment is matched
             // against).
             "CREATE INDEX landing_rules_corp ON landing_rules (vlt_corp_no)",
             "CREATE INDEX landing_rules_org ON landing_rules (org_code)",
         }},
        {4,
         {
             // Log-in sessions: the SHA-256 of the token, never the token, with the user as the
             // log-in found it. Times in seconds since 1970 (UTC).
             "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_no TEXT NOT NULL,"
             " user_name TEXT NOT NULL, corp_code TEXT NOT NULL, corp_name TEXT NOT NULL,"
             " org_code TEXT NOT NULL, org_name TEXT NOT NULL, roles TEXT NOT NULL,"
             " created_at BIGINT NOT NULL, last_used BIGINT NOT NULL)",
             "CREATE INDEX sessions_last_used ON sessions (last_used)",
         }},
        {5,
         {
             // Failed log-ins: "user:<user number>" and "addr:<client address>", the count since
             // it last started, the time of the last failure and until when log-ins are refused.
             "CREATE TABLE login_failures (subject TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
             " last_failure BIGINT NOT NULL, locked_until BIGINT NOT NULL)",
         }},
        {6,
         {
             // What a retried submission is recognised by (a hash of its content) and the
             // status its answer gave, so that a retry gets the answer again.
             "ALTER TABLE transactions ADD COLUMN request_hash TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE transactions ADD COLUMN answer_stat TEXT NOT NULL DEFAULT ''",
         }},
        {7,
         {
             // The key of a transaction's files in the files folder (KvFileStore); empty for
             // none, and for the transactions stored before, whose files keep their old place.
             "ALTER TABLE transactions ADD COLUMN file_key TEXT NOT NULL DEFAULT ''",
             "CREATE INDEX transactions_file_key ON transactions (file_key)",
             // A company's data file name leads to one transaction ("900006" fetches it by it).
             "CREATE UNIQUE INDEX transactions_file_name ON transactions (corp_code, file_name)"
             " WHERE file_name <> ''",
         }},
        {8,
         {
             // The rules that may select a payment, found by equality and "all" on each value.
             "CREATE INDEX landing_rules_match ON landing_rules"
             " (org_code, vlt_corp_no, tr_code, pay_type, acno, cur_code)",
             // One row per payment that landed: the payment's fields as it was approved (all the
             // bank approval list shows of it), a copy of what landed it (the rule's key and its
             // settings, or the limit) as it was at that moment, and where the decisions stand. `state` "W" waits, "P" passed, "R"
             // refused; `version` grows with every decision, so concurrent ones cannot both
             // count.
             "CREATE TABLE landing_tasks (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " tr_time TEXT NOT NULL, req_no TEXT NOT NULL, tr_code TEXT NOT NULL, corp_code TEXT NOT NULL, org_code "
             "TEXT NOT NULL,"
             " pay_type TEXT NOT NULL, acno TEXT NOT NULL, cur_code TEXT NOT NULL, acname TEXT NOT NULL,"
             " amt_cents BIGINT NOT NULL, opp_acno TEXT NOT NULL, opp_acname TEXT NOT NULL,"
             " opp_cur_code TEXT NOT NULL, opp_bank_name TEXT NOT NULL, purpose TEXT NOT NULL,"
             " postscript TEXT NOT NULL, reason TEXT NOT NULL, limit_cents BIGINT NOT NULL,"
             " rule_id BIGINT NOT NULL, luodi_type TEXT NOT NULL, rule_org_code TEXT NOT NULL,"
             " rule_corp_no TEXT NOT NULL, rule_tr_code TEXT NOT NULL, rule_pay_type TEXT NOT NULL,"
             " rule_acno TEXT NOT NULL, rule_cur_code TEXT NOT NULL, rule_amt_cents BIGINT NOT NULL,"
             " luodi_orgcode TEXT NOT NULL, auth_mode TEXT NOT NULL, auth_num INTEGER NOT NULL,"
             " auth_userno1 TEXT NOT NULL, auth_userno2 TEXT NOT NULL, auth_userno3 TEXT NOT NULL,"
             " order_no TEXT NOT NULL, sub_order_no TEXT NOT NULL, state TEXT NOT NULL,"
             " passed INTEGER NOT NULL, version BIGINT NOT NULL,"
             " last_deal_serial_no TEXT NOT NULL, last_deal_tr_acdt TEXT NOT NULL,"
             " landed_at TEXT NOT NULL, done_at TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt))",
             "CREATE INDEX landing_tasks_org ON landing_tasks (luodi_orgcode, state, tr_acdt, serial_no)",
             "CREATE INDEX landing_tasks_corp ON landing_tasks (corp_code, state, tr_acdt, serial_no)",
             // One row per teller's decision (a transaction of its own): `effective` once it
             // counts for its task (at once, or when its own approval went through). A teller
             // decides a task once.
             "CREATE TABLE landing_decisions (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " task_serial_no TEXT NOT NULL, task_tr_acdt TEXT NOT NULL, order_no TEXT NOT NULL,"
             " sub_order_no TEXT NOT NULL, luodi_orgcode TEXT NOT NULL, teller_no TEXT NOT NULL,"
             " deal_flag TEXT NOT NULL, message TEXT NOT NULL, deal_corp_no TEXT NOT NULL,"
             " deal_req_no TEXT NOT NULL, effective INTEGER NOT NULL, op_time TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt))",
             "CREATE INDEX landing_decisions_task ON landing_decisions (task_serial_no, task_tr_acdt, teller_no)",
             "CREATE UNIQUE INDEX landing_decisions_once ON landing_decisions (task_serial_no, task_tr_acdt, teller_no)"
             " WHERE effective = 1",
             "CREATE INDEX landing_decisions_org ON landing_decisions (luodi_orgcode, effective, op_time)",
             // The statuses of landing, in a database whose dictionaries are already there.
             "INSERT INTO dict_items (dict_no, code, text, seq) SELECT '13', '5', '待落地审批', 10"
             " WHERE EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13')"
             " AND NOT EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13' AND code = '5')",
             "INSERT INTO dict_items (dict_no, code, text, seq) SELECT '13', '2', '落地拒绝', 11"
             " WHERE EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13')"
             " AND NOT EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13' AND code = '2')",
         }},
        {9,
         {
             // Who set a rule, "0" the bank (a platform user's batch) or "1" the company (its own
             // maker's batch), and since when (yyyyMMddHHmmss): a company changes or deletes only
             // its own rules. The rules stored before were all set by the bank.
             "ALTER TABLE landing_rules ADD COLUMN set_by TEXT NOT NULL DEFAULT '0'",
             "ALTER TABLE landing_rules ADD COLUMN set_since TEXT NOT NULL DEFAULT ''",
             "UPDATE landing_rules SET set_since = updated_at",
             // A task's copy of its rule names the rule's owner too; `no_rate` marks a payment
             // that landed because its currency had no rate for a comparison in the base
             // currency.
             "ALTER TABLE landing_tasks ADD COLUMN rule_set_by TEXT NOT NULL DEFAULT '0'",
             "ALTER TABLE landing_tasks ADD COLUMN no_rate INTEGER NOT NULL DEFAULT 0",
             // Exchange rates to the base currency: how many units of it one unit of the
             // currency is worth (decimal text, at most eight decimals), from `valid_from`
             // (yyyyMMdd) until a later rate of the currency.
             "CREATE TABLE exchange_rates (cur_code TEXT NOT NULL, valid_from TEXT NOT NULL, rate TEXT NOT NULL,"
             " loaded_at TEXT NOT NULL, PRIMARY KEY (cur_code, valid_from))",
             // The currency limits and rules for every currency are stated in.
             "INSERT INTO sys_config (name, value) SELECT 'base_currency', '01'"
             " WHERE NOT EXISTS (SELECT 1 FROM sys_config WHERE name = 'base_currency')",
         }},
        {10,
         {
             // Failed log-ins are counted per user number and address together now; the counts
             // of a user number from anywhere go.
             "DELETE FROM login_failures WHERE subject LIKE 'user:%'",
             // Each flow step taken under a request number: who took it, what was sent (a
             // hash, as for submissions) and what it answered, so that a retry of it is
             // answered again. A request number names one submission or one step of its
             // company.
             "CREATE TABLE step_requests (corp_code TEXT NOT NULL, req_no TEXT NOT NULL,"
             " user_no TEXT NOT NULL, request_hash TEXT NOT NULL, serial_no TEXT NOT NULL,"
             " tr_acdt TEXT NOT NULL, tr_code TEXT NOT NULL, stat TEXT NOT NULL, old_stat TEXT NOT NULL,"
             " created_at TEXT NOT NULL, PRIMARY KEY (corp_code, req_no))",
             // `demo_data` "1": the database holds the demo data, whose users "900000" lists.
             // The demo seeder sets it; a database seeded before has demo users.
             "INSERT INTO sys_config (name, value) SELECT 'demo_data', '1'"
             " WHERE EXISTS (SELECT 1 FROM users WHERE is_demo = 1)"
             " AND NOT EXISTS (SELECT 1 FROM sys_config WHERE name = 'demo_data')",
         }},
        {11,
         {
             // One row per approved payment (whatever became of it since): its fields as they were
             // approved, read in one pass by accounting date when a rule batch's impact is
             // evaluated. The payments approved before are taken from their stored fields.
             "CREATE TABLE approved_payments (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " tr_time TEXT NOT NULL, req_no TEXT NOT NULL, tr_code TEXT NOT NULL, corp_code TEXT NOT NULL,"
             " pay_type TEXT NOT NULL, acno TEXT NOT NULL, cur_code TEXT NOT NULL, acname TEXT NOT NULL,"
             " amt_cents BIGINT NOT NULL, opp_acno TEXT NOT NULL, opp_acname TEXT NOT NULL,"
             " opp_cur_code TEXT NOT NULL, opp_bank_name TEXT NOT NULL, purpose TEXT NOT NULL,"
             " postscript TEXT NOT NULL, PRIMARY KEY (serial_no, tr_acdt))",
             // In order of accounting date with all that landing depends on: the pass reads
             // the index alone.
             "CREATE INDEX approved_payments_day ON approved_payments (tr_acdt, serial_no, corp_code, tr_code,"
             " pay_type, acno, cur_code, amt_cents)",
             "CREATE INDEX approved_payments_corp ON approved_payments (corp_code, tr_acdt, serial_no)",
             approvedPaymentsBefore(),
             // What the landing statistics aggregate: the day and month a task landed
             // (yyyyMMdd, yyyyMM), and the seconds from landing to completion of a task that is
             // done (-1 until then, and for the tasks done before this was kept). Counted per
             // organisation and day from one index; the waiting times ordered per organisation and
             // day, or month, so that a percentile is found by its place, without sorting.
             "ALTER TABLE landing_tasks ADD COLUMN wait_secs BIGINT NOT NULL DEFAULT -1",
             "ALTER TABLE landing_tasks ADD COLUMN landed_day TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE landing_tasks ADD COLUMN landed_month TEXT NOT NULL DEFAULT ''",
             "UPDATE landing_tasks SET landed_day = SUBSTR(landed_at, 1, 8), landed_month = SUBSTR(landed_at, 1, 6)",
             "CREATE INDEX landing_tasks_day ON landing_tasks (luodi_orgcode, landed_day, state, wait_secs)",
             "CREATE INDEX landing_tasks_day_wait ON landing_tasks (luodi_orgcode, landed_day, wait_secs)"
             " WHERE wait_secs >= 0",
             "CREATE INDEX landing_tasks_month_wait ON landing_tasks (luodi_orgcode, landed_month, wait_secs, "
             "landed_day)"
             " WHERE wait_secs >= 0",
         }},
        {12,
         {
             // The accounting date a task landed on: its deadline counts from it. The tasks
             // stored before landed on the day of their timestamp.
             "ALTER TABLE landing_tasks ADD COLUMN landed_acdt TEXT NOT NULL DEFAULT ''",
             "UPDATE landing_tasks SET landed_acdt = SUBSTR(landed_at, 1, 8)",
             "CREATE INDEX landing_tasks_due ON landing_tasks (state, landed_acdt)",
             // The teller who decided for the named teller `teller_no` while it was away;
             // empty when the teller decided itself.
             "ALTER TABLE landing_decisions ADD COLUMN standin_no TEXT NOT NULL DEFAULT ''",
             // The transactions that ask something of a waiting task through their own flow
             // (`kind` "withdraw", "reassign"): ended with the task when it ends first.
             "CREATE TABLE landing_task_requests (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " kind TEXT NOT NULL, task_serial_no TEXT NOT NULL, task_tr_acdt TEXT NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt))",
             "CREATE INDEX landing_task_requests_task ON landing_task_requests (task_serial_no, task_tr_acdt)",
             // Who stands in for an absent teller of a landing organisation, over which
             // accounting dates (both included); `effective` once approved. Those on their way
             // hold their dates too.
             "CREATE TABLE landing_standins (serial_no TEXT NOT NULL, tr_acdt TEXT NOT NULL,"
             " org_code TEXT NOT NULL, teller_no TEXT NOT NULL, standin_no TEXT NOT NULL,"
             " start_date TEXT NOT NULL, end_date TEXT NOT NULL, effective INTEGER NOT NULL,"
             " PRIMARY KEY (serial_no, tr_acdt))",
             "CREATE INDEX landing_standins_teller ON landing_standins (teller_no, end_date)",
             "CREATE INDEX landing_standins_standin ON landing_standins (standin_no, end_date)",
             // Days a task waits before it is refused for want of a decision.
             "INSERT INTO sys_config (name, value) SELECT 'landing_deadline_days', '5'"
             " WHERE NOT EXISTS (SELECT 1 FROM sys_config WHERE name = 'landing_deadline_days')",
             // The status of a payment its company withdrew, in a database whose dictionaries
             // are already there.
             "INSERT INTO dict_items (dict_no, code, text, seq) SELECT '13', 'A', '已撤回', 12"
             " WHERE EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13')"
             " AND NOT EXISTS (SELECT 1 FROM dict_items WHERE dict_no = '13' AND code = 'A')",
         }},
    };
    return all;
}

} // namespace

int kvLatestSchemaVersion()
{
    return migrations().last().version;
}

bool kvMigrate(KvDb &db, QString *error)
{
    try {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
        const int current = db.scalar(QStringLiteral("SELECT MAX(version) FROM schema_version")).toInt();
        if (current > kvLatestSchemaVersion()) {
            if (error)
                *error = QStringLiteral("database schema version %1 is newer than this server (%2)")
                             .arg(current)
                             .arg(kvLatestSchemaVersion());
            return false;
        }
        for (const Migration &migration : migrations()) {
            if (migration.version <= current)
                continue;
            KvDbTransaction transaction(db);
            for (const QString &statement : migration.statements)
                db.exec(statement);
            db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {migration.version});
            transaction.commit();
        }
        return true;
    } catch (const KvTradeError &e) {
        if (error)
            *error = e.cause;
        return false;
    }
}
