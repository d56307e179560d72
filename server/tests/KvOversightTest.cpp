// The impact of a rule batch ("100336") on the payments approved lately, and the landing
// statistics ("100337"), against the demo rules and limits.

#include "KvLandingFixture.h"

#include <algorithm>

namespace {

// 华东贸易's rule of dimension 1 on 对外支付 out of bank, changed to start at 2,000,000.00: a
// payment of 1,200,000.00 then lands by the out-of-bank limit, for one teller of any.
const QString kRaiseHuadong = QStringLiteral("2|1|0101|10000001|ALL|AL|300001|2|2000000.00|0101|2|2|T101|T102||");
// New rules: 华东贸易's 行内转账 from 100.00 at 0101; 南方制造's 对外支付 from 50.00 at 0201.
const QString kHuadongInBank = QStringLiteral("0|1|0101|10000001|ALL|AL|300002|0|100.00|0101|1|1|T101|||");
const QString kNanfangOut = QStringLiteral("0|1|0201|10000002|ALL|AL|300001|0|50.00|0201|1|1||||");

// A summary row as "group/code/currency/change: count amount".
QStringList summary(const KvAnswer &answer)
{
    QStringList rows;
    for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
        auto f = [&](const char *name) { return answer.rows.GetFieldValue(QString::fromLatin1(name), row); };
        rows << QStringLiteral("%1/%2/%3/%4: %5 %6")
                    .arg(f("group_by"), f("code"), f("cur_code"), f("change"), f("cnt"), f("amt"));
    }
    return rows;
}

class OversightTest : public LandingTest
{
protected:
    // 1,200,000.00 out of bank by 华东贸易 (lands by its rule of dimension 1, for T101 and T102),
    // 300.00 in bank by 华东贸易 and 100.00 out of bank by 南方制造 (neither lands).
    void payThree()
    {
        large = approve(pay("300001", "310100100001", "01", "1200000.00", "2"));
        inBank = approve(pay("300002", "310100100001", "01", "300.00"));
        nanfang = approve(pay("300001", "440300200001", "01", "100.00", "2"), "C2");
    }

    KvAnswer impactOf(const QString &userNo, const KvAnswer &batch, const Fields &more = {})
    {
        Fields fields = {{"serial_no", head(batch, "serial_no")}, {"tr_acdt", head(batch, "tr_acdt")}};
        fields << more;
        return call("100336", fields, as(userNo));
    }

    Approved large, inBank, nanfang;
};

TEST_F(OversightTest, AWaitingBatchTellsWhatChangesByOrganisationCompanyAndCurrency)
{
    payThree();
    const KvAnswer batch = submitRuleBatch({kRaiseHuadong, kHuadongInBank, kNanfangOut});
    ASSERT_TRUE(step(as("P002"), batch, "check").ok());

    const KvAnswer sums = impactOf("P003", batch, {{"qry_type", "0"}});
    ASSERT_TRUE(sums.ok()) << sums.errorText() << " / " << sums.errorCause();
    EXPECT_EQ(body(sums, "payment_cnt"), "3");
    EXPECT_EQ(body(sums, "changed_cnt"), "3");
    EXPECT_EQ(summary(sums),
              QStringList({"0//01/1: 2 400.00", "0//01/4: 1 1200000.00", "1/0101/01/1: 1 300.00",
                           "1/0101/01/4: 1 1200000.00", "1/0201/01/1: 1 100.00", "2/10000001/01/1: 1 300.00",
                           "2/10000001/01/4: 1 1200000.00", "2/10000002/01/1: 1 100.00"}));

    const KvAnswer rows = impactOf("P003", batch, {{"qry_type", "1"}, {"change", "4"}});
    ASSERT_TRUE(rows.ok()) << rows.errorText();
    ASSERT_EQ(column(rows, "SERIAL_NO"), QStringList{large.serialNo});
    EXPECT_EQ(column(rows, "old_auth_mode"), QStringList{"2"});
    EXPECT_EQ(column(rows, "old_auth_userno2"), QStringList{"T102"});
    EXPECT_EQ(column(rows, "new_auth_mode"), QStringList{"1"});
    EXPECT_EQ(column(rows, "new_auth_num"), QStringList{"1"});
    EXPECT_EQ(column(rows, "new_reason"), QStringList{"行外落地限额500000.00"});
    EXPECT_EQ(column(rows, "STAT"), QStringList{"5"});

    // Nothing of the batch is in force: the payment still lands as it did.
    const KvAnswer hint = call("100334",
                               {{"tr_code", "300002"},
                                {"acno", "310100100001"},
                                {"cur_code", "01"},
                                {"amt", "300.00"},
                                {"vlt_corp_no", "10000001"}},
                               as("P001"));
    EXPECT_EQ(body(hint, "land"), "0");
}

TEST_F(OversightTest, TheMakersDataFileDecidesTheOwnerSoTheBanksRuleStillComesFirst)
{
    payThree();
    // The company's own rule on its account gives way to the bank's rule on 对外支付; the one on
    // 行内转账 lands.
    const QString companyOut = QStringLiteral("0|2|0101|10000001|310100100001|01|300001|0|100.00|0101|1|1|T103|||");
    const KvAnswer answer = send(withRuleFile("100336", "C101", {companyOut, kHuadongInBank}, {{"qry_type", "1"}}));
    ASSERT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
    EXPECT_EQ(body(answer, "payment_cnt"), "2"); // the company's own payments only
    EXPECT_EQ(column(answer, "SERIAL_NO"), QStringList{inBank.serialNo});
    EXPECT_TRUE(column(answer, "new_reason").value(0).startsWith("企业规则（"))
        << column(answer, "new_reason").value(0);

    // The same lines by the bank's maker are the bank's: now the new rule on the account decides.
    const KvAnswer bank = send(withRuleFile("100336", "P001", {companyOut, kHuadongInBank}, {{"qry_type", "1"}}));
    ASSERT_TRUE(bank.ok()) << bank.errorText();
    EXPECT_EQ(column(bank, "SERIAL_NO"), QStringList({large.serialNo, inBank.serialNo}));
    EXPECT_EQ(column(bank, "change"), QStringList({"4", "1"}));
}

TEST_F(OversightTest, ReadersSeeTheBatchAndThePaymentsTheirScopeAllows)
{
    payThree();
    const KvAnswer batch = submitRuleBatch({kRaiseHuadong, kHuadongInBank, kNanfangOut});

    struct Case
    {
        const char *user;
        Fields fields;
        QString code, payments, changed;
        QString qryType = QStringLiteral("0");
    };
    const QList<Case> cases = {
        {"P002", {}, "0000", "3", "3"},
        {"P002", {{"org_code", "0201"}}, "0000", "1", "1"},
        {"P002", {{"vlt_corp_no", "10000001"}}, "0000", "2", "2"},
        {"T201", {}, "0000", "1", "1"},                          // a branch sees its own companies' payments
        {"T201", {{"org_code", "0101"}}, "2004", "", ""},        // not another branch
        {"T201", {{"vlt_corp_no", "10000001"}}, "2004", "", ""}, // nor its companies
        {"C201", {}, "2004", "", ""},                            // the bank's batch is not a company's
        {"P002", {}, "2002", "", "", "2"},
    };
    for (const Case &c : cases) {
        Fields fields = {{"qry_type", c.qryType}};
        fields << c.fields;
        const KvAnswer answer = impactOf(c.user, batch, fields);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.user).arg(c.fields.value(0).second).toStdString());
        EXPECT_EQ(head(answer, "ret_code"), c.code) << answer.errorText() << " / " << answer.errorCause();
        if (c.code == "0000") {
            EXPECT_EQ(body(answer, "payment_cnt"), c.payments);
            EXPECT_EQ(body(answer, "changed_cnt"), c.changed);
        }
    }
}

TEST_F(OversightTest, PagesWalkTheChangedPaymentsOnceInOrderAndCellsNarrowThem)
{
    payThree();
    QStringList expected = {inBank.serialNo, nanfang.serialNo};
    for (int i = 0; i < 4; ++i)
        expected << approve(pay("300002", "310100100001", "01", "500.00")).serialNo;
    std::sort(expected.begin(), expected.end()); // one accounting date: by serial
    const KvAnswer batch = submitRuleBatch({kHuadongInBank, kNanfangOut});

    QStringList walked;
    for (int start = 0; start < 8; start += 2) {
        const KvAnswer page = impactOf("P002", batch,
                                       {{"qry_type", "1"}, {"start_row", QString::number(start)}, {"page_rows", "2"}});
        ASSERT_TRUE(page.ok()) << page.errorText();
        EXPECT_EQ(body(page, "total_cnt"), "6");
        walked << column(page, "SERIAL_NO");
    }
    EXPECT_EQ(walked, expected);

    const KvAnswer cell = impactOf("P002", batch, {{"qry_type", "1"}, {"change", "1"}, {"luodi_orgcode", "0201"}});
    EXPECT_EQ(column(cell, "SERIAL_NO"), QStringList{nanfang.serialNo});
    EXPECT_EQ(body(cell, "total_cnt"), "1");
}

// The client in process passes what it asks whether the answer is still wanted; the analysis
// asks it and stops when told, leaving the batch waiting as it was.
TEST_F(OversightTest, TheAnalysisStopsWhenItsCallerNoLongerWantsTheAnswer)
{
    payThree();
    const KvAnswer batch = submitRuleBatch({kRaiseHuadong, kHuadongInBank, kNanfangOut});
    const KvRequest request = makeTrade(
        "100336", {{"qry_type", "0"}, {"serial_no", head(batch, "serial_no")}, {"tr_acdt", head(batch, "tr_acdt")}},
        as("P002"));
    KvInProcessTransport transport(*server);
    int asked = 0;
    const struct
    {
        const char *name;
        std::function<bool()> stillWanted;
        bool cancelled;
    } cases[] = {
        {"nobody asked", {}, false},
        {"still wanted", [&asked] { return ++asked > 0; }, false},
        {"given up", [] { return false; }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        transport.stillWanted = c.stillWanted;
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(transport.exchange(KvWire::encodeRequest(request), bytes, error)) << error;
        KvAnswer answer;
        ASSERT_TRUE(KvWire::decodeAnswer(bytes, answer, &error)) << error;
        EXPECT_EQ(answer.cancelled(), c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(answer.errorText(), "已取消");
            EXPECT_EQ(answer.rows.RecordCount(), 0);
        } else {
            EXPECT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
            EXPECT_EQ(body(answer, "changed_cnt"), "3");
        }
    }
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(step(as("P002"), batch, "check").ok());
}

TEST_F(OversightTest, ABatchThatCouldNoLongerTakeEffectIsRefusedAsItsApprovalWouldBe)
{
    payThree();
    // A batch that deletes a rule, which another program then takes away.
    const KvAnswer waiting = submitRuleBatch({"1|0|0201|ALL|ALL|AL|ALL|0|10000000.00|0201|1|1||||"});
    execSql("DELETE FROM landing_rules WHERE org_code = '0201' AND luodi_type = '0'");
    const KvAnswer refused = impactOf("P002", waiting, {{"qry_type", "0"}});
    EXPECT_EQ(head(refused, "ret_code"), "2003");
    EXPECT_TRUE(refused.errorText().startsWith("本批规则无法生效：")) << refused.errorText();

    // An approved batch is no longer waiting.
    const KvAnswer done = submitRuleBatch({kNanfangOut});
    ASSERT_TRUE(step(as("P002"), done, "check").ok());
    ASSERT_TRUE(step(as("P003"), done, "approve").ok());
    EXPECT_EQ(head(impactOf("P002", done, {{"qry_type", "0"}}), "ret_code"), "2003");
}

class StatisticsTest : public OversightTest
{
protected:
    // Sets when the tasks `which` selects landed ("yyyyMMddHHmmss").
    void landedOn(const QString &stamp, const QString &which = QStringLiteral("1 = 1"))
    {
        execSql(QStringLiteral("UPDATE landing_tasks SET landed_at = '%1', landed_day = '%2', landed_month = '%3'"
                               " WHERE %4")
                    .arg(stamp, stamp.left(8), stamp.left(6), which));
    }

    KvAnswer stats(const QString &userNo, const Fields &more)
    {
        Fields fields = {{"start_date", "20000101"}, {"end_date", "20001231"}};
        fields << more;
        return call("100337", fields, as(userNo));
    }
};

TEST_F(StatisticsTest, CountsOutcomesWaitingTimesAndTheBusiestTellersPerOrganisationAndPeriod)
{
    // Four tasks at 0101: one passed by T101 and T102, one refused by T101, two waiting.
    const Approved passed = approve(pay("300001", "310100100001", "01", "1200000.00", "2"));
    const Approved refused = approve(pay("300001", "310100100001", "01", "600000.00", "2"));
    approve(pay("300001", "310100100001", "01", "700000.00", "2"));
    approve(pay("300001", "310100100001", "01", "800000.00", "2"));
    ASSERT_TRUE(decide("T101", passed, "1").ok());
    ASSERT_TRUE(decide("T102", passed, "1").ok());
    ASSERT_TRUE(decide("T101", refused, "2", "不同意").ok());
    // Landed on two days of March 2000 and one of April, decided in March; the completed ones
    // waited 90 and 30 seconds (the server's clock is the real one: the times are set here).
    landedOn("20000301101500");
    landedOn("20000302080000", QStringLiteral("serial_no = '%1'").arg(refused.serialNo));
    landedOn("20000401000000", "amt_cents = 80000000");
    execSql(QStringLiteral("UPDATE landing_tasks SET wait_secs = 90 WHERE serial_no = '%1'").arg(passed.serialNo));
    execSql(QStringLiteral("UPDATE landing_tasks SET wait_secs = 30 WHERE serial_no = '%1'").arg(refused.serialNo));
    execSql("UPDATE landing_decisions SET op_time = '20000302120000'");

    const KvAnswer months = stats("P002", {{"qry_type", "0"}, {"period", "M"}});
    ASSERT_TRUE(months.ok()) << months.errorText() << " / " << months.errorCause();
    EXPECT_EQ(column(months, "period"), QStringList({"200003", "200004"}));
    EXPECT_EQ(column(months, "luodi_orgcode"), QStringList({"0101", "0101"}));
    EXPECT_EQ(column(months, "landed_cnt"), QStringList({"3", "1"}));
    EXPECT_EQ(column(months, "passed_cnt"), QStringList({"1", "0"}));
    EXPECT_EQ(column(months, "refused_cnt"), QStringList({"1", "0"}));
    EXPECT_EQ(column(months, "waiting_cnt"), QStringList({"1", "1"}));
    EXPECT_EQ(column(months, "expired_cnt"), QStringList({"0", "0"}));
    EXPECT_EQ(column(months, "median_secs"), QStringList({"30", ""}));
    EXPECT_EQ(column(months, "p90_secs"), QStringList({"90", ""}));
    EXPECT_EQ(body(months, "total_cnt"), "2");

    const KvAnswer days = stats("P002", {{"qry_type", "0"}, {"period", "D"}, {"page_rows", "1"}, {"start_row", "1"}});
    EXPECT_EQ(column(days, "period"), QStringList{"20000302"});
    EXPECT_EQ(body(days, "total_cnt"), "3");

    const KvAnswer tellers = stats("P002", {{"qry_type", "1"}, {"period", "M"}});
    ASSERT_TRUE(tellers.ok()) << tellers.errorText() << " / " << tellers.errorCause();
    EXPECT_EQ(column(tellers, "teller_no"), QStringList({"T101", "T102"}));
    EXPECT_EQ(column(tellers, "deal_cnt"), QStringList({"2", "1"}));
    EXPECT_EQ(column(tellers, "pass_cnt"), QStringList({"1", "1"}));
    EXPECT_EQ(column(tellers, "refuse_cnt"), QStringList({"1", "0"}));
    EXPECT_EQ(column(tellers, "rank"), QStringList({"1", "2"}));
}

TEST_F(StatisticsTest, OnlyTheBanksUsersAtOrAboveALandingOrganisationReadIt)
{
    approve(pay("300001", "310100100001", "01", "1200000.00", "2"));
    landedOn("20000301101500");
    const Fields month = {{"qry_type", "0"}, {"period", "M"}};
    EXPECT_EQ(column(stats("P002", month), "luodi_orgcode"), QStringList{"0101"});
    EXPECT_EQ(stats("T201", month).rows.RecordCount(), 0); // another branch's landing organisation
    Fields named = month;
    named << qMakePair(QStringLiteral("luodi_orgcode"), QStringLiteral("0101"));
    EXPECT_EQ(head(stats("T201", named), "ret_code"), "2004");
    EXPECT_EQ(head(stats("C101", month), "ret_code"), "2001");
    EXPECT_EQ(head(stats("P002", {{"qry_type", "0"}, {"period", "W"}}), "ret_code"), "2002");
    EXPECT_EQ(
        head(call("100337", {{"qry_type", "0"}, {"period", "D"}, {"start_date", "20000101"}, {"end_date", "20010102"}},
                  as("P002")),
             "ret_code"),
        "2002");
}

} // namespace
