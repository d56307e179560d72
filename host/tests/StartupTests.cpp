// Start-up per action kind: the base form applies the screen's record for its kind, in order,
// and stops at the first error.
#include "TestScreen.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// The only record, for New: submit and the check group hidden, import shown, abort shown only when
// the host's abort switch is on, fields editable, a query at start and focus on edtAmount.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New,
     .HelpKeyword = "TestScreen",
     .Hidden = KvButton::Submit | KvButtonGroup::Check,
     .Shown = KvButton::Import,
     .ShownOnlyIf = KvButton::Abort,
     .When = KvShowIf::AbortSwitch,
     .Editable = true,
     .QueryAtStart = true,
     .Focus = "edtAmount"},
};

// Records the order in which start-up reaches the screen's hooks.
class StartupScreen : public TfrmTestScreen
{
public:
    using TfrmTestScreen::TfrmTestScreen;

    QStringList steps;
    // Returned from StartupSteps: empty lets start-up go on, any other text ends it as its error.
    QString stepError;

protected:
    KvStartupTable StartupTable() const override { return kStartup; }
    void SetFieldsEditable() override { steps << QStringLiteral("editable"); }
    // Fills edtName here, so seeing the query's answer in it afterwards proves the query ran after
    // the screen's own steps.
    QString StartupSteps(const KvStartup &) override
    {
        steps << QStringLiteral("own steps");
        edtName->setText(QStringLiteral("filled")); // the screen's own filling
        return stepError;
    }
    // Logged before the base reads the answer, so the query's place in the order is recorded.
    int ReadQueryAnswer(QString &text, QString &cause) override
    {
        steps << QStringLiteral("query");
        return TfrmTestScreen::ReadQueryAnswer(text, cause);
    }
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override { loadTestDictionaries(); }
    // The abort switch is a global that the test changes; reset so later tests see it off.
    void TearDown() override { gKvSysParam.AbortSwitch = 0; }
    KvScriptedHost host;
};

// Object names of the toolbar buttons visible within the screen, in child order, leaving out the
// close button.
QStringList VisibleButtons(const TfrmModuleBase &screen)
{
    QStringList names;
    for (QToolButton *button : screen.pnlToolbar->findChildren<QToolButton *>()) {
        if (button->isVisibleTo(&screen) && button != screen.tbnClose)
            names << button->objectName();
    }
    return names;
}
} // namespace

TEST_F(StartupTest, TheRecordOfTheKindIsAppliedInOrderAndLeavesNoChangeMark)
{
    // Run with the switch off and on, so the abort button's condition is checked both ways.
    for (const int abortSwitch : {0, 1}) {
        SCOPED_TRACE(abortSwitch);
        gKvSysParam.AbortSwitch = abortSwitch;
        // The answer to the screen's query trade, 999007, naming the company.
        host.queueAnswer(QStringLiteral("999007"), {.body = {{QStringLiteral("name"), QStringLiteral("华东")}}});
        StartupScreen screen(testModule(QStringLiteral("999009")), KvActionKind::New);
        // The screen lives on the stack, so closing must not delete it.
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        // Made active so the focus start-up sets can be read back through focusWidget.
        QApplication::setActiveWindow(&screen);
        screen.show();

        EXPECT_EQ(screen.steps,
                  (QStringList{QStringLiteral("editable"), QStringLiteral("own steps"), QStringLiteral("query")}));
        EXPECT_EQ(screen.HelpKeyword(), QStringLiteral("TestScreen"));
        QStringList expected = {QStringLiteral("tbnQuery"),      QStringLiteral("tbnAdd"),
                                QStringLiteral("tbnEdit"),       QStringLiteral("tbnDelete"),
                                QStringLiteral("tbnImport"),     QStringLiteral("tbnAuditing"),
                                QStringLiteral("tbnUnAuditing"), QStringLiteral("tbnPrint"),
                                QStringLiteral("tbnDisplay"),    QStringLiteral("tbnHelp")};
        // With the switch on, abort is expected between tbnUnAuditing and tbnPrint.
        if (abortSwitch == 1)
            expected.insert(7, QStringLiteral("tbnAbort"));
        EXPECT_EQ(VisibleButtons(screen), expected);
        EXPECT_EQ(QApplication::focusWidget(), screen.edtAmount);
        EXPECT_EQ(screen.edtName->text(), QStringLiteral("华东"));
        // Filling edtName fires its change handler, yet start-up must finish with no change mark.
        EXPECT_FALSE(screen.FDataChanged);
        EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
        screen.close();
    }
}

// Query has no record: no hooks run, no help keyword, submit stays visible and no request goes
// out.
TEST_F(StartupTest, AKindWithoutARecordStartsWithNothingDone)
{
    StartupScreen screen(testModule(QStringLiteral("999009")), KvActionKind::Query);
    screen.setAttribute(Qt::WA_DeleteOnClose, false);
    screen.show();
    EXPECT_TRUE(screen.steps.isEmpty());
    EXPECT_TRUE(screen.HelpKeyword().isEmpty());
    EXPECT_TRUE(screen.tbnSubmit->isVisible());
    EXPECT_TRUE(host.requests.isEmpty());
}

// The screen's own steps return an error: the query is never sent and the error is kept in
// FInitError.
TEST_F(StartupTest, AnErrorOfTheScreensOwnStepsEndsStartUpBeforeTheQuery)
{
    StartupScreen screen(testModule(QStringLiteral("999009")), KvActionKind::New);
    screen.setAttribute(Qt::WA_DeleteOnClose, false);
    screen.stepError = QStringLiteral("加载交易码列表出错！");
    screen.show();

    EXPECT_EQ(screen.steps, (QStringList{QStringLiteral("editable"), QStringLiteral("own steps")}));
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_FALSE(screen.FDataChanged);
    EXPECT_EQ(screen.FInitError, QStringLiteral("加载交易码列表出错！"));
    // The message is only expected once pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.messageTexts(), QStringList{QStringLiteral("加载交易码列表出错！")});
}
