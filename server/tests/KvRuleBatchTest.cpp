// Rule batches ("100321"): a bad data file is refused as a whole before anything is stored,
// naming the line and the field; an approved batch takes effect all at once or not at all.

#include "KvServerFixture.h"

#include "KvFiles.h"

#include <QRegularExpression>

namespace {

// Fifteen field names, each followed by '|', so a line ends with a trailing separator; AMT is the
// ninth name, which is why the case that renames it to AMOUNT expects "第1行第9个字段".
const QString kHeader = QStringLiteral("OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                                       "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|");

// A rule the demo data does not hold yet: dimension 1, 华东贸易, 行内转账, landing at 0101.
const QString kNewRule = QStringLiteral("0|1|0101|10000001|ALL|AL|300002|0|100.00|0101|1|1|T101|||");
// Rules the demo data holds in force.
const QString kDim0Shenzhen = QStringLiteral("0|0201|ALL|ALL|AL|ALL|0|10000000.00|0201|1|1||||");
// Both rules in force leave out OP_FLAG, so each use prefixes an operation: the cases show "0|"
// adding, "1|" deleting and "2|" changing a rule, and any other flag such as "3" refused.
const QString kDim1Huadong = QStringLiteral("1|0101|10000001|ALL|AL|300001|2|1000000.00|0101|2|2|T101|T102||");

QByteArray dataFile(const QStringList &lines, const QString &header = kHeader)
{
    QString text = header + QStringLiteral("\r\n");
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The byte order mark goes before the header; with no lines the file holds the header alone,
    // which the server refuses as an empty batch rather than as a missing header.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Rows of an answer are numbered from 1 up to RecordCount inclusive; the values come back in the
// answer's own row order.
QStringList column(const KvAnswer &answer, const QString &field)
{
    QStringList values;
    for (int row = 1; row <= answer.rows.RecordCount(); ++row)
        values << answer.rows.GetFieldValue(field, row);
    return values;
}

// Everything submit sends for one batch: the file bytes, the line count stated in record_num and
// the field count stated in field_num.
struct Batch
{
    QByteArray file;
    int records = 0;
    Fields earlier = {}; // the earlier transaction of a change
    // Fifteen matches the header; any other value, such as "14", is refused as the per-line field
    // count.
    QString fieldNum = QStringLiteral("15");
};

class RuleBatchTest : public ServerTest
{
protected:
    KvAnswer submit(const QString &session, const Batch &batch)
    {
        // One fresh request number names the request, the file_name field and the delivered file
        // alike, since the server refuses a delivered file whose name differs from the one the
        // request names.
        const QString reqNo = KvFiles::newRequestNumber();
        // The fields of an earlier transaction, when given, come first and the file fields follow
        // them.
        Fields fields = batch.earlier;
        fields << qMakePair(QStringLiteral("file_name"), reqNo + ".dat")
               << qMakePair(QStringLiteral("field_num"), batch.fieldNum)
               << qMakePair(QStringLiteral("record_num"), QString::number(batch.records));
        KvRequest request = makeTrade("100321", fields, session, {}, reqNo);
        request.fileName = reqNo + ".dat";
        request.fileData = batch.file;
        // The screen data is computed last, once the file name and bytes are set, just as the
        // request test recomputes it after renaming the file before expecting success.
        request.formData = screenDataFor(request);
        return send(request);
    }
    KvAnswer submit(const QString &session, const QStringList &lines)
    {
        // The stated count is taken from the lines themselves, so only cases building a Batch
        // directly can state a wrong one.
        return submit(session, Batch{dataFile(lines), int(lines.size())});
    }

    // Submitted by P001, checked by P002, then the approval by P003.
    KvAnswer approveNew(const QStringList &lines)
    {
        // Three different users in turn; EXPECT rather than ASSERT lets a failed submission or
        // check be reported while the approval's answer still goes back for the caller to assert
        // on.
        const KvAnswer submitted = submit(login("P001"), lines);
        EXPECT_TRUE(submitted.ok()) << submitted.errorText();
        EXPECT_TRUE(step(login("P002"), submitted, "check").ok());
        return step(login("P003"), submitted, "approve");
    }

    // "dimension/organisation/company/trade/pay type/account/currency/landing organisation:
    // amount mode count tellers" of every rule in force.
    QStringList rulesInForce()
    {
        // With no filter, P002 lists every rule in force; this list is what the tests compare
        // before and after a batch.
        const KvAnswer answer = call("100320", {}, login("P002"));
        EXPECT_TRUE(answer.ok()) << answer.errorText();
        QStringList rules;
        for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
            // The key takes the fields in a different order from the data file: trade and pay type
            // come before account and currency.
            QStringList key, rest;
            for (const char *f :
                 {"luodi_type", "org_code", "vlt_corp_no", "tr_code", "pay_type", "acno", "cur_code", "luodi_orgcode"})
                key << answer.rows.GetFieldValue(QString::fromLatin1(f), row);
            for (const char *f : {"amt", "auth_mode", "auth_num", "auth_userno1", "auth_userno2", "auth_userno3"})
                rest << answer.rows.GetFieldValue(QString::fromLatin1(f), row);
            // For example, kDim0Shenzhen reads "0/0201/ALL/ALL/0/ALL/AL/0201: 10000000.00 1 1";
            // trimming drops the spaces left by its three empty teller fields.
            rules << key.join('/') + ": " + rest.join(' ').trimmed();
        }
        return rules;
    }
};

} // namespace

TEST_F(RuleBatchTest, ABadDataFileIsRefusedAsAWholeNamingTheLineAndField)
{
    // Each case replaces the new rule's line (or the file) and names where the fault lies.
    struct Case
    {
        QString what;
        Batch batch;
        QString code;
        QString where;
    };
    // A batch of a single line that states exactly one record.
    auto one = [](const QString &line) { return Batch{dataFile({line}), 1}; };
    auto with = [](int field, const QString &value) { // the new rule with one field replaced
        // The trailing '|' yields a sixteenth, empty part, which join puts back; field is 1-based,
        // so with(9, "-1.00") replaces AMT.
        QStringList fields = kNewRule.split('|');
        fields[field - 1] = value;
        return Batch{dataFile({fields.join('|')}), 1};
    };
    // A LUODI_TYPE 2 line for 华东贸易 in which only the account, the currency and the trade vary; the
    // trade defaults to 300001.
    auto dim2 = [](const QString &acno, const QString &cur, const QString &trCode = "300001") {
        return Batch{
            dataFile({QStringLiteral("0|2|0101|10000001|%1|%2|%3|0|0.00|0101|1|1||||").arg(acno, cur, trCode)}), 1};
    };
    // All but the last four cases fail on the form or the value of a single field (code 2002); a
    // conflict with the rules in force gives 2003, and a rule repeated within the batch is again
    // 2002, with both of its lines named.
    const QList<Case> cases = {
        {"header", Batch{dataFile({kNewRule}, QString(kHeader).replace("AMT", "AMOUNT")), 1}, "2002", "第1行第9个字段"},
        {"fields in a line", one("0|1|0101|10000001|ALL|AL|300002|0|100.00|0101|1|1|T101||"), "2002", "第2行"},
        {"fewer lines than stated", Batch{dataFile({kNewRule}), 2}, "2002", "第3行"},
        {"more lines than stated", Batch{dataFile({kNewRule, kNewRule}), 1}, "2002", "第3行"},
        {"field_num not 15", Batch{dataFile({kNewRule}), 1, {}, "14"}, "2002", "每行字段数"},
        {"line ends", Batch{dataFile({kNewRule}).replace("\r\n", "\n"), 1}, "2002", "第1行"},
        {"no file", Batch{{}, 0}, "2002", "缺少标题行"},
        {"empty batch", Batch{dataFile({}), 0}, "2002", "没有需要提交的规则"},
        {"OP_FLAG", with(1, "3"), "2002", "第2行第1个字段"},
        {"dimension", with(2, "3"), "2002", "第2行第2个字段"},
        {"unknown organisation", one("0|0|9999|ALL|ALL|AL|ALL|0|0.00|0101|1|1||||"), "2002", "第2行第3个字段"},
        {"organisation not the company's", with(3, "0201"), "2002", "第2行第3个字段"},
        {"unknown company", with(4, "10009999"), "2002", "第2行第4个字段"},
        {"the platform is no company of rules", with(4, "99999999"), "2002", "第2行第4个字段"},
        {"dimension 1 for all companies", with(4, "ALL"), "2002", "第2行第4个字段"},
        {"dimension 0 for one company", one("0|0|0101|10000001|ALL|AL|ALL|0|0.00|0101|1|1||||"), "2002",
         "第2行第4个字段"},
        {"dimension 1 with an account", with(5, "310100100001"), "2002", "第2行第5个字段"},
        {"dimension 1 with a currency", with(6, "01"), "2002", "第2行第6个字段"},
        {"unknown trade", with(7, "399999"), "2002", "第2行第7个字段"},
        {"a system trade", with(7, "100321"), "2002", "第2行第7个字段"},
        {"transfer type", with(8, "3"), "2002", "第2行第8个字段"},
        {"negative amount", with(9, "-1.00"), "2002", "第2行第9个字段"},
        {"amount too large", with(9, "10000000000000.00"), "2002", "第2行第9个字段"},
        {"amount with three decimals", with(9, "1.005"), "2002", "第2行第9个字段"},
        {"amount on a trade without one", one("0|1|0101|10000001|ALL|AL|300003|0|5.00|0101|1|1||||"), "2002",
         "第2行第9个字段"},
        {"not a landing organisation", with(10, "0102"), "2002", "第2行第10个字段"},
        {"landing organisation below or beside", with(10, "0201"), "2002", "第2行第10个字段"},
        {"operation mode", with(11, "3"), "2002", "第2行第11个字段"},
        {"count not a number", with(12, "x"), "2002", "第2行第12个字段"},
        {"count 0 by number", with(12, "0"), "2002", "第2行第12个字段"},
        {"count 4 by number", with(12, "4"), "2002", "第2行第12个字段"},
        {"more tellers than the count", one("0|1|0101|10000001|ALL|AL|300002|0|1.00|0101|1|1|T101|T102||"), "2002",
         "第2行第14个字段"},
        {"named tellers but another count", one("0|1|0101|10000001|ALL|AL|300002|0|1.00|0101|2|1|T101|T102||"), "2002",
         "第2行第12个字段"},
        {"named tellers but none named", one("0|1|0101|10000001|ALL|AL|300002|0|1.00|0101|2|0||||"), "2002",
         "第2行第13个字段"},
        {"teller of another organisation", with(13, "T201"), "2002", "第2行第13个字段"},
        {"teller turned around", with(13, QStringLiteral("T\u202E101")), "2002", "第2行第13个字段：含有文字方向控制符"},
        {"user who is no teller", with(13, "C101"), "2002", "第2行第13个字段"},
        {"teller named twice", one("0|1|0101|10000001|ALL|AL|300002|0|1.00|0101|2|2|T101|T101||"), "2002",
         "第2行第14个字段"},
        {"teller 2 without teller 1", one("0|1|0101|10000001|ALL|AL|300002|0|1.00|0101|1|2||T101||"), "2002",
         "第2行第14个字段"},
        {"account of another company", dim2("440300200001", "01"), "2002", "第2行第5个字段"},
        {"all accounts by account", dim2("ALL", "AL"), "2002", "第2行第5个字段"},
        {"currency the account lacks", dim2("310100100001", "13"), "2002", "第2行第6个字段"},
        {"by account on a trade without start amount", dim2("310100100001", "01", "300003"), "2002", "第2行第7个字段"},
        // A batch of one rule names the rule, not its line.
        {"addition of a rule in force", one("0|" + kDim1Huadong), "2003",
         "规则已存在：企业交易维度、机构上海分行营业部（0101）、企业华东贸易有限公司（10000001）"},
        {"change of a rule not in force", with(1, "2"), "2003", "规则不存在：企业交易维度、机构上海分行营业部（0101）"},
        {"deletion of a rule not in force", with(1, "1"), "2003", "规则不存在：企业交易维度"},
        {"one rule twice", Batch{dataFile({kNewRule, kNewRule}), 2}, "2002", "第3行：与第2行是同一规则：企业交易维度"},
        {"a fault after good lines",
         Batch{dataFile({kNewRule, "1|" + kDim0Shenzhen, "2|" + QString(kDim1Huadong).replace("T102", "T9")}), 3},
         "2002", "第4行第14个字段"},
    };
    // A single maker session submits every case; each submission has its own request number.
    const QString maker = login("P001");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        // Cases run in turn against the same data, which holds only because each is refused before
        // anything is stored.
        const KvAnswer answer = submit(maker, c.batch);
        EXPECT_EQ(head(answer, "ret_code"), c.code) << answer.errorText();
        EXPECT_TRUE(answer.errorText().contains(c.where)) << answer.errorText();
    }
    // Nothing of any of them was stored.
    EXPECT_EQ(call("900012", {}, login("P002")).rows.RecordCount(), 0);
    // Nine is the demo data's count of rules in force, so none of the refused cases removed or
    // added a rule.
    EXPECT_EQ(rulesInForce().size(), 9);
}

// A request is refused first for carrying no file, then for a file named b.dat when file_name says
// a.dat; it succeeds only once the names match and the screen data is recomputed.
TEST_F(RuleBatchTest, TheRequestMustDeliverTheFileItNames)
{
    const QString maker = login("P001");
    KvRequest request = makeTrade("100321", {{"file_name", "a.dat"}, {"field_num", "15"}, {"record_num", "1"}}, maker);
    EXPECT_EQ(send(request).errorText(), "缺少规则数据文件");
    request.fileName = "b.dat";
    request.fileData = dataFile({kNewRule});
    EXPECT_EQ(send(request).errorText(), "规则数据文件名与请求不符");
    request.fileName = "a.dat";
    request.formData = screenDataFor(request);
    EXPECT_TRUE(send(request).ok());
    // Only makers submit.
    request.doc.UpdateChildNodeText(KvSection::Head, "session", login("P002"));
    request.doc.UpdateChildNodeText(KvSection::Head, "req_no", KvFiles::newRequestNumber());
    EXPECT_EQ(head(send(request), "ret_code"), "2001");
}

// The approved batch adds one rule, changes one, deletes one and adds one more in a single
// approval.
TEST_F(RuleBatchTest, ApprovedBatchAddsChangesAndDeletesInOneGoAndNormalisesAll)
{
    const QStringList before = rulesInForce();
    // The Shenzhen rule must be in force before the batch so that its deletion can be seen
    // afterwards.
    ASSERT_TRUE(before.contains("0/0201/ALL/ALL/0/ALL/AL/0201: 10000000.00 1 1"));
    // The edit dialog writes "全部" for the company of a rule for all companies.
    const QStringList batch = {
        kNewRule,
        "2|" + QString(kDim1Huadong).replace("1000000.00|0101|2|2|T101|T102|", "2000000.00|0101|1|1|T103||"),
        "1|" + kDim0Shenzhen,
        "0|0|0102|全部|ALL|AL|ALL|1|0.00|0101|2|2|T102|T101||",
    };
    // The fourth line gives "全部" as its company; after approval it is listed as ALL, with the
    // tellers in the order the line gives them, T102 before T101.
    const KvAnswer approved = approveNew(batch);
    ASSERT_TRUE(approved.ok()) << approved.errorText() << approved.errorCause();
    EXPECT_EQ(head(approved, "jnl_stat"), "9");

    QStringList expected = before;
    expected.removeOne("0/0201/ALL/ALL/0/ALL/AL/0201: 10000000.00 1 1");
    expected.replace(expected.indexOf("1/0101/10000001/300001/2/ALL/AL/0101: 1000000.00 2 2 T101 T102"),
                     "1/0101/10000001/300001/2/ALL/AL/0101: 2000000.00 1 1 T103");
    expected << "1/0101/10000001/300002/0/ALL/AL/0101: 100.00 1 1 T101"
             << "0/0102/ALL/ALL/1/ALL/AL/0101: 0.00 2 2 T102 T101";
    QStringList after = rulesInForce();
    // Both lists are sorted because the order in which 100320 returns its rules is not part of
    // what is checked.
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
}

TEST_F(RuleBatchTest, ARuleAWaitingBatchTouchesIsRefusedToAnotherAtSubmissionNamingThatBatch)
{
    // The first batch, submitted by P001, is left waiting; P004, another maker, tries to touch the
    // same rules.
    const QString p001 = login("P001"), p004 = login("P004"), checker = login("P002"), approver = login("P003");
    const QString another = "0|1|0201|10000002|ALL|AL|300002|0|1.00|0201|1|1||||";
    const KvAnswer first = submit(p001, {"1|" + kDim0Shenzhen, kNewRule});
    ASSERT_TRUE(first.ok()) << first.errorText();
    // The refusal names the waiting batch by the serial number its submission returned.
    const QString waiting = QStringLiteral("规则已在待审批的规则批次（流水号%1）中").arg(head(first, "serial_no"));

    // A deletion of the rule the first deletes (its line named), an addition of the rule it
    // adds (a batch of one rule: the rule named alone).
    struct Case
    {
        const char *what;
        QStringList lines;
        QString refusal;
    } cases[] = {
        {"deletes the same", {another, "1|" + kDim0Shenzhen}, "数据文件第3行的" + waiting},
        {"adds the same",
         {kNewRule},
         waiting + "，请待该批次审批或撤销后再提交：企业交易维度、机构上海分行营业部（0101）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KvAnswer refused = submit(p004, c.lines);
        EXPECT_EQ(head(refused, "ret_code"), "2003");
        EXPECT_TRUE(refused.errorText().startsWith(c.refusal)) << refused.errorText();
    }
    // One waiting item means only the first batch was stored; both refusals came before anything
    // was kept.
    EXPECT_EQ(call("900012", {}, checker).rows.RecordCount(), 1) << "nothing of them stored";

    // The list marks the rules the waiting batch touches.
    const KvAnswer shenzhen = call("100320", {{"org_code", "0201"}, {"luodi_type", "0"}}, p004);
    ASSERT_EQ(shenzhen.rows.RecordCount(), 1);
    // Listing the rule shows the serial of the batch that waits on it.
    EXPECT_EQ(shenzhen.rows.GetFieldValue("wait_serial_no", 1), head(first, "serial_no"));

    // Changed through its change step (100321E), the waiting batch is no longer in the way of
    // its own successor.
    ASSERT_TRUE(step(checker, first, "uncheck").ok());
    // These fields point the new submission at the first batch as its earlier transaction; the new
    // file keeps only the deletion.
    const Fields earlier = {{"org_serial_no", head(first, "serial_no")},
                            {"org_tr_acdt", head(first, "tr_acdt")},
                            {"flow_no", "0001"},
                            {"order_no", "0"},
                            {"order_subno", "1"}};
    const KvAnswer changed = submit(p001, Batch{dataFile({"1|" + kDim0Shenzhen}), 1, earlier});
    ASSERT_TRUE(changed.ok()) << changed.errorText();
    // P004's addition of kNewRule now passes, because the changed batch no longer adds it.
    ASSERT_TRUE(submit(p004, {kNewRule}).ok()) << "the addition left the waiting batches";
}

TEST_F(RuleBatchTest, ABatchNoLongerFittingTheRulesInForceIsRefusedAtApprovalAndNothingOfItApplies)
{
    const QString p001 = login("P001"), checker = login("P002"), approver = login("P003");
    const KvAnswer batch = submit(p001, {kNewRule, "1|" + kDim0Shenzhen});
    ASSERT_TRUE(batch.ok()) << batch.errorText();
    ASSERT_TRUE(step(checker, batch, "check").ok());
    // Another program takes the rule away meanwhile.
    execSql("DELETE FROM landing_rules WHERE org_code = '0201' AND luodi_type = '0'");
    // The rules are read after the direct delete, so the comparison below is with the table as it
    // now stands.
    const QStringList before = rulesInForce();

    const KvAnswer refused = step(approver, batch, "approve");
    EXPECT_EQ(head(refused, "ret_code"), "2003");
    EXPECT_TRUE(refused.errorText().startsWith("本批规则未生效：数据文件第3行：规则不存在：机构维度、机构"))
        << refused.errorText();
    EXPECT_TRUE(refused.errorText().contains("（0201）")) << refused.errorText();
    EXPECT_EQ(rulesInForce(), before) << "not even the batch's first line";
    const KvAnswer info = call("900013", {{"serial_no", head(batch, "serial_no")}, {"tr_acdt", head(batch, "tr_acdt")}},
                               approver);
    // Refused at approval, the batch still waits for approval and can be approved or withdrawn
    // later.
    EXPECT_EQ(body(info, "stat"), "1"); // still waiting for approval
}

TEST_F(RuleBatchTest, TheRulesInForceABatchTouchesAreReadByItsSerial)
{
    const QString p001 = login("P001");
    // The change lowers the amount to 600000.00, with mode 1 and count 2 and no tellers named.
    const QString change = "2|"
        + QString(kDim1Huadong).replace("1000000.00|0101|2|2|T101|T102|", "600000.00|0101|1|2|||");
    const KvAnswer batch = submit(p001, {kNewRule, change, "1|" + kDim0Shenzhen});
    ASSERT_TRUE(batch.ok()) << batch.errorText();
    const Fields which = {{"serial_no", head(batch, "serial_no")}, {"tr_acdt", head(batch, "tr_acdt")}};
    // The changed and the deleted rule as they are in force; the added one is not in force.
    const KvAnswer inForce = call("100320", which, login("P002"));
    ASSERT_TRUE(inForce.ok()) << inForce.errorText();
    // The added rule is not in force, so only two rows come back: Shenzhen, then Huadong.
    EXPECT_EQ(column(inForce, "luodi_orgcode"), QStringList({"0201", "0101"}));
    EXPECT_EQ(column(inForce, "amt"), QStringList({"10000000.00", "1000000.00"}));
    // Huadong's second teller is still T102 and its amount 1000000.00, although the waiting change
    // removes the teller and lowers the amount.
    EXPECT_EQ(column(inForce, "auth_userno2"), QStringList({"", "T102"}));
    // Another company's user cannot read the bank's batch.
    EXPECT_EQ(head(call("100320", which, login("C101")), "ret_code"), "2004");
}

TEST_F(RuleBatchTest, CompanyMakersSetOnlyTheirOwnCompanysRulesThroughTheirOwnFlow)
{
    const QString c101 = login("C101");
    struct Case
    {
        QString line;
        QString where;
    };
    // A company maker is refused with 2001: for a dimension 0 rule, for another company's rule,
    // and for deleting the bank's dimension 0 rule.
    const Case refused[] = {
        {"0|0|0101|ALL|ALL|AL|ALL|0|0.00|0101|1|1||||", "第2行第2个字段"},
        {"0|1|0201|10000002|ALL|AL|300002|0|1.00|0201|1|1||||", "第2行第4个字段"},
        {"1|" + kDim0Shenzhen, "第2行第2个字段"},
    };
    for (const Case &c : refused) {
        const KvAnswer answer = submit(c101, {c.line});
        EXPECT_EQ(head(answer, "ret_code"), "2001") << c.line;
        EXPECT_TRUE(answer.errorText().contains(c.where)) << answer.errorText();
    }

    const KvAnswer submitted = submit(c101, {kNewRule});
    ASSERT_TRUE(submitted.ok()) << submitted.errorText();
    // The company's own submission appears in its own checker's list, not in the platform
    // checker's list.
    EXPECT_EQ(column(call("900012", {}, login("C102")), "func_code"), QStringList{"100322"});
    EXPECT_EQ(call("900012", {}, login("P002")).rows.RecordCount(), 0); // not the platform's to check
    ASSERT_TRUE(step(login("C102"), submitted, "check").ok());
    EXPECT_EQ(column(call("900012", {}, login("C103")), "func_code"), QStringList{"100323"});
    ASSERT_TRUE(step(login("C103"), submitted, "approve").ok());
    // After C103's approval the rule is in force, as the company itself sees it.
    EXPECT_EQ(column(call("100320", {{"tr_code", "300002"}, {"luodi_type", "1"}}, c101), "luodi_orgcode"),
              QStringList{"0101"});
    // Once approved, the batch shows up in the maker's own list under this code.
    EXPECT_EQ(column(call("900012", {}, c101), "func_code"), QStringList{"100321V"});
}

TEST_F(RuleBatchTest, ACompanyChangesAndDeletesOnlyItsOwnRulesAndTheBankTakesOverWhatItChanges)
{
    const QString c101 = login("C101"), c102 = login("C102"), c103 = login("C103");
    // The demo rule of 华东贸易's account, set by the bank.
    const QString bankAccountRule = "2|0101|10000001|310100100001|14|300002|0|50000.00|0101|2|3|T101|T102|T103|";
    // Each value is followed by its code in brackets, as every refusal below names the rule.
    const QString bankRuleNamed =
        "企业账户维度、机构上海分行营业部（0101）、企业华东贸易有限公司（10000001）、交易行内转账（300002）、"
        "转账类型不区分、账号华东贸易有限公司（310100100001）、美元（14）、落地机构上海分行营业部（0101）";
    struct Case
    {
        const char *what;
        QStringList lines;
        QString refusal;
    };
    const Case refused[] = {
        {"deleting it after a good line",
         {kNewRule, "1|" + bankAccountRule},
         "数据文件第3行：该规则由银行设置，企业不能修改或删除：" + bankRuleNamed},
        {"changing it",
         {"2|" + QString(bankAccountRule).replace("50000.00|0101|2|3", "99999.00|0101|2|3")},
         "该规则由银行设置，企业不能修改或删除：" + bankRuleNamed},
        {"changing the bank's rule of its trade",
         {"2|" + QString(kDim1Huadong).replace("|2|2|T101|T102|", "|1|1|T103||")},
         "该规则由银行设置，企业不能修改或删除："},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const KvAnswer answer = submit(c101, c.lines);
        EXPECT_EQ(head(answer, "ret_code"), "2001");
        EXPECT_TRUE(answer.errorText().startsWith(c.refusal)) << answer.errorText();
    }
    EXPECT_EQ(call("900012", {}, c102).rows.RecordCount(), 0); // nothing of them stored

    // The company's own rule is the company's, since its approval; the bank's stay the bank's.
    const KvAnswer own = submit(c101, {kNewRule});
    ASSERT_TRUE(step(c102, own, "check").ok());
    ASSERT_TRUE(step(c103, own, "approve").ok());
    // Expects exactly one rule of LUODI_TYPE 1 for the trade, a fourteen-digit set_time, and
    // returns set_by: "1" for the company's own rule, "0" for the bank's.
    auto setBy = [&](const QString &trCode) {
        const KvAnswer rules = call("100320", {{"luodi_type", "1"}, {"tr_code", trCode}}, c101);
        EXPECT_EQ(rules.rows.RecordCount(), 1) << trCode;
        EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(rules.rows.GetFieldValue("set_time", 1)).hasMatch());
        return rules.rows.GetFieldValue("set_by", 1);
    };
    EXPECT_EQ(setBy("300002"), "1");
    EXPECT_EQ(setBy("300001"), "0");

    // The company may change its own rule; while that change waits, the bank's change of the
    // same rule waits for it. Once the bank has changed it, it is the bank's, and a later change
    // of the company's is refused.
    const QString ownLine = QString(kNewRule).mid(2);
    const KvAnswer companyChange = submit(c101, {"2|" + QString(ownLine).replace("100.00", "200.00")});
    ASSERT_TRUE(companyChange.ok()) << companyChange.errorText();
    const QString bankChange = "2|" + QString(ownLine).replace("|1|1|T101|||", "|2|2|T101|T102||");
    // The bank's change of the same rule is refused with 2003 while the company's change waits.
    EXPECT_EQ(head(submit(login("P001"), {bankChange}), "ret_code"), "2003");
    ASSERT_TRUE(step(c102, companyChange, "check").ok());
    ASSERT_TRUE(step(c103, companyChange, "approve").ok());
    // Approving the company's own change leaves the rule the company's.
    EXPECT_EQ(setBy("300002"), "1");
    ASSERT_TRUE(approveNew({bankChange}).ok());
    // Once the bank's change is approved the rule becomes the bank's, so the company's later
    // change is refused.
    EXPECT_EQ(setBy("300002"), "0");
    const KvAnswer late = submit(c101, {"2|" + QString(ownLine).replace("100.00", "300.00")});
    EXPECT_EQ(head(late, "ret_code"), "2001");
    EXPECT_TRUE(late.errorText().startsWith("该规则由银行设置，企业不能修改或删除：")) << late.errorText();
    // The count of 2 shows that the bank's change is the one in force.
    EXPECT_EQ(call("100320", {{"luodi_type", "1"}, {"tr_code", "300002"}}, c101).rows.GetFieldValue("auth_num", 1),
              "2");
}
