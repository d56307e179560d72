/*
 * Parses, converts with and prints an exchange rate held as a count of 10^-8 units. Everything is
 * 64-bit integer arithmetic, and overflow is caught by builtins so results saturate instead of
 * wrapping.
 */
#include "KvExchangeRate.h"

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kMax : sum;
}

} // namespace

bool KvExchangeRate::parse(const QString &text, KvExchangeRate *out)
{
    const int point = int(text.indexOf(QLatin1Char('.')));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // A point needs digits on both sides: ".5" and "7." are refused, and a second point ends up in
    // fraction and fails the digit test.
    if (whole.isEmpty() || whole.size() > 6 || fraction.size() > Decimals || (point >= 0 && fraction.isEmpty()))
        return false;
    for (const QString *part : {&whole, &fraction}) {
        for (const QChar c : *part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
    }
    // "7.1234" gives 7 × 10^8 + 12340000 = 712340000; six whole digits keep units below 10^14.
    const qint64 units = whole.toLongLong() * Scale + fraction.leftJustified(Decimals, QLatin1Char('0')).toLongLong();
    if (units <= 0)
        return false;
    out->m_units = units;
    return true;
}

qint64 KvExchangeRate::toBaseCents(qint64 cents) const
{
    if (cents <= 0)
        return 0;
    // cents × units / 10^8 without overflow: units = whole × 10^8 + part, cents = high × 10^8
    // + low, so the product is cents × whole + high × part + low × part / 10^8, each term
    // within 64 bits (part and low below 10^8, high below 10^8 for any amount of cents).
    const qint64 whole = m_units / Scale, part = m_units % Scale;
    const qint64 high = cents / Scale, low = cents % Scale;
    qint64 wholePart = 0;
    if (__builtin_mul_overflow(cents, whole, &wholePart))
        return kMax;
    qint64 highPart = 0;
    if (__builtin_mul_overflow(high, part, &highPart))
        return kMax;
    const qint64 lowProduct = low * part; // below 10^16
    // Rate 7.1234 and 250 cents: wholePart 1750, highPart 0, lowProduct 3085000000, which gives 30
    // with remainder 85000000 and rounds up to 31. The result is 1781, for 1780.85 exactly.
    const qint64 lowPart = lowProduct / Scale + (lowProduct % Scale >= Scale / 2 ? 1 : 0);
    return saturatingAdd(saturatingAdd(wholePart, highPart), lowPart);
}

QString KvExchangeRate::toString() const
{
    QString text = QString::number(m_units / Scale);
    // Padded to eight digits so the point stays in place: 4800000 units give "04800000", trimmed
    // to "0.048".
    QString fraction = QStringLiteral("%1").arg(m_units % Scale, Decimals, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}
