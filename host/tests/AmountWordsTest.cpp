// Amounts in capital numerals as a voucher shows them.
#include "KvAmountWords.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

namespace {
// Pairs an amount in cents with the words expected for it; the words are a UTF-8 literal,
// converted with QString::fromUtf8 only when compared.
struct WordsCase
{
    qint64 cents;
    const char *words;
};
// Lets gtest name a failing parameter by its cent count instead of dumping the struct's bytes.
void PrintTo(const WordsCase &c, std::ostream *os)
{
    *os << c.cents;
}
class AmountWords : public ::testing::TestWithParam<WordsCase>
{
};
} // namespace

TEST_P(AmountWords, ReadAsBanksWriteThem)
{
    EXPECT_EQ(KvAmountWords::fromCents(GetParam().cents), QString::fromUtf8(GetParam().words));
}

// The cases cover zero, cents alone, whole units, zeros inside and across the larger digit groups,
// and the largest accepted value of 999999999999999 cents; -1 and 10^15 cents both give an empty
// string, which marks the ends of the range.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountWords,
    ::testing::Values(WordsCase{0, "零元整"}, WordsCase{5, "伍分"}, WordsCase{50, "伍角整"}, WordsCase{100, "壹元整"},
                      WordsCase{105, "壹元零伍分"}, WordsCase{150, "壹元伍角整"}, WordsCase{1000, "壹拾元整"},
                      WordsCase{140950, "壹仟肆佰零玖元伍角整"}, WordsCase{600714, "陆仟零柒元壹角肆分"},
                      WordsCase{120000000, "壹佰贰拾万元整"}, WordsCase{1000100, "壹万零壹元整"},
                      WordsCase{10010000000, "壹亿零壹拾万元整"}, WordsCase{10000010000, "壹亿零壹佰元整"},
                      WordsCase{100001000000, "壹拾亿零壹万元整"}, WordsCase{1001000000, "壹仟零壹万元整"},
                      WordsCase{999999999999999, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
                      WordsCase{-1, ""}, WordsCase{1000000000000000, ""}));

// fromAmount takes only plain decimal text with at most two decimals and at most 9999999999999.99;
// signs, separators, exponents, a third decimal, leading blanks and empty input all give an empty
// string.
TEST(AmountWords, TakeTheServersAmountTextAndNothingElse)
{
    const QList<QPair<QString, QString>> cases = {
        {"1200000.00", "壹佰贰拾万元整"},
        {"1001.05", "壹仟零壹元零伍分"},
        {"0.5", "伍角整"},
        {"7", "柒元整"},
        {"9999999999999.99", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"", ""},
        {"-1.00", ""},
        {"1,000.00", ""},
        {"1.005", ""},
        {"1e3", ""},
        {"10000000000000.00", ""},
        {" 1.00", ""},
    };
    for (const auto &[amount, words] : cases)
        EXPECT_EQ(KvAmountWords::fromAmount(amount), words) << amount.toStdString();
}
