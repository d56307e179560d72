// Grid export: CSV and XLSX files, and which of them a file name asks for.
#include "KvCsv.h"
#include "KvExportFile.h"
#include "KvXlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// What both formats are written from: Chinese text, an amount with a comma, quotes and an
// empty cell.
KvGridText sampleGrid()
{
    KvGridText grid;
    grid.Captions = {QStringLiteral("企业"), QStringLiteral("金额"), QStringLiteral("备注")};
    // The amount "1,000.00" carries a comma that CSV must not split on, and the second row's last
    // cell is a null QString, so both writers meet an empty field.
    grid.Rows = {{QStringLiteral("华东贸易有限公司"), QStringLiteral("1,000.00"), QStringLiteral("say \"hi\"")},
                 {QStringLiteral("南方"), QStringLiteral("5.00"), QString()}};
    return grid;
}

// One member of a ZIP archive, read by Python's zipfile (Qt has no public ZIP reader); empty
// when the archive is damaged (bad checksum) or has no such member.
QByteArray zipEntry(const QString &archive, const QString &entry)
{
    QProcess python;
    // The script asserts that testzip() finds no bad checksum and then reads the member; either
    // failure makes Python exit non-zero.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "sys.stdout.buffer.write(z.read(sys.argv[2]))\n"),
                  archive, entry});
    // The default 30-second wait applies; a missing python3 also ends here, so the XML readers
    // below get no data and the Sheet stays empty.
    if (!python.waitForFinished() || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

// The first worksheet of a workbook as Excel would show it.
struct Sheet
{
    QString name;
    QMap<QString, QString> cells; // "A1" -> text (a number's or formula's raw value otherwise)
    QStringList boldCells;
    QList<double> widths; // per <col> element, in order
    // Set when any <f> element appears anywhere in the sheet, whichever cell holds it.
    bool formulas = false;
    QMap<QString, QString> types;   // "A1" -> the cell's type: "s" text, "" number
    QMap<QString, QString> formats; // "A1" -> its number format, where it has one
};

// Reads the workbook's parts in an order where each needs the ones before: the sheet name, then
// shared strings, then styles, then the cells that refer to both.
Sheet readSheet(const QString &archive)
{
    Sheet sheet;
    QXmlStreamReader workbook(zipEntry(archive, QStringLiteral("xl/workbook.xml")));
    // Stops at the first <sheet> element, so only the first sheet's name is kept.
    while (!workbook.atEnd() && sheet.name.isEmpty()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet"))
            sheet.name = workbook.attributes().value(QLatin1String("name")).toString();
    }

    QStringList shared;
    QXmlStreamReader strings(zipEntry(archive, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        strings.readNext();
        // Each <si> starts a new shared string and every <t> inside it is appended, so text split
        // into several runs reads back as one string; a <t> before any <si> is ignored.
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared << QString();
        else if (strings.isStartElement() && strings.name() == QLatin1String("t") && !shared.isEmpty())
            shared.last() += strings.readElementText();
    }

    QList<bool> fontBold;
    QList<int> styleFont;
    QList<int> styleFormat;
    // Built-in formats 3 and 4 need not be listed in styles.xml, so they are seeded here; <numFmt>
    // entries add to them or replace them below.
    QMap<int, QString> formatCodes = {{3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")}};
    QXmlStreamReader styles(zipEntry(archive, QStringLiteral("xl/styles.xml")));
    QString section;
    while (!styles.atEnd()) {
        styles.readNext();
        if (!styles.isStartElement())
            continue;
        // section remembers the last container opened; cellStyleXfs is tracked only so that its
        // <xf> elements are not counted as cell styles.
        if (styles.name() == QLatin1String("fonts") || styles.name() == QLatin1String("cellXfs")
            || styles.name() == QLatin1String("cellStyleXfs"))
            section = styles.name().toString();
        else if (section == QLatin1String("fonts") && styles.name() == QLatin1String("font"))
            fontBold << false;
        else if (section == QLatin1String("fonts") && styles.name() == QLatin1String("b"))
            fontBold.last() = true;
        else if (section == QLatin1String("cellXfs") && styles.name() == QLatin1String("xf")) {
            // The position of an <xf> in cellXfs is the style number a cell's s attribute names;
            // missing attributes read as 0.
            styleFont << styles.attributes().value(QLatin1String("fontId")).toInt();
            styleFormat << styles.attributes().value(QLatin1String("numFmtId")).toInt();
        } else if (styles.name() == QLatin1String("numFmt"))
            formatCodes[styles.attributes().value(QLatin1String("numFmtId")).toInt()] =
                styles.attributes().value(QLatin1String("formatCode")).toString();
    }

    QXmlStreamReader xml(zipEntry(archive, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("col")) {
            sheet.widths << xml.attributes().value(QLatin1String("width")).toDouble();
        } else if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
            // A cell without an s attribute reads as style 0.
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            // The bounds checks keep an unknown style or font index from reading past the lists;
            // such a cell simply counts as not bold.
            if (style < styleFont.size() && styleFont.at(style) < fontBold.size() && fontBold.at(styleFont.at(style)))
                sheet.boldCells << ref;
            // Every cell gets an entry, so a number cell without a t attribute maps to an empty
            // string.
            sheet.types[ref] = type;
            if (style < styleFormat.size() && formatCodes.contains(styleFormat.at(style)))
                sheet.formats[ref] = formatCodes.value(styleFormat.at(style));
        } else if (xml.name() == QLatin1String("f")) {
            sheet.formulas = true;
        } else if (xml.name() == QLatin1String("v")) {
            const QString value = xml.readElementText();
            // With t="s" the <v> holds an index into the shared strings; other types keep the raw
            // value. ref and type carry over from the enclosing <c>.
            sheet.cells[ref] = type == QLatin1String("s") ? shared.value(value.toInt()) : value;
        }
    }
    return sheet;
}

// The first size bytes, or empty when the file cannot be opened; an XLSX file is a ZIP archive, so
// it starts with "PK".
QByteArray fileStart(const QString &fileName, int size)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// A grid with every kind of column, as the list screens export it.
KvGridText typedGrid()
{
    using K = KvGridText::Kind;
    KvGridText grid;
    grid.Captions = {QStringLiteral("账号"),     QStringLiteral("机构代码"), QStringLiteral("交易金额"),
                     QStringLiteral("交易日期"), QStringLiteral("处理时间"), QStringLiteral("交易时间"),
                     QStringLiteral("户名")};
    // One Kind per column: the account and organisation code are digit strings that must stay
    // text, the amount has thousands separators, and the last text holds a comma and quotes.
    grid.Kinds = {K::Text, K::Text, K::Number, K::Date, K::Date, K::Time, K::Text};
    grid.Rows = {{QStringLiteral("6222021234567890123"), QStringLiteral("0101"), QStringLiteral("1,234,567.50"),
                  QStringLiteral("2024-01-05"), QStringLiteral("2024-01-06 09:30:15"), QStringLiteral("10:20:30"),
                  QStringLiteral("华东, \"贸易\"")}};
    return grid;
}

// Runs a Python script on a file and gives its rows, written as JSON lists; empty when
// Python cannot run it.
QList<QStringList> pythonRows(const QString &script, const QStringList &arguments)
{
    // The script must print one JSON array of arrays; cells are read with toString, so a JSON
    // number or null becomes an empty string.
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QList<QStringList> csvRows(const QString &file)
{
    // utf-8-sig strips the byte order mark the writer puts first, so the first caption compares
    // without it; newline='' lets the csv module handle CRLF and quoted line breaks itself.
    return pythonRows(QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f))))\n"),
                      {file});
}

// The file opened by LibreOffice and saved as the values it shows (CSV of the shown texts,
// numbers without formats); empty when LibreOffice is not installed.
QList<QStringList> spreadsheetRows(const QString &file, const QString &folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return {};
    QProcess office;
    // Converting into a subfolder keeps the output, which has the input's file name, from
    // overwriting the input.
    const QString out = folder + QStringLiteral("/shown");
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                  QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--outdir"), out, file});
    if (!office.waitForFinished(180000) || office.exitCode() != 0)
        return {};
    return csvRows(out + QLatin1Char('/') + QFileInfo(file).fileName());
}

} // namespace

TEST(KvCsv, QuotesOnlyWhatSpreadsheetsWouldMisread)
{
    using K = KvGridText::Kind;
    // Each case gives a cell's text, its column kind and the exact field KvCsv::field must
    // produce.
    const struct
    {
        const char *value;
        K kind;
        const char *field;
    } cases[] = {
        {"plain", K::Text, "plain"},
        {"say \"hi\"", K::Text, "\"say \"\"hi\"\"\""},
        {"two\r\nlines", K::Text, "\"two\r\nlines\""},
        {" padded", K::Text, "\" padded\""},
        {"华东贸易有限公司", K::Text, "华东贸易有限公司"},
        {"", K::Text, ""},
        // Formulas become text.
        {"=HYPERLINK(\"http://x\")", K::Text, "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"@SUM(A1)", K::Text, "'@SUM(A1)"},
        {"+cmd", K::Text, "'+cmd"},
        {"-cmd", K::Number, "'-cmd"},
        // Amounts are plain numbers, signed or not.
        {"1,234.50", K::Number, "1234.50"},
        {"-1,234.50", K::Number, "-1234.50"},
        {"-5.00", K::Number, "-5.00"},
        // Codes and accounts of digits stay text, every digit and leading zero kept.
        {"6222021234567890123", K::Text, "\"=\"\"6222021234567890123\"\"\""},
        {"0101", K::Text, "\"=\"\"0101\"\"\""},
        {"1e5", K::Text, "\"=\"\"1e5\"\"\""},
        {"310100-1", K::Text, "310100-1"},
        {"2024-01-05", K::Date, "2024-01-05"},
    };
    // For example "say \"hi\"" becomes a quoted field with each quote doubled, "+cmd" gains a
    // leading apostrophe even unquoted, and "0101" becomes ="0101" quoted, because the formula's
    // own quotes must be doubled.
    for (const auto &c : cases)
        EXPECT_EQ(KvCsv::field(QString::fromUtf8(c.value), c.kind), QString::fromUtf8(c.field)) << c.value;
}

TEST(KvCsv, GridStartsWithByteOrderMarkAndHeaderAndEndsLinesWithCrLf)
{
    KvGridText grid = sampleGrid();
    grid.Kinds = {KvGridText::Kind::Text, KvGridText::Kind::Number, KvGridText::Kind::Text};
    // The BOM bytes EF BB BF come first, every line ends in CRLF including the last, the Number
    // column loses its thousands separator, and the empty last cell leaves the line ending in a
    // comma.
    EXPECT_EQ(KvCsv::fromGrid(grid),
              QByteArray("\xEF\xBB\xBF")
                  + QStringLiteral("企业,金额,备注\r\n"
                                   "华东贸易有限公司,1000.00,\"say \"\"hi\"\"\"\r\n"
                                   "南方,5.00,\r\n")
                        .toUtf8());
}

TEST(KvCsv, ReadBackAccountsAndCodesAreTextAndAmountsNumbers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("导出.csv"));
    QString error;
    ASSERT_TRUE(KvCsv::write(typedGrid(), file, &error)) << error.toStdString();

    // As a CSV reader gives the fields back (Python's csv module, RFC 4180).
    const QList<QStringList> rows = csvRows(file);
    // Without python3 nothing can be read back, so the test skips instead of failing.
    if (rows.isEmpty())
        GTEST_SKIP() << "python3 is not available to read the file back";
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), typedGrid().Captions);
    // A CSV reader returns the digit codes as the formula text ="..." that keeps them text in a
    // spreadsheet, while the amount comes back without separators.
    EXPECT_EQ(rows.at(1),
              QStringList({"=\"6222021234567890123\"", "=\"0101\"", "1234567.50", "2024-01-05", "2024-01-06 09:30:15",
                           "10:20:30", "华东, \"贸易\""}));
}

TEST(KvCsv, SpreadsheetShowsAccountsAndCodesWithEveryDigit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("导出.csv"));
    QString error;
    ASSERT_TRUE(KvCsv::write(typedGrid(), file, &error)) << error.toStdString();
    // As a spreadsheet program shows them, where LibreOffice is installed.
    const QList<QStringList> shown = spreadsheetRows(file, dir.path());
    if (shown.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed to open the file";
    ASSERT_EQ(shown.size(), 2);
    // Only the first three shown values are compared: the formulas show every digit and the
    // leading zero, and the amount shows as 1234567.5 because the values are saved without
    // formats.
    EXPECT_EQ(shown.at(1).mid(0, 3), QStringList({"6222021234567890123", "0101", "1234567.5"}));
}

TEST(KvXlsx, OneSheetNamedAfterTheTitleWithBoldCaptionsThenTheShownText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
    KvGridText grid = sampleGrid();
    // Looks like a formula and like a number: both stay the text the grid shows.
    grid.Rows.append({QStringLiteral("=1+2"), QStringLiteral("0012")});
    QString error;
    ASSERT_TRUE(KvXlsx::write(grid, QStringLiteral("往来:明细"), file, &error)) << error.toStdString();

    // Checking the ZIP signature first gives a clear failure before readSheet parses anything.
    EXPECT_EQ(fileStart(file, 2), QByteArray("PK"));
    const Sheet sheet = readSheet(file);
    EXPECT_EQ(sheet.name, QStringLiteral("往来_明细"));
    const QMap<QString, QString> expected = {
        {QStringLiteral("A1"), QStringLiteral("企业")},     {QStringLiteral("B1"), QStringLiteral("金额")},
        {QStringLiteral("C1"), QStringLiteral("备注")},     {QStringLiteral("A2"), QStringLiteral("华东贸易有限公司")},
        {QStringLiteral("B2"), QStringLiteral("1,000.00")}, {QStringLiteral("C2"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("A3"), QStringLiteral("南方")},     {QStringLiteral("B3"), QStringLiteral("5.00")},
        {QStringLiteral("A4"), QStringLiteral("=1+2")},     {QStringLiteral("B4"), QStringLiteral("0012")},
    };
    EXPECT_EQ(sheet.cells, expected); // the empty cell C3 is not written at all
    // Only the caption row is bold.
    EXPECT_EQ(sheet.boldCells, QStringList({QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
    // No <f> element at all: "=1+2" is stored as text, not as a formula.
    EXPECT_FALSE(sheet.formulas);
    // The company column, sixteen half-width units of Chinese, is wider than the amounts.
    ASSERT_EQ(sheet.widths.size(), 3);
    EXPECT_GE(sheet.widths.at(0), 16);
    EXPECT_GT(sheet.widths.at(0), sheet.widths.at(1));
}

TEST(KvXlsx, AmountsAreNumbersDatesAreDatesAndCodesText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("明细.xlsx"));
    QString error;
    ASSERT_TRUE(KvXlsx::write(typedGrid(), QStringLiteral("明细"), file, &error)) << error.toStdString();

    const Sheet sheet = readSheet(file);
    const struct
    {
        const char *cell;
        const char *type; // "s" text, "" a number (dates are numbers with a date format)
        const char *value;
        const char *format;
    } cases[] = {
        {"A2", "s", "6222021234567890123", ""},
        {"B2", "s", "0101", ""},
        {"C2", "", "1234567.5", "#,##0.00"},
        {"D2", "", "45296", "yyyy-mm-dd"},
        {"E2", "", "45297.396006944444", "yyyy-mm-dd hh:mm:ss"},
        {"F2", "", "0.43090277777777775", "hh:mm:ss"},
        {"G2", "s", "华东, \"贸易\"", ""},
    };
    for (const auto &c : cases) {
        const QString ref = QLatin1String(c.cell);
        EXPECT_EQ(sheet.types.value(ref), QLatin1String(c.type)) << c.cell;
        // Text cells are compared exactly and numbers within 1e-6, since the writer may print a
        // different number of digits.
        if (*c.type)
            EXPECT_EQ(sheet.cells.value(ref), QString::fromUtf8(c.value)) << c.cell;
        else
            EXPECT_NEAR(sheet.cells.value(ref).toDouble(), QByteArray(c.value).toDouble(), 1e-6) << c.cell;
        EXPECT_EQ(sheet.formats.value(ref), QLatin1String(c.format)) << c.cell;
    }
}

TEST(KvXlsx, FailureSaysWhyAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvGridText tooLong = sampleGrid();
    // Row index 1 of the data is sheet row 3, because the captions fill row 1, and index 2 is
    // column 3, which is why the message names row 3, column 3.
    tooLong.Rows[1][2] = QString(32768, QLatin1Char('x')); // over Excel's limit for a cell
    const struct
    {
        const char *name;
        KvGridText grid;
        const char *says;
    } cases[] = {
        {"missing/out.xlsx", sampleGrid(), ""},
        {"long.xlsx", tooLong, "第 3 行第 3 列：String exceeds Excel's limit of 32,767 characters."},
    };
    for (const auto &c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name));
        QString error;
        EXPECT_FALSE(KvXlsx::write(c.grid, QStringLiteral("明细"), file, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.says))) << error.toStdString();
        // Neither a failed write nor a rejected cell may leave a file behind.
        EXPECT_FALSE(QFile::exists(file)) << c.name;
    }
}

TEST(KvXlsx, SheetNameIsTheTitleAsExcelAcceptsIt)
{
    // With 30 characters of 'x', the cases show a limit of 31 UTF-16 units: of "yz" only 'y' fits,
    // and the emoji's two units would make 32, so it is dropped whole.
    const QString longTitle = QString(30, QLatin1Char('x'));
    const struct
    {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("往来:明细"), QStringLiteral("往来_明细")},
        {QStringLiteral("a[b]c*d?e/f\\g"), QStringLiteral("a_b_c_d_e_f_g")},
        {longTitle + QStringLiteral("yz"), longTitle + QLatin1Char('y')},
        // A character outside the BMP is a surrogate pair: not cut in half at the limit.
        {longTitle + QStringLiteral("😀"), longTitle},
        {QStringLiteral("'额度'"), QStringLiteral("额度")},
        {QString(), QStringLiteral("Sheet1")},
        {QStringLiteral("*?"), QStringLiteral("__")},
        {QStringLiteral("history"), QStringLiteral("history_")},
    };
    // Other cases show the rest of the rule: each forbidden character becomes '_', surrounding
    // quotes are stripped, an empty title becomes "Sheet1", and "history" gets a '_' appended.
    for (const auto &c : cases)
        EXPECT_EQ(KvXlsx::sheetName(c.title), c.name) << c.title.toStdString();
}

TEST(KvExportFile, SuffixDecidesTheFormatAndXlsBecomesXlsx)
{
    using KvExportFile::Format;
    // unsuffixed is the format asked for when the name has no suffix; the given suffix, in any
    // case, otherwise decides it.
    const struct
    {
        const char *given;
        Format unsuffixed;
        const char *written;
        Format format;
    } cases[] = {
        {"/d/报表.xlsx", Format::Csv, "/d/报表.xlsx", Format::Xlsx},
        {"/d/报表.XLS", Format::Csv, "/d/报表.xlsx", Format::Xlsx},
        {"/d/报表.csv", Format::Xlsx, "/d/报表.csv", Format::Csv},
        {"/d/报表", Format::Xlsx, "/d/报表.xlsx", Format::Xlsx},
        {"/d/报表", Format::Csv, "/d/报表.csv", Format::Csv},
        {"/d/报表.", Format::Csv, "/d/报表.csv", Format::Csv},
        {"/d.v1/报表", Format::Xlsx, "/d.v1/报表.xlsx", Format::Xlsx},
        {"/d/报表.txt", Format::Csv, "/d/报表.txt", Format::Csv},
    };
    for (const auto &c : cases) {
        // ".XLS" is rewritten to ".xlsx", a bare trailing dot is completed, a dot in a folder name
        // does not count as a suffix, and ".txt" is kept as written when CSV is asked for.
        const KvExportFile::Target target = KvExportFile::resolve(QString::fromUtf8(c.given), c.unsuffixed);
        EXPECT_EQ(target.fileName, QString::fromUtf8(c.written)) << c.given;
        EXPECT_EQ(target.format, c.format) << c.given;
    }
}
