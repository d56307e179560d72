// 影响分析 at the check step of a demo batch and the landing statistics, against the
// in-process server and its demo data.
#include "KvClientTestSupport.h"

#include "KvPnlPageCtl.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {
// A missing control, or a null form, records a non-fatal failure naming it and returns null, so
// callers still assert before using the pointer.
template <class T>
T *control(QWidget *form, const char *name)
{
    T *found = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}


// An empty grid gives 0, and the column is looked up by name again for every row.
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
};

// The checker of a batch that deletes the rules landing at 0101 sees demo payments no longer
// land there, and the payments behind a cell are as many as the cell counts.
TEST_F(OversightFlowTest, CheckerSeesWhatTheBatchWouldChangeAndThePaymentsBehindACell)
{
    login(QStringLiteral("P001"));
    // openFunction returns 0 when the screen opens; lastScreen then gives that screen.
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
        // answers holds the replies given to the confirmation boxes that the next click raises, so
        // it is set again before every delete.
        answers = {KV_ID_YES};
        list->tbnDelete->click();
        ++deleted;
    }
    ASSERT_GT(deleted, 0) << "demo rules landing at 0101";
    // Submitting the batch takes two replies, yes first and then no.
    answers = {KV_ID_YES, KV_ID_NO};
    list->tbnSubmit->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    list->close();
    // Processing the deferred deletes lets the closed list screen be destroyed before the next
    // user logs in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    login(QStringLiteral("P002"));
    KvInboxView inbox(*session, *services);
    ASSERT_TRUE(inbox.refresh());
    int row = -1;
    // The batch waits in P002's inbox under function 100322; if several rows match, the last one
    // is kept.
    for (int r = 0; r < inbox.rows().size(); ++r) {
        if (inbox.rows().at(r).FuncCode == QLatin1String("100322"))
            row = r;
    }
    ASSERT_GE(row, 0) << "the batch waits for P002's check";
    ASSERT_EQ(inbox.open(row), 0);
    TfrmModuleBase *check = lastScreen();
    ASSERT_NE(check, nullptr);
    auto *impactButton = control<QToolButton>(check, "tbnImpact");
    ASSERT_NE(impactButton, nullptr);
    ASSERT_TRUE(impactButton->isVisible());
    impactButton->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    auto *window = control<TfrmModuleBase>(check, "frmFallImpact");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(control<QLabel>(window, "lblBatch")->text().contains(check->FTradeSerialInfo.SerialNo));

    auto *summary = control<TNextGrid>(window, "grdSummary");
    ASSERT_GT(summary->RowCount(), 0) << "deleting the rules of 0101 changes demo payments";
    EXPECT_GT(columnSum(summary, "colGoneCnt"), 0);
    // Within a row the count columns are tried in this order, and the first non-zero cell in the
    // grid is the one opened.
    const char *counts[] = {"colNewCnt", "colGoneCnt", "colOrganCnt", "colDecidersCnt"};

    // The first cell that counts payments: its payments, a page of them.
    for (int r = 0; r < summary->RowCount(); ++r) {
        for (const char *column : counts) {
            const TNxCustomColumn *cell = summary->ColumnByName(QLatin1String(column));
            const int count = int(summary->CellAsFloat(cell, r));
            if (count == 0)
                continue;
            summary->SelectRow(r);
            // Selecting the row and the current index tells the double-click which cell's payments
            // to list.
            summary->setCurrentIndex(summary->model()->index(r, cell->Index()));
            Q_EMIT summary->OnDblClick();
            ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
            EXPECT_EQ(control<KvPnlPageCtl>(window, "pnlPageCtrl")->TotalCnt(), count) << column;
            // The payments grid shows one page of at most 20 rows, so a cell counting 35 expects
            // TotalCnt 35 and 20 rows, and one counting 7 expects 7 rows.
            EXPECT_EQ(control<TNextGrid>(window, "grdPayments")->RowCount(), std::min(count, 20)) << column;
            keepScreenshot(window, "impact-window.png");
            return;
        }
    }
    FAIL() << "no summary cell counts a payment";
}

TEST_F(OversightFlowTest, HeadOfficeSeesTheLandingStatisticsOfTheDemoTasks)
{
    login(QStringLiteral("P001"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100337")), 0);
    TfrmModuleBase *screen = lastScreen();
    ASSERT_NE(screen, nullptr);
    const QDate today = QDate::currentDate();
    // The query covers the year up to today, grouped by the period value M.
    control<TRzDateEdit>(screen, "dteStartDate")->setDate(today.addDays(-365));
    control<TRzDateEdit>(screen, "dteEndDate")->setDate(today);
    auto *period = control<TRzComboBox>(screen, "cbbPeriod");
    ASSERT_TRUE(period->selectByValue(QStringLiteral("M")));
    screen->tbnQuery->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    auto *grid = control<TNextGrid>(screen, "grdList");
    ASSERT_GT(grid->RowCount(), 0);
    EXPECT_GT(columnSum(grid, "colLanded"), 0);
    // Passed and refused tasks together cannot exceed the landed ones; for example 10 landed, 6
    // passed and 3 refused satisfies it.
    EXPECT_GE(columnSum(grid, "colLanded"), columnSum(grid, "colPassed") + columnSum(grid, "colRefused"));
    screen->resize(1280, 760);
    keepScreenshot(screen, "landing-stat.png");
}
