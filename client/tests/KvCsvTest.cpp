// Grid export: CSV and XLSX files, and which of them a file name asks for.
#include "KvCsv.h"
#include "KvExportFile.h"
#include "KvXlsx.h"

#include <QFile>
#include <QMap>
#include <QProcess>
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
    grid.Rows = {{QStringLiteral("华东贸易有限公司"), QStringLiteral("1,000.00"), QStringLiteral("say \"hi\"")},
                 {QStringLiteral("南方"), QStringLiteral("5.00"), QString()}};
    return grid;
}

// One member of a ZIP archive, read by Python's zipfile (Qt has no public ZIP reader); empty
// when the archive is damaged (bad checksum) or has no such member.
QByteArray zipEntry(const QString &archive, const QString &entry)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "sys.stdout.buffer.write(z.read(sys.argv[2]))\n"),
                  archive, entry});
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
    bool formulas = false;
};

Sheet readSheet(const QString &archive)
{
    Sheet sheet;
    QXmlStreamReader workbook(zipEntry(archive, QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd() && sheet.name.isEmpty()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet"))
            sheet.name = workbook.attributes().value(QLatin1String("name")).toString();
    }

    QStringList shared;
    QXmlStreamReader strings(zipEntry(archive, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared << QString();
        else if (strings.isStartElement() && strings.name() == QLatin1String("t") && !shared.isEmpty())
            shared.last() += strings.readElementText();
    }

    QList<bool> fontBold;
    QList<int> styleFont;
    QXmlStreamReader styles(zipEntry(archive, QStringLiteral("xl/styles.xml")));
    QString section;
    while (!styles.atEnd()) {
        styles.readNext();
        if (!styles.isStartElement())
            continue;
        if (styles.name() == QLatin1String("fonts") || styles.name() == QLatin1String("cellXfs")
            || styles.name() == QLatin1String("cellStyleXfs"))
            section = styles.name().toString();
        else if (section == QLatin1String("fonts") && styles.name() == QLatin1String("font"))
            fontBold << false;
        else if (section == QLatin1String("fonts") && styles.name() == QLatin1String("b"))
            fontBold.last() = true;
        else if (section == QLatin1String("cellXfs") && styles.name() == QLatin1String("xf"))
            styleFont << styles.attributes().value(QLatin1String("fontId")).toInt();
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
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            if (style < styleFont.size() && styleFont.at(style) < fontBold.size() && fontBold.at(styleFont.at(style)))
                sheet.boldCells << ref;
        } else if (xml.name() == QLatin1String("f")) {
            sheet.formulas = true;
        } else if (xml.name() == QLatin1String("v")) {
            const QString value = xml.readElementText();
            sheet.cells[ref] = type == QLatin1String("s") ? shared.value(value.toInt()) : value;
        }
    }
    return sheet;
}

QByteArray fileStart(const QString &fileName, int size)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

} // namespace

TEST(KvCsv, QuotesOnlyWhatSpreadsheetsWouldMisread)
{
    const struct
    {
        const char *value;
        const char *field;
    } cases[] = {
        {"plain", "plain"},
        {"1,234.50", "\"1,234.50\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" padded", "\" padded\""},
        {"华东贸易有限公司", "华东贸易有限公司"},
        {"", ""},
        // Formulas become text; signed amounts stay numbers.
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+cmd", "'+cmd"},
        {"-1,234.50", "\"-1,234.50\""},
        {"-5.00", "-5.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KvCsv::field(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
}

TEST(KvCsv, GridStartsWithByteOrderMarkAndHeaderAndEndsLinesWithCrLf)
{
    EXPECT_EQ(KvCsv::fromGrid(sampleGrid()),
              QByteArray("\xEF\xBB\xBF")
                  + QStringLiteral("企业,金额,备注\r\n"
                                   "华东贸易有限公司,\"1,000.00\",\"say \"\"hi\"\"\"\r\n"
                                   "南方,5.00,\r\n")
                        .toUtf8());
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
    EXPECT_EQ(sheet.boldCells, QStringList({QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
    EXPECT_FALSE(sheet.formulas);
    // The company column, sixteen half-width units of Chinese, is wider than the amounts.
    ASSERT_EQ(sheet.widths.size(), 3);
    EXPECT_GE(sheet.widths.at(0), 16);
    EXPECT_GT(sheet.widths.at(0), sheet.widths.at(1));
}

TEST(KvXlsx, FailureSaysWhyAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvGridText tooLong = sampleGrid();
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
        EXPECT_FALSE(QFile::exists(file)) << c.name;
    }
}

TEST(KvXlsx, SheetNameIsTheTitleAsExcelAcceptsIt)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(KvXlsx::sheetName(c.title), c.name) << c.title.toStdString();
}

TEST(KvExportFile, SuffixDecidesTheFormatAndXlsBecomesXlsx)
{
    using KvExportFile::Format;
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
        const KvExportFile::Target target = KvExportFile::resolve(QString::fromUtf8(c.given), c.unsuffixed);
        EXPECT_EQ(target.fileName, QString::fromUtf8(c.written)) << c.given;
        EXPECT_EQ(target.format, c.format) << c.given;
    }
}
