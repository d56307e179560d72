#pragma once

// The modal dialog that adds, changes or shows one landing rule for the rule list.
//
// Its files: KvFormFallAuditingRoleSetEdit.cpp (controls, start-up, the record in and out,
// the checks before OK), KvFormFallAuditingRoleSetEditRules.cpp (how the landing dimension,
// trade, operation mode and tellers switch the fields, and the lookups that fill the lists).

#include "KvBaseForms.h"
#include "LandvetExport.h"
#include "LandvetInterface.h"

#include <QPointer>

#include <functional>
#include <memory>

class KvRuleScope;
class QLabel;
class QPushButton;
class TKvCodeSelect;
class TRzButtonEdit;
class TRzComboBox;
class TRzEdit;
class TRzLine;
class TRzMemo;
class TRzNumericEdit;

class LANDVET_EXPORT TfrmFallAuditingRoleSetEdit : public TfrmModalModuleBase
{
    Q_OBJECT
public:
    explicit TfrmFallAuditingRoleSetEdit(QWidget *parent = nullptr);
    ~TfrmFallAuditingRoleSetEdit() override;

    TFallAuditingInfo FDataRecord; // the rule being edited; copied back on OK
    // Whether the caller takes the rule packed on OK (null: always). A refusal, which says
    // why, keeps the dialog open with everything typed, so the user corrects it there.
    std::function<bool(const TFallAuditingInfo &)> FAcceptRule;

    // ---- controls ---------------------------------------------------------------------------
    TRzComboBox *cbbFallType = nullptr;
    TRzButtonEdit *edtOrganName = nullptr;
    TRzButtonEdit *edtCorpName = nullptr;
    TKvCodeSelect *edtTradeCode = nullptr;
    TRzComboBox *cbbTransferType = nullptr;
    TKvCodeSelect *edtAccNo = nullptr;
    TRzComboBox *cbbCurrType = nullptr;
    TRzEdit *edtAccName = nullptr;
    TRzNumericEdit *edtStartAmount = nullptr;
    QLabel *lblStartAmountHint = nullptr;
    TRzLine *rbSplitBorder = nullptr;
    TKvCodeSelect *edtFallOrgName = nullptr;
    TRzComboBox *cbbActionMode = nullptr;
    TRzEdit *edtActionCount = nullptr;
    TKvCodeSelect *edtUserCode1 = nullptr;
    TKvCodeSelect *edtUserCode2 = nullptr;
    TKvCodeSelect *edtUserCode3 = nullptr;
    TRzEdit *edtUserName1 = nullptr;
    TRzEdit *edtUserName2 = nullptr;
    TRzEdit *edtUserName3 = nullptr;
    QPushButton *btnSave = nullptr;
    // Hidden holders: the all-items texts, the start amount's name in a message, the highest
    // operator count, the start-amount flag of each trade, the account rows.
    TRzComboBox *cbbAccNo = nullptr;
    TRzComboBox *cbbTradeCode = nullptr;
    TRzNumericEdit *edtAmount = nullptr;
    TRzNumericEdit *edtMaxActionCount = nullptr;
    TKvCodeSelect *edtTradeAttribute = nullptr;
    TRzMemo *mmoListData = nullptr;

    // ---- the record ---------------------------------------------------------------------------
    int UnPackRecord();
    int PackRecord();
    bool CheckData() override;
    void btnSaveClick();

    // ---- field rules --------------------------------------------------------------------------
    void cbbFallTypeChange();
    void edtTradeCodeMatchClick();
    void edtTradeCodeExit();
    void cbbActionModeChange();
    void edtActionCountChange();
    void edtUserCodeMatchClick(int teller); // 1 to 3: edtUserCode1MatchClick…, Exit alike
    void edtUserCode1MatchClick() { edtUserCodeMatchClick(1); }
    void edtUserCode2MatchClick() { edtUserCodeMatchClick(2); }
    void edtUserCode3MatchClick() { edtUserCodeMatchClick(3); }
    void edtUserCode1Exit() { edtUserCodeMatchClick(1); }
    void edtUserCode2Exit() { edtUserCodeMatchClick(2); }
    void edtUserCode3Exit() { edtUserCodeMatchClick(3); }

    // ---- lookups and their chains -------------------------------------------------------------
    void edtOrganNameAltBtnClick();
    void edtCorpNameAltBtnClick();
    void edtAccNoMatchClick();
    void edtAccNoExit();
    void cbbCurrTypeChange();
    void edtFallOrgNameMatchClick();
    void edtFallOrgNameExit();
    int QueryTradeCode(QString &ErrorText, QString &ErrorCause);
    int QueryAccount(QString &ErrorText, QString &ErrorCause);
    int LoadFallOrgan(QString &ErrorText, QString &ErrorCause);
    int QueryUser(QString &ErrorText, QString &ErrorCause);

    TKvCodeSelect *UserCode(int teller) const; // 1 to 3
    TRzEdit *UserName(int teller) const;

    // Why the landing organisation list is empty and what to pick first; empty when the list
    // has entries. Shown in the empty field and said when OK finds none chosen.
    QString LandingOrganHint() const;

protected:
    QString EntryName(const QWidget *edit) const override;
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString StartupSteps(const KvStartup &setup) override;

private:
    void buildControls();
    bool adding() const;
    void clearTellers();
    void refreshMarkers();
    void selectTeller(int teller, const QString &code);
    void showLandingOrganHint();

    // The rule's scope: the dimension's rules and the lookup chain to the tellers.
    std::unique_ptr<KvRuleScope> FScope;
};

// The dialog while it runs (null otherwise: the loader destroys it when it closes).
LANDVET_EXPORT extern QPointer<TfrmFallAuditingRoleSetEdit> frmFallAuditingRoleSetEdit;

// Edits `rule` modally: 0 and the edited rule copied back when confirmed, otherwise -1 with
// `rule` untouched.
extern "C" LANDVET_EXPORT int LoadFallAuditingRoleSetEdit(TFallAuditingInfo &rule, TActionKind kind);
// The same, with the caller's word on the rule before the dialog closes (FAcceptRule).
LANDVET_EXPORT int EditFallAuditingRule(TFallAuditingInfo &rule, TActionKind kind,
                                        std::function<bool(const TFallAuditingInfo &)> accept);
