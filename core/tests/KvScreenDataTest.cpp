// Screen data files as core reads them, and how a screen's controls compare with the request
// they came with: amounts as decimals, dates with or without separators, one-line memos, the
// chosen entry of a list, and the pending rows of the rule grid against the data file.
#include "KvFiles.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"
#include "KvScreenData.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Wraps control markup in the XML declaration and the form element named frmTest.
QByteArray Form(const QByteArray &controls)
{
    return "<?xml version=\"1.0\"?><form name=\"frmTest\">" + controls + "</form>";
}
} // namespace

TEST(KvScreenData, ReadsEveryKindOfControlAndWritesItBackTheSame)
{
    // One control of each kind: an edit whose text has escaped markup and a trailing newline, a
    // combo with its chosen index, code, text and item list, and a grid whose second row leaves
    // out colA.
    const QByteArray file = Form(
        "<control name=\"edtName\" kind=\"edit\"><text> a &lt;b&gt;\n</text></control>"
        "<control name=\"cbbType\" kind=\"combo\"><index>1</index><value>2</value><text>拒绝</text>"
        "<item code=\"1\">同意</item><item code=\"2\">拒绝</item></control>"
        "<control name=\"grdList\" kind=\"grid\"><row><cell col=\"colA\">1</cell><cell col=\"colB\"></cell></row>"
        "<row><cell col=\"colB\">x</cell></row></control>");
    KvScreenData screen;
    QString error;
    ASSERT_TRUE(KvScreenData::read(file, screen, &error)) << error.toStdString();
    EXPECT_EQ(screen.FormName, QStringLiteral("frmTest"));
    ASSERT_EQ(screen.Controls.size(), 3);
    // Entities are decoded, and the leading blank and the newline are kept, because the reader
    // does not trim.
    EXPECT_EQ(screen.control(u"edtName")->value(u"text"), QStringLiteral(" a <b>\n"));
    const KvScreenControl *combo = screen.control(u"cbbType");
    EXPECT_EQ(combo->value(u"value"), QStringLiteral("2"));
    EXPECT_EQ(combo->Items.at(1), qMakePair(QStringLiteral("2"), QStringLiteral("拒绝")));
    const KvScreenControl *grid = screen.control(u"grdList");
    bool present = true;
    // Grid columns are looked up by name through Columns instead of assuming their order.
    EXPECT_EQ(grid->cell(1, int(grid->Columns.indexOf(QStringLiteral("colB")))), QStringLiteral("x"));
    // A cell that a row leaves out reads as empty, with present set to false.
    EXPECT_TRUE(grid->cell(1, int(grid->Columns.indexOf(QStringLiteral("colA"))), &present).isEmpty());
    EXPECT_FALSE(present); // the row leaves it out: the grid's default stays

    // Writing every control back and reading the result must give equal values, items and rows, so
    // the writer and the reader agree.
    KvScreenDataWriter writer(screen.FormName);
    for (const KvScreenControl &control : screen.Controls)
        writer.control(control);
    KvScreenData again;
    ASSERT_TRUE(KvScreenData::read(writer.finish(), again));
    ASSERT_EQ(again.Controls.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.Controls[i].Values, screen.Controls[i].Values);
        EXPECT_EQ(again.Controls[i].Items, screen.Controls[i].Items);
        EXPECT_EQ(again.Controls[i].Rows, screen.Controls[i].Rows);
    }
}

// A file that says one thing twice would let what is checked and what is shown differ.
TEST(KvScreenData, RefusesAnythingButTheFormItWrites)
{
    const struct
    {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"not XML", "edtName=5"},
        {"another document", "<root/>"},
        {"cut short", Form("<control name=\"a\" kind=\"edit\"><text>1</text>").chopped(7)},
        {"a document type",
         "<!DOCTYPE form [<!ENTITY x \"1\">]><form><control name=\"a\" kind=\"edit\">"
         "<text>&x;</text></control></form>"},
        {"a NUL character", Form("<control name=\"a\" kind=\"edit\"><text>1&#0;2</text></control>")},
        {"text beside the controls", Form("<control name=\"a\" kind=\"edit\"><text>1</text></control>x")},
        {"a control without a kind", Form("<control name=\"a\"><text>1</text></control>")},
        {"a control twice",
         Form("<control name=\"a\" kind=\"edit\"><text>1</text></control>"
              "<control name=\"a\" kind=\"edit\"><text>2</text></control>")},
        {"a value twice", Form("<control name=\"a\" kind=\"edit\"><text>1</text><text>2</text></control>")},
        {"a cell twice in a row",
         Form("<control name=\"g\" kind=\"grid\"><row><cell col=\"c\">1</cell>"
              "<cell col=\"c\">2</cell></row></control>")},
        {"markup inside a value", Form("<control name=\"a\" kind=\"edit\"><text>1<b/></text></control>")},
        {"something else than a control", Form("<script/>")},
        {"a second form", Form("") + "<form/>"},
        {"more than a screen's data",
         Form("<control name=\"a\" kind=\"edit\"><text>" + QByteArray(KvFiles::MaxFormDataBytes, 'x')
              + "</text></control>")},
    };
    // Each case must fail with an error and leave Controls empty. The last case pads one value
    // with KvFiles::MaxFormDataBytes characters, so the whole file is over that limit.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KvScreenData screen;
        QString error;
        EXPECT_FALSE(KvScreenData::read(c.file, screen, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(screen.Controls.isEmpty());
    }
}

namespace {
// One field of each way of comparing.
const KvScreenContract &TestContract()
{
    // Built once on first use and shared by every case. Each of the five fields gives an
    // applied-data key, its control, the control's kind, the way to compare, and the label the
    // refusal uses, as in "金额 / amt".
    static const KvScreenContract contract{
        {QStringLiteral("999001")},
        QStringLiteral("frmTest"),
        {
            {QStringLiteral("amt"), QStringLiteral("edtAmount"), QStringLiteral("numeric"), KvScreenCompare::Amount,
             QStringLiteral("金额")},
            {QStringLiteral("acdt"), QStringLiteral("edtDate"), QStringLiteral("edit"), KvScreenCompare::Date,
             QStringLiteral("日期")},
            {QStringLiteral("message"), QStringLiteral("mmoComment"), QStringLiteral("memo"), KvScreenCompare::OneLine,
             QStringLiteral("意见")},
            {QStringLiteral("name"), QStringLiteral("edtName"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("名称")},
            {QStringLiteral("flag"), QStringLiteral("cbbFlag"), QStringLiteral("combo"), KvScreenCompare::Code,
             QStringLiteral("类型")},
        },
        std::nullopt,
    };
    return contract;
}

// The transaction's applied values, against which every case compares its screen.
const QHash<QString, QString> kApplied = {
    {"amt", "1234.50"}, {"acdt", "20240315"}, {"message", "同意付款"}, {"name", "华东贸易"}, {"flag", "1"}};

// The screen of kApplied as the screen writes it, with one control's values replaced.
QByteArray Shown(const QString &control = {}, const QList<QPair<QString, QString>> &values = {},
                 const QList<QPair<QString, QString>> &items = {})
{
    KvScreenData screen;
    // screenFor builds a screen file from the contract and the applied values; reading it and
    // writing it again gives the file as the writer would produce it.
    EXPECT_TRUE(KvScreenData::read(KvScreenCheck::screenFor(TestContract(), kApplied), screen));
    KvScreenDataWriter writer(screen.FormName);
    for (KvScreenControl c : screen.Controls) {
        if (c.Name == control) {
            c.Values = values;
            // Items are replaced only when some are given, so a case that changes only values
            // keeps the built list.
            if (!items.isEmpty())
                c.Items = items;
        }
        writer.control(c);
    }
    return writer.finish();
}

QString Compared(const QByteArray &file)
{
    KvScreenData screen;
    EXPECT_TRUE(KvScreenData::read(file, screen));
    const auto mismatch = KvScreenCheck::compare(TestContract(), screen, kApplied);
    // Joins the short refusal and the detail with " / " so one string checks both; an empty result
    // means the screen agrees.
    return mismatch ? KvScreenCheck::refusal(*mismatch) + QStringLiteral(" / ") + KvScreenCheck::detail(*mismatch)
                    : QString();
}
} // namespace

TEST(KvScreenCheck, ComparesEachFieldAsItsScreenSendsIt)
{
    using V = QList<QPair<QString, QString>>;
    // When the shown date parses, it is quoted as eight digits (2024-03-16 becomes 20240316); when
    // it does not, as with 2024-02-30, it is quoted as typed.
    const QString dateDiffers = QStringLiteral("界面数据与交易数据不一致：日期 / acdt：界面为“%1”，交易为“20240315”");
    const struct
    {
        const char *what;
        QByteArray file;
        QString refusal; // empty: they agree
    } cases[] = {
        {"as built", Shown(), {}},
        {"an amount of fewer decimals", Shown("edtAmount", {{"value", "1234.5"}, {"blank", "0"}}), {}},
        {"an amount rounded to the cent as sent", Shown("edtAmount", {{"value", "1234.499"}, {"blank", "0"}}), {}},
        {"another amount", Shown("edtAmount", {{"value", "1234.51"}, {"blank", "0"}}),
         "界面数据与交易数据不一致：金额 / amt：界面为“1234.51”，交易为“1234.50”"},
        {"a blank amount", Shown("edtAmount", {{"value", "1234.5"}, {"blank", "1"}}),
         "界面数据与交易数据不一致：金额 / amt：界面为“”，交易为“1234.50”"},
        {"an amount that is no number", Shown("edtAmount", {{"value", "12x"}, {"blank", "0"}}),
         "界面数据与交易数据不一致：金额 / amt：界面为“12x”，交易为“1234.50”"},
        {"a date with slashes", Shown("edtDate", {{"text", "2024/03/15"}}), {}},
        {"a date as sent", Shown("edtDate", {{"text", " 20240315 "}}), {}},
        {"another date", Shown("edtDate", {{"text", "2024-03-16"}}), dateDiffers.arg("20240316")},
        {"no date at all", Shown("edtDate", {{"text", "2024-02-30"}}), dateDiffers.arg("2024-02-30")},
        {"a comment over lines", Shown("mmoComment", {{"text", " 同意\r\n付款\n"}}), {}},
        {"another comment", Shown("mmoComment", {{"text", "同意 付款"}}),
         "界面数据与交易数据不一致：意见 / message：界面为“同意 付款”，交易为“同意付款”"},
        {"a name with blanks around", Shown("edtName", {{"text", " 华东贸易 "}}), {}},
        {"a name with blanks within", Shown("edtName", {{"text", "华东 贸易"}}),
         "界面数据与交易数据不一致：名称 / name：界面为“华东 贸易”，交易为“华东贸易”"},
        {"a name shown in a memo",
         Shown("edtName", {{"text", "华东贸易"}}, {})
             .replace("name=\"edtName\" kind=\"edit\"", "name=\"edtName\" kind=\"memo\""),
         "界面数据与交易数据不一致：名称 / name：界面为“（memo控件）”，交易为“华东贸易”"},
        {"the chosen entry's code",
         Shown("cbbFlag", {{"index", "1"}, {"value", "1"}}, V{{"2", "拒绝"}, {"1", "同意"}}),
         {}},
        {"a code that is not the chosen entry's",
         Shown("cbbFlag", {{"index", "0"}, {"value", "1"}}, V{{"2", "拒绝"}, {"1", "同意"}}),
         "界面数据与交易数据不一致：类型 / flag：界面为“（所选项与代码不符）”，交易为“1”"},
        {"another screen", Shown().replace("frmTest", "frmOther"),
         "界面数据与交易数据不一致：界面 / form：界面为“frmOther”，交易为“frmTest”"},
        {"a control missing", Shown().replace("cbbFlag", "cbbOther"),
         "界面数据与交易数据不一致：类型 / flag：界面为“（无）”，交易为“1”"},
    };
    // Amounts compare as decimals at the cent, so 1234.5 and 1234.499 both agree with 1234.50,
    // while 1234.51 does not. A blank flag of 1 shows an empty amount, and 12x is quoted as it
    // stands. Text drops outer blanks, and a one-line memo also drops line breaks, but inner
    // blanks still differ. A combo agrees only when the entry at its chosen index has the reported
    // code. A control of another kind, another form or a missing control each get their own
    // placeholder.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Compared(c.file), c.refusal);
    }
}

namespace {
// A data-file line with every field filled; only the operation and the amount vary between cases.
KvRuleDataRow Line(const QString &op, const QString &amt = QStringLiteral("100.00"))
{
    return {op, "1", "0101", "ALL", "ALL", "AL", "ALL", "0", amt, "0101", "1", "1", "T101", "", ""};
}

// A row of the rule list's grid: its mark, the cells of a line, and the start amount shown.
QString Row(int mark, const QString &corp, const QString &acno, const QString &amount, const QString &shown)
{
    // Column names come from the rule contract's grid, so the cells follow its column order.
    const std::array<QString, KvRuleData::FieldCount> &columns = KvRuleContract::screen().RuleGrid->Columns;
    const QStringList values = {
        QString::number(mark), "1", "0101", corp, acno, "全部", "全部", "0", amount, "0101", "1", "1", "T101", "", ""};
    QString row = QStringLiteral("<row>");
    for (int i = 0; i < KvRuleData::FieldCount; ++i)
        row += QStringLiteral("<cell col=\"%1\">%2</cell>").arg(columns[i], values[i]);
    // The shown start amount sits in a column outside the fifteen rule fields and is checked
    // against the line's amount in its own right.
    return row + QStringLiteral("<cell col=\"colStartAmount\">%1</cell></row>").arg(shown);
}

QString ComparedRules(const QStringList &rows, const QList<KvRuleDataRow> &lines)
{
    // Builds the rule list form with only its grid; compare gets no applied values, only the data
    // file's lines.
    const QString file = QStringLiteral("<form name=\"frmFallAuditingRoleSetList\"><control name=\"grdList\" "
                                        "kind=\"grid\">%1</control></form>")
                             .arg(rows.join(QString()));
    KvScreenData screen;
    EXPECT_TRUE(KvScreenData::read(file.toUtf8(), screen));
    const auto mismatch = KvScreenCheck::compare(KvRuleContract::screen(), screen, {}, lines);
    return mismatch ? KvScreenCheck::refusal(*mismatch) : QString();
}
} // namespace

// The pending rows, in grid order, are the data file's lines, written as the rule list writes
// them: "所有企业" and "全部" as the stored "ALL" and "AL", amounts as decimals.
TEST(KvScreenCheck, ThePendingRowsOfTheRuleGridAreTheDataFilesLines)
{
    using namespace KvRuleContract;
    // An added row with 所有企业, 全部 and 100, which must match Line("0") once these read as ALL, ALL
    // and 100.00.
    const QString added = Row(Mark::Added, "所有企业", "全部", "100", "100.00");
    const struct
    {
        const char *what;
        QStringList rows;
        QList<KvRuleDataRow> lines;
        QString refusal;
    } cases[] = {
        {"unchanged rows between",
         {Row(Mark::Unchanged, "ALL", "ALL", "5.00", "5.00"), added,
          Row(Mark::Deleted, "全部", "ALL", "100.00", "100.00")},
         {Line("0"), Line("1")},
         {}},
        {"an op flag", {added}, {Line("2")}, "界面数据与交易数据不一致：第1条待提交规则的操作"},
        {"a row the file lacks", {added, added}, {Line("0")}, "界面数据与交易数据不一致：第2条待提交规则"},
        {"a line the grid lacks", {added}, {Line("0"), Line("1")}, "界面数据与交易数据不一致：数据文件第3行"},
        {"another start amount",
         {added},
         {Line("0", "1000.00")},
         "界面数据与交易数据不一致：第1条待提交规则的起始金额"},
        {"a start amount shown otherwise",
         {Row(Mark::Added, "ALL", "ALL", "100.00", "1,000.00")},
         {Line("0")},
         "界面数据与交易数据不一致：第1条待提交规则的起始金额"},
        {"no start amount shown for one applied",
         {Row(Mark::Added, "ALL", "ALL", "100.00", "")},
         {Line("0")},
         "界面数据与交易数据不一致：第1条待提交规则的起始金额"},
        {"no start amount, none applied", {Row(Mark::Added, "ALL", "ALL", "0.00", "")}, {Line("0", "0.00")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComparedRules(c.rows, c.lines), c.refusal);
    }
}
