// The main window as a user meets it: codes grouped by plug-in, a typed code opening a tab,
// and a tab that closes only through its screen's close check.
#include "KvClientTestSupport.h"

#include "KvMainWindow.h"
#include "TRzNumericEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

TEST_F(ClientTest, MainWindowListsCodesByPluginAndClosesTabsThroughTheCloseCheck)
{
    login(QStringLiteral("P001"));
    KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
    window.show();

    const QTreeWidget *tree = window.functions();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QStringList groups;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *group = tree->topLevelItem(i);
        QStringList codes;
        for (int c = 0; c < group->childCount(); ++c)
            codes << group->child(c)->text(1);
        groups << group->text(0) + QLatin1Char(':') + codes.join(QLatin1Char('|'));
    }
    // A maker is offered the steps a maker takes, and the views; checks and approvals are not.
    // Payments are the companies' own: the bank's maker only views them. The head office
    // sees the landing statistics.
    EXPECT_EQ(groups,
              QStringList({QStringLiteral("落地审批管理:100320|100321|100321E|100321U|100321S|100321V|100325V|100337|"
                                          "100340V|100343V"),
                           QStringLiteral("企业支付(演示):300001V|300002V|300003V|300090V"),
                           QStringLiteral("收付款管理(个性化):542009|542009E|542009U|542009S|542009V|542007")}))
        << groups.join(QLatin1Char('\n'));

    auto *code = window.findChild<QLineEdit *>(QStringLiteral("edtFuncCode"));
    QTest::keyClicks(code, QStringLiteral("542009"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(window.tabs()->count(), 1);
    // The tab names the step and its code, so that two steps of one screen tell apart.
    EXPECT_EQ(window.tabs()->tabText(0), QStringLiteral("对外支付落地限额设置 542009"));
    EXPECT_TRUE(code->text().isEmpty());

    lastScreen()->findChild<TRzNumericEdit *>(QStringLiteral("edtInPayLimit"))->setValue(42);
    answers = {KV_ID_CANCEL};
    EXPECT_FALSE(window.closeTab(0));
    EXPECT_EQ(window.tabs()->count(), 1) << "a refused close keeps the tab";
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().text, QStringLiteral("数据已经改变，是否提交？"));

    answers = {KV_ID_NO};
    EXPECT_TRUE(window.closeTab(0));
    EXPECT_EQ(window.tabs()->count(), 0);
}

TEST_F(ClientTest, TabFollowsTheCaptionAScreenTakesWhileStarting)
{
    login(QStringLiteral("T101"));
    KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
    window.show();

    // The list of waiting tasks names itself after its module when it starts, in the first tab
    // too, which is shown while it is being added.
    auto *code = window.findChild<QLineEdit *>(QStringLiteral("edtFuncCode"));
    QTest::keyClicks(code, QStringLiteral("100325"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(window.tabs()->count(), 1);
    EXPECT_EQ(window.tabs()->tabText(0), QStringLiteral("落地审批查询 100325"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
}

TEST_F(ClientTest, CtrlWAndCtrlF4CloseTheOpenScreenAskingAsItsCloseButtonDoes)
{
    login(QStringLiteral("P001"));
    KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *code = window.findChild<QLineEdit *>(QStringLiteral("edtFuncCode"));
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_F4}) {
        QTest::keyClicks(code, QStringLiteral("542009"));
        QTest::keyClick(code, Qt::Key_Return);
        ASSERT_EQ(window.tabs()->count(), 1);
        lastScreen()->findChild<TRzNumericEdit *>(QStringLiteral("edtInPayLimit"))->setValue(42);
        prompts.clear();

        answers = {KV_ID_CANCEL};
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(window.tabs()->count(), 1) << "a refused close keeps the tab";
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts.last().text, QStringLiteral("数据已经改变，是否提交？"));

        answers = {KV_ID_NO};
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(window.tabs()->count(), 0);
    }
}

TEST_F(ClientTest, MainWindowComesBackAsEachUserLeftIt)
{
    const struct
    {
        const char *user;
        QSize size;
    } users[] = {{"P001", QSize(780, 520)}, {"P002", QSize(730, 450)}}; // within the offscreen screen
    for (const auto &u : users) {
        login(QString::fromLatin1(u.user));
        KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
        window.show();
        window.resize(u.size);
        window.close();
        session->logout();
    }
    for (const auto &u : users) {
        login(QString::fromLatin1(u.user));
        KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
        EXPECT_EQ(window.size(), u.size) << u.user;
        session->logout();
    }
}
