// The rule scope's dimension rules and its chain; its lookups are in KvRuleScopeLookups.cpp.
#include "KvRuleScope.h"

#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TKvStrQuery.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

// Keeps the screen, document and query used by the lookups. The Steps callbacks are optional: each
// is checked before it is called.
KvRuleScope::KvRuleScope(QWidget *screen, TKvXMLDoc *doc, TKvStrQuery *query, Use use, const Controls &controls,
                         const Steps &steps)
    : m_screen(screen), m_doc(doc), m_query(query), m_use(use), m_c(controls), m_steps(steps)
{ }

bool KvRuleScope::listsTrades(Dimension dimension)
{
    // Trades are listed only for the company and account dimensions.
    return dimension == Dimension::Company || dimension == Dimension::Account;
}

bool KvRuleScope::listsAccounts(Dimension dimension)
{
    return dimension == Dimension::Account;
}

KvRuleScope::Dimension KvRuleScope::dimension() const
{
    // With no item selected the dimension is None. Otherwise the selected value is mapped by
    // KvRuleContract::dimensionOf.
    return m_c.Dimensions->ItemIndex() >= 0 ? KvRuleContract::dimensionOf(m_c.Dimensions->Value()) : Dimension::None;
}

bool KvRuleScope::platformUser() const
{
    // A platform user is one whose company code equals the platform's company code.
    return gKvSysConfig.GetCorpCode() == gKvSysParam.PlatformCorpCode;
}

QString KvRuleScope::allTrades() const
{
    return m_c.AllTrades->ItemAllText();
}

QString KvRuleScope::allAccounts() const
{
    return m_c.AllAccounts->ItemAllText();
}

QString KvRuleScope::allOf(const QWidget *edit)
{
    // For an edit captioned "企业" this gives "所有企业".
    return QStringLiteral("所有") + KvGetControlCaption(edit);
}

bool KvRuleScope::accountChosenInList() const
{
    // A condition's empty item stands for no account.
    return m_c.Accounts->GetItemIndex() >= 0 && (!conditions() || !m_c.Accounts->text().trimmed().isEmpty());
}

bool KvRuleScope::companySet() const
{
    const QString code = m_c.Company->Code();
    // Needs a non-empty code that also differs from the all-accounts item text.
    return !code.isEmpty() && code != allAccounts();
}

void KvRuleScope::setNoAccountCurrency()
{
    // Conditions get a single empty currency and rules a single all-accounts entry, selected
    // either way.
    const QString entry = conditions() ? QString() : allAccounts();
    m_c.Currencies->ClearItemsValues();
    m_c.Currencies->AddItemValue(entry, entry);
    m_c.Currencies->setItemIndex(0);
}

void KvRuleScope::addEmptyItem(TKvCodeSelect *edit) const
{
    // Only conditions offer an empty item, which means no choice.
    if (conditions())
        edit->AddItem(QString(), QString());
}

// ---- the dimension's rules ----------------------------------------------------------------

void KvRuleScope::offerDimensions()
{
    // Users who are not platform users lose the Organisation dimension. The loop runs backwards so
    // deletions keep the remaining indexes valid.
    if (!platformUser()) {
        for (int i = m_c.Dimensions->count() - 1; i >= 0; --i) {
            if (KvRuleContract::dimensionOf(m_c.Dimensions->Values().at(i)) == Dimension::Organisation)
                m_c.Dimensions->DeleteItemValue(i);
        }
    }
    if (m_c.Dimensions->count() > 0)
        m_c.Dimensions->setItemIndex(0);
}

void KvRuleScope::setParties()
{
    // Find enables the edit's find button and Clear its clear button, which conditions only. Code
    // and Text are written into the edit.
    struct Party
    {
        bool Find = false;
        bool Clear = false;
        QString Code;
        QString Text;
    };
    // The user's own organisation and company are the defaults unless the dimension changes them.
    const Party ownOrganisation{false, false, gKvSysConfig.GetOrganCode(), gKvSysConfig.OrganName};
    const Party ownCompany{false, false, gKvSysConfig.GetCorpCode(), gKvSysConfig.CorpName};
    const bool platform = platformUser();
    Party organisation = ownOrganisation;
    Party company = ownCompany;
    switch (dimension()) {
    case Dimension::Organisation:
        // Every company of the organisation, which the user chooses: a condition starts from
        // all organisations, a rule from the user's own.
        organisation = conditions() ? Party{true, true, QString(), allOf(m_c.Organisation)}
                                    : Party{true, false, ownOrganisation.Code, ownOrganisation.Text};
        company = conditions() ? Party{false, false, QString(), allOf(m_c.Company)}
                               : Party{false, false, allAccounts(), KvRuleContract::AllCompaniesText};
        break;
    case Dimension::Company:
        // A company user's own company; a platform user's to pick, where the conditions start
        // from all companies and a rule from none. The company brings its organisation.
        if (platform && conditions()) {
            organisation = {false, false, QString(), allOf(m_c.Organisation)};
            company = {true, true, QString(), allOf(m_c.Company)};
        } else if (platform) {
            // A platform user's rule starts with a blank company to find. The organisation stays
            // the user's own.
            company = {true, false, QString(), QString()};
        }
        break;
    case Dimension::Account:
        // The account needs its company: a platform user picks one; the conditions cannot
        // clear it.
        if (platform)
            company = {true, false, QString(), QString()};
        break;
    case Dimension::None:
        // No dimension: a rule has nothing to shape; the conditions are free for a platform
        // user and the user's own otherwise.
        if (!conditions())
            return;
        if (platform) {
            organisation = {true, true, QString(), allOf(m_c.Organisation)};
            company = {true, true, QString(), allOf(m_c.Company)};
        }
        break;
    }
    // Applies the organisation and then the company. The code is set before the text.
    for (const auto &[edit, party] : {std::pair{m_c.Organisation, organisation}, {m_c.Company, company}}) {
        edit->setAltBtnEnabled(party.Find);
        if (conditions()) // a rule's edits have a find button only
            edit->setButtonEnabled(party.Clear);
        edit->setCode(party.Code);
        edit->setText(party.Text);
    }
}

void KvRuleScope::setAllAccounts()
{
    const QString all = allAccounts();
    {
        // The pause covers only the clearing. The all item is set and the currency refreshed after
        // it ends.
        KvReactionPause pause(m_c.Accounts);
        m_c.Accounts->Clear();
        m_c.AccountRows->Clear();
    }
    KvSetSingleItem(m_c.Accounts, all, all);
    setNoAccountCurrency();
    // Refreshes the account name for the new currency.
    currencyChosen();
}

bool KvRuleScope::landingOrgansReady() const
{
    // The company dimension needs a company. The account dimension also needs a specific account
    // chosen, not the all item. Other dimensions are always ready.
    switch (dimension()) {
    case Dimension::Company:
        return companySet();
    case Dimension::Account:
        return companySet() && m_c.Accounts->GetItemIndex() >= 0 && m_c.Accounts->GetCode() != allAccounts();
    case Dimension::Organisation:
    case Dimension::None:
        break;
    }
    return true;
}

// ---- the chain --------------------------------------------------------------------------------

bool KvRuleScope::reload(TKvCodeSelect *list, int (KvRuleScope::*lookup)(QString &, QString &))
{
    // Clears the list, runs the lookup through the member pointer and shows an error box on a
    // negative result. It fills the empty text whether or not the lookup succeeded.
    KvClearCodeSelect(list);
    QString text, cause;
    const int result = (this->*lookup)(text, cause);
    if (result < 0)
        KvMessageError(text, cause);
    KvEmptyTextIfNone(list);
    return result >= 0;
}

bool KvRuleScope::loadTrades()
{
    // TradeChosen runs only after a successful load.
    if (!reload(m_c.Trades, &KvRuleScope::queryTrades))
        return false;
    if (m_steps.TradeChosen)
        m_steps.TradeChosen();
    return true;
}

bool KvRuleScope::loadAccounts()
{
    // Rebuilds the currencies for the reloaded account list.
    if (!reload(m_c.Accounts, &KvRuleScope::queryAccounts))
        return false;
    accountChosen();
    return true;
}

bool KvRuleScope::loadLandingOrgans(bool lookUp)
{
    // Without a lookup the list is only cleared, but LandingOrganChosen still runs.
    if (!lookUp)
        KvClearCodeSelect(m_c.LandingOrgans);
    else if (!reload(m_c.LandingOrgans, &KvRuleScope::queryLandingOrgans))
        return false;
    if (m_steps.LandingOrganChosen)
        m_steps.LandingOrganChosen();
    return true;
}

bool KvRuleScope::loadTellers()
{
    // One query fills every teller list, so all of them are cleared first.
    for (TKvCodeSelect *teller : m_c.Tellers)
        KvClearCodeSelect(teller);
    QString text, cause;
    const int result = queryTellers(text, cause);
    if (result < 0)
        KvMessageError(text, cause);
    for (TKvCodeSelect *teller : m_c.Tellers)
        KvEmptyTextIfNone(teller);
    return result >= 0;
}

bool KvRuleScope::pickOrganisation()
{
    return KvLoadOrganSelect(m_c.Organisation, false, true) >= 0;
}

bool KvRuleScope::pickCompany()
{
    QString corpCode, corpName, organCode, organName, extra;
    // If the selection fails, the edits keep their values. On success the company brings its
    // organisation.
    if (KvLoadCorprationSelect(corpCode, corpName, organCode, organName, extra, false, -1) < 0)
        return false;
    m_c.Company->setCode(corpCode);
    m_c.Company->setText(corpName);
    m_c.Organisation->setCode(organCode);
    m_c.Organisation->setText(organName);
    return true;
}

void KvRuleScope::companyChosen()
{
    // Order of the chain: trades, then accounts (account dimension only), then landing
    // organisations if that control exists. The chain stops at the first lookup that fails.
    if (!loadTrades())
        return;
    if (dimension() == Dimension::Account && !loadAccounts())
        return;
    if (m_c.LandingOrgans)
        loadLandingOrgans();
}

void KvRuleScope::organisationChosen()
{
    if (m_c.LandingOrgans)
        loadLandingOrgans();
}

void KvRuleScope::accountChosen()
{
    const QString all = allAccounts();
    TRzComboBox *currencies = m_c.Currencies;
    // No account gives the placeholder currency and the all item gives the single all currency.
    // Otherwise each memo row with that account number adds a currency. Rows "123|01|A|" and
    // "123|14|B|" with account 123 give items 01 and 14, shown by their public code texts, and the
    // first is selected.
    if (!accountChosenInList()) {
        setNoAccountCurrency();
    } else {
        currencies->ClearItemsValues();
        if (m_c.Accounts->GetCode() == all) {
            currencies->AddItemValue(all, all);
        } else {
            const QString account = m_c.Accounts->text().trimmed();
            TKvStrQuery rows;
            readAccountRows(rows);
            for (int row = 1; row <= rows.RecordCount(); ++row) {
                if (rows.GetFieldValue(QStringLiteral("acno"), row) != account)
                    continue;
                const QString currency = rows.GetFieldValue(QStringLiteral("cur_code"), row);
                currencies->AddItemValue(KvGetPubCodeText(currencies->ItemKeyValue(), currency), currency);
            }
        }
        if (currencies->count() > 0)
            currencies->setItemIndex(0);
    }
    currencyChosen();
}

void KvRuleScope::accountLeft()
{
    // A condition's "全部" is a choice of its own; a rule's stands for no account in particular.
    if (accountChosenInList() && (conditions() || m_c.Accounts->GetCode() != allAccounts()))
        return;
    // Reached when no account is chosen, or when a rule's account is the all item.
    setNoAccountCurrency();
    currencyChosen();
}

void KvRuleScope::currencyChosen()
{
    // Outside the account dimension a condition's account name is typed, not derived.
    if (conditions() && dimension() != Dimension::Account)
        return;
    // Cleared first, so an account and currency with no matching row leave the name empty.
    m_c.AccountName->clear();
    if (m_c.Currencies->ItemIndex() < 0)
        return;
    if (conditions() && !accountChosenInList())
        return;
    const QString all = allAccounts();
    const QString account = m_c.Accounts->text().trimmed();
    const QString currency = m_c.Currencies->Value();
    // The all account with the all currency takes the all text as its name.
    if (account == all && currency == all) {
        m_c.AccountName->setText(all);
        return;
    }
    TKvStrQuery rows;
    readAccountRows(rows);
    // The first row that matches both account and currency supplies the name. Landing
    // organisations reload only on such a match.
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        if (rows.GetFieldValue(QStringLiteral("acno"), row) != account
            || rows.GetFieldValue(QStringLiteral("cur_code"), row) != currency)
            continue;
        m_c.AccountName->setText(rows.GetFieldValue(QStringLiteral("acname"), row));
        if (m_c.LandingOrgans)
            loadLandingOrgans();
        return;
    }
}

QString KvRuleScope::startAmountFlag(const QString &attribute)
{
    // Only the tenth character counts; a shorter attribute is read as if padded with "0".
    return attribute.size() >= 10 ? attribute.mid(9, 1) : QStringLiteral("0");
}

bool KvRuleScope::tradeHasNoStartAmount() const
{
    // False for the account dimension, when no trade is selected, when there is no flag list or it
    // is empty, or when the all-trades item is chosen.
    if (dimension() == Dimension::Account || m_c.Trades->GetItemIndex() < 0 || !m_c.TradeFlags
        || m_c.TradeFlags->Texts().isEmpty() || m_c.Trades->GetCode() == allTrades())
        return false;
    // The flag texts line up with their codes, so the trade code's index gives its flag text,
    // which is compared with NoStartAmount.
    const int at = m_c.TradeFlags->IndexOfCode(m_c.Trades->GetCode());
    return at >= 0 && m_c.TradeFlags->Texts().at(at) == NoStartAmount;
}
