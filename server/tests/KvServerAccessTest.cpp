// Log-in, sessions, company isolation, malformed input and file download.

#include "KvServerFixture.h"

#include "KvFiles.h"

#include <QDateTime>
#include <QRegularExpression>

// Tests log-in (900001), sessions, company isolation, malformed request bytes, file download
// (900006), reopening a database, the trade list (900003), and one limit flow on PostgreSQL. Most
// tests use the ServerTest fixture's server, call, login, execSql and restartServer. Two build
// their own KvServer from KvServerOptions, feed handle() bytes from encodeTrade, and read the
// reply with KvWire::decodeAnswer. Results are judged by the ret_code in the answer's head: 1000
// for unreadable input, 1001 for no live session, 1002 for a failed log-in, 1003 for an unknown
// trade, and 2001 or 2004 for refusals.
TEST_F(ServerTest, LogInAcceptsOnlyTheRightPasswordAndSaysTheSameForEveryFailure)
{
    struct Case
    {
        const char *user, *password;
        bool ok;
    };
    // A wrong password, an empty password, an unknown user and an empty user all fail, and must
    // fail the same way.
    const Case cases[] = {
        {"P001", "123456", true}, {"C101", "123456", true},    {"P001", "1234567", false},
        {"P001", "", false},      {"NOBODY", "123456", false}, {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        const KvAnswer answer = call("900001", {{"user_no", c.user}, {"password", c.password}});
        ASSERT_EQ(answer.ok(), c.ok) << answer.errorText();
        if (c.ok) {
            // The session token must be at least 32 lowercase hex characters.
            EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32,}$").match(head(answer, "session")).hasMatch());
            EXPECT_EQ(body(answer, "user_no"), QString::fromUtf8(c.user));
            // Every user, company users included, reports the platform company 99999999.
            EXPECT_EQ(body(answer, "platform_corp_code"), "99999999");
            EXPECT_TRUE(QRegularExpression("^[0-9]{8}$").match(body(answer, "acc_date")).hasMatch());
            EXPECT_EQ(body(answer, "audit_comment1"), "同意");
        } else {
            // The same code and text come back whatever was wrong, and no session is handed out.
            EXPECT_EQ(head(answer, "ret_code"), "1002");
            EXPECT_EQ(answer.errorText(), "用户号或密码错误");
            EXPECT_TRUE(head(answer, "session").isEmpty());
        }
    }
    // P004 holds three roles, answered comma-joined in alphabetical order.
    EXPECT_EQ(body(call("900001", {{"user_no", "P004"}, {"password", "123456"}}), "roles"), "approver,checker,maker");
}

TEST(ServerSeed, DemoPasswordComesFromTheOption)
{
    // A fresh temporary folder makes open() create and seed a new database.
    QTemporaryDir dir;
    KvServerOptions options;
    options.demoPassword = QStringLiteral("s3cret-pw");
    options.passwordIterations = 1000;
    KvServer server(options);
    QString error;
    // The database is seeded here, taking its users' password from demoPassword.
    ASSERT_TRUE(server.open(dir.filePath("kv.db"), {}, &error)) << error;
    auto logIn = [&](const char *password) {
        KvAnswer answer;
        KvWire::decodeAnswer(server.handle(encodeTrade("900001", {{"user_no", "P002"}, {"password", password}})),
                             answer, &error);
        return answer.ok();
    };
    // The usual demo password fails and the option's password works, so seeding used the option.
    EXPECT_FALSE(logIn("123456"));
    EXPECT_TRUE(logIn("s3cret-pw"));
}

TEST_F(ServerTest, EveryTradeAfterLogInNeedsALiveSession)
{
    const QString session = login("P001");
    // After logging out, the session below is dead.
    ASSERT_TRUE(call("900007", {}, session).ok()); // log-out
    // Three tokens are tried: none at all, one that is well formed but unknown, and the logged-out
    // one.
    for (const QString &token : {QString(), QStringLiteral("0123456789abcdef0123456789abcdef"), session}) {
        for (const char *trade : {"542007", "542009", "900002", "900006", "900010", "900012"}) {
            SCOPED_TRACE(std::string(trade) + " token=" + token.toStdString());
            // Trades that need no body fail the same way, so the session is checked regardless of
            // the body.
            const KvAnswer answer = call(trade, {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}}, token);
            EXPECT_EQ(head(answer, "ret_code"), "1001");
            EXPECT_EQ(answer.errorText(), "会话无效，请重新登录");
        }
    }
    // The picker's list works without one.
    const KvAnswer users = call("900000");
    ASSERT_TRUE(users.ok());
    // There are at least 12 demo users, and C101 comes first.
    EXPECT_GE(users.rows.RecordCount(), 12);
    EXPECT_EQ(users.rows.GetFieldValue("user_no", 1), "C101");
}

// The list of users anyone may ask for before logging in is for demonstrations: a database
// the demo data was seeded into says so, and one seeded before it said so is told so when it is
// brought up to date.
TEST_F(ServerTest, TheDemoUserListAnswersOnlyOnADemoDatabase)
{
    ASSERT_TRUE(call("900000").ok());
    // With demo_data set to '0', the list is refused with 2001 and no rows.
    execSql("UPDATE sys_config SET value = '0' WHERE name = 'demo_data'");
    const KvAnswer refused = call("900000");
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(refused.rows.RecordCount(), 0);

    // The demo_data row, the later tables, indexes and columns, and the schema_version rows from
    // 10 up are all removed. restartServer then runs those migrations again on a database that
    // really lacks what they add.
    execSql("DELETE FROM sys_config WHERE name = 'demo_data'");
    execSql("DROP TABLE step_requests");
    execSql("DROP TABLE approved_payments");
    for (const char *index : {"landing_tasks_day", "landing_tasks_day_wait", "landing_tasks_month_wait"})
        execSql(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    for (const char *column : {"wait_secs", "landed_day", "landed_month"})
        execSql(QStringLiteral("ALTER TABLE landing_tasks DROP COLUMN %1").arg(QLatin1String(column)));
    // What the later migrations added goes too, as a database of that version never had it.
    for (const char *later :
         {"DROP TABLE landing_task_requests", "DROP TABLE landing_standins", "DROP INDEX landing_tasks_due",
          "ALTER TABLE landing_tasks DROP COLUMN landed_acdt", "ALTER TABLE landing_decisions DROP COLUMN standin_no"})
        execSql(QString::fromLatin1(later));
    execSql("DELETE FROM schema_version WHERE version >= 10");
    restartServer();
    // After the migrations the list answers again, so they set the demo flag for this database.
    EXPECT_TRUE(call("900000").ok());
}

TEST_F(ServerTest, ListsAnswerWithTheirRows)
{
    const QString session = login("P001");
    const KvAnswer dicts = call("900002", {}, session);
    QStringList statuses;
    // Only the rows of dictionary 13 are gathered, as "code=text".
    for (int row = 1; row <= dicts.rows.RecordCount(); ++row)
        if (dicts.rows.GetFieldValue("dict_no", row) == "13")
            statuses << dicts.rows.GetFieldValue("code", row) + "=" + dicts.rows.GetFieldValue("text", row);
    EXPECT_TRUE(statuses.contains("9=交易成功")) << statuses.join(",").toStdString();

    const KvAnswer trades = call("900003", {}, session);
    QHash<QString, QString> voucher, module;
    for (int row = 1; row <= trades.rows.RecordCount(); ++row) {
        voucher[trades.rows.GetFieldValue("tr_code", row)] = trades.rows.GetFieldValue("print_voucher", row);
        module[trades.rows.GetFieldValue("tr_code", row)] = trades.rows.GetFieldValue("module_name", row);
    }
    // The limit submission and its view screen print a voucher, while the check screen 542109 does
    // not.
    EXPECT_EQ(voucher.value("542009"), "1");
    EXPECT_EQ(voucher.value("542009V"), "1");
    EXPECT_EQ(voucher.value("542109"), "0");
    EXPECT_EQ(module.value("100321"), "落地审批规则流程设置");
    EXPECT_EQ(module.value("542209"), "对外支付落地限额设置");
}

TEST_F(ServerTest, TheTradeListNamesEveryCodeOnceWithItsModule)
{
    const KvAnswer trades = call("900003", {}, login("C101"));
    ASSERT_TRUE(trades.ok()) << trades.errorText();
    // Each code is counted, and any count above 1 fails below.
    QHash<QString, int> seen;
    for (int row = 1; row <= trades.rows.RecordCount(); ++row) {
        const QString code = trades.rows.GetFieldValue("tr_code", row);
        ++seen[code];
        EXPECT_FALSE(trades.rows.GetFieldValue("module_name", row).isEmpty()) << code;
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key();
    // Every group's codes are there, the landing list's processing screen among them.
    for (const char *code : {"542009", "542209", "100321V", "100320", "100325", "1003251", "100327", "300003"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(code))) << code;
}

TEST_F(ServerTest, ACompanyUserSeesOnlyItsOwnCompany)
{
    const QString platform = login("P001");
    // P001's limit submission belongs to the platform, not to C101's company.
    const KvAnswer submitted = submitLimits(platform, "1.00", "2.00");
    ASSERT_TRUE(submitted.ok()) << submitted.errorText();

    const QString company = login("C101");
    const KvAnswer companies = call("900005", {}, company);
    // C101 sees its own company only, while the platform user sees all three.
    ASSERT_EQ(companies.rows.RecordCount(), 1);
    EXPECT_EQ(companies.rows.GetFieldValue("vlt_corp_no", 1), "10000001");
    EXPECT_EQ(call("900005", {}, platform).rows.RecordCount(), 3);

    const Fields serial = {{"serial_no", head(submitted, "serial_no")}, {"tr_acdt", head(submitted, "tr_acdt")}};
    // Another company's transaction is refused with 2004 both by 900013 and by 900011.
    EXPECT_EQ(head(call("900013", serial, company), "ret_code"), "2004");
    EXPECT_EQ(head(call("900011", serial, company), "ret_code"), "2004");
    // C102 cannot take the check step on it either, and its inbox (900012) holds nothing.
    EXPECT_EQ(head(step(login("C102"), submitted, "check"), "ret_code"), "2004");
    EXPECT_EQ(call("900012", {}, login("C102")).rows.RecordCount(), 0);
    // Downloads from the platform's folder or another company's folder are refused with 2001.
    EXPECT_EQ(head(call("900006", {{"path", "99999999/x.xml.gz"}}, company), "ret_code"), "2001");
    EXPECT_EQ(head(call("900006", {{"path", "10000002/x.xml.gz"}}, company), "ret_code"), "2001");

    // Limits are the bank's: a company maker may read them, not submit them.
    EXPECT_TRUE(call("542007", {}, company).ok());
    const KvAnswer refused = submitLimits(company, "1.00", "1.00");
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(refused.errorText(), "只有银行平台录入员可以设置落地限额");
}

TEST_F(ServerTest, MalformedRequestBytesGetAnErrorAnswerAndTheServerGoesOn)
{
    // The inputs are: empty, not XML, truncated XML, binary bytes holding NUL (hence the explicit
    // length of 8), and a DTD declaring an entity.
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("not xml at all"),
        QByteArray("<root><head><tr_code>900001</tr_code>"),
        QByteArray("\x00\xff\xfe<<>>", 8),
        QByteArray("<!DOCTYPE x [<!ENTITY a \"b\">]><root>&a;</root>"),
    };
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.toHex().toStdString());
        KvAnswer answer;
        QString error;
        // The reply itself always decodes, so even unreadable input gets a well-formed error
        // answer.
        ASSERT_TRUE(KvWire::decodeAnswer(server->handle(input), answer, &error)) << error;
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(head(answer, "ret_code"), "1000");
        EXPECT_FALSE(answer.errorText().isEmpty());
    }
    // An unknown trade code gets 1003.
    EXPECT_EQ(head(call("999999", {}, login("P001")), "ret_code"), "1003");
    // A log-in after all this still works, so the server kept going.
    EXPECT_FALSE(login("P002").isEmpty());
}

TEST_F(ServerTest, DownloadServesOnlySafeNamesInsideTheFilesFolder)
{
    const QString session = login("P001");
    // Fixing req_no to REQ0001 fixes the stored screen's file name.
    const KvRequest request = makeTrade("542009", {{"inbank_amt", "5"}, {"outbank_amt", "6"}}, session, {}, "REQ0001");
    const QByteArray form = request.formData;
    const KvAnswer submitted = send(request);
    ASSERT_TRUE(submitted.ok()) << submitted.errorText();

    // The screen is stored as "<company>/<req_no>.xml.gz" and comes back byte for byte as it was
    // sent.
    const KvAnswer fetched = call("900006", {{"path", "99999999/REQ0001.xml.gz"}}, session);
    ASSERT_TRUE(fetched.ok()) << fetched.errorText();
    EXPECT_EQ(fetched.fileName, "REQ0001.xml.gz");
    EXPECT_EQ(fetched.fileData, form);

    // Parent references, absolute paths, backslashes, subfolders, empty names, a bare folder and a
    // "./" prefix are all refused with no data.
    for (const char *path : {"../kv.db", "99999999/../../kv.db", "/etc/passwd", "99999999/..", "..", "99999999/a/b",
                             "99999999\\..\\kv.db", "", "99999999/", "./REQ0001.xml.gz"}) {
        SCOPED_TRACE(path);
        const KvAnswer answer = call("900006", {{"path", path}}, session);
        EXPECT_FALSE(answer.ok());
        EXPECT_TRUE(answer.fileData.isEmpty());
    }
}

TEST_F(ServerTest, ReopeningKeepsDataAndDoesNotSeedAgain)
{
    const KvAnswer submitted = submitLimits(login("P001"), "7.00", "8.00");
    ASSERT_TRUE(submitted.ok());
    // The demo user count is taken before the restart so it can be compared after it.
    const int demoUsers = call("900000").rows.RecordCount();
    ASSERT_GT(demoUsers, 0);
    // restartServer reopens the same database.
    restartServer();
    const KvAnswer info = call("900013",
                               {{"serial_no", head(submitted, "serial_no")}, {"tr_acdt", head(submitted, "tr_acdt")}},
                               login("P002"));
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_EQ(body(info, "stat"), "0");
    EXPECT_EQ(body(info, "maker_no"), "P001");
    // The user count is unchanged, so reopening did not seed again.
    EXPECT_EQ(call("900000").rows.RecordCount(), demoUsers);
}

// Runs only against a PostgreSQL database named by KV_TEST_PG
// ("postgresql://user@host:port/name"); the database may be reused between runs.
TEST(ServerPostgres, LimitChangeGoesThroughTheFlow)
{
    // Without KV_TEST_PG the test is skipped.
    const QString url = qEnvironmentVariable("KV_TEST_PG");
    if (url.isEmpty())
        GTEST_SKIP() << "KV_TEST_PG not set";
    QTemporaryDir files;
    KvServerOptions options;
    options.passwordIterations = 1000;
    KvServer server(options);
    QString error;
    // open() takes the PostgreSQL URL where the other tests pass a file path.
    ASSERT_TRUE(server.open(url, files.path(), &error)) << error;
    auto call = [&](const QString &trCode, const Fields &fields, const QString &session) {
        KvAnswer answer;
        KvWire::decodeAnswer(server.handle(encodeTrade(trCode, fields, session)), answer, &error);
        return answer;
    };
    auto login = [&](const char *user) {
        return head(call("900001", {{"user_no", user}, {"password", "123456"}}, {}), "session");
    };
    // The amount is the current epoch seconds mod 100000, plus ".25". For example, 1700000123
    // gives "123.25", so a reused database is unlikely to hold it already.
    const QString amount = QString::number(QDateTime::currentSecsSinceEpoch() % 100000) + ".25";
    const KvAnswer submitted = call("542009", {{"inbank_amt", amount}, {"outbank_amt", "1.00"}}, login("P001"));
    ASSERT_TRUE(submitted.ok()) << submitted.errorText() << submitted.errorCause();
    const Fields serial = {{"serial_no", head(submitted, "serial_no")}, {"tr_acdt", head(submitted, "tr_acdt")}};
    // P002 checks and then P003 approves, each with its own session.
    ASSERT_TRUE(
        call("900010", Fields(serial) << qMakePair(QStringLiteral("step"), QStringLiteral("check")), login("P002"))
            .ok());
    const KvAnswer approved = call(
        "900010", Fields(serial) << qMakePair(QStringLiteral("step"), QStringLiteral("approve")), login("P003"));
    // jnl_stat "9" after approval is the status dictionary 13 names "交易成功".
    ASSERT_EQ(head(approved, "jnl_stat"), "9") << approved.errorText() << approved.errorCause();
    // The approved in-bank limit is what a company user now reads.
    EXPECT_EQ(body(call("542007", {}, login("C101")), "inbank_amt"), amount);
    EXPECT_GE(call("900012", {}, login("P001")).rows.RecordCount(), 1);
}

TEST_F(ServerTest, TheTradeListNamesEachStepAndSaysWhichCodesTheUserMayOpen)
{
    const KvAnswer trades = call("900003", {}, login("P001"));
    QHash<QString, QStringList> listed; // code -> func_name, action, opened_from
    for (int row = 1; row <= trades.rows.RecordCount(); ++row) {
        auto value = [&](const char *name) { return trades.rows.GetFieldValue(QString::fromLatin1(name), row); };
        // A later row with the same code would overwrite an earlier one.
        listed[value("tr_code")] = {value("func_name"), value("action"), value("opened_from")};
    }
    const QHash<QString, QStringList> expected = {
        {"542009", {"对外支付落地限额设置", "submit", ""}},
        {"542109", {"对外支付落地限额设置 - 复核", "check", "inbox"}},
        {"542209", {"对外支付落地限额设置 - 审批", "approve", "inbox"}},
        {"542009E", {"对外支付落地限额设置 - 修改", "change", "inbox"}},
        {"542009V", {"对外支付落地限额设置 - 查看", "view", "inbox"}},
        {"542007", {"对外支付落地限额查询", "query", ""}},
        {"100320", {"落地审批规则查询", "query", ""}},
        {"100322", {"落地审批规则设置 - 复核", "check", "inbox"}},
        {"100325", {"落地审批", "submit", ""}},
        {"1003251", {"落地审批 - 处理", "", "100325"}},
        {"100329", {"落地审批查询", "query", ""}},
    };
    // Only the listed codes are compared, and a code missing from the answer gives an empty list
    // and fails.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(listed.value(it.key()), it.value()) << it.key();

    // Which codes each user's roles open; the server still refuses the rest when asked.
    struct Case
    {
        const char *user;
        QStringList allowed, refused;
    };
    // allowed must be "1" or "0" exactly, and a code absent from the answer gives "" and fails
    // either way.
    const Case cases[] = {
        {"P001",
         {"542009", "542009E", "542009U", "542009S", "542009V", "542007", "100321"},
         {"542109", "542209", "100325", "1003251", "100329", "300001", "300002", "300003E"}},
        {"P002", {"542109", "542009V", "542007", "100322"}, {"542009", "542209", "100321", "100325"}},
        {"P003", {"542209", "100323", "542007"}, {"542009", "542109"}},
        {"C101",
         {"100321", "100321E", "542007", "100320", "300001", "100329"},
         {"542009", "542109", "542009V", "100325"}},
        {"C102", {"100322", "542007"}, {"542109", "542009", "100321"}},
        {"T101",
         {"100325", "1003251", "100329", "100325V", "542007", "300001V"},
         {"542009", "542109", "100321", "100322", "100326"}},
        {"S101", {"100329", "100343", "100340"}, {"100325", "1003251", "100326", "542009"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        const KvAnswer answer = call("900003", {}, login(QString::fromLatin1(c.user)));
        QHash<QString, QString> allowed;
        for (int row = 1; row <= answer.rows.RecordCount(); ++row)
            allowed[answer.rows.GetFieldValue("tr_code", row)] = answer.rows.GetFieldValue("allowed", row);
        for (const QString &code : c.allowed)
            EXPECT_EQ(allowed.value(code), "1") << code;
        for (const QString &code : c.refused)
            EXPECT_EQ(allowed.value(code), "0") << code;
    }
    // None of these users may submit limits, so each is refused with 2001.
    for (const char *user : {"T101", "C101", "P002"}) {
        const KvAnswer refused = submitLimits(login(QString::fromLatin1(user)), "1.00", "1.00");
        EXPECT_EQ(head(refused, "ret_code"), "2001") << user;
    }
}
