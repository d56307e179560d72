#pragma once

// What a screen shows against what its trade applies. A trade submitted from a screen keeps the
// screen's data file with the transaction, and the checker and the approver later see that
// file restored, while the server applies the request. So each such trade declares, with its
// trade codes and request fields (KvLimitContract, KvPaymentContract, KvLandingContract,
// KvRuleContract), which control shows each field and how the two compare; the server refuses
// a submission whose screen data file disagrees, and the flow's steps refuse to go on with a
// restored screen that disagrees with the stored request. Both read the same declaration.

#include "KvCoreExport.h"
#include "KvRuleDataFile.h"
#include "KvScreenData.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// How a request field and the control that shows it compare.
enum class KvScreenCompare {
    Text,    // the control's text (an edit's, a memo's), trimmed, as the screen sends it
    Code,    // the chosen entry's code: a combo box's value; a code-select edit's code, or its
             // text when no entry is chosen; a button edit's hidden code
    Amount,  // a numeric edit's value to two decimals against the amount ("1234.5" and
             // "1234.50" agree); a blank edit agrees only with an empty field
    Date,    // a date as shown ("2024-03-15", "2024/03/15", or a date edit) against "yyyyMMdd"
    OneLine, // a memo's text trimmed, its line breaks removed, as a one-line field is sent
};

// One request field and the control that shows it.
struct KVCORE_EXPORT KvScreenField
{
    QString Field;   // the request body's field; "tr_code" stands for the trade code itself
    QString Control; // the control's name
    QString Kind;    // the control's kind in the screen data file ("numeric", "combo", …)
    KvScreenCompare How = KvScreenCompare::Text;
    QString Caption; // how a refusal names it: the control's caption without the colon
};

// A grid whose pending rows are the lines of the rule data file that travels with the
// request: the rows marked added, changed or deleted, in grid order, one line each.
struct KVCORE_EXPORT KvScreenRuleGrid
{
    QString Control;
    // The column behind each field of a line, in file order; the first is the row mark.
    std::array<QString, KvRuleData::FieldCount> Columns;
    std::array<QString, KvRuleData::FieldCount> Captions;
    // The start amount as the grid shows it (",0.00"); empty for a rule without one.
    QString ShownAmountColumn;
};

struct KVCORE_EXPORT KvScreenContract
{
    QStringList TradeCodes;
    QString FormName; // the screen's objectName
    QList<KvScreenField> Fields;
    std::optional<KvScreenRuleGrid> RuleGrid;
};

// The first disagreement found.
struct KVCORE_EXPORT KvScreenMismatch
{
    QString Caption; // what the user reads: "交易金额", "第2条待提交规则的落地机构"
    QString Field;   // the request field or data file field ("amt", "LUODI_ORGCODE")
    QString Shown;   // what the screen data file shows
    QString Applied; // what the request applies
};

namespace KvScreenCheck {
inline const QString Missing = QStringLiteral("缺少界面数据文件");
inline const QString Malformed = QStringLiteral("界面数据文件格式错误");
inline const QString Disagrees = QStringLiteral("界面数据与交易数据不一致");

// The contract of a trade submitted from a screen; null for any other trade.
KVCORE_EXPORT const KvScreenContract *contractFor(QStringView trCode);

// Compares a screen data file with the request it came with. `applied` holds the request's
// fields as the server stores and applies them (and "tr_code"); `ruleLines` the rule data
// file's lines for a contract with a rule grid. Nothing when they agree.
KVCORE_EXPORT std::optional<KvScreenMismatch> compare(const KvScreenContract &contract, const KvScreenData &screen,
                                                      const QHash<QString, QString> &applied,
                                                      const QList<KvRuleDataRow> &ruleLines = {});

// The refusal: "界面数据与交易数据不一致：交易金额"; and its detail:
// "amt：界面为“100.00”，交易为“1000000.00”".
KVCORE_EXPORT QString refusal(const KvScreenMismatch &mismatch);
KVCORE_EXPORT QString detail(const KvScreenMismatch &mismatch);

// A memo's text as one line: trimmed, every line break removed.
KVCORE_EXPORT QString oneLine(const QString &text);

// A screen data file (unpacked) that shows exactly `applied` and `ruleLines`: the controls the
// contract names, each as its screen holds such a value. For clients without the screen (the
// demo data, tests, load programs).
KVCORE_EXPORT QByteArray screenFor(const KvScreenContract &contract, const QHash<QString, QString> &applied,
                                   const QList<KvRuleDataRow> &ruleLines = {});
} // namespace KvScreenCheck
