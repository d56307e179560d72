#pragma once

// An exact decimal number, for amounts that must round as people round them: 2.675 to two
// decimals is 2.68, which binary floating point (2.67499999…) gets wrong. Held as a sign, a
// string of digits and the power of ten of its last digit, so any number typed or sent is kept
// exactly, however long.

#include "KvCoreExport.h"

#include <QString>
#include <QStringView>

class KVCORE_EXPORT KvDecimal
{
public:
    KvDecimal() = default; // zero

    // Reads "1234.5", "-1,234.50", "+.5", "1e3": blanks and group commas are ignored. False
    // (and *out untouched) for anything else, and for exponents beyond ±400.
    static bool parse(QStringView text, KvDecimal *out);
    // The shortest decimal that reads back as `value` (2.675 gives 2.675); zero when `value`
    // is not finite.
    static KvDecimal fromDouble(double value);

    // Rounded to `decimals` places after the point, halves away from zero (2.675 -> 2.68,
    // -2.675 -> -2.68); a negative `decimals` rounds to tens, hundreds, ….
    KvDecimal rounded(int decimals) const;
    // Negative, zero or positive as this is below, equal to or above `other`.
    int compare(const KvDecimal &other) const;
    bool operator==(const KvDecimal &other) const { return compare(other) == 0; }
    bool operator!=(const KvDecimal &other) const { return compare(other) != 0; }
    bool operator<(const KvDecimal &other) const { return compare(other) < 0; }
    bool operator>(const KvDecimal &other) const { return compare(other) > 0; }

    bool isZero() const { return m_digits.isEmpty(); }
    bool isNegative() const { return m_negative; }
    // Places after the point that the number needs (0 for whole numbers).
    int decimals() const { return m_exponent < 0 ? -m_exponent : 0; }
    double toDouble() const;

    // Fixed point: rounded to `decimals` places and padded to them, "," between groups of
    // three when `grouping`; "-" only for a number that is not zero once rounded.
    QString toString(int decimals, bool grouping = false) const;
    // As few characters as the exact value needs, no grouping: "7", "1234.5", "-0.05".
    QString toPlainString() const;

private:
    void normalize();

    bool m_negative = false;
    QString m_digits;   // no leading or trailing zeros; empty for zero
    int m_exponent = 0; // the value is m_digits × 10^m_exponent
};
