// Self-contained parts of the host library: captions, numbers, dictionaries, grids, column
// settings, the request head and data file delivery.
#include "KvDictionary.h"
#include "KvExchange.h"
#include "KvGridText.h"
#include "KvPrintedNames.h"
#include "KvPublic.h"
#include "KvScriptedHost.h"

#include "KvPnlPageCtl.h"
#include "TNextGrid.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// KvGetControlCaption returns a bound label's caption without a trailing full-width or ASCII
// colon. The required marker is left out, and a caption without a colon is kept whole. A plain
// QLineEdit takes its buddy QLabel's text, and null gives an empty string.
TEST(Captions, BoundLabelCaptionWithoutTrailingColon)
{
    struct Case
    {
        QString label;
        QString pattern;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("企业："), QStringLiteral("%s不能为空！"), QStringLiteral("企业不能为空！")},
        {QStringLiteral("机构："), QStringLiteral("所有%s"), QStringLiteral("所有机构")},
        {QStringLiteral("处理类型:"), QStringLiteral("请先选择%s！"), QStringLiteral("请先选择处理类型！")},
        {QStringLiteral("当交易金额大于等于(>=)"), QStringLiteral("%s"), QStringLiteral("当交易金额大于等于(>=)")},
    };
    for (const Case &c : cases) {
        QWidget form;
        auto *edit = new TRzEdit(&form);
        edit->setBoundLabelCaption(c.label);
        edit->setRequiredMarker(true); // the marker is not part of the caption
        // The caption replaces %s; e.g. the label ending in an ASCII colon yields the
        // request-to-choose text with the bare caption inside it.
        EXPECT_EQ(KvFormat(c.pattern, {KvGetControlCaption(edit)}), c.expected);
    }
    QWidget form;
    auto *plain = new QLineEdit(&form);
    auto *label = new QLabel(QStringLiteral("户名："), &form);
    label->setBuddy(plain);
    EXPECT_EQ(KvGetControlCaption(plain), QStringLiteral("户名"));
    EXPECT_EQ(KvGetControlCaption(nullptr), QString());
}

// Commas are dropped as thousands separators, surrounding spaces are trimmed and exponent form is
// read (1e3 gives 1000). Empty, non-numeric or partly numeric text gives 0, not a partial value,
// so 12abc gives 0.
TEST(Numbers, TextToFloat)
{
    const QPair<QString, double> cases[] = {{QStringLiteral("1234.5"), 1234.5},   {QStringLiteral("1,234.50"), 1234.5},
                                            {QStringLiteral(" -12.25 "), -12.25}, {QString(), 0},
                                            {QStringLiteral("abc"), 0},           {QStringLiteral("12abc"), 0},
                                            {QStringLiteral("1e3"), 1000}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(KvNumbericTextToFloat(c.first), c.second) << qPrintable(c.first);
}

// Placeholders are filled left to right: ResultInfo takes module name, serial number and status in
// that order. A pattern without placeholders is returned unchanged even when arguments are passed.
TEST(Format, ReplacesEachPlaceholderInOrder)
{
    EXPECT_EQ(KvFormat(KvText::ResultInfo, {QStringLiteral("M"), QStringLiteral("S1"), QStringLiteral("成功")}),
              QStringLiteral("M提交成功！\r\n\r\n流水号：S1，交易状态：成功"));
    EXPECT_EQ(KvFormat(QStringLiteral("加载窗体出错！"), {QStringLiteral("M")}), QStringLiteral("加载窗体出错！"));
}

// Clears the shared dictionary store and loads code list 2025 (codes 1 and 2), list 13 (code 9),
// one module name and two voucher function codes. Every test then starts from the same data.
class DictionaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvDictionary::clear();
        KvDictionary::setCodes(
            QStringLiteral("2025"),
            {{QStringLiteral("1"), QStringLiteral("同意")}, {QStringLiteral("2"), QStringLiteral("拒绝")}});
        KvDictionary::setCodes(QStringLiteral("13"), {{QStringLiteral("9"), QStringLiteral("交易成功")}});
        KvDictionary::setModuleName(QStringLiteral("542009"), QStringLiteral("对外支付落地限额设置"));
        KvDictionary::setVoucherFunctions({QStringLiteral("542009"), QStringLiteral("542009E")});
    }
};

// An unknown code in a known list returns the code itself (7 gives 7). Trade status 9 is found
// through list 13. KvIsNeedPrintVoucher matches whole function codes, so 542009E is listed but
// 542009S is not.
TEST_F(DictionaryTest, Lookups)
{
    EXPECT_EQ(KvGetPubCodeText(QStringLiteral("2025"), QStringLiteral("2")), QStringLiteral("拒绝"));
    EXPECT_EQ(KvGetPubCodeText(QStringLiteral("2025"), QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(KvGetTradeStatName(QStringLiteral("9")), QStringLiteral("交易成功"));
    EXPECT_EQ(KvGetModuleName(QStringLiteral("542009")), QStringLiteral("对外支付落地限额设置"));
    EXPECT_TRUE(KvIsNeedPrintVoucher(QStringLiteral("542009E")));
    EXPECT_FALSE(KvIsNeedPrintVoucher(QStringLiteral("542009S")));
}

// The combo is filled from its item key 2025, with names in Items and codes in Values in stored
// order. With show-all on, the all text is placed first with an empty value. An unknown list key
// fails with -1.
TEST_F(DictionaryTest, ComboFillWithAndWithoutTheAllEntry)
{
    TRzComboBox combo;
    combo.setItemKeyValue(QStringLiteral("2025"));
    EXPECT_EQ(KvFillPubCodeToComboBox(&combo), 0);
    EXPECT_EQ(combo.Items(), (QStringList{QStringLiteral("同意"), QStringLiteral("拒绝")}));
    EXPECT_EQ(combo.Values(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    combo.setItemShowAll(true);
    combo.setItemAllText(QStringLiteral("全部"));
    EXPECT_EQ(KvFillPubCodeToComboBox(&combo), 0);
    EXPECT_EQ(combo.Items().first(), QStringLiteral("全部"));
    EXPECT_EQ(combo.Values().first(), QString());
    EXPECT_EQ(KvFillPubCodeToComboBox(&combo, QStringLiteral("9999")), -1);
}

// Three columns: one with only a field name, one that also has key value 2025, and one with only a
// default value. The first shows the raw code, the second the dictionary name for it and the third
// its default. Paging then reloads only the rows of the chosen page.
TEST_F(DictionaryTest, GridColumnsResolveThroughTheStoreAndPagesTakeTheirRows)
{
    TNextGrid grid;
    auto *code = grid.AddColumn<TNxTextColumn>(QStringLiteral("colDealFlagCode"));
    code->setFieldName(QStringLiteral("DEAL_FLAG"));
    auto *name = grid.AddColumn<TNxTextColumn>(QStringLiteral("colDealFlagName"));
    name->setFieldName(QStringLiteral("DEAL_FLAG"));
    name->setFieldKeyValue(QStringLiteral("2025"));
    auto *mark = grid.AddColumn<TNxTextColumn>(QStringLiteral("colMark"));
    mark->setDefaultValue(QStringLiteral("-1"));
    TKvStrQuery query;
    QString text = QStringLiteral("serial_no|deal_flag|\r\n");
    // Row i gets deal_flag 1 when i is odd and 2 when even, so index 0 (S1) shows 1 and index 1
    // (S2) maps to the name of code 2.
    for (int i = 1; i <= 45; ++i)
        text += QStringLiteral("S%1|%2|\r\n").arg(i).arg(i % 2 ? 1 : 2);
    ASSERT_TRUE(query.LoadFromString(text));

    QString cause;
    ASSERT_EQ(KvDataQueryToDataGrid(query, &grid, true, true, cause), 0);
    ASSERT_EQ(grid.RowCount(), 45);
    EXPECT_EQ(grid.Cell(code, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.Cell(name, 1), QStringLiteral("拒绝"));
    EXPECT_EQ(grid.Cell(mark, 44), QStringLiteral("-1"));

    // Twenty rows a page over 45 records puts records 41 to 45 on page 3. The grid gets 5 rows,
    // and its first, record 41, is odd and so has flag 1.
    KvPnlPageCtl page;
    page.setShowCnt(20);
    page.SetTotalCnt(query.RecordCount());
    page.setCurrPage(3);
    ASSERT_EQ(KvGetDataQueryRecord(query, &grid, &page, cause), 0);
    ASSERT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cell(name, 0), QStringLiteral("同意")); // row 41
    // A null grid fails with -1, and text is overwritten with the load-grid error text.
    EXPECT_EQ(KvFillGridFromAnswer(query, nullptr, text, cause), -1);
    EXPECT_EQ(text, QStringLiteral("加载表格数据出错！"));
}

// Four columns with headers A, Hidden, B and C (mid(3) drops col), and colHidden marked
// always-hide. order() lists the settings in order and appends - to each invisible one.
class ColumnSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *n : {"colA", "colHidden", "colB", "colC"}) {
            auto *c = grid.AddColumn<TNxTextColumn>(QLatin1String(n));
            c->setHeader(QLatin1String(n).mid(3));
        }
        grid.setObjectName(QStringLiteral("grdList"));
        grid.ColumnByName(QStringLiteral("colHidden"))->setAlwaysHide(true);
    }
    QStringList order() const
    {
        QStringList names;
        for (const auto &s : KvGridColumnSettings(&grid))
            names << s.Name + (s.Visible ? QString() : QStringLiteral("-"));
        return names;
    }
    KvScriptedHost host;
    TNextGrid grid;
};

// The stored layout under Key/grdList lists colC (width 120), colHidden as visible, and colA
// hidden. After loading, the stored order comes first, colB is added as visible and colHidden is
// neither listed nor shown.
TEST_F(ColumnSettingsTest, AlwaysHideColumnsAreNeverOfferedNorShownByAStoredLayout)
{
    host.storedColumns.insert(QStringLiteral("Key/grdList"),
                              {{QStringLiteral("colC"), {}, true, 120, 0},
                               {QStringLiteral("colHidden"), {}, true, 50, 1},
                               {QStringLiteral("colA"), {}, false, 0, 2}});
    EXPECT_EQ(KvLoadGridColumnDefaultSet(QStringLiteral("Key"), QStringLiteral("grdList"), &grid), 0);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("colC"), QStringLiteral("colA-"), QStringLiteral("colB")}));
    EXPECT_FALSE(grid.ColumnByName(QStringLiteral("colHidden"))->Shown());
    EXPECT_EQ(grid.ColumnByName(QStringLiteral("colC"))->Width(), 120);

    // The editor makes every offered column visible. The default load already recorded one column
    // call, so index 1 is the editor run, and it offers no always-hide column.
    host.columnEditor = [](KvColumnSettings &s) {
        for (auto &c : s)
            c.Visible = true;
        return 0;
    };
    EXPECT_EQ(KvLoadGridColumnSet(QStringLiteral("Key"), QStringLiteral("grdList"), &grid), 0);
    ASSERT_EQ(host.columnCalls.size(), 2);
    QStringList offered;
    for (const auto &s : host.columnCalls[1].offered)
        offered << s.Name;
    EXPECT_EQ(offered, (QStringList{QStringLiteral("colC"), QStringLiteral("colA"), QStringLiteral("colB")}));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("colC"), QStringLiteral("colA"), QStringLiteral("colB")}));

    // A null editor stands for a cancelled dialog. The result is negative and the order from the
    // last accepted edit remains.
    host.columnEditor = nullptr; // cancelled: nothing changes
    EXPECT_LT(KvLoadGridColumnSet(QStringLiteral("Key"), QStringLiteral("grdList"), &grid), 0);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("colC"), QStringLiteral("colA"), QStringLiteral("colB")}));
}

// The single row holds v0 to v3 in column order. colHidden is index 1, so export and report rows
// carry v0, v2 and v3, while the voucher grid keeps all four column names.
TEST_F(ColumnSettingsTest, ExportAndReportTakeShownColumnsVouchersTakeAll)
{
    const int row = grid.AddRow();
    for (int c = 0; c < grid.ColumnCount(); ++c)
        grid.SetCell(c, row, QStringLiteral("v%1").arg(c));
    QString text, cause;
    EXPECT_EQ(KvExportDataGridToFile(&grid, text, cause), 0);
    EXPECT_EQ(KvPrintSimpleReport(TModuleInfo(), {}, &grid), 0);
    TTradeSerialInfo serial;
    EXPECT_EQ(KvPrintTradeVoucher(serial, {}, &grid, 0, text, cause), 0);
    const QList<QStringList> shown = {{QStringLiteral("v0"), QStringLiteral("v2"), QStringLiteral("v3")}};
    EXPECT_EQ(host.exports.at(0).Rows, shown);
    EXPECT_EQ(host.reports.at(0).grid.Rows, shown);
    EXPECT_EQ(host.vouchers.at(0).grid.ColumnNames.size(), 4);
    // A scripted export failure gives -1 and puts the failure's first part into text.
    host.failExport = qMakePair(QStringLiteral("导出失败"), QStringLiteral("disk"));
    EXPECT_EQ(KvExportDataGridToFile(&grid, text, cause), -1);
    EXPECT_EQ(text, QStringLiteral("导出失败"));
}

// After the refresh, read-only edits and combos take ClickFocus, so Tab goes from first straight
// to last. Once shown is editable again and the form is refreshed, Tab stops on it.
TEST(ReadOnly, TabPassesOverReadOnlyFieldsAndComesBackWhenTheyAreEditable)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new TRzEdit(&form);
    auto *shown = new TRzEdit(&form);
    auto *combo = new TRzComboBox(&form);
    auto *last = new TRzEdit(&form);
    for (QWidget *w : std::initializer_list<QWidget *>{first, shown, combo, last})
        layout->addWidget(w);
    shown->setReadOnly(true);
    combo->setReadOnly(true);
    KvRefreshFormControlReadOnly(&form, QColor(Qt::lightGray));
    form.show();
    // Key events only move focus in an active window, so the test waits for activation before
    // tabbing.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);
    EXPECT_EQ(shown->focusPolicy(), Qt::ClickFocus) << "a click still selects its text";

    shown->setReadOnly(false);
    KvRefreshFormControlReadOnly(&form, QColor(Qt::lightGray));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), shown);
}

// KvInternalNamesPrinted lists internal names that would reach paper, each tagged by where it
// appears: title, label, value or cell. Captions and values a user reads give nothing. An empty
// caption prints its key as the label, and identifier-like captions, values, cells and titles are
// reported.
TEST(PrintedNames, AnInternalNameOnPaperIsFoundWhereverItIsPrinted)
{
    QWidget screen;
    screen.setObjectName(QStringLiteral("frmTest"));
    auto *edit = new TRzEdit(&screen);
    edit->setObjectName(QStringLiteral("edtOrgan"));
    KvGridText grid;
    grid.Captions = {QStringLiteral("机构")};
    grid.Rows = {{QStringLiteral("上海分行")}};
    const struct
    {
        const char *name;
        TRepVariables variables;
        QStringList cells;
        QStringList found;
    } cases[] = {
        {"captions and values a user reads", {{"Amount", "1,000.00", "交易金额"}, {"Curr", "USD", "币种"}}, {}, {}},
        {"a key printed as its label", {{"OperType", "同意", ""}}, {}, {"label: OperType"}},
        {"a one-word key as its label", {{"Amount", "5.00", ""}}, {}, {"label: Amount"}},
        {"an identifier as a caption", {{"Organ", "x", "edtOrganNameLabel"}}, {}, {"label: edtOrganNameLabel"}},
        {"an object name as a value", {{"Organ", "edtOrgan", "机构"}}, {}, {"value: edtOrgan"}},
        {"a variable name in a cell", {}, {QStringLiteral("TradeName")}, {"cell: TradeName"}},
    };
    for (const auto &c : cases) {
        KvGridText printed = grid;
        // Extra cells are added as one more row after the grid's own data row.
        if (!c.cells.isEmpty())
            printed.Rows << c.cells;
        EXPECT_EQ(KvInternalNamesPrinted(QStringLiteral("报表"), c.variables, printed), c.found) << c.name;
    }
    EXPECT_EQ(KvInternalNamesPrinted(QStringLiteral("frmTest"), {}, grid), QStringList({"title: frmTest"}));
}

// KvInitXMLHead clears the body, copies the host's session fields into the head and fills req_no.
// A second call must give a different req_no.
TEST(Requests, HeadCarriesAFreshRequestNumberAndTheSessionFields)
{
    KvScriptedHost host;
    host.sessionHead = {{QStringLiteral("session"), QStringLiteral("T1")}};
    TKvXMLDoc doc;
    doc.AppendChildNode(KvSection::Body, QStringLiteral("stale"), QStringLiteral("x"));
    QString cause;
    ASSERT_EQ(KvInitXMLHead(doc, cause), 0);
    const QString first = doc.GetChildNodeText(KvSection::Head, QStringLiteral("req_no"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(doc.GetChildNodeText(KvSection::Head, QStringLiteral("session")), QStringLiteral("T1"));
    EXPECT_TRUE(doc.ChildNodes(KvSection::Body).isEmpty());
    ASSERT_EQ(KvInitXMLHead(doc, cause), 0);
    EXPECT_NE(doc.GetChildNodeText(KvSection::Head, QStringLiteral("req_no")), first);
}

// With file_flag 1, the file named in the body is read from the temp folder and sent along with
// the request. A parent-path name, an absolute path or a missing file fails with -1 and a text.
// Only the first case reaches the host, so exactly one request is recorded.
TEST(Requests, DataFileTravelsFromTheTempFolderAndUnsafeNamesAreRefused)
{
    KvScriptedHost host;
    QFile file(KvGetTempPath() + QStringLiteral("R1.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a|b|\r\n");
    file.close();
    struct Case
    {
        QString name;
        int result;
    };
    const Case cases[] = {{QStringLiteral("R1.dat"), 0},
                          {QStringLiteral("../R1.dat"), -1},
                          {QStringLiteral("/etc/passwd"), -1},
                          {QStringLiteral("missing.dat"), -1}};
    for (const Case &c : cases) {
        TKvXMLDoc doc;
        TKvStrQuery rows;
        QString text, cause;
        ASSERT_EQ(KvInitXMLHead(doc, cause), 0);
        doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), QStringLiteral("100321"));
        doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("file_flag"), QStringLiteral("1"));
        doc.AppendChildNode(KvSection::Body, QStringLiteral("file_name"), c.name);
        EXPECT_EQ(KvSubmitTrade(doc, rows, text, cause), c.result) << qPrintable(c.name);
        if (c.result < 0) {
            EXPECT_FALSE(text.isEmpty());
        }
    }
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests[0].fileFlag, QStringLiteral("1"));
    EXPECT_EQ(host.requests[0].fileName, QStringLiteral("R1.dat"));
    EXPECT_EQ(host.requests[0].fileData, QByteArray("a|b|\r\n"));
}

// After a 0 result, the head read back from doc has the answer's jnl_stat 9. Rows are loaded with
// the answer's fields, the lowercase name serial_no finds SERIAL_NO and index 2 returns the second
// row, S2.
TEST(Requests, AnswerReplacesTheDocumentAndFillsTheRows)
{
    KvScriptedHost host;
    host.queueAnswer(
        QStringLiteral("100329"),
        {.head = {{QStringLiteral("jnl_stat"), QStringLiteral("9")}},
         .fields = {QStringLiteral("SERIAL_NO"), QStringLiteral("AMT")},
         .rows = {{QStringLiteral("S1"), QStringLiteral("10.00")}, {QStringLiteral("S2"), QStringLiteral("20.00")}}});
    TKvXMLDoc doc;
    TKvStrQuery rows;
    QString text, cause;
    KvInitXMLHead(doc, cause);
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), QStringLiteral("100329"));
    ASSERT_EQ(KvSubmitTrade(doc, rows, text, cause), 0);
    EXPECT_EQ(doc.GetChildNodeText(KvSection::Head, QStringLiteral("jnl_stat")), QStringLiteral("9"));
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("serial_no"), 2), QStringLiteral("S2"));
}

// Scripted choices are used in order, with nullopt meaning cancelled. The cancelled organ choice
// returns a negative result and leaves the edit's code as it was. The company choice fills code,
// name, org and orgName, and once its single scripted choice is used up the next call is negative.
TEST(Selections, OrganAndCompanyChoicesReachTheCaller)
{
    KvScriptedHost host;
    host.organChoices = {KvOrganSelection{QStringLiteral("0101"), QStringLiteral("北京分行")}, std::nullopt};
    TRzButtonEdit edit;
    EXPECT_EQ(KvLoadOrganSelect(&edit, false, true), 0);
    EXPECT_EQ(edit.Code(), QStringLiteral("0101"));
    EXPECT_EQ(edit.text(), QStringLiteral("北京分行"));
    EXPECT_LT(KvLoadOrganSelect(&edit, false, true), 0); // cancelled: edit unchanged
    EXPECT_EQ(edit.Code(), QStringLiteral("0101"));

    host.corpChoices = {KvCorpSelection{
        QStringLiteral("C01"), QStringLiteral("甲公司"), QStringLiteral("0101"), QStringLiteral("北京分行"), {}}};
    QString code, name, org, orgName, extra;
    EXPECT_EQ(KvLoadCorprationSelect(code, name, org, orgName, extra, false, -1), 0);
    EXPECT_EQ(QStringList({code, name, org, orgName}),
              (QStringList{QStringLiteral("C01"), QStringLiteral("甲公司"), QStringLiteral("0101"),
                           QStringLiteral("北京分行")}));
    EXPECT_LT(KvLoadCorprationSelect(code, name, org, orgName, extra, false, -1), 0);
}
} // namespace
