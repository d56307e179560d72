#pragma once

// Which file an export writes and in which format, from the name the screen or the user gave.

#include "KvClientExport.h"

#include <QString>

namespace KvExportFile {
enum class Format { Csv, Xlsx };

struct Target
{
    QString fileName;
    Format format = Format::Csv;
};

// ".csv" writes CSV and ".xlsx" writes XLSX. ".xls" writes XLSX under a corrected ".xlsx" name:
// we cannot write the old binary format, and a spreadsheet program refuses a file whose
// content does not match its suffix. A name without a suffix gets the one of `unsuffixed`;
// any other suffix is kept (it is what the user typed) and the content is `unsuffixed`.
KVCLIENT_EXPORT Target resolve(const QString &fileName, Format unsuffixed);
} // namespace KvExportFile
