/*
 * Shared helpers for the components: the default font, a replaceable lookup from dictionary codes
 * to text, number formatting by mask, lenient parsing of numbers and of fixed date and time
 * layouts, and filtering of refused or allowed characters with the refusal message and tooltip
 * that go with it. The resolver is a single static for the process; until setDictionaryResolver
 * installs one, dictionaryText returns the code itself.
 */
#include "KvComponents.h"

#include <QApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QToolTip>
#include <QWidget>

#include <cmath>

namespace KvComponents {

namespace {
DictionaryResolver &resolverSlot()
{
    // A function-local static, constructed on first use and empty until a resolver is set.
    static DictionaryResolver resolver;
    return resolver;
}
} // namespace

QFont defaultFont()
{
    QFont font;
    // Families in order of preference, so a system without the first falls back to the next.
    font.setFamilies(
        {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

void installDefaultFont()
{
    QApplication::setFont(defaultFont());
}

void setDictionaryResolver(DictionaryResolver resolver)
{
    resolverSlot() = std::move(resolver);
}

QString dictionaryText(const QString &dictNo, const QString &code)
{
    const DictionaryResolver &resolver = resolverSlot();
    return resolver ? resolver(dictNo, code) : code;
}

// Counts the 0 or # characters directly after the first point: ",0.00" gives 2, "0.0#x0" gives 2
// because counting stops at x, and a mask with no point gives 0.
int maskDecimals(const QString &mask)
{
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < mask.size(); ++i) {
            const QChar c = mask.at(i);
            if (c == QLatin1Char('0') || c == QLatin1Char('#'))
                ++decimals;
            else
                break;
        }
    }
    return decimals;
}

QString formatNumber(double value, const QString &mask)
{
    return formatDecimal(KvDecimal::fromDouble(value), mask);
}

// A comma anywhere in the mask turns on digit grouping.
QString formatDecimal(const KvDecimal &value, const QString &mask)
{
    // Rounded as decimals, so 2.675 shows 2.68; never "-0.00", which would look like a debt
    // of nothing.
    return value.toString(maskDecimals(mask), mask.contains(QLatin1Char(',')));
}

bool parseNumber(QStringView text, double *value)
{
    // Commas and whitespace are dropped before parsing, so "1,234.5" and " 1 234.5 " both read
    // 1234.5; the C locale fixes the point as the decimal separator.
    QString plain;
    plain.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(',') && !c.isSpace())
            plain.append(c);
    }
    if (plain.isEmpty())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    // Text that parses to infinity or NaN is refused, and *value is left untouched on any failure.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseDateTime(QStringView text, QDate *date, QTime *time)
{
    const QString t = text.trimmed().toString();
    QDate d;
    QTime tm;
    // The layout is chosen by length alone: 8 is a time when it has a colon and a compact date
    // otherwise, 6 a compact time, 10 a dashed date, 14 and 19 a date with a time.
    switch (t.size()) {
    case 8:
        if (t.contains(QLatin1Char(':')))
            tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        else
            d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        break;
    case 6:
        tm = QTime::fromString(t, QStringLiteral("HHmmss"));
        break;
    case 10:
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        break;
    case 14: {
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyyMMddHHmmss"));
        d = dt.date();
        tm = dt.time();
        break;
    }
    case 19: {
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d = dt.date();
        tm = dt.time();
        break;
    }
    default:
        break;
    }
    // True when either part read; the other is then written as an invalid QDate or QTime, so
    // callers test each part. Null output pointers are skipped.
    if (!d.isValid() && !tm.isValid())
        return false;
    if (date)
        *date = d;
    if (time)
        *time = tm;
    return true;
}

QString stripChars(const QString &text, const QString &refused)
{
    if (refused.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!refused.contains(c))
            out.append(c);
    }
    return out;
}

QString refusedChars(const QString &text, const QString &refused, const QString &allowed)
{
    QString out;
    for (QChar c : text) {
        // Each offending character is listed once, in order of first appearance, and an empty
        // allowed set allows all that is not refused: "a b a" with refused " " gives " ".
        if ((refused.contains(c) || (!allowed.isEmpty() && !allowed.contains(c))) && !out.contains(c))
            out.append(c);
    }
    return out;
}

QString refusalText(const QString &chars)
{
    QStringList named;
    for (QChar c : chars)
        named << (c.isSpace() ? QStringLiteral("空格") : QString(c));
    return QStringLiteral("不能输入字符：") + named.join(QLatin1Char(' '));
}

void showRefusal(QWidget *control, const QString &why)
{
    // A hidden control shows no tip; the tip sits at the control's bottom-left corner for four
    // seconds.
    if (control->isVisible())
        QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), why, control, QRect(), 4000);
}

QString keepChars(const QString &text, const QString &allowed)
{
    // An empty allowed set means no restriction, so the text comes back whole.
    if (allowed.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (allowed.contains(c))
            out.append(c);
    }
    return out;
}

} // namespace KvComponents
