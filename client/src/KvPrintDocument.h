#pragma once

#include "KvServices.h"

#include <QString>

class QWidget;

// Vouchers and simple reports as rich text, printed through Qt's print support: a preview
// (whose print button also offers printing to a PDF file) or a PDF file straight away.
namespace KvPrintDocument {
// Title = module name; then serial number, date and status; the variables as a two-column
// table; the grid's rows if there are any.
QString voucherHtml(const QString &title, const TTradeSerialInfo &serial,
                    const TRepVariables &variables, const KvGridText &grid);
QString reportHtml(const QString &title, const TRepVariables &variables, const KvGridText &grid);
bool writePdf(const QString &html, const QString &fileName, QString &error);
}
