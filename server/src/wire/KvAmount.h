#pragma once

#include <QString>
#include <QtGlobal>

// Amounts are kept in cents, never in floating point. Accepted text: digits with at most two
// decimals, from 0 to 9999999999999.99 ("1234", "1234.5", "1234.50"). Anything else (empty,
// a sign, an exponent, grouping commas, NaN, more digits) is refused.
namespace KvAmount {
constexpr qint64 MaxCents = 999999999999999; // 9999999999999.99
bool parse(const QString &text, qint64 &cents);
QString format(qint64 cents); // "0.00"
} // namespace KvAmount
