// The inbox ("900012") beyond the flow's steps: a teller's landing tasks, and what every row
// tells of the transaction's amount, currency and submission.

#include "KvLandingFixture.h"

#include <QDateTime>

#include <utility>

namespace {

// Lands by the demo rule of dimension 0 at 0101: mode "1", two tellers of any.
const Payment kTwoOfAny = pay("300002", "310100100002", "13", "6000000.00");
// Lands by the demo rule of dimension 1 of 华东贸易: mode "2", tellers T101 and T102.
const Payment kNamed = pay("300001", "310100100001", "01", "1200000.00", "2");
// Lands by the out-of-bank limit at 0101: one teller of any.
const Payment kOneOfAny = pay("300003", "310100100001", "01", "600000.00");

// The values of `field` in the inbox rows offering `action`.
QStringList offered(const KvAnswer &inbox, const QString &action, const QString &field)
{
    QStringList values;
    for (int row = 1; row <= inbox.rows.RecordCount(); ++row) {
        if (inbox.rows.GetFieldValue(QStringLiteral("action"), row) == action)
            values << inbox.rows.GetFieldValue(field, row);
    }
    return values;
}

QStringList sorted(QStringList values)
{
    values.sort();
    return values;
}

} // namespace

TEST_F(LandingTest, ATellersInboxOffersTheTasksTheListWaitsWithOpenedByTheProcessingScreen)
{
    const Approved twoOfAny = approve(kTwoOfAny);
    const Approved named = approve(kNamed);
    ASSERT_TRUE(decide("T101", twoOfAny, "1").ok());

    const struct
    {
        const char *teller;
        QStringList tasks;
    } cases[] = {
        {"T101", {named.serialNo}},                    // decided the other already
        {"T102", {twoOfAny.serialNo, named.serialNo}}, // named, and one of any
        {"T103", {twoOfAny.serialNo}},                 // not named
        {"T201", {}},                                  // another organisation's tellers
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.teller);
        const KvAnswer inbox = call("900012", {}, as(c.teller));
        ASSERT_TRUE(inbox.ok()) << inbox.errorText();
        EXPECT_EQ(sorted(offered(inbox, "decide", "serial_no")), sorted(c.tasks));
        EXPECT_EQ(sorted(listed(c.teller)), sorted(c.tasks));
        // Each opens the processing screen on the task's step, as the task list does.
        for (const auto &[field, expected] :
             {std::pair{"func_code", "1003251"}, {"order_no", "3"}, {"sub_order_no", "1"}, {"stat", "5"}}) {
            for (const QString &value : offered(inbox, "decide", QLatin1String(field)))
                EXPECT_EQ(value, QLatin1String(expected)) << field;
        }
    }
    // The company's own users see their payment waiting, not a task to decide.
    EXPECT_TRUE(offered(call("900012", {}, as("C101")), "decide", "serial_no").isEmpty());
}

TEST_F(LandingTest, EveryInboxRowTellsItsAmountCurrencyAndSubmissionTime)
{
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const Approved task = approve(kOneOfAny);
    ASSERT_TRUE(decide("T101", task, "1", "同意落地").ok()); // waits for the head office's check
    const KvAnswer payment = call("300001", kNamed.body(), as("C101"));
    ASSERT_TRUE(payment.ok()) << payment.errorText();
    ASSERT_TRUE(submitLimits(as("P001"), "1234.50", "99.00").ok());
    approveRuleBatch({QStringLiteral("2|1|0101|10000001|ALL|AL|300001|2|1000000.00|0101|1|1||||")});

    const struct
    {
        const char *what, *user, *action, *trCode, *amt, *curCode, *curName;
    } cases[] = {
        {"a payment", "C102", "check", "300001", "1200000.00", "01", "人民币"},
        {"a landing task", "T102", "decide", "300003", "600000.00", "01", "人民币"},
        {"a decision: its payment's", "P002", "check", "100325", "600000.00", "01", "人民币"},
        {"a limit change: two limits, none shown", "P002", "check", "542009", "", "", ""},
        {"a rule batch: none", "P001", "view", "100321", "", "", ""},
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-600);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const KvAnswer inbox = call("900012", {}, as(c.user));
        int found = 0;
        for (int row = 1; row <= inbox.rows.RecordCount(); ++row) {
            auto value = [&](const char *name) { return inbox.rows.GetFieldValue(QString::fromLatin1(name), row); };
            if (value("action") != QLatin1String(c.action) || value("tr_code") != QLatin1String(c.trCode))
                continue;
            ++found;
            EXPECT_EQ(value("amt"), c.amt);
            EXPECT_EQ(value("cur_code"), c.curCode);
            EXPECT_EQ(value("cur_name"), c.curName);
            const QDateTime submitted = QDateTime::fromString(value("submit_time"), QStringLiteral("yyyyMMddHHmmss"));
            EXPECT_TRUE(submitted.isValid() && submitted >= before) << value("submit_time");
        }
        EXPECT_EQ(found, 1);
    }
}
