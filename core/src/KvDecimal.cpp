/*
 * Holds a signed decimal as a string of digits and a power-of-ten exponent (value = ±digits ×
 * 10^exponent), normalized so no leading or trailing zeros remain and zero carries no sign or
 * exponent. Text enters through parse, and fromDouble reaches parse through the double's shortest
 * text. compare works on the normalized form. rounded feeds toString, which lays the digits out
 * with a fixed number of places.
 */
#include "KvDecimal.h"

#include <QLocale>

#include <cmath>

namespace {
// Bounds the written exponent during parse. It is checked after each digit, so the qint64
// accumulator cannot overflow.
constexpr int MaxExponent = 400;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one to the last digit of a string of digits, carrying as far as needed.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    // Every digit was 9, so "999" has become "000" and gains a leading 1, giving "1000".
    return QLatin1Char('1') + digits;
}

QString grouped(const QString &integer)
{
    QString out;
    out.reserve(integer.size() + integer.size() / 3);
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three,
        // so "1234567" becomes "1,234,567".
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += integer.at(i);
    }
    return out;
}
} // namespace

void KvDecimal::normalize()
{
    qsizetype lead = 0;
    while (lead < m_digits.size() && m_digits.at(lead) == QLatin1Char('0'))
        ++lead;
    m_digits.remove(0, lead);
    qsizetype trail = 0;
    while (trail < m_digits.size() && m_digits.at(m_digits.size() - 1 - trail) == QLatin1Char('0'))
        ++trail;
    m_digits.chop(trail);
    // Trailing zeros move into the exponent: "1200" with exponent 0 becomes "12" with exponent 2.
    m_exponent += int(trail);
    // All zeros or no digits gives the canonical zero, so -0 and 0e5 compare and print as plain 0.
    if (m_digits.isEmpty()) {
        m_negative = false;
        m_exponent = 0;
    }
}

bool KvDecimal::parse(QStringView text, KvDecimal *out)
{
    QString plain;
    plain.reserve(text.size());
    // Commas and whitespace are dropped anywhere in the text, not only between groups, so "1 2,3"
    // reads as 123.
    for (QChar c : text) {
        if (c != QLatin1Char(',') && !c.isSpace())
            plain += c;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < plain.size() && (plain.at(i) == QLatin1Char('+') || plain.at(i) == QLatin1Char('-')))
        negative = plain.at(i++) == QLatin1Char('-');
    QString digits;
    while (i < plain.size() && isDigit(plain.at(i)))
        digits += plain.at(i++);
    qsizetype fraction = 0;
    if (i < plain.size() && plain.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < plain.size() && isDigit(plain.at(i))) {
            digits += plain.at(i++);
            ++fraction;
        }
    }
    // At least one digit must appear before or after the point: ".5" and "5." pass, but "." and
    // "e3" fail.
    if (digits.isEmpty())
        return false;
    qint64 exponent = 0;
    if (i < plain.size() && (plain.at(i) == QLatin1Char('e') || plain.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < plain.size() && (plain.at(i) == QLatin1Char('+') || plain.at(i) == QLatin1Char('-')))
            expNegative = plain.at(i++) == QLatin1Char('-');
        const qsizetype start = i;
        while (i < plain.size() && isDigit(plain.at(i))) {
            exponent = exponent * 10 + (plain.at(i++).unicode() - '0');
            if (exponent > MaxExponent)
                return false;
        }
        if (i == start)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != plain.size())
        return false;
    KvDecimal value;
    value.m_negative = negative;
    value.m_digits = digits;
    // The fraction digits shift the exponent. "1,234.50" gives digits "123450" with exponent -2,
    // and normalize leaves "12345" with exponent -1.
    value.m_exponent = int(exponent - fraction);
    value.normalize();
    *out = value;
    return true;
}

KvDecimal KvDecimal::fromDouble(double value)
{
    KvDecimal decimal;
    // Non-finite input leaves the default-constructed value. Because the shortest round-trip text
    // is parsed, 0.1 becomes digits "1" with exponent -1.
    if (std::isfinite(value))
        parse(QString::number(value, 'g', QLocale::FloatingPointShortest), &decimal);
    return decimal;
}

KvDecimal KvDecimal::rounded(int decimals) const
{
    // The value already has no more than `decimals` places after the point, so nothing is dropped.
    if (m_exponent >= -decimals)
        return *this;
    const qsizetype cut = qsizetype(-decimals) - m_exponent; // digits to drop, at least 1
    KvDecimal out;
    out.m_negative = m_negative;
    out.m_exponent = -decimals;
    // All digits lie below the first dropped place. For example, 0.005 rounded to one place gives
    // cut 2, which exceeds the single digit, so the result is zero.
    if (cut > m_digits.size()) {
        out.normalize(); // below half a unit of the last place kept: zero
        return out;
    }
    const QString kept = m_digits.left(m_digits.size() - cut);
    // Rounds half up on the magnitude. 12.345 (digits "12345", exponent -3) rounded to two places
    // drops "5" and gives "1235" with exponent -2, which is 12.35. When cut equals the digit
    // count, the kept part is empty, so 0.05 rounded to one place becomes "1" with exponent -1.
    const bool up = m_digits.at(m_digits.size() - cut) >= QLatin1Char('5');
    out.m_digits = up ? incremented(kept.isEmpty() ? QStringLiteral("0") : kept) : kept;
    out.normalize();
    return out;
}

int KvDecimal::compare(const KvDecimal &other) const
{
    if (m_negative != other.m_negative)
        return m_negative ? -1 : 1;
    // Same sign from here on (zero counts as positive).
    if (isZero() || other.isZero()) {
        if (isZero() && other.isZero())
            return 0;
        return isZero() ? -1 : 1;
    }
    // Magnitudes: the place of the leading digit first, then the digits from the left.
    int magnitude = 0;
    // Compares the place of each leading digit. 120 (digits "12", exponent 1) gives 3 and 99 gives
    // 2, so 120 is larger without comparing digits.
    const qint64 lead = m_digits.size() + m_exponent, otherLead = other.m_digits.size() + other.m_exponent;
    if (lead != otherLead) {
        magnitude = lead < otherLead ? -1 : 1;
    } else {
        const qsizetype length = std::max(m_digits.size(), other.m_digits.size());
        // Right-padding with zeros lets plain string order decide: "12" against "125" compares as
        // "120" < "125".
        const QString a = m_digits.leftJustified(length, QLatin1Char('0'));
        const QString b = other.m_digits.leftJustified(length, QLatin1Char('0'));
        magnitude = a < b ? -1 : (a > b ? 1 : 0);
    }
    return m_negative ? -magnitude : magnitude;
}

double KvDecimal::toDouble() const
{
    if (isZero())
        return 0;
    const QString scientific = (m_negative ? QStringLiteral("-") : QString()) + m_digits + QLatin1Char('e')
        + QString::number(m_exponent);
    // The C locale reads the point and exponent the same way whatever the user's locale is.
    return QLocale::c().toDouble(scientific);
}

QString KvDecimal::toString(int decimals, bool grouping) const
{
    decimals = std::max(decimals, 0);
    const KvDecimal r = rounded(decimals);
    QString integer, fraction;
    if (r.m_exponent >= 0) {
        integer = r.m_digits + QString(r.m_exponent, QLatin1Char('0'));
    } else {
        const qsizetype places = -r.m_exponent;
        // Left zeros ensure at least one integer digit: digits "5" with exponent -2 pad to "005",
        // giving integer "0" and fraction "05".
        const QString padded = r.m_digits.rightJustified(places + 1, QLatin1Char('0'));
        integer = padded.left(padded.size() - places);
        fraction = padded.right(places);
    }
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString text = r.m_negative ? QStringLiteral("-") : QString();
    text += grouping ? grouped(integer) : integer;
    // After rounding, the fraction has at most `decimals` digits, and right padding fills the
    // rest, so 12.3 printed to two places reads 12.30.
    if (decimals > 0)
        text += QLatin1Char('.') + fraction.leftJustified(decimals, QLatin1Char('0'));
    return text;
}

QString KvDecimal::toPlainString() const
{
    return toString(decimals(), false);
}
