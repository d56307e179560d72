// The rule edit dialog: its controls, start-up per action kind, the rule into the controls and
// back, and the checks before OK. The field rules and lookups are in
// KvFormFallAuditingRoleSetEditRules.cpp.
#include "KvFormFallAuditingRoleSetEdit.h"

#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleScope.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzLine.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

// A QPointer to the open dialog. EditFallAuditingRule creates it and always deletes it again when
// an edit ends.
QPointer<TfrmFallAuditingRoleSetEdit> frmFallAuditingRoleSetEdit;

namespace {
// A rule is added, edited or viewed; other kinds show the dialog with nothing loaded.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Add, .HelpKeyword = "FallAuditingRoleSet", .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::New, .HelpKeyword = "FallAuditingRoleSet", .Editable = true, .Focus = "cbbActionMode"},
    {.Kind = KvActionKind::View, .HelpKeyword = "FallAuditingRoleSet", .Focus = "cbbFallType"},
};

// The dialog's fixed size; setFixedSize uses it in the constructor.
constexpr int kClientWidth = 546;
constexpr int kClientHeight = 490;
// The height of the button strip that buildControls gives pnlControl.
constexpr int kControlPanelHeight = 50;
} // namespace

TfrmFallAuditingRoleSetEdit::TfrmFallAuditingRoleSetEdit(QWidget *parent) : TfrmModalModuleBase(parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetEdit"));
    setWindowTitle(QStringLiteral("落地审批规则设置编辑"));
    // Fixed single border: the dialog keeps its size.
    setFixedSize(kClientWidth, kClientHeight);
    // The controls must exist before FScope is created, because the scope is handed pointers to
    // them.
    buildControls();

    // The rule's scope: "all" is a value of the rule; the chain goes on to the landing
    // organisations and their tellers.
    FScope = std::make_unique<KvRuleScope>(
        this, &FXMLDoc, &FStrQuery, KvRuleScope::Use::Rule,
        KvRuleScope::Controls{.Dimensions = cbbFallType,
                              .Organisation = edtOrganName,
                              .Company = edtCorpName,
                              .Trades = edtTradeCode,
                              .TradeFlags = edtTradeAttribute,
                              .Accounts = edtAccNo,
                              .Currencies = cbbCurrType,
                              .AccountName = edtAccName,
                              .AccountRows = mmoListData,
                              .AllTrades = cbbTradeCode,
                              .AllAccounts = cbbAccNo,
                              .LandingOrgans = edtFallOrgName,
                              .Tellers = {edtUserCode1, edtUserCode2, edtUserCode3}},
        KvRuleScope::Steps{.TradeChosen = [this] { edtTradeCodeMatchClick(); },
                           .LandingOrganChosen = [this] { edtFallOrgNameMatchClick(); }});
}

TfrmFallAuditingRoleSetEdit::~TfrmFallAuditingRoleSetEdit() = default;

void TfrmFallAuditingRoleSetEdit::buildControls()
{
    QWidget *d = pnlData;
    using Edit = TfrmFallAuditingRoleSetEdit;
    const KvControlPlacer place(d, {.Height = 25, .EnterMovesFocus = true});

    cbbFallType = place.add<TRzComboBox>("cbbFallType", QStringLiteral("落地维度："), 91, 10, 150);
    // The key names the dictionary that KvFillPubCodeToComboBox later reads to fill this box.
    cbbFallType->setItemKeyValue(QStringLiteral("2020"));
    edtOrganName = place.add<TRzButtonEdit>("edtOrganName", QStringLiteral("机构："), 91, 45, 435);
    edtCorpName = place.add<TRzButtonEdit>("edtCorpName", QStringLiteral("企业："), 91, 80, 435);
    edtTradeCode = place.add<TKvCodeSelect>("edtTradeCode", QStringLiteral("交易码："), 91, 115, 200);
    edtTradeCode->setItemSeparator(QStringLiteral(" | "));
    cbbTransferType = place.add<TRzComboBox>("cbbTransferType", QStringLiteral("转账类型："), 376, 115, 150);
    cbbTransferType->setItemKeyValue(QStringLiteral("2021"));
    edtAccNo = place.add<TKvCodeSelect>("edtAccNo", QStringLiteral("账号："), 91, 150, 200);
    edtAccNo->setItemSeparator(QStringLiteral(" - "));
    // The drop-down is wider than the 200-pixel edit so that the number and currency name of an
    // account fit.
    edtAccNo->setPopupWidth(500);
    cbbCurrType = place.add<TRzComboBox>("cbbCurrType", QStringLiteral("币种："), 376, 150, 150);
    cbbCurrType->setItemKeyValue(QStringLiteral("12"));
    edtAccName = place.add<TRzEdit>("edtAccName", QStringLiteral("户名："), 91, 185, 435);
    edtAccName->setMaxLength(70);
    edtStartAmount = place.add<TRzNumericEdit>("edtStartAmount", QStringLiteral("当交易金额大于等于(>=)"), 165, 220,
                                               150);
    // Exponent and sign characters are accepted as typing. Range and sign are left to
    // setMin/setMax and the check before OK.
    edtStartAmount->setValidChars(QStringLiteral("0123456789,.+-Ee"));
    // Negative amounts stay as typed so that the check before OK can name them.
    edtStartAmount->setMin(-9999999999999.99);
    edtStartAmount->setMax(9999999999999.99);
    edtStartAmount->setDisplayFormat(QStringLiteral(",0.00"));
    // A new rule starts with an amount of 0, which passes the "not below zero" check.
    edtStartAmount->setValue(0);
    lblStartAmountHint = new QLabel(QStringLiteral("时，"), d);
    lblStartAmountHint->setObjectName(QStringLiteral("lblStartAmountHint"));
    lblStartAmountHint->setGeometry(320, 224, 40, 17);
    rbSplitBorder = new TRzLine(d);
    rbSplitBorder->setObjectName(QStringLiteral("rbSplitBorder"));
    rbSplitBorder->setGeometry(10, 255, 526, 1);
    edtFallOrgName = place.add<TKvCodeSelect>("edtFallOrgName", QStringLiteral("落地机构："), 91, 265, 435);
    edtFallOrgName->setItemSeparator(QStringLiteral(" - "));
    edtFallOrgName->setPopupWidth(500);
    // The landing organisation shows as text, not as a code.
    edtFallOrgName->setShowMode(TKvCodeSelect::ShowMode::Text);
    cbbActionMode = place.add<TRzComboBox>("cbbActionMode", QStringLiteral("操作模式："), 91, 300, 150);
    cbbActionMode->setItemKeyValue(QStringLiteral("2022"));
    edtActionCount = place.add<TRzEdit>("edtActionCount", QStringLiteral("操作人数："), 332, 300, 194);
    // A single digit, so the count typed can run from 0 to 9 before CheckData limits it.
    edtActionCount->setMaxLength(1);
    edtActionCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtUserCode1 = place.add<TKvCodeSelect>("edtUserCode1", QStringLiteral("柜员代码1："), 91, 335, 150);
    edtUserName1 = place.add<TRzEdit>("edtUserName1", QStringLiteral("柜员名称1："), 332, 335, 194);
    edtUserCode2 = place.add<TKvCodeSelect>("edtUserCode2", QStringLiteral("柜员代码2："), 91, 370, 150);
    edtUserName2 = place.add<TRzEdit>("edtUserName2", QStringLiteral("柜员名称2："), 332, 370, 194);
    edtUserCode3 = place.add<TKvCodeSelect>("edtUserCode3", QStringLiteral("柜员代码3："), 91, 405, 150);
    edtUserName3 = place.add<TRzEdit>("edtUserName3", QStringLiteral("柜员名称3："), 332, 405, 194);
    for (int teller = 1; teller <= 3; ++teller) {
        // The teller pickers use the same " | " separator as the trade code; the account and
        // landing organisation use " - ".
        UserCode(teller)->setItemSeparator(QStringLiteral(" | "));
        UserName(teller)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // Character filters: nothing that would break the request values or the data file.
    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtOrganName), static_cast<TRzEdit *>(edtCorpName), edtAccName,
                          edtActionCount, edtUserName1, edtUserName2, edtUserName3})
        edit->setRefusedChars(KvRefusedChars::Edit);
    for (TKvCodeSelect *edit : {edtTradeCode, edtAccNo, edtUserCode1, edtUserCode2, edtUserCode3})
        edit->setRefusedChars(KvRefusedChars::CodeSelect);
    for (TRzButtonEdit *edit : {edtOrganName, edtCorpName}) {
        // The hidden button leaves the alt button as the only way to choose a value, and that
        // button is enabled only by start-up.
        edit->setButtonVisible(false); // a find button only
        edit->setReadOnly(true);
    }

    // Hidden holders.
    cbbAccNo = new TRzComboBox(d);
    cbbAccNo->setObjectName(QStringLiteral("cbbAccNo"));
    // Both holders offer the "all" item, which the scope uses for a rule that covers every account
    // or trade.
    cbbAccNo->setItemAllText(KvRuleContract::AllText);
    cbbTradeCode = new TRzComboBox(d);
    cbbTradeCode->setObjectName(QStringLiteral("cbbTradeCode"));
    cbbTradeCode->setItemAllText(KvRuleContract::AllText);
    edtAmount = new TRzNumericEdit(d);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    // This hidden edit's caption is the name that messages and EntryName use for the start amount.
    edtAmount->setBoundLabelCaption(QStringLiteral("起始金额："));
    edtMaxActionCount = new TRzNumericEdit(d);
    edtMaxActionCount->setObjectName(QStringLiteral("edtMaxActionCount"));
    edtMaxActionCount->setMin(1);
    // CheckData reads this maximum: with a mode of counting operators, the count must not exceed
    // 3.
    edtMaxActionCount->setMax(3);
    edtTradeAttribute = new TKvCodeSelect(d);
    edtTradeAttribute->setObjectName(QStringLiteral("edtTradeAttribute"));
    mmoListData = new TRzMemo(d);
    mmoListData->setObjectName(QStringLiteral("mmoListData"));
    for (QWidget *holder : {static_cast<QWidget *>(cbbAccNo), static_cast<QWidget *>(cbbTradeCode),
                            static_cast<QWidget *>(edtAmount), static_cast<QWidget *>(edtMaxActionCount),
                            static_cast<QWidget *>(edtTradeAttribute), static_cast<QWidget *>(mmoListData)})
        holder->hide();

    // The dictionaries fill their combo boxes; the dialog chooses what is selected.
    for (TRzComboBox *combo : {cbbFallType, cbbTransferType, cbbActionMode}) {
        KvFillPubCodeToComboBox(combo);
        // Filling leaves the first item selected; an index of -1 makes an unset rule show nothing.
        // The check before OK then demands a choice.
        combo->setItemIndex(-1);
    }
    // The currency list stays empty until an account is chosen or UnPackRecord loads one.
    cbbCurrType->ClearItemsValues();

    // Every data control is read-only until start-up opens what the action kind allows.
    for (TRzComboBox *combo : {cbbFallType, cbbTransferType, cbbCurrType, cbbActionMode})
        combo->setReadOnly(true);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edtTradeCode), static_cast<QLineEdit *>(edtAccNo),
                            static_cast<QLineEdit *>(edtAccName), static_cast<QLineEdit *>(edtStartAmount),
                            static_cast<QLineEdit *>(edtFallOrgName), static_cast<QLineEdit *>(edtActionCount),
                            static_cast<QLineEdit *>(edtUserCode1), static_cast<QLineEdit *>(edtUserCode2),
                            static_cast<QLineEdit *>(edtUserCode3), static_cast<QLineEdit *>(edtUserName1),
                            static_cast<QLineEdit *>(edtUserName2), static_cast<QLineEdit *>(edtUserName3)})
        edit->setReadOnly(true);
    // The organisation and company alt buttons stay disabled; SetFieldsEditable enables them only
    // when adding.
    edtOrganName->setAltBtnEnabled(false);
    edtCorpName->setAltBtnEnabled(false);

    // The OK button beside the base's cancel button, both anchored top right.
    pnlControl->setFixedHeight(kControlPanelHeight);
    // The margins and spacing fit the two 75-pixel buttons inside the 50-pixel strip.
    FControlLayout->setContentsMargins(10, 10, 20, 10);
    FControlLayout->setSpacing(10);
    btnSave = new QPushButton(QStringLiteral("确定(&O)"), pnlControl);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFixedWidth(75);
    btnClose->setFixedWidth(75);
    // Inserting at the cancel button's index puts OK to its left.
    FControlLayout->insertWidget(FControlLayout->indexOf(btnClose), btnSave);
    FControlLayout->setAlignment(btnSave, Qt::AlignTop);
    FControlLayout->setAlignment(btnClose, Qt::AlignTop);
    // As the default button, OK also answers Enter in the dialog.
    btnSave->setDefault(true);

    connect(btnSave, &QPushButton::clicked, this, &Edit::btnSaveClick);
    connect(cbbFallType, &TRzComboBox::OnChange, this, &Edit::cbbFallTypeChange);
    connect(edtOrganName, &TRzButtonEdit::OnAltBtnClick, this, &Edit::edtOrganNameAltBtnClick);
    connect(edtCorpName, &TRzButtonEdit::OnAltBtnClick, this, &Edit::edtCorpNameAltBtnClick);
    connect(edtTradeCode, &TKvCodeSelect::OnMatchClick, this, &Edit::edtTradeCodeMatchClick);
    connect(edtTradeCode, &TKvCodeSelect::OnExit, this, &Edit::edtTradeCodeExit);
    connect(edtAccNo, &TKvCodeSelect::OnMatchClick, this, &Edit::edtAccNoMatchClick);
    connect(edtAccNo, &TKvCodeSelect::OnExit, this, &Edit::edtAccNoExit);
    connect(cbbCurrType, &TRzComboBox::OnChange, this, &Edit::cbbCurrTypeChange);
    connect(edtFallOrgName, &TKvCodeSelect::OnMatchClick, this, &Edit::edtFallOrgNameMatchClick);
    connect(edtFallOrgName, &TKvCodeSelect::OnExit, this, &Edit::edtFallOrgNameExit);
    connect(cbbActionMode, &TRzComboBox::OnChange, this, &Edit::cbbActionModeChange);
    connect(edtActionCount, &TRzEdit::OnChange, this, &Edit::edtActionCountChange);
    connect(edtUserCode1, &TKvCodeSelect::OnMatchClick, this, &Edit::edtUserCode1MatchClick);
    connect(edtUserCode2, &TKvCodeSelect::OnMatchClick, this, &Edit::edtUserCode2MatchClick);
    connect(edtUserCode3, &TKvCodeSelect::OnMatchClick, this, &Edit::edtUserCode3MatchClick);
    connect(edtUserCode1, &TKvCodeSelect::OnExit, this, &Edit::edtUserCode1Exit);
    connect(edtUserCode2, &TKvCodeSelect::OnExit, this, &Edit::edtUserCode2Exit);
    connect(edtUserCode3, &TKvCodeSelect::OnExit, this, &Edit::edtUserCode3Exit);
}

// The table lists only Add, New and View. Any other kind finds no entry and the dialog shows
// nothing loaded.
KvStartupTable TfrmFallAuditingRoleSetEdit::StartupTable() const
{
    return kStartup;
}

TKvCodeSelect *TfrmFallAuditingRoleSetEdit::UserCode(int teller) const
{
    // Any number other than 1 or 2 yields the third teller, so callers pass only 1 to 3.
    return teller == 1 ? edtUserCode1 : teller == 2 ? edtUserCode2 : edtUserCode3;
}

TRzEdit *TfrmFallAuditingRoleSetEdit::UserName(int teller) const
{
    return teller == 1 ? edtUserName1 : teller == 2 ? edtUserName2 : edtUserName3;
}

bool TfrmFallAuditingRoleSetEdit::adding() const
{
    // Only Add counts as adding. New is used for changing an existing rule, as the window titles
    // in StartupSteps show.
    return FActionKind == KvActionKind::Add;
}

// ---- start-up ---------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::SetFieldsEditable()
{
    // Reacting to change is turned on only for fields that may be edited, so loading values into
    // read-only fields runs no lookups.
    if (adding()) {
        // The whole rule is new: its scope, its landing organisation and who decides there.
        cbbFallType->setReadOnly(false);
        for (QLineEdit *edit : {static_cast<QLineEdit *>(edtTradeCode), static_cast<QLineEdit *>(edtAccNo),
                                static_cast<QLineEdit *>(edtStartAmount), static_cast<QLineEdit *>(edtFallOrgName),
                                static_cast<QLineEdit *>(edtActionCount)})
            edit->setReadOnly(false);
        cbbTransferType->setReadOnly(false);
        cbbCurrType->setReadOnly(false);
        cbbActionMode->setReadOnly(false);
        for (TKvCodeSelect *edit : {edtTradeCode, edtAccNo, edtFallOrgName})
            edit->setReactOnChange(true);
        edtOrganName->setAltBtnEnabled(true);
        edtCorpName->setAltBtnEnabled(true);
    } else {
        // A rule in force keeps its scope and landing organisation.
        edtOrganName->setAltBtnEnabled(false);
        edtCorpName->setAltBtnEnabled(false);
        // In a change, only the start amount, mode and count stay open here. UnPackRecord can
        // close the start amount again when the trade has none.
        edtStartAmount->setReadOnly(false);
        cbbActionMode->setReadOnly(false);
        edtActionCount->setReadOnly(false);
    }
    // The three teller pickers are opened for every kind that calls this method, including a
    // change of an existing rule.
    for (int teller = 1; teller <= 3; ++teller) {
        UserCode(teller)->setReadOnly(false);
        UserCode(teller)->setReactOnChange(true);
    }
}

QString TfrmFallAuditingRoleSetEdit::StartupSteps(const KvStartup &setup)
{
    switch (setup.Kind) {
    case KvActionKind::Add:
        setWindowTitle(QStringLiteral("落地审批流程规则 - 新增"));
        // Required markers follow what is actually editable, so a field that stays read-only is
        // never marked as required.
        cbbFallType->setRequiredMarker(!cbbFallType->ReadOnly());
        edtFallOrgName->setRequiredMarker(!edtFallOrgName->isReadOnly());
        cbbActionMode->setRequiredMarker(!cbbActionMode->ReadOnly());
        // The dimension list is offered before cbbFallTypeChange so that the change handler sees
        // the list it applies to.
        FScope->offerDimensions();
        cbbFallTypeChange();
        break;
    case KvActionKind::New:
        setWindowTitle(QStringLiteral("落地审批流程规则 - 修改"));
        edtFallOrgName->setRequiredMarker(!edtFallOrgName->isReadOnly());
        cbbActionMode->setRequiredMarker(!cbbActionMode->ReadOnly());
        // A negative result means UnPackRecord has already reported the error. The returned text
        // is what start-up shows for a failed start.
        if (UnPackRecord() < 0)
            return QStringLiteral("解析记录信息出错！");
        break;
    case KvActionKind::View:
        setWindowTitle(QStringLiteral("落地审批流程规则 - 查看"));
        edtOrganName->setAltBtnEnabled(false);
        edtCorpName->setAltBtnEnabled(false);
        if (UnPackRecord() < 0)
            return QStringLiteral("解析记录信息出错！");
        break;
    default:
        break;
    }
    // Runs last, so the read-only colour reflects every change made above, including
    // UnPackRecord's changes to the start amount.
    KvRefreshFormControlReadOnly(this, gKvSysParam.ReadOnlyColor);
    return QString();
}

// ---- the record in and out ---------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::selectTeller(int teller, const QString &code)
{
    // An empty code names no teller: nothing is selected for it.
    TKvCodeSelect *edit = UserCode(teller);
    // The pause keeps this selection from running the picker's change reaction. An unknown code
    // gives whatever IndexOfCode returns for it.
    KvReactionPause pause(edit);
    edit->SetItemIndex(code.isEmpty() ? -1 : edit->IndexOfCode(code));
}

// Copies FDataRecord into the controls and returns 0. It returns -1 after showing an error when
// the teller lookup fails or any step throws. The scope fields are loaded first, then the currency
// list is rebuilt from the account. The tellers are filled either from a query (New) or from the
// record itself (View). The mode and count handlers then run before each stored teller is
// selected.
int TfrmFallAuditingRoleSetEdit::UnPackRecord()
{
    try {
        const TFallAuditingInfo &r = FDataRecord;
        cbbFallType->selectByValue(r.FallTypeCode);
        edtOrganName->setCode(r.OrganCode);
        edtOrganName->setText(r.OrganName);
        edtCorpName->setCode(r.CorpCode);
        edtCorpName->setText(r.CorpName);
        KvSetSingleItem(edtTradeCode, r.TradeCode, r.TradeName);
        cbbTransferType->selectByValue(r.TransTypeCode);
        // The account's item carries the currency's name beside the number.
        KvSetSingleItem(edtAccNo, r.AccNo, r.CurrName);
        cbbCurrType->ClearItemsValues();
        // For the "all accounts" value the only currency item is the "all" text itself; otherwise
        // one item holds the dictionary name of the record's currency.
        if (r.AccNo == FScope->allAccounts())
            cbbCurrType->AddItemValue(FScope->allAccounts(), FScope->allAccounts());
        else
            cbbCurrType->AddItemValue(KvGetPubCodeText(QStringLiteral("12"), r.CurrCode), r.CurrCode);
        cbbCurrType->selectByValue(r.CurrCode);
        edtAccName->setText(r.AccName);
        edtStartAmount->setValue(r.Amount);
        if (FActionKind == KvActionKind::New)
            edtStartAmount->setReadOnly(r.TradeAttribute == QLatin1String("1"));
        edtStartAmount->setRequiredMarker(!edtStartAmount->isReadOnly());
        KvSetSingleItem(edtFallOrgName, r.FallOrgCode, r.FallOrgName);

        for (int teller = 1; teller <= 3; ++teller)
            KvClearCodeSelect(UserCode(teller));
        if (FActionKind == KvActionKind::New) {
            // The tellers may change: every teller of the landing organisation is offered.
            QString text, cause;
            // QueryUser fills the pickers with the landing organisation's tellers. On failure the
            // empty pickers are cleared of stray text before -1 is returned.
            if (QueryUser(text, cause) < 0) {
                KvMessageError(text, cause);
                for (int teller = 1; teller <= 3; ++teller)
                    KvEmptyTextIfNone(UserCode(teller));
                return -1;
            }
        } else {
            // When viewing, each picker holds only its own stored teller, so no query is needed.
            const QString codes[] = {r.FallUserCode1, r.FallUserCode2, r.FallUserCode3};
            const QString names[] = {r.FallUserName1, r.FallUserName2, r.FallUserName3};
            for (int teller = 1; teller <= 3; ++teller) {
                KvReactionPause pause(UserCode(teller));
                UserCode(teller)->AddItem(codes[teller - 1], names[teller - 1]);
                UserCode(teller)->DeleteInValidChar();
            }
        }
        for (int teller = 1; teller <= 3; ++teller)
            KvEmptyTextIfNone(UserCode(teller));

        cbbActionMode->selectByValue(r.FallModeCode);
        edtActionCount->setText(QString::number(r.FallCount));
        // Both handlers run after the mode and count are set so that the teller fields match them
        // before the stored tellers are selected.
        cbbActionModeChange();
        edtActionCountChange();

        // Re-selecting by code works for both branches: against the queried list in New, or the
        // single added item otherwise. An empty code leaves the picker unselected.
        const QString codes[] = {r.FallUserCode1, r.FallUserCode2, r.FallUserCode3};
        for (int teller = 1; teller <= 3; ++teller) {
            selectTeller(teller, codes[teller - 1]);
            KvEmptyTextIfNone(UserCode(teller));
            // Running the match step for each teller updates whatever depends on that teller's
            // selection.
            edtUserCodeMatchClick(teller);
        }
        return 0;
    } catch (...) {
        KvMessageError(QStringLiteral("取记录数据出错！"), KvExceptionMessage(std::current_exception()));
        return -1;
    }
}

// Copies the controls back into FDataRecord and returns 0, or -1 after an error message. Only when
// adding are the scope fields written; a changed rule keeps its stored scope. Amount, mode, count
// and tellers are always written.
int TfrmFallAuditingRoleSetEdit::PackRecord()
{
    try {
        TFallAuditingInfo &r = FDataRecord;
        if (adding()) {
            r.FallTypeCode = cbbFallType->Value();
            r.FallTypeName = cbbFallType->ItemIndex() >= 0 ? cbbFallType->currentText() : QString();
            r.OrganCode = edtOrganName->Code().trimmed();
            r.OrganName = edtOrganName->text().trimmed();
            r.CorpCode = edtCorpName->Code().trimmed();
            r.CorpName = edtCorpName->text().trimmed();
            r.TradeCode = edtTradeCode->GetCode();
            r.TradeName = edtTradeCode->GetValue();
            // The rule has a start amount unless its trade has none.
            r.TradeAttribute = FScope->tradeHasNoStartAmount() ? QStringLiteral("1") : QStringLiteral("0");
            r.TransTypeCode = cbbTransferType->Value();
            r.TransTypeName = cbbTransferType->ItemIndex() >= 0 ? cbbTransferType->currentText() : QString();
            r.AccNo = edtAccNo->text().trimmed();
            r.CurrCode = cbbCurrType->Value();
            // The name fields are cleared when nothing is selected, rather than taking the box's
            // text.
            r.CurrName = cbbCurrType->ItemIndex() >= 0 ? cbbCurrType->currentText() : QString();
            r.AccName = edtAccName->text();
            r.FallOrgCode = edtFallOrgName->GetCode();
            r.FallOrgName = edtFallOrgName->GetValue();
        }
        r.Amount = edtStartAmount->Value();
        r.FallModeCode = cbbActionMode->Value();
        r.FallModeName = cbbActionMode->ItemIndex() >= 0 ? cbbActionMode->currentText() : QString();
        bool ok = false;
        const int count = edtActionCount->text().toInt(&ok);
        // Text that is not a number, such as "", gives a count of 0.
        r.FallCount = ok ? count : 0;
        QString *codes[] = {&r.FallUserCode1, &r.FallUserCode2, &r.FallUserCode3};
        QString *names[] = {&r.FallUserName1, &r.FallUserName2, &r.FallUserName3};
        for (int teller = 1; teller <= 3; ++teller) {
            *codes[teller - 1] = UserCode(teller)->GetCode();
            *names[teller - 1] = UserCode(teller)->GetValue();
        }
        return 0;
    } catch (...) {
        KvMessageError(QStringLiteral("设置当前记录数据出错！"), KvExceptionMessage(std::current_exception()));
        return -1;
    }
}

// ---- checks before OK -----------------------------------------------------------------------------

namespace {
// The reason beside "请先选择落地机构" when the list offers none.
QString landingOrganWhy(const QString &hint)
{
    // For example, a hint "x" becomes "（x）"; an empty hint adds nothing to the message.
    return hint.isEmpty() ? QString() : QStringLiteral("（%1）").arg(hint);
}
} // namespace

bool TfrmFallAuditingRoleSetEdit::CheckData()
{
    // Viewing and any other kind accept without checks.
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New)
        return true;
    // Leaving the field being edited runs its exit handler first.
    KvFocusIfCan(edtUserName3);

    // A failed check names its control and stops there.
    auto check = [](bool failed, const QString &message, QWidget *focus) {
        // A passed check is true. A failed one yields what KvNotice returns for the message and
        // focus control, and the && chains below stop at the first false.
        return !failed || KvNotice(message, focus);
    };
    auto caption = [](const QWidget *control) { return KvGetControlCaption(control); };
    const QString choose = QStringLiteral("请先选择%s");
    const QString empty = QStringLiteral("%s不能为空");
    if (adding()) {
        // Hidden controls are skipped through KvIsShown, so a dimension that hides a field never
        // demands it. The organisation and company are checked whether or not they are shown.
        const bool ok = check(KvIsShown(cbbFallType) && cbbFallType->ItemIndex() < 0,
                              KvFormat(choose, {caption(cbbFallType)}), cbbFallType)
            && check(edtOrganName->text().trimmed().isEmpty(), KvFormat(empty, {caption(edtOrganName)}), edtOrganName)
            && check(edtCorpName->text().trimmed().isEmpty(), KvFormat(empty, {caption(edtCorpName)}), edtCorpName)
            && check(KvIsShown(edtTradeCode) && edtTradeCode->GetItemIndex() < 0,
                     KvFormat(choose, {caption(edtTradeCode)}), edtTradeCode)
            && check(KvIsShown(cbbTransferType) && cbbTransferType->ItemIndex() < 0,
                     KvFormat(choose, {caption(cbbTransferType)}), cbbTransferType)
            && check(KvIsShown(edtAccNo) && edtAccNo->GetItemIndex() < 0, KvFormat(choose, {caption(edtAccNo)}),
                     edtAccNo)
            && check(KvIsShown(cbbCurrType) && cbbCurrType->ItemIndex() < 0, KvFormat(choose, {caption(cbbCurrType)}),
                     cbbCurrType)
            && check(KvIsShown(edtStartAmount) && edtStartAmount->Value() < 0,
                     KvFormat(QStringLiteral("%s不能小于零"), {caption(edtAmount)}), edtStartAmount)
            && check(KvIsShown(edtFallOrgName) && edtFallOrgName->GetItemIndex() < 0,
                     KvFormat(choose, {caption(edtFallOrgName)}) + landingOrganWhy(LandingOrganHint()), edtFallOrgName);
        if (!ok)
            return false;
    } else if (!check(!edtStartAmount->isReadOnly() && edtStartAmount->Value() < 0,
                      KvFormat(QStringLiteral("%s不能小于零"), {caption(edtAmount)}), edtStartAmount)) {
        // A changed start amount is checked as a new one is: the server refuses the whole
        // batch for it otherwise.
        return false;
    }

    // With nothing selected, the mode is empty and matches neither contract mode, so the count and
    // named-teller rules below do not apply.
    const QString mode = cbbActionMode->ItemIndex() >= 0 ? cbbActionMode->Value() : QString();
    const QString countText = edtActionCount->text().trimmed();
    bool isNumber = false;
    int count = countText.toInt(&isNumber);
    if (!isNumber)
        count = 0;
    // qRound(3) gives 3. A maximum of 0 disables the upper limit, and a count of 4 fails with
    // "…不能大于3！".
    const int maximum = qRound(edtMaxActionCount->Max());
    // An index below 0 means no teller is chosen. Equal indices mean the same teller was picked
    // twice, since all three pickers hold the same list.
    const int t1 = edtUserCode1->GetItemIndex();
    const int t2 = edtUserCode2->GetItemIndex();
    const int t3 = edtUserCode3->GetItemIndex();
    const QString chooseTeller = QStringLiteral("请先选择%s！");
    // Tellers must fill in order and differ. For example, t1 = -1 with t2 = 0 asks for teller 1;
    // t1 = 2 with t2 = 2 says teller 2 equals teller 1; t3 ≥ 0 needs both t1 and t2 set and
    // different from it.
    return check(cbbActionMode->ItemIndex() < 0, KvFormat(choose, {caption(cbbActionMode)}), cbbActionMode)
        && check(mode == KvRuleContract::AuthMode::ByCount && countText.isEmpty(),
                 KvFormat(QStringLiteral("%s不能为空！"), {caption(edtActionCount)}), edtActionCount)
        && check(mode == KvRuleContract::AuthMode::ByCount && count <= 0,
                 KvFormat(QStringLiteral("%s必须大于零！"), {caption(edtActionCount)}), edtActionCount)
        && check(mode == KvRuleContract::AuthMode::ByCount && maximum != 0 && count > maximum,
                 KvFormat(QStringLiteral("%s不能大于%d！"), {caption(edtActionCount)})
                     .replace(QLatin1String("%d"), QString::number(maximum)),
                 edtActionCount)
        && check(mode == KvRuleContract::AuthMode::ByNamedTellers && t1 < 0,
                 KvFormat(chooseTeller, {caption(edtUserCode1)}), edtUserCode1)
        && check(t2 >= 0 && t1 < 0, KvFormat(chooseTeller, {caption(edtUserCode1)}), edtUserCode1)
        && check(t2 >= 0 && t2 == t1,
                 KvFormat(QStringLiteral("%s与%s不能相同！"), {caption(edtUserCode2), caption(edtUserCode1)}),
                 edtUserCode2)
        && check(t3 >= 0 && t1 < 0, KvFormat(chooseTeller, {caption(edtUserCode1)}), edtUserCode1)
        && check(t3 >= 0 && t2 < 0, KvFormat(chooseTeller, {caption(edtUserCode2)}), edtUserCode2)
        && check(t3 >= 0 && (t3 == t1 || t3 == t2),
                 KvFormat(QStringLiteral("%s与%s或%s不能相同！"),
                          {caption(edtUserCode3), caption(edtUserCode2), caption(edtUserCode1)}),
                 edtUserCode3);
}

// The base version is used for every other control.
QString TfrmFallAuditingRoleSetEdit::EntryName(const QWidget *edit) const
{
    // The start amount's label is a sentence; a message names it as the record does.
    return edit == edtStartAmount ? KvGetControlCaption(edtAmount) : TfrmModalModuleBase::EntryName(edit);
}

void TfrmFallAuditingRoleSetEdit::btnSaveClick()
{
    // What was typed is read first: an amount that is not accepted is said, never replaced.
    if (!CheckEntries() || !CheckData() || PackRecord() < 0)
        return;
    // The caller's accept callback may still veto the packed record, and the dialog then stays
    // open. The record has already been overwritten in FDataRecord at that point.
    if (FAcceptRule && !FAcceptRule(FDataRecord))
        return;
    // Cleared before the result is set, so closing with OK is not treated as leaving unsaved
    // changes.
    FDataChanged = false;
    SetModalResult(KV_MR_OK);
}

namespace {
// The dialog never outlives one edit, whichever way the edit ends.
struct DestroyDialog
{
    // Deleting through the QPointer also nulls any other watcher of it. Resetting it here leaves
    // the next edit to create a fresh dialog.
    ~DestroyDialog()
    {
        delete frmFallAuditingRoleSetEdit.data();
        frmFallAuditingRoleSetEdit = nullptr;
    }
};
} // namespace

int LoadFallAuditingRoleSetEdit(TFallAuditingInfo &rule, TActionKind kind)
{
    // The same edit as EditFallAuditingRule, with no accept callback, so every rule that passes
    // the checks is accepted.
    return EditFallAuditingRule(rule, kind, {});
}

// Loads `rule` into the dialog, shows it modally and copies the edited record back only on OK,
// returning 0; otherwise it returns -1 and leaves `rule` as it was. `accept` can refuse a record
// that passed the checks.
int EditFallAuditingRule(TFallAuditingInfo &rule, TActionKind kind,
                         std::function<bool(const TFallAuditingInfo &)> accept)
{
    try {
        // Declared first inside the try, so its destructor deletes the dialog on every return and
        // also during unwinding, before the catch reports the error.
        DestroyDialog destroy;
        // A dialog left open is reused; otherwise a new one is made.
        if (!frmFallAuditingRoleSetEdit)
            frmFallAuditingRoleSetEdit = new TfrmFallAuditingRoleSetEdit();
        TfrmFallAuditingRoleSetEdit *dialog = frmFallAuditingRoleSetEdit;
        dialog->FModuleInfo.ModuleName = QStringLiteral("落地审批流程规则编辑");
        dialog->FDataRecord = rule;
        dialog->FActionKind = kind;
        dialog->FAcceptRule = std::move(accept);
        // The pointer is tested again, because the dialog may have been destroyed while it was
        // shown, and the record must not be read from it then.
        if (dialog->ShowModal() != KV_MR_OK || !frmFallAuditingRoleSetEdit)
            return -1;
        rule = frmFallAuditingRoleSetEdit->FDataRecord;
        return 0;
    } catch (...) {
        KvMessageError(QStringLiteral("加载落地审批流程规则编辑窗体出错！"),
                       KvExceptionMessage(std::current_exception()));
        return -1;
    }
}
