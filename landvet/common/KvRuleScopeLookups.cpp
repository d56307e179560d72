// The rule scope's lookups: the company's trades and accounts (in the screen's own document),
// the landing organisations of the scope and the tellers of one (each in a document of its
// own), and the account rows memo one account lookup leaves for every later choice.
#include "KvRuleScope.h"

#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzMemo.h"

#include <optional>
#include <stdexcept>

namespace {

namespace L = KvRuleContract::Lookup;

// The account rows memo: a header line naming the fields, then one line per account row.
const QString kAccountMemoHeader = QStringLiteral("acno|cur_code|acname|");

// Writes a header line and then one line per result row, each field followed by a bar, the last
// one included. For example, account 6222 in CNY named Acme gives "6222|CNY|Acme|".
// readAccountRows loads these lines back, so the field order here must match the header and that
// reader. The whole list is set on the memo in one call after the loop.
void fillAccountMemo(TRzMemo *memo, const TKvStrQuery &rows)
{
    const QString bar = QStringLiteral("|");
    QStringList lines;
    // One line per row plus the header line.
    lines.reserve(rows.RecordCount() + 1);
    lines << kAccountMemoHeader;
    KvUiBreather breathe;
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        lines << rows.GetFieldValue(QLatin1String(L::Acno), row) + bar
                + rows.GetFieldValue(QLatin1String(L::CurCode), row) + bar
                + rows.GetFieldValue(QLatin1String(L::Acname), row) + bar;
        breathe();
    }
    memo->setLines(lines);
}

// A lookup as the rule screens run it: the wait window owned by the screen with the lookup's
// text, the request's fields in order, the answer's rows handed to `rows`. With `doc`/`query`
// null a document and result set of its own.
int runLookup(QWidget *owner, TKvXMLDoc *doc, TKvStrQuery *query, const QString &tradeCode, const QString &waitText,
              const std::function<void(TKvXMLDoc &)> &body, const std::function<void(const TKvStrQuery &)> &rows,
              const QString &errorText, QString &text, QString &cause)
{
    // Every lookup of the scope goes through here. The answer callback ignores the document and
    // the error pair and always reports success. A failure can therefore come only from
    // KvRunLookup itself or from an exception thrown inside `body` or `rows`.
    KvExchangeSteps steps;
    steps.TradeCode = tradeCode;
    steps.Owner = owner;
    steps.WaitText = waitText;
    steps.LookupFlags = true;
    steps.LastFlag = false;
    steps.Body = body;
    // `rows` is captured by reference. `steps` is local to this call, so the callback is built and
    // handed over only while `rows` is alive.
    steps.Answer = [&rows](TKvXMLDoc &, TKvStrQuery &answer, QString &, QString &) {
        rows(answer);
        return 0;
    };
    return KvRunLookup(doc, query, steps, errorText, text, cause);
}

// The lookup's own error text, with the exception's message as cause, for anything that
// escapes it.
int guarded(const QString &errorText, QString &text, QString &cause, const std::function<int()> &lookup)
{
    // Both outputs are cleared first, so a success leaves them empty. An exception of any type
    // becomes -1 with this lookup's error text and the exception's message as its cause. A -1 that
    // the lookup returns by itself passes through with whatever text it set.
    text.clear();
    cause.clear();
    try {
        return lookup();
    } catch (...) {
        text = errorText;
        cause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}
} // namespace

// ---- the lookups ----------------------------------------------------------------------------

int KvRuleScope::queryTrades(QString &text, QString &cause)
{
    const QString errorText = QStringLiteral("查询交易码信息出错！");
    return guarded(errorText, text, cause, [&] {
        // This is the all-trades item. It is added both in the reset below and again when the
        // answer's rows are loaded.
        const QString all = allTrades();
        {
            // The list is reset before the company is checked. With no company, or with "all"
            // companies, it is left holding only the optional empty item and the all item. The
            // pause object lives only to the end of this block, so it is released before the
            // lookup runs.
            KvReactionPause pause(m_c.Trades);
            m_c.Trades->Clear();
            addEmptyItem(m_c.Trades);
            m_c.Trades->AddItem(all, all);
            m_c.Trades->DeleteInValidChar();
        }
        const QString corp = m_c.Company->Code();
        // A company given as the all-items text of companies (allAccounts) has no trades of its
        // own. It returns 0 without any request.
        if (corp.isEmpty() || corp == allAccounts())
            return 0;
        // Worked out once, before the request, so every row is judged against the same dimension.
        const bool accountDimension = dimension() == Dimension::Account;
        return runLookup(
            m_screen, m_doc, m_query, KvRuleContract::Lookup::Trades, QStringLiteral("正在查询交易码信息, 请稍候..."),
            [&](TKvXMLDoc &doc) {
                // The trade request names the organisation and the company.
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::OrgCode), m_c.Organisation->Code());
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::VltCorpNo), corp);
            },
            [&](const TKvStrQuery &rows) {
                // The list is rebuilt from scratch with the empty item and the all item again. The
                // flag list is paused and cleared only when the screen has one; std::optional
                // keeps that pause alive until the end of the callback.
                KvReactionPause pauseTrades(m_c.Trades);
                std::optional<KvReactionPause> pauseFlags;
                if (m_c.TradeFlags) {
                    pauseFlags.emplace(m_c.TradeFlags);
                    m_c.TradeFlags->ClearItems();
                }
                m_c.Trades->ClearItems();
                addEmptyItem(m_c.Trades);
                m_c.Trades->AddItem(all, all);
                for (int row = 1; row <= rows.RecordCount(); ++row) {
                    // For example, attribute "000000000100" is padded to "0000000001000000". Its
                    // tenth character is "1", so the trade has no start amount and is left out in
                    // the account dimension.
                    const QString flag = startAmountFlag(rows.GetFieldValue(QLatin1String(L::Attribute), row));
                    // Rules on an account need a trade with a start amount.
                    if (accountDimension && flag == NoStartAmount)
                        continue;
                    // A trade that is kept goes into both lists under the same code. Its flag is
                    // stored as the item text of the flag list.
                    const QString code = rows.GetFieldValue(QLatin1String(L::TrCode), row);
                    m_c.Trades->AddItem(code, rows.GetFieldValue(QLatin1String(L::TrName), row));
                    if (m_c.TradeFlags)
                        m_c.TradeFlags->AddItem(code, flag);
                }
                m_c.Trades->DeleteInValidChar();
                if (m_c.TradeFlags)
                    m_c.TradeFlags->DeleteInValidChar();
            },
            errorText, text, cause);
    });
}

int KvRuleScope::queryAccounts(QString &text, QString &cause)
{
    const QString errorText = QStringLiteral("查询企业账户信息出错！");
    return guarded(errorText, text, cause, [&] {
        const QString all = allAccounts();
        {
            // The list and the account rows memo are reset together. A skipped or failed lookup
            // therefore leaves no rows of an earlier company for readAccountRows to read.
            KvReactionPause pause(m_c.Accounts);
            m_c.Accounts->Clear();
            m_c.AccountRows->Clear();
            addEmptyItem(m_c.Accounts);
            m_c.Accounts->AddItem(all, all);
            m_c.Accounts->DeleteInValidChar();
        }
        // The currency entry is reset along with the account list: left empty for the conditions,
        // set to "全部" for a rule.
        setNoAccountCurrency();
        const QString corp = m_c.Company->Code();
        // Unlike the trade lookup, this one also needs an organisation before it asks.
        if (m_c.Organisation->Code().isEmpty() || corp.isEmpty() || corp == all)
            return 0;
        return runLookup(
            m_screen, m_doc, m_query, KvRuleContract::Lookup::Accounts,
            QStringLiteral("正在查询企业账户信息, 请稍候..."),
            [&](TKvXMLDoc &doc) {
                // The account number, currency and account name are sent empty, so the request
                // asks for every account of the company.
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::OrgCode), m_c.Organisation->Code());
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::VltCorpNo), corp);
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::Acno), QString());
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::CurCode), QString());
                doc.AppendChildNode(KvSection::Body, QLatin1String(L::Acname), QString());
            },
            [&](const TKvStrQuery &rows) {
                KvReactionPause pause(m_c.Accounts);
                // The rows replace the items of the reset: the optional empty item, then one item
                // per row.
                m_c.Accounts->Clear();
                addEmptyItem(m_c.Accounts);
                // An account held in several currencies is listed once per currency.
                for (int row = 1; row <= rows.RecordCount(); ++row)
                    m_c.Accounts->AddItem(rows.GetFieldValue(QLatin1String(L::Acno), row),
                                          rows.GetFieldValue(QLatin1String(L::Acname), row));
                // The memo receives the same rows as the list, so later currency and account-name
                // choices need no further request.
                fillAccountMemo(m_c.AccountRows, rows);
                m_c.Accounts->DeleteInValidChar();
            },
            errorText, text, cause);
    });
}

int KvRuleScope::queryLandingOrgans(QString &text, QString &cause)
{
    // Without a dimension or a chosen account this returns 0. It sends no request and leaves the
    // landing organisation list as it is.
    text.clear();
    cause.clear();
    if (m_c.Dimensions->ItemIndex() < 0 || m_c.Accounts->GetItemIndex() < 0)
        return 0;
    // The null document and result set give this request its own. The screen's m_doc and m_query
    // stay as the trade and account lookups left them.
    return runLookup(
        m_screen, nullptr, nullptr, KvRuleContract::Lookup::LandingOrgans,
        QStringLiteral("正在加载落地机构列表, 请稍候..."),
        [this](TKvXMLDoc &doc) {
            // A missing currency is raised from inside the request body rather than checked here
            // with the dimension and the account.
            if (m_c.Currencies->ItemIndex() < 0)
                throw std::runtime_error("未选择币种");
            // The dimension's value goes out as luodi_type, followed by organisation, company, the
            // trimmed account number and the currency code.
            doc.AppendChildNode(KvSection::Body, QStringLiteral("luodi_type"), m_c.Dimensions->Value());
            doc.AppendChildNode(KvSection::Body, QLatin1String(L::OrgCode), m_c.Organisation->Code());
            doc.AppendChildNode(KvSection::Body, QLatin1String(L::VltCorpNo), m_c.Company->Code());
            doc.AppendChildNode(KvSection::Body, QLatin1String(L::Acno), m_c.Accounts->GetCode().trimmed());
            doc.AppendChildNode(KvSection::Body, QLatin1String(L::CurCode), m_c.Currencies->Value());
        },
        [this](const TKvStrQuery &rows) {
            // The list is emptied only once rows have arrived, and it gets no empty item for the
            // conditions either.
            KvReactionPause pause(m_c.LandingOrgans);
            m_c.LandingOrgans->ClearItems();
            for (int row = 1; row <= rows.RecordCount(); ++row)
                m_c.LandingOrgans->AddItem(rows.GetFieldValue(QLatin1String(L::OrgCode), row),
                                           rows.GetFieldValue(QLatin1String(L::OrgName), row));
            m_c.LandingOrgans->DeleteInValidChar();
        },
        QStringLiteral("加载落地机构列表出错！"), text, cause);
}

int KvRuleScope::queryTellers(QString &text, QString &cause)
{
    text.clear();
    cause.clear();
    // Without a chosen landing organisation this returns -1 with "请先选择…！" built from the list's
    // caption and an empty cause. The three teller lists are left unchanged.
    if (m_c.LandingOrgans->GetItemIndex() < 0) {
        text = KvFormat(QStringLiteral("请先选择%s！"), {KvGetControlCaption(m_c.LandingOrgans)});
        return -1;
    }
    return runLookup(
        m_screen, nullptr, nullptr, KvRuleContract::Lookup::Tellers, QStringLiteral("正在查询用户信息, 请稍候..."),
        [this](TKvXMLDoc &doc) {
            // The landing organisation chosen is the request's only field.
            doc.AppendChildNode(KvSection::Body, QLatin1String(L::OrgCode), m_c.LandingOrgans->GetCode());
        },
        [this](const TKvStrQuery &rows) {
            // The same tellers in all three lists: an equal index is the same teller.
            for (TKvCodeSelect *teller : m_c.Tellers) {
                // Each of the three lists is cleared and filled from the same rows in the same
                // order.
                KvReactionPause pause(teller);
                teller->ClearItems();
                for (int row = 1; row <= rows.RecordCount(); ++row)
                    teller->AddItem(rows.GetFieldValue(QLatin1String(L::UserNo), row),
                                    rows.GetFieldValue(QLatin1String(L::UserName), row));
                teller->DeleteInValidChar();
            }
        },
        QStringLiteral("查询用户信息出错！"), text, cause);
}

void KvRuleScope::readAccountRows(TKvStrQuery &rows) const
{
    // One account request serves every later choice: the rows are read back from the memo.
    rows.Clear();
    // Clearing first keeps rows of an earlier read out. After a reset the memo holds no rows, so
    // nothing is read back.
    rows.LoadFromString(m_c.AccountRows->toPlainText(), 3, 0, nullptr);
}
