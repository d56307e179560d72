// The voucher's grid on the page: a narrow grid stays as it was, a wide one turns the page
// and gets smaller or is cut into slices of its columns, never squeezed or cut off.
#include "KvPrintDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// A grid like the rule batch's: codes, names of companies and branches, account numbers and
// amounts, `columns` columns of them.
KvGridText ruleLikeGrid(int columns)
{
    // The five captions and texts repeat every five columns; each caption gets its 1-based column
    // number and each first-of-five cell its row number, so those texts differ and can be found in
    // the printout by exact match. Example: column index 5 of row 2 is "1" followed by "2", giving
    // "12".
    static const char *const captions[] = {"落地维度代码", "企业名称", "账号", "起始金额(>=)", "落地机构"};
    static const char *const texts[] = {"1", "南方制造股份有限公司", "110100300001", "3,500,000.00",
                                        "上海分行浦东支行"};
    KvGridText grid;
    for (int c = 0; c < columns; ++c)
        grid.Captions << QString::fromUtf8(captions[c % 5]) + QString::number(c + 1);
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << QString::fromUtf8(texts[c % 5]) + (c % 5 == 0 ? QString::number(r) : QString());
        grid.Rows << row;
    }
    return grid;
}

// One width case: how many columns the grid has, the orientation the printout must pick for them
// and whether the grid's cells must be set smaller.
struct FitCase
{
    const char *name;
    int columns;
    QPageLayout::Orientation orientation;
    bool smaller; // the grid's cells are set smaller than the rest of the voucher
};

// Lets gtest print a case by its name instead of a dump of the struct's bytes.
void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridOnThePage : public testing::TestWithParam<FitCase>
{
};

TEST_P(GridOnThePage, EveryCellIsWholeOnOneLineWithinThePage)
{
    const FitCase &c = GetParam();
    const KvGridText grid = ruleLikeGrid(c.columns);
    KvPrintDocument::VoucherHead head;
    head.Title = QStringLiteral("落地审批规则流程设置");
    head.TradeCode = QStringLiteral("100321");
    head.Serial.SerialNo = QStringLiteral("0000000079");
    // The printout carries both choices, the orientation and the small class in its HTML, so they
    // are checked before anything is laid out.
    const KvPrintDocument::Printout printout = KvPrintDocument::voucher(head, {}, grid);
    EXPECT_EQ(printout.orientation, c.orientation);
    EXPECT_EQ(printout.html.contains(QStringLiteral("class=\"small\"")), c.smaller);

    // Laid out as printing lays it out: on the page's text width, at a printer's resolution.
    constexpr int dpi = 1200;
    // The 1x1 image is used only for its resolution: dots per meter are derived as dpi divided by
    // 0.0254 metres per inch, so lengths are measured as on a 1200 dpi printer rather than a
    // screen.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    KvPrintDocument::setUp(document, printout.html);
    // With no document margin the whole text width goes to the content, as the page's text area
    // does.
    document.setDocumentMargin(0);
    // textWidth's value is scaled by dpi/72 into device pixels: 72 of its units make 1200 pixels
    // at this resolution.
    const double pageWidth = KvPrintDocument::textWidth(printout.orientation) * dpi / 72;
    document.setTextWidth(pageWidth);

    QStringList printed; // the grid's texts as the tables hold them, cell by cell
    // Only the root frame's direct children that are tables are checked; any other frame is
    // skipped.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        // The slack dpi / 72 is integer division, 16 pixels at 1200 dpi, to absorb rounding in the
        // layout.
        EXPECT_LE(document.documentLayout()->frameBoundingRect(table).width(), pageWidth + dpi / 72);
        for (int r = 0; r < table->rows(); ++r) {
            for (int col = 0; col < table->columns(); ++col) {
                const QTextTableCell cell = table->cellAt(r, col);
                // A cell may hold several blocks; walking on while a block starts at or before the
                // cell's last cursor position stops the loop at the next cell's first block.
                for (QTextBlock block = cell.firstCursorPosition().block();
                     block.isValid() && block.position() <= cell.lastCursorPosition().position();
                     block = block.next()) {
                    // A second line would mean the text wrapped inside its cell.
                    EXPECT_LE(block.layout()->lineCount(), 1) << qPrintable(block.text());
                    printed << block.text();
                }
            }
        }
    }
    // Every column goes to the voucher, captions and values.
    for (const QString &caption : grid.Captions)
        EXPECT_TRUE(printed.contains(caption)) << qPrintable(caption);
    for (const QStringList &row : grid.Rows)
        for (const QString &text : row)
            EXPECT_TRUE(printed.contains(text)) << qPrintable(text);
}

// Column counts 3, 6, 8 and 27 take each outcome in turn: portrait at full size, landscape,
// landscape set smaller, and slices; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Widths, GridOnThePage,
                         testing::Values(FitCase{"NarrowStaysPortraitAtItsSize", 3, QPageLayout::Portrait, false},
                                         FitCase{"WiderTurnsThePage", 6, QPageLayout::Landscape, false},
                                         FitCase{"WiderStillIsSetSmaller", 8, QPageLayout::Landscape, true},
                                         FitCase{"RuleBatchWidthIsCutIntoSlices", 27, QPageLayout::Landscape, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses report, not voucher, for the same 27 columns, and reads the plain text without laying it
// out on a page.
TEST(GridOnThePage, SlicesRepeatTheRowNumberAndTellWhichColumnsTheyHold)
{
    const KvPrintDocument::Printout printout = KvPrintDocument::report(QStringLiteral("规则"), {}, ruleLikeGrid(27));
    QTextDocument document;
    KvPrintDocument::setUp(document, printout.html);
    const QString text = document.toPlainText();
    // Every slice repeats the row-number header cell, so counting that cell in the HTML counts the
    // slices; 27 columns must need at least two.
    const qsizetype slices = printout.html.count(QStringLiteral("<th>序号</th>"));
    ASSERT_GE(slices, 2);
    // The first part starts at column 1 and the last ends at column 27; the last part's first
    // column depends on how the columns were split, so only its end is checked.
    EXPECT_TRUE(text.contains(QStringLiteral("明细（第 1/%1 部分，第 1–").arg(slices))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("明细（第 %1/%1 部分，").arg(slices))
                && text.contains(QStringLiteral("–27 列）")))
        << qPrintable(text);
}

// Both kinds of printout, report and voucher, must show the same variables, footer and row count.
TEST(Printout, ShowsCaptionsTheGridsFooterAndHowManyRowsItHolds)
{
    KvGridText grid;
    grid.Captions = {QStringLiteral("流水号"), QStringLiteral("交易金额")};
    grid.Rows = {{QStringLiteral("S0001"), QStringLiteral("100.00")},
                 {QStringLiteral("S0002"), QStringLiteral("2.00")}};
    grid.Footers = {QStringLiteral("记录数: 2"), QStringLiteral("人民币 100.00\n美元 2.00")};
    // Each variable has a name, a value and a caption; only the caption and value may print,
    // joined by a newline or a tab depending on how the plain text renders the layout.
    const TRepVariables variables = {
        {QStringLiteral("Amount"), QStringLiteral("1,000.00"), QStringLiteral("交易金额")}};
    for (const KvPrintDocument::Printout &printout :
         {KvPrintDocument::report(QStringLiteral("银行待落地记录信息表"), variables, grid),
          KvPrintDocument::voucher(KvPrintDocument::VoucherHead(), variables, grid)}) {
        QTextDocument document;
        KvPrintDocument::setUp(document, printout.html);
        const QString text = document.toPlainText();
        EXPECT_FALSE(text.contains(QStringLiteral("Amount"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("交易金额\n1,000.00"))
                    || text.contains(QStringLiteral("交易金额\t1,000.00")))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("记录数: 2"))) << qPrintable(text);
        // One line per currency, none added into another.
        EXPECT_TRUE(text.contains(QStringLiteral("人民币 100.00\n美元 2.00"))) << qPrintable(text);
        // The row count comes from the grid's two rows.
        EXPECT_TRUE(text.contains(QStringLiteral("共 2 条记录"))) << qPrintable(text);
    }
}

// Fifteen columns of long texts must fit one landscape page without being cut into slices, letting
// names wrap instead.
TEST(Printout, RuleBatchVoucherFitsOneLandscapePart)
{
    // The columns of the rule batch voucher with long, real texts.
    KvGridText grid;
    grid.Captions = {"操作", "落地维度",     "机构",     "企业",     "交易",     "转账类型", "账号",  "户名",
                     "币种", "起始金额(>=)", "落地机构", "操作模式", "操作人数", "操作柜员", "设置方"};
    for (int r = 0; r < 3; ++r)
        grid.Rows << QStringList{"修改",
                                 "企业账户",
                                 "上海分行浦东支行营业部",
                                 "南方制造股份有限公司",
                                 "300001 对外支付",
                                 "跨行转账",
                                 "6222021234567890123",
                                 "南方制造股份有限公司基本户",
                                 "人民币",
                                 "3,500,000.00",
                                 "上海分行浦东支行营业部",
                                 "指定柜员",
                                 "2",
                                 "T101 郑柜员、T102 钱柜员",
                                 "银行"};
    const KvPrintDocument::Printout printout = KvPrintDocument::voucher(KvPrintDocument::VoucherHead(), {}, grid);
    EXPECT_EQ(printout.orientation, QPageLayout::Landscape);
    EXPECT_FALSE(printout.html.contains(QStringLiteral("部分"))) << "no slices";

    // On the page the names wrap, the account and the amount stay whole, nothing runs off.
    constexpr int dpi = 1200;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    KvPrintDocument::setUp(document, printout.html);
    document.setDocumentMargin(0);
    const double pageWidth = KvPrintDocument::textWidth(printout.orientation) * dpi / 72;
    document.setTextWidth(pageWidth);
    // Every child frame is checked here, not only tables.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        EXPECT_LE(document.documentLayout()->frameBoundingRect(frame).width(), pageWidth + dpi / 72);
    // The account and the amount each appear in three rows, so six blocks must be found, each on a
    // single line.
    int whole = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() == QLatin1String("6222021234567890123") || block.text() == QLatin1String("3,500,000.00")) {
            EXPECT_EQ(block.layout()->lineCount(), 1) << qPrintable(block.text());
            ++whole;
        }
    }
    EXPECT_EQ(whole, 6);
}

} // namespace
