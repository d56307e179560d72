// How a landing task ends besides its tellers' decisions: its deadline passes (on every
// server at once, each task ended once), its company withdraws the payment; and a decision or
// request still on its way when its task ends is ended with it.

#include "KvLandingFixture.h"

#include <QDate>

#include <barrier>
#include <thread>

namespace {

// Lands by the demo rule of dimension 1 of 华东贸易: mode "2", tellers T101 and T102.
const Payment kNamed = pay("300001", "310100100001", "01", "1200000.00", "2");
// Lands by the out-of-bank limit at 0101: one teller of any.
const Payment kOneOfAny = pay("300003", "310100100001", "01", "600000.00");

const QDate kLanded(2026, 3, 2);

QString day(int after)
{
    return kLanded.addDays(after).toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

class TaskEndTest : public LandingTest
{
protected:
    void setAccountingDate(const QString &date)
    {
        execSql(QStringLiteral("UPDATE sys_config SET value = '%1' WHERE name = 'acc_date'").arg(date));
    }
    KvAnswer withdraw(const Approved &payment, const QString &userNo = QStringLiteral("C101"))
    {
        return call("300090",
                    {{"old_serial_no", payment.serialNo}, {"old_tr_acdt", payment.trAcdt}, {"message", "合同取消"}},
                    as(userNo));
    }
    QString statOf(const KvAnswer &submitted)
    {
        return body(call("900013",
                         {{"serial_no", head(submitted, "serial_no")}, {"tr_acdt", head(submitted, "tr_acdt")}},
                         as("P001")),
                    "stat");
    }
};

// Two servers, as two processes would run them, end the overdue tasks at the same moment:
// each overdue task is refused once, the others wait on; a decision still on its way ends too.
TEST_F(TaskEndTest, OverdueTasksAreRefusedExactlyOnceWhileTwoServersRace)
{
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    setAccountingDate(day(0));
    QList<Approved> overdue;
    for (int i = 0; i < 3; ++i)
        overdue << approve(kOneOfAny);
    const KvAnswer onItsWay = decide("T101", overdue.at(0), "1");
    ASSERT_TRUE(onItsWay.ok()) << onItsWay.errorText();
    ASSERT_TRUE(step(as("P002"), onItsWay, "check").ok());
    setAccountingDate(day(1));
    const Approved later = approve(kNamed);

    std::barrier together(3);
    std::array<int, 2> ended = {-1, -1};
    auto run = [&](int which) {
        // Opened on this thread: a database connection serves the thread that made it.
        const std::unique_ptr<KvServer> other = openAnotherServer();
        together.arrive_and_wait(); // opened, nothing overdue yet
        together.arrive_and_wait(); // the accounting date moved on
        if (other)
            ended[which] = other->endOverdueTasks();
    };
    std::thread first(run, 0), second(run, 1);
    together.arrive_and_wait();
    // Landed on day 0 with 5 days to decide: due on day 5; the later one is not yet.
    setAccountingDate(day(5));
    together.arrive_and_wait();
    first.join();
    second.join();

    EXPECT_EQ(ended[0] + ended[1], 3) << ended[0] << " + " << ended[1];
    for (const Approved &task : overdue) {
        SCOPED_TRACE(task.serialNo.toStdString());
        EXPECT_EQ(statusOf(task), "2");
        EXPECT_EQ(flowOf(task).filter("land_expire"), QStringList({"land_expire//2"}));
        EXPECT_EQ(head(decide("T102", task, "1"), "ret_code"), "2003");
    }
    EXPECT_EQ(decide("T102", overdue.at(1), "1").errorText(), "该落地任务已因落地审批超时被拒绝");
    EXPECT_EQ(statusOf(later), "5");
    EXPECT_EQ(server->endOverdueTasks(), 0);
    // The decision waiting for its approval ended with its task and left the approver's inbox.
    EXPECT_EQ(statOf(onItsWay), "8");
    EXPECT_FALSE(column(call("900012", {}, as("P003")), "serial_no").contains(head(onItsWay, "serial_no")));
    // The company reads why in its flow view.
    const KvAnswer flow = call("900011", {{"serial_no", overdue.at(0).serialNo}, {"tr_acdt", overdue.at(0).trAcdt}},
                               as("C101"));
    EXPECT_EQ(column(flow, "message").last(), "落地审批超时");
}

TEST_F(TaskEndTest, ADeadlineOfNoDaysEndsNothing)
{
    setAccountingDate(day(0));
    const Approved task = approve(kOneOfAny);
    execSql("UPDATE sys_config SET value = '0' WHERE name = 'landing_deadline_days'");
    setAccountingDate(day(30));
    EXPECT_EQ(server->endOverdueTasks(), 0);
    EXPECT_EQ(statusOf(task), "5");
}

TEST_F(TaskEndTest, AWithdrawnPaymentEndsAndRefusesLaterDecisions)
{
    const Approved task = approve(kNamed);
    ASSERT_TRUE(decide("T101", task, "1").ok());
    EXPECT_EQ(withdraw(task, "T101").errorText(), "银行平台用户不能撤回企业支付");
    EXPECT_EQ(head(withdraw(task, "C201"), "ret_code"), "2004"); // another company's payment
    const KvAnswer asked = withdraw(task);
    ASSERT_TRUE(asked.ok()) << asked.errorText() << " / " << asked.errorCause();
    EXPECT_EQ(withdraw(task).errorText(), "该支付已有撤回申请在处理中");
    EXPECT_EQ(statusOf(task), "5"); // until the company approved it
    ASSERT_TRUE(step(as("C102"), asked, "check").ok());
    const KvAnswer approved = step(as("C103"), asked, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << " / " << approved.errorCause();

    EXPECT_EQ(statusOf(task), "A");
    EXPECT_EQ(flowOf(task).last(), "withdraw/C101/A");
    // The company's maker still finds the payment in its inbox, withdrawn.
    const KvAnswer inbox = call("900012", {}, as("C101"));
    const int row = int(column(inbox, "serial_no").indexOf(task.serialNo)) + 1;
    ASSERT_GT(row, 0);
    EXPECT_EQ(inbox.rows.GetFieldValue("stat_name", row), "已撤回");
    const KvAnswer late = decide("T102", task, "1");
    EXPECT_EQ(head(late, "ret_code"), "2003");
    EXPECT_EQ(late.errorText(), "该支付已由企业撤回");
    EXPECT_FALSE(listed("T102").contains(task.serialNo));
    EXPECT_EQ(body(call("100335", {{"serial_no", task.serialNo}, {"tr_acdt", task.trAcdt}}, as("T102")), "end_text"),
              "该支付已由企业撤回");
}

TEST_F(TaskEndTest, AWithdrawalIsRefusedOnceTheTaskCompletedAndEndsWithIt)
{
    const Approved done = approve(kOneOfAny);
    ASSERT_TRUE(decide("T101", done, "1").ok());
    const KvAnswer tooLate = withdraw(done);
    EXPECT_EQ(head(tooLate, "ret_code"), "2003");
    EXPECT_EQ(tooLate.errorText(), "该落地任务已处理完毕");

    // Asked while it waited, still at its check when the teller's decision completes it.
    const Approved task = approve(kOneOfAny);
    const KvAnswer asked = withdraw(task);
    ASSERT_TRUE(asked.ok()) << asked.errorText();
    ASSERT_TRUE(decide("T101", task, "1").ok());
    EXPECT_EQ(statusOf(task), "9");
    EXPECT_EQ(statOf(asked), "8");
    EXPECT_EQ(head(step(as("C102"), asked, "check"), "ret_code"), "2003");
    EXPECT_FALSE(column(call("900012", {}, as("C102")), "serial_no").contains(head(asked, "serial_no")));
}
