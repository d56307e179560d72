/*
 * Column kinds for a grid that turn a cell's stored text into the text or icon shown for it.
 * Number and date columns parse the cell through KvComponents and apply the column's format mask,
 * the image column maps an index to an icon and the check-box column reads a flag. The displayText
 * overrides first blank out empty-looking cells when HideWhenEmpty is on. They fall back to the
 * cell's own text whenever it cannot be parsed, so unreadable data is still shown.
 */
#include "TNxColumns.h"

#include "KvComponents.h"

#include <QDateTime>

namespace {

// Zero, blank or an all-zero date or time: what hide-when-empty hides.
bool isEmptyValue(QStringView cell)
{
    // A cell made only of these characters counts as empty, so "", "0", "0.00" and an all-zero
    // date-time return true, while "0.5" or "1" returns false at its first other character.
    for (QChar c : cell) {
        if (c != QLatin1Char('0') && c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char('.')
            && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

TNxTextColumn::TNxTextColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent) { }

TNxNumberColumn::TNxNumberColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TNxNumberColumn::displayText(QStringView cell) const
{
    if (HideWhenEmpty() && isEmptyValue(cell))
        return QString();
    double v = 0;
    // Without a mask, or when the text is no number, the cell shows as stored: "abc" stays "abc"
    // and "12" stays "12".
    if (FormatMask().isEmpty() || !KvComponents::parseNumber(cell, &v))
        return cell.toString();
    return KvComponents::formatNumber(v, FormatMask());
}

TNxDateColumn::TNxDateColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent) { }

QString TNxDateColumn::displayText(QStringView cell) const
{
    if (HideWhenEmpty() && isEmptyValue(cell))
        return QString();
    QDate d;
    QTime t;
    if (!KvComponents::parseDateTime(cell, &d, &t) || !d.isValid())
        return cell.toString();
    if (!FormatMask().isEmpty())
        return QDateTime(d, t.isValid() ? t : QTime(0, 0)).toString(FormatMask());
    // Without a mask the default form depends on whether the cell carried a time: date and time
    // when it did, the date alone when it did not.
    return t.isValid() ? QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : d.toString(QStringLiteral("yyyy-MM-dd"));
}

TNxTimeColumn::TNxTimeColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent) { }

QString TNxTimeColumn::displayText(QStringView cell) const
{
    if (HideWhenEmpty() && isEmptyValue(cell))
        return QString();
    QDate d;
    QTime t;
    if (!KvComponents::parseDateTime(cell, &d, &t) || !t.isValid())
        return cell.toString();
    return t.toString(FormatMask().isEmpty() ? QStringLiteral("HH:mm:ss") : FormatMask());
}

TNxImageColumn::TNxImageColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent)
{
    setAlignment(Qt::AlignCenter);
}

void TNxImageColumn::setImages(const QList<QIcon> &images)
{
    m_images = images;
    changed();
}

QIcon TNxImageColumn::iconFor(QStringView cell) const
{
    bool ok = false;
    const int i = cell.trimmed().toInt(&ok);
    // The trimmed cell is an index into the image list: " 2 " picks the third icon, while "-1",
    // "x" or an index at or past the list's end give a null icon.
    return ok && i >= 0 && i < m_images.size() ? m_images.at(i) : QIcon();
}

TNxCheckBoxColumn::TNxCheckBoxColumn(const QString &name, QObject *parent) : TNxCustomColumn(name, parent)
{
    setAlignment(Qt::AlignCenter);
}

bool TNxCheckBoxColumn::isChecked(QStringView cell)
{
    const QStringView t = cell.trimmed();
    // Only "1" or "true" in any letter case counts as checked; "0", "yes" and blank do not.
    return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
