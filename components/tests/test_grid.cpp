/*
 * Fills TNextGrid from KvTable sources and checks what its model, header, footers and helpers
 * report. ApprovalGrid sets up a fixed set of columns bound by field name, with a dictionary
 * column, a hidden column, an image default and count and sum footers. kFields and kRows give it
 * three rows whose dates and times use different text forms. A process-wide dictionary resolver is
 * installed per test through ResolverGuard and removed on exit, so tests without one see raw
 * codes. Further tests cover paging, row caches, sorting by header click, the quick filter and
 * tool tips, through model indexes and simulated input on a shown grid.
 */
#include "KvComponents.h"
#include "KvGridModel.h"
#include "TNextGrid.h"

#include <KvTable.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalSpy>
#include <QToolTip>
#include <QTest>

#include "KvTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds a table with one field per name and one row per string list; setCell takes the field
// index first, then the row.
KvTable sourceTable(const QStringList &fields, const QList<QStringList> &rows)
{
    KvTable table;
    for (const QString &f : fields)
        table.addField(f);
    for (const QStringList &row : rows) {
        const int r = table.appendRow();
        for (int f = 0; f < row.size(); ++f)
            table.setCell(f, r, row.at(f));
    }
    return table;
}

// A few columns of the bank approval list, with its footers and dictionaries.
struct ApprovalGrid
{
    // Columns are added in this order, so their Index values run from 0 (flag) to 6 (amount);
    // later tests rely on this, such as model column 7 for a column added afterwards.
    ApprovalGrid()
    {
        // With no field name the image column is unbound, and every row takes "-1".
        flag = grid.AddColumn<TNxImageColumn>(QStringLiteral("colControlFlag"));
        flag->setDefaultValue(QStringLiteral("-1"));
        serial = grid.AddColumn<TNxTextColumn>(QStringLiteral("colSerialNo"));
        serial->setFieldName(QStringLiteral("SERIAL_NO"));
        // Counts rows after the caption, giving "记录数: 3" for the three sample rows.
        serial->setFooter(TNxCustomColumn::FooterType::Count);
        serial->setFooterCaption(QStringLiteral("记录数: "));
        date = grid.AddColumn<TNxDateColumn>(QStringLiteral("colTradeDate"));
        date->setFieldName(QStringLiteral("TR_ACDT"));
        time = grid.AddColumn<TNxTimeColumn>(QStringLiteral("colTradeTime"));
        time->setFieldName(QStringLiteral("TR_TIME"));
        statCode = grid.AddColumn<TNxTextColumn>(QStringLiteral("colStatCode"));
        statCode->setFieldName(QStringLiteral("STAT"));
        // Two columns bind STAT. This one holds the raw code and is never shown, while the next
        // shows the code turned into text through dictionary "13".
        statCode->setAlwaysHide(true);
        statName = grid.AddColumn<TNxTextColumn>(QStringLiteral("colStatName"));
        statName->setFieldName(QStringLiteral("STAT"));
        statName->setFieldKeyValue(QStringLiteral("13"));
        amount = grid.AddColumn<TNxNumberColumn>(QStringLiteral("colAmount"));
        amount->setFieldName(QStringLiteral("AMT"));
        amount->setFormatMask(QStringLiteral(",0.00"));
        // Sums the amounts with the same mask as the cells: 1234.5 + 0 + 1000000 gives
        // "1,001,234.50" for the sample rows.
        amount->setFooter(TNxCustomColumn::FooterType::Sum);
        amount->setFooterFormatMask(QStringLiteral(",0.00"));
        // A zero amount shows as empty text in its cell but still counts in the sum.
        amount->setHideWhenEmpty(true);
    }
    TNextGrid grid;
    TNxImageColumn *flag;
    TNxTextColumn *serial;
    TNxDateColumn *date;
    TNxTimeColumn *time;
    TNxTextColumn *statCode;
    TNxTextColumn *statName;
    TNxNumberColumn *amount;
};

// These names differ in case from the field names the columns bind to, and the fill still matches
// them.
const QStringList kFields = {QStringLiteral("serial_no"), QStringLiteral("TR_ACDT"), QStringLiteral("tr_time"),
                             QStringLiteral("stat"), QStringLiteral("amt")};
// S1 uses a compact date and time, S2 a dashed date and a colon time, and S3 an all-zero date and
// an empty time; the statuses use code 9 twice and 1 once.
const QList<QStringList> kRows = {
    {QStringLiteral("S1"), QStringLiteral("20240105"), QStringLiteral("093015"), QStringLiteral("9"),
     QStringLiteral("1234.5")},
    {QStringLiteral("S2"), QStringLiteral("2024-01-06"), QStringLiteral("10:20:30"), QStringLiteral("1"),
     QStringLiteral("0")},
    {QStringLiteral("S3"), QStringLiteral("00000000"), QStringLiteral(""), QStringLiteral("9"),
     QStringLiteral("1000000")},
};

// Installs a process-wide resolver for one test's scope and resets it to an empty one on exit, so
// the next test starts without one.
struct ResolverGuard
{
    explicit ResolverGuard(KvComponents::DictionaryResolver r) { KvComponents::setDictionaryResolver(std::move(r)); }
    ~ResolverGuard() { KvComponents::setDictionaryResolver({}); }
};

} // namespace

TEST(Grid, FillBindsFieldsConvertsDictionariesAndGivesDefaults)
{
    int lookups = 0;
    // Maps dictionary "13" code "9" to one text and anything else to another, counting each call.
    ResolverGuard resolver([&](const QString &dict, const QString &code) {
        ++lookups;
        return dict == QLatin1String("13") && code == QLatin1String("9") ? QStringLiteral("交易成功")
                                                                         : QStringLiteral("待处理");
    });
    ApprovalGrid g;
    g.grid.LoadFromTable(sourceTable(kFields, kRows));

    ASSERT_EQ(g.grid.RowCount(), 3);
    EXPECT_EQ(g.grid.Cell(g.serial, 2), QStringLiteral("S3")) << "field names match without case";
    EXPECT_EQ(g.grid.Cell(g.statCode, 0), QStringLiteral("9"));
    EXPECT_EQ(g.grid.Cell(g.statName, 0), QStringLiteral("交易成功")) << "the cell holds the text";
    EXPECT_EQ(g.grid.Cell(g.statName, 1), QStringLiteral("待处理"));
    // The codes 9, 1, 9 hold two distinct values, so the repeated 9 is not looked up again.
    EXPECT_EQ(lookups, 2) << "each code resolved once";
    EXPECT_EQ(g.grid.Cell(g.flag, 1), QStringLiteral("-1")) << "unbound column takes its default";

    // AddRow returns the new row's index, and the new row gets column defaults too.
    const int added = g.grid.AddRow();
    EXPECT_EQ(g.grid.Cell(g.flag, added), QStringLiteral("-1"));
    EXPECT_EQ(g.grid.Cell(g.serial, added), QString());
}

TEST(Grid, WithoutResolverTheCodeShows)
{
    ApprovalGrid g;
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    // With no resolver installed, the dictionary column keeps the raw code.
    EXPECT_EQ(g.grid.Cell(g.statName, 0), QStringLiteral("9"));
}

TEST(Grid, PageRangeFill)
{
    ApprovalGrid g;
    const KvTable source = sourceTable(kFields, kRows);
    struct Case
    {
        // First source row to load, counted from zero.
        int first;
        // Number of rows to load; -1 loads the rest.
        int count;
        QStringList serials;
    };
    // A count past the end is cut short (2, 20 gives only S3), and a first row past the end loads
    // nothing.
    const Case cases[] = {
        {1, 1, {QStringLiteral("S2")}},
        {2, 20, {QStringLiteral("S3")}},
        {0, -1, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}},
        {5, 20, {}},
    };
    for (const Case &c : cases) {
        g.grid.LoadFromTable(source, c.first, c.count);
        QStringList serials;
        for (int r = 0; r < g.grid.RowCount(); ++r)
            serials << g.grid.Cell(g.serial, r);
        EXPECT_EQ(serials, c.serials) << c.first << "," << c.count;
        // The count footer follows the rows actually loaded.
        EXPECT_EQ(g.serial->FooterText(), QStringLiteral("记录数: %1").arg(c.serials.size()));
    }
}

TEST(Grid, FootersCountAndSumAfterFillAndOnDemand)
{
    ApprovalGrid g;
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    // A column without a footer type gives empty footer text.
    EXPECT_EQ(g.serial->FooterText(), QStringLiteral("记录数: 3"));
    EXPECT_EQ(g.amount->FooterText(), QStringLiteral("1,001,234.50"));
    EXPECT_EQ(g.date->FooterText(), QString());

    // Removing S3 (1000000) and setting row 1 to 0.25 leaves 1234.5 + 0.25 = 1,234.75 once
    // CalculateFooter runs.
    g.grid.DeleteRow(2);
    g.grid.SetCell(g.amount, 1, QStringLiteral("0.25"));
    g.grid.CalculateFooter();
    EXPECT_EQ(g.serial->FooterText(), QStringLiteral("记录数: 2"));
    EXPECT_EQ(g.amount->FooterText(), QStringLiteral("1,234.75"));

    g.grid.ClearRows();
    // With no rows the count reads 0, and the sum is a formatted zero, not empty.
    EXPECT_EQ(g.serial->FooterText(), QStringLiteral("记录数: 0"));
    EXPECT_EQ(g.amount->FooterText(), QStringLiteral("0.00"));
}

TEST(Grid, DisplayTextFormatsAndHidesEmptyValues)
{
    ApprovalGrid g;
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    struct Case
    {
        TNxCustomColumn *column;
        int row;
        // Set on the column before each check, since the same column is tested both ways.
        bool hideWhenEmpty;
        const char *shown;
    };
    // A zero amount and the all-zero date count as empty. With hiding off, "00000000" shows as
    // stored, while a readable date in either form shows as yyyy-MM-dd and a six-digit time as
    // hh:mm:ss.
    const Case cases[] = {
        {g.amount, 0, true, "1,234.50"},  {g.amount, 1, true, ""},
        {g.amount, 1, false, "0.00"},     {g.date, 0, false, "2024-01-05"},
        {g.date, 1, false, "2024-01-06"}, {g.date, 2, true, ""},
        {g.date, 2, false, "00000000"},   {g.time, 0, false, "09:30:15"},
        {g.time, 1, false, "10:20:30"},   {g.time, 2, true, ""},
    };
    for (const Case &c : cases) {
        c.column->setHideWhenEmpty(c.hideWhenEmpty);
        EXPECT_EQ(g.grid.DisplayText(c.column, c.row), QString::fromUtf8(c.shown))
            << c.column->objectName().toStdString() << " row " << c.row;
        // The model's display role returns the same text as DisplayText.
        EXPECT_EQ(g.grid.model()->index(c.row, c.column->Index()).data().toString(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(g.grid.CellAsDate(g.date, 0), QDate(2024, 1, 5));
    EXPECT_EQ(g.grid.CellAsTime(g.time, 1), QTime(10, 20, 30));
    EXPECT_DOUBLE_EQ(g.grid.CellAsFloat(g.amount, 0), 1234.5);
    g.grid.SetCell(g.amount, 0, QStringLiteral("junk"));
    // A cell that is not a number reads as 0.0.
    EXPECT_DOUBLE_EQ(g.grid.CellAsFloat(g.amount, 0), 0.0);
}

TEST(Grid, CellParsingOfDateTimeForms)
{
    TNextGrid grid;
    // A date column whose cells can carry a date, a time or both.
    auto *col = grid.AddColumn<TNxDateColumn>(QStringLiteral("colDealTime"));
    grid.AddRow();
    struct Case
    {
        const char *cell;
        QDate date;
        QTime time;
    };
    // Eight digits read as a date, six as a time and fourteen as both; an impossible time such as
    // 13:61:00 and free text give a null date and time.
    const Case cases[] = {
        {"20240105", QDate(2024, 1, 5), QTime()},
        {"2024-01-05 09:30:15", QDate(2024, 1, 5), QTime(9, 30, 15)},
        {"20240105093015", QDate(2024, 1, 5), QTime(9, 30, 15)},
        {"093015", QDate(), QTime(9, 30, 15)},
        {"13:61:00", QDate(), QTime()},
        {"abc", QDate(), QTime()},
    };
    for (const Case &c : cases) {
        grid.SetCell(col, 0, QString::fromUtf8(c.cell));
        EXPECT_EQ(grid.CellAsDate(col, 0), c.date) << c.cell;
        EXPECT_EQ(grid.CellAsTime(col, 0), c.time) << c.cell;
    }
    grid.SetCell(col, 0, QStringLiteral("2024-01-05 09:30:15"));
    // A date-and-time value shows as stored, not cut to its date.
    EXPECT_EQ(grid.DisplayText(col, 0), QStringLiteral("2024-01-05 09:30:15"));
}

TEST(Grid, AlwaysHideOverridesVisibleAndColumnSettingsApply)
{
    ApprovalGrid g;
    auto *header = g.grid.horizontalHeader();
    // Index is the add order and also the header section number.
    const int code = g.statCode->Index();
    EXPECT_TRUE(header->isSectionHidden(code));
    g.statCode->setVisible(true);
    EXPECT_TRUE(header->isSectionHidden(code)) << "AlwaysHide wins";
    // Clearing AlwaysHide lets the earlier setVisible(true) take effect.
    g.statCode->setAlwaysHide(false);
    EXPECT_FALSE(header->isSectionHidden(code));

    g.amount->setVisible(false);
    EXPECT_TRUE(header->isSectionHidden(g.amount->Index()));
    g.amount->setVisible(true);
    // The width goes straight to the header section size.
    g.amount->setWidth(120);
    EXPECT_EQ(header->sectionSize(g.amount->Index()), 120);

    EXPECT_EQ(g.grid.ColumnByName(QStringLiteral("colAmount")), g.amount);
    EXPECT_EQ(g.grid.ColumnByName(QStringLiteral("nope")), nullptr);
    // Position is the shown order and Index the add order: moving amount to position 1 pushes
    // serial from 1 to 2 while amount's Index stays 6.
    EXPECT_EQ(g.amount->Position(), 6);
    g.grid.SetColumnPosition(g.amount, 1);
    EXPECT_EQ(g.amount->Position(), 1);
    EXPECT_EQ(g.serial->Position(), 2);
    EXPECT_EQ(g.amount->Index(), 6) << "the added order stays";
}

TEST(Grid, SelectionDoubleClickAndImages)
{
    ApprovalGrid g;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Two icons are set, and a cell's value picks one of them.
    g.flag->setImages({QIcon(red), QIcon(red)});
    g.grid.resize(600, 300);
    g.grid.show();
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    // A fresh fill leaves nothing selected, and SelectRow(-1) clears a selection.
    EXPECT_EQ(g.grid.SelectedRow(), -1);
    g.grid.SelectRow(1);
    EXPECT_EQ(g.grid.SelectedRow(), 1);
    g.grid.SelectRow(-1);
    EXPECT_EQ(g.grid.SelectedRow(), -1);

    QSignalSpy dbl(&g.grid, &TNextGrid::OnDblClick);
    const QRect cell = g.grid.visualRect(g.grid.model()->index(2, g.serial->Index()));
    // Double-clicking a cell of row 2 raises OnDblClick and also selects that row.
    QTest::mouseDClick(g.grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(g.grid.SelectedRow(), 2);

    const auto icon = [&](int row) { return g.grid.model()->index(row, g.flag->Index()).data(Qt::DecorationRole); };
    // Value 1 finds an icon among the two, while -1, 2 (one past the last) and x give no
    // decoration.
    g.grid.SetCell(g.flag, 0, QStringLiteral("1"));
    EXPECT_TRUE(icon(0).isValid());
    for (const char *value : {"-1", "2", "x"}) {
        g.grid.SetCell(g.flag, 0, QString::fromUtf8(value));
        EXPECT_FALSE(icon(0).isValid()) << value;
    }
    // Row height and header height are both 25 pixels.
    EXPECT_EQ(g.grid.verticalHeader()->defaultSectionSize(), 25);
    EXPECT_EQ(g.grid.horizontalHeader()->height(), 25);
}

TEST(Grid, ModelPassesTheItemModelTester)
{
    ApprovalGrid g;
    // Fatal mode aborts on the first model consistency error, so each change below must send
    // correct row and column signals.
    QAbstractItemModelTester tester(g.grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    g.grid.AddRow();
    g.grid.InsertRow(0);
    g.grid.SetCell(g.serial, 0, QStringLiteral("S0"));
    g.grid.DeleteRow(1);
    auto *checked = new TNxCheckBoxColumn(QStringLiteral("colChecked"));
    checked->setDefaultValue(QStringLiteral("1"));
    // Becomes column index 7, after the seven ApprovalGrid columns.
    g.grid.AddColumn(checked); // rows already there take the default
    // A check box cell holding "1" reports Qt::Checked.
    EXPECT_EQ(g.grid.model()->index(0, 7).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    g.amount->setHeader(QStringLiteral("交易金额"));
    // headerData reflects a header caption set after the column was added.
    EXPECT_EQ(g.grid.model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("交易金额"));
    g.grid.ClearRows();
    g.grid.ClearColumns();
    // ClearColumns after ClearRows leaves a model with no columns.
    EXPECT_EQ(g.grid.model()->columnCount(), 0);
}

// What a screen keeps with a row stays with that row and never outlives its cells.
TEST(Grid, RowCachesMoveWithTheirRowsAndGoWhenACellOfTheRowIsSet)
{
    ApprovalGrid g;
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    // Gathers every row's cache as text, empty where a row has none.
    auto caches = [&] {
        QStringList all;
        for (int row = 0; row < g.grid.RowCount(); ++row)
            all.append(QString::fromLatin1(g.grid.RowCache(row)));
        return all;
    };
    // Row r gets "line" followed by r + 1: line1, line2 and line3.
    for (int row = 0; row < 3; ++row)
        g.grid.SetRowCache(row, QByteArray("line").append(QByteArray::number(row + 1)));
    // Kept one after the other, they can be read as one piece.
    const KvByteColumn &kept = g.grid.gridModel()->rowCaches();
    EXPECT_TRUE(kept.followsPrevious(1) && kept.followsPrevious(2));
    // piece(0, 2) returns rows 0 through 2 joined: "line1line2line3".
    EXPECT_EQ(kept.piece(0, 2), QByteArrayView("line1line2line3"));

    g.grid.SetCell(g.amount, 1, QStringLiteral("1")); // only that row's cache goes
    // Setting one cell drops only row 1's cache.
    EXPECT_EQ(caches(), QStringList({"line1", "", "line3"}));
    g.grid.InsertRow(0);
    g.grid.AddRow();
    // InsertRow(0) moves every cache down one row, and both new rows start empty.
    EXPECT_EQ(caches(), QStringList({"", "line1", "", "line3", ""}));
    g.grid.DeleteRow(1);
    // Deleting row 1 removes "line1" with it.
    EXPECT_EQ(caches(), QStringList({"", "", "line3", ""}));
    g.grid.SetRowCache(0, "line0");
    // Of ["line0", "", "line3", ""] this removes rows 1 and 3 and returns the number removed, 2.
    EXPECT_EQ(g.grid.DeleteRowsWhere([](int row) { return row == 1 || row == 3; }), 2);
    EXPECT_EQ(caches(), QStringList({"line0", "line3"}));
    EXPECT_TRUE(kept.followsPrevious(1)); // the kept rows' caches are laid out afresh

    g.grid.LoadFromTable(sourceTable(kFields, kRows)); // new rows: nothing kept
    // A new fill starts every cache empty.
    EXPECT_EQ(caches(), QStringList({"", "", ""}));
    g.grid.SetRowCache(2, "again");
    g.grid.ClearRows();
    g.grid.AddRow();
    // ClearRows drops the cache set on row 2, so a row added afterwards has none.
    EXPECT_EQ(caches(), QStringList({""}));
}

TEST(Grid, WholeFillSharesTheSourceColumns)
{
    ApprovalGrid g;
    KvTable source = sourceTable(kFields, kRows);
    g.grid.LoadFromTable(source);
    // Changing the source afterwards must not reach the grid (copy on write).
    source.setCell(0, 0, QStringLiteral("changed"));
    // Field 0 of row 0 was changed in the source, yet the grid still holds S1.
    EXPECT_EQ(g.grid.Cell(g.serial, 0), QStringLiteral("S1"));
    g.grid.SetCell(g.serial, 1, QStringLiteral("grid"));
    // Writing to the grid leaves the source's row 1 as it was, so the two stay separate in both
    // directions.
    EXPECT_EQ(source.cell(0, 1), QStringLiteral("S2"));
}

TEST(Grid, DictionaryColumnWithManyCodesResolvesEachOnce)
{
    // Counts lookups per code.
    QHash<QString, int> asked;
    ResolverGuard resolver([&](const QString &, const QString &code) -> QString {
        ++asked[code];
        return QStringLiteral("名称") + code;
    });
    TNextGrid grid;
    auto *name = grid.AddColumn<TNxTextColumn>(QStringLiteral("colCurrName"));
    name->setFieldName(QStringLiteral("CUR_CODE"));
    name->setFieldKeyValue(QStringLiteral("12"));
    QList<QStringList> rows;
    // 300 rows holding codes 0 to 99, each code three times.
    for (int i = 0; i < 300; ++i)
        rows.append({QString::number(i % 100)});
    grid.LoadFromTable(sourceTable({QStringLiteral("cur_code")}, rows));
    ASSERT_EQ(grid.RowCount(), 300);
    // Samples rows from each pass over the codes; row r shows the name for r % 100.
    for (int r : {0, 63, 64, 99, 100, 299})
        EXPECT_EQ(grid.Cell(name, r), QStringLiteral("名称%1").arg(r % 100)) << r;
    // 100 distinct codes were asked for, each exactly once across the 300 rows.
    EXPECT_EQ(asked.size(), 100);
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST(Grid, PagedGridAnswersForEveryRowOfItsResult)
{
    ResolverGuard resolver([](const QString &, const QString &code) {
        return code == QLatin1String("9") ? QStringLiteral("交易成功") : QStringLiteral("待处理");
    });
    ApprovalGrid g;
    const KvTable source = sourceTable(kFields, kRows);
    // Loading one row (S2) of three makes the grid paged, and the whole source is kept as its
    // result.
    g.grid.LoadFromTable(source, 1, 1);
    ASSERT_TRUE(g.grid.IsPaged());
    EXPECT_EQ(g.grid.RowCount(), 1);
    EXPECT_EQ(g.grid.ResultRowCount(), 3);
    // Each cell of the whole result as the grid would show it: dictionaries, formats, defaults.
    EXPECT_EQ(g.grid.ResultDisplayText(g.serial, 2), QStringLiteral("S3"));
    EXPECT_EQ(g.grid.ResultDisplayText(g.statName, 0), QStringLiteral("交易成功"));
    EXPECT_EQ(g.grid.ResultDisplayText(g.amount, 0), QStringLiteral("1,234.50"));
    EXPECT_EQ(g.grid.ResultDisplayText(g.amount, 1), QString()) << "zero hidden as on screen";
    EXPECT_EQ(g.grid.ResultDisplayText(g.date, 0), QStringLiteral("2024-01-05"));
    // The unbound image column gives its default even for a row that is not loaded.
    EXPECT_EQ(g.grid.ResultDisplayText(g.flag, 2), QStringLiteral("-1"));
    // Result footers cover all three rows, while the on-screen footer covers the loaded page.
    EXPECT_EQ(g.grid.ResultFooterText(g.serial), QStringLiteral("记录数: 3"));
    EXPECT_EQ(g.grid.ResultFooterText(g.amount), QStringLiteral("1,001,234.50"));
    EXPECT_EQ(g.serial->FooterText(), QStringLiteral("记录数: 1")) << "the screen's footer counts its page";

    // Filled whole, or emptied, the grid is its own result again.
    g.grid.LoadFromTable(source, 0, 3);
    EXPECT_FALSE(g.grid.IsPaged());
    // A partial range followed by ClearRows: clearing ends paging, and the result becomes empty.
    g.grid.LoadFromTable(source, 0, 2);
    g.grid.ClearRows();
    EXPECT_FALSE(g.grid.IsPaged());
    EXPECT_EQ(g.grid.ResultRowCount(), 0);
}

TEST(Grid, SumOverSeveralCurrenciesIsALinePerCurrency)
{
    const struct
    {
        const char *name;
        QList<QStringList> rows; // currency, amount
        // Expected footer text, with lines joined by \n.
        const char *footer;
    } cases[] = {
        {"one currency: its total", {{"人民币", "100"}, {"人民币", "50.5"}}, "150.50"},
        {"several: a line each, in order of appearance",
         {{"人民币", "100"}, {"美元", "20"}, {"人民币", "1000"}, {"港币", "3"}},
         "人民币 1,100.00\n美元 20.00\n港币 3.00"},
        {"no rows", {}, "0.00"},
    };
    // Worked example: 人民币 100 + 1000 gives 1,100.00 on the first line, then 美元 20.00 and 港币 3.00
    // in the order met. A single currency gives its bare total, and no rows give 0.00.
    for (const auto &c : cases) {
        TNextGrid grid;
        auto *currency = grid.AddColumn<TNxTextColumn>(QStringLiteral("colCurrName"));
        currency->setFieldName(QStringLiteral("CUR"));
        auto *amount = grid.AddColumn<TNxNumberColumn>(QStringLiteral("colAmount"));
        amount->setFieldName(QStringLiteral("AMT"));
        amount->setFooter(TNxCustomColumn::FooterType::Sum);
        amount->setFooterFormatMask(QStringLiteral(",0.00"));
        // Groups the sum by the currency column, named by its object name.
        amount->setFooterGroupColumn(QStringLiteral("colCurrName"));
        grid.LoadFromTable(sourceTable({QStringLiteral("CUR"), QStringLiteral("AMT")}, c.rows));
        EXPECT_EQ(amount->FooterText(), QString::fromUtf8(c.footer)) << c.name;
        EXPECT_EQ(grid.ResultFooterText(amount), QString::fromUtf8(c.footer)) << c.name;
        // Number of lines in the expected footer, one more than its line breaks.
        const int lines = int(QString::fromUtf8(c.footer).count(QLatin1Char('\n'))) + 1;
        EXPECT_EQ(grid.FooterHeight() > 25, lines > 1) << c.name << ": the footer grows to show each line";
    }
}

TEST(Grid, HoverShowsTheWholeTextOfACellTooNarrowForIt)
{
    TNextGrid grid;
    auto *message = grid.AddColumn<TNxTextColumn>(QStringLiteral("colMessage"));
    // 80 pixels is too narrow for the long text but wide enough for the short one.
    message->setWidth(80);
    const QString longText = QStringLiteral("同意落地，请于今日十六点前完成付款并通知企业财务部门复核");
    const int row = grid.AddRow();
    grid.SetCell(message, row, longText);
    grid.AddRow();
    grid.SetCell(message, row + 1, QStringLiteral("同意"));
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const struct
    {
        int row;
        QString tip;
    } cases[] = {{row + 1, QString()}, {row, longText}};
    for (const auto &c : cases) {
        const QPoint at = grid.visualRect(grid.model()->index(c.row, 0)).center();
        // A tool tip event at the cell's centre, sent straight to the viewport as hovering would.
        QHelpEvent hover(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &hover);
        // The short cell shows no tool tip, and the long one shows its whole text.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip) << c.row;
    }
}

namespace {
// The column's cells in the order the grid shows them.
QStringList shownCells(const TNextGrid &grid, const TNxCustomColumn *column)
{
    QStringList cells;
    // ShownRows gives model row numbers in display order, after sorting and filtering.
    for (int row : grid.ShownRows())
        cells << grid.Cell(column, row);
    return cells;
}

void clickHeader(TNextGrid &grid, const TNxCustomColumn *column)
{
    QHeaderView *header = grid.horizontalHeader();
    // Centre of the column's header section in viewport coordinates, so the click lands on that
    // section.
    const int x = header->sectionViewportPosition(column->Index()) + header->sectionSize(column->Index()) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}
} // namespace

// A click on a header sorts by what the cells mean, a second click reverses; the rows the
// screen reads by number do not move, and the selection stays on its data.
TEST(Grid, HeaderClickSortsByValueAndTheRowsKeepTheirNumbers)
{
    TNextGrid grid;
    // The tester checks every signal the sorting below makes the model send.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto *number = grid.AddColumn<TNxNumberColumn>(QStringLiteral("colAmount"));
    number->setFormatMask(QStringLiteral(",0.00"));
    auto *date = grid.AddColumn<TNxDateColumn>(QStringLiteral("colTradeDate"));
    auto *amountText = grid.AddColumn<TNxTextColumn>(QStringLiteral("colStartAmount"));
    auto *serial = grid.AddColumn<TNxTextColumn>(QStringLiteral("colSerialNo"));
    auto *name = grid.AddColumn<TNxTextColumn>(QStringLiteral("colName"));
    // Rows 0 to 3 in add order; row 3 has no number and no date, and row 2 has no amount text.
    const QList<QStringList> rows = {
        {"1000", "2024-01-06", "80,000.00", "0000000080", "中国银行"},
        {"99.5", "20231231", "600,000.00", "0000000009", "北京银行"},
        {"250", "2024-01-05", "", "0000000100", "工商银行"},
        {"", "", "9,000.00", "0000000010", "中国银行"},
    };
    for (const QStringList &cells : rows) {
        const int row = grid.AddRow();
        for (int c = 0; c < cells.size(); ++c)
            grid.SetCell(c, row, cells.at(c));
    }
    grid.resize(700, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The selection is kept by model row, so it should stay on row 1 through every sort.
    grid.SelectRow(1); // 99.5
    EXPECT_EQ(grid.SortColumn(), nullptr) << "rows start as filled";

    const struct
    {
        const TNxCustomColumn *column;
        QStringList ascending; // empty cells last
        QStringList descending;
    } cases[] = {
        {number, {"99.5", "250", "1000", ""}, {"1000", "250", "99.5", ""}},
        {date, {"20231231", "2024-01-05", "2024-01-06", ""}, {"2024-01-06", "2024-01-05", "20231231", ""}},
        {amountText, {"9,000.00", "80,000.00", "600,000.00", ""}, {"600,000.00", "80,000.00", "9,000.00", ""}},
        {serial,
         {"0000000009", "0000000010", "0000000080", "0000000100"},
         {"0000000100", "0000000080", "0000000010", "0000000009"}},
        {name,
         {"北京银行", "工商银行", "中国银行", "中国银行"},
         {"中国银行", "中国银行", "工商银行", "北京银行"}}, // pinyin
    };
    // Empty cells stay last in both directions. Dates in different forms compare as dates,
    // formatted number text as numbers (9,000.00 before 80,000.00) and zero-padded serials in
    // their order.
    for (const auto &c : cases) {
        // The first click sorts ascending, and a second click on the same header reverses it.
        clickHeader(grid, c.column);
        EXPECT_EQ(shownCells(grid, c.column), c.ascending) << c.column->objectName().toStdString();
        clickHeader(grid, c.column);
        EXPECT_EQ(shownCells(grid, c.column), c.descending) << c.column->objectName().toStdString();
        EXPECT_EQ(grid.SortColumn(), c.column);
        // The model's rows and the selected one are where they were.
        EXPECT_EQ(grid.Cell(number, 1), QStringLiteral("99.5"));
        EXPECT_EQ(grid.SelectedRow(), 1);
    }

    // A click on the first row shown selects the row whose data shows there.
    grid.SortByColumn(number, Qt::DescendingOrder);
    const QRect first = grid.visualRect(grid.model()->index(0, number->Index()));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, first.center());
    // The first shown row maps back to model row 0, which holds 1000.
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(grid.Cell(number, grid.SelectedRow()), QStringLiteral("1000"));

    // A row changed or added while sorted takes its place; the footer's figures do not care.
    grid.SetCell(number, 2, QStringLiteral("5000"));
    grid.SetCell(number, grid.AddRow(), QStringLiteral("1")); // empty cells last
    EXPECT_EQ(shownCells(grid, number), (QStringList{"5000", "1000", "99.5", "1", ""}));
    // The selection stays on model row 0 while the rows move.
    EXPECT_EQ(grid.SelectedRow(), 0);
}

// The filter shows the rows holding the text in a shown column, as shown or as stored, and
// the footer counts and sums those; Esc brings every row back.
TEST(Grid, QuickFilterShowsMatchingRowsAndTheFooterTellsWhatIsShown)
{
    ResolverGuard resolver([](const QString &, const QString &code) {
        return code == QLatin1String("9") ? QStringLiteral("交易成功") : QStringLiteral("待处理");
    });
    ApprovalGrid g;
    g.grid.resize(700, 300);
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.LoadFromTable(sourceTable(kFields, kRows));
    g.grid.setFocus();
    // Ctrl+F on the grid opens the filter box and gives it focus.
    QTest::keyClick(&g.grid, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *edit = g.grid.FilterEdit();
    ASSERT_TRUE(edit->isVisible());
    ASSERT_TRUE(edit->hasFocus());

    const struct
    {
        const char *typed;
        QStringList serials;
        // Count footer: shown/total while filtering, and just the total with no filter.
        const char *count;
        // Sum footer over the shown rows only.
        const char *sum;
    } cases[] = {
        {"s2", {"S2"}, "记录数: 1/3", "0.00"},
        {"1,234.50", {"S1"}, "记录数: 1/3", "1,234.50"}, // as shown
        {"1234.5", {"S1"}, "记录数: 1/3", "1,234.50"},   // as stored
        {"交易成功", {"S1", "S3"}, "记录数: 2/3", "1,001,234.50"},
        {"2024-01", {"S1", "S2"}, "记录数: 2/3", "1,234.50"},
        {"没有这个", {}, "记录数: 0/3", "0.00"},
        {"", {"S1", "S2", "S3"}, "记录数: 3", "1,001,234.50"},
    };
    // "1234.5" finds S1 through the stored amount although the cell shows "1,234.50". "2024-01"
    // finds S1 and S2 through their shown dates, with S1 stored as 20240105, but not S3's
    // "00000000". "交易成功" comes from the dictionary, so S1 and S3 match.
    for (const auto &c : cases) {
        edit->clear();
        const QString typed = QString::fromUtf8(c.typed);
        // Keys for what a keyboard types; Chinese comes as the input method commits it.
        if (std::all_of(typed.cbegin(), typed.cend(), [](QChar ch) { return ch.unicode() < 0x80; }))
            QTest::keyClicks(edit, typed);
        else
            edit->insert(typed);
        EXPECT_EQ(shownCells(g.grid, g.serial), c.serials) << c.typed;
        EXPECT_EQ(g.grid.ShownRowCount(), c.serials.size()) << c.typed;
        EXPECT_EQ(g.serial->FooterText(), QString::fromUtf8(c.count)) << c.typed;
        EXPECT_EQ(g.amount->FooterText(), QString::fromUtf8(c.sum)) << c.typed;
    }
    // A hidden column is not searched (statCode holds "9" but never shows).
    edit->setText(QStringLiteral("9"));
    EXPECT_EQ(shownCells(g.grid, g.serial), QStringList{"S1"}) << "093015 shows; the hidden code does not count";

    // Down goes to the rows, choosing the first shown; Esc in the box shows every row again.
    QTest::keyClicks(edit, QStringLiteral("3"));
    EXPECT_EQ(shownCells(g.grid, g.serial), QStringList{"S1"});
    // Down moves from the box to the rows and selects the first shown row, row 0.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(g.grid.SelectedRow(), 0);
    // Opens and focuses the box again so that Esc reaches it.
    g.grid.ShowFilter();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(g.grid.FilterText(), QString());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(g.grid.ShownRowCount(), 3);
    EXPECT_EQ(g.grid.SelectedRow(), 0) << "the selection stays on its row";

    // A row the screen selects is never left behind the filter.
    g.grid.SetFilterText(QStringLiteral("S2"));
    // Row 2 (S3) does not match "S2", so selecting it clears the filter and keeps the selection.
    g.grid.SelectRow(2);
    EXPECT_EQ(g.grid.FilterText(), QString());
    EXPECT_EQ(g.grid.SelectedRow(), 2);
}
