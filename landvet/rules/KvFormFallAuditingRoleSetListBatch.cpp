// The rule list's rows and its batch: adding, changing and deleting rules through the edit
// dialog with their row marks and the duplicate check, the rule data file, the submission,
// and column settings (the voucher, print and export are in KvFormFallAuditingRoleSetListPrint).
#include "KvFormFallAuditingRoleSetEdit.h"
#include "KvFormFallAuditingRoleSetList.h"

#include "KvBoundLabel.h"
#include "KvComponents.h"
#include "KvExchange.h"
#include "KvGridModel.h"
#include "KvPublic.h"
#include "KvRuleScope.h"
#include "KvScreenKit.h"
#include "KvRuleContract.h"
#include "KvRuleDataFile.h"
#include "KvServices.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

#include <QLabel>

#include <vector>

#include <stdexcept>

namespace {
const QString kAmountMask = QStringLiteral(",0.00");
const QString kDataFileError = QStringLiteral("生成交易数据文件出错！");

// Sets FBusy while a modal sub-action runs, so the screen cannot close under it.
struct BusyScope
{
    explicit BusyScope(bool &busy) : Busy(busy), Was(busy) { Busy = true; }
    ~BusyScope() { Busy = Was; }
    bool &Busy;
    bool Was;
};

// Equal texts, with the cheap differences (length, first character) looked at inline first:
// most cells differ there.
inline bool sameText(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a.isEmpty() || (a.front() == b.front() && a == b));
}
} // namespace

// ---- rows -------------------------------------------------------------------------------------------

namespace {
using KvRuleContract::markValue;

// What a row's data file line is made from, looked up once for all the rows a save or a mark
// encodes: the grid column behind each field of a line (its cells, and its caption for the
// messages); the rule contract turns the cells into the line's values. A kept line is dropped
// only when a cell of its row changes, so nothing else may go into a line.
struct RowLineSource
{
    using Fields = KvRuleDataWriter::Fields;

    explicit RowLineSource(const TfrmFallAuditingRoleSetList &screen)
        : columns{screen.colControlFlag, screen.colFallTypeCode,  screen.colOrgCode,        screen.colCorpCode,
                  screen.colAccNo,       screen.colCurrCode,      screen.colTradeCode,      screen.colTransferTypeCode,
                  screen.colAmount,      screen.colFallOrganCode, screen.colActionModeCode, screen.colActionCount,
                  screen.colUserCode1,   screen.colUserCode2,     screen.colUserCode3}
    {
        const KvGridModel *model = screen.grdList->gridModel();
        for (int f = 0; f < KvRuleData::FieldCount; ++f)
            cells[f] = &model->cells(columns[f]->Index());
    }

    // The cells of rows first .. first + n - 1 into block[0 .. n - 1], column by column: each
    // column is then read front to back, which a grid of any size does at the speed of memory.
    void gather(int first, int n, Fields *block) const
    {
        for (int i = 0; i < KvRuleData::FieldCount; ++i)
            cells[i]->forEachView(first, n, [block, i](int k, QStringView cell) { block[k][i] = cell; });
    }

    // Turns a row's cells into the values its line holds, as the rule contract says (`amount`
    // and `count` hold the texts made here); false with `error` when its mark is not one of a
    // pending row.
    bool toLineValues(int row, Fields &f, QString &amount, QString &count, QString *error) const
    {
        if (KvRuleContract::toLineValues(f, amount, count))
            return true;
        if (error) // the cells are left as they were
            *error = QStringLiteral("第%1行的操作标记“%2”无效").arg(row + 1).arg(f[0]);
        return false;
    }

    // A value of the row's field (0-based) cannot stand in the file.
    QString unwritable(int row, int field) const
    {
        return QStringLiteral("第%1行“%2”（%3）含有“|”、回车或换行，无法写入数据文件")
            .arg(row + 1)
            .arg(columns[field]->Header(), KvRuleData::fieldNames().at(field));
    }

    // The row's line as its cells stand; false with `error` (naming the row and column) when
    // its mark is not one of a pending row or a value cannot be written.
    bool encode(int row, QByteArray &line, QString *error) const
    {
        Fields f;
        gather(row, 1, &f);
        QString amount, count;
        if (!toLineValues(row, f, amount, count, error))
            return false;
        int bad = 0;
        if (KvRuleDataWriter::encodeLine(f, line, &bad))
            return true;
        if (error)
            *error = unwritable(row, bad);
        return false;
    }

    const TNxCustomColumn *const columns[KvRuleData::FieldCount];
    const KvColumn *cells[KvRuleData::FieldCount];
};
} // namespace

int TfrmFallAuditingRoleSetList::RowMark(int row) const
{
    return markValue(grdList->gridModel()->cell(colControlFlag->Index(), row));
}

void TfrmFallAuditingRoleSetList::MarkRow(int row, int mark)
{
    grdList->SetCell(colControlFlag, row, QString::number(mark));
    // A line that cannot be encoded is not kept: the save encodes the row again and names
    // the fault.
    QByteArray line;
    if (mark != markValue(colControlFlag->DefaultValue()) && RowLineSource(*this).encode(row, line, nullptr))
        grdList->SetRowCache(row, line);
}

int TfrmFallAuditingRoleSetList::PackRecord()
{
    try {
        const int row = grdList->SelectedRow();
        if (row < 0 || row >= grdList->RowCount())
            throw std::runtime_error("没有选中的记录");
        auto cell = [&](const TNxCustomColumn *column) { return grdList->Cell(column, row); };
        FDataRecord.FallTypeCode = cell(colFallTypeCode);
        FDataRecord.FallTypeName = cell(colFallType);
        FDataRecord.OrganCode = cell(colOrgCode);
        FDataRecord.OrganName = cell(colOrgName);
        FDataRecord.CorpCode = cell(colCorpCode);
        FDataRecord.CorpName = cell(colCorpName);
        FDataRecord.TradeCode = cell(colTradeCode);
        FDataRecord.TradeName = cell(colTradeName);
        FDataRecord.TransTypeCode = cell(colTransferTypeCode);
        FDataRecord.TransTypeName = cell(colTransferTypeName);
        FDataRecord.AccNo = cell(colAccNo);
        FDataRecord.CurrCode = cell(colCurrCode);
        FDataRecord.CurrName = cell(colCurrName);
        FDataRecord.AccName = cell(colAccName);
        FDataRecord.Amount = grdList->CellAsFloat(colAmount, row);
        FDataRecord.FallOrgCode = cell(colFallOrganCode);
        FDataRecord.FallOrgName = cell(colFallOrganName);
        FDataRecord.FallModeCode = cell(colActionModeCode);
        FDataRecord.FallModeName = cell(colActionModeName);
        bool ok = false;
        const int count = cell(colActionCount).trimmed().toInt(&ok);
        FDataRecord.FallCount = ok ? count : 0;
        FDataRecord.FallUserCode1 = cell(colUserCode1);
        FDataRecord.FallUserName1 = cell(colUserName1);
        FDataRecord.FallUserCode2 = cell(colUserCode2);
        FDataRecord.FallUserName2 = cell(colUserName2);
        FDataRecord.FallUserCode3 = cell(colUserCode3);
        FDataRecord.FallUserName3 = cell(colUserName3);
        // A rule shows a start amount exactly when its trade has one.
        FDataRecord.TradeAttribute = cell(colStartAmount).isEmpty() ? QStringLiteral("1") : QStringLiteral("0");
        return 0;
    } catch (...) {
        KvMessageError(QStringLiteral("设置当前记录数据出错！"), KvExceptionMessage(std::current_exception()));
        return -1;
    }
}

int TfrmFallAuditingRoleSetList::FindDuplicateRow(const TFallAuditingInfo &rule) const
{
    // The eight codes of the rule key, compared where the grid keeps them: no text is copied
    // per row, so a grid of any size is searched at once. Deleted rows count too: a rule
    // deleted in this batch cannot come back in the same batch.
    //
    // "All companies" has two spellings: a rule in force comes back from the query as "ALL",
    // one added in the dialog says "全部". Both mean the same rule (the server stores one
    // form), so either spelling of the company matches the other; every other code, and any
    // real company code, is compared exactly.
    const QString &allText = KvRuleContract::AllText, &storedAll = KvRuleContract::StoredAll;
    const QStringView corpAlias = rule.CorpCode == allText ? QStringView(storedAll)
        : rule.CorpCode == storedAll                       ? QStringView(allText)
                                                           : QStringView();
    const KvGridModel *model = grdList->gridModel();
    const struct
    {
        const KvColumn &cells;
        QStringView value;
        QStringView alias;
    } key[] = {
        {model->cells(colAccNo->Index()), rule.AccNo, {}},
        {model->cells(colTradeCode->Index()), rule.TradeCode, {}},
        {model->cells(colCorpCode->Index()), rule.CorpCode, corpAlias},
        {model->cells(colFallOrganCode->Index()), rule.FallOrgCode, {}},
        {model->cells(colOrgCode->Index()), rule.OrganCode, {}},
        {model->cells(colCurrCode->Index()), rule.CurrCode, {}},
        {model->cells(colTransferTypeCode->Index()), rule.TransTypeCode, {}},
        {model->cells(colFallTypeCode->Index()), rule.FallTypeCode, {}},
    };
    const int rows = grdList->RowCount();
    for (int row = 0; row < rows; ++row) {
        bool same = true;
        for (const auto &k : key) {
            const QStringView cell = k.cells.at(row);
            if (!sameText(cell, k.value) && (k.alias.isNull() || !sameText(cell, k.alias))) {
                same = false;
                break;
            }
        }
        if (same)
            return row;
    }
    return -1;
}

void TfrmFallAuditingRoleSetList::writeRowFromRecord(int row, bool whole)
{
    const TFallAuditingInfo &r = FDataRecord;
    auto set = [&](const TNxCustomColumn *column, const QString &value) { grdList->SetCell(column, row, value); };
    if (whole) {
        set(colFallTypeCode, r.FallTypeCode);
        set(colFallType, r.FallTypeName);
        set(colOrgCode, r.OrganCode);
        set(colOrgName, r.OrganName);
        set(colCorpCode, r.CorpCode);
        set(colCorpName, r.CorpName);
        set(colTradeCode, r.TradeCode);
        set(colTradeName, r.TradeName);
        set(colTransferTypeCode, r.TransTypeCode);
        set(colTransferTypeName, r.TransTypeName);
        set(colAccNo, r.AccNo);
        set(colCurrCode, r.CurrCode);
        set(colCurrName, r.CurrName);
        set(colAccName, r.AccName);
        set(colFallOrganCode, r.FallOrgCode);
        set(colFallOrganName, r.FallOrgName);
        // A new rule is its maker's side's.
        const QString setBy = FScope->platformUser() ? KvRuleContract::SetByBank : KvRuleContract::SetByCompany;
        set(colSetByCode, setBy);
        set(colSetByName, setByText(setBy));
    }
    const bool hadStartAmount = !grdList->Cell(colStartAmount, row).isEmpty();
    set(colAmount, KvComponents::formatNumber(r.Amount, QStringLiteral("0.00")));
    const bool startAmount = whole ? r.TradeAttribute != QLatin1String("1") : hadStartAmount;
    set(colStartAmount, startAmount ? KvComponents::formatNumber(r.Amount, colAmount->FormatMask()) : QString());
    set(colActionModeCode, r.FallModeCode);
    set(colActionModeName, r.FallModeName);
    set(colActionCount, QString::number(r.FallCount));
    set(colUserCode1, r.FallUserCode1);
    set(colUserName1, r.FallUserName1);
    set(colUserCode2, r.FallUserCode2);
    set(colUserName2, r.FallUserName2);
    set(colUserCode3, r.FallUserCode3);
    set(colUserName3, r.FallUserName3);
}

bool TfrmFallAuditingRoleSetList::refuseMark(int row)
{
    // The server refuses such a line too; here the user learns it before typing anything.
    if (!FScope->platformUser() && grdList->Cell(colSetByCode, row) == KvRuleContract::SetByBank) {
        KvMessageInformation(QStringLiteral("该规则由银行设置，企业不能修改或删除"), 0, false);
        return true;
    }
    // The batch being changed here may of course touch its own rules again.
    const QString waiting = grdList->Cell(colWaitSerialNo, row);
    if (!waiting.isEmpty() && !(FActionKind == KvActionKind::Change && waiting == FTradeSerialInfo.SerialNo)) {
        KvMessageInformation(
            QStringLiteral("该规则已在待审批的规则批次（流水号%1）中，请待该批次审批或撤销后再修改或删除").arg(waiting),
            0, false);
        return true;
    }
    return false;
}

bool TfrmFallAuditingRoleSetList::refuseDuplicate(const TFallAuditingInfo &r)
{
    const int row = FindDuplicateRow(r);
    if (row < 0)
        return false;
    // The rule that is there already is shown, selected, behind the message.
    grdList->SelectRow(row);
    KvMessageInformation(KvFormat(QStringLiteral("已存在%s为【%s】、%s为【%s】、%s为【%s】、%s为【%s】、%s为【%s】、"
                                                 "%s为【%s】、%s为【%s】、%s为【%s】的记录！"),
                                  {colFallType->Header(), r.FallTypeName, colOrgName->Header(), r.OrganName,
                                   colCorpName->Header(), r.CorpName, colTradeCode->Header(), r.TradeCode,
                                   colTradeName->Header(), r.TradeName, colTransferTypeName->Header(), r.TransTypeName,
                                   colAccNo->Header(), r.AccNo, colCurrName->Header(), r.CurrName})
                             + QStringLiteral("\n该记录在列表第%1行，已为您选中。").arg(row + 1),
                         0, false);
    return true;
}

void TfrmFallAuditingRoleSetList::ExecAddClick()
{
    TfrmDockTradeModuleBase::ExecAddClick();
    if (!CheckCondition1())
        return;
    {
        // The dialog asks before it closes, so that a duplicate is corrected where it was typed.
        BusyScope busy(FBusy);
        if (EditFallAuditingRule(FDataRecord, KvActionKind::Add,
                                 [this](const TFallAuditingInfo &rule) { return !refuseDuplicate(rule); })
            < 0)
            return;
    }
    if (refuseDuplicate(FDataRecord))
        return;
    const int row = grdList->AddRow();
    writeRowFromRecord(row, true);
    MarkRow(row, KvRowMark::Added);
    grdList->SelectRow(row);
    grdList->CalculateFooter();
    FDataChanged = true;
}

void TfrmFallAuditingRoleSetList::ExecEditClick()
{
    TfrmDockTradeModuleBase::ExecEditClick();
    if (!CheckCondition1())
        return;
    const int row = grdList->SelectedRow();
    if (grdList->RowCount() == 0 || row < 0) {
        KvMessageInformation(QStringLiteral("请先选择需要修改的记录！"), 0, false);
        return;
    }
    if (refuseMark(row))
        return;
    if (PackRecord() < 0)
        return;
    {
        BusyScope busy(FBusy);
        if (LoadFallAuditingRoleSetEdit(FDataRecord, KvActionKind::New) < 0)
            return;
    }
    // Only the start amount, the operation mode, the count and the tellers come back.
    const int mark = RowMark(row) == KvRowMark::Added ? KvRowMark::Added : KvRowMark::Changed;
    writeRowFromRecord(row, false);
    MarkRow(row, mark);
    grdList->CalculateFooter();
    FDataChanged = true;
}

void TfrmFallAuditingRoleSetList::ExecDeleteClick()
{
    TfrmDockTradeModuleBase::ExecDeleteClick();
    const int row = grdList->SelectedRow();
    if (grdList->RowCount() == 0 || row < 0) {
        KvMessageInformation(QStringLiteral("请先选择需要删除的记录！"), 0, false);
        return;
    }
    if (refuseMark(row))
        return;
    if (KvMessageQuestion(QStringLiteral("您确定要删除当前记录吗？"), 256, 3) == KV_ID_NO)
        return;
    // A rule added here and never submitted simply goes; any other is deleted by the batch.
    if (RowMark(row) == KvRowMark::Added)
        grdList->DeleteRow(row);
    else
        MarkRow(row, KvRowMark::Deleted);
    grdList->CalculateFooter();
    FDataChanged = true;
}

bool TfrmFallAuditingRoleSetList::CheckData()
{
    if (FActionKind != KvActionKind::New && FActionKind != KvActionKind::Change)
        return true;
    const int unchanged = markValue(colControlFlag->DefaultValue());
    for (int row = 0; row < grdList->RowCount(); ++row) {
        if (RowMark(row) != unchanged)
            return true;
    }
    KvMessageInformation(QStringLiteral("没有需要提交的数据！"), 0, false);
    KvFocusIfCan(grdList);
    return false;
}

// ---- the rule data file -------------------------------------------------------------------------------

int TfrmFallAuditingRoleSetList::SaveDataToFile(int &FieldCount, int &RecordCount, QString &FileName,
                                                QString &ErrorCause)
{
    FileName += QStringLiteral(".dat");
    FieldCount = KvRuleData::FieldCount;
    // The unchanged rows leave the grid for good: the batch holds only what changes.
    const int unchanged = markValue(colControlFlag->DefaultValue());
    const KvColumn *markCells = &grdList->gridModel()->cells(colControlFlag->Index());
    grdList->DeleteRowsWhere([&](int row) { return markValue(markCells->at(row)) == unchanged; });
    return WritePendingRows(FileName, RecordCount, ErrorCause);
}

int TfrmFallAuditingRoleSetList::WritePendingRows(const QString &FileName, int &RecordCount, QString &ErrorCause) const
{
    int result = -1;
    ErrorCause.clear();
    RecordCount = 0;
    try {
        KvRuleDataWriter writer;
        const int unchanged = markValue(colControlFlag->DefaultValue());
        QString error;
        if (!writer.begin(KvGetTempPath() + FileName, KvDefaultEncoding(0), &error))
            throw std::runtime_error(error.toStdString());
        KvUiBreather breathe;
        // A row marked through MarkRow has its line ready, and the lines of rows marked one
        // after the other lie one after the other: such a run goes out as one piece. Other
        // rows (restored from a batch, or changed since) are encoded here from their cells,
        // a block at a time.
        const KvByteColumn &kept = grdList->gridModel()->rowCaches();
        constexpr int kMostRun = 4096; // kept rows between two looks at the user interface
        constexpr int kBlock = 256;    // rows gathered at once from the cells
        const RowLineSource source(*this);
        std::vector<KvRuleDataWriter::Fields> block(kBlock);
        for (int row = 0, rows = grdList->RowCount(); row < rows;) {
            if (kept.at(row).isEmpty()) {
                int end = row + 1;
                while (end < rows && end - row < kBlock && kept.at(end).isEmpty())
                    ++end;
                source.gather(row, end - row, block.data());
                for (int k = 0; row < end; ++row, ++k) {
                    if (markValue(block[k][0]) == unchanged)
                        continue; // unchanged rows are no part of a batch
                    QString amount, count;
                    if (!source.toLineValues(row, block[k], amount, count, &error))
                        throw std::runtime_error(error.toStdString());
                    KvRuleDataFault fault;
                    if (!writer.append(block[k], &fault))
                        throw std::runtime_error(source.unwritable(row, fault.Field - 1).toStdString());
                    ++RecordCount;
                    breathe();
                }
                continue;
            }
            int last = row;
            while (last + 1 < rows && last - row + 1 < kMostRun && !kept.at(last + 1).isEmpty()
                   && kept.followsPrevious(last + 1))
                ++last;
            const int count = last - row + 1;
            if (!writer.appendLines(kept.piece(row, last), count))
                throw std::runtime_error(QStringLiteral("第%1行的数据行不完整").arg(row + 1).toStdString());
            row += count;
            RecordCount += count;
            breathe(unsigned(count));
        }
        if (!writer.finish(&error))
            throw std::runtime_error(error.toStdString());
        result = 0;
    } catch (...) {
        ErrorCause = kDataFileError + QStringLiteral("\r\n错误原因：") + KvExceptionMessage(std::current_exception());
    }
    return result;
}

// ---- submission ---------------------------------------------------------------------------------------

int TfrmFallAuditingRoleSetList::PrepareSubmitRequest(QString &text, QString &cause)
{
    // The data file is named after the request being prepared.
    QString fileName = FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("req_no"));
    int fieldCount = 0;
    if (SaveDataToFile(fieldCount, FSubmitRecordCount, fileName, cause) < 0) {
        text = kDataFileError;
        return -1;
    }
    FSubmitFileName = fileName;
    return 0;
}

void TfrmFallAuditingRoleSetList::AppendSubmitFields(TKvXMLDoc &doc)
{
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("file_flag"), QStringLiteral("1"));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FileName, FSubmitFileName);
    doc.AppendChildNode(KvSection::Body, KvRuleContract::FieldNum, QString::number(KvRuleData::FieldCount));
    doc.AppendChildNode(KvSection::Body, KvRuleContract::RecordNum, QString::number(FSubmitRecordCount));
}

void TfrmFallAuditingRoleSetList::SubmitFollowUp()
{
    FBusy = false;
    if (FActionKind == KvActionKind::New)
        tbnQuery->click(); // the rules as they now stand, with the conditions as they are
    else
        tbnClose->click();
}

// ---- column settings ---------------------------------------------------------------------

void TfrmFallAuditingRoleSetList::ExecDisplayClick()
{
    TfrmDockTradeModuleBase::ExecDisplayClick();
    KvLoadGridColumnSet(QStringLiteral("KvFormFallAuditingRoleSetList"), grdList->objectName(), grdList);
}
