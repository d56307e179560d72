/*
 * Maps a chosen file name to the file actually written and its format: a known suffix (any case)
 * picks the format, ".xls" is rewritten to ".xlsx", a missing suffix gets the one for
 * `unsuffixed`, and any other suffix is kept while `unsuffixed` decides the format.
 */
#include "KvExportFile.h"

#include <QFileInfo>

namespace KvExportFile {

Target resolve(const QString &fileName, Format unsuffixed)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return {fileName, Format::Csv};
    if (suffix == QLatin1String("xlsx"))
        return {fileName, Format::Xlsx};
    if (suffix == QLatin1String("xls"))
        return {fileName.chopped(3) + QStringLiteral("xlsx"), Format::Xlsx};
    if (suffix.isEmpty()) {
        const QString added = unsuffixed == Format::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
        // "name." has an empty suffix too; do not make it "name..csv".
        QString base = fileName;
        if (base.endsWith(QLatin1Char('.')))
            base.chop(1);
        return {base + added, unsuffixed};
    }
    // "data.txt" keeps its name but is written in the `unsuffixed` format.
    return {fileName, unsuffixed};
}

} // namespace KvExportFile
