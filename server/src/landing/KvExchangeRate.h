#pragma once

#include "KvServerExport.h"

#include <QString>
#include <QtGlobal>

// A rate to the base currency as the bank states it: how many units of the base currency one
// unit of the currency is worth, a decimal of at most six digits before the point and eight
// after it ("7.1234", "0.048"), above zero. Kept as an integer of 10^-8 units, so converting
// an amount is integer arithmetic on cents, never binary floating point.
class KVSERVER_EXPORT KvExchangeRate
{
public:
    static constexpr int Decimals = 8;
    static constexpr qint64 Scale = 100000000; // 10^Decimals

    // Digits, an optional point and up to eight decimals, above zero, below 1000000; false
    // (and *out untouched) for anything else: signs, blanks, grouping, exponents.
    static bool parse(const QString &text, KvExchangeRate *out);

    // `cents` of the currency in cents of the base currency, halves rounded up. Saturates at
    // the largest integer (an amount that large reaches every limit).
    qint64 toBaseCents(qint64 cents) const;

    // The rate as stored and shown: no trailing zeros after the point ("7.1", "0.048", "1").
    QString toString() const;
    qint64 units() const { return m_units; }

private:
    qint64 m_units = Scale; // 10^-8 of the base currency per unit
};
