#include "KvPrintDocument.h"

#include "KvPublic.h"

#include <QDate>
#include <QDateTime>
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

QString head(const QString &title)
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
                          "</style></head><body><h1>")
           + esc(title) + QStringLiteral("</h1>");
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
    const struct { const char *step; QString no, name, time; } steps[] = {
        {"录入", parties.MakerNo, parties.MakerName, parties.MakeTime},
        {"复核", parties.CheckerNo, parties.CheckerName, parties.CheckTime},
        {"审批", parties.ApproverNo, parties.ApproverName, parties.ApproveTime},
    };
    QString html = QStringLiteral("<p></p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">"
                                  "<tr><th>步骤</th><th>操作员</th><th>时间</th></tr>");
    for (const auto &step : steps) {
        const QString who = step.no.isEmpty() ? QStringLiteral("—") : QString(step.no + QLatin1Char(' ') + step.name).trimmed();
        html += QStringLiteral("<tr><td>") + QString::fromUtf8(step.step) + QStringLiteral("</td><td>") + esc(who)
                + QStringLiteral("</td><td>") + esc(step.time.isEmpty() ? QStringLiteral("—") : shownStamp(step.time))
                + QStringLiteral("</td></tr>");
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
    return QStringLiteral("<p class=\"foot\">打印人：") + esc(gKvSysConfig.UserCode + QLatin1Char(' ') + gKvSysConfig.UserName)
           + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;打印时间：")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           + QStringLiteral("</p></body></html>");
}
} // namespace

namespace KvPrintDocument {

QString voucherHtml(const VoucherHead &voucher, const TRepVariables &variables, const KvGridText &grid)
{
    const TTradeSerialInfo &serial = voucher.Serial;
    const QDate date = QDate::fromString(serial.TradeDate, QStringLiteral("yyyyMMdd"));
    const QString shownDate = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : serial.TradeDate;
    QString status = voucher.StatName.isEmpty() ? KvGetTradeStatName(serial.Stat) : voucher.StatName;
    if (status.isEmpty())
        status = serial.Stat;
    QString html = head(voucher.Title) + QStringLiteral("<p class=\"sub\">交易凭证</p>");
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\">");
    html += row(QStringLiteral("交易"), QString(voucher.TradeCode + QLatin1Char(' ') + voucher.TradeName).trimmed());
    html += row(QStringLiteral("流水号"), serial.SerialNo);
    html += row(QStringLiteral("会计日期"), shownDate);
    html += row(QStringLiteral("交易状态"), status);
    if (!serial.CorpName.isEmpty() || !serial.CorpCode.isEmpty())
        html += row(QStringLiteral("企业"), QString(serial.CorpCode + QLatin1Char(' ') + serial.CorpName).trimmed());
    html += QStringLiteral("</table>");
    html += variablesTable(variables) + gridTable(grid);
    if (voucher.PartiesKnown)
        html += partiesTable(voucher.Parties);
    return html + footer();
}

QString reportHtml(const QString &title, const TRepVariables &variables, const KvGridText &grid)
{
    return head(title) + variablesTable(variables) + gridTable(grid) + footer();
}

void setUp(QTextDocument &document, const QString &html)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setHtml(html);
}

bool writePdf(const QString &html, const QString &fileName, QString &error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QTextDocument document;
    setUp(document, html);
    document.print(&printer);
    const QFileInfo written(fileName);
    if (!written.exists() || written.size() == 0) {
        error = QStringLiteral("无法写入 PDF 文件 %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace KvPrintDocument
