// The rule list on paper and in files: the voucher of a batch (its marked rows), the printed
// list with its conditions, and export.
#include "KvFormFallAuditingRoleSetList.h"

#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"

#include <QLineEdit>

#include <functional>
#include <utility>

namespace {
using L = TfrmFallAuditingRoleSetList;

// What a batch did to a rule, as a reader of the voucher names it.
QString markName(int mark)
{
    switch (mark) {
    case KvRowMark::Added:
        return QStringLiteral("新增");
    case KvRowMark::Changed:
        return QStringLiteral("修改");
    case KvRowMark::Deleted:
        return QStringLiteral("删除");
    default:
        return QString();
    }
}

QString joined(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

// A column of the voucher: its caption and the text of a row of the list. Names, not codes:
// a code stands beside its name only where a reader works with both (trade, teller).
struct VoucherColumn
{
    const char *Name;
    const char *Caption;
    std::function<QString(const L &list, int row)> Text;
};

// The shown text of one column of the list.
std::function<QString(const L &, int)> shown(TNxCustomColumn *L::*column)
{
    return [column](const L &list, int row) { return list.grdList->DisplayText(list.*column, row); };
}

// Code and name of a pair of columns, as one text ("300001 对外支付").
std::function<QString(const L &, int)> codeAndName(TNxCustomColumn *L::*code, TNxCustomColumn *L::*name)
{
    return [code, name](const L &list, int row) {
        return joined({list.grdList->DisplayText(list.*code, row), list.grdList->DisplayText(list.*name, row)},
                      QStringLiteral(" "));
    };
}

QString tellers(const L &list, int row)
{
    const std::pair<TNxCustomColumn * L::*, TNxCustomColumn * L::*> users[] = {
        {&L::colUserCode1, &L::colUserName1},
        {&L::colUserCode2, &L::colUserName2},
        {&L::colUserCode3, &L::colUserName3},
    };
    QStringList named;
    for (const auto &[code, name] : users)
        named << codeAndName(code, name)(list, row);
    return joined(named, QStringLiteral("、"));
}

const VoucherColumn kVoucherColumns[] = {
    {"colMark", "操作", [](const L &list, int row) { return markName(list.RowMark(row)); }},
    {"colFallType", "落地维度", shown(&L::colFallType)},
    {"colOrgName", "机构", shown(&L::colOrgName)},
    {"colCorpName", "企业", shown(&L::colCorpName)},
    {"colTrade", "交易", codeAndName(&L::colTradeCode, &L::colTradeName)},
    {"colTransferTypeName", "转账类型", shown(&L::colTransferTypeName)},
    {"colAccNo", "账号", shown(&L::colAccNo)},
    {"colAccName", "户名", shown(&L::colAccName)},
    {"colCurrName", "币种", shown(&L::colCurrName)},
    {"colAmount", "起始金额(>=)", shown(&L::colAmount)},
    {"colFallOrganName", "落地机构", shown(&L::colFallOrganName)},
    {"colActionModeName", "操作模式", shown(&L::colActionModeName)},
    {"colActionCount", "操作人数", shown(&L::colActionCount)},
    {"colUsers", "操作柜员", tellers},
    {"colSetByName", "设置方", shown(&L::colSetByName)},
};
} // namespace

TNextGrid *TfrmFallAuditingRoleSetList::CreateVoucherGrid()
{
    // The batch's rows, one text column per column of the voucher.
    auto *grid = new TNextGrid(this);
    grid->setObjectName(QStringLiteral("grdPrint"));
    grid->hide();
    for (const VoucherColumn &column : kVoucherColumns)
        grid->AddColumn<TNxTextColumn>(QLatin1String(column.Name))->setHeader(QString::fromUtf8(column.Caption));
    const int unchanged = KvRuleContract::markValue(colControlFlag->DefaultValue());
    for (int row = 0; row < grdList->RowCount(); ++row) {
        if (RowMark(row) == unchanged)
            continue;
        const int printed = grid->AddRow();
        for (int c = 0; c < int(std::size(kVoucherColumns)); ++c)
            grid->SetCell(c, printed, kVoucherColumns[c].Text(*this, row));
    }
    return grid;
}

void TfrmFallAuditingRoleSetList::ExecPrintClick()
{
    TfrmDockTradeModuleBase::ExecPrintClick();
    if (grdList->RowCount() == 0) {
        KvMessageInformation(QStringLiteral("没有记录需要打印，请先进行查询！"), 0, false);
        return;
    }
    TModuleInfo report;
    report.FuncCode = FModuleInfo.FuncCode;
    report.ModuleName = QStringLiteral("企业落地规则信息表");
    report.Reserved2 = FModuleInfo.Reserved2;
    // One variable per condition the user can see, under the caption its label shows.
    const std::pair<const char *, const QWidget *> conditions[] = {
        {"FallType", cbbFallType},   {"OrganName", edtOrganName}, {"CorpName", edtCorpName},
        {"AccNo", edtAccNo},         {"AccNo2", edtAccNo2},       {"CurrType", cbbCurrType},
        {"AccName", edtAccName},     {"TradeCode", edtTradeCode}, {"TradeCode2", edtTradeCode2},
        {"TradeName", edtTradeName},
    };
    TRepVariables variables;
    for (const auto &[name, control] : conditions) {
        if (!KvIsShown(control))
            continue;
        QString value;
        if (auto *combo = qobject_cast<const TRzComboBox *>(control))
            value = combo->ItemIndex() >= 0 ? combo->itemText(combo->ItemIndex()) : QString();
        else if (auto *edit = qobject_cast<const QLineEdit *>(control))
            value = edit->text();
        variables.append(KvControlVariable(QLatin1String(name), control, value));
    }
    KvPrintSimpleReport(report, variables, grdList, 1, 1, QString(), QString(), QString());
}

void TfrmFallAuditingRoleSetList::ExecExportClick()
{
    TfrmDockTradeModuleBase::ExecExportClick();
    QString text, cause;
    if (KvExportDataGridToFile(grdList, text, cause, QString(), QString(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}
