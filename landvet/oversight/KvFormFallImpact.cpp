// The impact window of a rule batch: its summary, chart and payments, each read from the
// server's impact trade, and their print and export.
#include "KvFormFallImpact.h"

#include "KvExchange.h"
#include "KvOversightChart.h"
#include "KvOversightContract.h"
#include "KvPnlPageCtl.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"
#include "TRzComboBox.h"
#include "TRzPanel.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <map>

namespace {
namespace C = KvImpactContract;
using F = TfrmFallImpact;
using K = TNxCustomColumn::Kind;
using B = KvButton;

constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "FallAuditingRoleImpact",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Import | B::Abort | B::Voucher | B::Flow | B::Display,
     .Shown = B::Export,
     .QueryAtStart = true},
};

const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
const KvGridColumn<F> kSummaryColumns[] = {
    {&F::colGroupCode, "colGroupCode", K::Text, "代码", "GROUP_CODE", KvShown::Yes, 80},
    {&F::colGroupName, "colGroupName", K::Text, "落地机构", "GROUP_NAME", KvShown::Yes, 180},
    {&F::colCurrCode, "colCurrCode", K::Text, "币种代码", "CUR_CODE", KvShown::Never, 0},
    {&F::colCurrName, "colCurrName", K::Text, "币种", "CUR_NAME", KvShown::Yes, 70},
    {&F::colNewCnt, "colNewCnt", K::Number, "新增落地笔数", "NEW_CNT", KvShown::Yes, 95, nullptr, "0", kRight,
     TNxCustomColumn::FooterType::Sum},
    {&F::colNewAmt, "colNewAmt", K::Number, "新增落地金额", "NEW_AMT", KvShown::Yes, 130, nullptr, ",0.00", kRight},
    {&F::colGoneCnt, "colGoneCnt", K::Number, "不再落地笔数", "GONE_CNT", KvShown::Yes, 95, nullptr, "0", kRight,
     TNxCustomColumn::FooterType::Sum},
    {&F::colGoneAmt, "colGoneAmt", K::Number, "不再落地金额", "GONE_AMT", KvShown::Yes, 130, nullptr, ",0.00", kRight},
    {&F::colMovedCnt, "colMovedCnt", K::Number, "改变机构或柜员笔数", "MOVED_CNT", KvShown::Yes, 125, nullptr, "0",
     kRight, TNxCustomColumn::FooterType::Sum},
    {&F::colMovedAmt, "colMovedAmt", K::Number, "改变机构或柜员金额", "MOVED_AMT", KvShown::Yes, 140, nullptr, ",0.00",
     kRight},
};

const KvColumnSpec kPaymentColumns[] = {
    {"colPaySerialNo", K::Text, "流水号", "SERIAL_NO", KvShown::Yes, 110, nullptr, nullptr, Qt::Alignment(),
     TNxCustomColumn::FooterType::Count, "记录数："},
    {"colPayDate", K::Text, "交易日期", "TR_ACDT", KvShown::Yes, 80},
    {"colPayChange", K::Text, "变化", "CHANGE_NAME", KvShown::Yes, 110},
    {"colPayCorpName", K::Text, "企业", "CORP_CN_NAME", KvShown::Yes, 160},
    {"colPayTradeName", K::Text, "交易", "TR_NAME", KvShown::Yes, 90},
    {"colPayAccNo", K::Text, "账号", "ACNO", KvShown::Yes, 120},
    {"colPayCurrName", K::Text, "币种", "CUR_CODE", KvShown::Yes, 60, "12"},
    {"colPayAmount", K::Number, "金额", "AMT", KvShown::Yes, 120, nullptr, ",0.00", kRight},
    {"colPayOldOrgan", K::Text, "现落地机构", "OLD_ORGNAME", KvShown::Yes, 140},
    {"colPayOldUsers", K::Text, "现柜员", "OLD_USERS", KvShown::Yes, 110},
    {"colPayNewOrgan", K::Text, "批次后落地机构", "NEW_ORGNAME", KvShown::Yes, 140},
    {"colPayNewUsers", K::Text, "批次后柜员", "NEW_USERS", KvShown::Yes, 110},
};

QString changeName(const QString &change)
{
    if (change == C::NewlyLanding)
        return QStringLiteral("新增落地");
    if (change == C::NoLongerLanding)
        return QStringLiteral("不再落地");
    if (change == C::LandsOtherwise)
        return QStringLiteral("改变机构或柜员");
    return QStringLiteral("全部变化");
}

QString currencyName(const QString &code)
{
    const QString name = KvGetPubCodeText(QStringLiteral("12"), code);
    return name.isEmpty() ? code : name;
}
} // namespace

TfrmFallImpact::TfrmFallImpact(const TModuleInfo &info, const Batch &batch, QWidget *parent)
    : TfrmModuleBase(info, KvActionKind::Query, parent), FBatch(batch)
{
    setObjectName(QStringLiteral("frmFallImpact"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("落地规则影响分析"));
    resize(1100, 720);

    auto *layout = new QVBoxLayout(pnlData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildConditions();
    layout->addWidget(pnlCondition);
    auto *split = new QSplitter(Qt::Vertical, pnlData);
    split->setObjectName(QStringLiteral("splImpact"));
    auto *top = new QSplitter(Qt::Horizontal, split);
    buildSummary();
    top->addWidget(grdSummary);
    chtLanding = KvNewOversightChart(top, QStringLiteral("chtLanding"));
    top->addWidget(chtLanding);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 2);
    split->addWidget(top);
    auto *bottom = new QWidget(split);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    buildPayments();
    bottomLayout->addWidget(lblPayments);
    bottomLayout->addWidget(grdPayments, 1);
    bottomLayout->addWidget(pnlPageCtrl);
    split->addWidget(bottom);
    layout->addWidget(split, 1);
}

TfrmFallImpact::~TfrmFallImpact()
{
    if (!FBatch.FileName.isEmpty())
        QFile::remove(KvGetTempPath() + FBatch.FileName);
}

QChart *TfrmFallImpact::chart() const
{
    return chtLanding->chart();
}

KvStartupTable TfrmFallImpact::StartupTable() const
{
    return kStartup;
}

void TfrmFallImpact::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setFixedHeight(40);
    const KvControlPlacer place(pnlCondition, {.Height = 24});
    cbbGroupType = place.add<TRzComboBox>("cbbGroupType", QStringLiteral("汇总方式："), 75, 8, 120);
    cbbGroupType->AddItemValue(QStringLiteral("按落地机构"), C::ByOrganisation);
    cbbGroupType->AddItemValue(QStringLiteral("按企业"), C::ByCompany);
    cbbGroupType->setItemIndex(0);
    connect(cbbGroupType, &TRzComboBox::OnChange, this, &F::cbbGroupTypeChange);
    lblBatch = new QLabel(pnlCondition);
    lblBatch->setObjectName(QStringLiteral("lblBatch"));
    lblBatch->setGeometry(215, 8, 860, 24);
}

void TfrmFallImpact::buildSummary()
{
    grdSummary = new TNextGrid(pnlData);
    grdSummary->setObjectName(QStringLiteral("grdSummary"));
    KvAddGridColumns(grdSummary, this, kSummaryColumns);
    connect(grdSummary, &TNextGrid::OnDblClick, this, &F::grdSummaryDblClick);
}

void TfrmFallImpact::buildPayments()
{
    lblPayments = new QLabel(QStringLiteral("双击汇总表的单元格，查看其中的支付"), pnlData);
    lblPayments->setObjectName(QStringLiteral("lblPayments"));
    lblPayments->setContentsMargins(6, 4, 6, 4);
    grdPayments = new TNextGrid(pnlData);
    grdPayments->setObjectName(QStringLiteral("grdPayments"));
    KvAddGridColumns(grdPayments, kPaymentColumns);
    pnlPageCtrl = new KvPnlPageCtl(pnlData);
    pnlPageCtrl->setObjectName(QStringLiteral("pnlPageCtrl"));
    pnlPageCtrl->setShowCnt(20);
    connect(pnlPageCtrl, &KvPnlPageCtl::OnButtonLick, this, [this] {
        QString cause;
        if (KvGetDataQueryRecord(FPayments, grdPayments, pnlPageCtrl, cause) < 0)
            KvMessageError(KvText::GridFillError, cause);
    });
}

void TfrmFallImpact::appendBatch(TKvXMLDoc &doc) const
{
    if (FBatch.FileName.isEmpty()) {
        doc.AppendChildNode(KvSection::Body, C::SerialNo, FBatch.SerialNo);
        doc.AppendChildNode(KvSection::Body, C::TrAcdt, FBatch.TradeDate);
        return;
    }
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("file_flag"), QStringLiteral("1"));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FileName, FBatch.FileName);
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FieldNum, QString::number(FBatch.FieldCount));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::RecordNum, QString::number(FBatch.RecordCount));
}

int TfrmFallImpact::QueryData(QString &ErrorText, QString &ErrorCause)
{
    KvExchangeSteps steps;
    steps.TradeCode = C::Trade;
    steps.WaitText = QStringLiteral("正在分析规则批次对近期支付的影响, 请稍候...");
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, C::QryType, C::QrySummary);
        appendBatch(doc);
    };
    steps.Answer = [this](TKvXMLDoc &doc, TKvStrQuery &rows, QString &, QString &) {
        FSummary = rows;
        const auto body = [&doc](const QString &name) { return doc.GetChildNodeText(KvSection::Body, name); };
        FScopeText = QStringLiteral("近%1天（%2至%3）的%4笔支付")
                         .arg(body(C::Days), body(C::StartDate), body(C::EndDate), body(C::PaymentCount));
        return 0;
    };
    const int result = KvRunExchange(FXMLDoc, FStrQuery, steps, ErrorText, ErrorCause);
    if (result < 0)
        return result;
    const QString batch = FBatch.FileName.isEmpty()
        ? QStringLiteral("规则批次 %1（%2）").arg(FBatch.SerialNo, FBatch.TradeDate)
        : QStringLiteral("待提交的%1条规则").arg(FBatch.RecordCount);
    lblBatch->setText(batch + QStringLiteral("：") + FScopeText);
    showSummary();
    showChart();
    FPayments.Clear();
    grdPayments->ClearRows();
    pnlPageCtrl->SetTotalCnt(0);
    return 0;
}

void TfrmFallImpact::showSummary()
{
    const QString group = cbbGroupType->Value();
    colGroupName->setHeader(group == C::ByCompany ? QStringLiteral("企业") : QStringLiteral("落地机构"));
    colGroupCode->setHeader(group == C::ByCompany ? QStringLiteral("企业代码") : QStringLiteral("机构代码"));
    grdSummary->ClearRows();
    const TNxCustomColumn *copied[] = {colGroupCode, colGroupName, colCurrCode, colNewCnt,  colNewAmt,
                                       colGoneCnt,   colGoneAmt,   colMovedCnt, colMovedAmt};
    for (int r = 1; r <= FSummary.RecordCount(); ++r) {
        if (FSummary.GetFieldValue(QStringLiteral("GROUP_TYPE"), r) != group)
            continue;
        const int row = grdSummary->AddRow();
        for (const TNxCustomColumn *column : copied)
            grdSummary->SetCell(column, row, FSummary.GetFieldValue(column->FieldName(), r));
        grdSummary->SetCell(colCurrName, row, currencyName(grdSummary->Cell(colCurrCode, row)));
    }
    grdSummary->CalculateFooter();
}

void TfrmFallImpact::showChart()
{
    // Counts, not amounts: the amounts of different currencies do not add up.
    std::map<QString, std::pair<double, double>> byOrganisation; // name -> newly, no longer
    for (int r = 1; r <= FSummary.RecordCount(); ++r) {
        if (FSummary.GetFieldValue(QStringLiteral("GROUP_TYPE"), r) != C::ByOrganisation)
            continue;
        auto &counts = byOrganisation[FSummary.GetFieldValue(QStringLiteral("GROUP_NAME"), r)];
        counts.first += FSummary.GetFieldValue(QStringLiteral("NEW_CNT"), r).toDouble();
        counts.second += FSummary.GetFieldValue(QStringLiteral("GONE_CNT"), r).toDouble();
    }
    auto *newly = new QBarSet(QStringLiteral("新增落地"));
    auto *gone = new QBarSet(QStringLiteral("不再落地"));
    QStringList organisations;
    for (const auto &[name, counts] : byOrganisation) {
        organisations << name;
        *newly << counts.first;
        *gone << counts.second;
    }
    auto *series = new QBarSeries;
    series->append(newly);
    series->append(gone);
    KvShowOversightChart(chart(), QStringLiteral("各落地机构新增落地与不再落地笔数"), organisations, {series}, {});
}

void TfrmFallImpact::cbbGroupTypeChange()
{
    showSummary();
}

void TfrmFallImpact::grdSummaryDblClick()
{
    const int row = grdSummary->SelectedRow();
    if (row < 0 || row >= grdSummary->RowCount())
        return;
    const TNxCustomColumn *column = grdSummary->Column(grdSummary->currentIndex().column());
    QString text, cause;
    if (QueryPayments(row, column, text, cause) < 0)
        KvMessageError(text, cause);
}

int TfrmFallImpact::QueryPayments(int row, const TNxCustomColumn *column, QString &ErrorText, QString &ErrorCause)
{
    QString change;
    if (column == colNewCnt || column == colNewAmt)
        change = C::NewlyLanding;
    else if (column == colGoneCnt || column == colGoneAmt)
        change = C::NoLongerLanding;
    else if (column == colMovedCnt || column == colMovedAmt)
        change = C::LandsOtherwise;
    const QString group = cbbGroupType->Value();
    const QString code = grdSummary->Cell(colGroupCode, row);
    const QString currency = grdSummary->Cell(colCurrCode, row);

    KvExchangeSteps steps;
    steps.TradeCode = C::Trade;
    steps.Body = [&](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, C::QryType, C::QryPayments);
        appendBatch(doc);
        doc.AppendChildNode(KvSection::Body, C::GroupType, group);
        doc.AppendChildNode(KvSection::Body, C::GroupCode, code);
        doc.AppendChildNode(KvSection::Body, C::CurCode, currency);
        doc.AppendChildNode(KvSection::Body, C::ChangeType, change);
    };
    steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &rows, QString &text, QString &cause) {
        FPayments = rows;
        for (int r = 1; r <= FPayments.RecordCount(); ++r)
            FPayments.UpdateFieldValue(QStringLiteral("CHANGE_NAME"), r,
                                       changeName(FPayments.GetFieldValue(QStringLiteral("CHANGE_TYPE"), r)));
        pnlPageCtrl->SetTotalCnt(FPayments.RecordCount());
        if (KvGetDataQueryRecord(FPayments, grdPayments, pnlPageCtrl, cause) < 0) {
            text = KvText::GridFillError;
            return -1;
        }
        return 0;
    };
    const int result = KvRunExchange(FXMLDoc, FStrQuery, steps, ErrorText, ErrorCause);
    if (result == 0)
        lblPayments->setText(
            QStringLiteral("%1 %2 %3：%4，共%5笔")
                .arg(grdSummary->Cell(colGroupName, row), code, currencyName(currency), changeName(change))
                .arg(FPayments.RecordCount()));
    return result;
}

void TfrmFallImpact::ExecQueryClick()
{
    TfrmModuleBase::ExecQueryClick();
    QueryButtonFlow();
}

TNextGrid *TfrmFallImpact::reportGrid() const
{
    return grdPayments->hasFocus() && grdPayments->RowCount() > 0 ? grdPayments : grdSummary;
}

void TfrmFallImpact::ExecPrintClick()
{
    TfrmModuleBase::ExecPrintClick();
    TNextGrid *grid = reportGrid();
    if (grid->RowCount() == 0) {
        KvMessageInformation(QStringLiteral("没有记录需要打印！"), 0, false);
        return;
    }
    TModuleInfo report;
    report.FuncCode = FModuleInfo.FuncCode;
    report.ModuleName = windowTitle();
    report.Reserved2 = FModuleInfo.Reserved2;
    const TRepVariables variables = {
        {QStringLiteral("lblBatch"), lblBatch->text()},
        {QStringLiteral("cbbGroupType"), cbbGroupType->currentText()},
        {QStringLiteral("lblPayments"), grid == grdPayments ? lblPayments->text() : QString()},
    };
    KvPrintSimpleReport(report, variables, grid, 1, 1);
}

void TfrmFallImpact::ExecExportClick()
{
    TfrmModuleBase::ExecExportClick();
    QString text, cause;
    if (KvExportDataGridToFile(reportGrid(), text, cause, QString(), windowTitle(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}
