/*
 * Tests KvColumn, a column of text cells whose storage is measured by bytesUsed, and KvTable,
 * which keeps several such columns row-aligned under field names matched without regard to case.
 * The column tests check three things: edits to one cell leave the others intact, repeated
 * rewrites do not grow storage without bound, and a copy is unaffected by later writes on either
 * side. The table tests check name matching, and that inserting and removing rows applies to every
 * column, including one added after rows exist.
 */
#include "KvTable.h"

#include <gtest/gtest.h>

TEST(KvColumn, EditsKeepEveryOtherCell)
{
    KvColumn c;
    for (const char *v : {"a", "bb", "ccc"})
        c.append(QString::fromUtf8(v));
    c.set(1, u"longer than before");
    // After this insert the cells are head, a, longer..., ccc, so removing index 2 drops the
    // rewritten cell and index 2 then holds ccc.
    c.insert(0, u"head");
    c.remove(2);    // the former "bb"
    c.set(2, u"c"); // shorter: rewritten in place
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.value(0), u"head");
    EXPECT_EQ(c.value(1), u"a");
    EXPECT_EQ(c.value(2), u"c");
    // Growing to five adds empty cells, and at() past the end also yields empty text instead of
    // failing.
    c.resize(5);
    EXPECT_TRUE(c.at(4).isEmpty());
    EXPECT_TRUE(c.at(99).isEmpty());
}

TEST(KvColumn, RepeatedRewritesDoNotGrowTheBuffer)
{
    KvColumn c;
    c.append(u"keep");
    c.append(u"x");
    for (int i = 0; i < 5000; ++i)
        c.set(1, QString(20 + i % 7, QChar(u'a' + i % 26)));
    EXPECT_EQ(c.value(0), u"keep");
    EXPECT_EQ(c.value(1), QString(20 + 4999 % 7, QChar(u'a' + 4999 % 26)));
    // Five thousand rewrites of 20 to 26 characters would need far more than 1024 bytes if each
    // kept its own space, so this bound shows old space is reused or reclaimed.
    EXPECT_LT(c.bytesUsed(), 1024);
}

TEST(KvColumn, CopiesAreIndependentAfterAWrite)
{
    KvColumn a;
    a.append(u"one");
    a.append(u"two");
    KvColumn b = a;
    a.set(0, u"changed and longer");
    // The text passed to set is read from the same column it writes into, and the expectations
    // show it arrives intact.
    b.set(1, b.at(0)); // a cell's own text written to a sibling
    EXPECT_EQ(a.value(0), u"changed and longer");
    EXPECT_EQ(a.value(1), u"two");
    EXPECT_EQ(b.value(0), u"one");
    EXPECT_EQ(b.value(1), u"one");
}

TEST(KvTable, FieldNamesMatchWithoutRegardToCase)
{
    KvTable t;
    EXPECT_EQ(t.addField(QStringLiteral("TR_CODE")), 0);
    EXPECT_EQ(t.addField(QStringLiteral("Äpfel")), 1);
    // A differently cased name returns the existing index 0 instead of adding a field, so
    // fieldCount stays 2.
    EXPECT_EQ(t.addField(QStringLiteral("tr_code")), 0); // same field, not a second one
    EXPECT_EQ(t.fieldIndex(u"Tr_Code"), 0);
    // Case folding covers non-ASCII letters too.
    EXPECT_EQ(t.fieldIndex(u"äPFEL"), 1);
    EXPECT_EQ(t.fieldIndex(u"tr_cod"), -1);
    EXPECT_EQ(t.fieldCount(), 2);
}

TEST(KvTable, RowsStayAlignedAcrossColumns)
{
    KvTable t;
    t.addField(QStringLiteral("a"));
    for (int r = 0; r < 3; ++r)
        t.setCell(0, t.appendRow(), QString::number(r));
    const int b = t.addField(QStringLiteral("b")); // added late: empty cells for old rows
    t.setCell(b, 2, u"b2");
    // Trace: a holds 0,1,2 and b holds "","",b2; insertRow(1) gives 0,"",1,2 and "","","",b2;
    // removeRow(0) leaves "",1,2 and "","",b2, as checked below.
    t.insertRow(1);
    t.removeRow(0);
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.column(b).size(), 3);
    EXPECT_EQ(t.cell(0, 0), u"");
    EXPECT_EQ(t.cell(0, 1), u"1");
    EXPECT_EQ(t.cell(0, 2), u"2");
    EXPECT_EQ(t.cell(b, 2), u"b2");
}
