// The rule edit dialog's field rules and lookups: the landing dimension decides which scope
// fields apply, the trade decides the transfer type and the start amount, the operation mode
// decides between typing the operator count and naming the tellers; the company, account,
// currency and landing organisation chosen fill the lists that follow them.
#include "KvFormFallAuditingRoleSetEdit.h"

#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleCommon.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <stdexcept>

namespace {
const QString kBody = QStringLiteral("body");
// The one trade whose transfer type the maker chooses; every other trade has one of its own.
const QString kTradeWithTransferType = QStringLiteral("300001");

bool usable(const QWidget *control, bool readOnly)
{
    return !readOnly && control->isEnabled();
}
} // namespace

// ---- landing dimension ----------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::refreshMarkers()
{
    edtOrganName->setRequiredMarker(edtOrganName->AltBtnEnabled());
    edtCorpName->setRequiredMarker(edtCorpName->AltBtnEnabled());
    edtTradeCode->setRequiredMarker(usable(edtTradeCode, edtTradeCode->isReadOnly()));
    edtAccNo->setRequiredMarker(usable(edtAccNo, edtAccNo->isReadOnly()));
    cbbCurrType->setRequiredMarker(usable(cbbCurrType, cbbCurrType->ReadOnly()));
}

bool TfrmFallAuditingRoleSetEdit::loadFallOrganAndTellers()
{
    QString text, cause;
    if (LoadFallOrgan(text, cause) < 0) {
        KvMessageError(text, cause);
        KvReactionPause pause(edtFallOrgName);
        edtFallOrgName->setText(QString());
        return false;
    }
    KvEmptyTextIfNone(edtFallOrgName);
    edtFallOrgNameMatchClick();
    return true;
}

void TfrmFallAuditingRoleSetEdit::cbbFallTypeChange()
{
    if (!adding())
        return;
    const QString all = allText();
    const QString type = dimension();
    auto ownOrgan = [&](bool find) {
        edtOrganName->setAltBtnEnabled(find);
        edtOrganName->setCode(gKvSysConfig.GetOrganCode());
        edtOrganName->setText(gKvSysConfig.OrganName);
    };
    // Companies: fixed to the user's own for a company user; a platform user picks one.
    auto company = [&] {
        const bool platform = isPlatformUser();
        edtCorpName->setAltBtnEnabled(platform);
        edtCorpName->setCode(platform ? QString() : gKvSysConfig.GetCorpCode());
        edtCorpName->setText(platform ? QString() : gKvSysConfig.CorpName);
    };
    auto allAccounts = [&] {
        edtAccNo->setEnabled(false);
        {
            KvReactionPause pause(edtAccNo);
            edtAccNo->Clear();
            mmoListData->Clear();
        }
        KvSetSingleItem(edtAccNo, all, all);
        cbbCurrType->setEnabled(false);
        setCurrencies({{all, all}});
        cbbCurrType->setItemIndex(0);
        cbbCurrTypeChange();
    };
    // Trades: false when the lookup failed and the handler stops.
    auto tradeList = [&] {
        edtTradeCode->setEnabled(true);
        KvClearCodeSelect(edtTradeCode);
        QString text, cause;
        if (QueryTradeCode(text, cause) < 0) {
            KvMessageError(text, cause);
            KvEmptyTextIfNone(edtTradeCode);
            return false;
        }
        KvEmptyTextIfNone(edtTradeCode);
        edtTradeCodeMatchClick();
        return true;
    };
    if (type == QLatin1String("0")) {
        ownOrgan(true);
        edtCorpName->setAltBtnEnabled(false);
        edtCorpName->setCode(all);
        edtCorpName->setText(QStringLiteral("所有企业"));
        edtTradeCode->setEnabled(false);
        KvSetSingleItem(edtTradeCode, all, all);
        edtTradeCodeMatchClick();
        allAccounts();
        KvClearCodeSelect(edtFallOrgName);
        if (!loadFallOrganAndTellers())
            return;
    } else if (type == QLatin1String("1")) {
        ownOrgan(false);
        company();
        if (!tradeList())
            return;
        allAccounts();
        KvClearCodeSelect(edtFallOrgName);
        const QString code = edtCorpName->Code();
        if (!code.isEmpty() && code != all) {
            if (!loadFallOrganAndTellers())
                return;
        } else {
            KvEmptyTextIfNone(edtFallOrgName);
            edtFallOrgNameMatchClick();
        }
    } else if (type == QLatin1String("2")) {
        ownOrgan(false);
        company();
        if (!tradeList())
            return;
        edtAccNo->setEnabled(true);
        KvClearCodeSelect(edtAccNo);
        QString text, cause;
        if (QueryAccount(text, cause) < 0) {
            KvMessageError(text, cause);
            KvEmptyTextIfNone(edtAccNo);
            return;
        }
        KvEmptyTextIfNone(edtAccNo);
        edtAccNoMatchClick();
        cbbCurrType->setEnabled(true);
        KvClearCodeSelect(edtFallOrgName);
        const QString code = edtCorpName->Code();
        if (!code.isEmpty() && code != all && edtAccNo->GetItemIndex() >= 0 && edtAccNo->GetCode() != all) {
            if (!loadFallOrganAndTellers())
                return;
        } else {
            KvEmptyTextIfNone(edtFallOrgName);
            edtFallOrgNameMatchClick();
        }
    }
    refreshMarkers();
    if (isVisible())
        KvRefreshFormControlReadOnly(this, gKvSysParam.ReadOnlyColor);
}

// ---- trade ---------------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::edtTradeCodeMatchClick()
{
    if (!adding())
        return;
    const bool selected = edtTradeCode->GetItemIndex() >= 0;
    const QString trade = edtTradeCode->GetCode();
    if (selected && trade == kTradeWithTransferType) {
        cbbTransferType->setEnabled(true);
    } else {
        cbbTransferType->selectByValue(QStringLiteral("0"));
        cbbTransferType->setEnabled(false);
    }
    // Picking a trade starts the amount again; a trade without a start amount keeps it at 0.
    bool withoutStartAmount = false;
    if (dimension() != QLatin1String("2") && selected && trade != cbbTradeCode->ItemAllText()
        && !edtTradeAttribute->Texts().isEmpty()) {
        const int at = edtTradeAttribute->IndexOfCode(trade);
        withoutStartAmount = at >= 0 && edtTradeAttribute->Texts().at(at) == QLatin1String("1");
    }
    edtStartAmount->setEnabled(!withoutStartAmount);
    edtStartAmount->setValue(0);
    cbbTransferType->setRequiredMarker(usable(cbbTransferType, cbbTransferType->ReadOnly()));
    edtStartAmount->setRequiredMarker(usable(edtStartAmount, edtStartAmount->isReadOnly()));
}

void TfrmFallAuditingRoleSetEdit::edtTradeCodeExit()
{
    if (!adding() || edtTradeCode->GetItemIndex() >= 0)
        return;
    cbbTransferType->selectByValue(QStringLiteral("0"));
    cbbTransferType->setEnabled(false);
    edtStartAmount->setEnabled(true);
    edtStartAmount->setValue(0);
}

// ---- operation mode and tellers ----------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::cbbActionModeChange()
{
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New
        && FActionKind != KvActionKind::View)
        return;
    const bool byCount = cbbActionMode->ItemIndex() >= 0 && cbbActionMode->Value() == QLatin1String("1");
    edtActionCount->setEnabled(byCount);
    if (!byCount)
        edtActionCount->setText(QString());
    edtActionCount->setRequiredMarker(edtActionCount->isEnabled());
    edtUserCode1->setRequiredMarker(!edtActionCount->isEnabled());
    edtActionCountChange();
}

void TfrmFallAuditingRoleSetEdit::edtActionCountChange()
{
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New
        && FActionKind != KvActionKind::View)
        return;
    // In mode "1" the count says how many tellers may be named.
    int open = 3;
    if (cbbActionMode->ItemIndex() >= 0 && cbbActionMode->Value() == QLatin1String("1")) {
        bool ok = false;
        const int n = edtActionCount->text().toInt(&ok);
        open = ok && n >= 1 && n <= 3 ? n : 0;
    }
    for (int teller = 1; teller <= 3; ++teller) {
        TKvCodeSelect *edit = UserCode(teller);
        const bool enabled = teller <= open;
        edit->setEnabled(enabled);
        if (!enabled) {
            KvReactionPause pause(edit);
            edit->setText(QString());
            edit->SetItemIndex(-1);   // the lists stay for a later, larger count
        }
    }
    for (int teller = 1; teller <= 3; ++teller)
        edtUserCodeMatchClick(teller);
}

void TfrmFallAuditingRoleSetEdit::edtUserCodeMatchClick(int teller)
{
    UserName(teller)->setText(UserCode(teller)->GetValue());
    if (cbbActionMode->ItemIndex() < 0 || cbbActionMode->Value() != QLatin1String("2"))
        return;
    // Named tellers: the count follows them.
    int named = 0;
    for (int t = 1; t <= 3; ++t) {
        if (UserCode(t)->GetItemIndex() >= 0)
            ++named;
    }
    edtActionCount->setText(named > 0 ? QString::number(named) : QString());
}

// ---- organisation and company --------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::edtOrganNameAltBtnClick()
{
    if (!adding())
        return;
    if (KvLoadOrganSelect(edtOrganName, false, true) < 0)
        return;
    KvClearCodeSelect(edtFallOrgName);
    loadFallOrganAndTellers();
}

void TfrmFallAuditingRoleSetEdit::edtCorpNameAltBtnClick()
{
    if (!adding())
        return;
    QString corpCode, corpName, organCode, organName, extra;
    if (KvLoadCorprationSelect(corpCode, corpName, organCode, organName, extra, false, -1) < 0)
        return;
    edtCorpName->setCode(corpCode);
    edtCorpName->setText(corpName);
    edtOrganName->setCode(organCode);
    edtOrganName->setText(organName);

    KvClearCodeSelect(edtTradeCode);
    QString text, cause;
    if (QueryTradeCode(text, cause) < 0) {
        KvMessageError(text, cause);
        KvEmptyTextIfNone(edtTradeCode);
        return;
    }
    KvEmptyTextIfNone(edtTradeCode);
    edtTradeCodeMatchClick();
    if (dimension() == QLatin1String("2")) {
        KvClearCodeSelect(edtAccNo);
        if (QueryAccount(text, cause) < 0) {
            KvMessageError(text, cause);
            KvEmptyTextIfNone(edtAccNo);
            return;
        }
        KvEmptyTextIfNone(edtAccNo);
        edtAccNoMatchClick();
    }
    KvClearCodeSelect(edtFallOrgName);
    loadFallOrganAndTellers();
}

// ---- account and currency --------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::edtAccNoMatchClick()
{
    if (!adding())
        return;
    const QString all = allText();
    cbbCurrType->ClearItemsValues();
    if (edtAccNo->GetItemIndex() < 0 || edtAccNo->GetCode() == all) {
        cbbCurrType->AddItemValue(all, all);
    } else {
        // One account request serves every choice: the rows are kept in the memo.
        TKvStrQuery rows;
        KvRule::ReadAccountMemo(mmoListData, rows);
        const QString account = edtAccNo->text().trimmed();
        for (int row = 1; row <= rows.RecordCount(); ++row) {
            if (rows.GetFieldValue(QStringLiteral("acno"), row) != account)
                continue;
            const QString currency = rows.GetFieldValue(QStringLiteral("cur_code"), row);
            cbbCurrType->AddItemValue(KvGetPubCodeText(cbbCurrType->ItemKeyValue(), currency), currency);
        }
    }
    if (cbbCurrType->count() > 0)
        cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange();
}

void TfrmFallAuditingRoleSetEdit::edtAccNoExit()
{
    if (!adding())
        return;
    if (edtAccNo->GetItemIndex() >= 0 && edtAccNo->GetCode() != allText())
        return;
    setCurrencies({{allText(), allText()}});
    cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange();
}

void TfrmFallAuditingRoleSetEdit::cbbCurrTypeChange()
{
    if (!adding())
        return;
    edtAccName->clear();
    if (cbbCurrType->ItemIndex() < 0)
        return;
    const QString all = allText();
    const QString account = edtAccNo->text().trimmed();
    const QString currency = cbbCurrType->Value();
    if (account == all && currency == all) {
        edtAccName->setText(all);
        return;
    }
    TKvStrQuery rows;
    KvRule::ReadAccountMemo(mmoListData, rows);
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        if (rows.GetFieldValue(QStringLiteral("acno"), row) != account
            || rows.GetFieldValue(QStringLiteral("cur_code"), row) != currency)
            continue;
        edtAccName->setText(rows.GetFieldValue(QStringLiteral("acname"), row));
        KvClearCodeSelect(edtFallOrgName);
        QString text, cause;
        if (LoadFallOrgan(text, cause) < 0) {
            KvMessageError(text, cause);
            KvEmptyTextIfNone(edtFallOrgName);
            return;
        }
        KvEmptyTextIfNone(edtFallOrgName);
        edtFallOrgNameMatchClick();
        return;
    }
}

// ---- landing organisation ----------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::clearTellers()
{
    for (int teller = 1; teller <= 3; ++teller) {
        TKvCodeSelect *edit = UserCode(teller);
        {
            KvReactionPause pause(edit);
            edit->Clear();
            edit->SetItemIndex(edit->IndexOfCode(QString()));
        }
        edtUserCodeMatchClick(teller);
    }
}

void TfrmFallAuditingRoleSetEdit::edtFallOrgNameMatchClick()
{
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New)
        return;
    if (edtFallOrgName->GetItemIndex() < 0) {
        clearTellers();
        cbbActionModeChange();
        return;
    }
    for (int teller = 1; teller <= 3; ++teller)
        KvClearCodeSelect(UserCode(teller));
    QString text, cause;
    const int result = QueryUser(text, cause);
    if (result < 0)
        KvMessageError(text, cause);
    for (int teller = 1; teller <= 3; ++teller)
        KvEmptyTextIfNone(UserCode(teller));
    if (result >= 0)
        cbbActionModeChange();
}

void TfrmFallAuditingRoleSetEdit::edtFallOrgNameExit()
{
    if (!adding())
        return;
    if (edtFallOrgName->GetItemIndex() < 0)
        clearTellers();
    cbbActionModeChange();
}

// ---- lookups ---------------------------------------------------------------------------------------------------

int TfrmFallAuditingRoleSetEdit::QueryTradeCode(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    try {
        const QString all = cbbTradeCode->ItemAllText();
        {
            KvReactionPause pause(edtTradeCode);
            edtTradeCode->Clear();
            edtTradeCode->AddItem(all, all);
            edtTradeCode->DeleteInValidChar();
        }
        const QString corp = edtCorpName->Code();
        if (corp.isEmpty() || corp == cbbAccNo->ItemAllText())
            return 0;
        const bool accountDimension = dimension() == QLatin1String("2");
        return KvRule::RunTradeCodeLookup(
            this, &FXMLDoc, &FStrQuery, edtOrganName->Code(), corp,
            [&](const TKvStrQuery &rows) {
                KvReactionPause pauseTrade(edtTradeCode);
                KvReactionPause pauseFlags(edtTradeAttribute);
                edtTradeCode->ClearItems();
                edtTradeAttribute->ClearItems();
                edtTradeCode->AddItem(all, all);
                for (int row = 1; row <= rows.RecordCount(); ++row) {
                    const QString flag =
                        KvRule::StartAmountFlag(rows.GetFieldValue(QStringLiteral("attribute"), row));
                    // Rules on an account need a trade with a start amount.
                    if (accountDimension && flag == QLatin1String("1"))
                        continue;
                    const QString code = rows.GetFieldValue(QStringLiteral("tr_code"), row);
                    edtTradeCode->AddItem(code, rows.GetFieldValue(QStringLiteral("tr_name"), row));
                    edtTradeAttribute->AddItem(code, flag);
                }
                edtTradeCode->DeleteInValidChar();
                edtTradeAttribute->DeleteInValidChar();
            },
            ErrorText, ErrorCause);
    } catch (...) {
        ErrorText = KvRule::TradeLookupError;
        ErrorCause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}

int TfrmFallAuditingRoleSetEdit::QueryAccount(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    try {
        const QString all = cbbAccNo->ItemAllText();
        {
            KvReactionPause pause(edtAccNo);
            edtAccNo->Clear();
            mmoListData->Clear();
            edtAccNo->AddItem(all, all);
            edtAccNo->DeleteInValidChar();
        }
        setCurrencies({{all, all}});
        cbbCurrType->setItemIndex(0);
        const QString corp = edtCorpName->Code();
        if (edtOrganName->Code().isEmpty() || corp.isEmpty() || corp == all)
            return 0;
        return KvRule::RunAccountLookup(
            this, &FXMLDoc, &FStrQuery, edtOrganName->Code(), corp,
            [&](const TKvStrQuery &rows) {
                KvReactionPause pause(edtAccNo);
                edtAccNo->Clear();
                // An account held in several currencies is listed once per currency.
                for (int row = 1; row <= rows.RecordCount(); ++row)
                    edtAccNo->AddItem(rows.GetFieldValue(QStringLiteral("acno"), row),
                                      rows.GetFieldValue(QStringLiteral("acname"), row));
                KvRule::FillAccountMemo(mmoListData, rows);
                edtAccNo->DeleteInValidChar();
            },
            ErrorText, ErrorCause);
    } catch (...) {
        ErrorText = KvRule::AccountLookupError;
        ErrorCause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}

int TfrmFallAuditingRoleSetEdit::LoadFallOrgan(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    if (cbbFallType->ItemIndex() < 0 || edtAccNo->GetItemIndex() < 0)
        return 0;
    KvExchangeSteps steps;
    steps.TradeCode = QStringLiteral("100331");
    steps.Owner = this;
    steps.WaitText = QStringLiteral("正在加载落地机构列表, 请稍候...");
    steps.LookupFlags = true;
    steps.LastFlag = false;
    steps.Body = [this](TKvXMLDoc &doc) {
        if (cbbCurrType->ItemIndex() < 0)
            throw std::runtime_error("未选择币种");
        doc.AppendChildNode(kBody, QStringLiteral("luodi_type"), cbbFallType->Value());
        doc.AppendChildNode(kBody, QStringLiteral("org_code"), edtOrganName->Code());
        doc.AppendChildNode(kBody, QStringLiteral("vlt_corp_no"), edtCorpName->Code());
        doc.AppendChildNode(kBody, QStringLiteral("acno"), edtAccNo->GetCode().trimmed());
        doc.AppendChildNode(kBody, QStringLiteral("cur_code"), cbbCurrType->Value());
    };
    steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &rows, QString &, QString &) {
        KvReactionPause pause(edtFallOrgName);
        edtFallOrgName->ClearItems();
        for (int row = 1; row <= rows.RecordCount(); ++row)
            edtFallOrgName->AddItem(rows.GetFieldValue(QStringLiteral("org_code"), row),
                                    rows.GetFieldValue(QStringLiteral("org_name"), row));
        edtFallOrgName->DeleteInValidChar();
        return 0;
    };
    return KvRunLookup(nullptr, nullptr, steps, QStringLiteral("加载落地机构列表出错！"), ErrorText,
                       ErrorCause);
}

int TfrmFallAuditingRoleSetEdit::QueryUser(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    if (edtFallOrgName->GetItemIndex() < 0) {
        ErrorText = KvFormat(QStringLiteral("请先选择%s！"), {KvGetControlCaption(edtFallOrgName)});
        return -1;
    }
    KvExchangeSteps steps;
    steps.TradeCode = QStringLiteral("100332");
    steps.Owner = this;
    steps.WaitText = QStringLiteral("正在查询用户信息, 请稍候...");
    steps.LookupFlags = true;
    steps.LastFlag = false;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(kBody, QStringLiteral("org_code"), edtFallOrgName->GetCode());
    };
    steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &rows, QString &, QString &) {
        // The same tellers in all three lists: an equal index is the same teller.
        for (int teller = 1; teller <= 3; ++teller) {
            TKvCodeSelect *edit = UserCode(teller);
            KvReactionPause pause(edit);
            edit->ClearItems();
            for (int row = 1; row <= rows.RecordCount(); ++row)
                edit->AddItem(rows.GetFieldValue(QStringLiteral("user_no"), row),
                              rows.GetFieldValue(QStringLiteral("user_name"), row));
            edit->DeleteInValidChar();
        }
        return 0;
    };
    return KvRunLookup(nullptr, nullptr, steps, QStringLiteral("查询用户信息出错！"), ErrorText, ErrorCause);
}
