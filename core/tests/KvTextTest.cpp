/*
 * Tests the KvText checks on incoming text and how KvWire reports request values that were not
 * UTF-8. invalidUtf8At returns the byte offset where the first ill-formed sequence starts, or -1
 * when all bytes are well formed. misleadingAt and misleadingUtf8At find the first of a fixed set
 * of characters that change how text is displayed: the first as a QString index, the second as a
 * byte offset. The last test shows that notUtf8 is filled while decoding, and is empty once the
 * request is encoded again from its decoded text.
 */
#include "KvText.h"
#include "KvWire.h"

#include <gtest/gtest.h>

TEST(KvText, FindsWhereBytesStopBeingWellFormedUtf8)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        qsizetype at;
    } cases[] = {
        {"empty", "", -1},
        {"ascii longer than a word", "abcdefghijklmnopqrstuvwxyz", -1},
        {"chinese and a four-byte character", "收款户名\xF0\x9F\x98\x80", -1},
        {"the last characters of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", -1},
        {"a lone continuation byte", "abc\x80", 3},
        {"a lead byte at the end", "abcdefgh\xE4\xB8", 8},
        {"an overlong slash", "\xC0\xAF", 0},
        {"an overlong three-byte form", "a\xE0\x80\xAF", 1},
        {"a surrogate", "ab\xED\xA0\x80", 2},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"a byte never used", "12345678\xFF", 8},
        {"a lead byte followed by ascii", "\xC3(", 0},
    };
    // A sequence cut short is reported at its lead byte, as in offset 8 of "a lead byte at the
    // end", not at the end of the data.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvText::invalidUtf8At(c.bytes), c.at);
    }
}

TEST(KvText, FindsTheCharactersThatChangeHowTextIsShown)
{
    for (char32_t c : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x2028, 0x2029}) {
        SCOPED_TRACE(uint(c));
        const QString text = QStringLiteral("收款") + QChar(char16_t(c)) + QStringLiteral("户名");
        // The character follows two characters that are one UTF-16 unit and three UTF-8 bytes
        // each, so the index is 2 and the byte offset is 6.
        EXPECT_EQ(KvText::misleadingAt(text), 2);
        EXPECT_EQ(KvText::misleadingUtf8At(text.toUtf8()), 6);
    }
    // Their neighbours, and text that merely shares their first byte, are ordinary text.
    for (char32_t c : {0x2027, 0x202F, 0x2065, 0x206A, 0x200E, 0x2014}) {
        SCOPED_TRACE(uint(c));
        const QString text = QStringLiteral("a") + QChar(char16_t(c));
        EXPECT_EQ(KvText::misleadingAt(text), -1);
        EXPECT_EQ(KvText::misleadingUtf8At(text.toUtf8()), -1);
    }
    // Bytes that only begin a three-byte sequence are not reported.
    EXPECT_EQ(KvText::misleadingUtf8At("\xE2\x80"), -1);
    EXPECT_EQ(KvText::codePointName(0x202E), "U+202E");
}

// The wire form keeps what was not UTF-8 in view, so that the server can refuse it by name
// instead of storing the replacement character that decoding put in its place.
TEST(KvText, ARequestNamesTheFieldsThatWereNotUtf8)
{
    const QByteArray bytes = "<?xml version=\"1.0\"?><request><head><tr_code>300001</tr_code>"
                             "<req_no>R\xFF</req_no></head><body><opp_acname>\xE6\x94\xB6\xC3</opp_acname>"
                             "<purpose>\xE7\x94\xA8&#x202E;</purpose></body>"
                             "<file name=\"a\xC3.dat\">QUJD</file></request>";
    KvRequest request;
    QString error;
    ASSERT_TRUE(KvWire::decodeRequest(bytes, request, &error)) << error.toStdString();
    // Values are named as section/name, while the file is listed as "file" because its name
    // attribute held the bad bytes.
    EXPECT_EQ(request.notUtf8, QStringList({"head/req_no", "body/opp_acname", "file"}));
    // The ill-formed bytes became U+FFFD, while the character reference in purpose decodes
    // normally and is not listed, since it was written as valid UTF-8.
    EXPECT_EQ(request.doc.GetChildNodeText(KvSection::Body, QStringLiteral("opp_acname")), QStringLiteral("收\uFFFD"));
    EXPECT_EQ(request.doc.GetChildNodeText(KvSection::Body, QStringLiteral("purpose")), QStringLiteral("用\u202E"));

    KvRequest clean;
    // Re-encoding writes the replacement characters as valid UTF-8, so a second decode has nothing
    // to report.
    ASSERT_TRUE(KvWire::decodeRequest(KvWire::encodeRequest(request), clean, &error));
    EXPECT_TRUE(clean.notUtf8.isEmpty());
}
