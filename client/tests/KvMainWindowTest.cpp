// The main window as a user meets it: codes grouped by plug-in, a typed code opening a tab,
// a tab that closes only through its screen's close check, and help from wherever one is.
#include "KvClientTestSupport.h"

#include "KvMainWindow.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"
#include "TRzNumericEdit.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTabBar>
#include <QTimer>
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

// F1 opens the help of the screen in front wherever the keyboard is: the screen's grid, the
// function code box, the inbox, and a dialog the screen opened, whose help window then stays
// usable beside it.
TEST_F(ClientTest, F1OpensTheHelpOfTheScreenInFrontFromEveryPartOfTheWindow)
{
    login(QStringLiteral("T101"));
    KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *code = window.findChild<QLineEdit *>(QStringLiteral("edtFuncCode"));
    const auto helpTitle = [&]() {
        QWidget *help = services->helpWindow();
        return help && help->isVisible() ? help->windowTitle() : QString();
    };
    const auto closeHelp = [&]() {
        if (QWidget *help = services->helpWindow())
            help->close();
    };

    // With no screen open, the client's own help.
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F1);
    EXPECT_EQ(helpTitle(), QStringLiteral("帮助 - 落地审批管理客户端"));
    closeHelp();

    QTest::keyClicks(code, QStringLiteral("100325"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(window.tabs()->count(), 1);
    TfrmModuleBase *screen = lastScreen();
    services->showHelp(screen->HelpTopic());
    const QString screenHelp = helpTitle();
    ASSERT_NE(screenHelp, QStringLiteral("帮助 - 落地审批管理客户端"));
    closeHelp();
    auto *grid = screen->findChild<TNextGrid *>(QStringLiteral("grdList"));
    ASSERT_TRUE(grid);
    for (QWidget *focus :
         {static_cast<QWidget *>(grid), static_cast<QWidget *>(code), static_cast<QWidget *>(window.inbox()->grid()),
          static_cast<QWidget *>(window.tabs()->tabBar())}) {
        QApplication::setActiveWindow(&window);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(helpTitle(), screenHelp) << focus->objectName();
        closeHelp();
    }

    // A modal dialog of the screen: the help is its screen's and is not blocked by it.
    QDialog dialog(screen);
    auto *edit = new QLineEdit(&dialog);
    QString seen;
    bool usable = false;
    QTimer::singleShot(0, &dialog, [&]() {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        seen = helpTitle();
        const QWidget *help = services->helpWindow();
        usable = help && QApplication::activeModalWidget() == &dialog && help->parentWidget() == &dialog;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(seen, screenHelp);
    EXPECT_TRUE(usable) << "the help window belongs to the dialog, so the dialog does not block it";
}

// A teller sorts and filters as the day goes: the inbox sorted by serial opens the task shown
// first, and the task list filtered to one currency counts and sums only the rows it shows.
TEST_F(ClientTest, SortedAndFilteredGridsActOnTheRowShownAndCountWhatTheyShow)
{
    login(QStringLiteral("T101"));
    KvMainWindow window(*session, *services, plugins, QStringLiteral("test"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto clickHeader = [](TNextGrid *grid, const char *column) {
        QHeaderView *header = grid->horizontalHeader();
        const int index = grid->ColumnByName(QLatin1String(column))->Index();
        const int x = header->sectionViewportPosition(index) + header->sectionSize(index) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };

    // The inbox, newest serial first: Enter on the first row opens that task.
    TNextGrid *inbox = window.inbox()->grid();
    ASSERT_GE(inbox->RowCount(), 2);
    QString newest;
    for (const KvInboxRow &row : window.inbox()->rows())
        newest = std::max(newest, row.SerialNo);
    clickHeader(inbox, "colSerialNo");
    clickHeader(inbox, "colSerialNo");
    inbox->setFocus();
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(0, 1)).center());
    QTest::keyClick(inbox, Qt::Key_Return);
    ASSERT_EQ(window.tabs()->count(), 1);
    auto *opened = lastScreen()->findChild<QLineEdit *>(QStringLiteral("edtSerialNo"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text(), newest);
    lastScreen()->FDataChanged = false;
    ASSERT_TRUE(window.closeTab(0));

    // The task list by amount, highest first, narrowed to one company's name.
    auto *code = window.findChild<QLineEdit *>(QStringLiteral("edtFuncCode"));
    QTest::keyClicks(code, QStringLiteral("100325"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(window.tabs()->count(), 1);
    auto *tasks = lastScreen()->findChild<TNextGrid *>(QStringLiteral("grdList"));
    ASSERT_TRUE(tasks);
    const int all = tasks->RowCount();
    ASSERT_GE(all, 3);
    clickHeader(tasks, "colAmount");
    clickHeader(tasks, "colAmount");
    QApplication::setActiveWindow(&window);
    tasks->setFocus();
    QTest::keyClick(tasks, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(tasks->FilterEdit()->isVisible());
    tasks->FilterEdit()->insert(QStringLiteral("美元"));
    const QList<int> shown = tasks->ShownRows();
    ASSERT_FALSE(shown.isEmpty());
    const TNxCustomColumn *amount = tasks->ColumnByName(QStringLiteral("colAmount"));
    const TNxCustomColumn *currency = tasks->ColumnByName(QStringLiteral("colCurrName"));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(tasks->Cell(currency, shown.at(i)), QStringLiteral("美元"));
        if (i > 0) {
            EXPECT_GE(tasks->CellAsFloat(amount, shown.at(i - 1)), tasks->CellAsFloat(amount, shown.at(i)));
        }
    }
    const TNxCustomColumn *counted = nullptr;
    for (const TNxCustomColumn *column : tasks->Columns()) {
        if (column->Footer() == TNxCustomColumn::FooterType::Count)
            counted = column;
    }
    ASSERT_TRUE(counted);
    EXPECT_TRUE(counted->FooterText().endsWith(QStringLiteral("%1/%2").arg(shown.size()).arg(all)))
        << counted->FooterText();
    keepScreenshot(&window, "grid-sorted-filtered.png");
    lastScreen()->FDataChanged = false;
}
