#pragma once

// A grid's shown content as an Excel workbook (XLSX, written with libxlsxwriter): one
// worksheet named after the grid's title, a bold header row with the column captions, then
// the rows exactly as the grid shows them.

#include "KvClientExport.h"
#include "KvServices.h"

#include <QString>

namespace KvXlsx {
// The title made into a name Excel accepts for a worksheet; "Sheet1" when nothing is left.
KVCLIENT_EXPORT QString sheetName(const QString &title);
// Written through a temporary file, so a failed write never leaves half a file behind.
KVCLIENT_EXPORT bool write(const KvGridText &grid, const QString &title, const QString &fileName, QString *error);
} // namespace KvXlsx
