// The rule edit dialog's field rules: the landing dimension decides which scope fields apply
// (the rule's scope, KvRuleScope, holds those rules and the lookups that chain the company's
// lists to the landing organisations and their tellers), the trade decides the transfer type
// and the start amount, the operation mode decides between typing the operator count and
// naming the tellers.
#include "KvFormFallAuditingRoleSetEdit.h"

#include "KvPublic.h"
#include "KvRuleScope.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

namespace {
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

void TfrmFallAuditingRoleSetEdit::cbbFallTypeChange()
{
    if (!adding())
        return;
    const KvRuleScope::Dimension dimension = FScope->dimension();
    if (dimension != KvRuleScope::Dimension::None) {
        FScope->setParties();
        // The company's trades in the company and account dimensions, else all trades.
        const bool tradeList = KvRuleScope::listsTrades(dimension);
        edtTradeCode->setEnabled(tradeList);
        if (!tradeList) {
            KvSetSingleItem(edtTradeCode, FScope->allTrades(), FScope->allTrades());
            edtTradeCodeMatchClick();
        } else if (!FScope->loadTrades()) {
            return;
        }
        // The company's accounts in the account dimension, else all accounts.
        const bool accountList = KvRuleScope::listsAccounts(dimension);
        edtAccNo->setEnabled(accountList);
        if (!accountList) {
            cbbCurrType->setEnabled(false);
            FScope->setAllAccounts();
        } else if (FScope->loadAccounts()) {
            cbbCurrType->setEnabled(true);
        } else {
            return;
        }
        if (!FScope->loadLandingOrgans(FScope->landingOrgansReady()))
            return;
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
        cbbTransferType->selectByValue(KvRuleContract::AnyTransfer);
        cbbTransferType->setEnabled(false);
    }
    // Picking a trade starts the amount again; a trade without a start amount keeps it at 0.
    edtStartAmount->setEnabled(!FScope->tradeHasNoStartAmount());
    edtStartAmount->setValue(0);
    cbbTransferType->setRequiredMarker(usable(cbbTransferType, cbbTransferType->ReadOnly()));
    edtStartAmount->setRequiredMarker(usable(edtStartAmount, edtStartAmount->isReadOnly()));
}

void TfrmFallAuditingRoleSetEdit::edtTradeCodeExit()
{
    if (!adding() || edtTradeCode->GetItemIndex() >= 0)
        return;
    cbbTransferType->selectByValue(KvRuleContract::AnyTransfer);
    cbbTransferType->setEnabled(false);
    edtStartAmount->setEnabled(true);
    edtStartAmount->setValue(0);
}

// ---- operation mode and tellers ----------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::cbbActionModeChange()
{
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New && FActionKind != KvActionKind::View)
        return;
    const bool byCount = cbbActionMode->ItemIndex() >= 0 && cbbActionMode->Value() == KvRuleContract::AuthMode::ByCount;
    edtActionCount->setEnabled(byCount);
    if (!byCount)
        edtActionCount->setText(QString());
    edtActionCount->setRequiredMarker(edtActionCount->isEnabled());
    edtUserCode1->setRequiredMarker(!edtActionCount->isEnabled());
    edtActionCountChange();
}

void TfrmFallAuditingRoleSetEdit::edtActionCountChange()
{
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New && FActionKind != KvActionKind::View)
        return;
    // In mode "1" the count says how many tellers may be named.
    int open = 3;
    if (cbbActionMode->ItemIndex() >= 0 && cbbActionMode->Value() == KvRuleContract::AuthMode::ByCount) {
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
            edit->SetItemIndex(-1); // the lists stay for a later, larger count
        }
    }
    for (int teller = 1; teller <= 3; ++teller)
        edtUserCodeMatchClick(teller);
}

void TfrmFallAuditingRoleSetEdit::edtUserCodeMatchClick(int teller)
{
    UserName(teller)->setText(UserCode(teller)->GetValue());
    if (cbbActionMode->ItemIndex() < 0 || cbbActionMode->Value() != KvRuleContract::AuthMode::ByNamedTellers)
        return;
    // Named tellers: the count follows them.
    int named = 0;
    for (int t = 1; t <= 3; ++t) {
        if (UserCode(t)->GetItemIndex() >= 0)
            ++named;
    }
    edtActionCount->setText(named > 0 ? QString::number(named) : QString());
}

// ---- the scope's chain ---------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetEdit::edtOrganNameAltBtnClick()
{
    if (adding() && FScope->pickOrganisation())
        FScope->organisationChosen();
}

void TfrmFallAuditingRoleSetEdit::edtCorpNameAltBtnClick()
{
    if (adding() && FScope->pickCompany())
        FScope->companyChosen();
}

void TfrmFallAuditingRoleSetEdit::edtAccNoMatchClick()
{
    if (adding())
        FScope->accountChosen();
}

void TfrmFallAuditingRoleSetEdit::edtAccNoExit()
{
    if (adding())
        FScope->accountLeft();
}

void TfrmFallAuditingRoleSetEdit::cbbCurrTypeChange()
{
    if (adding())
        FScope->currencyChosen();
}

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

QString TfrmFallAuditingRoleSetEdit::LandingOrganHint() const
{
    if (!adding() || edtFallOrgName->Count() > 0)
        return {};
    // The landing organisations are those at or above the rule's organisation, which the
    // company or the chosen organisation gives.
    switch (FScope->dimension()) {
    case KvRuleScope::Dimension::Company:
        if (!FScope->landingOrgansReady())
            return QStringLiteral("落地机构随企业所属机构列出，请先选择企业");
        break;
    case KvRuleScope::Dimension::Account:
        if (!FScope->landingOrgansReady())
            return QStringLiteral("落地机构随企业所属机构列出，请先选择企业和账号");
        break;
    case KvRuleScope::Dimension::Organisation:
    case KvRuleScope::Dimension::None:
        break;
    }
    const QString organisation = edtOrganName->text().trimmed();
    if (organisation.isEmpty())
        return QStringLiteral("落地机构随机构列出，请先选择机构");
    return QStringLiteral("%1及其上级机构都不是落地机构，请先选择设有落地机构的分行或支行")
        .arg(QStringLiteral("“%1”").arg(organisation));
}

void TfrmFallAuditingRoleSetEdit::showLandingOrganHint()
{
    const QString hint = LandingOrganHint();
    edtFallOrgName->setPlaceholderText(hint);
    edtFallOrgName->setToolTip(hint);
}

void TfrmFallAuditingRoleSetEdit::edtFallOrgNameMatchClick()
{
    showLandingOrganHint();
    if (FActionKind != KvActionKind::Add && FActionKind != KvActionKind::New)
        return;
    // The tellers are those of the landing organisation chosen.
    if (edtFallOrgName->GetItemIndex() < 0) {
        clearTellers();
        cbbActionModeChange();
    } else if (FScope->loadTellers()) {
        cbbActionModeChange();
    }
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
    return FScope->queryTrades(ErrorText, ErrorCause);
}

int TfrmFallAuditingRoleSetEdit::QueryAccount(QString &ErrorText, QString &ErrorCause)
{
    return FScope->queryAccounts(ErrorText, ErrorCause);
}

int TfrmFallAuditingRoleSetEdit::LoadFallOrgan(QString &ErrorText, QString &ErrorCause)
{
    return FScope->queryLandingOrgans(ErrorText, ErrorCause);
}

int TfrmFallAuditingRoleSetEdit::QueryUser(QString &ErrorText, QString &ErrorCause)
{
    return FScope->queryTellers(ErrorText, ErrorCause);
}
