#include "KvText.h"

#include <cstring>

namespace KvText {

bool isMisleading(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

qsizetype misleadingAt(QStringView text)
{
    // Every one of them is a single UTF-16 unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x2028 && c <= 0x2069 && isMisleading(c))
            return i;
    }
    return -1;
}

qsizetype misleadingUtf8At(QByteArrayView bytes)
{
    // U+2028..U+202E are E2 80 A8..AE, U+2066..U+2069 are E2 81 A6..A9: nearly all text has no
    // E2 at all and is passed over at the speed of memchr.
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *p = begin; p < end;) {
        p = static_cast<const char *>(std::memchr(p, 0xE2, size_t(end - p)));
        if (!p || end - p < 3)
            return -1;
        const auto second = static_cast<unsigned char>(p[1]), third = static_cast<unsigned char>(p[2]);
        if ((second == 0x80 && third >= 0xA8 && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9))
            return p - begin;
        ++p;
    }
    return -1;
}

qsizetype invalidUtf8At(QByteArrayView bytes)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    const unsigned char *p = begin;
    while (p < end) {
        // Plain ASCII, eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (!(word & 0x8080808080808080ULL)) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // no overlong form
            else if (lead == 0xED)
                high = 0x9F; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // no overlong form
            else if (lead == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        } else {
            return p - begin;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return p - begin;
        for (int i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return p - begin;
        }
        p += length;
    }
    return -1;
}

QString codePointName(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace KvText
