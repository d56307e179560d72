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
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextDocument>

int KvClientServices::printHtml(const QString &title, const KvPrintDocument::Printout &printout, QString &text,
                                QString &cause)
{
    if (!pdfOutputPath.isEmpty()) {
        if (!KvPrintDocument::writePdf(printout, pdfOutputPath, cause)) {
            text = QStringLiteral("打印%1出错！").arg(title);
            return -1;
        }
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(printout.orientation);
    QPrintPreviewDialog preview(&printer, dialogParent());
    preview.setWindowTitle(QStringLiteral("打印预览 - ") + title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&printout](QPrinter *target) {
        QTextDocument document;
        KvPrintDocument::setUp(document, printout.html);
        document.print(target);
    });
    // Opened at a size and zoom where the page can be read, not a whole page in a small box.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        preview.resize(std::min(1000, area.width() * 9 / 10), std::min(900, area.height() * 9 / 10));
    }
    if (auto *view = preview.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    runDialog(&preview);
    return 0;
}

int KvClientServices::printVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables,
                                   const KvGridText &grid, TFormType, QString &text, QString &cause)
{
    KvPrintDocument::VoucherHead head;
    head.Title = KvGetModuleName(serial.TradeCode);
    if (head.Title.isEmpty())
        head.Title = serial.TradeName.isEmpty() ? serial.TradeCode : serial.TradeName;
    head.TradeCode = serial.TradeCode;
    head.TradeName = m_session.tradeName(serial.TradeCode);
    if (head.TradeName.isEmpty())
        head.TradeName = serial.TradeName;
    head.Serial = serial;
    // The voucher states what the server holds now: printed right after the last step, the
    // serial the screen hands over still carries the status from before that step. The
    // parties come from the flow's record of its steps.
    if (!serial.SerialNo.isEmpty() && !serial.TradeDate.isEmpty()) {
        head.PartiesKnown = tradeParties(serial, head.Parties);
        if (head.PartiesKnown) {
            head.StatName = head.Parties.StatName;
            if (!head.Parties.Stat.isEmpty())
                head.Serial.Stat = head.Parties.Stat;
            if (head.Serial.CorpName.isEmpty())
                head.Serial.CorpName = head.Parties.CorpName;
        }
    }
    return printHtml(head.Title, KvPrintDocument::voucher(head, variables, grid), text, cause);
}

int KvClientServices::printSimpleReport(const TModuleInfo &info, const TRepVariables &variables, const KvGridText &grid,
                                        TReportPrintMode, TFormType)
{
    QString title = info.ModuleName.isEmpty() ? KvGetModuleName(info.FuncCode) : info.ModuleName;
    QString text, cause;
    if (printHtml(title, KvPrintDocument::report(title, variables, grid), text, cause) < 0) {
        messageError(text, cause);
        return -1;
    }
    return 0;
}

int KvClientServices::exportGrid(const KvGridText &grid, const QString &fileName, const QString &title, bool, bool,
                                 QString &text, QString &cause)
{
    // A name a screen gives without a suffix stays CSV, as it always was; when the user picks
    // the file, Excel is offered first and the filter chosen in the dialog decides.
    if (fileName.isEmpty()) {
        // The user cancelled: not a failure, so the screen shows no error box (it would be
        // an empty one).
        const int result = exportAs(grid, title, KvExportFile::Format::Xlsx, text, cause);
        return result < 0 && text.isEmpty() ? 0 : result;
    }
    return writeExport(grid, title, KvExportFile::resolve(fileName, KvExportFile::Format::Csv), text, cause);
}

int KvClientServices::exportAs(const KvGridText &grid, const QString &title, KvExportFile::Format preferred,
                               QString &text, QString &cause)
{
    using KvExportFile::Format;
    const bool xlsx = preferred == Format::Xlsx;
    QString suggested = title.isEmpty() ? QStringLiteral("导出") : title;
    suggested.replace(QLatin1Char('/'), QLatin1Char('_'));
    suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .filePath(suggested + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
    const QString xlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
    const QString csvFilter = QStringLiteral("CSV 文件 (*.csv)");
    Format unsuffixed = preferred;
    QString chosen;
    if (exportFileChooser) {
        chosen = exportFileChooser(suggested);
    } else {
        QString filter = xlsx ? xlsxFilter : csvFilter;
        const QString filters = xlsx ? xlsxFilter + QStringLiteral(";;") + csvFilter
                                     : csvFilter + QStringLiteral(";;") + xlsxFilter;
        chosen = QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("导出到文件"), suggested, filters,
                                              &filter);
        unsuffixed = filter == csvFilter ? Format::Csv : Format::Xlsx;
    }
    if (chosen.isEmpty())
        return -1; // the user cancelled: nothing to report
    // The suffix, where there is one, decides the content (see KvExportFile::resolve).
    return writeExport(grid, title, KvExportFile::resolve(chosen, unsuffixed), text, cause);
}

int KvClientServices::writeExport(const KvGridText &grid, const QString &title, const KvExportFile::Target &target,
                                  QString &text, QString &cause)
{
    QString error;
    const bool written = target.format == KvExportFile::Format::Xlsx
        ? KvXlsx::write(grid, title, target.fileName, &error)
        : KvCsv::write(grid, target.fileName, &error);
    if (!written) {
        text = QStringLiteral("导出文件出错！");
        cause = QDir::toNativeSeparators(target.fileName) + QStringLiteral(": ") + error;
        return -1;
    }
    m_lastExport = target.fileName;
    return 0;
}
