// The trade request exchange as a screen runs it: wait window, head, body, submission,
// answer and release, with the failures the host can report.
#include "TestScreen.h"

#include "KvExchange.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using Msg = KvScriptedHost::Message;

// Each test loads the test dictionaries first and gets its own KvScriptedHost, which installs
// itself as the services for as long as the test runs.
class ExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override { loadTestDictionaries(); }
    // Builds a test screen for a function code and action kind; a given serial goes into the
    // module info and is also copied into FTradeSerialInfo, which the flow and change kinds submit
    // from.
    std::unique_ptr<TfrmTestScreen> screen(const QString &funcCode, TActionKind kind,
                                           TTradeSerialInfo *serial = nullptr)
    {
        auto s = std::make_unique<TfrmTestScreen>(testModule(funcCode, serial), kind);
        // Without this, close() in the close tests would delete an object the unique_ptr still
        // owns.
        s->setAttribute(Qt::WA_DeleteOnClose, false); // owned by the test
        if (serial)
            s->FTradeSerialInfo = *serial;
        return s;
    }
    KvScriptedHost host;
};

// A wait window that fails to open ends the exchange before any request is built; the error
// carries the host's cause, and nothing is released because nothing was shown.
TEST_F(ExchangeTest, FailedWaitWindowSendsNothingAndReleasesNothing)
{
    host.failWaitInit = QStringLiteral("no owner");
    auto s = screen(QStringLiteral("999009"), 1);
    s->tbnQuery->click();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].kind, Msg::Error);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("加载系统等待窗体出错！"));
    EXPECT_EQ(host.messages[0].cause, QStringLiteral("no owner"));
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(host.waitReleases, 0);
}

// Each case keeps its own local host, which takes over from the fixture's while it lives, so the
// release counters start at zero per case.
TEST_F(ExchangeTest, HeadFailureReleasesAndAReleaseFailureReplacesTheText)
{
    enum Release { Releases, Fails, Throws };
    struct Case
    {
        Release release;
        QString text;
        QString cause;
    };
    const Case cases[] = {
        {Releases, QStringLiteral("初始化报文头出错！"), QStringLiteral("no session")},
        {Fails, QStringLiteral("释放系统等待窗体出错！"), QStringLiteral("stuck")},
        // A release that throws has failed too; the exception's message is the cause.
        {Throws, QStringLiteral("释放系统等待窗体出错！"), QStringLiteral("window gone")},
    };
    for (const Case &c : cases) {
        KvScriptedHost h;
        h.failHead = QStringLiteral("no session");
        if (c.release == Fails)
            h.failWaitFree = QStringLiteral("stuck");
        if (c.release == Throws)
            h.throwWaitFree = QStringLiteral("window gone");
        auto s = screen(QStringLiteral("999009"), 1);
        QString text, cause;
        // The head failure gives -1 with its own text and cause, but a release that fails or
        // throws afterwards replaces both; in every case the window is released exactly once and
        // the depth returns to 0.
        EXPECT_EQ(s->QueryData(text, cause), -1);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(h.waitReleases, 1);
        EXPECT_EQ(h.waitDepth, 0);
        EXPECT_TRUE(h.requests.isEmpty());
    }
}

// Once the answer has arrived, a failing release is not reported at all.
TEST_F(ExchangeTest, SuccessfulQueryWithFailedReleaseShowsNoError)
{
    host.failWaitFree = QStringLiteral("stuck");
    // The answer's amount "1,234.5" has a thousands separator and one decimal; the screen still
    // reads it into 1234.5.
    host.queueAnswer(QStringLiteral("999007"),
                     {.body = {{QStringLiteral("name"), QStringLiteral("甲公司")},
                               {QStringLiteral("amount"), QStringLiteral("1,234.5")}}});
    auto s = screen(QStringLiteral("999009"), 1);
    s->tbnQuery->click();
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(s->edtName->text(), QStringLiteral("甲公司"));
    EXPECT_DOUBLE_EQ(s->edtAmount->Value(), 1234.5);
    // Querying the 999009 screen sends trade 999007 with an empty body and no form data, yet the
    // head still carries a req_no.
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests[0].trCode, QStringLiteral("999007"));
    EXPECT_TRUE(host.requests[0].body.isEmpty());
    EXPECT_FALSE(host.requests[0].hasFormData);
    EXPECT_FALSE(host.requests[0].headValue(QStringLiteral("req_no")).isEmpty());
    ASSERT_EQ(host.waitCalls.size(), 1);
    EXPECT_EQ(host.waitCalls[0].text, QStringLiteral("正在准备交易数据, 请稍候..."));
    // Screen exchanges open the window with flag1 false; the lookup test below expects true.
    EXPECT_FALSE(host.waitCalls[0].flag1);
}

// A refused answer is shown as one message with the host's own text and cause, and the wait window
// is still closed.
TEST_F(ExchangeTest, RefusedQueryShowsTheHostsTextAndCause)
{
    host.queueFailure(QStringLiteral("999007"), QStringLiteral("会话无效"), QStringLiteral("expired"));
    auto s = screen(QStringLiteral("999009"), 1);
    s->tbnQuery->click();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("会话无效"));
    EXPECT_EQ(host.messages[0].cause, QStringLiteral("expired"));
    EXPECT_EQ(host.waitDepth, 0);
}

// Field checks run before any exchange, for both query and submit, and the message names the
// field.
TEST_F(ExchangeTest, AValueTypedThatIsNotAcceptedStopsQueryAndSubmissionNamingItAndSendsNothing)
{
    struct Case
    {
        const char *what;
        bool date;
        const char *typed;
        const char *message;
    } cases[] = {
        {"three decimals", false, "12.345", "金额最多2位小数！"},
        {"no number", false, "1e", "金额不是有效的数字！"},
        {"no such day", true, "2026-13-45", "日期不是有效的日期！"},
    };
    for (const Case &c : cases) {
        for (const bool submit : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (submit ? " submitted" : " queried"));
            // The fixture's host is shared by all iterations, so its messages are cleared before
            // each one.
            host.messages.clear();
            auto s = screen(QStringLiteral("999009"), 1);
            // Both edits are handled through their common TRzEdit base, so one loop covers the
            // amount and the date.
            TRzEdit *edit = c.date ? static_cast<TRzEdit *>(s->dteDate) : s->edtAmount;
            edit->setText(QString::fromUtf8(c.typed));
            (submit ? s->tbnSubmit : s->tbnQuery)->click();
            EXPECT_EQ(host.messageTexts(), QStringList{QString::fromUtf8(c.message)});
            // The rejected value is not cleared or reformatted, so the user can correct it.
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed)) << "kept as typed";
            EXPECT_TRUE(host.requests.isEmpty());
        }
    }
}

// Kind 10 under the function code 999009E submits under the code without its trailing letter.
TEST_F(ExchangeTest, ChangeSubmitsUnderTheSixDigitCodeWithTheEarlierTransactionFirst)
{
    TTradeSerialInfo serial = earlierSerial();
    auto s = screen(QStringLiteral("999009E"), 10, &serial);
    s->edtName->setText(QStringLiteral("A&B<c>"));
    s->edtAmount->setValue(1234.5);
    s->tbnSubmit->click();
    ASSERT_EQ(host.requests.size(), 1);
    const auto &r = host.requests[0];
    EXPECT_EQ(r.trCode, QStringLiteral("999009"));
    // The earlier transaction's fields from earlierSerial come first, then the screen fields; the
    // name goes out unescaped in the body and the amount with two decimals.
    EXPECT_EQ(r.bodyText(),
              QStringLiteral("org_serial_no=S0001;org_tr_acdt=20240105;flow_no=0001;"
                             "order_no=2;order_subno=1;name=A&B<c>;amount=1234.50"));
    // The change also attaches the screen data file, which holds the control names, and makes no
    // serial call.
    EXPECT_TRUE(r.hasFormData);
    EXPECT_TRUE(r.formXml.contains("edtName"));
    EXPECT_TRUE(host.serialCalls.isEmpty());
}

// Kinds 6, 7, 11 and 12 all go through submitSerial with kind 11 and a step named by the screen's
// kind, carrying the earlier serial and the full function code with its letter; the typed name is
// never sent because no plain request is made.
TEST_F(ExchangeTest, FlowKindsSubmitTheSerialWithKindElevenAndTheirStep)
{
    const QPair<TActionKind, QString> cases[] = {{6, QStringLiteral("check")},
                                                 {7, QStringLiteral("approve")},
                                                 {11, QStringLiteral("send")},
                                                 {12, QStringLiteral("undo")}};
    for (const auto &c : cases) {
        KvScriptedHost h;
        TTradeSerialInfo serial = earlierSerial();
        auto s = screen(QStringLiteral("999009S"), c.first, &serial);
        s->edtName->setText(QStringLiteral("ignored"));
        s->tbnSubmit->click();
        EXPECT_TRUE(h.requests.isEmpty());
        ASSERT_EQ(h.serialCalls.size(), 1);
        EXPECT_EQ(h.serialCalls[0].kind, 11);
        EXPECT_EQ(h.serialCalls[0].step, c.second);
        EXPECT_EQ(h.serialCalls[0].serial.SerialNo, QStringLiteral("S0001"));
        EXPECT_EQ(h.serialCalls[0].funcCode, QStringLiteral("999009S"));
        EXPECT_EQ(h.waitReleases, 1);
    }
}

// The submit confirmation is asked with msgKind 3; answering No stops before the wait window
// opens.
TEST_F(ExchangeTest, AnsweringNoToTheConfirmationSendsNothing)
{
    host.answerQuestions({KV_ID_NO});
    auto s = screen(QStringLiteral("999009"), 1);
    s->tbnSubmit->click();
    EXPECT_EQ(host.messageTexts(), QStringList{QStringLiteral("您确定要提交该交易吗？")});
    EXPECT_EQ(host.messages[0].msgKind, 3);
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_TRUE(host.waitCalls.isEmpty());
}

// The first queued answer confirms the submit; the second answers the result message when it is a
// question.
TEST_F(ExchangeTest, ResultMessageOffersTheVoucherOnlyForStatusNineAndAVoucherFunction)
{
    struct Case
    {
        QString stat;
        bool voucherFunction;
        Msg::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("9"), true, Msg::Question,
         QStringLiteral("测试交易提交成功，是否打印凭证？\r\n\r\n流水号：P001，交易状态：交易成功")},
        {QStringLiteral("9"), false, Msg::Information,
         QStringLiteral("测试交易提交成功！\r\n\r\n流水号：P001，交易状态：交易成功")},
        {QStringLiteral("0"), true, Msg::Information,
         QStringLiteral("测试交易提交成功！\r\n\r\n流水号：P001，交易状态：待复核")},
    };
    for (const Case &c : cases) {
        KvScriptedHost h;
        // The voucher function list is global dictionary state, so each case sets it again.
        KvDictionary::setVoucherFunctions(c.voucherFunction ? QStringList{QStringLiteral("999009")} : QStringList{});
        h.answerQuestions({KV_ID_YES, KV_ID_NO});
        h.queueAnswer(QStringLiteral("999009"),
                      {.head = {{QStringLiteral("jnl_stat"), c.stat},
                                {QStringLiteral("serial_no"), QStringLiteral("P001")},
                                {QStringLiteral("tr_acdt"), QStringLiteral("20240301")}}});
        auto s = screen(QStringLiteral("999009"), 1);
        s->FDataChanged = true;
        s->tbnSubmit->click();
        // The result is a question offering the voucher only for jnl_stat 9 on a voucher function
        // (msgKind 2); otherwise it is information (msgKind 1), with a status text that depends on
        // jnl_stat.
        ASSERT_EQ(h.messages.size(), 2);
        EXPECT_EQ(h.messages[1].kind, c.kind);
        EXPECT_EQ(h.messages[1].text, c.text);
        EXPECT_EQ(h.messages[1].msgKind, c.kind == Msg::Question ? 2 : 1);
        // A successful submit clears FDataChanged, and kind 1 leaves the screen open.
        EXPECT_FALSE(s->FDataChanged);
        EXPECT_EQ(s->closeAccepted, 0);    // kind 1 stays open
        EXPECT_TRUE(h.vouchers.isEmpty()); // the voucher question was answered No
    }
}

// Yes to both questions prints a voucher for the serial the answer's head returned.
TEST_F(ExchangeTest, YesToTheVoucherQuestionPrintsTheSubmittedSerial)
{
    KvDictionary::setVoucherFunctions({QStringLiteral("999009")});
    host.answerQuestions({KV_ID_YES, KV_ID_YES});
    host.queueAnswer(QStringLiteral("999009"),
                     {.head = {{QStringLiteral("jnl_stat"), QStringLiteral("9")},
                               {QStringLiteral("serial_no"), QStringLiteral("P001")},
                               {QStringLiteral("tr_acdt"), QStringLiteral("20240301")}}});
    auto s = screen(QStringLiteral("999009"), 1);
    s->edtName->setText(QStringLiteral("甲"));
    s->edtAmount->setValue(1234.5);
    s->tbnSubmit->click();
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &v = host.vouchers[0];
    // The voucher serial combines the submitted trade code with the answer's serial_no and
    // tr_acdt, and leaves PrintFlag empty.
    EXPECT_EQ(v.serial.TradeCode, QStringLiteral("999009"));
    EXPECT_EQ(v.serial.SerialNo, QStringLiteral("P001"));
    EXPECT_EQ(v.serial.TradeDate, QStringLiteral("20240301"));
    EXPECT_TRUE(v.serial.PrintFlag.isEmpty());
    // Each of the two fields becomes a variable captioned with its on-screen label; 1234.5 prints
    // as "1,234.50".
    ASSERT_EQ(v.variables.size(), 2);
    EXPECT_EQ(v.variables[0].Name, QStringLiteral("Name"));
    EXPECT_EQ(v.variables[0].Caption, QStringLiteral("企业")); // its label as the screen shows it
    EXPECT_EQ(v.variables[1].Value, QStringLiteral("1,234.50"));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

// In a flow kind the screen accepts its own close once the submit succeeds, instead of staying
// open as kind 1 does.
TEST_F(ExchangeTest, SuccessInAFlowKindClosesTheScreen)
{
    TTradeSerialInfo serial = earlierSerial();
    auto s = screen(QStringLiteral("999009S"), 11, &serial);
    s->tbnSubmit->click();
    EXPECT_EQ(s->closeAccepted, 1);
}

// With unsaved changes, closing in kind 1 or 10 asks whether to submit: Cancel keeps the screen
// open, No closes without sending, and Yes sends and closes only when the submit succeeds.
TEST_F(ExchangeTest, CloseCheckWithUnsavedChanges)
{
    struct Case
    {
        int answer;
        bool submitFails;
        bool closes;
        int requests;
    };
    const Case cases[] = {
        {KV_ID_CANCEL, false, false, 0},
        {KV_ID_NO, false, true, 0},
        {KV_ID_YES, false, true, 1},
        {KV_ID_YES, true, false, 1},
    };
    for (const Case &c : cases) {
        for (TActionKind kind : {TActionKind(1), TActionKind(10)}) {
            KvScriptedHost h;
            // Only the close question's answer is queued; any later question gets the host's
            // defaultAnswer, which is Yes.
            h.answerQuestions({c.answer});
            if (c.submitFails)
                h.queueFailure(QStringLiteral("999009"), QStringLiteral("拒绝"), QStringLiteral("no"));
            TTradeSerialInfo serial = earlierSerial();
            auto s = screen(QStringLiteral("999009"), kind, &serial);
            s->edtName->setText(QStringLiteral("changed"));
            ASSERT_TRUE(s->FDataChanged);
            EXPECT_EQ(s->close(), c.closes) << c.answer << " kind " << int(kind);
            EXPECT_EQ(h.messages[0].text, QStringLiteral("数据已经改变，是否提交？"));
            EXPECT_EQ(h.messages[0].kind, Msg::QuestionEx);
            EXPECT_EQ(h.requests.size(), c.requests);
            // After a refused submit the host's refusal text is the last message, and the screen
            // stays open.
            if (c.submitFails) {
                EXPECT_EQ(h.messages.last().text, QStringLiteral("拒绝"));
            }
        }
    }
}

// An unchanged screen closes silently, as does kind 9 even with changes; a busy screen refuses to
// close at all.
TEST_F(ExchangeTest, CloseAsksNothingWhenUnchangedOrInOtherKindsAndRefusesWhileBusy)
{
    auto unchanged = screen(QStringLiteral("999009"), 1);
    EXPECT_TRUE(unchanged->close());
    auto query = screen(QStringLiteral("999007"), 9);
    query->FDataChanged = true;
    EXPECT_TRUE(query->close());
    EXPECT_TRUE(host.messages.isEmpty());
    auto busy = screen(QStringLiteral("999009"), 9);
    busy->FBusy = true;
    EXPECT_FALSE(busy->close());
}

// KvRunExchange lets an exception from the Body step propagate to the caller, but only after
// releasing the wait window, and it sends nothing.
TEST_F(ExchangeTest, ExceptionInAScreenExchangeReleasesTheWaitWindowAndReachesTheCaller)
{
    KvExchangeSteps steps;
    steps.TradeCode = QStringLiteral("999007");
    steps.Body = [](TKvXMLDoc &) { throw std::runtime_error("bad field"); };
    TKvXMLDoc doc;
    TKvStrQuery query;
    QString text, cause;
    EXPECT_THROW(KvRunExchange(doc, query, steps, text, cause), std::runtime_error);
    EXPECT_EQ(host.waitReleases, 1);
    EXPECT_EQ(host.waitDepth, 0);
    EXPECT_TRUE(host.requests.isEmpty());
}

// KvRunLookup turns an exception into -1 with the text it was given and the exception's message as
// the cause, whether the services' submit threw (queueThrow) or the Answer step did.
TEST_F(ExchangeTest, ExceptionInALookupGivesItsOwnTextWithTheMessageAsCause)
{
    struct Case
    {
        bool fromServices;
        bool releaseFails;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        KvScriptedHost h;
        // Unlike a screen exchange, a failed release here does not replace the lookup's text and
        // cause.
        if (c.releaseFails)
            h.failWaitFree = QStringLiteral("stuck");
        if (c.fromServices)
            h.queueThrow(QStringLiteral("100333"), QStringLiteral("boom"));
        QWidget owner;
        KvExchangeSteps steps;
        steps.TradeCode = QStringLiteral("100333");
        steps.Owner = &owner;
        steps.WaitText = QStringLiteral("正在查询交易码信息, 请稍候...");
        steps.Answer = [](TKvXMLDoc &, TKvStrQuery &, QString &, QString &) -> int {
            throw std::runtime_error("boom");
        };
        QString text, cause;
        EXPECT_EQ(KvRunLookup(nullptr, nullptr, steps, QStringLiteral("查询交易码信息出错！"), text, cause), -1);
        EXPECT_EQ(text, QStringLiteral("查询交易码信息出错！"));
        EXPECT_EQ(cause, QStringLiteral("boom"));
        EXPECT_EQ(h.waitDepth, 0);
        // The window opens once, with the given owner, the WaitText and flag1 set.
        ASSERT_EQ(h.waitCalls.size(), 1);
        EXPECT_EQ(h.waitCalls[0].owner, &owner);
        EXPECT_TRUE(h.waitCalls[0].flag1);
        EXPECT_EQ(h.waitCalls[0].text, QStringLiteral("正在查询交易码信息, 请稍候..."));
    }
}

// With WaitWindow false no window is opened, so failWaitInit is never triggered; the server's
// refusal text and cause come back unchanged instead of the fallback text.
TEST_F(ExchangeTest, LookupWithoutWaitWindowShowsNoneAndStillReportsTheServersRefusal)
{
    host.failWaitInit = QStringLiteral("would fail if shown");
    host.queueFailure(QStringLiteral("100334"), QStringLiteral("交易金额应为0.01到9999999999999.99之间的金额"),
                      QStringLiteral("amt"));
    KvExchangeSteps steps;
    steps.TradeCode = QStringLiteral("100334");
    steps.WaitWindow = false;
    steps.Body = [](TKvXMLDoc &doc) {
        // A node appended in the Body step reaches the request as "amt=0".
        doc.AppendChildNode(KvSection::Body, QStringLiteral("amt"), QStringLiteral("0"));
    };
    QString text, cause;
    EXPECT_EQ(KvRunLookup(nullptr, nullptr, steps, QStringLiteral("查询出错！"), text, cause), -1);
    EXPECT_EQ(text, QStringLiteral("交易金额应为0.01到9999999999999.99之间的金额"));
    EXPECT_EQ(cause, QStringLiteral("amt"));
    EXPECT_TRUE(host.waitCalls.isEmpty());
    EXPECT_EQ(host.waitReleases, 0);
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests[0].bodyText(), QStringLiteral("amt=0"));
}
} // namespace
