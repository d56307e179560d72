#include "KvCsv.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace KvCsv {

namespace {
// A number as a spreadsheet reads one: digits with an optional sign, grouping commas,
// decimals and exponent.
bool isNumber(const QString &value)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d+)?([eE][+-]?\\d+)?$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    return value.contains(digit) && number.match(value).hasMatch();
}

// A spreadsheet program runs a cell that starts with one of these as a formula. Grid text
// comes from the server and from what companies typed, so such a cell is written with a
// leading apostrophe, which makes it plain text; signed numbers are no formulas.
bool looksLikeFormula(const QString &value)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    return !value.isEmpty() && starters.contains(value.front()) && !isNumber(value);
}
} // namespace

QString field(const QString &rawValue, KvGridText::Kind kind)
{
    QString value = rawValue;
    if (kind == KvGridText::Kind::Number && isNumber(rawValue)) {
        // An amount as a plain number ("1234.50"): grouping commas would make it text in a
        // spreadsheet set to another locale.
        value.remove(QLatin1Char(','));
    } else if (kind == KvGridText::Kind::Text && isNumber(rawValue)) {
        // A code or account of digits stays text: read as a number it would lose its leading
        // zeros, and beyond 15 digits its last ones (6.22E+18). ="…" is what both Excel and
        // LibreOffice read as text; the digits inside cannot form another formula.
        value = QStringLiteral("=\"") + rawValue + QLatin1Char('"');
    } else if (looksLikeFormula(rawValue)) {
        value = QLatin1Char('\'') + rawValue;
    }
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
    auto line = [&text, &grid](const QStringList &values, bool captions) {
        QStringList fields;
        fields.reserve(values.size());
        for (qsizetype c = 0; c < values.size(); ++c)
            fields << field(values.at(c), captions ? KvGridText::Kind::Text : grid.kind(c));
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(grid.Captions, true);
    for (const QStringList &row : grid.Rows)
        line(row, false);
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
