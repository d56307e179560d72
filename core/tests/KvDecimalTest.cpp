/*
 * Tests KvDecimal's parsing of typed numbers, its rounding to a fixed count of decimals with
 * optional thousands grouping, its conversions from and to double, and its ordering. Each test
 * checks tables of text inputs against the exact strings or results expected.
 */
#include "KvDecimal.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// Records a test failure when the text is refused, but still returns the value, which then stays
// default-constructed.
KvDecimal dec(const char *text)
{
    KvDecimal value;
    EXPECT_TRUE(KvDecimal::parse(QString::fromLatin1(text), &value)) << text;
    return value;
}
} // namespace

TEST(KvDecimal, ReadsWhatPeopleTypeAndRefusesTheRest)
{
    struct Case
    {
        const char *text;
        const char *plain;
    };
    const Case good[] = {
        {"1234.5", "1234.5"}, {"-1,234.50", "-1234.5"}, {"+.5", "0.5"},
        {"1e3", "1000"},      {"1.5E-2", "0.015"},      {" 007 ", "7"},
        {"-0", "0"},          {"0.000", "0"},           {"99999999999999999999999", "99999999999999999999999"},
    };
    for (const Case &c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dec(c.text).toPlainString(), QString::fromLatin1(c.plain));
    }
    // Each refused input must leave the target exactly as it was, here 7.
    for (const char *bad :
         {"", "-", ".", "e5", "1e", "1..2", "1.2.3", "12x", "0x10", "1e401", "NaN", "inf", "--1", "1e+-2"}) {
        KvDecimal untouched = dec("7");
        EXPECT_FALSE(KvDecimal::parse(QString::fromLatin1(bad), &untouched)) << bad;
        EXPECT_EQ(untouched.toPlainString(), QStringLiteral("7")) << bad;
    }
}

TEST(KvDecimal, RoundsHalvesAwayFromZeroAsDecimals)
{
    struct Case
    {
        const char *value;
        int decimals;
        const char *shown;
        bool grouping;
    };
    // Halves round away from zero: 2.675 gives 2.68 and -2.675 gives -2.68, 9.995 carries to
    // 10.00, and -0.004 becomes 0.00 with no minus sign.
    const Case cases[] = {
        {"2.675", 2, "2.68", false},      {"-2.675", 2, "-2.68", false},
        {"2.674999", 2, "2.67", false},   {"1.005", 2, "1.01", false},
        {"0.995", 2, "1.00", false},      {"9.995", 2, "10.00", false},
        {"0.004", 2, "0.00", false},      {"-0.004", 2, "0.00", false},
        {"0.5", 0, "1", false},           {"1234567.5", 2, "1,234,567.50", true},
        {"999.999", 2, "1,000.00", true}, {"9999999999999.99", 2, "9,999,999,999,999.99", true},
        {"1e3", 2, "1,000.00", true},     {"12", 0, "12", true},
        {"1234", 0, "1,234", true},       {"-1234.5", 1, "-1,234.5", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dec(c.value).toString(c.decimals, c.grouping), QString::fromLatin1(c.shown));
    }
    // A double that binary floating point keeps just below the half still rounds up, as typed.
    EXPECT_EQ(KvDecimal::fromDouble(2.675).toString(2), QStringLiteral("2.68"));
    EXPECT_EQ(KvDecimal::fromDouble(1.005).toString(2), QStringLiteral("1.01"));
    EXPECT_EQ(KvDecimal::fromDouble(9999999999999.99).toString(2), QStringLiteral("9999999999999.99"));
    // NaN converts to zero rather than failing.
    EXPECT_TRUE(KvDecimal::fromDouble(std::numeric_limits<double>::quiet_NaN()).isZero());
}

TEST(KvDecimal, ComparesByValue)
{
    const char *ascending[] = {"-1000", "-2.5", "-0.01", "0", "0.001", "0.1", "0.99", "1", "1.000001", "10", "1e20"};
    // Every ordered pair is compared, and compare must give -1, 0 or 1 according to position in
    // the ascending list.
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(dec(ascending[i]).compare(dec(ascending[j])), expected) << ascending[i] << " vs " << ascending[j];
        }
    }
    // Trailing zeros do not affect equality.
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_DOUBLE_EQ(dec("-1234.56").toDouble(), -1234.56);
}
