#include "KvCsv.h"

#include <QSaveFile>

namespace KvCsv {

namespace {
// A spreadsheet program runs a cell that starts with one of these as a formula. Grid text
// comes from the server and from what companies typed, so such a cell is written with a
// leading apostrophe, which makes it plain text; amounts such as "-1,234.50" stay numbers.
bool looksLikeFormula(const QString &value)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    if (value.isEmpty() || !starters.contains(value.front()))
        return false;
    bool number = false;
    QString(value).remove(QLatin1Char(',')).toDouble(&number);
    return !number;
}
} // namespace

QString field(const QString &rawValue)
{
    const QString value = looksLikeFormula(rawValue) ? QLatin1Char('\'') + rawValue : rawValue;
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.startsWith(QLatin1Char(' '))
        || value.endsWith(QLatin1Char(' '));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray fromGrid(const KvGridText &grid)
{
    QString text;
    auto line = [&text](const QStringList &values) {
        QStringList fields;
        fields.reserve(values.size());
        for (const QString &value : values)
            fields << field(value);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(grid.Captions);
    for (const QStringList &row : grid.Rows)
        line(row);
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool write(const KvGridText &grid, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(fromGrid(grid));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace KvCsv
