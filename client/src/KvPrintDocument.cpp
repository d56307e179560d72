#include "KvPrintDocument.h"

#include "KvPublic.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

namespace {
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString head(const QString &title)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"/><style>"
                          "body { font-family: 'WenQuanYi Micro Hei', '微软雅黑', sans-serif; font-size: 10pt; }"
                          "h2 { text-align: center; }"
                          "table { border-collapse: collapse; }"
                          "td, th { border: 1px solid #444; padding: 3px 6px; }"
                          "th { background: #e8e8e8; }"
                          "</style></head><body><h2>")
           + esc(title) + QStringLiteral("</h2>");
}

QString variablesTable(const TRepVariables &variables)
{
    if (variables.isEmpty())
        return QString();
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">");
    for (const TRepVariable &v : variables) {
        html += QStringLiteral("<tr><td width=\"35%\">") + esc(v.Name) + QStringLiteral("</td><td>")
                + esc(v.Value) + QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

QString gridTable(const KvGridText &grid)
{
    if (grid.Rows.isEmpty())
        return QString();
    QString html = QStringLiteral("<p></p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\"><tr>");
    for (const QString &caption : grid.Captions)
        html += QStringLiteral("<th>") + esc(caption) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const QStringList &row : grid.Rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>") + esc(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString footer()
{
    return QStringLiteral("<p style=\"font-size: 8pt\">打印人：") + esc(gKvSysConfig.UserCode + QLatin1Char(' ') + gKvSysConfig.UserName)
           + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;打印时间：")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           + QStringLiteral("</p></body></html>");
}
} // namespace

namespace KvPrintDocument {

QString voucherHtml(const QString &title, const TTradeSerialInfo &serial,
                    const TRepVariables &variables, const KvGridText &grid)
{
    const QDate date = QDate::fromString(serial.TradeDate, QStringLiteral("yyyyMMdd"));
    const QString shownDate = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : serial.TradeDate;
    QString status = KvGetTradeStatName(serial.Stat);
    if (status.isEmpty())
        status = serial.Stat;
    QString html = head(title);
    html += QStringLiteral("<p>流水号：") + esc(serial.SerialNo) + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;日期：")
            + esc(shownDate) + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;状态：") + esc(status) + QStringLiteral("</p>");
    if (!serial.CorpName.isEmpty() || !serial.CorpCode.isEmpty())
        html += QStringLiteral("<p>企业：") + esc(serial.CorpCode + QLatin1Char(' ') + serial.CorpName) + QStringLiteral("</p>");
    html += variablesTable(variables) + gridTable(grid) + footer();
    return html;
}

QString reportHtml(const QString &title, const TRepVariables &variables, const KvGridText &grid)
{
    return head(title) + variablesTable(variables) + gridTable(grid) + footer();
}

bool writePdf(const QString &html, const QString &fileName, QString &error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
    const QFileInfo written(fileName);
    if (!written.exists() || written.size() == 0) {
        error = QStringLiteral("无法写入 PDF 文件 %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace KvPrintDocument
