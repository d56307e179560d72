/*
 * Implements the helpers that the rule list and the rule edit dialog share. StartAmountFlag reads
 * one character of a trade attribute. OfferDimensions removes dimension "0" for users who are not
 * platform users. FillAccountMemo and ReadAccountMemo convert account rows to pipe-separated memo
 * lines and back. Both lookups go through one private helper. It fills a KvExchangeSteps with the
 * trade code, the wait text and the request body, then passes the answer's rows to the caller's
 * callback.
 */
#include "KvRuleCommon.h"

#include "KvExchange.h"
#include "KvScreenKit.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TRzComboBox.h"
#include "TRzMemo.h"

#include <QWidget>

namespace KvRule {

namespace {
// Parent node under which both lookups append their request fields.
const QString kBody = QStringLiteral("body");
} // namespace

QString StartAmountFlag(const QString &attribute)
{
    // Only the tenth character counts; a shorter attribute is read as if padded with "0".
    return attribute.size() >= 10 ? attribute.mid(9, 1) : QStringLiteral("0");
}

void OfferDimensions(TRzComboBox *dimensions, bool platformUser)
{
    if (!platformUser) {
        // Walks backwards so that deleting an item does not shift the indexes still to be checked.
        for (int i = dimensions->count() - 1; i >= 0; --i) {
            if (dimensions->Values().at(i) == QLatin1String("0"))
                dimensions->DeleteItemValue(i);
        }
    }
    // If every item was removed, nothing is selected.
    if (dimensions->count() > 0)
        dimensions->setItemIndex(0);
}

void FillAccountMemo(TRzMemo *memo, const TKvStrQuery &rows)
{
    const QString bar = QStringLiteral("|");
    QStringList lines;
    // One extra slot for the header line.
    lines.reserve(rows.RecordCount() + 1);
    lines << AccountMemoHeader;
    KvUiBreather breathe;
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        // Rows are 1-based and fields are read by name. Each line ends with a bar, as the header
        // does: acno "123", currency "01", name "X" gives "123|01|X|".
        lines << rows.GetFieldValue(QStringLiteral("acno"), row) + bar
                     + rows.GetFieldValue(QStringLiteral("cur_code"), row) + bar
                     + rows.GetFieldValue(QStringLiteral("acname"), row) + bar;
        breathe();
    }
    memo->setLines(lines);
}

void ReadAccountMemo(const TRzMemo *memo, TKvStrQuery &rows)
{
    // Clearing first means that earlier contents never survive the read.
    rows.Clear();
    rows.LoadFromString(memo->toPlainText(), 3, 0, nullptr);
}

namespace {
int runLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query, const QString &tradeCode,
              const QString &waitText, const std::function<void(TKvXMLDoc &)> &body,
              const std::function<void(const TKvStrQuery &)> &rows, const QString &errorText,
              QString &text, QString &cause)
{
    KvExchangeSteps steps;
    steps.TradeCode = tradeCode;
    steps.Owner = owner;
    steps.WaitText = waitText;
    steps.LookupFlags = true;
    steps.LastFlag = false;
    steps.Body = body;
    // Forwards the parsed answer to the caller's `rows` and always returns 0. Any failure
    // therefore comes from KvRunLookup itself.
    steps.Answer = [&rows](TKvXMLDoc &, TKvStrQuery &answer, QString &, QString &) {
        rows(answer);
        return 0;
    };
    return KvRunLookup(doc, query, steps, errorText, text, cause);
}
} // namespace

int RunTradeCodeLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query, const QString &orgCode,
                       const QString &corpCode,
                       const std::function<void(const TKvStrQuery &)> &rows, QString &text,
                       QString &cause)
{
    // Trade "100333" carries org_code, then vlt_corp_no.
    return runLookup(owner, doc, query, QStringLiteral("100333"),
                     QStringLiteral("正在查询交易码信息, 请稍候..."),
                     [&](TKvXMLDoc &d) {
                         d.AppendChildNode(kBody, QStringLiteral("org_code"), orgCode);
                         d.AppendChildNode(kBody, QStringLiteral("vlt_corp_no"), corpCode);
                     },
                     rows, TradeLookupError, text, cause);
}

int RunAccountLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query, const QString &orgCode,
                     const QString &corpCode,
                     const std::function<void(const TKvStrQuery &)> &rows, QString &text,
                     QString &cause)
{
    return runLookup(owner, doc, query, QStringLiteral("200032"),
                     QStringLiteral("正在查询企业账户信息, 请稍候..."),
                     [&](TKvXMLDoc &d) {
                         // Trade "200032" sends the same two fields, then acno, cur_code and
                         // acname as empty values.
                         d.AppendChildNode(kBody, QStringLiteral("org_code"), orgCode);
                         d.AppendChildNode(kBody, QStringLiteral("vlt_corp_no"), corpCode);
                         d.AppendChildNode(kBody, QStringLiteral("acno"), QString());
                         d.AppendChildNode(kBody, QStringLiteral("cur_code"), QString());
                         d.AppendChildNode(kBody, QStringLiteral("acname"), QString());
                     },
                     rows, AccountLookupError, text, cause);
}

} // namespace KvRule
