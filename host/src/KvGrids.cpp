// Grids: filling from result sets, paging, column settings, and the grid's text for
// vouchers, reports and exports.
#include "KvPublic.h"

#include "KvGridText.h"
#include "KvServices.h"

#include "KvExchange.h"
#include "KvPnlPageCtl.h"
#include "TKvStrQuery.h"
#include "TNextGrid.h"

#include <algorithm>

namespace {
// These become the cause text of failures.
const QString kNoServices = QStringLiteral("主机服务未安装");
const QString kNoGrid = QStringLiteral("表格不存在");

// Columns() order is not screen order, so columns are sorted by ColumnPosition. The stable sort
// keeps equal positions in Columns() order.
QList<TNxCustomColumn *> columnsByPosition(const TNextGrid *grid)
{
    QList<TNxCustomColumn *> columns = grid->Columns();
    std::stable_sort(columns.begin(), columns.end(),
                     [grid](auto *a, auto *b) { return grid->ColumnPosition(a) < grid->ColumnPosition(b); });
    return columns;
}

// Image, CheckBox and any other kind are treated as text.
KvGridText::Kind kindOf(const TNxCustomColumn *column)
{
    switch (column->ColumnKind()) {
    case TNxCustomColumn::Kind::Number:
        return KvGridText::Kind::Number;
    case TNxCustomColumn::Kind::Date:
        return KvGridText::Kind::Date;
    case TNxCustomColumn::Kind::Time:
        return KvGridText::Kind::Time;
    default:
        return KvGridText::Kind::Text;
    }
}

// A count of -1 is passed through by callers that want every row. A null grid or an exception from
// LoadFromTable becomes -1 with cause filled.
int loadRows(const TKvStrQuery &query, TNextGrid *grid, int first, int count, QString &cause)
{
    if (!grid) {
        cause = kNoGrid;
        return -1;
    }
    try {
        grid->LoadFromTable(query.Table(), first, count);
    } catch (...) {
        cause = KvExceptionMessage(std::current_exception());
        return -1;
    }
    return 0;
}
} // namespace

// A null grid gives an empty result with no GridName. ColumnNames, Captions, FieldNames, Footers,
// Kinds and each row's cells are parallel lists in screen order. Each list has one entry per
// column kept after the shownOnly filter.
KvGridText KvGridToText(const TNextGrid *grid, bool shownOnly)
{
    KvGridText out;
    if (!grid)
        return out;
    out.GridName = grid->objectName();
    QList<TNxCustomColumn *> columns = columnsByPosition(grid);
    if (shownOnly)
        columns.removeIf([](const TNxCustomColumn *c) { return !c->Shown(); });
    for (const TNxCustomColumn *c : columns) {
        out.ColumnNames << c->objectName();
        out.Captions << c->Header();
        out.FieldNames << c->FieldName();
        out.Footers << grid->ResultFooterText(c);
        out.Kinds << kindOf(c);
    }
    // A paged grid gives every row of its result, not the page on screen.
    const int rows = grid->ResultRowCount();
    out.Rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        cells.reserve(columns.size());
        for (const TNxCustomColumn *c : columns)
            cells << grid->ResultDisplayText(c, row);
        out.Rows << cells;
    }
    return out;
}

// AlwaysHide columns are left out, and Position counts only offered columns. For example, A at 0,
// AlwaysHide H at 1 and B at 2 give A Position 0 and B Position 1.
KvColumnSettings KvGridColumnSettings(const TNextGrid *grid)
{
    KvColumnSettings settings;
    if (!grid)
        return settings;
    for (const TNxCustomColumn *c : columnsByPosition(grid)) {
        if (c->AlwaysHide())
            continue;
        KvColumnSetting s;
        s.Name = c->objectName();
        s.Caption = c->Header();
        s.Visible = c->Visible();
        s.Width = c->Width();
        s.Position = int(settings.size());
        settings << s;
    }
    return settings;
}

// Example: A in slot 0, AlwaysHide H in slot 1, B in slot 2, with stored B at Position 0 and A at
// 1. The order becomes [B, A], so B moves to slot 0 and A to slot 2, while H stays in slot 1.
void KvApplyGridColumnSettings(TNextGrid *grid, const KvColumnSettings &settings)
{
    if (!grid)
        return;
    // The offered columns keep the screen places they hold between them; AlwaysHide columns
    // never move, so a stored layout cannot push them into view or out of their slot.
    QList<TNxCustomColumn *> offered;
    QList<int> slots;
    for (TNxCustomColumn *c : columnsByPosition(grid)) {
        if (c->AlwaysHide())
            continue;
        offered << c;
        slots << grid->ColumnPosition(c);
    }
    QList<const KvColumnSetting *> ordered;
    for (const KvColumnSetting &s : settings)
        ordered << &s;
    // The stable sort keeps settings with equal Position in their stored order.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto *a, auto *b) { return a->Position < b->Position; });
    QList<TNxCustomColumn *> order;
    for (const KvColumnSetting *s : ordered) {
        TNxCustomColumn *c = grid->ColumnByName(s->Name);
        // Unknown names, AlwaysHide columns and repeated names are skipped. A stored width of zero
        // or less keeps the current width.
        if (!c || c->AlwaysHide() || order.contains(c))
            continue;
        c->setVisible(s->Visible);
        if (s->Width > 0)
            c->setWidth(s->Width);
        order << c;
    }
    for (TNxCustomColumn *c : offered) { // columns the stored layout does not name
        if (!order.contains(c))
            order << c;
    }
    // The i-th column of the new order takes the i-th slot the offered columns held, in screen
    // order.
    for (int i = 0; i < order.size(); ++i)
        grid->SetColumnPosition(order.at(i), slots.at(i));
}

// Both flags are ignored, and every row is loaded from the first.
int KvDataQueryToDataGrid(TKvStrQuery &query, TNextGrid *grid, bool, bool, QString &cause)
{
    cause.clear();
    return loadRows(query, grid, 0, -1, cause);
}

int KvGetDataQueryRecord(TKvStrQuery &query, TNextGrid *grid, KvPnlPageCtl *page, QString &cause)
{
    cause.clear();
    if (!page)
        return loadRows(query, grid, 0, -1, cause);
    const int first = page->FirstRow();
    // Example: first 40, ShowCnt 20, RecordCount 50 gives count min(20, 10) = 10, so rows 40 to 49
    // load. With first 60, count is max(0, -10) = 0, and the start is clamped to 50.
    const int count = std::max(0, std::min(page->ShowCnt(), query.RecordCount() - first));
    return loadRows(query, grid, std::min(first, query.RecordCount()), count, cause);
}

int KvLoadGridColumnDefaultSet(const QString &key, const QString &gridName, TNextGrid *grid)
{
    auto *services = KvServices();
    if (!services || !grid)
        return -1;
    // The grid's context menu keeps its column settings under the same key.
    grid->setProperty(KvGridColumnKeyProperty, key);
    KvColumnSettings settings;
    if (services->loadColumnSettings(key, gridName, settings))
        KvApplyGridColumnSettings(grid, settings);
    return 0;
}

int KvLoadGridColumnSet(const QString &key, const QString &gridName, TNextGrid *grid)
{
    auto *services = KvServices();
    if (!services || !grid)
        return -1;
    grid->setProperty(KvGridColumnKeyProperty, key);
    // The editor starts from the grid's current layout. A negative result leaves the grid
    // unchanged.
    KvColumnSettings settings = KvGridColumnSettings(grid);
    const int result = services->editColumnSettings(key, gridName, settings);
    if (result < 0)
        return result;
    KvApplyGridColumnSettings(grid, settings);
    return 0;
}

int KvExportDataGridToFile(TNextGrid *grid, QString &text, QString &cause, const QString &fileName,
                           const QString &title, bool flag1, bool flag2, void *)
{
    text.clear();
    cause.clear();
    auto *services = KvServices();
    if (!services || !grid) {
        text = QStringLiteral("导出数据出错！");
        // Missing services are checked first, so the cause names them even when the grid is also
        // null.
        cause = services ? kNoGrid : kNoServices;
        return -1;
    }
    // Only columns that are Shown are exported. The trailing pointer is ignored.
    return services->exportGrid(KvGridToText(grid, true), fileName, title, flag1, flag2, text, cause);
}

int KvPrintSimpleReport(const TModuleInfo &info, const TRepVariables &variables, TNextGrid *grid, TReportPrintMode mode,
                        TFormType formType, const QString &, const QString &, const QString &)
{
    auto *services = KvServices();
    if (!services)
        return -1;
    // The three trailing strings are ignored. A null grid gives empty grid text.
    return services->printSimpleReport(info, variables, KvGridToText(grid, true), mode, formType);
}

TRepVariable KvControlVariable(const QString &name, const QWidget *control, const QString &value)
{
    // The control's caption travels with the value as the variable's third member.
    return {name, value, KvGetControlCaption(control)};
}

int KvPrintTradeVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables, TNextGrid *grid,
                        TFormType formType, QString &text, QString &cause, const QString &)
{
    text.clear();
    cause.clear();
    auto *services = KvServices();
    if (!services) {
        text = QStringLiteral("打印凭证出错！");
        cause = kNoServices;
        return -1;
    }
    // A voucher grid is built by the screen for the voucher: every column of it counts.
    return services->printVoucher(serial, variables, KvGridToText(grid, false), formType, text, cause);
}
