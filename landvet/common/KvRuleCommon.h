#pragma once

// Steps the rule list and the rule edit dialog share: the start-amount flag of a trade, the
// dimensions a user may set, the account rows memo, and the lookups of trade codes and company
// accounts as exchanges.

#include "KvRuleContract.h"
#include "LandvetExport.h"

#include <QString>

#include <functional>

class QWidget;
class TKvStrQuery;
class TKvXMLDoc;
class TRzComboBox;
class TRzMemo;

namespace KvRule {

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

// Leaves in the dimension combo box what the user may set and selects the first: a company
// user sets no rule for all companies of an organisation (dimension "0").
LANDVET_EXPORT void OfferDimensions(TRzComboBox *dimensions, bool platformUser);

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
