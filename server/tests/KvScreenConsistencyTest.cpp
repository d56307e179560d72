// What a checker or approver is shown is what the server applies: a submission of a limit
// change, a payment, a rule batch or a landing decision whose screen data file shows anything
// else than the request is refused before anything is stored, and so is one without a screen
// data file.

#include "KvLandingFixture.h"

#include "KvFiles.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"

#include <functional>

namespace {

// Sends submissions of four kinds, each with a screen data file, and checks whether the server
// accepts them: limit changes (542009), payments (300001), rule batches (100321) and landing
// decisions (100325). A Case's base builds one Submission: its trade, its body and, for a batch,
// its rule lines. The `sent` change alters the request, and the `shown` change alters a copy that
// KvScreenCheck::screenFor turns into the screen. submit() picks the user by trade, attaches the
// rule data file for batches, and gzips the screen unless withoutScreen is set. The tests then
// compare the transactions count before and after. kHeader is the data file's first line: the rule
// field names joined by "|", plus a trailing "|".
const QString kHeader = KvRuleData::fieldNames().join('|') + '|';
// A rule the demo data does not hold yet, and one it holds in force.
const QString kNewRule = QStringLiteral("0|1|0101|10000001|ALL|AL|300002|0|100.00|0101|1|1|T101|||");
// This is kNewRule with a start amount of 1000.00 instead of 100.00, so it differs in that field
// alone.
const QString kNewRuleFrom1000 = QStringLiteral("0|1|0101|10000001|ALL|AL|300002|0|1000.00|0101|1|1|T101|||");
// This differs from kNewRule in its trade (300003) and start amount, and is used as a second line
// in a batch.
const QString kOtherNewRule = QStringLiteral("0|1|0101|10000001|ALL|AL|300003|0|0.00|0101|1|1|T101|||");
// The change and the delete below differ only in their first field (2 against 1), so the operation
// is the only mismatch between them.
const QString kChangeHuadong = QStringLiteral("2|1|0101|10000001|ALL|AL|300001|2|900000.00|0101|2|2|T101|T102||");
const QString kDeleteHuadong = QStringLiteral("1|1|0101|10000001|ALL|AL|300001|2|900000.00|0101|2|2|T101|T102||");

// Lands by the demo rule of dimension 1 of 华东贸易: mode "2", tellers T101 and T102.
Payment landing()
{
    // Only the amount is set; every other field keeps Payment's default.
    Payment p;
    p.amt = QStringLiteral("1200000.00");
    return p;
}

// One submission: its trade, body and, for a rule batch, the lines of its data file.
struct Submission
{
    QString trCode;
    Fields body;
    QStringList lines;

    // set() overwrites every field with that name. A name absent from the body changes nothing and
    // adds nothing.
    void set(const QString &name, const QString &value)
    {
        for (auto &field : body) {
            if (field.first == name)
                field.second = value;
        }
    }
};

using Change = std::function<void(Submission &)>;

struct Case
{
    const char *what;
    // The base gets the approved payment's serial number and accounting date, and only decision()
    // uses them.
    Submission (*base)(const QString &payment, const QString &trAcdt);
    Change shown;    // what the screen data file shows besides the base
    Change sent;     // what the request sends besides the base
    QString refusal; // empty: accepted
    bool withoutScreen = false;
};

// Both parameters are unused because a limit change refers to no earlier payment.
Submission limits(const QString &, const QString &)
{
    return {"542009", {{"inbank_amt", "1.00"}, {"outbank_amt", "2.00"}}, {}};
}

Submission payment(const QString &, const QString &)
{
    // This is the default payment, whose amount the screen shows as 100.00.
    return {"300001", Payment().body(), {}};
}

Submission rules(const QString &, const QString &)
{
    return {"100321", {}, {kNewRule}};
}

Submission decision(const QString &paymentSerial, const QString &trAcdt)
{
    // The decision names the approved task by its serial number and accounting date.
    return {"100325",
            {{"old_serial_no", paymentSerial},
             {"old_tr_acdt", trAcdt},
             {"old_order_no", "3"},
             {"old_sub_order_no", "1"},
             {"deal_flag", "1"},
             {"message", "同意付款"}},
            {}};
}

// kAsIs leaves the submission untouched, so `shown` and `sent` stay equal unless the other side
// changes.
const Change kAsIs = [](Submission &) {};

QString disagrees(const QString &caption)
{
    // The expected refusal text is the Disagrees prefix, a full-width colon, then the field's
    // caption.
    return KvScreenCheck::Disagrees + QStringLiteral("：") + caption;
}

class ScreenConsistencyTest : public LandingTest
{
protected:
    KvAnswer submit(const Case &c, const QString &paymentSerial, const QString &trAcdt)
    {
        // `shown` starts as a copy of `sent`, so the two differ only by the case's changes.
        Submission sent = c.base(paymentSerial, trAcdt), shown = sent;
        c.sent(sent);
        c.shown(shown);
        // The user depends on the trade: C101 for payments, T101 for decisions, and P001 for
        // limits and rule batches.
        const QString user = sent.trCode == "300001" ? "C101" : sent.trCode == "100325" ? "T101" : "P001";
        // The request is built with no screen data, so the screen attached below, or its absence,
        // is what the case tests.
        KvRequest request = makeTrade(sent.trCode, sent.body, as(user), kNoScreenData);
        if (sent.trCode == "100321") {
            // The data file takes its name from the request's req_no.
            const QString reqNo = request.doc.GetChildNodeText(KvSection::Head, "req_no");
            request.fileName = reqNo + ".dat";
            request.fileData = (QStringList{kHeader} + sent.lines).join("\r\n").toUtf8() + "\r\n";
            // These body fields tell the server the file's name, its 15 fields per line and its
            // count of rule lines.
            for (const auto &field : Fields{{"file_name", request.fileName},
                                            {"field_num", "15"},
                                            {"record_num", QString::number(sent.lines.size())}})
                request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
        }
        if (!c.withoutScreen) {
            // tr_code goes into the screen values so that a screen showing another trade can
            // disagree with the request.
            QHash<QString, QString> values = {{"tr_code", shown.trCode}};
            for (const auto &field : shown.body)
                values.insert(field.first, field.second);
            QList<KvRuleDataRow> lines;
            for (const QString &line : shown.lines) {
                const QStringList f = line.split('|');
                // Each line is split on "|" and its 15 fields are placed by position into a
                // KvRuleDataRow.
                lines.append(
                    {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14]});
            }
            // The contract is chosen by the sent trade even when the shown trade differs, and the
            // screen is gzipped before it is attached.
            request.formData = KvFiles::gzip(
                KvScreenCheck::screenFor(*KvScreenCheck::contractFor(sent.trCode), values, lines));
        }
        return send(request);
    }
};

} // namespace

TEST_F(ScreenConsistencyTest, ASubmissionWhoseScreenShowsAnythingElseIsRefusedBeforeItIsStored)
{
    // This gives an approved payment awaiting landing, whose serial number the decision cases
    // refer to.
    const Approved task = approve(landing());
    const QString stored = "SELECT COUNT(*) FROM transactions";
    const int before = querySql(stored).value(0).value(0).toInt();

    // An empty refusal means the case must be accepted. Shown "100" against sent "100.00" is
    // accepted, so amounts are compared by value. A trailing space and a line break in a comment
    // are accepted as shown.
    const QList<Case> cases = {
        {"limits as shown", limits, kAsIs, kAsIs, {}},
        {"an out-of-bank limit other than shown", limits, kAsIs,
         [](Submission &s) { s.set("outbank_amt", "2000000.00"); }, disagrees("行外落地限额")},
        {"limits without a screen", limits, kAsIs, kAsIs, KvScreenCheck::Missing, true},

        {"a payment as shown, its amount written otherwise",
         payment,
         [](Submission &s) { s.set("amt", "100"); },
         kAsIs,
         {}},
        {"a payment of 1,000,000.00 shown as 100.00", payment, kAsIs, [](Submission &s) { s.set("amt", "1000000.00"); },
         disagrees("交易金额")},
        {"a payment to another payee", payment, kAsIs, [](Submission &s) { s.set("opp_acname", "另一家公司"); },
         disagrees("收款户名")},
        {"a payment shown as another trade", payment, [](Submission &s) { s.trCode = "300002"; }, kAsIs,
         disagrees("交易")},
        {"a payment without a screen", payment, kAsIs, kAsIs, KvScreenCheck::Missing, true},

        {"a rule batch as shown", rules, kAsIs, kAsIs, {}},
        {"a data file line the grid does not show", rules, kAsIs, [](Submission &s) { s.lines << kOtherNewRule; },
         disagrees("数据文件第3行")},
        {"a pending grid row the data file lacks", rules, [](Submission &s) { s.lines << kOtherNewRule; }, kAsIs,
         disagrees("第2条待提交规则")},
        {"a rule deleted where the grid shows it changed", rules, [](Submission &s) { s.lines = {kChangeHuadong}; },
         [](Submission &s) { s.lines = {kDeleteHuadong}; }, disagrees("第1条待提交规则的操作")},
        {"a start amount other than shown", rules, [](Submission &s) { s.lines = {kNewRuleFrom1000}; }, kAsIs,
         disagrees("第1条待提交规则的起始金额")},
        {"a rule batch without a screen", rules, kAsIs, kAsIs, KvScreenCheck::Missing, true},

        {"a decision shown as a refusal", decision, [](Submission &s) { s.set("deal_flag", "2"); }, kAsIs,
         disagrees("处理类型")},
        {"a decision on another payment than shown", decision,
         [](Submission &s) { s.set("old_serial_no", "9999999999"); }, kAsIs, disagrees("流水号")},
        {"a comment other than shown", decision, [](Submission &s) { s.set("message", "不同意"); }, kAsIs,
         disagrees("处理意见")},
        {"a decision without a screen", decision, kAsIs, kAsIs, KvScreenCheck::Missing, true},
        {"a decision as shown, its comment over two lines",
         decision,
         [](Submission &s) { s.set("message", "同意\n付款 "); },
         kAsIs,
         {}},
    };
    // Each accepted case should add exactly one transaction, which the check at the end relies on.
    int accepted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KvAnswer answer = submit(c, task.serialNo, task.trAcdt);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
            ++accepted;
        } else {
            // Every refusal answers 2002 with the expected text. errorCause carries the detail
            // that is printed on failure.
            EXPECT_EQ(head(answer, "ret_code"), "2002") << answer.errorCause();
            EXPECT_EQ(answer.errorText(), c.refusal) << answer.errorCause();
        }
    }
    // Only accepted cases add rows, so none of the refused cases stored anything.
    EXPECT_EQ(querySql(stored).value(0).value(0).toInt(), before + accepted);
    EXPECT_EQ(statusOf(task), "5"); // the one decision taken counts; the task waits for T102
}

// The refusal says what differs, with both values, so that the maker sees why.
TEST_F(ScreenConsistencyTest, TheRefusalNamesTheFieldAndBothValues)
{
    // This is a payment whose request says 1000000.00 while its screen keeps the default 100.00.
    // Empty serial and date are passed because a payment uses neither.
    const Case c{"", payment, kAsIs, [](Submission &s) { s.set("amt", "1000000.00"); }, {}};
    const KvAnswer refused = submit(c, {}, {});
    EXPECT_EQ(refused.errorText(), disagrees("交易金额"));
    // The cause gives the field's name, then the screen's value, then the request's value.
    EXPECT_EQ(refused.errorCause(), "amt：界面为“100.00”，交易为“1000000.00”");
}

// A change is a new submission of its own: its screen must show what it changes to.
TEST_F(ScreenConsistencyTest, AChangeShowsWhatItChangesTo)
{
    const QString maker = as("P001");
    // The earlier limit change of 1.00/2.00 is what the change below refers to.
    const KvAnswer earlier = call("542009", {{"inbank_amt", "1.00"}, {"outbank_amt", "2.00"}}, maker);
    ASSERT_TRUE(earlier.ok()) << earlier.errorText();
    const Fields change = {{"org_serial_no", head(earlier, "serial_no")},
                           {"org_tr_acdt", head(earlier, "tr_acdt")},
                           {"inbank_amt", "3.00"},
                           {"outbank_amt", "4.00"}};
    // The earlier submission's screen is reused for a change to 3.00/4.00, so the two disagree
    // from the first field on.
    const QByteArray earlierScreen = screenDataFor(
        makeTrade("542009", {{"inbank_amt", "1.00"}, {"outbank_amt", "2.00"}}));
    const KvAnswer refused = call("542009", change, maker, earlierScreen);
    // The first differing field, the in-bank limit, is the one named.
    EXPECT_EQ(refused.errorText(), disagrees("行内落地限额"));
    EXPECT_EQ(
        body(call("900013", {{"serial_no", head(earlier, "serial_no")}, {"tr_acdt", head(earlier, "tr_acdt")}}, maker),
             "stat"),
        "0"); // the earlier one is not superseded
    // The same change sent with call's default screen data is accepted.
    EXPECT_TRUE(call("542009", change, maker).ok());
}
