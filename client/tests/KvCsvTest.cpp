#include "KvCsv.h"

#include <gtest/gtest.h>

TEST(KvCsv, QuotesOnlyWhatSpreadsheetsWouldMisread)
{
    const struct { const char *value; const char *field; } cases[] = {
        {"plain", "plain"},
        {"1,234.50", "\"1,234.50\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" padded", "\" padded\""},
        {"华东贸易有限公司", "华东贸易有限公司"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KvCsv::field(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
}

TEST(KvCsv, GridStartsWithByteOrderMarkAndHeaderAndEndsLinesWithCrLf)
{
    KvGridText grid;
    grid.Captions = {QStringLiteral("企业"), QStringLiteral("金额")};
    grid.Rows = {{QStringLiteral("华东贸易"), QStringLiteral("1,000.00")}, {QStringLiteral("南方"), QStringLiteral("5.00")}};
    EXPECT_EQ(KvCsv::fromGrid(grid),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("企业,金额\r\n华东贸易,\"1,000.00\"\r\n南方,5.00\r\n").toUtf8());
}
