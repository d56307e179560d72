// Vouchers, simple reports and grid export of the host services.
#include "KvClientServices.h"

#include "KvCsv.h"
#include "KvPrintDocument.h"
#include "KvPublic.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextDocument>

int KvClientServices::printHtml(const QString &title, const QString &html, QString &text,
                                QString &cause)
{
    if (!pdfOutputPath.isEmpty()) {
        if (!KvPrintDocument::writePdf(html, pdfOutputPath, cause)) {
            text = QStringLiteral("打印%1出错！").arg(title);
            return -1;
        }
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, dialogParent());
    preview.setWindowTitle(QStringLiteral("打印预览 - ") + title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&html](QPrinter *target) {
        QTextDocument document;
        document.setHtml(html);
        document.print(target);
    });
    runDialog(&preview);
    return 0;
}

int KvClientServices::printVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables,
                                   const KvGridText &grid, TFormType, QString &text,
                                   QString &cause)
{
    QString title = KvGetModuleName(serial.TradeCode);
    if (title.isEmpty())
        title = serial.TradeName.isEmpty() ? serial.TradeCode : serial.TradeName;
    return printHtml(title, KvPrintDocument::voucherHtml(title, serial, variables, grid), text, cause);
}

int KvClientServices::printSimpleReport(const TModuleInfo &info, const TRepVariables &variables,
                                        const KvGridText &grid, TReportPrintMode, TFormType)
{
    QString title = info.ModuleName.isEmpty() ? KvGetModuleName(info.FuncCode) : info.ModuleName;
    QString text, cause;
    if (printHtml(title, KvPrintDocument::reportHtml(title, variables, grid), text, cause) < 0) {
        messageError(text, cause);
        return -1;
    }
    return 0;
}

int KvClientServices::exportGrid(const KvGridText &grid, const QString &fileName,
                                 const QString &title, bool, bool, QString &text, QString &cause)
{
    QString target = fileName;
    if (target.isEmpty()) {
        QString suggested = title.isEmpty() ? QStringLiteral("导出") : title;
        suggested.replace(QLatin1Char('/'), QLatin1Char('_'));
        suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath(suggested + QStringLiteral(".csv"));
        if (exportFileChooser)
            target = exportFileChooser(suggested);
        else
            target = QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("导出到文件"), suggested,
                                                  QStringLiteral("CSV 文件 (*.csv)"));
        if (target.isEmpty())
            return -1;   // the user cancelled: nothing to report
    }
    // The content is CSV whatever name a screen suggests; a spreadsheet program refuses a
    // ".xls"/".xlsx" name whose content is not that format.
    const QFileInfo info(target);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
    else if (suffix.isEmpty())
        target += QStringLiteral(".csv");
    QString error;
    if (!KvCsv::write(grid, target, &error)) {
        text = QStringLiteral("导出文件出错！");
        cause = QDir::toNativeSeparators(target) + QStringLiteral(": ") + error;
        return -1;
    }
    return 0;
}
