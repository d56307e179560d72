// 影响分析 from the rule list, its window, and the landing statistics screen, on the scripted
// host.
#include "KvFormFallImpact.h"
#include "KvFormFallLandingStat.h"
#include "KvOversightContract.h"
#include "KvPnlPageCtl.h"
#include "RuleTestSupport.h"
#include "TRzDateEdit.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QLineSeries>

using namespace RuleTest;

namespace {
namespace O = KvOversightContract;
// Both function codes come from the contract, so requests and queued answers are matched under the
// same code the screens send.
const QString kImpact = O::Impact::Code;
const QString kStat = O::Statistics::Code;

// A summary in all groupings: two organisations, one in two currencies; one company.
KvScriptedAnswer SummaryAnswer()
{
    // The first field chooses the grouping (0 for all, 1 per organisation, 2 per company) and the
    // sixth is the change kind 1 to 4 that the window spreads into columns. For example, 0101's
    // two 人民币 rows become one summary row whose change-2 amount 500.00 lands in colGoneAmt.
    KvScriptedAnswer answer = Rows(O::Impact::SummaryFields.split(QLatin1Char('|')),
                                   {{"0", "", "", "01", "人民币", "1", "3", "30000.00", ""},
                                    {"1", "0101", "上海分行营业部", "01", "人民币", "1", "3", "30000.00", ""},
                                    {"1", "0101", "上海分行营业部", "01", "人民币", "2", "1", "500.00", ""},
                                    {"1", "0101", "上海分行营业部", "14", "美元", "1", "2", "2000.00", ""},
                                    {"1", "0101", "上海分行营业部", "14", "美元", "3", "1", "10.00", ""},
                                    {"1", "0001", "总行营业部", "01", "人民币", "2", "4", "8000.00", ""},
                                    {"1", "0001", "总行营业部", "01", "人民币", "4", "2", "20.00", ""},
                                    {"2", "10000001", "华东贸易有限公司", "01", "人民币", "1", "3", "30000.00", ""}});
    // The dates and the counts 1200 and 13 fill the batch label; total_cnt matches the eight rows.
    answer.body = {{"from_date", "20240101"},
                   {"to_date", "20240130"},
                   {"payment_cnt", "1200"},
                   {"changed_cnt", "13"},
                   {"total_cnt", "8"}};
    return answer;
}

// Payments `first` .. `first + n - 1` of `total` behind one cell.
KvScriptedAnswer PaymentsAnswer(int first, int n, int total)
{
    // Serials are zero-padded to four digits, so first = 20 gives P0020 and the second page runs
    // from P0020 to P0024.
    QList<QStringList> rows;
    for (int i = first; i < first + n; ++i)
        rows.append({QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), "20240110", "2", "华东贸易有限公司",
                     "对外支付", "310100100001", "14", "100.00", "上海分行营业部", "T101", "T102", "", ""});
    KvScriptedAnswer answer = Rows({"SERIAL_NO", "TR_ACDT", "change", "CORP_CN_NAME", "TR_NAME", "ACNO", "CUR_CODE",
                                    "AMT", "old_luodi_orgname", "old_auth_userno1", "old_auth_userno2",
                                    "new_luodi_orgname", "new_auth_userno1"},
                                   rows);
    // total_cnt feeds the page control; 25 with 20 rows per page makes two pages.
    answer.body = {{"total_cnt", QString::number(total)}};
    return answer;
}

// A saved rule-list grid with one row; it is stored before opening a code that reads a saved
// batch.
const QByteArray kStoredBatch = QByteArrayLiteral(
    "<form name=\"frmFallAuditingRoleSetList\"><control name=\"grdList\" kind=\"grid\">"
    "<row><cell col=\"colControlFlag\">33</cell><cell col=\"colAccNo\">310100100001</cell></row>"
    "</control></form>");

class Oversight : public RuleFixture
{
protected:
    void TearDown() override
    {
        // Deleting through the guarded pointer does nothing when the statistics screen was never
        // opened, because delete on null is a no-op.
        delete frmFallLandingStat.data();
        RuleFixture::TearDown();
    }

    // The impact window the list opened last (null if none).
    static TfrmFallImpact *ImpactOf(TfrmFallAuditingRoleSetList *list)
    {
        // The impact window is made a child of the list, so it is found among the list's children
        // and the last one is taken.
        const QList<TfrmFallImpact *> windows = list->findChildren<TfrmFallImpact *>();
        return windows.isEmpty() ? nullptr : windows.last();
    }

    // A stored batch opened for checking, its impact window opened on `summary`.
    TfrmFallImpact *OpenCheckedImpact(const KvScriptedAnswer &summary = SummaryAnswer())
    {
        // The batch is stored before Show so the list opens on it, and requests are cleared
        // afterwards so that only the impact request remains; the answer is queued before the
        // click because the click sends the request at once.
        StoreScreenData(kStoredBatch);
        TfrmFallAuditingRoleSetList *list = Show(QStringLiteral("100322"));
        if (!list)
            return nullptr;
        host.requests.clear();
        host.queueAnswer(kImpact, summary);
        list->tbnImpact->click();
        return ImpactOf(list);
    }

    // Takes each row's displayed text, so the checks see formatting such as "8,000.00" and not the
    // raw value.
    static QStringList Column(TNextGrid *grid, const char *column)
    {
        QStringList cells;
        for (int row = 0; row < grid->RowCount(); ++row)
            cells << grid->DisplayText(grid->ColumnByName(QLatin1String(column)), row);
        return cells;
    }

    static QList<qreal> Values(const QBarSet *set)
    {
        QList<qreal> values;
        for (int i = 0; i < set->count(); ++i)
            values << set->at(i);
        return values;
    }
};

struct KindCase
{
    const char *code;
    bool shown;
};
void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.code;
}
class ImpactButton : public Oversight, public ::testing::WithParamInterface<KindCase>
{
};
} // namespace

// Checker, approver and viewer analyse the batch as the server keeps it: by its serial.
TEST_P(ImpactButton, IsOfferedWhereThereIsABatchAndSendsItsSerial)
{
    // Only 100322, 100323 and 100321V offer the button; clicking it sends qry_type=0 with the
    // batch's serial and date and no data file.
    const KindCase &c = GetParam();
    StoreScreenData(kStoredBatch);
    TfrmFallAuditingRoleSetList *list = Show(QLatin1String(c.code));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tbnImpact->isVisible(), c.shown);
    if (!c.shown)
        return;
    host.requests.clear();
    list->tbnImpact->click();
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests.at(0).trCode, kImpact);
    EXPECT_EQ(Body(host.requests.at(0)), QStringLiteral("qry_type=0;serial_no=S0001;tr_acdt=20240105"));
    EXPECT_TRUE(host.requests.at(0).fileFlag.isEmpty());
    ASSERT_NE(ImpactOf(list), nullptr);
    EXPECT_TRUE(ImpactOf(list)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImpactButton,
                         ::testing::Values(KindCase{"100322", true}, KindCase{"100323", true},
                                           KindCase{"100321V", true}, KindCase{"100320", false},
                                           KindCase{"100321S", false}, KindCase{"100321U", false}),
                         [](const auto &info) { return std::string(info.param.code); });

// Before submitting, the maker's pending rows travel as the submission would send them, and
// the list keeps its unchanged rows.
TEST_F(Oversight, MakerSendsThePendingRowsAsTheDataFileAndKeepsTheGrid)
{
    // A maker with one queried rule adds a second, so exactly one row is pending when the impact
    // button is pressed.
    TfrmFallAuditingRoleSetList *list = ShowQueried({RuleRow()});
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->tbnImpact->isVisible());
    ConfirmRule(NewRule());
    list->tbnAdd->click();
    ASSERT_EQ(list->grdList->RowCount(), 2);

    list->tbnImpact->click();
    ASSERT_EQ(host.requests.size(), 1);
    const KvScriptedHost::Request &request = host.requests.at(0);
    EXPECT_EQ(request.trCode, kImpact);
    // Pending rows go as a data file, marked by fileFlag 1, with an empty serial and date; the
    // body gives 15 fields and a record count of 1.
    EXPECT_EQ(request.fileFlag, QStringLiteral("1"));
    EXPECT_EQ(
        Body(request),
        QStringLiteral("qry_type=0;serial_no=;tr_acdt=;file_name=%1;field_num=15;record_num=1").arg(request.fileName));
    // The file holds a header line plus one line per pending row, split on CRLF.
    const QStringList lines = QString::fromUtf8(request.fileData).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2); // the header and the added rule
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("|2|0101|10000001|310100100002|13|300001|1|")))
        << lines.at(1).toStdString();
    EXPECT_EQ(list->grdList->RowCount(), 2);
    // Asking for the analysis neither drops nor re-marks grid rows: both rows keep their marks.
    EXPECT_EQ(Marks(list), QStringList({"-1", "31"}));

    // The file goes with the window.
    const QString file = host.tempFolder() + request.fileName;
    // The data file stays in the host's temp folder while the window is open and goes when the
    // window is deleted.
    EXPECT_TRUE(QFile::exists(file));
    delete ImpactOf(list);
    EXPECT_FALSE(QFile::exists(file));
}

// With nothing pending the maker only gets a message: no request is sent and no window opens.
TEST_F(Oversight, MakerWithoutPendingRowsIsToldAndNothingIsSent)
{
    TfrmFallAuditingRoleSetList *list = ShowQueried({RuleRow()});
    ASSERT_NE(list, nullptr);
    list->tbnImpact->click();
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(host.messageTexts(), QStringList({"没有待提交的规则，无需进行影响分析！"}));
    EXPECT_EQ(ImpactOf(list), nullptr);
}

TEST_F(Oversight, WindowShowsTheSummaryPerGroupingAndTheChartPerOrganisation)
{
    // Registers names for the two currency codes used in the answer, so the summary shows 人民币 and
    // 美元.
    KvDictionary::setCodes("12", {{"01", "人民币"}, {"14", "美元"}});
    TfrmFallImpact *window = OpenCheckedImpact();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
    EXPECT_EQ(window->lblBatch->text(),
              QStringLiteral("规则批次 S0001（20240105）：20240101至20240130的1200笔支付中，13笔的落地会改变"));
    // Per organisation and currency: 0101 has a 人民币 row and a 美元 row, 0001 has one. 美元's change 3
    // count of 1 fills colOrganCnt, and 0001's change 4 amount of 20 fills colDecidersAmt.
    EXPECT_EQ(Column(window->grdSummary, "colGroupCode"), QStringList({"0101", "0101", "0001"}));
    EXPECT_EQ(Column(window->grdSummary, "colCurrName"), QStringList({"人民币", "美元", "人民币"}));
    EXPECT_EQ(Column(window->grdSummary, "colGoneAmt"), QStringList({"500.00", "0.00", "8,000.00"}));
    EXPECT_EQ(Column(window->grdSummary, "colOrganCnt"), QStringList({"0", "1", "0"}));
    EXPECT_EQ(Column(window->grdSummary, "colDecidersAmt"), QStringList({"0.00", "0.00", "20.00"}));
    EXPECT_EQ(window->colGroupName->Header(), QStringLiteral("落地机构"));

    // Counts of both currencies of an organisation add up; amounts are not charted.
    const QList<QAbstractSeries *> series = window->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const QList<QBarSet *> sets = qobject_cast<QAbstractBarSeries *>(series.at(0))->barSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0)->label(), QStringLiteral("新增落地"));
    EXPECT_EQ(sets.at(1)->label(), QStringLiteral("不再落地"));
    auto *axis = qobject_cast<QBarCategoryAxis *>(window->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    const QStringList organisations = axis->categories();
    ASSERT_EQ(organisations.size(), 2);
    const qsizetype shanghai = organisations.indexOf(QStringLiteral("上海分行营业部"));
    const qsizetype head = organisations.indexOf(QStringLiteral("总行营业部"));
    ASSERT_GE(shanghai, 0);
    ASSERT_GE(head, 0);
    EXPECT_EQ(Values(sets.at(0)).at(shanghai), 5);
    EXPECT_EQ(Values(sets.at(1)).at(shanghai), 1);
    EXPECT_EQ(Values(sets.at(1)).at(head), 4);

    // Changing the grouping redraws from the answer already held, and the column header follows
    // it; the request count stays at 1.
    Choose(window->cbbGroupType, O::Impact::GroupCompany);
    EXPECT_EQ(Column(window->grdSummary, "colGroupName"), QStringList({"华东贸易有限公司"}));
    EXPECT_EQ(window->colGroupName->Header(), QStringLiteral("企业"));
    Choose(window->cbbGroupType, O::Impact::GroupAll);
    EXPECT_EQ(Column(window->grdSummary, "colGroupName"), QStringList({"全部"}));
    EXPECT_EQ(Column(window->grdSummary, "colNewCnt"), QStringList({"3"}));
    EXPECT_EQ(host.requests.size(), 1); // the grouping is the client's
}

// Double-clicking a summary cell asks for that cell's payments 20 at a time; row 1 is 0101 in 美元,
// so the body carries luodi_orgcode=0101 and cur_code=14.
TEST_F(Oversight, DoubleClickAsksForThePaymentsOfTheCellAPageAtATime)
{
    TfrmFallImpact *window = OpenCheckedImpact();
    ASSERT_NE(window, nullptr);
    const struct
    {
        const char *column;
        const char *change;
    } cases[] = {
        {"colNewCnt", "1"}, {"colGoneAmt", "2"}, {"colOrganCnt", "3"}, {"colDecidersAmt", "4"}, {"colGroupName", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        host.requests.clear();
        host.queueAnswer(kImpact, PaymentsAnswer(0, 20, 25));
        TNextGrid *grid = window->grdSummary;
        grid->SelectRow(1);
        grid->setCurrentIndex(grid->model()->index(1, grid->ColumnByName(QLatin1String(c.column))->Index()));
        Q_EMIT grid->OnDblClick();
        ASSERT_EQ(host.requests.size(), 1);
        EXPECT_EQ(Body(host.requests.at(0)),
                  QStringLiteral("qry_type=1;serial_no=S0001;tr_acdt=20240105;vlt_corp_no=;change=%1;"
                                 "luodi_orgcode=0101;cur_code=14;start_row=0;page_rows=20")
                      .arg(QLatin1String(c.change)));
        EXPECT_EQ(window->grdPayments->RowCount(), 20);
        EXPECT_EQ(window->pnlPageCtrl->TotalCnt(), 25);
    }
    EXPECT_EQ(Column(window->grdPayments, "colPayChange").value(0), QStringLiteral("不再落地"));
    EXPECT_EQ(Column(window->grdPayments, "colPayOldUsers").value(0), QStringLiteral("T101,T102"));

    host.requests.clear();
    host.queueAnswer(kImpact, PaymentsAnswer(20, 5, 25));
    // The next page asks from start_row 20, shows the five remaining payments and moves the page
    // control to page 2.
    window->pnlPageCtrl->nextButton()->click();
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_TRUE(Body(host.requests.at(0)).endsWith(QStringLiteral("start_row=20;page_rows=20")));
    EXPECT_EQ(Column(window->grdPayments, "colPaySerialNo"),
              QStringList({"P0020", "P0021", "P0022", "P0023", "P0024"}));
    EXPECT_EQ(window->pnlPageCtrl->CurrPage(), 2);

    // A company's payments are those of the analysis narrowed to the company.
    host.requests.clear();
    // Under company grouping the company number goes in vlt_corp_no, and change and organisation
    // stay empty.
    Choose(window->cbbGroupType, O::Impact::GroupCompany);
    window->grdSummary->SelectRow(0);
    Q_EMIT window->grdSummary->OnDblClick();
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_TRUE(Body(host.requests.at(0)).contains(QStringLiteral("vlt_corp_no=10000001;change=;luodi_orgcode=;")))
        << Body(host.requests.at(0)).toStdString();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
}

TEST_F(Oversight, ARefusedAnalysisIsShownWithTheServersTextAndLeavesTheWindowEmpty)
{
    StoreScreenData(kStoredBatch);
    TfrmFallAuditingRoleSetList *list = Show(QStringLiteral("100323"));
    ASSERT_NE(list, nullptr);
    // The failure's text and cause must reach the user unchanged; the window still opens but stays
    // empty, and the host's wait depth must be back at 0.
    host.queueFailure(kImpact, QStringLiteral("规则批次不存在"), QStringLiteral("S0001"));
    list->tbnImpact->click();
    Settle();
    ASSERT_FALSE(host.messages.isEmpty());
    EXPECT_EQ(host.messages.last().text, QStringLiteral("规则批次不存在"));
    EXPECT_EQ(host.messages.last().cause, QStringLiteral("S0001"));
    ASSERT_NE(ImpactOf(list), nullptr);
    EXPECT_EQ(ImpactOf(list)->grdSummary->RowCount(), 0);
    EXPECT_EQ(host.waitDepth, 0);
}

TEST_F(Oversight, PrintAndExportTakeThePaymentsWhenTheyHaveTheFocusElseTheSummary)
{
    TfrmFallImpact *window = OpenCheckedImpact();
    ASSERT_NE(window, nullptr);
    // Activated so that focus, and with it the choice of grid, is decided inside the window; at
    // first the summary grid is the one taken.
    QApplication::setActiveWindow(window);
    window->tbnPrint->click();
    window->tbnExport->click();
    // Print and export each take the three summary rows, the report being named after the
    // analysis.
    ASSERT_EQ(host.reports.size(), 1);
    EXPECT_EQ(host.reports.at(0).grid.GridName, QStringLiteral("grdSummary"));
    EXPECT_EQ(host.reports.at(0).grid.Rows.size(), 3);
    EXPECT_EQ(host.reports.at(0).info.ModuleName, QStringLiteral("落地规则影响分析"));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
    ASSERT_EQ(host.exports.size(), 1);
    EXPECT_EQ(host.exports.at(0).GridName, QStringLiteral("grdSummary"));

    host.queueAnswer(kImpact, PaymentsAnswer(0, 3, 3));
    window->grdSummary->SelectRow(0);
    Q_EMIT window->grdSummary->OnDblClick();
    // After a cell's payments are loaded and given focus, export takes the payments grid and its
    // three rows instead.
    window->grdPayments->setFocus();
    window->tbnExport->click();
    ASSERT_EQ(host.exports.size(), 2);
    EXPECT_EQ(host.exports.at(1).GridName, QStringLiteral("grdPayments"));
    EXPECT_EQ(host.exports.at(1).Rows.size(), 3);
}

// ---- landing statistics ---------------------------------------------------------------------

TEST_F(Oversight, StatisticsSendTheConditionsAndChartTheSelectedOrganisation)
{
    // The statistics screen shows four buttons; a Monthly query over January to March for
    // organisation 0101, chosen through the edit's alt button, sends the same conditions twice.
    ASSERT_EQ(Open(kStat, false), 0);
    Settle();
    TfrmFallLandingStat *screen = frmFallLandingStat;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(VisibleButtons(screen).toStdString(), "tbnQuery,tbnPrint,tbnExport,tbnDisplay");
    screen->dteStartDate->setDate(QDate(2024, 1, 1));
    screen->dteEndDate->setDate(QDate(2024, 3, 31));
    Choose(screen->cbbPeriod, O::Statistics::Monthly);
    host.organChoices = {KvOrganSelection{QStringLiteral("0101"), QStringLiteral("上海分行营业部")}};
    screen->edtOrganName->clickAltBtn();
    // Answers are used in queue order: the teller rows answer the first request (qry_type=1) and
    // the counts answer the second (qry_type=0).
    host.queueAnswer(kStat,
                     Rows(O::Statistics::TellerFields.split(QLatin1Char('|')),
                          {{"0101", "202401", "1", "T101", "郑柜员", "6", "5", "1"},
                           {"0101", "202401", "2", "T102", "钱柜员", "4", "4", "0"}}));
    KvScriptedAnswer counts = Rows(O::Statistics::SummaryFields.split(QLatin1Char('|')),
                                   {{"0101", "上海分行营业部", "202401", "10", "6", "2", "1", "1", "0", "2130", "7200"},
                                    {"0101", "上海分行营业部", "202402", "4", "4", "0", "0", "0", "0", "720", "1800"},
                                    {"0001", "总行营业部", "202401", "7", "7", "0", "0", "0", "0", "480", "540"}});
    counts.body = {{"total_cnt", "3"}};
    host.queueAnswer(kStat, counts);
    screen->tbnQuery->click();
    ASSERT_EQ(host.requests.size(), 2);
    const QString conditions = QStringLiteral("period=M;start_date=20240101;end_date=20240331;luodi_orgcode=0101;"
                                              "start_row=0;page_rows=10000");
    EXPECT_EQ(Body(host.requests.at(0)), QStringLiteral("qry_type=1;") + conditions);
    EXPECT_EQ(Body(host.requests.at(1)), QStringLiteral("qry_type=0;") + conditions);
    EXPECT_EQ(host.requests.at(1).trCode, kStat);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
    EXPECT_EQ(screen->grdList->RowCount(), 3);
    EXPECT_EQ(screen->colPeriod->Header(), QStringLiteral("月份"));
    // Each expected value is the summary row's tenth field over 60: 2130/60 = 35.5, 720/60 = 12.0,
    // 480/60 = 8.0.
    EXPECT_EQ(Column(screen->grdList, "colMedian"), QStringList({"35.5", "12.0", "8.0"}));
    // Teller rows join only onto the summary row with the same organisation and period, each as
    // name, number and count, here 0101 in 202401.
    EXPECT_EQ(Column(screen->grdList, "colTellers"), QStringList({"郑柜员 T101(6)，钱柜员 T102(4)", "", ""}));

    const auto chartOf = [screen] {
        QList<QAbstractBarSeries *> bars;
        QList<QLineSeries *> lines;
        for (QAbstractSeries *series : screen->chart()->series()) {
            if (auto *b = qobject_cast<QAbstractBarSeries *>(series))
                bars << b;
            else if (auto *l = qobject_cast<QLineSeries *>(series))
                lines << l;
        }
        return std::make_pair(bars, lines);
    };
    auto [bars, lines] = chartOf();
    ASSERT_EQ(bars.size(), 1);
    ASSERT_EQ(bars.at(0)->barSets().size(), 4);
    EXPECT_EQ(bars.at(0)->barSets().at(0)->label(), QStringLiteral("通过"));
    // The chart shows the selected organisation's periods: the first bar set takes the fifth field
    // of 0101's two rows (6, 4), the second the sixth (2, 0).
    EXPECT_EQ(Values(bars.at(0)->barSets().at(0)), QList<qreal>({6, 4}));
    EXPECT_EQ(Values(bars.at(0)->barSets().at(1)), QList<qreal>({2, 0}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0)->points(), QList<QPointF>({{0, 35.5}, {1, 12.0}}));

    // Selecting 0001 redraws the chart for it; its second line is the eleventh field over 60,
    // 540/60 = 9.0.
    screen->grdList->SelectRow(2);
    std::tie(bars, lines) = chartOf();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1)->points(), QList<QPointF>({{0, 9.0}}));

    screen->tbnPrint->click();
    ASSERT_EQ(host.reports.size(), 1);
    EXPECT_EQ(host.reports.at(0).grid.Rows.size(), 3);
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());

    // More rows than one answer holds are not dropped silently.
    counts.body = {{"total_cnt", "10003"}};
    host.queueAnswer(kStat, Rows(O::Statistics::TellerFields.split(QLatin1Char('|')), {}));
    host.queueAnswer(kStat, counts);
    screen->tbnQuery->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"统计结果共10003行，只显示前3行，请缩小查询条件！"}));
}

// A start date after the end date is refused with a message before anything is sent.
TEST_F(Oversight, StatisticsRefuseDatesOutOfOrder)
{
    ASSERT_EQ(Open(kStat, false), 0);
    Settle();
    TfrmFallLandingStat *screen = frmFallLandingStat;
    ASSERT_NE(screen, nullptr);
    screen->dteStartDate->setDate(QDate(2024, 2, 1));
    screen->dteEndDate->setDate(QDate(2024, 1, 31));
    screen->tbnQuery->click();
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(host.messageTexts(), QStringList({"起始日期不能大于结束日期！"}));
}
