// Stand-ins ("100340": a teller away names another teller of its landing organisation, through
// the bank's check and approval; the stand-in then decides in its name) and reassignment
// ("100343": a supervisor replaces who decides a waiting task).

#include "KvLandingFixture.h"

#include <QDate>

namespace {

// Lands by the demo rule of dimension 1 of 华东贸易: mode "2", tellers T101 and T102.
const Payment kNamed = pay("300001", "310100100001", "01", "1200000.00", "2");

// kToday is the accounting date that SetUp writes, and day(n) counts from it, so day(3) is
// "20260305", the form in which the refusal texts quote dates.
const QDate kToday(2026, 3, 2);

QString day(int after)
{
    return kToday.addDays(after).toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

class StandInTest : public LandingTest
{
protected:
    void SetUp() override
    {
        LandingTest::SetUp();
        setAccountingDate(day(0));
    }
    void setAccountingDate(const QString &date)
    {
        execSql(QStringLiteral("UPDATE sys_config SET value = '%1' WHERE name = 'acc_date'").arg(date));
    }
    KvAnswer nameStandIn(const QString &userNo, const QString &teller, const QString &standIn, int from, int to)
    {
        return call("100340",
                    {{"teller_no", teller}, {"standin_no", standIn}, {"start_date", day(from)}, {"end_date", day(to)}},
                    as(userNo));
    }
    // Submitted, checked by P002 and approved by P003.
    void approveStandIn(const QString &teller, const QString &standIn, int from, int to)
    {
        const KvAnswer named = nameStandIn(teller, teller, standIn, from, to);
        ASSERT_TRUE(named.ok()) << named.errorText() << " / " << named.errorCause();
        ASSERT_TRUE(step(as("P002"), named, "check").ok());
        const KvAnswer approved = step(as("P003"), named, "approve");
        ASSERT_TRUE(approved.ok()) << approved.errorText() << " / " << approved.errorCause();
    }
    // old_serial_no and old_tr_acdt point at the waiting task; deciders carries auth_num and the
    // auth_userno fields, and the fixed message comes back after "原因：" in the flow text.
    KvAnswer reassign(const QString &userNo, const Approved &task, const Fields &deciders)
    {
        Fields fields = {{"old_serial_no", task.serialNo}, {"old_tr_acdt", task.trAcdt}};
        fields << deciders << qMakePair(QStringLiteral("message"), QStringLiteral("钱柜员休假"));
        return call("100343", fields, as(userNo));
    }
};

TEST_F(StandInTest, AStandInDecidesForTheAbsentTellerWithinTheRangeAndNotAfter)
{
    // T103 stands in for T101 from day 0 to day 2, a range that contains the accounting date set
    // in SetUp.
    approveStandIn("T101", "T103", 0, 2);
    const Approved task = approve(kNamed);
    EXPECT_TRUE(listed("T103").contains(task.serialNo));
    const KvAnswer decided = decide("T103", task, "1", "同意");
    ASSERT_TRUE(decided.ok()) << decided.errorText() << " / " << decided.errorCause();
    EXPECT_EQ(body(decided, "old_stat"), "5");
    // Once T103 has decided in T101's name, T101 counts as having decided, so the absent teller
    // cannot decide the same task again.
    EXPECT_EQ(decide("T101", task, "1").errorText(), "您已处理过该落地任务");
    EXPECT_EQ(flowOf(task).filter("land_pass"), QStringList({"land_pass/T103/5"}));
    const KvAnswer details = call("100335", {{"serial_no", task.serialNo}, {"tr_acdt", task.trAcdt}}, as("T102"));
    EXPECT_EQ(column(details, "teller_no"), QStringList({"T101"}));
    EXPECT_EQ(column(details, "standin_no"), QStringList({"T103"}));
    const KvAnswer flow = call("900011", {{"serial_no", task.serialNo}, {"tr_acdt", task.trAcdt}}, as("C101"));
    EXPECT_EQ(column(flow, "message").last(), "T103 代 T101：同意");
    // With mode "2" and two tellers, the first pass leaves old_stat at "5" and T102's pass brings
    // it to "9".
    EXPECT_EQ(body(decide("T102", task, "1"), "old_stat"), "9");

    // Day 3 lies past the range's end at day 2, so a new task is no longer listed for T103 and
    // T103 may not decide it.
    setAccountingDate(day(3));
    const Approved after = approve(kNamed);
    EXPECT_FALSE(listed("T103").contains(after.serialNo));
    EXPECT_EQ(decide("T103", after, "1").errorText(), "该落地任务不由您审批");
}

TEST_F(StandInTest, TheServerRefusesStandInsThatCannotHold)
{
    // The approved range runs from day 1 to day 3, that is 20260303 to 20260305, and each case
    // below is judged against it.
    approveStandIn("T101", "T103", 1, 3);
    const struct
    {
        const char *user, *teller, *standIn;
        int from, to;
        const char *refusal;
    } cases[] = {
        {"T101", "T101", "T102", 3, 5, "郑柜员（T101）在20260305至20260307期间已有代理柜员"},
        {"T101", "T101", "T101", 5, 6, "代理柜员不能是被代理柜员本人"},
        {"T101", "T101", "T201", 5, 6, "代理柜员T201不是本落地机构的柜员"},
        {"T102", "T102", "T101", 2, 2, "代理柜员郑柜员（T101）在20260304至20260304期间本人不在岗"},
        {"T103", "T103", "T102", 0, 1, "陈柜员（T103）在20260302至20260303期间是其他柜员的代理柜员"},
        {"T102", "T101", "T103", 5, 6, "只能为本人设置代理柜员"},
        {"T102", "T102", "T103", 2, 1, "代理结束日期不能早于代理开始日期"},
        {"C101", "", "T103", 5, 6, "您没有设置代理柜员的权限"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        const KvAnswer refused = nameStandIn(c.user, c.teller, c.standIn, c.from, c.to);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.errorText(), QString::fromUtf8(c.refusal));
    }
    // A supervisor names one for a teller of its organisation; one on its way holds its dates.
    const KvAnswer bySupervisor = nameStandIn("S101", "T102", "T103", 5, 6);
    ASSERT_TRUE(bySupervisor.ok()) << bySupervisor.errorText();
    // The supervisor's range for T102, days 5 to 6, has only been submitted, not checked or
    // approved. Even so, T102 naming T101 on day 6 (20260308) is already refused.
    EXPECT_EQ(nameStandIn("T102", "T102", "T101", 6, 6).errorText(),
              "钱柜员（T102）在20260308至20260308期间已有代理柜员");
}

TEST_F(StandInTest, ReassignmentReplacesTheTellersAndKeepsEarlierDecisions)
{
    const Approved task = approve(kNamed);
    ASSERT_TRUE(decide("T101", task, "1").ok());
    // The task first named T101 and T102. The new list keeps T101 and puts T103 in place of T102,
    // so T101's earlier pass is expected to survive the change.
    const Fields tellers = {{"auth_num", "2"}, {"auth_userno1", "T101"}, {"auth_userno2", "T103"}};
    EXPECT_EQ(reassign("T101", task, tellers).errorText(), "您没有落地改派权限");
    EXPECT_EQ(head(reassign("S201", task, tellers), "ret_code"), "2004");
    EXPECT_EQ(
        reassign("S101", task, {{"auth_num", "2"}, {"auth_userno1", "T101"}, {"auth_userno2", "T201"}}).errorText(),
        "指定柜员T201不是本落地机构的柜员");
    // auth_num 3 with only two named tellers is refused, because in this mode the count must equal
    // the number of tellers named.
    EXPECT_EQ(
        reassign("S101", task, {{"auth_num", "3"}, {"auth_userno1", "T101"}, {"auth_userno2", "T103"}}).errorText(),
        "指定柜员模式的审批人数应为指定柜员的人数2");
    const KvAnswer asked = reassign("S101", task, tellers);
    ASSERT_TRUE(asked.ok()) << asked.errorText() << " / " << asked.errorCause();
    ASSERT_TRUE(step(as("P002"), asked, "check").ok());
    const KvAnswer approved = step(as("P003"), asked, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << " / " << approved.errorCause();

    // The reassignment itself needs a check and an approval. Only after P003 approves does the
    // task's flow end with the reassign entry.
    EXPECT_EQ(flowOf(task).last(), "reassign/S101/5");
    const KvAnswer flow = call("900011", {{"serial_no", task.serialNo}, {"tr_acdt", task.trAcdt}}, as("C101"));
    EXPECT_EQ(column(flow, "message").last(),
              "改派：由2名柜员（指定T101、T102）改为2名柜员（指定T101、T103）；原因：钱柜员休假");
    EXPECT_FALSE(listed("T102").contains(task.serialNo));
    EXPECT_EQ(decide("T102", task, "1").errorText(), "该落地任务不由您审批");
    EXPECT_TRUE(listed("T103").contains(task.serialNo));
    EXPECT_EQ(body(decide("T103", task, "1"), "old_stat"), "9"); // T101's pass still counts
}

// With decisions checked and approved, a teller's decision still on its way when a reassignment
// takes the teller off the task ends then, rather than at its approval; the kept teller's stays.
TEST_F(StandInTest, AReassignmentEndsTheDecisionsOnTheirWayOfTheTellersItRemoved)
{
    // Setting decision_flow to '1' makes each teller's decision a submission of its own that needs
    // a check and an approval; submitted() wraps such an answer as an Approved so its status and
    // flow can be read.
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const Approved task = approve(kNamed);
    auto submitted = [](const KvAnswer &answer) {
        return Approved{head(answer, "serial_no"), head(answer, "tr_acdt"), answer};
    };
    // Both tellers decide before the reassignment. Only T102's decision is then checked, so it is
    // still on its way when the reassignment removes T102.
    const KvAnswer removed = decide("T102", task, "1"), kept = decide("T101", task, "1");
    ASSERT_TRUE(removed.ok() && kept.ok()) << removed.errorText() << " / " << kept.errorText();
    ASSERT_TRUE(step(as("P002"), removed, "check").ok());

    const KvAnswer asked = reassign("S101", task,
                                    {{"auth_num", "2"}, {"auth_userno1", "T101"}, {"auth_userno2", "T103"}});
    ASSERT_TRUE(asked.ok()) << asked.errorText() << " / " << asked.errorCause();
    ASSERT_TRUE(step(as("P002"), asked, "check").ok());
    const KvAnswer approved = step(as("P003"), asked, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << " / " << approved.errorCause();

    // The removed teller's decision ends at status "8" with an end entry that names no user. Its
    // message quotes the reassignment and its reason, and it drops out of P003's list from 900012.
    EXPECT_EQ(statusOf(submitted(removed)), "8");
    EXPECT_EQ(flowOf(submitted(removed)).last(), "end//8");
    const KvAnswer why = call(
        "900011", {{"serial_no", head(removed, "serial_no")}, {"tr_acdt", head(removed, "tr_acdt")}}, as("T102"));
    EXPECT_EQ(column(why, "message").last(),
              "落地任务已改派，T102不再审批该任务（改派：由2名柜员（指定T101、T102）改为2名柜员（指定T101、T103）；"
              "原因：钱柜员休假），由系统终止");
    EXPECT_FALSE(column(call("900012", {}, as("P003")), "serial_no").contains(head(removed, "serial_no")));
    // T101 stays on the task, so its decision keeps status "0" and the task stays at "5" until
    // T103 decides.
    EXPECT_EQ(statusOf(submitted(kept)), "0");
    EXPECT_EQ(statusOf(task), "5");
    ASSERT_TRUE(decide("T103", task, "1").ok());
}

// A supervisor lists every task waiting at his landing organisation, to reassign one, and the
// decisions taken there; never another organisation's tasks; he decides none.
TEST_F(StandInTest, ASupervisorListsHisOrganisationsWaitingTasksAndDecidesNone)
{
    const Approved here = approve(kNamed);
    // The demo rule of 南方制造 lands it at 0201.
    const Approved there = approve(pay("300003", "440300200001", "01", "3200000.00"), "C2");
    ASSERT_TRUE(decide("T101", here, "1").ok());
    // After T101's pass the task leaves that teller's list but stays in S101's list until the task
    // is complete.
    EXPECT_FALSE(listed("T101").contains(here.serialNo)); // no longer the teller's work
    const QStringList waitingHere = listed("S101");
    EXPECT_TRUE(waitingHere.contains(here.serialNo));
    EXPECT_FALSE(waitingHere.contains(there.serialNo));
    EXPECT_TRUE(listed("S201").contains(there.serialNo));
    EXPECT_FALSE(listed("S201").contains(here.serialNo));
    // Listing with the extra "1" shows the task to S101 but not to S201, so this listing too stays
    // within the supervisor's own organisation.
    EXPECT_TRUE(listed("S101", "1").contains(here.serialNo));
    EXPECT_FALSE(listed("S201", "1").contains(here.serialNo));

    // A supervisor may list and reassign tasks but not decide them: the call is refused with
    // ret_code "2001" and the task's status does not change.
    const KvAnswer refused = decide("S101", here, "1");
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(statusOf(here), "5");
    ASSERT_TRUE(decide("T102", here, "1").ok());
    EXPECT_FALSE(listed("S101").contains(here.serialNo)); // completed: nothing left to reassign
}
