// Vouchers, simple reports and grid export of the host services.
#include "KvClientServices.h"

#include "KvCsv.h"
#include "KvExportFile.h"
#include "KvPrintDocument.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvXlsx.h"

#include <QDir>
#include <QFileDialog>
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
    // The voucher states the status the server holds now: printed right after the last step,
    // the serial the screen hands over still carries the status from before that step.
    TTradeSerialInfo shown = serial;
    if (!serial.SerialNo.isEmpty() && !serial.TradeDate.isEmpty()) {
        const KvAnswer current = m_session.trade(
            KvHostTrade::Transaction, {{QStringLiteral("serial_no"), serial.SerialNo},
                                          {QStringLiteral("tr_acdt"), serial.TradeDate}});
        const QString stat = current.doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("stat"));
        if (current.ok() && !stat.isEmpty())
            shown.Stat = stat;
    }
    return printHtml(title, KvPrintDocument::voucherHtml(title, shown, variables, grid), text, cause);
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
    using KvExportFile::Format;
    QString chosen = fileName;
    // A name a screen gives without a suffix stays CSV, as it always was; when the user picks
    // the file, the filter chosen in the dialog decides.
    Format unsuffixed = Format::Csv;
    if (chosen.isEmpty()) {
        QString suggested = title.isEmpty() ? QStringLiteral("导出") : title;
        suggested.replace(QLatin1Char('/'), QLatin1Char('_'));
        suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath(suggested + QStringLiteral(".xlsx"));
        const QString xlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
        const QString csvFilter = QStringLiteral("CSV 文件 (*.csv)");
        unsuffixed = Format::Xlsx;
        if (exportFileChooser) {
            chosen = exportFileChooser(suggested);
        } else {
            QString filter = xlsxFilter;
            chosen = QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("导出到文件"), suggested,
                                                  xlsxFilter + QStringLiteral(";;") + csvFilter, &filter);
            if (filter == csvFilter)
                unsuffixed = Format::Csv;
        }
        // The user cancelled: not a failure, so the screen shows no error box (it would be
        // an empty one).
        if (chosen.isEmpty())
            return 0;
    }
    // The suffix, where there is one, decides the content (see KvExportFile::resolve).
    const KvExportFile::Target target = KvExportFile::resolve(chosen, unsuffixed);
    QString error;
    const bool written = target.format == Format::Xlsx
                             ? KvXlsx::write(grid, title, target.fileName, &error)
                             : KvCsv::write(grid, target.fileName, &error);
    if (!written) {
        text = QStringLiteral("导出文件出错！");
        cause = QDir::toNativeSeparators(target.fileName) + QStringLiteral(": ") + error;
        return -1;
    }
    return 0;
}
