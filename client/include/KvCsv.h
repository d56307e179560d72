#pragma once

// A grid's shown content as CSV that spreadsheet programs open correctly: UTF-8 with a byte
// order mark (without it Excel reads Chinese as the local code page), fields quoted as
// RFC 4180 says (only when needed; quotes doubled), lines ended with CR LF.

#include "KvClientExport.h"
#include "KvServices.h"

#include <QByteArray>

namespace KvCsv {
// A cell as it is written for a column of that kind: an amount as a plain number, digits in a
// text column (codes, accounts) as text, a cell that would run as a formula as text.
KVCLIENT_EXPORT QString field(const QString &value, KvGridText::Kind kind = KvGridText::Kind::Text);
KVCLIENT_EXPORT QByteArray fromGrid(const KvGridText &grid);
// Written through a temporary file, so a failed write never leaves half a file behind.
KVCLIENT_EXPORT bool write(const KvGridText &grid, const QString &fileName, QString *error);
} // namespace KvCsv
