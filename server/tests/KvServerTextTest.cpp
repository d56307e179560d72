// Text a person reads is refused, naming the field, when its bytes are not UTF-8 or it holds a
// character that changes how the rest is shown: in every trade's fields and in the screen data
// file. (The rule data file: KvRuleBatchTest.)

#include "KvServerFixture.h"

#include "KvFiles.h"

namespace {
const QString kTurned = QStringLiteral("含有文字方向控制符或分行符（%1），不能使用");

Fields payment(const QString &payee, const QString &purpose)
{
    return {{"acno", "310100100001"},
            {"cur_code", "01"},
            {"amt", "100.00"},
            {"opp_acno", "622200001111"},
            {"opp_acname", payee},
            {"opp_cur_code", "01"},
            {"opp_bank_name", "某某银行上海分行"},
            {"purpose", purpose},
            {"pay_type", "1"}};
}
} // namespace

TEST_F(ServerTest, TextThatIsNotUtf8OrWouldShowAsOtherTextIsRefusedNamingItsField)
{
    const QString maker = login("C101");
    // Each case is a payment whose encoded request has "MARK" replaced by the bytes given.
    struct Case
    {
        const char *what;
        QString trCode;
        Fields fields;
        QByteArray bytes;
        QString text;
    };
    const QList<Case> cases = {
        {"a payee's name turned around", "300002", payment("上海MARK", "货款"), "\xE2\x80\xAE司公技科",
         "字段opp_acname" + kTurned.arg("U+202E")},
        {"an isolate in the purpose", "300002", payment("上海某某科技有限公司", "MARK"),
         "\xE2\x81\xA6"
         "货款",
         "字段purpose" + kTurned.arg("U+2066")},
        {"a line separator", "300002", payment("上海某某科技有限公司", "货\xE2\x80\xA8款"), "",
         "字段purpose" + kTurned.arg("U+2028")},
        {"a step's message",
         "900010",
         {{"serial_no", "1"}, {"tr_acdt", "20240101"}, {"step", "check"}, {"message", "同意MARK"}},
         "\xE2\x80\xAB",
         "字段message" + kTurned.arg("U+202B")},
        {"bytes that are not UTF-8", "300002", payment("上海MARK", "货款"), "\xE6\x94",
         "字段opp_acname不是有效的UTF-8文本"},
        {"a surrogate", "300002", payment("上海某某科技有限公司", "MARK"), "\xED\xA0\x80",
         "字段purpose不是有效的UTF-8文本"},
        {"an overlong slash", "300002", payment("上海某某科技有限公司", "aMARK"), "\xC0\xAF",
         "字段purpose不是有效的UTF-8文本"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray request = encodeTrade(c.trCode, c.fields, maker);
        request.replace("MARK", c.bytes);
        KvAnswer answer;
        ASSERT_TRUE(KvWire::decodeAnswer(server->handle(request), answer, nullptr));
        EXPECT_EQ(head(answer, "ret_code"), "2002");
        EXPECT_EQ(answer.errorText(), c.text);
    }
    // Not in the head either, and not before the session is known to be good.
    QByteArray badNumber = encodeTrade("542007", {}, maker, {}, "R1MARK");
    KvAnswer answer;
    ASSERT_TRUE(KvWire::decodeAnswer(server->handle(badNumber.replace("MARK", "\xFF")), answer, nullptr));
    EXPECT_EQ(answer.errorText(), "字段req_no不是有效的UTF-8文本");
    ASSERT_TRUE(
        KvWire::decodeAnswer(server->handle(encodeTrade("542007", {{"x", "\u202E"}}, "nosession")), answer, nullptr));
    EXPECT_EQ(head(answer, "ret_code"), "1001");

    EXPECT_TRUE(querySql("SELECT 1 FROM transactions").isEmpty());
    EXPECT_TRUE(call("300002", payment("上海某某科技有限公司", "货款"), maker).ok());
}

TEST_F(ServerTest, AScreenDataFileWhoseTextWouldShowAsOtherTextIsRefusedNamingTheControl)
{
    const QString maker = login("P001");
    const Fields limits = {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}};
    // The limit screen as it shows these limits, with one more edit and list holding the text.
    QByteArray shown;
    ASSERT_TRUE(KvFiles::gunzip(screenDataFor(makeTrade("542009", limits)), shown));
    auto form = [&shown](const QByteArray &text) -> QByteArray {
        QByteArray xml = shown;
        const QByteArray extra = QByteArray("<control name=\"edtNote\" kind=\"edit\"><text>") + text
            + QByteArray("</text></control><control name=\"cbbKind\" kind=\"combo\">"
                         "<item code=\"1\">一</item></control></form>");
        return xml.replace("</form>", extra);
    };
    const QString inControl = QStringLiteral("界面数据文件中控件edtNote") + kTurned;
    struct Case
    {
        const char *what;
        QByteArray xml;
        QString text;
    };
    const QList<Case> cases = {
        {"spelt in UTF-8", form("1.00\xE2\x80\xAE"), inControl.arg("U+202E")},
        {"as a reference", form("1.00&#x202E;"), inControl.arg("U+202E")},
        {"as a decimal reference", form("&#8297;1.00"), inControl.arg("U+2069")},
        {"in an attribute", QByteArray(form("1.00")).replace("code=\"1\"", "code=\"1&#x2029;\""),
         QStringLiteral("界面数据文件中控件cbbKind") + kTurned.arg("U+2029")},
        {"bytes that are not UTF-8", form("1.00\xC3"), "界面数据文件不是有效的UTF-8文本"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KvAnswer answer = call("542009", limits, maker, KvFiles::gzip(c.xml));
        EXPECT_EQ(head(answer, "ret_code"), "2002");
        EXPECT_EQ(answer.errorText(), c.text);
    }
    EXPECT_TRUE(querySql("SELECT 1 FROM transactions").isEmpty());
    // Characters merely near them, and references to others, are text like any other.
    const KvAnswer plain = call("542009", limits, maker, KvFiles::gzip(form("&#x2027;1.00 — &#38;")));
    EXPECT_TRUE(plain.ok()) << plain.errorText();
}
