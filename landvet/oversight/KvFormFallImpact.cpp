// The impact window of a rule batch: its summary, chart and payments, each read from the
// server's impact trade, and their print and export.
#include "KvFormFallImpact.h"

#include "KvExchange.h"
#include "KvOversightChart.h"
#include "KvOversightContract.h"
#include "KvPnlPageCtl.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "TKvStrQuery.h"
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

#include <QHash>

#include <map>
#include <utility>

namespace {
namespace O = KvOversightContract;
namespace C = KvOversightContract::Impact;
namespace Kind = KvOversightContract::Impact::ChangeKind;
using F = TfrmFallImpact;
using K = TNxCustomColumn::Kind;
using B = KvButton;

// Payment rows per page. It goes to the server as the page size and is set as the panel's show
// count on every answer.
constexpr int kPageRows = 20;

// A single query-mode entry. It hides the edit, approval and other action buttons, shows Export,
// and queries at start so the summary loads when the window opens.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "FallAuditingRoleImpact",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Import | B::Abort | B::Voucher | B::Flow | B::Display,
     .Shown = B::Export,
     .QueryAtStart = true},
};

const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kSum = TNxCustomColumn::FooterType::Sum;
// Only the count columns total in the footer, because amounts in different currencies do not add
// up. The count and amount columns have no field name because showSummary fills them itself. The
// currency code column is never shown but is read when a cell is double-clicked.
const KvGridColumn<F> kSummaryColumns[] = {
    {&F::colGroupCode, "colGroupCode", K::Text, "机构代码", "code", KvShown::Yes, 70},
    {&F::colGroupName, "colGroupName", K::Text, "落地机构", "name", KvShown::Yes, 130},
    {&F::colCurrCode, "colCurrCode", K::Text, "币种代码", "cur_code", KvShown::Never, 0},
    {&F::colCurrName, "colCurrName", K::Text, "币种", "cur_name", KvShown::Yes, 50},
    {&F::colNewCnt, "colNewCnt", K::Number, "新增落地笔数", "", KvShown::Yes, 85, nullptr, "0", kRight, kSum},
    {&F::colNewAmt, "colNewAmt", K::Number, "新增落地金额", "", KvShown::Yes, 105, nullptr, ",0.00", kRight},
    {&F::colGoneCnt, "colGoneCnt", K::Number, "不再落地笔数", "", KvShown::Yes, 85, nullptr, "0", kRight, kSum},
    {&F::colGoneAmt, "colGoneAmt", K::Number, "不再落地金额", "", KvShown::Yes, 105, nullptr, ",0.00", kRight},
    {&F::colOrganCnt, "colOrganCnt", K::Number, "改变机构笔数", "", KvShown::Yes, 85, nullptr, "0", kRight, kSum},
    {&F::colOrganAmt, "colOrganAmt", K::Number, "改变机构金额", "", KvShown::Yes, 105, nullptr, ",0.00", kRight},
    {&F::colDecidersCnt, "colDecidersCnt", K::Number, "改变审批人笔数", "", KvShown::Yes, 95, nullptr, "0", kRight,
     kSum},
    {&F::colDecidersAmt, "colDecidersAmt", K::Number, "改变审批人金额", "", KvShown::Yes, 105, nullptr, ",0.00",
     kRight},
};

// CHANGE_NAME, OLD_USERS and NEW_USERS are not in the server's rows; QueryPaymentsPage writes them
// into each row before the grid is filled.
const KvColumnSpec kPaymentColumns[] = {
    {"colPaySerialNo", K::Text, "流水号", "SERIAL_NO", KvShown::Yes, 110},
    {"colPayDate", K::Text, "交易日期", "TR_ACDT", KvShown::Yes, 80},
    {"colPayChange", K::Text, "变化", "CHANGE_NAME", KvShown::Yes, 100},
    {"colPayCorpName", K::Text, "企业", "CORP_CN_NAME", KvShown::Yes, 150},
    {"colPayTradeName", K::Text, "交易", "TR_NAME", KvShown::Yes, 90},
    {"colPayAccNo", K::Text, "账号", "ACNO", KvShown::Yes, 120},
    {"colPayCurrName", K::Text, "币种", "CUR_CODE", KvShown::Yes, 60, "12"},
    {"colPayAmount", K::Number, "金额", "AMT", KvShown::Yes, 120, nullptr, ",0.00", kRight},
    {"colPayOldOrgan", K::Text, "现落地机构", "old_luodi_orgname", KvShown::Yes, 130},
    {"colPayOldUsers", K::Text, "现柜员", "OLD_USERS", KvShown::Yes, 110},
    {"colPayNewOrgan", K::Text, "批次后落地机构", "new_luodi_orgname", KvShown::Yes, 130},
    {"colPayNewUsers", K::Text, "批次后柜员", "NEW_USERS", KvShown::Yes, 110},
    {"colPayOldReason", K::Text, "现落地原因", "old_reason", KvShown::Hidden, 200},
    {"colPayNewReason", K::Text, "批次后落地原因", "new_reason", KvShown::Yes, 260},
};

// Any other value, including the empty change of a double-clicked code, name or currency cell,
// reads "全部变化".
QString changeName(const QString &change)
{
    if (change == Kind::NewlyLands)
        return QStringLiteral("新增落地");
    if (change == Kind::NoLongerLands)
        return QStringLiteral("不再落地");
    if (change == Kind::OtherOrganisation)
        return QStringLiteral("改变落地机构");
    if (change == Kind::OtherDeciders)
        return QStringLiteral("改变审批人");
    return QStringLiteral("全部变化");
}

// The tellers named for a payment's landing, "T101,T102".
QString tellers(const TKvStrQuery &rows, const QString &prefix, int row)
{
    // With prefix "new_" this reads new_auth_userno1 to new_auth_userno3 and skips empty ones. No
    // tellers gives an empty text.
    QStringList named;
    for (const char *field : {"auth_userno1", "auth_userno2", "auth_userno3"}) {
        const QString teller = rows.GetFieldValue(prefix + QLatin1String(field), row);
        if (!teller.isEmpty())
            named << teller;
    }
    return named.join(QLatin1Char(','));
}
} // namespace

// The window is separate and is deleted when closed, which runs the destructor and removes a
// pending batch's file.
TfrmFallImpact::TfrmFallImpact(const TModuleInfo &info, const Batch &batch, QWidget *parent)
    : TfrmModuleBase(info, KvActionKind::Query, parent), FBatch(batch)
{
    setObjectName(QStringLiteral("frmFallImpact"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("落地规则影响分析"));
    resize(1280, 760);

    // Each build step creates the member that the next addWidget uses, so a step must come before
    // the widgets it creates are placed. The summary and chart share the upper pane 3:2, and the
    // payments grid takes the lower pane's spare height.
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
    // A batch of rules not yet submitted arrives as a temporary file. It is removed with the
    // window; a batch named by serial number has no file.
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

// The count and amount columns of a change kind.
std::pair<TNxCustomColumn *, TNxCustomColumn *> TfrmFallImpact::changeColumns(const QString &change) const
{
    // An unknown kind gives two nulls. showSummary skips such rows, and QueryPayments never
    // matches a column against them.
    if (change == Kind::NewlyLands)
        return {colNewCnt, colNewAmt};
    if (change == Kind::NoLongerLands)
        return {colGoneCnt, colGoneAmt};
    if (change == Kind::OtherOrganisation)
        return {colOrganCnt, colOrganAmt};
    if (change == Kind::OtherDeciders)
        return {colDecidersCnt, colDecidersAmt};
    return {nullptr, nullptr};
}

void TfrmFallImpact::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setFixedHeight(40);
    const KvControlPlacer place(pnlCondition, {.Height = 24});
    cbbGroupType = place.add<TRzComboBox>("cbbGroupType", QStringLiteral("汇总方式："), 75, 8, 120);
    // The values are the grouping keys that the summary rows carry. Changing the choice only
    // regroups the rows already read, without a new request.
    cbbGroupType->AddItemValue(QStringLiteral("按落地机构"), C::GroupOrganisation);
    cbbGroupType->AddItemValue(QStringLiteral("按企业"), C::GroupCompany);
    cbbGroupType->AddItemValue(QStringLiteral("全部"), C::GroupAll);
    cbbGroupType->setItemIndex(0);
    connect(cbbGroupType, &TRzComboBox::OnChange, this, &F::cbbGroupTypeChange);
    lblBatch = new QLabel(pnlCondition);
    lblBatch->setObjectName(QStringLiteral("lblBatch"));
    // Placed at a fixed position to the right of the grouping list.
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
    // The label stands above the payments grid.
    lblPayments = new QLabel(QStringLiteral("双击汇总表的单元格，查看其中的支付"), pnlData);
    lblPayments->setObjectName(QStringLiteral("lblPayments"));
    lblPayments->setContentsMargins(6, 4, 6, 4);
    grdPayments = new TNextGrid(pnlData);
    grdPayments->setObjectName(QStringLiteral("grdPayments"));
    KvAddGridColumns(grdPayments, kPaymentColumns);
    pnlPageCtrl = new KvPnlPageCtl(pnlData);
    pnlPageCtrl->setObjectName(QStringLiteral("pnlPageCtrl"));
    // This matches kPageRows, which every answer sets again.
    pnlPageCtrl->setShowCnt(20);
    // A page button asks the server again for the cell last double-clicked, at the panel's new
    // page. A failure is shown in a message box.
    connect(pnlPageCtrl, &KvPnlPageCtl::OnButtonLick, this, [this] {
        QString text, cause;
        if (const int result = QueryPaymentsPage(text, cause); result < 0)
            KvMessageExchangeFailure(result, text, cause);
    });
}

void TfrmFallImpact::appendBatch(TKvXMLDoc &doc) const
{
    // Serial number and trade date are always sent. A pending batch also sets file_flag "1" in the
    // head and names its file with field and record counts, so the server analyses the rules in
    // that file.
    doc.AppendChildNode(KvSection::Body, C::SerialNo, FBatch.SerialNo);
    doc.AppendChildNode(KvSection::Body, C::TrAcdt, FBatch.TradeDate);
    if (FBatch.FileName.isEmpty())
        return;
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("file_flag"), QStringLiteral("1"));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FileName, FBatch.FileName);
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FieldNum, QString::number(FBatch.FieldCount));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::RecordNum, QString::number(FBatch.RecordCount));
}

int TfrmFallImpact::QueryData(QString &ErrorText, QString &ErrorCause)
{
    // A summary request. The answer keeps its rows in FSummary so the grouping can change without
    // asking again. It also builds the scope text from the answer's body, for example
    // "<from>至<to>的120笔支付中，7笔的落地会改变".
    QString scope;
    KvExchangeSteps steps;
    steps.TradeCode = C::Code;
    steps.WaitText = QStringLiteral("正在分析规则批次对近期支付的影响, 请稍候...");
    steps.Cancellable = true;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, O::QryType, O::Summary);
        appendBatch(doc);
    };
    steps.Answer = [this, &scope](TKvXMLDoc &doc, TKvStrQuery &rows, QString &, QString &) {
        FSummary = rows;
        const auto body = [&doc](const QString &name) { return doc.GetChildNodeText(KvSection::Body, name); };
        scope = QStringLiteral("%1至%2的%3笔支付中，%4笔的落地会改变")
                    .arg(body(C::FromDate), body(C::ToDate), body(C::PaymentCnt), body(C::ChangedCnt));
        return 0;
    };
    const int result = KvRunExchange(FXMLDoc, FStrQuery, steps, ErrorText, ErrorCause);
    // On failure the label, summary, chart and payments stay as they were.
    if (result < 0)
        return result;
    // The batch is named by serial number and date, or by the count of pending rules when it came
    // as a file.
    const QString batch = FBatch.FileName.isEmpty()
        ? QStringLiteral("规则批次 %1（%2）").arg(FBatch.SerialNo, FBatch.TradeDate)
        : QStringLiteral("待提交的%1条规则").arg(FBatch.RecordCount);
    lblBatch->setText(batch + QStringLiteral("：") + scope);
    showSummary();
    showChart();
    // The previous cell's payments belonged to the old summary, so the cell, the payment rows and
    // the page count are cleared.
    FCell = Cell();
    grdPayments->ClearRows();
    pnlPageCtrl->SetTotalCnt(0);
    return 0;
}

void TfrmFallImpact::showSummary()
{
    // Only summary rows of the chosen grouping are shown. The code and name headers follow it.
    const QString group = cbbGroupType->Value();
    const bool byCompany = group == C::GroupCompany;
    colGroupName->setHeader(byCompany ? QStringLiteral("企业") : QStringLiteral("落地机构"));
    colGroupCode->setHeader(byCompany ? QStringLiteral("企业代码") : QStringLiteral("机构代码"));
    grdSummary->ClearRows();
    // One summary row per group and currency in the server's order, its changes side by side.
    QHash<QString, int> rowOf;
    for (int r = 1; r <= FSummary.RecordCount(); ++r) {
        const auto field = [&](const QString &name) { return FSummary.GetFieldValue(name, r); };
        if (field(C::GroupBy) != group)
            continue;
        const auto [count, amount] = changeColumns(field(QStringLiteral("change")));
        if (!count)
            continue;
        // The key joins code and currency, so a group with payments in two currencies gets two
        // rows. For example, (A, CNY, new, 3, 300) and (A, CNY, gone, 1, 50) make one row with
        // 3/300 and 1/50 and zeros elsewhere.
        const QString key = field(QStringLiteral("code")) + QLatin1Char('|') + field(C::CurCode);
        auto found = rowOf.constFind(key);
        if (found == rowOf.constEnd()) {
            const int row = grdSummary->AddRow();
            grdSummary->SetCell(colGroupCode, row, field(QStringLiteral("code")));
            grdSummary->SetCell(colGroupName, row,
                                group == C::GroupAll ? QStringLiteral("全部") : field(QStringLiteral("name")));
            grdSummary->SetCell(colCurrCode, row, field(C::CurCode));
            grdSummary->SetCell(colCurrName, row, field(QStringLiteral("cur_name")));
            // Every count and amount starts at zero, so a kind with no server row still shows 0
            // and 0.00.
            for (TNxCustomColumn *column : {colNewCnt, colGoneCnt, colOrganCnt, colDecidersCnt})
                grdSummary->SetCell(column, row, QStringLiteral("0"));
            for (TNxCustomColumn *column : {colNewAmt, colGoneAmt, colOrganAmt, colDecidersAmt})
                grdSummary->SetCell(column, row, QStringLiteral("0.00"));
            found = rowOf.insert(key, row);
        }
        grdSummary->SetCell(count, *found, field(QStringLiteral("cnt")));
        grdSummary->SetCell(amount, *found, field(QStringLiteral("amt")));
    }
    // This totals only the count columns, the ones that have a footer sum.
    grdSummary->CalculateFooter();
}

void TfrmFallImpact::showChart()
{
    // Counts, not amounts: the amounts of different currencies do not add up.
    std::map<QString, std::pair<double, double>> byOrganisation; // name -> newly, no longer
    // The chart always uses the organisation grouping, whatever the list shows. It counts only
    // newly and no longer landing payments, adding each organisation's counts over its currencies.
    // For example, B with 2 new in CNY and 1 new in USD shows 3. std::map puts the organisations
    // in name order.
    for (int r = 1; r <= FSummary.RecordCount(); ++r) {
        const auto field = [&](const QString &name) { return FSummary.GetFieldValue(name, r); };
        const QString change = field(QStringLiteral("change"));
        if (field(C::GroupBy) != C::GroupOrganisation || (change != Kind::NewlyLands && change != Kind::NoLongerLands))
            continue;
        auto &counts = byOrganisation[field(QStringLiteral("name"))];
        (change == Kind::NewlyLands ? counts.first : counts.second) += field(QStringLiteral("cnt")).toDouble();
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
    // Regroups from FSummary without a request.
    showSummary();
}

void TfrmFallImpact::grdSummaryDblClick()
{
    // Without a selected row nothing is queried.
    const int row = grdSummary->SelectedRow();
    if (row < 0 || row >= grdSummary->RowCount())
        return;
    // The clicked column decides which change kind is asked for.
    const TNxCustomColumn *column = grdSummary->Column(grdSummary->currentIndex().column());
    QString text, cause;
    if (const int result = QueryPayments(row, column, text, cause); result < 0)
        KvMessageExchangeFailure(result, text, cause);
}

int TfrmFallImpact::QueryPayments(int row, const TNxCustomColumn *column, QString &ErrorText, QString &ErrorCause)
{
    // The cell records the grouping, code and currency of the row. The change stays empty when a
    // code, name or currency cell was clicked, which asks for all changes. The total is reset
    // before the first page is asked for, and the label is set only after a success, with the
    // total from the answer.
    FCell = Cell{cbbGroupType->Value(), grdSummary->Cell(colGroupCode, row), grdSummary->Cell(colCurrCode, row), {}};
    for (const QString &change :
         {Kind::NewlyLands, Kind::NoLongerLands, Kind::OtherOrganisation, Kind::OtherDeciders}) {
        const auto [count, amount] = changeColumns(change);
        if (column == count || column == amount)
            FCell.Change = change;
    }
    pnlPageCtrl->SetTotalCnt(0);
    const int result = QueryPaymentsPage(ErrorText, ErrorCause);
    if (result == 0)
        lblPayments->setText(QStringLiteral("%1 %2 %3：%4，共%5笔")
                                 .arg(grdSummary->Cell(colGroupName, row), FCell.Code,
                                      grdSummary->Cell(colCurrName, row), changeName(FCell.Change))
                                 .arg(pnlPageCtrl->TotalCnt()));
    return result;
}

int TfrmFallImpact::QueryPaymentsPage(QString &ErrorText, QString &ErrorCause)
{
    // The page wanted is read before the request and set again once the answer has set the total.
    const int page = pnlPageCtrl->CurrPage();
    KvExchangeSteps steps;
    steps.TradeCode = C::Code;
    // Each page is the analysis run again.
    steps.Cancellable = true;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, O::QryType, O::Details);
        appendBatch(doc);
        // A company's payments are those the analysis narrowed to it; an organisation's those
        // counted at it.
        doc.AppendChildNode(KvSection::Body, C::CorpCode, FCell.GroupBy == C::GroupCompany ? FCell.Code : QString());
        doc.AppendChildNode(KvSection::Body, C::Change, FCell.Change);
        doc.AppendChildNode(KvSection::Body, C::LandingOrgCode,
                            FCell.GroupBy == C::GroupOrganisation ? FCell.Code : QString());
        doc.AppendChildNode(KvSection::Body, C::CurCode, FCell.Currency);
        // The start row comes from the panel's current page.
        doc.AppendChildNode(KvSection::Body, O::StartRow, QString::number(pnlPageCtrl->FirstRow()));
        doc.AppendChildNode(KvSection::Body, O::PageRows, QString::number(kPageRows));
    };
    steps.Answer = [this, page](TKvXMLDoc &doc, TKvStrQuery &rows, QString &text, QString &cause) {
        // The derived columns are written into each row before the grid is filled from the rows.
        for (int r = 1; r <= rows.RecordCount(); ++r) {
            rows.UpdateFieldValue(QStringLiteral("CHANGE_NAME"), r,
                                  changeName(rows.GetFieldValue(QStringLiteral("change"), r)));
            rows.UpdateFieldValue(QStringLiteral("OLD_USERS"), r, tellers(rows, QStringLiteral("old_"), r));
            rows.UpdateFieldValue(QStringLiteral("NEW_USERS"), r, tellers(rows, QStringLiteral("new_"), r));
        }
        // The server pages; the panel counts the pages of what the server holds.
        pnlPageCtrl->setShowCnt(kPageRows);
        pnlPageCtrl->SetTotalCnt(doc.GetChildNodeText(KvSection::Body, O::TotalCnt).toInt());
        pnlPageCtrl->setCurrPage(page);
        // A grid that cannot be filled gives -1 with the grid fill error text and the fill's
        // cause.
        if (KvDataQueryToDataGrid(rows, grdPayments, true, true, cause) < 0) {
            text = KvText::GridFillError;
            return -1;
        }
        return 0;
    };
    return KvRunExchange(FXMLDoc, FStrQuery, steps, ErrorText, ErrorCause);
}

void TfrmFallImpact::ExecQueryClick()
{
    // The base handler runs before the query flow.
    TfrmModuleBase::ExecQueryClick();
    QueryButtonFlow();
}

TNextGrid *TfrmFallImpact::reportGrid() const
{
    // The payments grid is reported only while it has focus and holds rows; otherwise the summary
    // is.
    return grdPayments->hasFocus() && grdPayments->RowCount() > 0 ? grdPayments : grdSummary;
}

void TfrmFallImpact::ExecPrintClick()
{
    TfrmModuleBase::ExecPrintClick();
    TNextGrid *grid = reportGrid();
    // An empty grid gives a message and no report.
    if (grid->RowCount() == 0) {
        KvMessageInformation(QStringLiteral("没有记录需要打印！"), 0, false);
        return;
    }
    // The report takes the function code and Reserved2 of the screen and the window title as its
    // name.
    TModuleInfo report;
    report.FuncCode = FModuleInfo.FuncCode;
    report.ModuleName = windowTitle();
    report.Reserved2 = FModuleInfo.Reserved2;
    // Each under the caption the screen shows it by; the two labels have no caption of their
    // own on screen, where their place says what they are.
    TRepVariables variables = {
        {QStringLiteral("Batch"), lblBatch->text(), QStringLiteral("规则批次")},
        KvControlVariable(QStringLiteral("GroupType"), cbbGroupType, cbbGroupType->currentText()),
    };
    // The payments label is added only when the payments grid is printed.
    if (grid == grdPayments)
        variables << TRepVariable{QStringLiteral("Payments"), lblPayments->text(), QStringLiteral("支付")};
    KvPrintSimpleReport(report, variables, grid, 1, 1);
}

void TfrmFallImpact::ExecExportClick()
{
    TfrmModuleBase::ExecExportClick();
    QString text, cause;
    // The export uses the same grid choice as print. A failure is shown with its text and cause.
    if (KvExportDataGridToFile(reportGrid(), text, cause, QString(), windowTitle(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}
