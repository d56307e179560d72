#pragma once

// The impact of a rule batch: what the batch would change in the landing of the payments of
// the last days, as the server's landing engine decides it under the rules in force and under
// the rules as the batch would leave them. Opened from the rule list (影响分析) in a window of
// its own beside the list, so that the approver reads both: a summary per landing organisation
// or company and currency, a bar chart of newly landing and no longer landing payments per
// organisation, and the payments behind a summary cell on double-click, 20 to a page, each page
// read from the server.

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QString>

#include <utility>

class KvPnlPageCtl;
class QChart;
class QChartView;
class QLabel;
class TNextGrid;
class TNxCustomColumn;
class TRzComboBox;
class TRzPanel;

class LANDVET_EXPORT TfrmFallImpact : public TfrmModuleBase
{
    Q_OBJECT
public:
    // The batch analysed: a waiting one by its serial, or the pending rows of the maker's
    // screen as the rule data file in the temporary folder (deleted with the window).
    struct Batch
    {
        QString SerialNo;
        QString TradeDate;
        QString FileName; // bare name; set for pending rows
        int FieldCount = 0;
        int RecordCount = 0;
    };

    TfrmFallImpact(const TModuleInfo &info, const Batch &batch, QWidget *parent);
    ~TfrmFallImpact() override;

    // ---- controls ---------------------------------------------------------------------------
    TRzPanel *pnlCondition = nullptr;
    QLabel *lblBatch = nullptr;          // what batch, which days, how many payments
    TRzComboBox *cbbGroupType = nullptr; // 按落地机构 / 按企业 / 全部
    TNextGrid *grdSummary = nullptr;
    TNxCustomColumn *colGroupCode = nullptr;
    TNxCustomColumn *colGroupName = nullptr;
    TNxCustomColumn *colCurrCode = nullptr;
    TNxCustomColumn *colCurrName = nullptr;
    TNxCustomColumn *colNewCnt = nullptr;
    TNxCustomColumn *colNewAmt = nullptr;
    TNxCustomColumn *colGoneCnt = nullptr;
    TNxCustomColumn *colGoneAmt = nullptr;
    TNxCustomColumn *colOrganCnt = nullptr; // lands at another organisation
    TNxCustomColumn *colOrganAmt = nullptr;
    TNxCustomColumn *colDecidersCnt = nullptr; // same organisation, other mode, count or tellers
    TNxCustomColumn *colDecidersAmt = nullptr;
    QChartView *chtLanding = nullptr; // newly / no longer landing per organisation
    QLabel *lblPayments = nullptr;    // which cell the payments below belong to
    TNextGrid *grdPayments = nullptr;
    KvPnlPageCtl *pnlPageCtrl = nullptr;

    QChart *chart() const;

    // ---- operations -------------------------------------------------------------------------
    // The summary of the batch (at start-up and on the query button).
    int QueryData(QString &ErrorText, QString &ErrorCause) override;
    // The payments behind the summary cell at `row`, `column`: its group, currency and the
    // change the column counts (every change for the group and currency columns); their
    // first page.
    int QueryPayments(int row, const TNxCustomColumn *column, QString &ErrorText, QString &ErrorCause);
    // The page of those payments the paging panel is at.
    int QueryPaymentsPage(QString &ErrorText, QString &ErrorCause);
    void grdSummaryDblClick();
    void cbbGroupTypeChange();
    void ExecQueryClick() override;
    void ExecPrintClick() override;
    void ExecExportClick() override;

protected:
    KvStartupTable StartupTable() const override;

private:
    void buildConditions();
    void buildSummary();
    void buildPayments();
    // The request's batch: the serial, or the data file travelling with it.
    void appendBatch(TKvXMLDoc &doc) const;
    // The summary rows of the chosen grouping into the grid, the organisations into the chart.
    void showSummary();
    void showChart();
    std::pair<TNxCustomColumn *, TNxCustomColumn *> changeColumns(const QString &change) const;
    // The grid printed and exported: the payments when they have the focus, else the summary.
    TNextGrid *reportGrid() const;

    // The summary cell whose payments are shown.
    struct Cell
    {
        QString GroupBy, Code, Currency, Change;
    };

    Batch FBatch;
    TKvStrQuery FSummary; // every row of the last summary, all groupings
    Cell FCell;
};
