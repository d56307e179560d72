#pragma once

#include "KvClientExport.h"
#include "KvServices.h"

#include <QPageLayout>
#include <QString>

class QTextDocument;

// Vouchers and simple reports as rich text, printed through Qt's print support: a preview
// (whose print button also offers printing to a PDF file) or a PDF file straight away.
namespace KvPrintDocument {
// What a voucher says besides its values: the transaction (code and name), its serial, date
// and status now, its company, and who made, checked and approved it when.
struct VoucherHead
{
    QString Title; // the module name, printed large
    QString TradeCode;
    QString TradeName;
    TTradeSerialInfo Serial;
    QString StatName;
    KvTradeParties Parties;
    bool PartiesKnown = false;
};

// A document ready for the printer: its rich text and the way the page must be turned for it.
struct Printout
{
    QString html;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The title; a table of the transaction; the variables, each value under its caption (the
// name when it has none); the grid's rows if there are any; the parties; printer and time.
// A grid too wide for a portrait page turns the page; too wide for that as well, it is
// printed smaller, down to 8 points, and beyond that in slices of its columns.
KVCLIENT_EXPORT Printout voucher(const VoucherHead &head, const TRepVariables &variables, const KvGridText &grid);
KVCLIENT_EXPORT Printout report(const QString &title, const TRepVariables &variables, const KvGridText &grid);
// The document as printed: sizes in points, so that a printer's resolution does not shrink
// the text (a pixel-sized default font came out as a dash on paper).
KVCLIENT_EXPORT void setUp(QTextDocument &document, const QString &html);
// The page a document is written to a PDF file on: A4 with 15 mm margins.
KVCLIENT_EXPORT QPageLayout pageLayout(QPageLayout::Orientation orientation);
// The width in points that printing leaves a document's text on that page.
KVCLIENT_EXPORT double textWidth(QPageLayout::Orientation orientation);
KVCLIENT_EXPORT bool writePdf(const Printout &printout, const QString &fileName, QString &error);
} // namespace KvPrintDocument
