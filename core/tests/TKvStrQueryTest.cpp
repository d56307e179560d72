/*
 * Tests TKvStrQuery, a table of named fields and numbered rows, in two text forms. In the plain
 * form each row is one line with every value followed by a bar and no escapes, so a value holding
 * a bar is refused on save. The wire form escapes bars, backslashes and line breaks with a
 * backslash, so any value round trips. LoadFromWireUtf8 takes bytes and replaces ill-formed UTF-8
 * instead of failing. A failed load leaves no fields and no rows, and lookups that miss return
 * empty text.
 */
#include "TKvStrQuery.h"

#include <gtest/gtest.h>

namespace {
// Field names, then each row, joined as "name|name" / "v|v" for compact comparison.
QStringList dump(const TKvStrQuery &q)
{
    // Reads rows 1 to RecordCount through GetFieldValue, so name lookup is exercised too; with no
    // fields the result is one empty string, as nothing_at_all expects.
    QStringList out{q.FieldNames().join(u'|')};
    for (int r = 1; r <= q.RecordCount(); ++r) {
        QStringList row;
        for (const QString &f : q.FieldNames())
            row << q.GetFieldValue(f, r);
        out << row.join(u'|');
    }
    return out;
}

struct TextCase
{
    const char *name;
    const char *text;
    // Number of leading lines dropped before the header line.
    int skip;
    QStringList expected; // empty: the text must be refused
    const char *errorPart = "";
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}
} // namespace

class LoadFromString : public testing::TestWithParam<TextCase>
{
};

TEST_P(LoadFromString, ReadsOrRefuses)
{
    const TextCase &c = GetParam();
    TKvStrQuery q;
    // A table is loaded first so that a refused load must be shown to clear it.
    q.LoadFromString(QStringLiteral("x|\r\nleft over|\r\n")); // must not survive a failure
    QString error;
    // Every case passes 3 as the second argument; OtherFormatsAreRefused shows another value is
    // refused.
    const bool ok = q.LoadFromString(QString::fromUtf8(c.text), 3, c.skip, nullptr, &error);
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        EXPECT_EQ(q.FieldCount(), 0);
        EXPECT_EQ(q.RecordCount(), 0);
    } else {
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(dump(q), c.expected);
    }
}

// A trailing bar is optional, so "1|2" reads as two values, while "1|" against two fields reads as
// one value and is malformed. Blank lines are skipped, and error line numbers count from the first
// line of the text, header included. Field names clash without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFromString,
    testing::Values(TextCase{"crlf",
                             "acno|cur_code|acname|\r\n001|01|张三|\r\n002|14|李四|\r\n",
                             0,
                             {"acno|cur_code|acname", "001|01|张三", "002|14|李四"}},
                    TextCase{"lf_no_final_newline", "a|b|\n1|2|", 0, {"a|b", "1|2"}},
                    TextCase{"last_bar_left_out", "a|b|\n1|2\n3|4|", 0, {"a|b", "1|2", "3|4"}},
                    TextCase{"blank_lines_skipped", "\r\na|b|\r\n\r\n1|2|\r\n\r\n\r\n", 0, {"a|b", "1|2"}},
                    TextCase{"empty_values_and_blanks_kept", "a|b|c|\n| x ||\n", 0, {"a|b|c", "| x |"}},
                    TextCase{"backslash_is_literal", "a|\nC:\\tmp\\n|\n", 0, {"a", "C:\\tmp\\n"}},
                    TextCase{"header_only", "a|b|\r\n", 0, {"a|b"}}, TextCase{"nothing_at_all", "", 0, {""}},
                    TextCase{"skip_lines", "title\r\nsecond\r\na|\r\n1|\r\n", 2, {"a", "1"}},
                    TextCase{"skip_past_the_end", "a|\r\n", 3, {}, "missing header"},
                    TextCase{"fewer_fields", "a|b|c|\n1|2|3|\n1|2|\n", 0, {}, "malformed line 3"},
                    TextCase{"empty_last_value_needs_its_bar", "a|b|\n1|\n", 0, {}, "malformed line 2"},
                    TextCase{"more_fields", "a|b|\n1|2|3|\n", 0, {}, "malformed line 2"},
                    TextCase{"truncated_row", "a|b|c|\n1|2|3|\n4|5", 0, {}, "malformed line 3"},
                    TextCase{"empty_field_name", "a||b|\n1|2|3|\n", 0, {}, "empty field name"},
                    TextCase{"same_name_twice", "acno|ACNO|\n1|2|\n", 0, {}, "twice"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TKvStrQuery, OtherFormatsAreRefused)
{
    TKvStrQuery q;
    QString error;
    // Text that the other cases' argument would read is refused here, with an error set.
    EXPECT_FALSE(q.LoadFromString(QStringLiteral("a|\n1|\n"), 1, 0, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TKvStrQuery, RowsFromOneAndFieldsInAnyCase)
{
    TKvStrQuery q;
    ASSERT_TRUE(q.LoadFromString(QStringLiteral("TR_CODE|amt|\r\n100325|1.00|\r\n100329|2.00|\r\n")));
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("tr_code"), 1), u"100325");
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("AMT"), 2), u"2.00");
    // Row 0, rows past the end and unknown fields all give empty text.
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("tr_code"), 0), u"");
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("tr_code"), 3), u"");
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("missing"), 1), u"");
}

TEST(TKvStrQuery, UpdateAddsTheFieldAndIgnoresRowsOutsideTheSet)
{
    TKvStrQuery q;
    ASSERT_TRUE(q.LoadFromString(QStringLiteral("cur_code|\r\n01|\r\n14|\r\n")));
    // An update on an unknown field adds it with empty cells for other rows; writes to row 3 or
    // row 0 are dropped, and "never" is not added at all.
    q.UpdateFieldValue(QStringLiteral("cur_name"), 2, QStringLiteral("美元"));
    q.UpdateFieldValue(QStringLiteral("CUR_CODE"), 1, QStringLiteral("001"));
    q.UpdateFieldValue(QStringLiteral("cur_name"), 3, QStringLiteral("lost"));
    q.UpdateFieldValue(QStringLiteral("never"), 0, QStringLiteral("lost"));
    EXPECT_EQ(dump(q), (QStringList{"cur_code|cur_name", "001|", "14|美元"}));
}

TEST(TKvStrQuery, TextFormRoundTripsAndRefusesValuesThatBreakALine)
{
    TKvStrQuery q;
    ASSERT_TRUE(q.LoadFromString(QStringLiteral("a|b|\n甲| |\n|z|\n")));
    const QString text = q.SaveToString();
    // Saving writes CRLF ends, keeps blank and empty values, and reloads to the same table.
    EXPECT_EQ(text, u"a|b|\r\n甲| |\r\n|z|\r\n");
    TKvStrQuery back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_EQ(dump(back), dump(q));

    q.UpdateFieldValue(QStringLiteral("a"), 2, QStringLiteral("x|y"));
    QString out, error;
    // A bar inside a value would read back as an extra field, so saving refuses and names the row;
    // the QString overload returns empty text for the same failure.
    EXPECT_FALSE(q.SaveToString(out, &error));
    EXPECT_TRUE(error.contains(u"row 2")) << error.toStdString();
    EXPECT_TRUE(q.SaveToString().isEmpty());
}

TEST(TKvStrQuery, WireFormCarriesAnyValue)
{
    const QStringList values = {"a|b", "line1\r\nline2", "\\",  "ends with \\", "\\n is not a newline",
                                "",    "汉字|\n",        "|||", "\r",           "plain"};
    TKvStrQuery q;
    for (int r = 0; r < values.size(); ++r)
        q.Table().appendRow();
    for (int r = 0; r < values.size(); ++r) {
        // The field name holds a bar too, so the header line must be escaped as well.
        q.UpdateFieldValue(QStringLiteral("v|al"), r + 1, values[r]);
        q.UpdateFieldValue(QStringLiteral("n"), r + 1, QString::number(r));
    }
    const QString wire = q.SaveToWire();
    // Escaping removes every CR and line break from values, so ten rows plus the header give
    // exactly eleven newlines.
    EXPECT_FALSE(wire.contains(u'\r'));
    EXPECT_EQ(wire.count(u'\n'), values.size() + 1); // one line per row and the header
    TKvStrQuery back;
    QString error;
    ASSERT_TRUE(back.LoadFromWire(wire, &error)) << error.toStdString();
    ASSERT_EQ(back.FieldNames(), (QStringList{"v|al", "n"}));
    ASSERT_EQ(back.RecordCount(), values.size());
    for (int r = 0; r < values.size(); ++r)
        EXPECT_EQ(back.GetFieldValue(QStringLiteral("V|AL"), r + 1), values[r]) << r;
}

TEST(TKvStrQuery, WireFormAcceptsCrLfLineEnds)
{
    TKvStrQuery q;
    // A CRLF line end is accepted on reading, while the escape \r inside a line stands for a
    // carriage return in the value.
    ASSERT_TRUE(q.LoadFromWire(u"a|b|\r\nx\\|y|\\r|\r\n"));
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("a"), 1), u"x|y");
    EXPECT_EQ(q.GetFieldValue(QStringLiteral("b"), 1), u"\r");
}

TEST(TKvStrQuery, BadWireTextIsRefused)
{
    const struct
    {
        const char *text;
        const char *errorPart;
    } cases[] = {
        {"a|\n\\t|\n", "unknown escape"},   {"a|\nx\\", "backslash at the end"}, {"a|\nx\\\n", "backslash at the end"},
        {"a|\nx\ry|\n", "carriage return"}, {"a|b|\nx|\n", "malformed line 2"},  {"a|\\q|\n", "unknown escape"},
    };
    // Besides the escapes used in these tests (\|, \\, \r, \n), others such as \t and \q are
    // refused, even in the header. So are a backslash before the end of text or line, a bare CR
    // inside a line, and a row with too few values.
    for (const auto &c : cases) {
        TKvStrQuery q;
        QString error;
        EXPECT_FALSE(q.LoadFromWire(QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << c.text << ": " << error.toStdString();
        // A refused load leaves no fields.
        EXPECT_EQ(q.FieldCount(), 0);
    }
}

TEST(TKvStrQuery, WireFormFromUtf8DecodesEveryCharacterAndReplacesBrokenSequences)
{
    const QByteArray text = "name|\n"
                            "\xE8\x90\xBD\xE5\x9C\xB0|\n" // 落地
                            "\xF0\x9F\x98\x80\\|x|\n"     // U+1F600 and an escaped bar
                            "a\xFF"
                            "b|\n"         // a byte that starts nothing
                            "\xC0\xAF|\n"  // an overlong slash
                            "\xE8\x90|\n"; // a sequence cut short
    TKvStrQuery q;
    QString error;
    // Ill-formed sequences become U+FFFD and the load still succeeds; the escaped bar after the
    // four-byte character still decodes as a bar.
    ASSERT_TRUE(q.LoadFromWireUtf8(text, &error)) << error.toStdString();
    const QString name = QStringLiteral("name");
    EXPECT_EQ(q.GetFieldValue(name, 1), u"落地");
    EXPECT_EQ(q.GetFieldValue(name, 2), QString::fromUcs4(U"\U0001F600|x"));
    EXPECT_EQ(q.GetFieldValue(name, 3), u"a\uFFFDb");
    EXPECT_EQ(q.GetFieldValue(name, 4), u"\uFFFD\uFFFD");
    // The overlong pair and the cut-short sequence each give two replacement characters, one per
    // byte.
    EXPECT_EQ(q.GetFieldValue(name, 5), u"\uFFFD\uFFFD");
}
