/*
 * Converts between decimal amount text and integer cents.
 */
#include "KvAmount.h"

#include <QRegularExpression>

bool KvAmount::parse(const QString &text, qint64 &cents)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,13})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    QString fraction = match.captured(2);
    // Pads the fraction, so "1234.5" gives 1234*100 + 50 = 123450 cents.
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    cents = match.captured(1).toLongLong() * 100 + fraction.toLongLong();
    return cents <= MaxCents;
}

QString KvAmount::format(qint64 cents)
{
    // 123450 gives "1234.50"; the remainder is zero-padded to two digits.
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}
