// The rule data file: what the writer puts in it, what it refuses to write, and what the
// strict reader refuses and where it says the fault lies.
#include "KvRuleDataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The exact header the writer emits and the reader requires: fifteen column names, each followed
// by a bar (the last one too), then CRLF.
const QByteArray kHeader = "OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                           "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|\r\n";

// Builds a complete rule whose line is fixed apart from the operation flag and account number;
// AuthUserNo2 and AuthUserNo3 stay empty, which is written as the closing "|||".
KvRuleDataRow Rule(const QString &opFlag, const QString &acNo = QStringLiteral("ALL"))
{
    return {.OpFlag = opFlag,
            .LandingType = QStringLiteral("2"),
            .OrgCode = QStringLiteral("0101"),
            .VltCorpNo = QStringLiteral("10000001"),
            .AcNo = acNo,
            .CurCode = QStringLiteral("AL"),
            .TrCode = QStringLiteral("ALL"),
            .PayType = QStringLiteral("1"),
            .Amt = QStringLiteral("1234567.50"),
            .LandingOrgCode = QStringLiteral("0101"),
            .AuthMode = QStringLiteral("1"),
            .AuthNum = QStringLiteral("1"),
            .AuthUserNo1 = QStringLiteral("T101")};
}

// Decodes the expected bytes so they can be compared with writer.text(), which is a QString.
QString Text(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(KvRuleDataWriter, WritesTheHeaderAndOneLinePerRuleEachEndingWithCrLf)
{
    KvRuleDataWriter writer;
    // A new writer already holds the header but counts no records.
    EXPECT_EQ(writer.text(), Text(kHeader));
    EXPECT_EQ(writer.recordCount(), 0);

    // The expected lines below show the flags as written: OpAdd is "0", OpDelete "1" and OpChange
    // "2".
    KvRuleDataRow spaced = Rule(KvRuleData::OpChange, QStringLiteral(" 6222 0001 "));
    // Non-ASCII letters, tilde, DEL and tab are not among the refused units, so all of them must
    // pass through unchanged.
    spaced.VltCorpNo = QStringLiteral("1000全部0001~\x7f\t");
    spaced.AuthUserNo2 = QStringLiteral("T102");
    ASSERT_TRUE(writer.append(Rule(KvRuleData::OpAdd)));
    ASSERT_TRUE(writer.append(spaced));
    ASSERT_TRUE(writer.append(Rule(KvRuleData::OpDelete, QStringLiteral("全部"))));

    // The second expected line gives the non-ASCII part of VltCorpNo as raw UTF-8 bytes, while the
    // third line uses a QString literal, so both forms must match text().
    EXPECT_EQ(writer.recordCount(), 3);
    // Values stand as they are: blanks kept, empty teller codes leave their bars.
    EXPECT_EQ(writer.text(),
              Text(kHeader
                   + "0|2|0101|10000001|ALL|AL|ALL|1|1234567.50|0101|1|1|T101|||\r\n"
                     "2|2|0101|1000\xE5\x85\xA8\xE9\x83\xA8"
                     "0001~\x7f\t| 6222 0001 |AL|ALL|1|1234567.50|0101|1|1|T101|T102||\r\n")
                  + QStringLiteral("1|2|0101|10000001|全部|AL|ALL|1|1234567.50|0101|1|1|T101|||\r\n"));
}

TEST(KvRuleDataWriter, RefusesAValueThatWouldBreakTheLineAndNamesRuleAndField)
{
    const struct
    {
        const char *name;
        // A pointer to member, so each case can put its value into a different field of the same
        // row.
        QString KvRuleDataRow::*field;
        const char *value;
        // The 1-based column the fault must report: OP_FLAG is 1, VLT_CORP_NO 4, ACNO 5, AMT 9 and
        // AUTH_USERNO3 15.
        int column;
        const char *fieldName;
    } cases[] = {
        {"bar", &KvRuleDataRow::AcNo, "6222|0001", 5, "ACNO"},
        {"carriage_return", &KvRuleDataRow::OpFlag, "0\r", 1, "OP_FLAG"},
        {"line_feed", &KvRuleDataRow::AuthUserNo3, "T1\n01", 15, "AUTH_USERNO3"},
        // Long values are taken several units at a time: a fault at the end of the first
        // group, inside a later group, and in the part after the last whole group.
        {"bar_ending_a_group", &KvRuleDataRow::VltCorpNo, "100|0001", 4, "VLT_CORP_NO"},
        {"line_feed_in_a_later_group", &KvRuleDataRow::AcNo, "62220001\n0002", 5, "ACNO"},
        {"carriage_return_after_the_groups", &KvRuleDataRow::Amt, "12345678.5\r", 9, "AMT"},
    };
    // Each case starts a new writer holding one good rule, then offers a change row with one bad
    // field; in the long cases the bad unit sits at index 3, 8 and 10 of its value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KvRuleDataWriter writer;
        ASSERT_TRUE(writer.append(Rule(KvRuleData::OpAdd)));
        // A snapshot, so the check below can show that a refused row leaves nothing of itself
        // behind.
        const QString before = writer.text();
        KvRuleDataRow row = Rule(KvRuleData::OpChange);
        row.*c.field = QString::fromUtf8(c.value);

        KvRuleDataFault fault;
        EXPECT_FALSE(writer.append(row, &fault));
        EXPECT_EQ(fault.Line, 3); // the second rule, below the header
        EXPECT_EQ(fault.Field, c.column);
        EXPECT_EQ(fault.Message,
                  QStringLiteral("第2条规则的%1含有“|”、回车或换行，无法写入数据文件").arg(QLatin1String(c.fieldName)));
        // A refusal is all or nothing: the text and the count stay as they were after the first
        // rule.
        EXPECT_EQ(writer.text(), before);
        EXPECT_EQ(writer.recordCount(), 1);
    }
}

// Values are read several units at a time, short ones as overlapping words: every length and
// every place of one unit that is not plain ASCII, or may not stand in the file at all, gives
// the value's own UTF-8 or the refusal.
TEST(KvRuleDataWriter, WritesOrRefusesOneOddUnitAtAnyPlaceOfAValueOfAnyLength)
{
    // Ten units: the three that break a line, a control character, DEL, a blank, a tilde, a
    // Latin-1 letter, a CJK letter and U+FFFD. Together they cover one-, two- and three-byte
    // UTF-8.
    const char16_t odd[] = {u'|', u'\r', u'\n', u'\x1f', u'\x7f', u' ', u'~', u'\u00e9', u'\u4e2d', u'\xfffd'};
    // Lengths 1 to 20 give 210 positions, and each is tried with all ten units, for 2100 appends
    // in all.
    for (int n = 1; n <= 20; ++n) {
        for (int at = 0; at < n; ++at) {
            for (const char16_t unit : odd) {
                QString value(n, QLatin1Char('A'));
                value[at] = QChar(unit);
                SCOPED_TRACE(testing::Message() << "length " << n << ", unit " << int(unit) << " at " << at);
                KvRuleDataWriter writer;
                KvRuleDataFault fault;
                // Only a bar, CR or LF may not stand in a value; any other unit must be copied
                // verbatim.
                const bool refused = unit == u'|' || unit == u'\r' || unit == u'\n';
                EXPECT_EQ(writer.append(Rule(KvRuleData::OpAdd, value), &fault), !refused);
                // The value goes into the account number, so a refusal must point at column 5.
                if (refused)
                    EXPECT_EQ(fault.Field, 5);
                else
                    EXPECT_EQ(writer.text(),
                              Text(kHeader) + QStringLiteral("0|2|0101|10000001|") + value
                                  + QStringLiteral("|AL|ALL|1|1234567.50|0101|1|1|T101|||\r\n"));
            }
        }
    }
}

TEST(KvRuleDataWriter, SavesInOneGoInTheGivenEncodingReplacingAnOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("R0001.dat"));
    // A 4096-byte file is put there first, so a save that only overwrote the start of the file
    // would leave trailing x bytes and fail the comparison.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));
    old.close();

    KvRuleDataWriter writer;
    ASSERT_TRUE(writer.append(Rule(KvRuleData::OpAdd, QStringLiteral("全部"))));
    QString error;
    ASSERT_TRUE(writer.save(path, KvTextEncoding(), &error)) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // With a default KvTextEncoding the file is the byte order mark EF BB BF followed by the
    // text's UTF-8.
    EXPECT_EQ(saved.readAll(), QByteArray("\xEF\xBB\xBF") + writer.text().toUtf8());

    const QString folderGone = dir.filePath(QStringLiteral("missing/R0002.dat"));
    // Saving into a folder that does not exist fails, and the error names the file.
    EXPECT_FALSE(writer.save(folderGone, KvTextEncoding(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("R0002.dat"))) << error.toStdString();
}

TEST(KvRuleDataWriter, WritesAsItGoesTheSameBytesAsSavingAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString streamed = dir.filePath(QStringLiteral("R0003.dat"));
    const QString saved = dir.filePath(QStringLiteral("R0004.dat"));
    KvRuleDataWriter atOnce;
    KvRuleDataWriter asItGoes;
    QString error;
    // begin() opens the target before any row is given; each append() then feeds the file, and
    // finish() completes it.
    ASSERT_TRUE(asItGoes.begin(streamed, KvTextEncoding(), &error)) << error.toStdString();
    // Enough lines for several blocks, some with text beyond ASCII.
    for (int i = 0; i < 20000; ++i) {
        const KvRuleDataRow row = Rule(KvRuleData::OpAdd,
                                       i % 7 ? QStringLiteral("6222%1").arg(i) : QStringLiteral("全部"));
        ASSERT_TRUE(atOnce.append(row));
        ASSERT_TRUE(asItGoes.append(row));
    }
    ASSERT_TRUE(asItGoes.finish(&error)) << error.toStdString();
    ASSERT_TRUE(atOnce.save(saved, KvTextEncoding(), &error)) << error.toStdString();
    QFile a(streamed), b(saved);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // At over 1 MiB, the streamed output crosses many blocks and must still match save() byte for
    // byte.
    EXPECT_GT(bytes.size(), 1024 * 1024);
    EXPECT_TRUE(bytes == b.readAll());
    EXPECT_EQ(asItGoes.recordCount(), 20000);

    // Begun and given up (a value refused half-way): no partial file is left.
    const QString abandoned = dir.filePath(QStringLiteral("R0005.dat"));
    {
        // After 5000 accepted rows, a refused row followed by destruction without finish() must
        // leave no file at the path.
        KvRuleDataWriter writer;
        ASSERT_TRUE(writer.begin(abandoned, KvTextEncoding(), &error));
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(writer.append(Rule(KvRuleData::OpAdd)));
        EXPECT_FALSE(writer.append(Rule(KvRuleData::OpAdd, QStringLiteral("6222|0001"))));
    }
    EXPECT_FALSE(QFile::exists(abandoned));

    KvRuleDataWriter nowhere;
    // begin() fails at once when the folder is missing, and the error names the file.
    EXPECT_FALSE(nowhere.begin(dir.filePath(QStringLiteral("missing/R0006.dat")), KvTextEncoding(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("R0006.dat"))) << error.toStdString();
}

// Lines encoded ahead (as the rule list keeps them) and appended one by one or in runs of any
// length, long runs going to the file without a copy, give the bytes append() gives.
TEST(KvRuleDataWriter, LinesEncodedAheadWriteTheSameBytesInRunsOfAnyLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString direct = dir.filePath(QStringLiteral("R0007.dat"));
    const QString ahead = dir.filePath(QStringLiteral("R0008.dat"));
    KvRuleDataWriter byFields, byLines;
    QString error;
    ASSERT_TRUE(byFields.begin(direct, KvTextEncoding(), &error)) << error.toStdString();
    ASSERT_TRUE(byLines.begin(ahead, KvTextEncoding(), &error)) << error.toStdString();
    // Collects encoded lines until the run reaches its planned length, then passes the run and its
    // line count to appendLines().
    QByteArray run;
    int inRun = 0;
    // Short runs are copied, long ones (over half a block) go straight out: they alternate, so
    // straight writes come both with and without lines held before them.
    const int runLengths[] = {1, 3000, 3, 5000, 2, 1, 4000};
    int next = 0;
    for (int i = 0; i < 20000; ++i) {
        const KvRuleDataRow row = Rule(KvRuleData::OpAdd,
                                       i % 7 ? QStringLiteral("6222%1").arg(i) : QStringLiteral("全部"));
        ASSERT_TRUE(byFields.append(row));
        QByteArray line;
        // fieldsOf() gives the fields that encodeLine() takes; each encoded line ends a line, so a
        // run is always made of whole lines.
        ASSERT_TRUE(KvRuleDataWriter::encodeLine(KvRuleDataWriter::fieldsOf(row), line));
        run += line;
        if (++inRun == runLengths[next % std::size(runLengths)]) {
            ASSERT_TRUE(byLines.appendLines(run, inRun));
            run.clear();
            inRun = 0;
            ++next;
        }
    }
    // Flushes the rows that did not fill a planned run.
    if (inRun > 0) {
        ASSERT_TRUE(byLines.appendLines(run, inRun));
    }
    EXPECT_EQ(byLines.recordCount(), 20000);
    // Bytes that do not end a line are refused, and nothing of them is written.
    EXPECT_FALSE(byLines.appendLines("0|2|0101|"));
    // An empty view holds no line and is refused as well.
    EXPECT_FALSE(byLines.appendLines(QByteArrayView()));
    EXPECT_EQ(byLines.recordCount(), 20000);
    ASSERT_TRUE(byFields.finish(&error)) << error.toStdString();
    ASSERT_TRUE(byLines.finish(&error)) << error.toStdString();
    QFile a(direct), b(ahead);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_GT(bytes.size(), 1024 * 1024);
    EXPECT_TRUE(bytes == b.readAll());

    // A value that would break the line is not encoded: no line, and the field is named.
    KvRuleDataWriter::Fields bad;
    // encodeLine must report the same index the bad value was stored at, 6.
    bad[6] = u"300|001";
    // Starts non-empty to show that a refused encode clears its output.
    QByteArray line = "stale";
    int field = -1;
    EXPECT_FALSE(KvRuleDataWriter::encodeLine(bad, line, &field));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(field, 6);
}

TEST(KvRuleDataReader, ReadsWhatTheWriterWrites)
{
    KvRuleDataWriter writer;
    KvRuleDataRow changed = Rule(KvRuleData::OpChange, QStringLiteral("全部"));
    changed.AuthUserNo2 = QStringLiteral("T102");
    changed.AuthUserNo3 = QStringLiteral("T103");
    const QList<KvRuleDataRow> written = {Rule(KvRuleData::OpAdd), changed, Rule(KvRuleData::OpDelete)};
    for (const KvRuleDataRow &row : written)
        ASSERT_TRUE(writer.append(row));

    // With the byte order mark the host writes, and without one.
    for (const QByteArray &bytes : {KvTextEncoding().encodeWithPreamble(writer.text()), writer.text().toUtf8()}) {
        QList<KvRuleDataRow> rows;
        KvRuleDataFault fault;
        // The caller states both the field count and the record count, 3, and read checks the file
        // against both.
        ASSERT_TRUE(KvRuleData::read(bytes, KvRuleData::FieldCount, 3, rows, fault)) << fault.Message.toStdString();
        EXPECT_EQ(rows, written);
    }

    // rows starts full, so the check shows that read replaces its contents; a header with no lines
    // and a stated count of 0 is a valid file.
    QList<KvRuleDataRow> rows = written;
    KvRuleDataFault fault;
    EXPECT_TRUE(KvRuleData::read(kHeader, 15, 0, rows, fault));
    EXPECT_TRUE(rows.isEmpty());
}

TEST(KvRuleDataReader, RefusesAnythingButTheExactFormAndNamesTheFirstFault)
{
    // A valid line with the amount 0.00; each fault below is made by replacing one part of it.
    const QByteArray rule = "0|2|0101|10000001|ALL|AL|ALL|1|0.00|0101|1|1|T101|||\r\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
        // fieldCount and recordCount are what the caller states; line and field are where the
        // fault must be reported, and 0 means no particular line or field.
        int fieldCount;
        int recordCount;
        int line;
        int field;
    } cases[] = {
        {"field_count_stated_wrong", kHeader + rule, 14, 1, 0, 0},
        {"empty_file", "", 15, 0, 1, 0},
        {"header_name_differs", QByteArray(kHeader).replace("ACNO", "ACCNO") + rule, 15, 1, 1, 5},
        {"header_in_lower_case", kHeader.toLower() + rule, 15, 1, 1, 1},
        {"header_without_last_bar", QByteArray(kHeader).replace("NO3|\r\n", "NO3\r\n") + rule, 15, 1, 1, 15},
        {"header_ends_with_lf", QByteArray(kHeader).replace("\r\n", "\n") + rule, 15, 1, 1, 0},
        {"fourteen_fields", kHeader + rule + "0|2|0101|10000001|ALL|AL|ALL|1|0.00|0101|1|1|T101||\r\n", 15, 2, 3, 15},
        {"sixteen_fields", kHeader + "0|2|0101|10000001|ALL|AL|ALL|1|0.00|0101|1|1|T101||||\r\n", 15, 1, 2, 16},
        {"last_field_without_bar", kHeader + "0|2|0101|10000001|ALL|AL|ALL|1|0.00|0101|1|1|T101||T3\r\n", 15, 1, 2, 15},
        {"unknown_operation", kHeader + rule + QByteArray(rule).replace(0, 1, "3"), 15, 2, 3, 1},
        {"blank_line", kHeader + "\r\n" + rule, 15, 2, 2, 1},
        {"lf_line_end", kHeader + QByteArray(rule).replace("\r\n", "\n") + rule, 15, 2, 2, 0},
        {"carriage_return_in_a_value", kHeader + QByteArray(rule).replace("T101", "T1\r01"), 15, 1, 2, 0},
        {"last_line_without_line_end", kHeader + rule + rule.chopped(2), 15, 2, 3, 0},
        {"more_lines_than_stated", kHeader + rule + rule + rule, 15, 2, 4, 0},
        {"fewer_lines_than_stated", kHeader + rule, 15, 3, 3, 0},
        {"not_utf8", kHeader + rule + QByteArray(rule).replace("T101", "T\xC3\x28"), 15, 2, 3, 13},
        {"surrogate_in_utf8", kHeader + QByteArray(rule).replace("0101", "01\xED\xA0\x80"), 15, 1, 2, 3},
        {"right_to_left_override",
         kHeader
             + QByteArray(rule).replace("T101",
                                        "T1\xE2\x80\xAE"
                                        "01"),
         15, 1, 2, 13},
        {"isolate",
         kHeader + rule
             + QByteArray(rule).replace("ALL|AL",
                                        "\xE2\x81\xA6"
                                        "ALL|AL"),
         15, 2, 3, 5},
        {"line_separator", kHeader + QByteArray(rule).replace("0.00", "1\xE2\x80\xA8"), 15, 1, 2, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One row is put in first, so each refusal is seen to empty rows.
        QList<KvRuleDataRow> rows = {Rule(KvRuleData::OpAdd)};
        KvRuleDataFault fault;
        EXPECT_FALSE(KvRuleData::read(c.bytes, c.fieldCount, c.recordCount, rows, fault));
        EXPECT_EQ(fault.Line, c.line);
        EXPECT_EQ(fault.Field, c.field);
        EXPECT_FALSE(fault.Message.isEmpty());
        EXPECT_TRUE(rows.isEmpty());
    }
}

TEST(KvRuleDataReader, TheFaultMessageNamesLineAndField)
{
    // The rule line has only fourteen bars.
    const QByteArray bytes = kHeader + "0|2|0101|10000001|ALL|AL|ALL|1|0.00|0101|1|1|T101||\r\n";
    QList<KvRuleDataRow> rows;
    KvRuleDataFault fault;
    ASSERT_FALSE(KvRuleData::read(bytes, 15, 1, rows, fault));
    EXPECT_EQ(fault.Message, QStringLiteral("数据文件第2行第15个字段：应有15个字段，实有14个"));
}
