#pragma once

// Landing statistics: per landing organisation and day or month, the tasks landed, passed,
// refused, expired and withdrawn, the median and 90th percentile of the time from landing to
// completion, and the busiest tellers, as the server counts them. A table and a chart (bars
// per outcome, a line for the waiting time), printed and exported as every list is. Query
// only; the server's trade decides who may see which organisations.

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class QChart;
class QChartView;
class TNextGrid;
class TNxCustomColumn;
class TRzButtonEdit;
class TRzComboBox;
class TRzDateEdit;
class TRzPanel;

class LANDVET_EXPORT TfrmFallLandingStat : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallLandingStat(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallLandingStat() override;

    // ---- controls ---------------------------------------------------------------------------
    TRzPanel *pnlCondition = nullptr;
    TRzButtonEdit *edtOrganName = nullptr; // the landing organisation; empty code: all
    TRzDateEdit *dteStartDate = nullptr;
    TRzDateEdit *dteEndDate = nullptr;
    TRzComboBox *cbbPeriod = nullptr; // 按日 / 按月
    TNextGrid *grdList = nullptr;
    TNxCustomColumn *colOrgCode = nullptr;
    TNxCustomColumn *colOrgName = nullptr;
    TNxCustomColumn *colPeriod = nullptr;
    TNxCustomColumn *colLanded = nullptr;
    TNxCustomColumn *colPassed = nullptr;
    TNxCustomColumn *colRefused = nullptr;
    TNxCustomColumn *colExpired = nullptr;
    TNxCustomColumn *colWithdrawn = nullptr;
    TNxCustomColumn *colWaiting = nullptr;
    TNxCustomColumn *colMedian = nullptr;
    TNxCustomColumn *colP90 = nullptr;
    TNxCustomColumn *colTellers = nullptr;
    QChartView *chtStat = nullptr;

    QChart *chart() const;

    bool CheckCondition() override;
    // The busiest tellers, then the counts and times beside them: two exchanges.
    int QueryData(QString &text, QString &cause) override;
    void ExecQueryClick() override;
    void ExecPrintClick() override;
    void ExecExportClick() override;

protected:
    KvStartupTable StartupTable() const override;
    QString TradeCodeOfQuery() const override;
    void AppendQueryFields(TKvXMLDoc &doc) override;
    int ReadQueryAnswer(QString &text, QString &cause) override;

private:
    void buildConditions();
    // The conditions, for the counts ("0") or the tellers ("1"), one page of the most rows.
    void appendConditions(TKvXMLDoc &doc, const QString &rows) const;
    // Keeps a notice when the server holds more rows than came.
    void noteTruncated(const QString &what, TKvXMLDoc &doc, int received);
    // Bars per outcome and lines of the waiting time over the periods of one organisation:
    // the selected row's, else the first row's (medians of organisations do not add up).
    void showChart();
    QString FChartOrgCode;
    QHash<QString, QString> FTellers; // organisation|period -> "郑柜员 T101(6)，…"
    QStringList FTruncated;
};

// The statistics screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallLandingStat> frmFallLandingStat;

extern "C" LANDVET_EXPORT int LoadFallLandingStat(const TModuleInfo &info, TActionKind kind);
