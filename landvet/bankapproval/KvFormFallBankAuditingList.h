#pragma once

// The bank's list of landing-approval tasks. Opened for new work (function code "100325") it
// lists the payments waiting for the teller's decision and opens the processing screen for
// one of them; opened as a query ("100329") it lists the decisions taken at the teller's
// landing organisation and shows the one selected, and for a supervisor who decides no task
// the tasks waiting at its organisation, opening the reassignment screen ("100343") on one. Both query trade "100329" and page the
// answer 20 rows at a time; a task the processing screen reports as decided leaves the grid
// at once (window message 0x07F2 through gFallTaskHandle).

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class KvPnlPageCtl;
class TKvCodeSelect;
class TNextGrid;
class TNxCustomColumn;
class TRzButtonEdit;
class TRzDateEdit;
class TRzEdit;
class TRzNumericEdit;
class TsPanel;

class LANDVET_EXPORT TfrmFallBankAuditingList : public TfrmDockModuleBase
{
    Q_OBJECT
public:
    TfrmFallBankAuditingList(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallBankAuditingList() override;

    // ---- conditions --------------------------------------------------------------------------
    TsPanel *pnlCondition = nullptr;
    TRzButtonEdit *edtCorpName = nullptr; // shows the company's name, keeps its code
    TRzEdit *edtSerialNo = nullptr;
    TRzDateEdit *dteStartDate = nullptr;
    TRzDateEdit *dteEndDate = nullptr;
    TKvCodeSelect *edtTradeCode = nullptr;
    TRzNumericEdit *edtStartAmount = nullptr;
    TRzNumericEdit *edtEndAmount = nullptr;

    // ---- paging panel and grid -----------------------------------------------------------------
    KvPnlPageCtl *pnlPageCtrl = nullptr;
    TNextGrid *grdList = nullptr;
    TNxCustomColumn *colFlowOrderNo = nullptr;
    TNxCustomColumn *colFlowSubOrderNo = nullptr;
    TNxCustomColumn *colSerialNo = nullptr;
    TNxCustomColumn *colTradeDate = nullptr;
    TNxCustomColumn *colTradeTime = nullptr;
    TNxCustomColumn *colDealSerialNo = nullptr;
    TNxCustomColumn *colDealCorpNo = nullptr;
    TNxCustomColumn *colDealReqNo = nullptr;
    TNxCustomColumn *colDealName = nullptr;
    TNxCustomColumn *colDealTime = nullptr;
    TNxCustomColumn *colDealFlagCode = nullptr;
    TNxCustomColumn *colDealFlagName = nullptr;
    TNxCustomColumn *colMessage = nullptr;
    TNxCustomColumn *colStatCode = nullptr;
    TNxCustomColumn *colStatName = nullptr;
    TNxCustomColumn *colTradeCode = nullptr;
    TNxCustomColumn *colTradeName = nullptr;
    TNxCustomColumn *colCorpCode = nullptr;
    TNxCustomColumn *colCorpName = nullptr;
    TNxCustomColumn *colAccNo = nullptr;
    TNxCustomColumn *colCurrCode = nullptr;
    TNxCustomColumn *colCurrName = nullptr;
    TNxCustomColumn *colAccName = nullptr;
    TNxCustomColumn *colCrDrFlagCode = nullptr;
    TNxCustomColumn *colCrDrFlag = nullptr;
    TNxCustomColumn *colAmount = nullptr;
    TNxCustomColumn *colChargeAmount = nullptr;
    TNxCustomColumn *colOppAccNo = nullptr;
    TNxCustomColumn *colOppCurrCode = nullptr;
    TNxCustomColumn *colOppCurrName = nullptr;
    TNxCustomColumn *colOppAccName = nullptr;
    TNxCustomColumn *colPurpose = nullptr;
    TNxCustomColumn *colPostScript = nullptr;
    TNxCustomColumn *colReqNo = nullptr;

    // ---- state -----------------------------------------------------------------------------
    // A supervisor's query: the tasks waiting at its organisation, each to be reassigned.
    const bool FReassigns;
    // Organisation of the company in the condition: the user's own for a company user, the
    // chosen company's after a selection, empty for all companies.
    QString FOrgCode;
    // The selected row packed as a task record (or its decision's record); the screens this
    // list opens get its address, valid while the list exists.
    TTradeSerialInfo FDataRecord;
    // The host keeps the user's column layout under this key and the grid's name.
    QString GridSettingsKey() const { return FGridKey; }

    // ---- operations ------------------------------------------------------------------------
    QString Init() override;
    void ExecQueryClick() override;
    void ExecAddClick() override; // "落地处理" (or "改派"): opens the processing (or reassignment) screen on the task
    void ExecEditClick() override; // "详情": shows the decision from its screen data file
    void ExecFlowClick() override; // the flow button (tbnFlowClick)
    void ExecPrintClick() override;
    void ExecExportClick() override;
    void ExecDisplayClick() override;
    void WMUpdateFallTaskRecord(const TTradeSerialInfo *record) override;

    bool CheckCondition() override;
    int LoadTradeCodeList(QString &text, QString &cause);
    int PackRecord();
    int PackDealRecord();
    int DownLoadDataFile(QString &text);

    void tbnFlowClick();
    void pnlPageCtrlButtonLick();
    void edtCorpNameAltBtnClick(); // find a company
    void edtCorpNameButtonClick(); // back to all companies
    void grdListDblClick();

protected:
    KvStartupTable StartupTable() const override;
    QString StartupSteps(const KvStartup &setup) override;
    QString TradeCodeOfQuery() const override { return QStringLiteral("100329"); }
    void AppendQueryFields(TKvXMLDoc &doc) override;
    int ReadQueryAnswer(QString &text, QString &cause) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Waiting tasks rather than decisions taken.
    bool ListsWaiting() const;
    void BuildConditions();
    void BuildGrid();
    void ResetTradeCodes(bool reload);
    bool PackRow(bool deal);

    QString FGridKey;
    bool FColumnsLoaded = false;
};

// The task list opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallBankAuditingList> frmFallBankAuditingList;

// Creates the task list and shows it docked: 0, or -1 after an error box.
extern "C" LANDVET_EXPORT int LoadFallBankAuditingList(const TModuleInfo &info, TActionKind kind);
