#pragma once

// The scope of a landing rule as both rule screens work on it. The landing dimension says
// which of organisation, company, trade and account the user sets, and the lists those fields
// offer follow one another:
//
//   organisation ─▶ company ─▶ trades
//                          └─▶ accounts ─▶ currencies ─▶ account name
//                                                    └─▶ landing organisations ─▶ tellers
//
// The rule list's query conditions and the rule edit dialog each keep one KvRuleScope over
// their controls. Their handlers (cbbFallTypeChange, the lookups, the find buttons, the match
// and exit handlers) stay the entry points and call it; each screen says only where it
// differs. They differ in one thing: a condition may be left out, so "all" there is no
// condition (an empty code, lists that start with an empty item), while a rule names "all" as
// a value ("全部", stored as "ALL").

#include "KvRuleContract.h"
#include "LandvetExport.h"

#include <QString>

#include <array>
#include <functional>

class QWidget;
class TKvCodeSelect;
class TKvStrQuery;
class TKvXMLDoc;
class TRzButtonEdit;
class TRzComboBox;
class TRzEdit;
class TRzMemo;

class LANDVET_EXPORT KvRuleScope
{
public:
    // The landing dimensions (dictionary "2020"); None while none is chosen.
    using Dimension = KvLandingDimension;

    // Which fields a dimension takes from lists of the company's: trades in the company and
    // the account dimension, accounts in the account dimension. Elsewhere a rule is for all
    // trades and all accounts.
    static bool listsTrades(Dimension dimension);
    static bool listsAccounts(Dimension dimension);

    enum class Use { Conditions, Rule };

    // The controls the scope works on; the landing organisation and the tellers are a rule's.
    struct Controls
    {
        TRzComboBox *Dimensions = nullptr;
        TRzButtonEdit *Organisation = nullptr;
        TRzButtonEdit *Company = nullptr;
        TKvCodeSelect *Trades = nullptr;
        TKvCodeSelect *TradeFlags = nullptr; // start-amount flag per trade, or none
        TKvCodeSelect *Accounts = nullptr;
        TRzComboBox *Currencies = nullptr;
        TRzEdit *AccountName = nullptr;
        TRzMemo *AccountRows = nullptr;   // the account rows memo
        TRzComboBox *AllTrades = nullptr; // hidden holders of the all-items text
        TRzComboBox *AllAccounts = nullptr;
        TKvCodeSelect *LandingOrgans = nullptr;
        std::array<TKvCodeSelect *, 3> Tellers{};
    };

    // The screen's own handlers the chain runs at its steps.
    struct Steps
    {
        std::function<void()> TradeChosen;        // after the trades were looked up anew
        std::function<void()> LandingOrganChosen; // after the landing organisations were
    };

    // `screen` owns the lookups' wait windows; `doc` and `query` are its own, which the trade
    // and account lookups use.
    KvRuleScope(QWidget *screen, TKvXMLDoc *doc, TKvStrQuery *query, Use use, const Controls &controls,
                const Steps &steps);

    Dimension dimension() const;
    // A user of the platform company works for every company; any other for its own.
    bool platformUser() const;
    // The all-items text "全部" of trades and of companies, accounts and currencies.
    QString allTrades() const;
    QString allAccounts() const;
    // "所有" and the control's caption: 所有机构, 所有企业.
    static QString allOf(const QWidget *edit);

    // ---- the dimension's rules ------------------------------------------------------------
    // Leaves in the dimension list what the user may set and selects the first: a company user
    // sets no rule for every company of an organisation.
    void offerDimensions();
    // Organisation and company as the dimension leaves them: their values and which of their
    // find and clear buttons work.
    void setParties();
    // A rule for all accounts: "全部" chosen, in "全部" as the currency, named "全部".
    void setAllAccounts();
    // The landing organisations can be looked up: the organisation's at once, a company's once
    // it is chosen, an account's once the account is.
    bool landingOrgansReady() const;

    // ---- the lookups (0, or -1 with the error pair; none shows a message) -----------------
    int queryTrades(QString &text, QString &cause);        // "100333"
    int queryAccounts(QString &text, QString &cause);      // "200032"
    int queryLandingOrgans(QString &text, QString &cause); // "100331"
    int queryTellers(QString &text, QString &cause);       // "100332"

    // ---- the chain: each step empties its list, looks it up, shows a failure's error box and
    // then goes on to what follows; false when the lookup failed and the chain stops there ----
    bool loadTrades();   // then Steps.TradeChosen
    bool loadAccounts(); // then accountChosen
    // With `lookUp` false the list stays empty.
    bool loadLandingOrgans(bool lookUp = true); // then Steps.LandingOrganChosen
    bool loadTellers();
    // An organisation picked with the host's selection; false when none was picked.
    bool pickOrganisation();
    // A company picked with the host's selection, its organisation with it; false when none
    // was picked.
    bool pickCompany();
    // What a new company brings: its trades, in the account dimension its accounts, and for a
    // rule its landing organisations.
    void companyChosen();
    // An organisation chosen brings a rule's landing organisations; its companies' trades and
    // accounts follow the company.
    void organisationChosen();
    // The account's currencies (from the account rows), the first chosen, then currencyChosen.
    void accountChosen();
    // Leaving the accounts without a choice of an account's own: the currency of no account.
    void accountLeft();
    // The account name of the account and currency chosen; for a rule also the landing
    // organisations of that account.
    void currencyChosen();

    // The start-amount flag of a trade: the tenth character of its attribute read padded on
    // the right with "0" to 16 characters. "1": no start amount applies to rules on it.
    static QString startAmountFlag(const QString &attribute);
    static inline const QString NoStartAmount = QStringLiteral("1");
    // The trade chosen has no start amount (flag "1", as the trade lookup found it). A rule on
    // an account always has one, and so has a rule for all trades.
    bool tradeHasNoStartAmount() const;

private:
    bool conditions() const { return m_use == Use::Conditions; }
    // Empties the list, runs its lookup and shows a failure's error box; the list's text is
    // empty without a choice. False when the lookup failed.
    bool reload(TKvCodeSelect *list, int (KvRuleScope::*lookup)(QString &, QString &));
    bool accountChosenInList() const;
    bool companySet() const;
    // The currency entry while no account of the list is chosen: none for the conditions,
    // "全部" for a rule.
    void setNoAccountCurrency();
    // An empty item first where a condition may be left out.
    void addEmptyItem(TKvCodeSelect *edit) const;
    // The rows the last account lookup left in the account rows memo.
    void readAccountRows(TKvStrQuery &rows) const;

    QWidget *m_screen;
    TKvXMLDoc *m_doc;
    TKvStrQuery *m_query;
    Use m_use;
    Controls m_c;
    Steps m_steps;
};
