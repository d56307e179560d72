#pragma once

// The rule list: queries the landing rules, maintains them locally and submits them as one
// batch. Opened by LoadModule for the rule codes.
//
// Its files: KvFormFallAuditingRoleSetList.cpp (controls, start-up, conditions and their
// lookups, the query), KvFormFallAuditingRoleSetListBatch.cpp (rows: add, change, delete and
// the duplicate check; the data file, submission, voucher, print, export, column settings).

#include "KvBaseForms.h"
#include "KvRuleContract.h"
#include "LandvetExport.h"
#include "LandvetInterface.h"

#include <QPointer>

#include <memory>

class KvRuleScope;
class QLabel;
class QLineEdit;
class QToolButton;
class TKvCodeSelect;
class TNextGrid;
class TNxCustomColumn;
class TNxImageColumn;
class TRzButtonEdit;
class TRzComboBox;
class TRzEdit;
class TRzMemo;
class TRzNumericEdit;
class TRzPanel;

// Row marks of the grid's first column: what a row waits to have done to it.
namespace KvRowMark = KvRuleContract::Mark;

class LANDVET_EXPORT TfrmFallAuditingRoleSetList : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallAuditingRoleSetList() override;

    // ---- controls ---------------------------------------------------------------------------
    TRzPanel *pnlCondition = nullptr;
    TRzComboBox *cbbFallType = nullptr;
    TRzButtonEdit *edtOrganName = nullptr;
    TRzButtonEdit *edtCorpName = nullptr;
    TRzEdit *edtAccNo = nullptr;
    TKvCodeSelect *edtAccNo2 = nullptr;
    TRzComboBox *cbbCurrType = nullptr;
    TRzEdit *edtAccName = nullptr;
    TRzEdit *edtTradeCode = nullptr;
    TKvCodeSelect *edtTradeCode2 = nullptr;
    TRzEdit *edtTradeName = nullptr;
    // Hidden holders: the all-items texts, the amount format of the data file, the account rows.
    TRzComboBox *cbbAccNo = nullptr;
    TRzComboBox *cbbTradeCode = nullptr;
    TRzNumericEdit *edtAmount = nullptr;
    TRzMemo *mmoListData = nullptr;

    TNextGrid *grdList = nullptr;
    TNxImageColumn *colControlFlag = nullptr;
    TNxCustomColumn *colFallTypeCode = nullptr;
    TNxCustomColumn *colFallType = nullptr;
    TNxCustomColumn *colOrgCode = nullptr;
    TNxCustomColumn *colOrgName = nullptr;
    TNxCustomColumn *colCorpCode = nullptr;
    TNxCustomColumn *colCorpName = nullptr;
    TNxCustomColumn *colTradeCode = nullptr;
    TNxCustomColumn *colTradeName = nullptr;
    TNxCustomColumn *colTradeAttribute = nullptr;
    TNxCustomColumn *colTransferTypeCode = nullptr;
    TNxCustomColumn *colTransferTypeName = nullptr;
    TNxCustomColumn *colAccNo = nullptr;
    TNxCustomColumn *colCurrCode = nullptr;
    TNxCustomColumn *colCurrName = nullptr;
    TNxCustomColumn *colAccName = nullptr;
    TNxCustomColumn *colAmount = nullptr;
    TNxCustomColumn *colStartAmount = nullptr;
    TNxCustomColumn *colFallOrganCode = nullptr;
    TNxCustomColumn *colFallOrganName = nullptr;
    TNxCustomColumn *colActionModeCode = nullptr;
    TNxCustomColumn *colActionModeName = nullptr;
    TNxCustomColumn *colActionCount = nullptr;
    TNxCustomColumn *colUserCode1 = nullptr;
    TNxCustomColumn *colUserName1 = nullptr;
    TNxCustomColumn *colUserCode2 = nullptr;
    TNxCustomColumn *colUserName2 = nullptr;
    TNxCustomColumn *colUserCode3 = nullptr;
    TNxCustomColumn *colUserName3 = nullptr;
    // Who set the rule: the server's code ("0" the bank, "1" the company) and its text.
    TNxCustomColumn *colSetByCode = nullptr;
    TNxCustomColumn *colSetByName = nullptr;
    // A batch on its way that touches the rule (its serial), and the rule as it is in force
    // (the steps of a batch).
    TNxCustomColumn *colWaitSerialNo = nullptr;
    TNxCustomColumn *colInForce = nullptr;
    TNxCustomColumn *colChange = nullptr; // what the batch makes of the rule, beside colInForce
    // Above the grid: says that the query answered only part of what matches.
    QLabel *lblTruncated = nullptr;

    // ---- state ------------------------------------------------------------------------------
    QString FQueryFlag;            // "1" once the grid holds a query result or a restored batch
    TFallAuditingInfo FDataRecord; // the rule handed to the edit dialog
    QString FGridSettingsKey;      // the column settings of grdList are kept under it

    // ---- conditions (kinds New, Query and Change) -----------------------------------------
    void cbbFallTypeChange();
    void edtOrganNameAltBtnClick();
    void edtOrganNameButtonClick();
    void edtCorpNameAltBtnClick();
    void edtCorpNameButtonClick();
    void edtTradeCode2MatchClick();
    void edtTradeCode2Exit();
    void edtAccNo2MatchClick();
    void edtAccNo2Exit();
    void cbbCurrTypeChange();
    void grdListDblClick();
    // The trade codes and accounts of the chosen company for the condition lists.
    int QueryTradeCode(QString &ErrorText, QString &ErrorCause);
    int QueryAccount(QString &ErrorText, QString &ErrorCause);

    bool CheckCondition() override;
    // Adding and changing rows need a query (or a restored batch) first in kinds New and Change.
    bool CheckCondition1();

    // ---- rows ---------------------------------------------------------------------------------
    // The selected row into FDataRecord; -1 after its own error box.
    int PackRecord();
    // The first row whose eight key codes equal the rule's (exact, case-sensitive, whatever
    // its mark), or -1.
    int FindDuplicateRow(const TFallAuditingInfo &rule) const;
    int RowMark(int row) const; // -1 when the cell is not a number
    // Sets a row's mark once its cells are written. A pending row (added, changed, deleted)
    // keeps its data file line ready from then on, until a cell of the row changes again, so
    // that a batch of any size is saved without encoding it anew.
    void MarkRow(int row, int mark);
    // Deletes the unchanged rows and writes the pending ones to the rule data file in the
    // host's temporary folder. On entry FileName holds the request number; on return the
    // file's bare name. 0, or -1 with ErrorCause.
    int SaveDataToFile(int &FieldCount, int &RecordCount, QString &FileName, QString &ErrorCause);
    // Writes the pending rows, in grid order, to the rule data file `FileName` in the host's
    // temporary folder, leaving the grid as it is. 0, or -1 with ErrorCause.
    int WritePendingRows(const QString &FileName, int &RecordCount, QString &ErrorCause) const;
    bool CheckData() override;

    // Reads from the server the rules in force that the stored batch touches ("100320" by the
    // batch's serial) and shows each beside its row in colInForce; a failure is said there.
    void ShowRulesInForce();

    // ---- impact -------------------------------------------------------------------------------
    // 影响分析: shown where there is a batch to analyse: the maker's pending rows (kinds New and
    // Change) or a stored batch (Check, Approve, View).
    QToolButton *tbnImpact = nullptr;
    // Opens the impact window of the pending rows, or of the stored batch by its serial.
    void ExecImpactClick();

    // ---- toolbar --------------------------------------------------------------------------------
    void ExecQueryClick() override;
    void ExecAddClick() override;
    void ExecEditClick() override;
    void ExecDeleteClick() override;
    void ExecPrintClick() override;
    void ExecExportClick() override;
    void ExecDisplayClick() override;

protected:
    void showEvent(QShowEvent *event) override;
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString StartupSteps(const KvStartup &setup) override;
    QString TradeCodeOfQuery() const override { return QStringLiteral("100320"); }
    void AppendQueryFields(TKvXMLDoc &doc) override;
    int ReadQueryAnswer(QString &text, QString &cause) override;
    int PrepareSubmitRequest(QString &text, QString &cause) override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    void SubmitFollowUp() override;
    QString VoucherTradeCode() const override { return QStringLiteral("100321"); }
    TNextGrid *CreateVoucherGrid() override;

private:
    void buildConditions();
    void buildGrid();
    bool conditionsOpen() const;
    // Of the free-text edit and the list of a field, shows the one in use: the free text open
    // to typing or locked and empty.
    void showFreeTextOrList(QLineEdit *freeText, TKvCodeSelect *list, bool useList, bool open);
    // A company chosen or cleared: its trades, and in the account dimension its accounts.
    void companyChanged();
    void closeConditions();
    void writeRowFromRecord(int row, bool whole);
    // A company user may not change or delete a rule the bank set, nor anyone a rule another
    // batch on its way touches: says so at once and answers true for such a row, leaving it
    // as it is.
    bool refuseMark(int row);
    // A rule whose key is in the grid already: says so, naming it, selects that row and
    // answers true.
    bool refuseDuplicate(const TFallAuditingInfo &rule);
    // "银行", or for the company's own rules "本企业" to a company user and "企业" to the bank.
    QString setByText(const QString &setBy) const;

    // The conditions as a rule's scope: the dimension's rules and the lookup chain.
    std::unique_ptr<KvRuleScope> FScope;
    // Between PrepareSubmitRequest and AppendSubmitFields.
    QString FSubmitFileName;
    int FSubmitRecordCount = 0;
};

// The rule list opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

// Creates the rule list and shows it docked, or prints its voucher only (a view with a print
// flag, then -1). 0 when shown, -1 otherwise.
extern "C" LANDVET_EXPORT int LoadFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind);
