#include "KvPrintDocument.h"

#include "KvPublic.h"

#include <QDate>
#include <QDateTime>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextFrame>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

namespace {
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString head(const QString &title, const QString &extraStyle = QString())
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"/><style>"
                          "body { font-family: 'WenQuanYi Micro Hei', '微软雅黑', sans-serif; font-size: 10.5pt; }"
                          "h1 { font-size: 18pt; font-weight: bold; text-align: center; margin-bottom: 2pt; }"
                          "p.sub { font-size: 11pt; text-align: center; color: #404040; margin-top: 0; }"
                          "table { border-collapse: collapse; }"
                          "td, th { border: 1px solid #444; padding: 4px 8px; }"
                          "th { background: #e8e8e8; font-weight: bold; }"
                          "td.caption { background: #f2f2f2; }"
                          "p.foot { font-size: 8.5pt; color: #404040; }"
                          "p.more { font-size: 8.5pt; color: #404040; margin-bottom: 0; }"
                          "td.whole { white-space: nowrap; }")
        + extraStyle + QStringLiteral("</style></head><body><h1>") + esc(title) + QStringLiteral("</h1>");
}

QString row(const QString &caption, const QString &value)
{
    return QStringLiteral("<tr><td class=\"caption\" width=\"30%\">") + esc(caption) + QStringLiteral("</td><td>")
        + esc(value) + QStringLiteral("</td></tr>");
}

QString variablesTable(const TRepVariables &variables)
{
    if (variables.isEmpty())
        return QString();
    QString html = QStringLiteral("<p></p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">");
    for (const TRepVariable &v : variables)
        html += row(v.Caption.isEmpty() ? v.Name : v.Caption, v.Value);
    return html + QStringLiteral("</table>");
}

QString shownStamp(const QString &stamp)
{
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stamp;
}

QString partiesTable(const KvTradeParties &parties)
{
    const struct
    {
        const char *step;
        QString no, name, time;
    } steps[] = {
        {"录入", parties.MakerNo, parties.MakerName, parties.MakeTime},
        {"复核", parties.CheckerNo, parties.CheckerName, parties.CheckTime},
        {"审批", parties.ApproverNo, parties.ApproverName, parties.ApproveTime},
    };
    QString html = QStringLiteral("<p></p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">"
                                  "<tr><th>步骤</th><th>操作员</th><th>时间</th></tr>");
    for (const auto &step : steps) {
        const QString who = step.no.isEmpty() ? QStringLiteral("—")
                                              : QString(step.no + QLatin1Char(' ') + step.name).trimmed();
        html += QStringLiteral("<tr><td>") + QString::fromUtf8(step.step) + QStringLiteral("</td><td>") + esc(who)
            + QStringLiteral("</td><td>") + esc(step.time.isEmpty() ? QStringLiteral("—") : shownStamp(step.time))
            + QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

// ---- the grid's table, fitted to the page ---------------------------------------------------
//
// A grid of many columns (a voucher prints every column of its grid) does not fit a portrait
// page: Qt then squeezes the columns until every text breaks after each character, and what
// still does not fit runs off the page. So the grid is measured first: it stays as it is when
// its texts fit portrait, else the page turns landscape; when even that is too narrow its
// text gets smaller, down to a size still easily read on paper, and beyond that its columns
// are cut into slices that each fit the page, one below the other, each led by the row
// number.

constexpr double kTextPointSize = 10.5;
constexpr double kSmallestPointSize = 8;
constexpr double kPointSizeStep = 0.5;
constexpr int kMeasureDpi = 1200; // fine enough that rounding to device pixels does not count

// The cells of a smaller grid: less padding too, the same lines.
QString smallGridStyle(double pointSize)
{
    return QStringLiteral("table.small td, table.small th { padding: 2px 4px; font-size: %1pt; }")
        .arg(pointSize, 0, 'f', 1);
}

// Whether a text may break between its characters: Chinese names may, codes, accounts and
// amounts may not.
bool breaksAnywhere(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x2E80)
            return true;
    }
    return false;
}

// `wrapNames`: names may wrap onto more lines, every other cell stays whole on one.
QString gridTable(const KvGridText &grid, const QList<int> &columns, bool numbered, bool small, bool wrapNames = false)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\"")
        + (small ? QStringLiteral(" class=\"small\"><tr>") : QStringLiteral("><tr>"));
    if (numbered)
        html += QStringLiteral("<th>序号</th>");
    for (int c : columns)
        html += QStringLiteral("<th>") + esc(grid.Captions.value(c)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < grid.Rows.size(); ++r) {
        const QStringList &row = grid.Rows.at(r);
        html += QStringLiteral("<tr>");
        if (numbered)
            html += QStringLiteral("<td>") + QString::number(r + 1) + QStringLiteral("</td>");
        for (int c : columns) {
            const QString &text = row.value(c);
            html += (wrapNames && !breaksAnywhere(text) ? QStringLiteral("<td class=\"whole\">")
                                                        : QStringLiteral("<td>"))
                + esc(text) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    // The footer the grid shows under its columns (a count, a sum per currency).
    bool footed = false;
    for (int c : columns)
        footed = footed || !grid.Footers.value(c).isEmpty();
    if (footed) {
        html += QStringLiteral("<tr>");
        if (numbered)
            html += QStringLiteral("<td></td>");
        for (int c : columns)
            html += QStringLiteral("<td class=\"caption\">")
                + esc(grid.Footers.value(c)).replace(QLatin1Char('\n'), QStringLiteral("<br/>"))
                + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QList<int> allColumns(const KvGridText &grid)
{
    qsizetype count = grid.Captions.size();
    for (const QStringList &row : grid.Rows)
        count = std::max(count, row.size());
    QList<int> columns;
    for (int c = 0; c < count; ++c)
        columns << c;
    return columns;
}

// The width in points of a document's tables when nothing in them wraps, in order.
QList<double> tableWidths(const QString &html)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    KvPrintDocument::setUp(document, html);
    document.setDocumentMargin(0);
    document.setTextWidth(1e7); // wide enough, within the layout's fixed-point range
    QList<double> widths;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        widths << document.documentLayout()->frameBoundingRect(frame).width() * 72.0 / kMeasureDpi;
    return widths;
}

// The width in points of a document's widest table when laid out on a page `width` points
// wide: more than the page when its cells cannot break enough to fit.
double laidOutWidth(const QString &html, double width)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    KvPrintDocument::setUp(document, html);
    document.setDocumentMargin(0);
    document.setTextWidth(width * kMeasureDpi / 72.0);
    double widest = 0;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        widest = std::max(widest, document.documentLayout()->frameBoundingRect(frame).width() * 72.0 / kMeasureDpi);
    return widest;
}

// The width each column of the grid takes (the row number first), each measured as a table of
// its own: a column's texts are measured once each. Their sum is slightly more than the table
// of them all, whose columns share their borders.
QList<double> columnWidths(const KvGridText &grid, bool small, double pointSize)
{
    KvGridText one;
    one.Captions = QStringList{QStringLiteral("序号")};
    one.Rows << QStringList{QString::number(grid.Rows.size())};
    QString tables = gridTable(one, {0}, false, small);
    for (int c : allColumns(grid)) {
        QStringList texts;
        for (const QStringList &row : grid.Rows)
            texts << row.value(c);
        texts.removeDuplicates();
        one.Captions = QStringList{grid.Captions.value(c)};
        one.Rows.clear();
        for (const QString &text : texts)
            one.Rows << QStringList{text};
        tables += gridTable(one, {0}, false, small);
    }
    // Measured unstretched: the width the table takes when its texts lay out in one line.
    tables.replace(QStringLiteral(" width=\"100%\""), QString());
    return tableWidths(head(QString(), small ? smallGridStyle(pointSize) : QString()) + tables
                       + QStringLiteral("</body></html>"));
}

double sum(const QList<double> &widths, qsizetype from = 0)
{
    double total = 0;
    for (qsizetype i = from; i < widths.size(); ++i)
        total += widths.at(i);
    return total;
}

struct GridLayout
{
    QString style;
    QString html;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

GridLayout fittedColumns(const KvGridText &grid)
{
    GridLayout layout;
    if (grid.Rows.isEmpty())
        return layout;
    const QList<int> columns = allColumns(grid);
    const QList<double> natural = columnWidths(grid, false, kTextPointSize);
    const double portrait = KvPrintDocument::textWidth(QPageLayout::Portrait);
    const double landscape = KvPrintDocument::textWidth(QPageLayout::Landscape);
    layout.html = QStringLiteral("<p></p>") + gridTable(grid, columns, false, false);
    if (sum(natural, 1) <= portrait)
        return layout;
    layout.orientation = QPageLayout::Landscape;
    if (sum(natural, 1) <= landscape)
        return layout;
    for (double size = kTextPointSize - kPointSizeStep; size >= kSmallestPointSize; size -= kPointSizeStep) {
        if (sum(columnWidths(grid, true, size), 1) <= landscape) {
            layout.style = smallGridStyle(size);
            layout.html = QStringLiteral("<p></p>") + gridTable(grid, columns, false, true);
            return layout;
        }
    }
    // Still too wide: one part at the smallest size where names may wrap onto more lines
    // (codes, accounts and amounts do not break), when the page holds it so.
    layout.style = smallGridStyle(kSmallestPointSize);
    layout.html = QStringLiteral("<p></p>") + gridTable(grid, columns, false, true, true);
    if (laidOutWidth(head(QString(), layout.style) + layout.html + QStringLiteral("</body></html>"), landscape)
        <= landscape + 0.5)
        return layout;
    // Slices of the columns at the smallest size, each as many as fit beside the row number; a
    // column wider than the page on its own is a slice of its own and wraps.
    const QList<double> widths = columnWidths(grid, true, kSmallestPointSize);
    const double room = landscape - widths.value(0);
    QList<QList<int>> slices;
    double used = 0;
    for (int c : columns) {
        const double width = widths.value(c + 1);
        if (slices.isEmpty() || used + width > room) {
            slices.append(QList<int>());
            used = 0;
        }
        slices.last() << c;
        used += width;
    }
    layout.html.clear();
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const QList<int> &slice = slices.at(i);
        layout.html += QStringLiteral("<p class=\"more\">明细（第 %1/%2 部分，第 %3–%4 列）</p>")
                           .arg(i + 1)
                           .arg(slices.size())
                           .arg(slice.first() + 1)
                           .arg(slice.last() + 1)
            + gridTable(grid, slice, true, true);
    }
    return layout;
}

// The grid on the page, and how many rows it holds: a printout always takes every row of
// its result, and says so.
GridLayout fittedGrid(const KvGridText &grid)
{
    GridLayout layout = fittedColumns(grid);
    if (!grid.Rows.isEmpty())
        layout.html += QStringLiteral("<p class=\"more\">共 %1 条记录</p>").arg(grid.Rows.size());
    return layout;
}

QString footer()
{
    return QStringLiteral("<p class=\"foot\">打印人：")
        + esc(gKvSysConfig.UserCode + QLatin1Char(' ') + gKvSysConfig.UserName)
        + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;打印时间：")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral("</p></body></html>");
}
} // namespace

namespace KvPrintDocument {

Printout voucher(const VoucherHead &voucher, const TRepVariables &variables, const KvGridText &grid)
{
    const TTradeSerialInfo &serial = voucher.Serial;
    const QDate date = QDate::fromString(serial.TradeDate, QStringLiteral("yyyyMMdd"));
    const QString shownDate = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : serial.TradeDate;
    QString status = voucher.StatName.isEmpty() ? KvGetTradeStatName(serial.Stat) : voucher.StatName;
    if (status.isEmpty())
        status = serial.Stat;
    const GridLayout fitted = fittedGrid(grid);
    QString html = head(voucher.Title, fitted.style) + QStringLiteral("<p class=\"sub\">交易凭证</p>");
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">");
    html += row(QStringLiteral("交易"), QString(voucher.TradeCode + QLatin1Char(' ') + voucher.TradeName).trimmed());
    html += row(QStringLiteral("流水号"), serial.SerialNo);
    html += row(QStringLiteral("会计日期"), shownDate);
    html += row(QStringLiteral("交易状态"), status);
    if (!serial.CorpName.isEmpty() || !serial.CorpCode.isEmpty())
        html += row(QStringLiteral("企业"), QString(serial.CorpCode + QLatin1Char(' ') + serial.CorpName).trimmed());
    html += QStringLiteral("</table>");
    html += variablesTable(variables) + fitted.html;
    if (voucher.PartiesKnown)
        html += partiesTable(voucher.Parties);
    return {html + footer(), fitted.orientation};
}

Printout report(const QString &title, const TRepVariables &variables, const KvGridText &grid)
{
    const GridLayout fitted = fittedGrid(grid);
    return {head(title, fitted.style) + variablesTable(variables) + fitted.html + footer(), fitted.orientation};
}

void setUp(QTextDocument &document, const QString &html)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(kTextPointSize);
    document.setDefaultFont(font);
    document.setHtml(html);
}

QPageLayout pageLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

double textWidth(QPageLayout::Orientation orientation)
{
    // QTextDocument::print keeps 2 cm on each side inside the printer's margins.
    constexpr double printMargin = 2 / 2.54 * 72;
    return pageLayout(orientation).paintRect(QPageLayout::Point).width() - 2 * printMargin;
}

bool writePdf(const Printout &printout, const QString &fileName, QString &error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageLayout(pageLayout(printout.orientation));
    QTextDocument document;
    setUp(document, printout.html);
    document.print(&printer);
    const QFileInfo written(fileName);
    if (!written.exists() || written.size() == 0) {
        error = QStringLiteral("无法写入 PDF 文件 %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace KvPrintDocument
