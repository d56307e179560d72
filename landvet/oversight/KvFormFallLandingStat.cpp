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

QPointer<TfrmFallLandingStat> frmFallLandingStat;

namespace {
namespace C = KvLandingStatContract;
using S = TfrmFallLandingStat;
using K = TNxCustomColumn::Kind;
using B = KvButton;

constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "FallLandingStat",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Import | B::Abort | B::Voucher | B::Flow,
     .Shown = B::Export,
     .Focus = "dteStartDate"},
};

const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kSum = TNxCustomColumn::FooterType::Sum;
const KvGridColumn<S> kColumns[] = {
    {&S::colOrgCode, "colOrgCode", K::Text, "机构代码", "LUODI_ORGCODE", KvShown::Yes, 80, nullptr, nullptr,
     Qt::Alignment(), TNxCustomColumn::FooterType::Count, "记录数："},
    {&S::colOrgName, "colOrgName", K::Text, "落地机构", "LUODI_ORGNAME", KvShown::Yes, 160},
    {&S::colPeriod, "colPeriod", K::Text, "日期", "PERIOD", KvShown::Yes, 80},
    {&S::colLanded, "colLanded", K::Number, "落地笔数", "LANDED_CNT", KvShown::Yes, 80, nullptr, "0", kRight, kSum},
    {&S::colPassed, "colPassed", K::Number, "通过", "PASSED_CNT", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colRefused, "colRefused", K::Number, "拒绝", "REFUSED_CNT", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colExpired, "colExpired", K::Number, "过期", "EXPIRED_CNT", KvShown::Yes, 70, nullptr, "0", kRight, kSum},
    {&S::colWithdrawn, "colWithdrawn", K::Number, "撤回", "WITHDRAWN_CNT", KvShown::Yes, 70, nullptr, "0", kRight,
     kSum},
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
    return C::Trade;
}

void TfrmFallLandingStat::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setFixedHeight(44);
    const KvControlPlacer place(pnlCondition, {.Height = 24, .EnterMovesFocus = true});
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
    dteStartDate->setDate(QDate(today.year(), today.month(), 1));
    dteEndDate->setDate(today);
    cbbPeriod = place.add<TRzComboBox>("cbbPeriod", QStringLiteral("统计周期："), 715, 10, 80);
    cbbPeriod->AddItemValue(QStringLiteral("按日"), C::ByDay);
    cbbPeriod->AddItemValue(QStringLiteral("按月"), C::ByMonth);
    cbbPeriod->setItemIndex(0);
}

bool TfrmFallLandingStat::CheckCondition()
{
    for (TRzDateEdit *date : {dteStartDate, dteEndDate}) {
        if (!date->Date().isValid())
            return KvNotice(QStringLiteral("%1不能为空！").arg(KvGetControlCaption(date)), date);
    }
    if (dteStartDate->Date() > dteEndDate->Date())
        return KvNotice(QStringLiteral("起始日期不能大于结束日期！"), dteStartDate);
    return true;
}

void TfrmFallLandingStat::AppendQueryFields(TKvXMLDoc &doc)
{
    doc.AppendChildNode(KvSection::Body, C::OrgCode, edtOrganName->Code());
    doc.AppendChildNode(KvSection::Body, C::StartDate, dteStartDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::EndDate, dteEndDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::Period, cbbPeriod->Value());
}

int TfrmFallLandingStat::ReadQueryAnswer(QString &text, QString &cause)
{
    colPeriod->setHeader(cbbPeriod->Value() == C::ByMonth ? QStringLiteral("月份") : QStringLiteral("日期"));
    if (KvFillGridFromAnswer(FStrQuery, grdList, text, cause) < 0)
        return -1;
    FChartOrgCode.clear();
    showChart();
    return 0;
}

void TfrmFallLandingStat::showChart()
{
    const int selected = grdList->SelectedRow();
    const int first = selected >= 0 ? selected : 0;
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
    KvShowOversightChart(chart(), orgName.isEmpty() ? QString() : orgName + QStringLiteral("：各结果笔数与等待时间"),
                         periods, {bars}, {median, p90}, QStringLiteral("分钟"));
}

void TfrmFallLandingStat::ExecPrintClick()
{
    TfrmDockTradeModuleBase::ExecPrintClick();
    if (grdList->RowCount() == 0) {
        KvMessageInformation(QStringLiteral("没有记录需要打印，请先进行查询！"), 0, false);
        return;
    }
    TModuleInfo report;
    report.FuncCode = FModuleInfo.FuncCode;
    report.ModuleName = windowTitle();
    report.Reserved2 = FModuleInfo.Reserved2;
    const TRepVariables variables = {
        {QStringLiteral("lblOrganName"), edtOrganName->text()},
        {QStringLiteral("lblStartDate"), dteStartDate->text()},
        {QStringLiteral("lblEndDate"), dteEndDate->text()},
        {QStringLiteral("lblPeriod"), cbbPeriod->currentText()},
    };
    KvPrintSimpleReport(report, variables, grdList, 1, 1);
}

void TfrmFallLandingStat::ExecExportClick()
{
    TfrmDockTradeModuleBase::ExecExportClick();
    QString text, cause;
    if (KvExportDataGridToFile(grdList, text, cause, QString(), windowTitle(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}

int LoadFallLandingStat(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmFallLandingStat>(info, kind, frmFallLandingStat);
}
