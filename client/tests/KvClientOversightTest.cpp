// 影响分析 at the check step of a demo batch and the landing statistics, against the
// in-process server and its demo data.
#include "KvClientTestSupport.h"

#include "KvPnlPageCtl.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
template <class T>
T *control(QWidget *form, const char *name)
{
    T *found = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

double columnSum(TNextGrid *grid, const char *column)
{
    double sum = 0;
    for (int row = 0; row < grid->RowCount(); ++row)
        sum += grid->CellAsFloat(grid->ColumnByName(QLatin1String(column)), row);
    return sum;
}
} // namespace

class OversightFlowTest : public ClientTest
{
protected:
    // P001 submits a batch deleting every rule landing at 0101; P002 opens it from the inbox
    // for the check and presses 影响分析: `check` is the check screen, `window` the analysis.
    void openImpactAtCheck()
    {
        login(QStringLiteral("P001"));
        ASSERT_EQ(services->openFunction(QStringLiteral("100321")), 0);
        QPointer<TfrmModuleBase> list = lastScreen();
        ASSERT_TRUE(list);
        list->tbnQuery->click();
        auto *grid = control<TNextGrid>(list, "grdList");
        ASSERT_NE(grid, nullptr);
        // Every rule landing at 0101 goes.
        int deleted = 0;
        for (int row = 0; row < grid->RowCount(); ++row) {
            if (grid->Cell(grid->ColumnByName(QStringLiteral("colFallOrganCode")), row) != QLatin1String("0101"))
                continue;
            grid->SelectRow(row);
            answers = {KV_ID_YES};
            list->tbnDelete->click();
            ++deleted;
        }
        ASSERT_GT(deleted, 0) << "demo rules landing at 0101";
        answers = {KV_ID_YES, KV_ID_NO};
        list->tbnSubmit->click();
        ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        login(QStringLiteral("P002"));
        KvInboxView inbox(*session, *services);
        ASSERT_TRUE(inbox.refresh());
        int row = -1;
        for (int r = 0; r < inbox.rows().size(); ++r) {
            if (inbox.rows().at(r).FuncCode == QLatin1String("100322"))
                row = r;
        }
        ASSERT_GE(row, 0) << "the batch waits for P002's check";
        ASSERT_EQ(inbox.open(row), 0);
        check = lastScreen();
        ASSERT_NE(check, nullptr);
        auto *impactButton = control<QToolButton>(check, "tbnImpact");
        ASSERT_NE(impactButton, nullptr);
        ASSERT_TRUE(impactButton->isVisible());
        impactButton->click();
        ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        window = control<TfrmModuleBase>(check, "frmFallImpact");
        ASSERT_NE(window, nullptr);
    }

    TfrmModuleBase *check = nullptr;
    TfrmModuleBase *window = nullptr;
};

// The checker of a batch that deletes the rules landing at 0101 sees demo payments no longer
// land there, and the payments behind a cell are as many as the cell counts.
TEST_F(OversightFlowTest, CheckerSeesWhatTheBatchWouldChangeAndThePaymentsBehindACell)
{
    ASSERT_NO_FATAL_FAILURE(openImpactAtCheck());
    EXPECT_TRUE(control<QLabel>(window, "lblBatch")->text().contains(check->FTradeSerialInfo.SerialNo));

    auto *summary = control<TNextGrid>(window, "grdSummary");
    ASSERT_GT(summary->RowCount(), 0) << "deleting the rules of 0101 changes demo payments";
    EXPECT_GT(columnSum(summary, "colGoneCnt"), 0);
    const char *counts[] = {"colNewCnt", "colGoneCnt", "colOrganCnt", "colDecidersCnt"};

    // The first cell that counts payments: its payments, a page of them.
    for (int r = 0; r < summary->RowCount(); ++r) {
        for (const char *column : counts) {
            const TNxCustomColumn *cell = summary->ColumnByName(QLatin1String(column));
            const int count = int(summary->CellAsFloat(cell, r));
            if (count == 0)
                continue;
            summary->SelectRow(r);
            summary->setCurrentIndex(summary->model()->index(r, cell->Index()));
            Q_EMIT summary->OnDblClick();
            ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
            EXPECT_EQ(control<KvPnlPageCtl>(window, "pnlPageCtrl")->TotalCnt(), count) << column;
            EXPECT_EQ(control<TNextGrid>(window, "grdPayments")->RowCount(), std::min(count, 20)) << column;
            keepScreenshot(window, "impact-window.png");
            return;
        }
    }
    FAIL() << "no summary cell counts a payment";
}

// 取消 on the wait window stops the analysis: the user is told, the window shows what it
// showed, and the analysis runs again when asked.
TEST_F(OversightFlowTest, TheAnalysisCanBeCancelledFromTheWaitWindowAndRunAgain)
{
    ASSERT_NO_FATAL_FAILURE(openImpactAtCheck());
    auto *summary = control<TNextGrid>(window, "grdSummary");
    const int rows = summary->RowCount();
    ASSERT_GT(rows, 0);
    const QString said = control<QLabel>(window, "lblBatch")->text();

    // Pressed as soon as the wait window offers it (the server asks while it works).
    QTimer press;
    bool pressed = false;
    QObject::connect(&press, &QTimer::timeout, [&pressed] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *cancel = top->findChild<QPushButton *>(QStringLiteral("btnCancel"));
            if (!pressed && cancel && cancel->isVisible() && cancel->isEnabled()) {
                pressed = true;
                cancel->click();
            }
        }
    });
    press.start(0);
    prompts.clear();
    window->tbnQuery->click();
    press.stop();
    ASSERT_TRUE(pressed) << "the wait window offered 取消";
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().kind, KvPrompt::Information);
    EXPECT_TRUE(prompts.first().text.contains(QStringLiteral("已取消"))) << prompts.first().text;
    EXPECT_EQ(summary->RowCount(), rows);
    EXPECT_EQ(control<QLabel>(window, "lblBatch")->text(), said);

    prompts.clear();
    window->tbnQuery->click();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(summary->RowCount(), rows);
}

TEST_F(OversightFlowTest, HeadOfficeSeesTheLandingStatisticsOfTheDemoTasks)
{
    login(QStringLiteral("P001"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100337")), 0);
    TfrmModuleBase *screen = lastScreen();
    ASSERT_NE(screen, nullptr);
    const QDate today = QDate::currentDate();
    control<TRzDateEdit>(screen, "dteStartDate")->setDate(today.addDays(-365));
    control<TRzDateEdit>(screen, "dteEndDate")->setDate(today);
    auto *period = control<TRzComboBox>(screen, "cbbPeriod");
    ASSERT_TRUE(period->selectByValue(QStringLiteral("M")));
    screen->tbnQuery->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    auto *grid = control<TNextGrid>(screen, "grdList");
    ASSERT_GT(grid->RowCount(), 0);
    EXPECT_GT(columnSum(grid, "colLanded"), 0);
    EXPECT_GE(columnSum(grid, "colLanded"), columnSum(grid, "colPassed") + columnSum(grid, "colRefused"));
    screen->resize(1280, 760);
    keepScreenshot(screen, "landing-stat.png");
}
