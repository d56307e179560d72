// The rule list in the steps of a stored batch: each rule as it is in force now, read from the
// server, beside what the batch makes it, so that the checker and the approver see the change.
#include "KvFormFallAuditingRoleSetList.h"

#include "KvComponents.h"
#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"

#include <QHash>

namespace {
namespace R = KvRuleContract::RuleField;

// The key of a rule as the server stores it, from its eight codes in data file order
// (dimension, organisation, company, account, currency, trade, transfer type, landing
// organisation): the screen's "全部" and "所有企业" become the stored placeholders.
QString storedKey(const QStringList &codes)
{
    // Data file fields: 1 dimension, 2 organisation, 3 company, 4 account, 5 currency,
    // 6 trade, 7 transfer type, 9 landing organisation.
    static const int fields[] = {1, 2, 3, 4, 5, 6, 7, 9};
    QStringList key;
    for (int i = 0; i < 8; ++i)
        key << KvRuleContract::storedForm(fields[i], codes.at(i));
    return key.join(QLatin1Char('\n'));
}

// What a batch may change of a rule, as one text: its start amount (empty where its trade has
// none), the operation mode's text, the count and the named tellers.
QString ruleSummary(const QString &startAmount, const QString &mode, const QString &count, const QStringList &tellers)
{
    QStringList parts;
    if (!startAmount.isEmpty())
        parts << QStringLiteral("起始金额") + startAmount;
    parts << mode << QStringLiteral("操作人数%1").arg(count);
    QStringList named;
    for (const QString &teller : tellers) {
        if (!teller.isEmpty())
            named << teller;
    }
    if (!named.isEmpty())
        parts << QStringLiteral("柜员") + named.join(QLatin1Char('/'));
    return parts.join(QStringLiteral("、"));
}

// A rule in force as the server answers it.
QString inForceText(const TKvStrQuery &rows, int row)
{
    auto field = [&](const char *name) { return rows.GetFieldValue(QLatin1String(name), row); };
    auto teller = [&](const char *code, const char *name) { return field(name).isEmpty() ? field(code) : field(name); };
    const QString attribute = field(R::Attribute).leftJustified(16, QLatin1Char('0'));
    const QString amount = attribute.at(9) == QLatin1Char('0')
        ? KvComponents::formatNumber(KvNumbericTextToFloat(field(R::Amt)), QStringLiteral(",0.00"))
        : QString();
    return ruleSummary(amount, KvGetPubCodeText(QStringLiteral("2022"), field(R::AuthMode)), field(R::AuthNum),
                       {teller(R::AuthUserNo1, R::AuthUserName1), teller(R::AuthUserNo2, R::AuthUserName2),
                        teller(R::AuthUserNo3, R::AuthUserName3)});
}
} // namespace

void TfrmFallAuditingRoleSetList::ShowRulesInForce()
{
    colInForce->setVisible(true);
    colChange->setVisible(true);
    // What the batch makes of each rule, beside it.
    for (int row = 0; row < grdList->RowCount(); ++row) {
        auto cell = [&](const TNxCustomColumn *column) { return grdList->Cell(column, row); };
        auto teller = [&](const TNxCustomColumn *code, const TNxCustomColumn *name) {
            return cell(name).isEmpty() ? cell(code) : cell(name);
        };
        grdList->SetCell(colChange, row,
                         RowMark(row) == KvRowMark::Deleted
                             ? QStringLiteral("删除")
                             : ruleSummary(cell(colStartAmount), cell(colActionModeName), cell(colActionCount),
                                           {teller(colUserCode1, colUserName1), teller(colUserCode2, colUserName2),
                                            teller(colUserCode3, colUserName3)}));
    }
    // A document of its own: the screen's holds the transaction's step.
    TKvXMLDoc doc;
    TKvStrQuery rows;
    KvExchangeSteps steps;
    steps.TradeCode = TradeCodeOfQuery();
    steps.Body = [this](TKvXMLDoc &d) {
        d.AppendChildNode(KvSection::Body, KvRuleContract::BatchSerialNo, FTradeSerialInfo.SerialNo);
        d.AppendChildNode(KvSection::Body, KvRuleContract::BatchTrAcdt, FTradeSerialInfo.TradeDate);
    };
    QString text, cause;
    // The decision does not depend on it: a failure is said in the column, not in a box.
    if (KvRunExchange(doc, rows, steps, text, cause) < 0) {
        for (int row = 0; row < grdList->RowCount(); ++row)
            grdList->SetCell(colInForce, row, QStringLiteral("无法读取（%1）").arg(text));
        return;
    }
    QHash<QString, int> inForce;
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        auto field = [&](const char *name) { return rows.GetFieldValue(QLatin1String(name), row); };
        inForce.insert(storedKey({field(R::LandingType), field(R::OrgCode), field(R::VltCorpNo), field(R::Acno),
                                  field(R::CurCode), field(R::TrCode), field(R::PayType), field(R::LandingOrgCode)}),
                       row);
    }
    for (int row = 0; row < grdList->RowCount(); ++row) {
        auto cell = [&](const TNxCustomColumn *column) { return grdList->Cell(column, row); };
        const auto found = inForce.constFind(
            storedKey({cell(colFallTypeCode), cell(colOrgCode), cell(colCorpCode), cell(colAccNo), cell(colCurrCode),
                       cell(colTradeCode), cell(colTransferTypeCode), cell(colFallOrganCode)}));
        QString shown;
        if (found != inForce.constEnd())
            shown = inForceText(rows, *found);
        else
            shown = RowMark(row) == KvRowMark::Added ? QStringLiteral("无（本次新增）")
                                                     : QStringLiteral("现行无此规则");
        grdList->SetCell(colInForce, row, shown);
    }
}
