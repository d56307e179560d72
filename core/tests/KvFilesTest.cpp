/*
 * Checks the KvFiles helpers with GoogleTest. gzip and gunzip must round-trip any bytes and join
 * concatenated members. gunzip must refuse damaged or oversize archives, set an error and leave
 * its output empty. isSafeFileName must accept only a bare file name. newRequestNumber must give
 * distinct digit strings that also pass isSafeFileName. The tests share no state, and sampleText
 * supplies the same large input to both compression tests.
 */
#include "KvFiles.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Gives 20000 CRLF-ended lines that mix ASCII digits with non-ASCII text, so the compressors
// handle multi-byte UTF-8 and line ends at a size far beyond a header and trailer.
QByteArray sampleText()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "row " + QByteArray::number(i) + "|落地审批|\r\n";
    return text;
}
} // namespace

TEST(KvFiles, GzipRoundTrip)
{
    for (const QByteArray &data : {QByteArray(), QByteArray("x"), sampleText()}) {
        const QByteArray gz = KvFiles::gzip(data);
        // A gzip member has a 10-byte header and an 8-byte trailer, so even empty input must
        // compress to at least 18 bytes.
        ASSERT_GE(gz.size(), 18);
        EXPECT_EQ(uchar(gz[0]), 0x1f); // a gzip member, readable by the gzip tool
        EXPECT_EQ(uchar(gz[1]), 0x8b);
        QByteArray out;
        QString error;
        ASSERT_TRUE(KvFiles::gunzip(gz, out, &error)) << error.toStdString();
        EXPECT_EQ(out, data);
    }
    // Several members one after the other read as one file, as gzip -d does.
    QByteArray out;
    ASSERT_TRUE(KvFiles::gunzip(KvFiles::gzip("ab") + KvFiles::gzip("cd"), out));
    EXPECT_EQ(out, "abcd");
}

TEST(KvFiles, DamagedArchivesAreRefused)
{
    const QByteArray gz = KvFiles::gzip(sampleText());
    QByteArray flipped = gz;
    // XOR with 0x55 changes one byte in the middle of the compressed stream.
    flipped[gz.size() / 2] = char(flipped[gz.size() / 2] ^ 0x55);
    QByteArray badCrc = gz;
    // The gzip trailer is a 4-byte CRC-32 followed by a 4-byte length, so size - 6 falls inside
    // the CRC; flipping its lowest bit leaves only the checksum wrong.
    badCrc[gz.size() - 6] = char(badCrc[gz.size() - 6] ^ 0x01);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not_gzip", sampleText()},
        {"truncated", gz.left(gz.size() - 4)},
        {"half", gz.left(gz.size() / 2)},
        {"flipped_byte", flipped},
        {"bad_crc", badCrc},
        {"trailing_garbage", gz + "garbage"},
    };
    for (const auto &c : cases) {
        // Pre-filled so each case shows that a failed gunzip clears the output rather than leaving
        // old bytes in it.
        QByteArray out = "stale";
        QString error;
        EXPECT_FALSE(KvFiles::gunzip(c.bytes, out, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(out.isEmpty()) << c.name;
    }
}

TEST(KvFiles, GunzipStopsAtItsLimit)
{
    // 4 << 20 is 4 MiB of zero bytes; a limit of 1 << 20 (1 MiB) must refuse it, while 8 << 20 (8
    // MiB) lets all of it through.
    const QByteArray bomb = KvFiles::gzip(QByteArray(4 << 20, '\0')); // 4 MiB in a few KiB
    QByteArray out;
    QString error;
    EXPECT_FALSE(KvFiles::gunzip(bomb, out, 1 << 20, &error));
    EXPECT_TRUE(error.contains(u"larger than")) << error.toStdString();
    EXPECT_TRUE(KvFiles::gunzip(bomb, out, 8 << 20, &error));
    EXPECT_EQ(out.size(), 4 << 20);
}

TEST(KvFiles, OnlyBareFileNamesAreSafe)
{
    // Leading dots, inner blanks and non-ASCII letters are accepted.
    for (const char *good : {"a.dat", "20240101120000.xml.gz", "规则.txt", ".hidden", "a b.txt", "x"})
        EXPECT_TRUE(KvFiles::isSafeFileName(QString::fromUtf8(good))) << good;
    // Refused: empty or dot-only names, any separator or drive prefix, control characters, a
    // trailing dot or blank, Windows device names even with an extension, wildcard and redirection
    // characters, a 256-unit name, and the bidirectional controls U+202E and U+2066.
    const QString bad[] = {"",
                           ".",
                           "..",
                           "../x",
                           "a/b",
                           "a\\b",
                           "C:x",
                           "C:\\x",
                           "/etc/passwd",
                           "x\ny",
                           QString(1, QChar(0)) + "x",
                           "a\x7f",
                           "name.",
                           "name ",
                           "CON",
                           "nul.txt",
                           "com1.log",
                           "a?b",
                           "a*b",
                           "a|b",
                           "a<b>",
                           QString(256, u'a'),
                           QStringLiteral("invoice\u202Efdp.exe"),
                           QStringLiteral("a\u2066b.txt")};
    for (const QString &name : bad)
        EXPECT_FALSE(KvFiles::isSafeFileName(name)) << name.toStdString();
}

TEST(KvFiles, RequestNumbersAreUniqueAndFileSafe)
{
    // Fourteen digits starting with 20, then at least six more and then three more, so each number
    // has at least 23 digits and nothing else.
    const QRegularExpression form(QStringLiteral("^20\\d{12}\\d{6,}\\d{3}$"));
    QSet<QString> seen;
    for (int i = 0; i < 20000; ++i) {
        const QString n = KvFiles::newRequestNumber();
        ASSERT_TRUE(form.match(n).hasMatch()) << n.toStdString();
        ASSERT_TRUE(KvFiles::isSafeFileName(n));
        seen.insert(n);
    }
    // All 20000 numbers drawn in one tight loop must be different.
    EXPECT_EQ(seen.size(), 20000);
}
