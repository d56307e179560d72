/*
 * Tests TKvXMLDoc, which keeps sections of ordered name and value elements and saves them to, and
 * loads them from, XML under a root element. Lookups and updates match names without regard to
 * case but prefer an exact match. An update changes the first element of a name or adds one, and
 * names that are not XML names are dropped. Refused XML clears the document and sets an error.
 */
#include "TKvXMLDoc.h"

#include <gtest/gtest.h>

namespace {
QString tricky()
{
    // Mixes markup, an entity, both quote kinds, a CDATA end marker, tab, CR, LF, control
    // characters and edge spaces, each of which must come back as written.
    return QStringLiteral("<a href=\"x\">&amp; 'q' ]]> \t\r\n\x01\x1f 汉字 ");
}
} // namespace

TEST(TKvXMLDoc, KeepsOrderAndUpdatesTheFirstElementOfAName)
{
    TKvXMLDoc doc;
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_code"), QStringLiteral("1"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QStringLiteral("a1"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QStringLiteral("a2"));
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("100329"));
    // Section and field match without regard to case, so this overwrites the value just added;
    // ChildNodes keeps the first spelling, tr_code.
    doc.UpdateChildNodeText(QStringLiteral("HEAD"), QStringLiteral("TR_CODE"), QStringLiteral("100325"));
    // Only the first acno changes; a2 is kept.
    doc.UpdateChildNodeText(QStringLiteral("body"), QStringLiteral("acno"), QStringLiteral("a0"));

    const QList<TKvXMLDoc::Element> body = {{"org_code", "1"}, {"acno", "a0"}, {"acno", "a2"}};
    EXPECT_EQ(doc.ChildNodes(QStringLiteral("body")), body);
    EXPECT_EQ(doc.ChildNodes(QStringLiteral("head")), (QList<TKvXMLDoc::Element>{{"tr_code", "100325"}}));
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("Tr_Code")), u"100325");
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("missing")), u"");
    // A missing field or missing section gives empty text.
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("nosuch"), QStringLiteral("tr_code")), u"");
}

TEST(TKvXMLDoc, ExactNameWinsOverACaseVariant)
{
    TKvXMLDoc doc;
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("STAT"), QStringLiteral("upper"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("stat"), QStringLiteral("lower"));
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("stat")), u"lower");
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("STAT")), u"upper");
    // With no exact match, the first element that matches without regard to case is used.
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("Stat")), u"upper");
}

TEST(TKvXMLDoc, XmlRoundTripKeepsEveryValue)
{
    TKvXMLDoc doc;
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("req_no"), QStringLiteral("20240101"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("message"), tricky());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("blank"), QStringLiteral("   "));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("empty"), QString());
    // A section other than head and body survives the round trip too.
    doc.AppendChildNode(QStringLiteral("extra"), QStringLiteral("x"), QStringLiteral("1"));
    const QByteArray xml = doc.SaveToXml();
    // Output starts with the declaration and the root element, with head as its first section.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head>"));

    TKvXMLDoc back;
    QString error;
    ASSERT_TRUE(back.LoadFromXml(xml, &error)) << error.toStdString();
    for (const char *section : {"head", "body", "extra"})
        EXPECT_EQ(back.ChildNodes(QString::fromLatin1(section)), doc.ChildNodes(QString::fromLatin1(section)))
            << section;
}

TEST(TKvXMLDoc, NamesThatAreNotXmlNamesAreRefused)
{
    TKvXMLDoc doc;
    // None of these is an XML name, so each append is dropped, as is the update on a section named
    // with a space.
    for (const char *bad : {"", "a b", "1st", "a<b", "x:y", "-x", "a&b"})
        doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(bad), QStringLiteral("v"));
    doc.UpdateChildNodeText(QStringLiteral("bo dy"), QStringLiteral("a"), QStringLiteral("v"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("_ok-1.2"), QStringLiteral("v"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("名称"), QStringLiteral("v"));
    // Only _ok-1.2 and the non-ASCII name remain, and both load back unchanged.
    EXPECT_EQ(doc.ChildNodes(QStringLiteral("body")).size(), 2);
    TKvXMLDoc back;
    EXPECT_TRUE(back.LoadFromXml(doc.SaveToXml()));
    EXPECT_EQ(back.ChildNodes(QStringLiteral("body")), doc.ChildNodes(QStringLiteral("body")));
}

TEST(TKvXMLDoc, BadXmlLeavesTheDocumentEmpty)
{
    // Each case is malformed XML or breaks the expected shape, one root holding sections of
    // text-only elements, or has an unterminated attribute.
    const char *cases[] = {
        "",
        "not xml at all",
        "<root><head><tr_code>100329</tr_code></head><body>", // truncated
        "<root><head><tr_code>100329</tr_cod></head></root>", // mismatched tag
        "<root><body><a>x<b>nested</b></a></body></root>",    // value with an element
        "<root><body>stray<a>x</a></body></root>",            // text beside the values
        "<root><head/><head/></root>",                        // section twice
        "<root/><root/>",
        "<root><body><a x=\"1>v</a></body></root>",
    };
    for (const char *xml : cases) {
        TKvXMLDoc doc;
        // The leftover element shows that a failed load clears earlier contents.
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("left"), QStringLiteral("over"));
        QString error;
        EXPECT_FALSE(doc.LoadFromXml(QByteArray(xml), &error)) << xml;
        EXPECT_FALSE(error.isEmpty()) << xml;
        EXPECT_TRUE(doc.ChildNodes(QStringLiteral("body")).isEmpty()) << xml;
    }
}
