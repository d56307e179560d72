/*
 * Tests KvWire, which encodes KvRequest and KvAnswer objects to XML bytes and decodes them back.
 * Both carry a TKvXMLDoc of head and body values and an optional named file; answers add a
 * TKvStrQuery of rows and requests add form data. Round trips check that values, rows and binary
 * file content come back unchanged. Other tests feed hand-written or altered bytes to check three
 * things: different XML spellings of rows read the same, and malformed documents, excess elements
 * and any U+0000 are refused. A refused decode returns false and writes an error; the tests check
 * it leaves no stale rows, file data or file name.
 */
#include "KvWire.h"

#include <gtest/gtest.h>

namespace {
// Builds an answer that fills every part: head codes, a body value with XML special characters,
// rows whose second value holds an escaped bar, escape sequences and a CDATA end marker, and
// binary file content.
KvAnswer sampleAnswer()
{
    KvAnswer a;
    a.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), QStringLiteral("0000"));
    a.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat"), QStringLiteral("9"));
    a.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"), QStringLiteral("000123"));
    a.doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("old_stat"), QStringLiteral("<&>"));
    // EXPECT here makes a bad row literal fail whichever test calls this, instead of passing with
    // empty rows.
    EXPECT_TRUE(a.rows.LoadFromWire(u"SERIAL_NO|MESSAGE|\n1|同意|\n2|a\\|b & <c>\\r\\n]]>|\n"));
    a.fileName = QStringLiteral("20240101.dat");
    // The explicit length of 10 keeps the leading NUL and the bytes after it, which a plain C
    // string would cut off.
    a.fileData = QByteArray("\0\x01\xff binary", 10);
    return a;
}

// Takes its bytes by value, so the caller's copy stays unchanged. QByteArray::replace changes
// every occurrence, so replacing "answer>" renames both the start and end tag.
QByteArray replaced(QByteArray bytes, const char *from, const char *to)
{
    return bytes.replace(from, to);
}

// The bytes of a literal, NULs included.
template <qsizetype N>
QByteArray bytesOf(const char (&literal)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps embedded NULs and drops only the
    // terminator.
    return QByteArray(literal, N - 1);
}
} // namespace

TEST(KvWire, RequestRoundTrip)
{
    KvRequest r;
    r.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("100321"));
    for (const char *name : {"org_serial_no", "org_tr_acdt", "flow_no", "order_no", "order_subno"})
        r.doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), QStringLiteral("v<%1>").arg(name));
    r.fileName = QStringLiteral("rules.txt");
    r.fileData = "a|b|\r\n";
    // Three hundred copies of one non-ASCII byte check that form data is carried byte for byte,
    // not as text.
    r.formData = QByteArray(300, '\x8b');

    KvRequest back;
    QString error;
    ASSERT_TRUE(KvWire::decodeRequest(KvWire::encodeRequest(r), back, &error)) << error.toStdString();
    EXPECT_EQ(back.doc.ChildNodes(QStringLiteral("head")), r.doc.ChildNodes(QStringLiteral("head")));
    EXPECT_EQ(back.doc.ChildNodes(QStringLiteral("body")), r.doc.ChildNodes(QStringLiteral("body")));
    EXPECT_EQ(back.fileName, r.fileName);
    EXPECT_EQ(back.fileData, r.fileData);
    EXPECT_EQ(back.formData, r.formData);

    // Decoding into the same back as before checks that a request with only a head clears the file
    // name, form data and body left from the previous decode.
    KvRequest bare;
    bare.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("100329"));
    ASSERT_TRUE(KvWire::decodeRequest(KvWire::encodeRequest(bare), back, &error)) << error.toStdString();
    EXPECT_TRUE(back.fileName.isEmpty());
    EXPECT_TRUE(back.formData.isEmpty());
    EXPECT_TRUE(back.doc.ChildNodes(QStringLiteral("body")).isEmpty());
}

TEST(KvWire, AnswerRoundTrip)
{
    const KvAnswer a = sampleAnswer();
    KvAnswer back;
    QString error;
    ASSERT_TRUE(KvWire::decodeAnswer(KvWire::encodeAnswer(a), back, &error)) << error.toStdString();
    // ok() is true for this ret_code of 0000, and false for 1001 in the refusal test.
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(back.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no")), u"000123");
    EXPECT_EQ(back.doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("old_stat")), u"<&>");
    // Comparing the wire text checks field names and every row value at once.
    EXPECT_EQ(back.rows.SaveToWire(), a.rows.SaveToWire());
    // The literal's wire escapes are undone here: the escaped bar becomes a bar and the escaped r
    // and n become CR and LF. The lowercase field name still finds MESSAGE.
    EXPECT_EQ(back.rows.GetFieldValue(QStringLiteral("message"), 2), u"a|b & <c>\r\n]]>");
    EXPECT_EQ(back.fileName, a.fileName);
    EXPECT_EQ(back.fileData, a.fileData);
}

TEST(KvWire, RowsReadTheSameWhateverTheirXmlSpelling)
{
    const char *head = "<answer><head><ret_code>0000</ret_code></head><body/>";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as_we_write_them", QByteArray(head) + "<rows>a|b|\n1|x&amp;y&#1;|\n</rows></answer>"},
        {"cdata", QByteArray(head) + "<rows><![CDATA[a|b|\n1|x&y\x01|\n]]></rows></answer>"},
        {"separators_as_references", QByteArray(head) + "<rows>a&#124;b&#x7c;&#10;1|x&#38;y&#1;|&#10;</rows></answer>"},
        {"crlf", QByteArray(head) + "<rows>a|b|\r\n1|x&amp;y&#1;|\r\n</rows></answer>"},
        {"decoy_in_a_comment",
         "<answer><head><!-- <rows></rows> --><ret_code>0000</ret_code></head><body/>"
         "<rows>a|b|\n1|x&amp;y&#1;|\n</rows></answer>"},
    };
    // Each case spells the header a|b and one row with x&y plus U+0001 differently: entity
    // references, CDATA, character references for bar and newline, CRLF ends, and a decoy rows
    // element inside a comment that must not be taken for the real one.
    for (const auto &c : cases) {
        KvAnswer answer;
        QString error;
        ASSERT_TRUE(KvWire::decodeAnswer(c.bytes, answer, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(answer.rows.FieldNames(), (QStringList{"a", "b"})) << c.name;
        ASSERT_EQ(answer.rows.RecordCount(), 1) << c.name;
        // Row numbers start at 1.
        EXPECT_EQ(answer.rows.GetFieldValue(QStringLiteral("b"), 1), u"x&y\x01") << c.name;
    }
}

TEST(KvWire, RefusalsAndFailuresCarryTheirTexts)
{
    KvAnswer refused;
    refused.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), QStringLiteral("1001"));
    refused.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_msg"), QStringLiteral("无权操作"));
    refused.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_cause"), QStringLiteral("company"));
    KvAnswer back;
    // A null error pointer is accepted when the caller does not need the text.
    ASSERT_TRUE(KvWire::decodeAnswer(KvWire::encodeAnswer(refused), back, nullptr));
    EXPECT_FALSE(back.ok());
    // For a refused answer, errorText and errorCause return the ret_msg and ret_cause that were
    // sent.
    EXPECT_EQ(back.errorText(), u"无权操作");
    EXPECT_EQ(back.errorCause(), u"company");

    // failure builds an answer with no reply behind it, readable through the same ok, errorText
    // and errorCause as a decoded one.
    const KvAnswer failed = KvAnswer::failure(QStringLiteral("no server"), QStringLiteral("refused"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.errorText(), u"no server");
    EXPECT_EQ(failed.errorCause(), u"refused");
}

TEST(KvWire, BadAnswersAreRefusedWithAClearError)
{
    const QByteArray good = KvWire::encodeAnswer(sampleAnswer());
    // Most cases alter the encoder's own output, so one change alone causes the refusal. For
    // example, wrong_root renames both tags, and unsafe_file_name puts a path where a bare name
    // stands.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *errorPart;
    } cases[] = {
        {"empty", QByteArray(), "empty"},
        {"not_xml", "HTTP/1.1 502 Bad Gateway", "malformed"},
        {"truncated", good.left(good.size() / 2), "malformed"},
        {"cut_before_end_tag", good.left(good.size() - 3), "malformed"},
        {"wrong_root", replaced(good, "answer>", "request>"), "expected <answer>"},
        {"no_head", "<answer><body/></answer>", "no <head>"},
        {"no_body", "<answer><head><ret_code>0000</ret_code></head></answer>", "no <body>"},
        {"no_ret_code", "<answer><head><ret_msg>x</ret_msg></head><body/></answer>", "ret_code"},
        {"head_twice", "<answer><head><ret_code>0</ret_code></head><head/><body/></answer>", "twice"},
        {"nested_value", "<answer><head><ret_code><a/></ret_code></head><body/></answer>", "element"},
        {"unknown_part", replaced(good, "<body>", "<extra/><body>"), "unexpected element <extra>"},
        {"bad_base64", replaced(good, "name=\"20240101.dat\">", "name=\"20240101.dat\">!!"), "base64"},
        {"unsafe_file_name", replaced(good, "20240101.dat", "../../etc/passwd"), "bare file name"},
        {"file_without_name", replaced(good, "name=\"20240101.dat\"", ""), "no name"},
        {"bad_rows", replaced(good, "SERIAL_NO|", "SERIAL_NO|EXTRA|"), "malformed line 2"},
        {"bad_escape_in_rows", replaced(good, "\\r", "\\x"), "unknown escape"},
    };
    for (const auto &c : cases) {
        // Each case starts from a full sampleAnswer, so a failed decode is shown to clear rows and
        // file data, not just leave an empty answer empty.
        KvAnswer answer = sampleAnswer();
        QString error;
        EXPECT_FALSE(KvWire::decodeAnswer(c.bytes, answer, &error)) << c.name;
        // Only a fragment of the error is matched, so wording may change as long as it names the
        // fault.
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.errorPart))) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(answer.ok()) << c.name;
        // The returned error and the answer's errorText are the same string.
        EXPECT_EQ(answer.errorText(), error) << c.name;
        EXPECT_EQ(answer.rows.RecordCount(), 0) << c.name;
        EXPECT_TRUE(answer.fileData.isEmpty()) << c.name;
    }
}

TEST(KvWire, BadRequestsAreRefused)
{
    const char *cases[] = {
        "<answer><head/><body/></answer>",
        "<request><head/></request>",
        "<request><head/><body/><formdata>%%%</formdata></request>",
        "<request><head/><body/><file name=\"C:evil.dat\">AAAA</file></request>",
        "<request><head/><body/>",
    };
    // The cases are a wrong root, a missing body, undecodable form data, a file name with a drive
    // prefix and a truncated document. Each is refused with a "bad request: " error, and the stale
    // file name set beforehand must be cleared.
    for (const char *bytes : cases) {
        KvRequest r;
        r.fileName = QStringLiteral("stale");
        QString error;
        EXPECT_FALSE(KvWire::decodeRequest(QByteArray(bytes), r, &error)) << bytes;
        EXPECT_TRUE(error.startsWith(u"bad request: ")) << bytes;
        EXPECT_TRUE(r.fileName.isEmpty()) << bytes;
    }
}

// A request of a few fields passes; one of more elements than any request holds is refused
// before it is parsed, however small each element is.
TEST(KvWire, ARequestOfTooManyElementsIsRefused)
{
    KvRequest many;
    many.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("900000"));
    for (int i = 0; i < 5000; ++i)
        many.doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("f"), QString::number(i));
    KvRequest back;
    QString error;
    // Five thousand body values plus the head are accepted, so that many elements stays within
    // KvWire::MaxRequestElements.
    EXPECT_TRUE(KvWire::decodeRequest(KvWire::encodeRequest(many), back, &error)) << error.toStdString();
    EXPECT_EQ(back.doc.ChildNodes(QStringLiteral("body")).size(), 5000);

    const QByteArray tiny = "<request><head/><body>" + QByteArray("<a/>").repeated(2000000) + "</body></request>";
    const QByteArray more = KvWire::encodeRequest(many).replace(
        QByteArrayLiteral("</body>"), QByteArray(QByteArray("<f>x</f>").repeated(6000) + "</body>"));
    // more adds 6000 further elements, and tiny holds two million empty ones, so the limit counts
    // elements whatever their size.
    for (const QByteArray &bytes : {more, tiny}) {
        EXPECT_FALSE(KvWire::decodeRequest(bytes, back, &error));
        // The whole error is compared, so the limit check runs before any other fault in these
        // documents could be reported.
        EXPECT_EQ(error, QStringLiteral("bad request: more than %1 elements").arg(KvWire::MaxRequestElements));
    }
}

// No value can hold U+0000 (the encoder writes it as U+FFFD), so a document that spells one
// out is refused as a whole, wherever it stands and however it is written; never cut short or
// kept.
TEST(KvWire, ANulIsRefusedWhereverAndHoweverItIsWritten)
{
    const QByteArray head = "<answer><head><ret_code>0000</ret_code>";
    const struct
    {
        const char *name;
        QByteArray answer;
    } answers[] = {
        {"raw_in_a_value", head + bytesOf("<x>9\0</x></head><body/></answer>")},
        {"reference_in_a_value", head + "<x>900000&#0;</x></head><body/></answer>"},
        {"hex_reference", head + "<x>a&#x0;</x></head><body/></answer>"},
        {"padded_reference", head + "<x>a&#x0000;b</x></head><body/></answer>"},
        {"reference_that_wraps_to_nul", head + "<x>a&#x100000000;</x></head><body/></answer>"},
        {"raw_in_rows", head + bytesOf("</head><body/><rows>a|\nx\0y|\n</rows></answer>")},
        {"reference_in_rows", head + "</head><body/><rows>a|\nx&#0;y|\n</rows></answer>"},
        {"raw_in_cdata_rows", head + bytesOf("</head><body/><rows><![CDATA[a|\nx\0|\n]]></rows></answer>")},
        {"reference_in_a_file_name", head + "</head><body/><file name=\"a&#0;.dat\">AAAA</file></answer>"},
    };
    // Each case puts U+0000 in a head value, a row or a file name, written raw or as a decimal,
    // hex, zero-padded or oversized reference. The oversized one is 2 to the 32nd, whose low 32
    // bits are all zero, so it would turn into NUL if cut to 32 bits.
    for (const auto &c : answers) {
        KvAnswer answer;
        QString error;
        EXPECT_FALSE(KvWire::decodeAnswer(c.answer, answer, &error)) << c.name;
        EXPECT_TRUE(error.contains(u"U+0000")) << c.name << ": " << error.toStdString();
    }

    // "900000&#0;" must not run as "900000".
    for (const QByteArray &request : {bytesOf("<request><head><tr_code>900000&#0;</tr_code></head><body/></request>"),
                                      bytesOf("<request><head><tr_code>900000\0</tr_code></head><body/></request>")}) {
        KvRequest r;
        QString error;
        // Both the reference and the raw byte are refused in a request head, not only in answers.
        EXPECT_FALSE(KvWire::decodeRequest(request, r, &error)) << request.toStdString();
        EXPECT_TRUE(error.contains(u"U+0000")) << error.toStdString();
    }
    TKvXMLDoc doc;
    QString error;
    // TKvXMLDoc refuses the reference on its own, so the rule holds for any document it loads.
    EXPECT_FALSE(doc.LoadFromXml("<root><head><a>x&#0;</a></head></root>", &error));
    EXPECT_TRUE(error.contains(u"U+0000")) << error.toStdString();

    // The characters "&#0;" as text are a value like any other.
    KvAnswer answer;
    // "&amp;#0;" decodes to the four characters &#0;, and inside CDATA &#0; is no reference, so
    // both are kept as plain text.
    ASSERT_TRUE(KvWire::decodeAnswer(
        head + "<x>&amp;#0;</x></head><body/><rows><![CDATA[a|\n&#0;|\n]]></rows></answer>", answer, &error))
        << error.toStdString();
    EXPECT_EQ(answer.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("x")), u"&#0;");
    EXPECT_EQ(answer.rows.GetFieldValue(QStringLiteral("a"), 1), u"&#0;");
}
