#pragma once

// Steps the rule list and the rule edit dialog share: the character filters of their
// controls, the reaction switch of a code-select edit suspended while a screen rewrites it,
// the start-amount flag of a trade, the account rows memo, the lookups of trade codes and
// company accounts as exchanges, and letting the user interface breathe during long loops.

#include "KvRuleContract.h"
#include "LandvetExport.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

class QWidget;
class TKvCodeSelect;
class TKvStrQuery;
class TKvXMLDoc;
class TRzComboBox;
class TRzMemo;

namespace KvRule {

// Characters the edits, button edits and memos refuse: they would break the bar-separated
// files and the request values built from them.
inline const QString RefusedEditChars = QStringLiteral("&\"<>[]|-/");
// Code-select edits take the bar (their items join code and text with it) but not the space.
inline const QString RefusedCodeSelectChars = QStringLiteral("&\"<>[]-/ ");

// The all-items text of the hidden combo boxes: all companies, trades, accounts, currencies.
using KvRuleContract::AllText;
// Placeholders as the server stores "all": company, trade, account and account name "ALL",
// currency "AL".
using KvRuleContract::StoredAll;
using KvRuleContract::StoredAllCurrency;

// Who set a rule, as the server answers it: the bank, or the company whose rule it is. A
// company changes and deletes only its own rules.
inline const QString SetByBank = QStringLiteral("0");
inline const QString SetByCompany = QStringLiteral("1");
inline const QString BankRuleRefusal = QStringLiteral("该规则由银行设置，企业不能修改或删除");

// The account rows memo: a header line naming the fields, then one line per account row.
inline const QString AccountMemoHeader = QStringLiteral("acno|cur_code|acname|");

// The start-amount flag of a trade: the tenth character of its attribute read padded on the
// right with "0" to 16 characters. "1": no start amount applies to rules on that trade.
LANDVET_EXPORT QString StartAmountFlag(const QString &attribute);

// True when the control is shown, enabled and takes the keyboard focus (the Delphi CanFocus).
LANDVET_EXPORT bool CanFocus(const QWidget *control);
// Moves the focus to the control when it can take it.
LANDVET_EXPORT void FocusIfCan(QWidget *control);
// The control's Visible property: not hidden explicitly (the screen itself may not be shown).
LANDVET_EXPORT bool IsShown(const QWidget *control);

// Leaves in the dimension combo box what the user may set and selects the first: a company
// user sets no rule for all companies of an organisation (dimension "0").
LANDVET_EXPORT void OfferDimensions(TRzComboBox *dimensions, bool platformUser);

// Turns a code-select edit's reaction switch off for a scope and restores what it was, also
// when an exception passes.
class LANDVET_EXPORT ReactionPause
{
public:
    explicit ReactionPause(TKvCodeSelect *edit);
    ~ReactionPause();
    ReactionPause(const ReactionPause &) = delete;
    ReactionPause &operator=(const ReactionPause &) = delete;

private:
    TKvCodeSelect *m_edit;
    bool m_was;
};

// Lets the user interface paint and run its timers during a long loop, at most every few
// milliseconds so that the loop itself stays fast. User input is held back: the wait window
// is up and the loop works on the screen's own data.
class LANDVET_EXPORT UiBreather
{
public:
    static constexpr int IntervalMs = 20;
    UiBreather();
    void operator()()
    {
        if ((++m_count & 0xFF) == 0 && m_timer.elapsed() >= IntervalMs)
            breathe();
    }
    // After `steps` units of work done at once.
    void operator()(unsigned steps)
    {
        const unsigned before = m_count;
        m_count += steps;
        if (((before ^ m_count) & ~0xFFu) != 0 && m_timer.elapsed() >= IntervalMs)
            breathe();
    }

private:
    void breathe();
    QElapsedTimer m_timer;
    unsigned m_count = 0;
};

// Writes the account rows of an answer (acno, cur_code, acname) into the memo: the header
// line, then one line per row.
LANDVET_EXPORT void FillAccountMemo(TRzMemo *memo, const TKvStrQuery &rows);
// Reads the memo back into named rows. Rows that cannot be read leave the result empty.
LANDVET_EXPORT void ReadAccountMemo(const TRzMemo *memo, TKvStrQuery &rows);

// The lookup of a company's trade codes (trade "100333") and of its accounts (trade
// "200032") as the screens run them: wait window owned by the screen with the lookup's text,
// the request's fields in order, the answer's rows handed to `rows` (which fills the screen's
// lists). `doc`/`query` are the screen's own. The lookup's own error text on an exception.
LANDVET_EXPORT int RunTradeCodeLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query,
                                      const QString &orgCode, const QString &corpCode,
                                      const std::function<void(const TKvStrQuery &)> &rows,
                                      QString &text, QString &cause);
LANDVET_EXPORT int RunAccountLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query,
                                    const QString &orgCode, const QString &corpCode,
                                    const std::function<void(const TKvStrQuery &)> &rows,
                                    QString &text, QString &cause);

inline const QString TradeLookupError = QStringLiteral("查询交易码信息出错！");
inline const QString AccountLookupError = QStringLiteral("查询企业账户信息出错！");

} // namespace KvRule
