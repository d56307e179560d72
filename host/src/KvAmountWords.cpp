/*
 * Spells a money amount in Chinese capital digits: fromAmount checks a plain decimal string and
 * turns it into cents, fromCents splits cents into yuan, jiao and fen and adds their unit words,
 * yuanWords splits the yuan at 亿 and 万, and groupWords reads each group of up to four digits.
 */
#include "KvAmountWords.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const std::array<QString, 4> kPlaces = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
constexpr qint64 kMaxCents = 999999999999999;

QChar digit(qint64 d)
{
    return kDigits.at(int(d));
}

// One group of four digits (1 to 9999), zeros inside read once ("壹仟零壹").
QString groupWords(qint64 group)
{
    QString words;
    bool pendingZero = false;
    for (int place = 3; place >= 0; --place) {
        qint64 scale = 1;
        for (int i = 0; i < place; ++i)
            scale *= 10;
        const qint64 d = group / scale % 10;
        if (d == 0) {
            // A zero counts only after a nonzero digit, so leading zeros add nothing and a run of
            // inner zeros reads as one 零: 1001 gives 壹仟零壹.
            pendingZero = !words.isEmpty();
            continue;
        }
        if (pendingZero)
            words += digit(0);
        pendingZero = false;
        words += digit(d) + kPlaces[std::size_t(place)];
    }
    return words;
}

// Whole yuan: 亿 and 万 split the number; a part after them that does not fill its place
// starts with "零" ("壹万零壹", "壹亿零壹拾万"). The part before 亿 may itself hold 万.
QString yuanWords(qint64 yuan)
{
    for (const auto &[scale, name] : {std::pair<qint64, QString>{100000000, QStringLiteral("亿")},
                                      std::pair<qint64, QString>{10000, QStringLiteral("万")}}) {
        if (yuan < scale)
            continue;
        QString words = yuanWords(yuan / scale) + name;
        const qint64 rest = yuan % scale;
        if (rest == 0)
            return words;
        // A rest below a tenth of the scale leaves its top place empty: 100010000 gives 壹亿零壹万.
        if (rest < scale / 10)
            words += digit(0);
        return words + yuanWords(rest);
    }
    return groupWords(yuan);
}
} // namespace

QString KvAmountWords::fromCents(qint64 cents)
{
    // Negative amounts and anything above 9999999999999.99 yuan give an empty string.
    if (cents < 0 || cents > kMaxCents)
        return QString();
    const qint64 yuan = cents / 100;
    const qint64 jiao = cents / 10 % 10;
    const qint64 fen = cents % 10;
    QString words = yuan > 0 ? yuanWords(yuan) : QString();
    if (!words.isEmpty())
        words += QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        return (words.isEmpty() ? QStringLiteral("零元") : words) + QStringLiteral("整");
    // Without jiao, a zero bridges yuan and fen (105 cents: 壹元零伍分), but not when there are no yuan
    // (5 cents: 伍分).
    if (jiao != 0)
        words += digit(jiao) + QStringLiteral("角");
    else if (!words.isEmpty())
        words += digit(0);
    if (fen == 0)
        return words + QStringLiteral("整");
    return words + digit(fen) + QStringLiteral("分");
}

QString KvAmountWords::fromAmount(const QString &amount)
{
    static const QRegularExpression plain(QStringLiteral("^([0-9]{1,13})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = plain.match(amount);
    if (!m.hasMatch())
        return QString();
    // A missing or one-digit fraction is padded to two digits: "12.5" gives 1250 cents.
    return fromCents(m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong());
}
