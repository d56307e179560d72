// The base form around the exchange: approval flow buttons, the docked loader with its
// print-only mode, Init on showing, task notifications and modal runs.
#include "TestScreen.h"

#include "KvDockedLoader.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
using Msg = KvScriptedHost::Message;

// Fixture for the flow tests. Each test starts with the test dictionaries loaded, and screens that
// closed themselves are deleted by flushing deferred deletes in TearDown.
class FlowTest : public ::testing::Test
{
protected:
    void SetUp() override { loadTestDictionaries(); }
    void TearDown() override
    {
        // Closed docked screens delete themselves later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Scripted host the tests read back: messages, serial calls, flow views, docked screens,
    // vouchers and modal runs, plus the answers, failures and throws queued before acting.
    KvScriptedHost host;
};

// Tries each flow button on a fresh host and screen, so recorded calls start from zero. Each
// button must send exactly one serial call with its own step name and kind 11. It must show the
// confirmation and then the success text built from the answer, accept the close once and leave no
// pending step.
TEST_F(FlowTest, FlowButtonsSubmitTheirStepAndClose)
{
    // Member pointers let one loop click a different toolbar button on each screen; the string is
    // the step name that button must submit.
    const QPair<QToolButton * TfrmModuleBase::*, QString> cases[] = {
        {&TfrmModuleBase::tbnUndo, QStringLiteral("undo")},
        {&TfrmModuleBase::tbnCheck, QStringLiteral("check")},
        {&TfrmModuleBase::tbnUnCheck, QStringLiteral("uncheck")},
        {&TfrmModuleBase::tbnAuditing, QStringLiteral("approve")},
        {&TfrmModuleBase::tbnUnAuditing, QStringLiteral("unapprove")},
        {&TfrmModuleBase::tbnAbort, QStringLiteral("abort")},
    };
    for (const auto &c : cases) {
        // The assertions read this per-case host h, so it is the one expected to receive this
        // case's screen calls and answers.
        KvScriptedHost h;
        // The answer's serial_no S0001 reappears in the expected success text as the serial
        // number.
        h.queueSerialAnswer({.head = {{QStringLiteral("jnl_stat"), QStringLiteral("0")},
                                      {QStringLiteral("serial_no"), QStringLiteral("S0001")}}});
        TTradeSerialInfo serial = earlierSerial();
        TfrmTestScreen s(testModule(QStringLiteral("999109")), 6);
        // The screen lives on the stack, so delete-on-close is turned off; closeAccepted then
        // counts how many closes were accepted.
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        s.FTradeSerialInfo = serial;
        (s.*c.first)->click();
        ASSERT_EQ(h.serialCalls.size(), 1) << qPrintable(c.second);
        EXPECT_EQ(h.serialCalls[0].step, c.second);
        EXPECT_EQ(h.serialCalls[0].kind, 11);
        EXPECT_EQ(h.messageTexts(),
                  (QStringList{QStringLiteral("您确定要提交该交易吗？"),
                               QStringLiteral("测试交易提交成功！\r\n\r\n流水号：S0001，交易状态：待复核")}));
        EXPECT_EQ(s.closeAccepted, 1);
        EXPECT_EQ(s.PendingFlowStep(), QString());
    }
}

// A queued failure, with its text and code 2003, refuses the check step. The last message must be
// an Error carrying that text, and closeAccepted staying 0 shows the screen stays open.
TEST_F(FlowTest, ARefusedFlowStepShowsTheErrorAndKeepsTheScreen)
{
    host.queueSerialFailure(QStringLiteral("交易状态不允许复核"), QStringLiteral("2003"));
    TfrmTestScreen s(testModule(QStringLiteral("999109")), 6);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    s.tbnCheck->click();
    EXPECT_EQ(host.messages.last().kind, Msg::Error);
    EXPECT_EQ(host.messages.last().text, QStringLiteral("交易状态不允许复核"));
    EXPECT_EQ(s.closeAccepted, 0);
}

// On a kind 7 screen, tbnUnAuditing is rebound to the submit handler and still submits unapprove,
// while tbnSubmit submits approve. The step therefore follows the button that was clicked, not the
// handler.
TEST_F(FlowTest, AFlowButtonBoundToTheSubmitHandlerSubmitsItsOwnStep)
{
    TfrmTestScreen s(testModule(QStringLiteral("999109")), 7);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    s.RebindToolButton(s.tbnUnAuditing, [&s] { s.ExecSubmitClick(); });
    s.tbnUnAuditing->click();
    s.tbnSubmit->click();
    ASSERT_EQ(host.serialCalls.size(), 2);
    EXPECT_EQ(host.serialCalls[0].step, QStringLiteral("unapprove"));
    EXPECT_EQ(host.serialCalls[1].step, QStringLiteral("approve")); // kind 7's own step
}

// The flow button opens exactly one flow view, for the serial currently held in FTradeSerialInfo
// (S0001 here).
TEST_F(FlowTest, FlowButtonShowsTheFlowOfTheSerial)
{
    TfrmTestScreen s(testModule(QStringLiteral("999109")), 6);
    s.FTradeSerialInfo = earlierSerial();
    s.tbnFlow->click();
    ASSERT_EQ(host.flowViews.size(), 1);
    EXPECT_EQ(host.flowViews[0].SerialNo, QStringLiteral("S0001"));
}

// An exception is queued for trade code 999007, and the query on a 999009 screen must reach it.
// Its text becomes the only message, and waitDepth back at 0 shows that any wait state entered for
// the call was left again.
TEST_F(FlowTest, AnExceptionFromAClickIsShownNotThrownThroughQt)
{
    host.queueThrow(QStringLiteral("999007"), QStringLiteral("transport broke"));
    TfrmTestScreen s(testModule(QStringLiteral("999009")), 1);
    s.tbnQuery->click();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("transport broke"));
    EXPECT_EQ(host.waitDepth, 0);
}

// Loading with kind 6 must return 0, show the screen and finish Init. It must copy the serial
// passed in the module info into FTradeSerialInfo, register one docked screen and show no message.
TEST_F(FlowTest, LoaderCopiesTheSerialShowsTheScreenAndRunsInitOnce)
{
    TTradeSerialInfo serial = earlierSerial();
    // QPointer turns null once the screen is deleted, so the test can tell whether the loaded
    // screen still exists.
    QPointer<TfrmTestScreen> global;
    EXPECT_EQ(KvLoadDockedScreen<TfrmTestScreen>(testModule(QStringLiteral("999109"), &serial), 6, global), 0);
    ASSERT_TRUE(global);
    EXPECT_TRUE(global->isVisible());
    EXPECT_TRUE(global->InitDone());
    EXPECT_EQ(global->FTradeSerialInfo.SerialNo, QStringLiteral("S0001"));
    EXPECT_EQ(host.dockedScreens.size(), 1);
    EXPECT_TRUE(host.messages.isEmpty());
    // The loaded screen deletes itself on close; TearDown's flush of deferred deletes removes it.
    global->close();
}

// The same serial passed with kind 1 leaves FTradeSerialInfo.SerialNo empty, so copying the serial
// depends on the kind.
TEST_F(FlowTest, KindOneDoesNotTakeTheSerial)
{
    TTradeSerialInfo serial = earlierSerial();
    QPointer<TfrmTestScreen> global;
    KvLoadDockedScreen<TfrmTestScreen>(testModule(QStringLiteral("999009"), &serial), 1, global);
    ASSERT_TRUE(global);
    EXPECT_TRUE(global->FTradeSerialInfo.SerialNo.isEmpty());
    global->close();
}

// With PrintFlag 1 the loader only prints. It returns -1, docks nothing, records exactly one
// voucher and closes the screen. It is run once with a working printer and once with a scripted
// voucher failure.
TEST_F(FlowTest, PrintOnlyModePrintsWithoutShowingAndReportsAPrintError)
{
    struct Case
    {
        bool fails;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        KvScriptedHost h;
        if (c.fails)
            h.failVoucher = qMakePair(QStringLiteral("打印机不可用"), QStringLiteral("offline"));
        TTradeSerialInfo serial = earlierSerial();
        serial.PrintFlag = QStringLiteral("1");
        QPointer<TfrmTestScreen> global;
        // The module code carries a V suffix, but the voucher serial must carry TradeCode 999009
        // without it.
        EXPECT_EQ(KvLoadDockedScreen<TfrmTestScreen>(testModule(QStringLiteral("999009V"), &serial), 5, global), -1);
        EXPECT_TRUE(h.dockedScreens.isEmpty());
        ASSERT_EQ(h.vouchers.size(), 1);
        EXPECT_EQ(h.vouchers[0].serial.PrintFlag, QStringLiteral("1"));
        EXPECT_EQ(h.vouchers[0].serial.TradeCode, QStringLiteral("999009"));
        EXPECT_EQ(h.vouchers[0].serial.SerialNo, QStringLiteral("S0001"));
        if (c.fails) {
            ASSERT_EQ(h.messages.size(), 1);
            EXPECT_EQ(h.messages[0].text, QStringLiteral("加载测试交易凭证打印窗体出错！"));
            // The cause joins the two parts of h.failVoucher with CR LF, e.g. the printer text,
            // then \r\n, then offline.
            EXPECT_EQ(h.messages[0].cause, QStringLiteral("打印机不可用\r\noffline"));
        } else {
            EXPECT_TRUE(h.messages.isEmpty());
        }
        ASSERT_TRUE(global);
        EXPECT_EQ(global->closeAccepted, 1);
        // The screen accepted its close, but deletion is deferred; only after the flush must the
        // QPointer be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(global);
    }
}

// AfterCreate runs on the new screen before Init, since the throw it arranges happens during
// loading. The loader returns -1 and reports its load-error text with the exception text as the
// cause, exactly once.
TEST_F(FlowTest, AnExceptionWhileLoadingGivesTheLoadText)
{
    QPointer<TfrmTestScreen> global;
    KvDockedLoaderOptions options;
    options.AfterCreate = [](TfrmModuleBase *s) { static_cast<TfrmTestScreen *>(s)->initThrows = true; };
    EXPECT_EQ(KvLoadDockedScreen<TfrmTestScreen>(testModule(QStringLiteral("999009")), 1, global, options), -1);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("加载测试交易窗体出错！"));
    EXPECT_EQ(host.messages[0].cause, QStringLiteral("init failed"));
    QCoreApplication::processEvents(); // the error timer has nothing left to report
    EXPECT_EQ(host.messages.size(), 1);
    if (global)
        global->close();
}

// Init returning an error text stores it in FInitError during show(). It is reported as a message
// only once the event loop runs the error timer.
TEST_F(FlowTest, InitErrorIsReportedByTheErrorTimer)
{
    struct Failing : TfrmTestScreen
    {
        using TfrmTestScreen::TfrmTestScreen;
        QString Init() override { return QStringLiteral("加载界面数据出错"); }
    };
    Failing s(testModule(QStringLiteral("999009")), 1);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    s.show();
    EXPECT_EQ(s.FInitError, QStringLiteral("加载界面数据出错"));
    EXPECT_TRUE(host.messages.isEmpty()); // not inside showing
    QCoreApplication::processEvents();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("加载界面数据出错"));
}

// KvUpdateFallTaskRecord calls WMUpdateFallTaskRecord on the window in gFallTaskHandle before
// returning, passing the caller's own record by address. With no window registered it returns 0
// and delivers nothing.
TEST_F(FlowTest, TaskRecordIsDeliveredSynchronouslyToTheRegisteredWindow)
{
    struct List : TfrmTestScreen
    {
        using TfrmTestScreen::TfrmTestScreen;
        QStringList seen;
        // Keeps the pointer received, so the test can check it is the caller's record object
        // itself.
        const TTradeSerialInfo *address = nullptr;
        void WMUpdateFallTaskRecord(const TTradeSerialInfo *record) override
        {
            address = record;
            seen << (record ? record->SerialNo : QStringLiteral("null"));
        }
    };
    EXPECT_EQ(KvUpdateFallTaskRecord(earlierSerial(), 0), 0); // nobody registered: nothing
    {
        List list(testModule(QStringLiteral("100325")), 1);
        gFallTaskHandle = &list;
        TTradeSerialInfo record = earlierSerial();
        EXPECT_EQ(KvUpdateFallTaskRecord(record, 0), 0);
        EXPECT_EQ(list.seen, QStringList{QStringLiteral("S0001")}); // handled before returning
        EXPECT_EQ(list.address, &record);
    }
    EXPECT_EQ(gFallTaskHandle, nullptr); // a destroyed list unregisters itself
}

// ShowModal hands each run to the host's modalDriver. With no driver the result is cancel. A
// driver that clicks the save button yields OK through SetModalResult, and one that clicks
// btnClose yields cancel. All three runs, including the one without a driver, are counted in
// modalRuns.
TEST_F(FlowTest, ModalRunIsDrivenByTheHost)
{
    TfrmModalModuleBase dialog;
    auto *btnSave = new QPushButton(QStringLiteral("确定(&O)"), dialog.pnlControl);
    QObject::connect(btnSave, &QPushButton::clicked, &dialog, [&] { dialog.SetModalResult(KV_MR_OK); });
    EXPECT_EQ(dialog.btnClose->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(dialog.ShowModal(), KV_MR_CANCEL); // no driver: cancelled
    host.modalDriver = [btnSave](TfrmModuleBase *) {
        btnSave->click();
        // The driver returns KV_MR_NONE, so the result comes only from what the clicked button
        // set.
        return KV_MR_NONE;
    };
    EXPECT_EQ(dialog.ShowModal(), KV_MR_OK);
    host.modalDriver = [&dialog](TfrmModuleBase *) {
        dialog.btnClose->click();
        return KV_MR_NONE;
    };
    EXPECT_EQ(dialog.ShowModal(), KV_MR_CANCEL);
    EXPECT_EQ(host.modalRuns, 3);
}

// Every listed toolbar button must exist as a QToolButton child under its object name with the
// given caption, and a pnlData widget must be present too.
TEST_F(FlowTest, ToolbarButtonsAreNamedAndCaptioned)
{
    TfrmTestScreen s(testModule(QStringLiteral("999009")), 1);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    const QPair<const char *, const char *> buttons[] = {
        {"tbnQuery", "查询(&Q)"},   {"tbnAdd", "新增(&A)"},    {"tbnEdit", "修改(&M)"},       {"tbnDelete", "删除(&D)"},
        {"tbnImport", "导入"},      {"tbnSubmit", "提交(&S)"}, {"tbnUndo", "撤销(&U)"},       {"tbnCheck", "复核"},
        {"tbnUnCheck", "取消复核"}, {"tbnAuditing", "审批"},   {"tbnUnAuditing", "取消审批"}, {"tbnAbort", "终止"},
        {"tbnVoucher", "凭证(&V)"}, {"tbnFlow", "流程(&F)"},   {"tbnPrint", "打印(&P)"},      {"tbnExport", "导出(&E)"},
        {"tbnDisplay", "显示"},     {"tbnHelp", "帮助"},       {"tbnClose", "关闭(&X)"}};
    for (const auto &b : buttons) {
        auto *button = s.findChild<QToolButton *>(QLatin1String(b.first));
        ASSERT_NE(button, nullptr) << b.first;
        // The table holds UTF-8 byte strings, hence fromUtf8 before comparing with the button
        // text.
        EXPECT_EQ(button->text(), QString::fromUtf8(b.second));
    }
    EXPECT_NE(s.findChild<QWidget *>(QStringLiteral("pnlData")), nullptr);
}
} // namespace
