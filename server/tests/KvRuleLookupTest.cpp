// The rule query and the lookups of the rule screens, on the demo data: what each answers, its
// filters, and how far a company user reaches.

#include "KvServerFixture.h"

namespace {
// Tests the lookups behind the rule screens and the rule query itself against the demo data seeded
// by the ServerTest fixture. The lookups are trade codes (100333), accounts (200032), landing
// organisations (100331) and tellers (100332); the rule query is 100320. Each test sends a trade
// through call() with a Fields body and a session from login(), then compares ordered lists built
// from the answer's rows, so row order is checked too. Company-user cases expect ret_code 2004 and
// no rows for anything outside the user's own company. A few cases first change the organisation
// data through execSql.
QStringList column(const KvAnswer &answer, const QString &field)
{
    QStringList values;
    // Rows are numbered from 1 to RecordCount inclusive, so an answer with no rows gives an empty
    // list.
    for (int row = 1; row <= answer.rows.RecordCount(); ++row)
        values << answer.rows.GetFieldValue(field, row);
    return values;
}

// "dimension/company/trade/account" of every rule in an answer of "100320".
QStringList ruleKeys(const KvAnswer &answer)
{
    QStringList keys;
    for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
        QStringList parts;
        // The field order fixes the key's shape. A dimension-2 rule of 10000002 on trade 300001
        // for account 440300200002 reads "2/10000002/300001/440300200002", and a stored
        // placeholder appears as "ALL".
        for (const char *field : {"luodi_type", "vlt_corp_no", "tr_code", "acno"})
            parts << answer.rows.GetFieldValue(QString::fromLatin1(field), row);
        keys << parts.join(QLatin1Char('/'));
    }
    return keys;
}
} // namespace

TEST_F(ServerTest, TradeCodeLookupListsTheBusinessTradesWithTheirAttributes)
{
    // C101 is a company user asking for its own company 10000001, so the lookup is allowed.
    const KvAnswer answer = call("100333", {{"org_code", "0101"}, {"vlt_corp_no", "10000001"}}, login("C101"));
    ASSERT_TRUE(answer.ok()) << answer.errorText();
    const QStringList codes = column(answer, "tr_code");
    // The whole list is compared, so both the order and the absence of any other trade count.
    EXPECT_EQ(codes, QStringList({"300001", "300002", "300003", "300010", "300011", "300020"}));
    const auto attributeOf = [&](const char *code) {
        // indexOf is 0-based and rows are 1-based, hence the +1. A code missing from the list
        // gives -1 + 1 = 0, which is not a valid row.
        return answer.rows.GetFieldValue("attribute", int(codes.indexOf(QString::fromLatin1(code))) + 1);
    };
    // The character at index 9 (the tenth) is what tells 300001 ("0") apart from 300003 ("1").
    EXPECT_EQ(attributeOf("300001").mid(9, 1), "0");
    EXPECT_EQ(attributeOf("300003").mid(9, 1), "1");
    // With only nine characters there is no index 9, so mid(9, 1) on this value returns an empty
    // string.
    EXPECT_EQ(attributeOf("300011").size(), 9); // short: reads as padded with "0"
    EXPECT_EQ(answer.rows.GetFieldValue("tr_name", 1), "对外支付");
}

TEST_F(ServerTest, AccountLookupGivesOneRowPerAccountAndCurrencyAndFilters)
{
    // The platform user is not held to one company, so every case below is answered rather than
    // refused.
    const QString platform = login("P001");
    struct Case
    {
        Fields filters;
        QStringList rows;
    };
    // Each expected row reads "acno/cur_code". An account held in two currencies, such as
    // 310100100001 in 01 and 14, gives two rows.
    const Case cases[] = {
        {{}, {"310100100001/01", "310100100001/14", "310100100002/13"}},
        {{{"acno", "310100100001"}}, {"310100100001/01", "310100100001/14"}},
        {{{"cur_code", "13"}}, {"310100100002/13"}},
        {{{"acname", "港币"}}, {"310100100002/13"}},
        {{{"acno", "全部"}, {"cur_code", "全部"}, {"acname", ""}},
         {"310100100001/01", "310100100001/14", "310100100002/13"}},
        {{{"acname", "%"}}, {}}, // taken literally
    };
    for (const Case &c : cases) {
        Fields fields = {{"org_code", "0101"}, {"vlt_corp_no", "10000001"}};
        // The case's filters are appended after the organisation and company fields.
        fields << c.filters;
        const KvAnswer answer = call("200032", fields, platform);
        ASSERT_TRUE(answer.ok()) << answer.errorText();
        QStringList rows;
        for (int row = 1; row <= answer.rows.RecordCount(); ++row)
            rows << answer.rows.GetFieldValue("acno", row) + "/" + answer.rows.GetFieldValue("cur_code", row);
        // The first filter's value labels a failing case. The unfiltered case gets an empty label.
        EXPECT_EQ(rows, c.rows) << (c.filters.isEmpty() ? QString() : c.filters.first().second);
    }
    // Without org_code the lookup still answers, and its third row is the account 310100100002 in
    // currency 13.
    EXPECT_EQ(call("200032", {{"vlt_corp_no", "10000001"}}, platform).rows.GetFieldValue("acname", 3),
              "华东贸易有限公司(港币户)");
}

TEST_F(ServerTest, LandingOrganisationLookupWalksUpFromTheRulesOrganisation)
{
    const QString platform = login("P001");
    struct Case
    {
        Fields body;
        QStringList orgs;
    };
    // Every body gets luodi_type "1" in front of it before it is sent. The expected list holds
    // organisation codes in answer order.
    const Case cases[] = {
        {{{"org_code", "0101"}, {"vlt_corp_no", "全部"}}, {"0101"}},
        {{{"org_code", "0102"}, {"vlt_corp_no", "全部"}}, {"0101"}}, // not one itself: its parent
        {{{"org_code", "0001"}, {"vlt_corp_no", ""}}, {}},
        // A named company decides the organisation.
        {{{"org_code", "0001"}, {"vlt_corp_no", "10000003"}, {"acno", "全部"}, {"cur_code", "全部"}}, {"0101"}},
        {{{"org_code", ""}, {"vlt_corp_no", "10000002"}}, {"0201"}},
    };
    for (const Case &c : cases) {
        Fields body = {{"luodi_type", "1"}};
        body << c.body;
        const KvAnswer answer = call("100331", body, platform);
        ASSERT_TRUE(answer.ok()) << answer.errorText();
        // The first body field, org_code, labels a failing case.
        EXPECT_EQ(column(answer, "org_code"), c.orgs) << c.body.first().second;
    }
    // A body without luodi_type or a company is still answered, with the organisation's name.
    EXPECT_EQ(column(call("100331", {{"org_code", "0101"}}, platform), "org_name"), QStringList{"上海分行营业部"});

    // Every landing organisation on the chain, nearest first.
    execSql("UPDATE organisations SET is_landing = 1 WHERE org_code = '0001'");
    // Once 0001 is also a landing organisation, the walk from 0102 passes 0101 first and then
    // 0001, and both are listed.
    EXPECT_EQ(column(call("100331", {{"org_code", "0102"}}, platform), "org_code"), QStringList({"0101", "0001"}));
    // A parent chain that loops back ends where it would repeat.
    execSql("UPDATE organisations SET parent_code = '0102' WHERE org_code = '0001'");
    // The parent chain is now 0102 → 0101 → 0001 → 0102. The walk stops before it revisits 0102,
    // so the answer is unchanged and the lookup does not loop.
    EXPECT_EQ(column(call("100331", {{"org_code", "0102"}}, platform), "org_code"), QStringList({"0101", "0001"}));

    // An unknown organisation gets 2004, while an empty code gets 2002 (below).
    EXPECT_EQ(head(call("100331", {{"org_code", "9999"}}, platform), "ret_code"), "2004");
    EXPECT_EQ(head(call("100331", {{"org_code", ""}}, platform), "ret_code"), "2002");
}

TEST_F(ServerTest, TellerLookupListsTheTellersOfOneLandingOrganisation)
{
    const QString platform = login("P001");
    // The tellers of 0101 come back in user_no order.
    EXPECT_EQ(column(call("100332", {{"org_code", "0101"}}, platform), "user_no"),
              QStringList({"T101", "T102", "T103"}));
    const KvAnswer shenzhen = call("100332", {{"org_code", "0201"}}, platform);
    EXPECT_EQ(column(shenzhen, "user_no"), QStringList({"T201", "T202"}));
    EXPECT_EQ(column(shenzhen, "user_name"), QStringList({"冯柜员", "何柜员"}));
    // Here an empty code also gives 2004, unlike the organisation lookup, which answers 2002 for
    // an empty code.
    for (const char *org : {"0102", "0001", "9999", ""}) // not landing organisations
        EXPECT_EQ(head(call("100332", {{"org_code", org}}, platform), "ret_code"), "2004") << org;
}

TEST_F(ServerTest, ACompanyUserReachesOnlyItsOwnCompanyInEveryLookup)
{
    // Every case runs as C101, whose company is 10000001 and whose organisation is 0101.
    const QString c101 = login("C101");
    struct Case
    {
        const char *trade;
        Fields body;
        bool ok;
    };
    // A case with ok false must come back as 2004 with no rows, which the loop checks below.
    const Case cases[] = {
        {"100333", {{"vlt_corp_no", "10000001"}}, true},
        {"100333", {{"vlt_corp_no", "10000002"}}, false},
        {"200032", {{"vlt_corp_no", "10000001"}}, true},
        {"200032", {{"vlt_corp_no", "10000002"}}, false},
        {"200032", {{"vlt_corp_no", "99999999"}}, false}, // the platform has no accounts of rules
        {"200032", {{"vlt_corp_no", "NOSUCH"}}, false},
        {"100331", {{"org_code", "0101"}, {"vlt_corp_no", "10000001"}}, true},
        {"100331", {{"org_code", "0201"}, {"vlt_corp_no", "10000002"}}, false},
        {"100332", {{"org_code", "0101"}}, true},
        {"100332", {{"org_code", "0201"}}, false}, // cannot serve its company
        {"100320", {{"vlt_corp_no", "10000001"}}, true},
        {"100320", {{"vlt_corp_no", "10000002"}}, false},
    };
    for (const Case &c : cases) {
        const KvAnswer answer = call(c.trade, c.body, c101);
        // The trace names the trade and the last body value, which is the company or organisation
        // the case varies.
        SCOPED_TRACE(std::string(c.trade) + " " + c.body.last().second.toStdString());
        EXPECT_EQ(answer.ok(), c.ok) << answer.errorText();
        if (!c.ok) {
            EXPECT_EQ(head(answer, "ret_code"), "2004");
            EXPECT_EQ(answer.rows.RecordCount(), 0);
        }
    }
    // Another company's existing number gets the same text as a missing company.
    EXPECT_EQ(call("200032", {{"vlt_corp_no", "10000002"}}, c101).errorText(), "企业不存在");
}

TEST_F(ServerTest, RuleQueryAnswersEveryGridFieldWithTheStoredPlaceholders)
{
    // As P002, dimension 2 at organisation 0101 matches exactly one demo rule.
    const KvAnswer answer = call("100320", {{"luodi_type", "2"}, {"org_code", "0101"}}, login("P002"));
    ASSERT_TRUE(answer.ok()) << answer.errorText();
    ASSERT_EQ(answer.rows.RecordCount(), 1);
    // All grid fields are listed, including names resolved from codes: the organisation, company,
    // trade, currency, landing organisation and the three tellers.
    const QList<QPair<const char *, const char *>> expected = {
        {"luodi_type", "2"},
        {"org_code", "0101"},
        {"org_name", "上海分行营业部"},
        {"vlt_corp_no", "10000001"},
        {"corp_cn_name", "华东贸易有限公司"},
        {"tr_code", "300002"},
        {"tr_name", "行内转账"},
        {"attribute", "0000000000000000"},
        {"pay_type", "0"},
        {"acno", "310100100001"},
        {"cur_code", "14"},
        {"cur_name", "美元"},
        {"acname", "华东贸易有限公司"},
        {"amt", "50000.00"},
        {"luodi_orgcode", "0101"},
        {"luodi_orgname", "上海分行营业部"},
        {"auth_mode", "2"},
        {"auth_num", "3"},
        {"auth_userno1", "T101"},
        {"auth_userno2", "T102"},
        {"auth_userno3", "T103"},
        {"auth_username1", "郑柜员"},
        {"auth_username2", "钱柜员"},
        {"auth_username3", "陈柜员"},
    };
    // The expected literals are converted with fromUtf8 because several of them hold Chinese text.
    for (const auto &field : expected)
        EXPECT_EQ(answer.rows.GetFieldValue(field.first, 1), QString::fromUtf8(field.second)) << field.first;

    // The dimension-0 rule of 0201 stores placeholders, and the answer gives them back as stored
    // rather than resolving them to names.
    const KvAnswer all = call("100320", {{"luodi_type", "0"}, {"org_code", "0201"}}, login("P002"));
    ASSERT_EQ(all.rows.RecordCount(), 1);
    for (const char *field : {"vlt_corp_no", "tr_code", "acno", "acname"})
        EXPECT_EQ(all.rows.GetFieldValue(field, 1), "ALL") << field;
    // The currency placeholder is the two-letter "AL", not "ALL".
    EXPECT_EQ(all.rows.GetFieldValue("cur_code", 1), "AL");
    // A placeholder trade has no name, and a rule with no teller answers empty teller fields.
    EXPECT_EQ(all.rows.GetFieldValue("tr_name", 1), "");
    EXPECT_EQ(all.rows.GetFieldValue("auth_userno1", 1), "");
}

TEST_F(ServerTest, RuleQueryFiltersAndCompanyScope)
{
    const QString platform = login("P001");
    struct Case
    {
        const char *user;
        Fields filters;
        QStringList keys;
    };
    // Keys are compared in the order the answer gives them.
    const Case cases[] = {
        {"P001", {{"luodi_type", "1"}}, {"1/10000001/300001/ALL", "1/10000003/300003/ALL", "1/10000002/ALL/ALL"}},
        {"P001", {{"org_code", "0102"}}, {"0/ALL/ALL/ALL", "1/10000003/300003/ALL", "2/10000003/300001/110100300001"}},
        // A company filter finds what applies to the company, its organisation's rules too.
        {"P001",
         {{"vlt_corp_no", "10000001"}},
         {"0/ALL/ALL/ALL", "1/10000001/300001/ALL", "2/10000001/300002/310100100001"}},
        {"P001", {{"vlt_corp_no", "全部"}}, {"0/ALL/ALL/ALL", "0/ALL/ALL/ALL", "0/ALL/ALL/ALL"}},
        {"P001", {{"acno", "440300200002"}}, {"2/10000002/300001/440300200002"}},
        {"P001", {{"cur_code", "38"}}, {"2/10000002/300001/440300200002"}},
        {"P001",
         {{"luodi_type", "1"}, {"cur_code", "00"}},
         {"1/10000001/300001/ALL", "1/10000003/300003/ALL", "1/10000002/ALL/ALL"}},
        {"P001", {{"tr_code", "全部"}, {"luodi_type", "1"}}, {"1/10000002/ALL/ALL"}},
        {"P001", {{"tr_name", "汇款"}}, {"1/10000003/300003/ALL"}},
        {"P001", {{"tr_name", "没有这个交易"}}, {}},
        {"P001", {{"acname", "欧元"}}, {"2/10000002/300001/440300200002"}},
        {"P001",
         {{"luodi_type", "2"},
          {"vlt_corp_no", "10000002"},
          {"acno", "440300200002"},
          {"cur_code", "38"},
          {"acname", "南方"},
          {"tr_code", "300001"},
          {"tr_name", "支付"},
          {"org_code", "0201"}},
         {"2/10000002/300001/440300200002"}},
        // A company user sees its own company's rules and its organisation's, whatever it asks.
        {"C101", {}, {"0/ALL/ALL/ALL", "1/10000001/300001/ALL", "2/10000001/300002/310100100001"}},
        {"C101", {{"luodi_type", "0"}}, {"0/ALL/ALL/ALL"}},
        {"C201", {{"org_code", "0101"}}, {}},
        {"C201", {}, {"0/ALL/ALL/ALL", "1/10000002/ALL/ALL", "2/10000002/300001/440300200002"}},
        // 北方物流 of 浦东支行 (0102) is covered by the rules of 上海分行营业部 above it too.
        {"C301", {}, {"0/ALL/ALL/ALL", "0/ALL/ALL/ALL", "1/10000003/300003/ALL", "2/10000003/300001/110100300001"}},
        {"P001", {{"vlt_corp_no", "10000003"}, {"luodi_type", "0"}}, {"0/ALL/ALL/ALL", "0/ALL/ALL/ALL"}},
    };
    // P001 reuses the session made above, while every other user logs in afresh for its case.
    for (const Case &c : cases) {
        const KvAnswer answer = call("100320", c.filters,
                                     QString::fromLatin1(c.user) == "P001" ? platform : login(c.user));
        ASSERT_TRUE(answer.ok()) << answer.errorText();
        EXPECT_EQ(ruleKeys(answer), c.keys)
            << c.user << " " << (c.filters.isEmpty() ? QString() : c.filters.first().second);
    }
    // With no filters, the platform user gets all nine demo rules.
    EXPECT_EQ(call("100320", {}, platform).rows.RecordCount(), 9);
}
