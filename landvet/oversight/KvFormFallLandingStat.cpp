// The landing statistics screen: conditions, the server's figures in a table and a chart,
// print and export.
#include "KvFormFallLandingStat.h"

#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvOversightChart.h"
#include "KvOversightContract.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"
#include "TRzPanel.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QItemSelectionModel>
#include <QLineSeries>
#include <QSplitter>
#include <QVBoxLayout>

// Passed to KvLoadDockedScreen by LoadFallLandingStat; being a QPointer, it reads null once the
// screen it points at is destroyed.
QPointer<TfrmFallLandingStat> frmFallLandingStat;

namespace {
namespace O = KvOversightContract;
namespace C = KvOversightContract::Statistics;
using S = TfrmFallLandingStat;
using K = TNxCustomColumn::Kind;
using B = KvButton;

// The single startup entry, returned by StartupTable: a query screen that hides the edit and
// approval button groups and several single buttons, shows Export, and puts the focus in the start
// date.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "FallLandingStat",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Import | B::Abort | B::Voucher | B::Flow,
     .Shown = B::Export,
     .Focus = "dteStartDate"},
};

// Rows of one answer; the server gives at most this many a page.
constexpr int kMostRows = 10000;

// The right alignment shared by every number column.
const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kSum = TNxCustomColumn::FooterType::Sum;
// Each entry binds a member pointer to a column and the answer field it shows. MEDIAN_MIN, P90_MIN
// and BUSY_TELLERS are written into the rows by ReadQueryAnswer before the grid is filled. The
// organisation code footer counts rows and the six count columns sum. The two time columns have no
// footer.
const KvGridColumn<S> kColumns[] = {
    {&S::colOrgCode, "colOrgCode", K::Text, "机构代码", "luodi_orgcode", KvShown::Yes, 80, nullptr, nullptr,
     Qt::Alignment(), TNxCustomColumn::FooterType::Count, "记录数："},
    {&S::colOrgName, "colOrgName", K::Text, "落地机构", "luodi_orgname", KvShown::Yes, 160},
    {&S::colPeriod, "colPeriod", K::Text, "日期", "period", KvShown::Yes, 80},
    {&S::colLanded, "colLanded", K::Number, "落地笔数", "landed_cnt", KvShown::Yes, 80, nullptr, "0", kRight, kSum},
    {&S::colPassed, "colPassed", K::Number, "通过", "passed_cnt", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colRefused, "colRefused", K::Number, "拒绝", "refused_cnt", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colExpired, "colExpired", K::Number, "过期", "expired_cnt", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colWithdrawn, "colWithdrawn", K::Number, "撤回", "withdrawn_cnt", KvShown::Yes, 70, nullptr, "0", kRight,
     kSum},
    {&S::colWaiting, "colWaiting", K::Number, "待处理", "waiting_cnt", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colMedian, "colMedian", K::Number, "等待中位数(分钟)", "MEDIAN_MIN", KvShown::Yes, 120, nullptr, "0.0",
     kRight},
    {&S::colP90, "colP90", K::Number, "等待90%分位(分钟)", "P90_MIN", KvShown::Yes, 125, nullptr, "0.0", kRight},
    {&S::colTellers, "colTellers", K::Text, "最繁忙柜员", "BUSY_TELLERS", KvShown::Yes, 220},
};
} // namespace

TfrmFallLandingStat::TfrmFallLandingStat(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallLandingStat"));
    setWindowTitle(QStringLiteral("落地审批统计"));

    // The condition panel sits on top, and below it a vertical splitter holds the grid over the
    // chart; the splitter takes all the remaining height (stretch 1).
    auto *layout = new QVBoxLayout(pnlData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildConditions();
    layout->addWidget(pnlCondition);
    auto *split = new QSplitter(Qt::Vertical, pnlData);
    grdList = new TNextGrid(split);
    grdList->setObjectName(QStringLiteral("grdList"));
    KvAddGridColumns(grdList, this, kColumns);
    split->addWidget(grdList);
    chtStat = KvNewOversightChart(split, QStringLiteral("chtStat"));
    split->addWidget(chtStat);
    layout->addWidget(split, 1);
    // The chart shows every period of one organisation. Moving the selection between rows of that
    // same organisation therefore skips the redraw. A lost selection (row -1) keeps the chart as
    // it is.
    connect(grdList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = grdList->SelectedRow();
        if (row >= 0 && grdList->Cell(colOrgCode, row) != FChartOrgCode)
            showChart();
    });
}

TfrmFallLandingStat::~TfrmFallLandingStat() = default;

QChart *TfrmFallLandingStat::chart() const
{
    return chtStat->chart();
}

KvStartupTable TfrmFallLandingStat::StartupTable() const
{
    return kStartup;
}

QString TfrmFallLandingStat::TradeCodeOfQuery() const
{
    return C::Code;
}

void TfrmFallLandingStat::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setFixedHeight(44);
    const KvControlPlacer place(pnlCondition, {.Height = 24, .EnterMovesFocus = true});
    // Typed text is not accepted. The organisation is chosen through the alt button, and the main
    // button resets the code to empty, which the request sends as all organisations.
    edtOrganName = place.add<TRzButtonEdit>("edtOrganName", QStringLiteral("落地机构："), 80, 10, 180);
    edtOrganName->setReadOnly(true);
    edtOrganName->setText(QStringLiteral("全部"));
    connect(edtOrganName, &TRzButtonEdit::OnAltBtnClick, this,
            [this] { KvLoadOrganSelect(edtOrganName, false, true); });
    connect(edtOrganName, &TRzButtonEdit::OnButtonClick, this, [this] {
        edtOrganName->setCode(QString());
        edtOrganName->setText(QStringLiteral("全部"));
    });
    dteStartDate = place.add<TRzDateEdit>("dteStartDate", QStringLiteral("起始日期："), 345, 10, 100);
    dteEndDate = place.add<TRzDateEdit>("dteEndDate", QStringLiteral("结束日期："), 530, 10, 100);
    const QDate today = QDate::currentDate();
    // The default range runs from the first of the current month to today.
    dteStartDate->setDate(QDate(today.year(), today.month(), 1));
    dteEndDate->setDate(today);
    cbbPeriod = place.add<TRzComboBox>("cbbPeriod", QStringLiteral("统计周期："), 715, 10, 80);
    // The item value, not its caption, goes to the server as the period; ReadQueryAnswer compares
    // it with C::Monthly to name the period column.
    cbbPeriod->AddItemValue(QStringLiteral("按日"), C::Daily);
    cbbPeriod->AddItemValue(QStringLiteral("按月"), C::Monthly);
    cbbPeriod->setItemIndex(0);
}

bool TfrmFallLandingStat::CheckCondition()
{
    // Both dates are checked before their order, and the first failure returns KvNotice's result
    // with that control named. A start date after the end date is refused.
    for (TRzDateEdit *date : {dteStartDate, dteEndDate}) {
        if (!date->Date().isValid())
            return KvNotice(QStringLiteral("%1不能为空！").arg(KvGetControlCaption(date)), date);
    }
    if (dteStartDate->Date() > dteEndDate->Date())
        return KvNotice(QStringLiteral("起始日期不能大于结束日期！"), dteStartDate);
    return true;
}

void TfrmFallLandingStat::appendConditions(TKvXMLDoc &doc, const QString &rows) const
{
    // The same conditions serve both exchanges; only the query type differs (O::Summary for the
    // counts, O::Details for the tellers).
    doc.AppendChildNode(KvSection::Body, O::QryType, rows);
    doc.AppendChildNode(KvSection::Body, C::Period, cbbPeriod->Value());
    doc.AppendChildNode(KvSection::Body, C::StartDate, dteStartDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::EndDate, dteEndDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::LandingOrgCode, edtOrganName->Code());
    // Always the first page of kMostRows, so each answer comes in one request. Whatever the server
    // holds beyond that is reported by noteTruncated rather than fetched.
    doc.AppendChildNode(KvSection::Body, O::StartRow, QStringLiteral("0"));
    doc.AppendChildNode(KvSection::Body, O::PageRows, QString::number(kMostRows));
}

void TfrmFallLandingStat::AppendQueryFields(TKvXMLDoc &doc)
{
    appendConditions(doc, O::Summary);
}

int TfrmFallLandingStat::QueryData(QString &text, QString &cause)
{
    // The busiest tellers first, to stand beside the counts of their organisation and period.
    FTellers.clear();
    // Cleared here as well as in ExecQueryClick, so notes from an earlier query never join this
    // one.
    FTruncated.clear();
    KvExchangeSteps steps;
    steps.TradeCode = C::Code;
    steps.Body = [this](TKvXMLDoc &doc) { appendConditions(doc, O::Details); };
    steps.Answer = [this](TKvXMLDoc &doc, TKvStrQuery &rows, QString &, QString &) {
        for (int r = 1; r <= rows.RecordCount(); ++r) {
            const auto field = [&](const char *name) { return rows.GetFieldValue(QLatin1String(name), r); };
            // One text per organisation and period. Each further teller row for the same key is
            // appended after a full-width comma, in answer order. For example, two rows for one
            // key give "name no(count)，name no(count)".
            QString &named = FTellers[field("luodi_orgcode") + QLatin1Char('|') + field("period")];
            if (!named.isEmpty())
                named += QStringLiteral("，");
            named += QStringLiteral("%1 %2(%3)").arg(field("teller_name"), field("teller_no"), field("deal_cnt"));
        }
        // The tellers' answer has its own total, so its truncation is noted separately from the
        // counts'.
        noteTruncated(QStringLiteral("最繁忙柜员"), doc, rows.RecordCount());
        return 0;
    };
    // If the tellers' exchange fails, the counts are not asked for at all.
    if (KvRunExchange(FXMLDoc, FStrQuery, steps, text, cause) < 0)
        return -1;
    // The counts come through the base query. ReadQueryAnswer looks tellers up in FTellers, which
    // is why that map is filled first.
    return TfrmDockTradeModuleBase::QueryData(text, cause);
}

void TfrmFallLandingStat::noteTruncated(const QString &what, TKvXMLDoc &doc, int received)
{
    // A missing or non-numeric total reads as 0, so no note is kept. With a total of 12000 and
    // 10000 rows received, the note says 12000 rows, first 10000 shown.
    const int total = doc.GetChildNodeText(KvSection::Body, O::TotalCnt).toInt();
    if (total > received)
        FTruncated << QStringLiteral("%1共%2行，只显示前%3行").arg(what).arg(total).arg(received);
}

int TfrmFallLandingStat::ReadQueryAnswer(QString &text, QString &cause)
{
    colPeriod->setHeader(cbbPeriod->Value() == C::Monthly ? QStringLiteral("月份") : QStringLiteral("日期"));
    noteTruncated(QStringLiteral("统计结果"), FXMLDoc, FStrQuery.RecordCount());
    // The server counts seconds; minutes read better beside days and months.
    const auto minutes = [](const QString &seconds) {
        return seconds.isEmpty() ? QString() : QString::number(seconds.toDouble() / 60.0, 'f', 1);
    };
    for (int r = 1; r <= FStrQuery.RecordCount(); ++r) {
        const auto field = [&](const char *name) { return FStrQuery.GetFieldValue(QLatin1String(name), r); };
        FStrQuery.UpdateFieldValue(QStringLiteral("MEDIAN_MIN"), r, minutes(field("median_secs")));
        FStrQuery.UpdateFieldValue(QStringLiteral("P90_MIN"), r, minutes(field("p90_secs")));
        // A key with no teller rows yields an empty string from QHash::value.
        FStrQuery.UpdateFieldValue(QStringLiteral("BUSY_TELLERS"), r,
                                   FTellers.value(field("luodi_orgcode") + QLatin1Char('|') + field("period")));
    }
    if (KvFillGridFromAnswer(FStrQuery, grdList, text, cause) < 0)
        return -1;
    // Cleared so that showChart always redraws after a refill, for the selected row's organisation
    // or else the first row's.
    FChartOrgCode.clear();
    showChart();
    return 0;
}

void TfrmFallLandingStat::ExecQueryClick()
{
    FTruncated.clear();
    TfrmDockTradeModuleBase::ExecQueryClick();
    // Nothing the server counted is left out without saying so.
    if (!FTruncated.isEmpty())
        KvMessageInformation(FTruncated.join(QStringLiteral("；")) + QStringLiteral("，请缩小查询条件！"), 0, false);
}

void TfrmFallLandingStat::showChart()
{
    const int selected = grdList->SelectedRow();
    const int first = selected >= 0 ? selected : 0;
    // With an empty grid the code is empty, the loop below adds nothing, and the chart is drawn
    // with no title and no periods.
    FChartOrgCode = grdList->RowCount() > 0 ? grdList->Cell(colOrgCode, first) : QString();
    const struct
    {
        const TNxCustomColumn *Column;
        const char *Name;
    } outcomes[] = {{colPassed, "通过"}, {colRefused, "拒绝"}, {colExpired, "过期"}, {colWithdrawn, "撤回"}};
    auto *bars = new QBarSeries;
    QList<QBarSet *> sets;
    for (const auto &outcome : outcomes) {
        sets << new QBarSet(QString::fromUtf8(outcome.Name));
        bars->append(sets.last());
    }
    auto *median = new QLineSeries;
    median->setName(QStringLiteral("等待中位数"));
    auto *p90 = new QLineSeries;
    p90->setName(QStringLiteral("等待90%分位"));
    QStringList periods;
    QString orgName;
    // Only rows of the charted organisation count. x is the row's position among them, so periods
    // follow grid order.
    for (int row = 0; row < grdList->RowCount(); ++row) {
        if (grdList->Cell(colOrgCode, row) != FChartOrgCode)
            continue;
        orgName = grdList->Cell(colOrgName, row);
        const qreal x = periods.size();
        periods << grdList->Cell(colPeriod, row);
        for (int i = 0; i < sets.size(); ++i)
            *sets[i] << grdList->CellAsFloat(outcomes[i].Column, row);
        median->append(x, grdList->CellAsFloat(colMedian, row));
        p90->append(x, grdList->CellAsFloat(colP90, row));
    }
    // Bars and the two waiting lines share the periods axis; the lines are measured in minutes.
    KvShowOversightChart(chart(), orgName.isEmpty() ? QString() : orgName + QStringLiteral("：各结果笔数与等待时间"),
                         periods, {bars}, {median, p90}, QStringLiteral("分钟"));
}

void TfrmFallLandingStat::ExecPrintClick()
{
    TfrmDockTradeModuleBase::ExecPrintClick();
    // The base handler runs first, and the report is printed only when the grid has rows.
    if (grdList->RowCount() == 0) {
        KvMessageInformation(QStringLiteral("没有记录需要打印，请先进行查询！"), 0, false);
        return;
    }
    TModuleInfo report;
    report.FuncCode = FModuleInfo.FuncCode;
    report.ModuleName = windowTitle();
    report.Reserved2 = FModuleInfo.Reserved2;
    // The report receives the conditions as they are displayed: the organisation's name or 全部, the
    // date texts and the period caption.
    const TRepVariables variables = {
        KvControlVariable(QStringLiteral("OrganName"), edtOrganName, edtOrganName->text()),
        KvControlVariable(QStringLiteral("StartDate"), dteStartDate, dteStartDate->text()),
        KvControlVariable(QStringLiteral("EndDate"), dteEndDate, dteEndDate->text()),
        KvControlVariable(QStringLiteral("Period"), cbbPeriod, cbbPeriod->currentText()),
    };
    KvPrintSimpleReport(report, variables, grdList, 1, 1);
}

void TfrmFallLandingStat::ExecExportClick()
{
    TfrmDockTradeModuleBase::ExecExportClick();
    QString text, cause;
    // The whole list grid is exported under the window title; a failure shows its text and cause.
    if (KvExportDataGridToFile(grdList, text, cause, QString(), windowTitle(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}

int LoadFallLandingStat(const TModuleInfo &info, TActionKind kind)
{
    // The loader is given the global pointer so it can track the screen that is open.
    return KvLoadDockedScreen<TfrmFallLandingStat>(info, kind, frmFallLandingStat);
}
