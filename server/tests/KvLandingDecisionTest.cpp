// Landing decisions ("100325") on the tasks of landed payments and the bank approval list
// ("100329"): completion by count and by named tellers, a refusal, the rule copy a task keeps,
// concurrent last decisions, rights and scope, and the decisions' own check and approval.

#include "KvLandingFixture.h"

#include "KvFiles.h"
#include "KvScreenData.h"

#include <QRegularExpression>

#include <array>
#include <barrier>
#include <thread>

namespace {

// Lands by the demo rule of dimension 0 at 0101: mode "1", two tellers.
const Payment kTwoOfAny = pay("300002", "310100100002", "13", "6000000.00");
// Lands by the demo rule of dimension 1 of 华东贸易: mode "2", tellers T101 and T102.
const Payment kNamed = pay("300001", "310100100001", "01", "1200000.00", "2");
// Lands by the out-of-bank limit at 0101: one teller of any.
const Payment kOneOfAny = pay("300003", "310100100001", "01", "600000.00");

} // namespace

TEST_F(LandingTest, ByCountThePaymentGoesOnWhenEnoughDifferentTellersPassedIt)
{
    // kTwoOfAny lands under mode "1" with two tellers, so the approval leaves the payment at 5,
    // waiting for landing decisions. The ASSERT stops the test if it landed some other way.
    const Approved task = approve(kTwoOfAny);
    ASSERT_EQ(head(task.answer, "jnl_stat"), "5");

    // A decision is a trade of its own with its own serial. Its header status is the decision's
    // own state. old_serial_no and old_stat echo the task and the task's state after counting this
    // pass.
    const KvAnswer first = decide("T101", task, "1", "金额核实无误");
    ASSERT_TRUE(first.ok()) << first.errorText() << first.errorCause();
    EXPECT_EQ(head(first, "jnl_stat"), "9"); // the decision itself took effect
    EXPECT_NE(head(first, "serial_no"), task.serialNo);
    EXPECT_EQ(body(first, "old_serial_no"), task.serialNo);
    EXPECT_EQ(body(first, "old_stat"), "5"); // one more teller to go
    // The deciding teller drops off its own waiting list, while the other tellers of the
    // organisation still see the task.
    EXPECT_FALSE(listed("T101").contains(task.serialNo));
    EXPECT_TRUE(listed("T102").contains(task.serialNo));
    EXPECT_TRUE(listed("T103").contains(task.serialNo));
    // A second pass by the same teller is refused with 2003 and not counted, so one teller can
    // never complete a count of two alone.
    const KvAnswer again = decide("T101", task, "1");
    EXPECT_EQ(head(again, "ret_code"), "2003");
    EXPECT_EQ(again.errorText(), "您已处理过该落地任务");
    // The last pass, then the same request sent again, its answer lost: answered as it was,
    // the payment included.
    const QString reqNo = KvFiles::newRequestNumber();
    const Fields fields = {{"old_serial_no", task.serialNo}, {"old_tr_acdt", task.trAcdt}, {"old_order_no", "3"},
                           {"old_sub_order_no", "1"},        {"deal_flag", "1"},           {"message", "同意"}};
    // T103 is the second different teller, so this pass completes the count of two and old_stat
    // becomes 9.
    const KvAnswer second = call("100325", fields, as("T103"), {}, reqNo);
    ASSERT_TRUE(second.ok()) << second.errorText();
    EXPECT_EQ(body(second, "old_stat"), "9");
    // With the same request number and fields, the server gives back the stored answer: the same
    // serial and the same task echo. It neither takes a third pass nor refuses with 2003.
    const KvAnswer retried = call("100325", fields, as("T103"), {}, reqNo);
    ASSERT_TRUE(retried.ok()) << retried.errorText();
    EXPECT_EQ(head(retried, "serial_no"), head(second, "serial_no"));
    EXPECT_EQ(body(retried, "old_serial_no"), task.serialNo);
    EXPECT_EQ(body(retried, "old_stat"), "9");

    EXPECT_EQ(statusOf(task), "9");
    EXPECT_FALSE(listed("T102").contains(task.serialNo));
    EXPECT_EQ(decide("T102", task, "1").errorText(), "该落地任务已处理完毕");
    // The trail holds the company's three steps, the landing at 5 with an empty user, then the two
    // passes. The retry added no row.
    EXPECT_EQ(flowOf(task),
              QStringList({"submit/C101/0", "check/C102/1", "approve/C103/5", "land//5", "land_pass/T101/5",
                           "land_pass/T103/9"}));
    // Both decisions are listed at the landing organisation, the latest first.
    EXPECT_EQ(listed("T102", "1"), QStringList({task.serialNo, task.serialNo}));
}

TEST_F(LandingTest, ByNamedTellersEveryOneOfThemAndNobodyElseDecides)
{
    const Approved task = approve(kNamed);
    // T103 is not one of the named tellers, and T201 belongs elsewhere. Both are refused with 2001
    // and never offered the task.
    for (const char *outsider : {"T103", "T201"}) {
        const KvAnswer refused = decide(outsider, task, "1");
        EXPECT_EQ(head(refused, "ret_code"), "2001") << outsider;
        EXPECT_EQ(refused.errorText(), "该落地任务不由您审批");
    }
    EXPECT_FALSE(listed("T201").contains(task.serialNo));
    // Named tellers may decide in any order: T102's pass leaves the task at 5, and T101's pass
    // completes it.
    ASSERT_TRUE(decide("T102", task, "1").ok());
    EXPECT_EQ(statusOf(task), "5");
    EXPECT_EQ(body(decide("T101", task, "1"), "old_stat"), "9");
    EXPECT_EQ(statusOf(task), "9");
}

TEST_F(LandingTest, OneRefusalRefusesThePayment)
{
    const Approved task = approve(kNamed);
    // Flag "2" is a refusal. One refusal by one named teller ends the task at 2 at once, even
    // though T102 never decided.
    const KvAnswer refused = decide("T101", task, "2", "收款方信息不符");
    ASSERT_TRUE(refused.ok()) << refused.errorText();
    EXPECT_EQ(body(refused, "old_stat"), "2");
    EXPECT_EQ(statusOf(task), "2");
    EXPECT_FALSE(listed("T102").contains(task.serialNo));
    EXPECT_EQ(decide("T102", task, "1").errorText(), "该落地任务已处理完毕");
    EXPECT_EQ(flowOf(task).last(), "land_refuse/T101/2");
    // T102 sees the decision T101 made. The record keeps its flag, its message and the task's
    // resulting status.
    const KvAnswer decisions = call("100329", {{"qry_type", "1"}, {"serial_no", task.serialNo}}, as("T102"));
    ASSERT_EQ(decisions.rows.RecordCount(), 1);
    EXPECT_EQ(decisions.rows.GetFieldValue("DEAL_FLAG", 1), "2");
    EXPECT_EQ(decisions.rows.GetFieldValue("MESSAGE", 1), "收款方信息不符");
    EXPECT_EQ(decisions.rows.GetFieldValue("STAT", 1), "2");
}

TEST_F(LandingTest, ATaskKeepsTheRuleAsItWasWhenThePaymentLanded)
{
    const Approved task = approve(kNamed);
    // The rule that landed it becomes one teller of any, through an approved rule batch.
    approveRuleBatch({"2|1|0101|10000001|ALL|AL|300001|2|1000000.00|0101|1|1||||"});
    Fields hint = kNamed.body();
    hint.prepend({"tr_code", kNamed.trCode});
    // "100334" answers the rule that a new payment with this body would now land by, and that rule
    // is mode 1.
    EXPECT_EQ(body(call("100334", hint, as("C101")), "auth_mode"), "1");

    // The task still waits for its two named tellers, and says so.
    const KvAnswer details = call("100335", {{"serial_no", task.serialNo}, {"tr_acdt", task.trAcdt}}, as("T101"));
    EXPECT_EQ(body(details, "auth_mode"), "2");
    EXPECT_EQ(body(details, "auth_userno2"), "T102");
    // So T103, whom the new rule would admit, neither sees this task nor may decide it, and
    // completion still needs both T101 and T102.
    EXPECT_FALSE(listed("T103").contains(task.serialNo));
    EXPECT_EQ(decide("T103", task, "1").errorText(), "该落地任务不由您审批");
    EXPECT_EQ(body(decide("T101", task, "1"), "old_stat"), "5");
    EXPECT_EQ(body(decide("T102", task, "1"), "old_stat"), "9");
}

TEST_F(LandingTest, ByCountTheNamedTellersMustPassAndOthersOnlyFillTheRest)
{
    // The demo rule of 南方制造: one teller, T201 named.
    const Approved one = approve(pay("300003", "440300200001", "01", "3200000.00"), "C2");
    ASSERT_EQ(head(one.answer, "jnl_stat"), "5");
    // Under count mode a named teller's place is reserved: an unnamed teller is not offered the
    // task, and the refusal names the teller it still waits for.
    EXPECT_FALSE(listed("T202").contains(one.serialNo));
    EXPECT_TRUE(listed("T201").contains(one.serialNo));
    const KvAnswer outsider = decide("T202", one, "1");
    EXPECT_EQ(head(outsider, "ret_code"), "2001");
    EXPECT_EQ(outsider.errorText(), "该落地任务尚待指定柜员冯柜员（T201）审批，不由您审批");
    EXPECT_EQ(body(decide("T201", one, "1"), "old_stat"), "9");

    // 华东贸易's rule of its 对外支付 becomes two tellers, T101 named: T102 takes the one free
    // place, T103 finds none, and only T101 completes it.
    approveRuleBatch({"2|1|0101|10000001|ALL|AL|300001|2|1000000.00|0101|1|2|T101|||"});
    const Approved two = approve(kNamed);
    ASSERT_TRUE(decide("T102", two, "1").ok());
    EXPECT_EQ(statusOf(two), "5");
    // With the free place filled, only the reserved place remains, so T103 is left out both of the
    // list and of the decision.
    EXPECT_FALSE(listed("T103").contains(two.serialNo));
    EXPECT_EQ(decide("T103", two, "1").errorText(), "该落地任务尚待指定柜员郑柜员（T101）审批，不由您审批");
    EXPECT_TRUE(listed("T101").contains(two.serialNo));
    EXPECT_EQ(body(decide("T101", two, "1"), "old_stat"), "9");
    // filter keeps only the pass rows, in flow order: T102's at 5, then T101's at 9.
    EXPECT_EQ(flowOf(two).filter("land_pass"), QStringList({"land_pass/T102/5", "land_pass/T101/9"}));
}

// Two servers on one database, as two processes would run them, each on a thread of its own:
// two tellers decide the same task at the same moment.
TEST_F(LandingTest, OfTwoLastDecisionsAtOnceExactlyOneIsTaken)
{
    constexpr int Rounds = 4;
    QList<Approved> lastOne, twoNeeded;
    for (int i = 0; i < Rounds; ++i) {
        // Each round adds a fresh task that needs one pass and another that needs two, so every
        // pair of calls below meets an undecided task.
        lastOne << approve(kOneOfAny);
        twoNeeded << approve(kTwoOfAny);
    }
    // answers[0] collects T101's answers and answers[1] collects T102's. Both are in task order,
    // lastOne before twoNeeded, so index i < Rounds means a one-pass task.
    std::array<QList<KvAnswer>, 2> answers;
    // Both threads must reach the barrier before either sends its decision on a task. Both threads
    // walk the same lists, so each arrives the same number of times.
    std::barrier together(2);
    auto run = [&](int which, const QString &teller) {
        // Opened on this thread: a database connection serves the thread that made it.
        const std::unique_ptr<KvServer> other = openAnotherServer();
        const bool opened = other != nullptr;
        QString error;
        // This call shadows the fixture's call so that every request goes through this thread's
        // own server: it encodes the trade, hands it to handle and decodes the answer.
        auto call = [&](const QString &trCode, const Fields &fields, const QString &session = {}) {
            KvAnswer answer;
            KvWire::decodeAnswer(other->handle(encodeTrade(trCode, fields, session)), answer, &error);
            return answer;
        };
        // "900001" logs the teller in on this server, and its session authenticates every decision
        // that follows.
        const QString session = opened ? head(call("900001", {{"user_no", teller}, {"password", "123456"}}), "session")
                                       : QString();
        for (const QList<Approved> *tasks : {&lastOne, &twoNeeded}) {
            for (const Approved &task : *tasks) {
                together.arrive_and_wait();
                answers[which] << call("100325",
                                       {{"old_serial_no", task.serialNo},
                                        {"old_tr_acdt", task.trAcdt},
                                        {"old_order_no", "3"},
                                        {"old_sub_order_no", "1"},
                                        {"deal_flag", "1"},
                                        {"message", "同意"}},
                                       session);
            }
        }
    };
    std::thread first(run, 0, QStringLiteral("T101"));
    std::thread second(run, 1, QStringLiteral("T102"));
    // Both threads are joined before answers is read, so the lists are complete and no longer
    // written.
    first.join();
    second.join();

    ASSERT_EQ(answers[0].size(), 2 * Rounds);
    ASSERT_EQ(answers[1].size(), 2 * Rounds);
    for (int i = 0; i < 2 * Rounds; ++i) {
        const bool needsOne = i < Rounds;
        const Approved &task = needsOne ? lastOne.at(i) : twoNeeded.at(i - Rounds);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(needsOne ? "one needed" : "two needed").arg(task.serialNo));
        const KvAnswer &a = answers[0].at(i), &b = answers[1].at(i);
        if (needsOne) {
            // Exactly one of the two passes on a one-pass task is taken. The other gets 2003 with
            // the finished text, and the flow holds one pass.
            ASSERT_NE(a.ok(), b.ok()) << a.errorText() << " / " << b.errorText();
            const KvAnswer &refused = a.ok() ? b : a;
            EXPECT_EQ(head(refused, "ret_code"), "2003") << refused.errorCause();
            EXPECT_EQ(refused.errorText(), "该落地任务已处理完毕");
            EXPECT_EQ(flowOf(task).filter("land_pass").size(), 1);
        } else {
            // Both count: the second waited for the first and read what it stored.
            EXPECT_TRUE(a.ok() && b.ok()) << a.errorText() << " / " << b.errorText();
            EXPECT_EQ(flowOf(task).filter("land_pass").size(), 2);
        }
        // Whichever way the race went, each task ends at 9.
        EXPECT_EQ(statusOf(task), "9");
    }
}

TEST_F(LandingTest, CompaniesSeeOnlyTheirOwnPaymentsAndOnlyTellersDecide)
{
    const Approved task = approve(kOneOfAny);
    // Company users list only their own company's payments. Asking by another company's number is
    // refused with 2004 rather than answered empty.
    EXPECT_TRUE(listed("C101").contains(task.serialNo));
    EXPECT_FALSE(listed("C201").contains(task.serialNo));
    EXPECT_EQ(head(call("100329", {{"qry_type", "0"}, {"vlt_corp_no", "10000002"}}, as("C101")), "ret_code"), "2004");
    EXPECT_EQ(call("100329", {{"qry_type", "0"}}, as("P001")).errorText(), "您没有落地审批权限");
    EXPECT_EQ(call("100329", {{"qry_type", "2"}}, as("T101")).errorText(),
              "查询类型应为0（待落地审批）或1（落地审批记录）");
    // Company users and P003 are all refused with 2001 when they try to decide, although P003
    // approves decisions in the decision flow.
    for (const char *user : {"C101", "C103", "P003"}) {
        const KvAnswer refused = decide(user, task, "1");
        EXPECT_EQ(head(refused, "ret_code"), "2001") << user;
        EXPECT_EQ(refused.errorText(), "您没有落地审批权限");
    }

    // what names the trace, fields override the valid decision below, and code and text are the
    // refusal each override must draw.
    struct Case
    {
        const char *what;
        Fields fields;
        QString code, text;
    };
    const QList<Case> cases = {
        {"an unknown payment",
         {{"old_serial_no", "9999999999"}, {"old_tr_acdt", task.trAcdt}},
         "2004",
         "落地任务不存在"},
        {"another step", {{"old_order_no", "2"}}, "2003", "落地任务已变化，请刷新后重试"},
        {"another processing type", {{"deal_flag", "3"}}, "2002", "处理类型应为1（同意）或2（拒绝）"},
        {"no comment", {{"message", "  "}}, "2002", "处理意见不能为空"},
        {"a comment of 201 characters", {{"message", QString(201, QChar(u'意'))}}, "2002", "处理意见不能超过200个字"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields = {{"old_serial_no", task.serialNo}, {"old_tr_acdt", task.trAcdt}, {"old_order_no", "3"},
                         {"old_sub_order_no", "1"},        {"deal_flag", "1"},           {"message", "同意"}};
        // An override replaces a field of the same name only. A name that is not already in fields
        // would be dropped silently.
        for (const auto &change : c.fields) {
            for (auto &field : fields) {
                if (field.first == change.first)
                    field.second = change.second;
            }
        }
        const KvAnswer refused = call("100325", fields, as("T101"));
        EXPECT_EQ(head(refused, "ret_code"), c.code) << refused.errorCause();
        EXPECT_EQ(refused.errorText(), c.text);
    }
    // None of the refused calls touched the task, so it still waits at 5.
    EXPECT_EQ(statusOf(task), "5");
}

TEST_F(LandingTest, TheListFillsEveryFieldOfItsGridAndItsFiltersNarrowIt)
{
    const Approved task = approve(kTwoOfAny);
    const KvAnswer decided = decide("T101", task, "1", "金额核实无误");
    ASSERT_TRUE(decided.ok()) << decided.errorText();

    // Filtered to this serial, T102's waiting list has one row, which carries the task's fields
    // and the columns of T101's decision.
    const KvAnswer waiting = call("100329", {{"qry_type", "0"}, {"serial_no", task.serialNo}}, as("T102"));
    ASSERT_EQ(waiting.rows.RecordCount(), 1);
    // The exact column order and mixed case of the grid, compared as a list.
    EXPECT_EQ(
        waiting.rows.FieldNames(),
        QStringLiteral("ORDER_NO|sub_order_no|SERIAL_NO|TR_ACDT|TR_TIME|DEAL_SERIAL_NO|deal_corp_no|deal_req_no|"
                       "OP_USERNAME|OP_TIME|DEAL_FLAG|MESSAGE|STAT|TR_CODE|TR_NAME|VLT_CORP_NO|CORP_CN_NAME|ACNO|"
                       "CUR_CODE|ACNAME|CRDR_FLAG|AMT|FEE_AMT|OPP_ACNO|OPP_CUR_CODE|OPP_ACNAME|PURPOSE|POSTSCRIPT|"
                       "REQ_NO")
            .split('|'));
    EXPECT_EQ(body(waiting, "total_cnt"), "1");
    auto field = [&](const char *name) { return waiting.rows.GetFieldValue(QString::fromLatin1(name), 1); };
    // deal_corp_no is 99999999, the folder that the decision's screen data is stored under, as
    // screenOf shows below. OP_USERNAME is the name of T101, who decided.
    const QList<QPair<const char *, QString>> expected = {
        {"ORDER_NO", "3"},
        {"sub_order_no", "1"},
        {"SERIAL_NO", task.serialNo},
        {"TR_ACDT", task.trAcdt},
        {"DEAL_SERIAL_NO", head(decided, "serial_no")},
        {"deal_corp_no", "99999999"},
        {"OP_USERNAME", "郑柜员"},
        {"DEAL_FLAG", "1"},
        {"MESSAGE", "金额核实无误"},
        {"STAT", "5"},
        {"TR_CODE", "300002"},
        {"TR_NAME", "行内转账"},
        {"VLT_CORP_NO", "10000001"},
        {"CORP_CN_NAME", "华东贸易有限公司"},
        {"ACNO", "310100100002"},
        {"CUR_CODE", "13"},
        {"ACNAME", "华东贸易有限公司(港币户)"},
        {"CRDR_FLAG", "D"},
        {"AMT", "6000000.00"},
        {"FEE_AMT", "0.00"},
        {"OPP_ACNO", "622200001111"},
        {"OPP_CUR_CODE", "13"},
        {"OPP_ACNAME", "上海某某科技有限公司"},
        {"PURPOSE", "货款"},
        {"POSTSCRIPT", "测试"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(field(e.first), e.second) << e.first;
    // Dates and times are checked only by shape: 8-digit day, 6-digit time, 14-digit stamp.
    EXPECT_TRUE(QRegularExpression("^\\d{8}$").match(field("TR_ACDT")).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(field("TR_TIME")).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(field("OP_TIME")).hasMatch());
    // Both screen data files are there: the decision's under the bank's company, the payment's
    // under its own.
    auto screenOf = [&](const QString &path) {
        QByteArray xml;
        KvScreenData screen;
        EXPECT_TRUE(KvFiles::gunzip(call("900006", {{"path", path}}, as("T102")).fileData, xml)) << path;
        EXPECT_TRUE(KvScreenData::read(xml, screen)) << path;
        return screen.FormName;
    };
    // The decision's file sits under 99999999, named by deal_req_no. The payment's file sits under
    // its company, 10000001, named by REQ_NO.
    EXPECT_EQ(screenOf("99999999/" + field("deal_req_no") + ".xml.gz"), "frmFallBankAuditingEdit");
    EXPECT_EQ(screenOf("10000001/" + field("REQ_NO") + ".xml.gz"), "frmPaymentEdit");

    // T103 did not decide, yet qry_type "1" lists T101's decision at order 3.
    const KvAnswer decisions = call("100329", {{"qry_type", "1"}, {"serial_no", task.serialNo}}, as("T103"));
    ASSERT_EQ(decisions.rows.RecordCount(), 1);
    EXPECT_EQ(decisions.rows.GetFieldValue("DEAL_SERIAL_NO", 1), head(decided, "serial_no"));
    EXPECT_EQ(decisions.rows.GetFieldValue("ORDER_NO", 1), "3");

    struct Filter
    {
        const char *what;
        Fields fields;
        bool found;
    };
    const QString day = task.trAcdt;
    // The day after the task's accounting date: a one-day range that must exclude it.
    const QString nextDay = QDate::fromString(day, "yyyyMMdd").addDays(1).toString("yyyyMMdd");
    // Amount bounds are inclusive: a start of exactly 6000000.00 finds the task, and one cent on
    // the wrong side of either bound does not. An empty start with an end of 0.00 still finds it,
    // so that end is not applied as a bound.
    const QList<Filter> filters = {
        {"its trade", {{"tr_code", "300002"}}, true},
        {"another trade", {{"tr_code", "300001"}}, false},
        {"its company", {{"vlt_corp_no", "10000001"}}, true},
        {"another company", {{"vlt_corp_no", "10000002"}}, false},
        {"its day", {{"start_date", day}, {"end_date", day}}, true},
        {"a later day", {{"start_date", nextDay}, {"end_date", nextDay}}, false},
        {"from its amount", {{"start_amt", "6000000.00"}}, true},
        {"from above its amount", {{"start_amt", "6000000.01"}}, false},
        {"up to below its amount", {{"end_amt", "5999999.99"}}, false},
        {"an end amount of zero", {{"start_amt", ""}, {"end_amt", "0.00"}}, true},
    };
    for (const Filter &f : filters) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(listed("T102", "0", f.fields).contains(task.serialNo), f.found);
    }
    // Malformed filters are refused with a message rather than ignored.
    EXPECT_EQ(call("100329", {{"qry_type", "0"}, {"start_date", "2024-01-01"}}, as("T102")).errorText(),
              "交易开始日期应为yyyyMMdd格式的日期");
    EXPECT_EQ(call("100329", {{"qry_type", "0"}, {"end_amt", "abc"}}, as("T102")).errorText(),
              "交易截止金额应为0到9999999999999.99之间的金额");
}

TEST_F(LandingTest, WithTheDecisionFlowADecisionCountsOnceCheckedAndApproved)
{
    // decision_flow "1" makes each decision pass its own check and approval before it counts.
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const Approved task = approve(kOneOfAny);
    const KvAnswer submitted = decide("T101", task, "1", "同意落地");
    ASSERT_TRUE(submitted.ok()) << submitted.errorText() << submitted.errorCause();
    // The submitted decision waits at 0, and the task stays at 5.
    EXPECT_EQ(head(submitted, "jnl_stat"), "0");
    EXPECT_EQ(body(submitted, "old_serial_no"), task.serialNo);
    EXPECT_EQ(body(submitted, "old_stat"), "5");
    // It holds T101's turn while it passes its own flow; another teller may still decide.
    EXPECT_FALSE(listed("T101").contains(task.serialNo));
    EXPECT_EQ(decide("T101", task, "1").errorText(), "您已处理过该落地任务");
    // T102's refusal is accepted while T101's decision is pending, but it does not end the task,
    // because it has not passed its own flow.
    const KvAnswer other = decide("T102", task, "2", "不同意");
    ASSERT_TRUE(other.ok()) << other.errorText();

    // P002's inbox ("900012") holds both decisions, each as trade 100326.
    EXPECT_EQ(column(call("900012", {}, as("P002")), "func_code"), QStringList({"100326", "100326"}));
    const KvAnswer checked = step(as("P002"), submitted, "check");
    ASSERT_TRUE(checked.ok()) << checked.errorText();
    EXPECT_EQ(body(checked, "old_serial_no"), task.serialNo);
    // The check alone leaves the task at 5. Only the approval makes the decision count, and one
    // pass of any completes the task at 9.
    EXPECT_EQ(body(checked, "old_stat"), "5");
    const KvAnswer approved = step(as("P003"), submitted, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << approved.errorCause();
    EXPECT_EQ(head(approved, "jnl_stat"), "9");
    EXPECT_EQ(body(approved, "old_serial_no"), task.serialNo);
    EXPECT_EQ(body(approved, "old_stat"), "9");
    EXPECT_EQ(statusOf(task), "9");

    // T102's refusal came too late: the server ended it when the task completed, and no
    // inbox offers it any more.
    EXPECT_EQ(
        body(call("900013", {{"serial_no", head(other, "serial_no")}, {"tr_acdt", head(other, "tr_acdt")}}, as("P003")),
             "stat"),
        "8");
    EXPECT_EQ(head(step(as("P002"), other, "check"), "ret_code"), "2003");
    EXPECT_FALSE(column(call("900012", {}, as("P002")), "serial_no").contains(head(other, "serial_no")));
}

// A decision already checked when others complete its task is ended as well; the approval of
// one whose place was taken meanwhile is still refused, saying why.
TEST_F(LandingTest, ADecisionWaitingForApprovalEndsWhenItsTaskCompletes)
{
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const Approved task = approve(kOneOfAny);
    const KvAnswer late = decide("T102", task, "2", "不同意");
    ASSERT_TRUE(late.ok()) << late.errorText();
    // T102's refusal is checked while the flow is on, so it then waits for P003's approval.
    ASSERT_TRUE(step(as("P002"), late, "check").ok());
    // With the flow off, T101's next decision counts at once and completes the task.
    execSql("UPDATE sys_config SET value = '0' WHERE name = 'decision_flow'");
    ASSERT_EQ(body(decide("T101", task, "1"), "old_stat"), "9");
    // The approval is refused with 2003 and the decision leaves P003's inbox. The task's flow
    // holds only T101's pass: the refusal never counted.
    const KvAnswer approval = step(as("P003"), late, "approve");
    EXPECT_EQ(head(approval, "ret_code"), "2003");
    EXPECT_FALSE(column(call("900012", {}, as("P003")), "serial_no").contains(head(late, "serial_no")));
    EXPECT_EQ(flowOf(task).filter("land_"), QStringList({"land_pass/T101/9"}));
    // The decision's own flow ("900011" on its serial) ends with an "end" step and the system's
    // message.
    const KvAnswer flow = call("900011", {{"serial_no", head(late, "serial_no")}, {"tr_acdt", head(late, "tr_acdt")}},
                               as("P003"));
    EXPECT_EQ(column(flow, "step").last(), "end");
    EXPECT_EQ(column(flow, "message").last(), "落地任务已结束（已处理完毕），由系统终止");
}

TEST_F(LandingTest, AnUndoneDecisionGivesTheTellerItsTurnBack)
{
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const Approved task = approve(kOneOfAny);
    const KvAnswer submitted = decide("T101", task, "1");
    ASSERT_TRUE(submitted.ok()) << submitted.errorText();
    // After the uncheck, the decision is back with its maker but still holds T101's turn. Only
    // T101's undo releases the turn.
    ASSERT_TRUE(step(as("P002"), submitted, "uncheck").ok());
    EXPECT_FALSE(listed("T101").contains(task.serialNo)); // returned, still its decision
    ASSERT_TRUE(step(as("T101"), submitted, "undo").ok());
    EXPECT_TRUE(listed("T101").contains(task.serialNo));
    // With the flow off, T101's fresh decision counts at once and completes the one-pass task.
    execSql("UPDATE sys_config SET value = '0' WHERE name = 'decision_flow'");
    EXPECT_EQ(body(decide("T101", task, "1"), "old_stat"), "9");
}
