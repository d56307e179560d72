// What a bank organisation reads of the landing it does: the transactions, flows and files of
// the companies at or below it, the decisions taken there, and one task's details ("100335")
// as the server stored them.

#include "KvLandingFixture.h"

#include "KvFiles.h"
#include "KvScreenData.h"

#include <algorithm>
#include <functional>

namespace {

// 华东贸易 (0101): lands at 0101 by the out-of-bank limit, one teller of any.
const Payment kByLimit = pay("300003", "310100100001", "01", "600000.00");
// 华东贸易: lands at 0101 by its dimension-1 rule, for T101 and T102 by name.
const Payment kByRule = pay("300001", "310100100001", "01", "1200000.00", "2");
// 北方物流 (0102, below 0101): lands at 0101 by the in-bank limit.
const Payment kSubBranch = pay("300002", "110100300001", "01", "1500000.00");

// Builds the serial-number and accounting-date pair that every read by serial takes; the test
// passes the same pair to the payment, its flow and the task-details reads.
Fields serialOf(const QString &serialNo, const QString &trAcdt)
{
    return {{"serial_no", serialNo}, {"tr_acdt", trAcdt}};
}

} // namespace

// Approves a limit landing at 0101 and a sub-branch landing, has T101 pass the first and P001
// submit new limits, then runs one table of reads for four kinds of user. After the table, another
// branch's teller tries to decide.
TEST_F(LandingTest, ABranchReadsWhatIsItsOwnOrBelowItAndTheBankReadsItsOwnEverywhere)
{
    const Approved task = approve(kByLimit);
    // The sub-branch payment belongs to 0102, which is below 0101. T101 should read it, and the
    // company user C301 reads it where C101 cannot.
    const Approved subBranch = approve(kSubBranch, "C3");
    // T101's decision is a record of its own. The decision rows below read it, and the decision
    // file, by the serial in this answer's head.
    const KvAnswer decision = decide("T101", task, "1", "同意");
    ASSERT_TRUE(decision.ok()) << decision.errorText();
    // The limit change is submitted by P001. T201 reads it with code 0000, which shows that the
    // bank's own records stay visible to every branch.
    const KvAnswer limits = submitLimits(as("P001"), "1.00", "2.00");
    ASSERT_TRUE(limits.ok()) << limits.errorText();
    const Fields paymentSerial = serialOf(task.serialNo, task.trAcdt);
    const Fields decisionSerial = serialOf(head(decision, "serial_no"), head(decision, "tr_acdt"));
    // Both file paths are built from the req_no that P001 reads on each record. The payment file
    // lies under the company number 10000001 and the decision file under 99999999, so a teller's
    // decision file is not kept with the company's files.
    const QString paymentFile = "10000001/" + body(call("900013", paymentSerial, as("P001")), "req_no") + ".xml.gz";
    const QString decisionFile = "99999999/" + body(call("900013", decisionSerial, as("P001")), "req_no") + ".xml.gz";

    using Read = std::function<KvAnswer(const QString &session)>;
    // Each label maps to a read that takes only the session, so one table can send the same read
    // as different users. The closures capture by reference the serials and paths above, which
    // outlive the loop.
    const QList<QPair<QString, Read>> reads = {
        {"payment", [&](const QString &s) { return call("900013", paymentSerial, s); }},
        {"payment flow", [&](const QString &s) { return call("900011", paymentSerial, s); }},
        {"payment file",
         [&](const QString &s) {
             return call("900006", {{"path", paymentFile}}, s);
         }},
        {"decision", [&](const QString &s) { return call("900013", decisionSerial, s); }},
        {"decision file",
         [&](const QString &s) {
             return call("900006", {{"path", decisionFile}}, s);
         }},
        {"task details", [&](const QString &s) { return call("100335", paymentSerial, s); }},
        {"sub-branch payment",
         [&](const QString &s) { return call("900013", serialOf(subBranch.serialNo, subBranch.trAcdt), s); }},
        {"limit change",
         [&](const QString &s) {
             return call("900013", serialOf(head(limits, "serial_no"), head(limits, "tr_acdt")), s);
         }},
    };
    // One expected outcome. `what` must equal a label in `reads`, or the lookup in the loop fails
    // its assertion.
    struct Case
    {
        const char *user;
        const char *what;
        QString code;
        QString text; // checked when given
    };
    // A refused record read returns 2004, the same code that a serial which does not exist
    // returns. The refusal therefore hides the record. File downloads and task details instead
    // refuse openly with 2001 and a message.
    const QList<Case> cases = {
        // The landing organisation's teller: its companies, those below it, its decisions.
        {"T101", "payment", "0000"},
        {"T101", "payment file", "0000"},
        {"T101", "decision", "0000"},
        {"T101", "decision file", "0000"},
        {"T101", "task details", "0000"},
        {"T101", "sub-branch payment", "0000"},
        // Another branch's teller: as if none of it were there, save the bank's own limits.
        {"T201", "payment", "2004", "交易不存在"},
        {"T201", "payment flow", "2004"},
        {"T201", "payment file", "2001", "不能下载其他机构的交易文件"},
        {"T201", "decision", "2004"},
        {"T201", "decision file", "2001", "不能下载其他机构的交易文件"},
        {"T201", "task details", "2004", "落地任务不存在"},
        {"T201", "sub-branch payment", "2004"},
        {"T201", "limit change", "0000"},
        // The head office sees every branch.
        {"P002", "payment", "0000"},
        {"P002", "decision file", "0000"},
        {"P002", "task details", "0000"},
        // A company: its own payment, never the bank's decision on it.
        {"C101", "payment", "0000"},
        {"C101", "payment file", "0000"},
        {"C101", "decision", "2004"},
        {"C101", "decision file", "2001"},
        {"C101", "task details", "2001", "企业用户不能查看落地任务详情"},
        {"C301", "payment", "2004"},
        {"C301", "sub-branch payment", "0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 reads the %2").arg(c.user, c.what));
        // A linear search by label; the table is small, and an unknown label stops this case.
        const auto read = std::find_if(reads.begin(), reads.end(), [&](const auto &r) { return r.first == c.what; });
        ASSERT_NE(read, reads.end());
        const KvAnswer answer = read->second(as(c.user));
        EXPECT_EQ(head(answer, "ret_code"), c.code) << answer.errorText();
        // An empty `text` means only the return code is checked.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(answer.errorText(), c.text);
        }
        // For a successful decision-file download, the bytes are gunzipped and parsed as screen
        // data. The edtSerialNo control must carry the payment's serial, which ties the file to
        // the task that was decided.
        if (c.code == "0000" && QLatin1String(c.what) == QLatin1String("decision file")) {
            // The processing screen as the teller submitted it, on the task it decided.
            QByteArray xml;
            KvScreenData screen;
            ASSERT_TRUE(KvFiles::gunzip(answer.fileData, xml));
            ASSERT_TRUE(KvScreenData::read(xml, screen));
            ASSERT_NE(screen.control(u"edtSerialNo"), nullptr);
            EXPECT_EQ(screen.control(u"edtSerialNo")->value(u"text"), task.serialNo);
        }
    }
    // Nor does another branch's teller decide there.
    const KvAnswer elsewhere = decide("T201", approve(kByLimit), "1");
    EXPECT_EQ(head(elsewhere, "ret_code"), "2001");
    EXPECT_EQ(elsewhere.errorText(), "该落地任务不由您审批");
}

// Fetches the reason text before submitting, lets T102 pass, then switches on the decision flow so
// that T101's later decision stays pending. Task details must show the stored payment, the rule's
// tellers, that reason and both decisions.
TEST_F(LandingTest, TaskDetailsAreThePaymentAsStoredWhyItLandedAndTheDecisionsSoFar)
{
    // The hint call takes the payment's body with its trade code put first.
    Fields hint = kByRule.body();
    hint.prepend({"tr_code", kByRule.trCode});
    const QString reason = body(call("100334", hint, as("C101")), "reason_text");
    const Approved task = approve(kByRule);
    ASSERT_TRUE(decide("T102", task, "1", "核实无误").ok());
    // Set after T102's decision, so only T101's decision waits in the flow. This is why its row
    // shows effective "0" and stat "0", and why the task is still stat "5".
    execSql("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'");
    const KvAnswer onItsWay = decide("T101", task, "2", "收款人待核实");
    ASSERT_TRUE(onItsWay.ok()) << onItsWay.errorText();

    const KvAnswer details = call("100335", serialOf(task.serialNo, task.trAcdt), as("T101"));
    ASSERT_TRUE(details.ok()) << details.errorText() << " / " << details.errorCause();
    // The rule names two tellers in mode "2", so the third teller slot is empty. The reason must
    // equal the text the hint returned before submission.
    const QList<QPair<const char *, QString>> expected = {
        {"serial_no", task.serialNo},
        {"tr_acdt", task.trAcdt},
        {"stat", "5"},
        {"tr_code", "300001"},
        {"tr_name", "对外支付"},
        {"vlt_corp_no", "10000001"},
        {"corp_cn_name", "华东贸易有限公司"},
        {"amt", "1200000.00"},
        {"cur_code", "01"},
        {"cur_name", "人民币"},
        {"acno", "310100100001"},
        {"acname", "华东贸易有限公司"},
        {"pay_type", "2"},
        {"opp_acno", "622200001111"},
        {"opp_acname", "上海某某科技有限公司"},
        {"opp_cur_code", "01"},
        {"opp_bank_name", "某某银行上海分行"},
        {"purpose", "货款"},
        {"postscript", "测试"},
        {"luodi_orgcode", "0101"},
        {"luodi_orgname", "上海分行营业部"},
        {"auth_mode", "2"},
        {"auth_num", "2"},
        {"auth_userno1", "T101"},
        {"auth_username1", "郑柜员"},
        {"auth_userno2", "T102"},
        {"auth_username2", "钱柜员"},
        {"auth_userno3", ""},
        {"reason_text", reason},
    };
    // Each field name goes into the failure message, so a mismatch shows which field differs.
    for (const auto &e : expected)
        EXPECT_EQ(body(details, e.first), e.second) << e.first;
    EXPECT_FALSE(reason.isEmpty());
    // Decision rows come oldest first: T102's, which took effect, then T101's, which is still
    // pending.
    EXPECT_EQ(column(details, "teller_no"), QStringList({"T102", "T101"}));
    EXPECT_EQ(column(details, "teller_name"), QStringList({"钱柜员", "郑柜员"}));
    EXPECT_EQ(column(details, "deal_flag"), QStringList({"1", "2"}));
    EXPECT_EQ(column(details, "message"), QStringList({"核实无误", "收款人待核实"}));
    EXPECT_EQ(column(details, "effective"), QStringList({"1", "0"}));
    EXPECT_EQ(column(details, "stat"), QStringList({"9", "0"}));
    // The pending row's deal_serial_no is the serial of T101's own submitted decision.
    EXPECT_EQ(column(details, "deal_serial_no").last(), head(onItsWay, "serial_no"));

    // Undone, a decision is no longer one.
    ASSERT_TRUE(step(as("T101"), onItsWay, "undo").ok());
    EXPECT_EQ(column(call("100335", serialOf(task.serialNo, task.trAcdt), as("T101")), "teller_no"),
              QStringList({"T102"}));
}

// A limit landing: the reason text carries the limit amount, the deciders are one teller of any,
// and there are no decision rows until a teller decides.
TEST_F(LandingTest, ALimitThatLandsAPaymentIsItsReason)
{
    Fields hint = kByLimit.body();
    hint.prepend({"tr_code", kByLimit.trCode});
    const QString reason = body(call("100334", hint, as("C101")), "reason_text");
    const Approved task = approve(kByLimit);
    const KvAnswer details = call("100335", serialOf(task.serialNo, task.trAcdt), as("P001"));
    ASSERT_TRUE(details.ok()) << details.errorText();
    EXPECT_EQ(body(details, "reason_text"), reason);
    // 500000.00 is the amount that the 600000.00 payment reaches.
    EXPECT_TRUE(reason.contains("500000.00")) << reason;
    EXPECT_EQ(body(details, "auth_mode"), "1");
    EXPECT_EQ(body(details, "auth_num"), "1");
    EXPECT_EQ(details.rows.RecordCount(), 0);
    // An unknown serial gets 2004, the same code that another branch's teller gets on a real task.
    EXPECT_EQ(head(call("100335", serialOf("9999999999", task.trAcdt), as("T101")), "ret_code"), "2004");
}
