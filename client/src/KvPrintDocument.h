#pragma once

#include "KvServices.h"

#include <QString>

class QTextDocument;

// Vouchers and simple reports as rich text, printed through Qt's print support: a preview
// (whose print button also offers printing to a PDF file) or a PDF file straight away.
namespace KvPrintDocument {
// What a voucher says besides its values: the transaction (code and name), its serial, date
// and status now, its company, and who made, checked and approved it when.
struct VoucherHead
{
    QString Title;          // the module name, printed large
    QString TradeCode;
    QString TradeName;
    TTradeSerialInfo Serial;
    QString StatName;
    KvTradeParties Parties;
    bool PartiesKnown = false;
};

// The title; a table of the transaction; the variables, each value under its caption (the
// name when it has none); the grid's rows if there are any; the parties; printer and time.
QString voucherHtml(const VoucherHead &head, const TRepVariables &variables, const KvGridText &grid);
QString reportHtml(const QString &title, const TRepVariables &variables, const KvGridText &grid);
// The document as printed: sizes in points, so that a printer's resolution does not shrink
// the text (a pixel-sized default font came out as a dash on paper).
void setUp(QTextDocument &document, const QString &html);
bool writePdf(const QString &html, const QString &fileName, QString &error);
}
