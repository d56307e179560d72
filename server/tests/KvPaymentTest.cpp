// Payments ("300001"-"300003") through their company's flow, and where the landing engine puts
// them when their approver approves them: by each dimension of the demo rules, by each limit,
// by none; the hint "100334" says the same before submission.

#include "KvLandingFixture.h"

#include "KvFiles.h"

#include <QSet>
#include <QTemporaryDir>

// Each case starts from a default Payment and changes one field. C101 then submits it, and the
// test expects ret_code 2002 and the exact message for that single fault.
TEST_F(LandingTest, APaymentIsCheckedFieldByFieldAndOnlyItsCompanysMakerSubmitsIt)
{
    struct Case
    {
        const char *what;
        // Only the changed field is invalid, so the expected text names the one check that fails.
        std::function<void(Payment &)> change;
        QString code, text;
    };
    const QList<Case> cases = {
        {"another company's account", [](Payment &p) { p.acno = "440300200001"; }, "2002",
         "付款账号440300200001不是本企业的账号"},
        {"a currency the account is not held in", [](Payment &p) { p.curCode = "38"; }, "2002",
         "付款账号310100100001没有币种38"},
        {"no account", [](Payment &p) { p.acno = ""; }, "2002", "付款账号不能为空"},
        {"amount zero", [](Payment &p) { p.amt = "0.00"; }, "2002",
         "交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"},
        {"three decimals", [](Payment &p) { p.amt = "1.001"; }, "2002",
         "交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"},
        {"too large", [](Payment &p) { p.amt = "10000000000000.00"; }, "2002",
         "交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"},
        {"negative", [](Payment &p) { p.amt = "-5.00"; }, "2002",
         "交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"},
        {"no payee account", [](Payment &p) { p.oppAcno = " "; }, "2002", "收款账号不能为空"},
        {"a payee account with a dash", [](Payment &p) { p.oppAcno = "6222-01"; }, "2002",
         "收款账号只能由数字和字母组成"},
        {"paying itself", [](Payment &p) { p.oppAcno = "310100100001"; }, "2002", "收款账号不能与付款账号相同"},
        {"a payee name of 71 characters", [](Payment &p) { p.oppAcname = QString(71, QChar(u'名')); }, "2002",
         "收款户名不能超过70个字"},
        {"a payee name over two lines", [](Payment &p) { p.oppAcname = "上海\n某某"; }, "2002",
         "收款户名不能包含换行等控制字符"},
        {"no payee bank out of bank", [](Payment &p) { p.oppBankName = ""; }, "2002", "收款行名称不能为空"},
        {"a transfer type of 3", [](Payment &p) { p.payType = "3"; }, "2002",
         "转账类型应为1（行内转账）或2（跨行转账）"},
        {"an in-bank transfer sent out of bank",
         [](Payment &p) {
             p.trCode = "300002";
             p.payType = "2";
         },
         "2002", "交易300002的转账类型只能是1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Payment p;
        c.change(p);
        // The call uses p.trCode, so the last case, which changes the trade code, goes to 300002.
        const KvAnswer refused = call(p.trCode, p.body(), as("C101"));
        EXPECT_EQ(head(refused, "ret_code"), c.code) << refused.errorCause();
        EXPECT_EQ(refused.errorText(), c.text);
    }
    // An in-bank payee's bank may be left out; the payee's currency defaults to the paying one,
    // which the screen shows.
    Payment inBank;
    inBank.trCode = "300002";
    inBank.oppBankName = "";
    // The body drops opp_cur_code, while the screen data is built from the full body, so the
    // server has to default the payee currency.
    Fields fields = inBank.body();
    fields.removeIf([](const QPair<QString, QString> &f) { return f.first == "opp_cur_code"; });
    EXPECT_TRUE(call("300002", fields, as("C101"), screenDataFor(makeTrade("300002", inBank.body()))).ok());

    const Payment fine;
    // The same valid payment is refused for three other reasons: C102 lacks the submit right, P001
    // is a platform user, and 300010 is not a payment trade.
    EXPECT_EQ(call("300001", fine.body(), as("C102")).errorText(), "您没有提交支付的权限");
    EXPECT_EQ(call("300001", fine.body(), as("P001")).errorText(), "银行平台用户不能提交企业支付");
    EXPECT_EQ(call("300010", fine.body(), as("C101")).errorText(), "不支持的交易");
}

TEST_F(LandingTest, APaymentThatDoesNotLandTakesEffectAtApprovalThroughItsFlowCodes)
{
    Payment small;
    small.trCode = "300002";
    const QString maker = as("C101");
    // Sent without its transfer type, which the trade fixes; the screen shows it.
    Fields sent = small.body();
    // pay_type is left out of the request but kept in the screen data, so the trade must supply it
    // itself.
    sent.removeIf([](const QPair<QString, QString> &f) { return f.first == "pay_type"; });
    const QByteArray screen = screenDataFor(makeTrade("300002", small.body()));
    const KvAnswer submitted = call("300002", sent, maker, screen);
    ASSERT_TRUE(submitted.ok()) << submitted.errorText();
    // The func_code each user lists through 900012 follows the flow: C102 after submission, C103
    // after the check, and the maker once the payment has taken effect.
    EXPECT_EQ(column(call("900012", {}, as("C102")), "func_code"), QStringList{"300102"});
    ASSERT_TRUE(step(as("C102"), submitted, "check").ok());
    EXPECT_EQ(column(call("900012", {}, as("C103")), "func_code"), QStringList{"300202"});
    // Nobody else in the company approves it: the checker is no approver.
    EXPECT_EQ(step(as("C102"), submitted, "approve").errorText(), "您没有审批权限");
    const KvAnswer approved = step(as("C103"), submitted, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText();
    // jnl_stat 9 is the status that the not-landing cases below expect at approval.
    EXPECT_EQ(head(approved, "jnl_stat"), "9");
    EXPECT_EQ(column(call("900012", {}, maker), "func_code"), QStringList{"300002V"});
    // The serial number and accounting date come from the submission answer, and the approval
    // answer is kept beside them.
    const Approved done{head(submitted, "serial_no"), head(submitted, "tr_acdt"), approved};
    // Flow entries read "step/user/status".
    EXPECT_EQ(flowOf(done), QStringList({"submit/C101/0", "check/C102/1", "approve/C103/9"}));
    // The stored fields are the checked ones, the transfer type fixed by the trade, kept beside
    // the screen data file as submitted.
    const KvAnswer info = call("900013", {{"serial_no", done.serialNo}, {"tr_acdt", done.trAcdt}}, maker);
    // The stored fields come back in this order, with pay_type last and set to "1" by the trade.
    EXPECT_EQ(column(info, "name"),
              QStringList({"acno", "cur_code", "amt", "opp_acno", "opp_acname", "opp_cur_code", "opp_bank_name",
                           "purpose", "postscript", "pay_type"}));
    EXPECT_EQ(column(info, "value"),
              QStringList({"310100100001", "01", "100.00", "622200001111", "上海某某科技有限公司", "01",
                           "某某银行上海分行", "货款", "测试", "1"}));
    // The screen data file is stored under the company number and the request number, and it comes
    // back byte for byte as it was submitted.
    const KvAnswer form = call("900006", {{"path", "10000001/" + body(info, "req_no") + ".xml.gz"}}, maker);
    EXPECT_EQ(form.fileData, screen);
}

TEST_F(LandingTest, TheEngineLandsAPaymentAtApprovalByEachDimensionAndEachLimitAndTheHintSaysSoBefore)
{
    struct Case
    {
        const char *what;
        // The maker is this prefix plus "01" and the approver is the prefix plus "03".
        QString company; // user prefix
        Payment payment;
        // stat "5" means the payment landed and "9" means it did not. landingOrg, mode, count,
        // tellers and reason are what the hint must report, and all are empty when nothing lands.
        QString stat, landingOrg, mode, count, tellers, reason;
        QStringList waitsFor, notFor;
    };
    const QString dim1 =
        "银行规则（落地维度1、机构0101、企业10000001、交易码300001、转账类型2、账号ALL、币种AL、落地机构0101）";
    const QList<Case> cases = {
        {"dimension 0, over the in-bank limit it also reaches",
         "C1",
         pay("300002", "310100100002", "13", "6000000.00"),
         "5",
         "0101",
         "1",
         "2",
         "",
         "银行规则（落地维度0、机构0101、企业ALL、交易码ALL、转账类型0、账号ALL、币种AL、落地机构0101）",
         {"T101", "T102", "T103"},
         {"T201"}},
        {"dimension 1",
         "C1",
         pay("300001", "310100100001", "01", "1200000.00", "2"),
         "5",
         "0101",
         "2",
         "2",
         "T101,T102",
         dim1,
         {"T101", "T102"},
         {"T103"}},
        {"dimension 1 over dimension 0",
         "C1",
         pay("300001", "310100100001", "01", "6000000.00"),
         "5",
         "0101",
         "2",
         "2",
         "T101,T102",
         dim1,
         {"T101", "T102"},
         {"T103"}},
        {"dimension 2",
         "C1",
         pay("300002", "310100100001", "14", "60000.00"),
         "5",
         "0101",
         "2",
         "3",
         "T101,T102,T103",
         "银行规则（落地维度2、机构0101、企业10000001、交易码300002、转账类型0、账号310100100001、币种14、落地机构0101"
         "）",
         {"T101", "T102", "T103"},
         {}},
        {"a trade without start amount",
         "C3",
         pay("300003", "110100300001", "01", "0.01"),
         "5",
         "0101",
         "2",
         "1",
         "T103",
         "银行规则（落地维度1、机构0102、企业10000003、交易码300003、转账类型0、账号ALL、币种AL、落地机构0101）",
         {"T103"},
         {"T101"}},
        {"the in-bank limit, at its own landing organisation",
         "C2",
         pay("300002", "440300200001", "01", "1500000.00"),
         "5",
         "0201",
         "1",
         "1",
         "",
         "limit",
         {"T201", "T202"},
         {"T101"}},
        {"the out-of-bank limit exactly",
         "C1",
         pay("300003", "310100100001", "01", "500000.00"),
         "5",
         "0101",
         "1",
         "1",
         "",
         "limit",
         {"T101", "T102", "T103"},
         {}},
        {"the in-bank limit, at the landing organisation above",
         "C3",
         pay("300002", "110100300001", "01", "1500000.00"),
         "5",
         "0101",
         "1",
         "1",
         "",
         "limit",
         {"T103"},
         {"T201"}},
        {"nothing", "C1", pay("300001", "310100100001", "01", "900000.00", "1"), "9", "", "", "", "", "", {}, {"T101"}},
        {"just below the out-of-bank limit",
         "C1",
         pay("300003", "310100100001", "01", "499999.99"),
         "9",
         "",
         "",
         "",
         "",
         "",
         {},
         {"T101"}},
        // 美元 at the demo rate 7.1: 70,422.54 is 500,000.03 人民币, 70,422.40 is 499,999.04.
        {"the out-of-bank limit in 美元, converted",
         "C1",
         pay("300003", "310100100001", "14", "70422.54"),
         "5",
         "0101",
         "1",
         "1",
         "",
         "limit",
         {"T101"},
         {}},
        {"just below the out-of-bank limit in 美元, converted",
         "C1",
         pay("300003", "310100100001", "14", "70422.40"),
         "9",
         "",
         "",
         "",
         "",
         "",
         {},
         {"T101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fields hintBody = c.payment.body();
        // The hint takes the trade code as a body field, so it is put at the front of the
        // payment's own fields.
        hintBody.prepend({"tr_code", c.payment.trCode});
        const KvAnswer hint = call("100334", hintBody, as(c.company + "01"));
        ASSERT_TRUE(hint.ok()) << hint.errorText() << hint.errorCause();
        // The hint must predict landing exactly when approval ends in status 5.
        EXPECT_EQ(body(hint, "land"), c.stat == "5" ? "1" : "0");
        EXPECT_EQ(body(hint, "luodi_orgcode"), c.landingOrg);
        EXPECT_EQ(body(hint, "auth_mode"), c.mode);
        EXPECT_EQ(body(hint, "auth_num"), c.count);
        QStringList tellers;
        // Up to three named tellers are collected. The list stays empty when the task goes to any
        // teller of the landing organisation.
        for (const char *field : {"auth_userno1", "auth_userno2", "auth_userno3"}) {
            if (!body(hint, field).isEmpty())
                tellers << body(hint, field);
        }
        EXPECT_EQ(tellers.join(','), c.tellers);
        EXPECT_EQ(body(hint, "reason"), c.reason);
        // Named tellers must also come with a name to show.
        if (!c.tellers.isEmpty()) {
            EXPECT_FALSE(body(hint, "auth_username1").isEmpty());
        }

        // approve runs the whole company flow, so the landing decision checked next is made at
        // approval.
        const Approved approved = approve(c.payment, c.company);
        EXPECT_EQ(head(approved.answer, "jnl_stat"), c.stat);
        EXPECT_EQ(statusOf(approved), c.stat);
        // Each teller in waitsFor must list the serial among its tasks, and none in notFor may
        // list it.
        for (const QString &teller : c.waitsFor)
            EXPECT_TRUE(listed(teller).contains(approved.serialNo)) << teller;
        for (const QString &teller : c.notFor)
            EXPECT_FALSE(listed(teller).contains(approved.serialNo)) << teller;
        const QStringList flow = flowOf(approved);
        // A landed payment has a fourth flow entry, "land//5", which names no user. A payment that
        // takes effect stops after submit, check and approve.
        if (c.stat == "5") {
            ASSERT_EQ(flow.size(), 4);
            EXPECT_EQ(flow.at(2), "approve/" + c.company + "03/5");
            EXPECT_EQ(flow.at(3), "land//5");
        } else {
            EXPECT_EQ(flow.size(), 3);
        }
    }
}

TEST_F(LandingTest, TheHintKeepsToTheUsersCompany)
{
    // The account belongs to 10000002 and not to C101's company.
    const Fields payment = {{"tr_code", "300001"}, {"acno", "440300200001"}, {"cur_code", "01"}, {"amt", "1.00"}};
    EXPECT_EQ(call("100334", payment, as("C101")).errorText(), "付款账号440300200001不是本企业的账号");
    Fields named = payment;
    named << qMakePair(QStringLiteral("vlt_corp_no"), QStringLiteral("10000002"));
    // Naming another company than the user's own is refused with 2004.
    EXPECT_EQ(head(call("100334", named, as("C101")), "ret_code"), "2004");
    // A platform user names the company; without one there is nothing to decide on.
    EXPECT_EQ(call("100334", payment, as("P001")).errorText(), "企业不能为空");
    const KvAnswer forCompany = call("100334", named, as("P001"));
    ASSERT_TRUE(forCompany.ok()) << forCompany.errorText();
    // For 10000002 this 1.00 payment does not land, and the hint reports pay_type 2 for 300001
    // even though none was sent.
    EXPECT_EQ(body(forCompany, "land"), "0");
    EXPECT_EQ(body(forCompany, "pay_type"), "2");
    Fields other = payment;
    // The first field is tr_code, so this changes only the trade code.
    other[0].second = "300010";
    EXPECT_EQ(call("100334", other, as("C101")).errorText(), "交易码300010不是支付交易");
}

// A new database with the demo payments, as the client and kvserver start by default.
TEST(KvDemoPayments, ANewDemoDatabaseHoldsPaymentsInEveryStatusAndFullTellerLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvServerOptions options;
    // Fewer password iterations make each login in this test cheaper.
    options.passwordIterations = 1000;
    KvServer server(options);
    QString error;
    // An empty second argument opens the new database with its demo data, as the comment above
    // describes.
    ASSERT_TRUE(server.open(dir.filePath("demo.db"), {}, &error)) << error;
    // Requests go straight to server.handle, with no transport in between. Each answer is decoded
    // into a fresh KvAnswer, and any decoding error lands in the shared error string.
    auto call = [&](const QString &trCode, const Fields &fields, const QString &session = {}) {
        KvAnswer answer;
        EXPECT_TRUE(KvWire::decodeAnswer(server.handle(encodeTrade(trCode, fields, session)), answer, &error));
        return answer;
    };
    // Each login through 900001 returns a new session from the answer head.
    auto as = [&](const char *user) {
        return head(call("900001", {{"user_no", user}, {"password", "123456"}}), "session");
    };

    // Between them, C101's and C103's lists must show every status from 0 to 9.
    QSet<QString> statuses;
    for (const char *user : {"C101", "C103"}) {
        for (const QString &stat : column(call("900012", {}, as(user)), "stat"))
            statuses.insert(stat);
    }
    for (const char *stat : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        EXPECT_TRUE(statuses.contains(stat)) << stat;

    const QString t101 = as("T101");
    // qry_type 0 lists the tasks still waiting for the teller.
    const KvAnswer waiting = call("100329", {{"qry_type", "0"}}, t101);
    EXPECT_GT(waiting.rows.RecordCount(), 20);
    const QStringList forT101 = column(waiting, "SERIAL_NO");
    const QStringList forT103 = column(call("100329", {{"qry_type", "0"}}, as("T103")), "SERIAL_NO");
    // Tasks for named tellers (not T103's) and tasks for any teller (T103's too).
    EXPECT_FALSE(QSet<QString>(forT101.begin(), forT101.end()).subtract({forT103.begin(), forT103.end()}).isEmpty());
    EXPECT_FALSE(QSet<QString>(forT101.begin(), forT101.end()).intersect({forT103.begin(), forT103.end()}).isEmpty());
    EXPECT_GT(call("100329", {{"qry_type", "0"}}, as("T201")).rows.RecordCount(), 0);

    // Decided ones, with their screen data files and those of the payments.
    const KvAnswer decided = call("100329", {{"qry_type", "1"}}, t101);
    ASSERT_GT(decided.rows.RecordCount(), 0);
    QSet<QString> flags;
    for (int row = 1; row <= decided.rows.RecordCount(); ++row) {
        flags.insert(decided.rows.GetFieldValue("DEAL_FLAG", row));
        auto value = [&](const char *field) { return decided.rows.GetFieldValue(field, row); };
        // Each decided row has two screen data files, the decision's and the payment's. Both paths
        // follow company number / request number .xml.gz.
        const QStringList paths = {value("deal_corp_no") + "/" + value("deal_req_no") + ".xml.gz",
                                   value("VLT_CORP_NO") + "/" + value("REQ_NO") + ".xml.gz"};
        for (const QString &path : paths) {
            QByteArray xml;
            // Each file must unzip and hold a form element.
            EXPECT_TRUE(KvFiles::gunzip(call("900006", {{"path", path}}, t101).fileData, xml)) << path;
            EXPECT_TRUE(xml.contains("<form name=")) << path;
        }
    }
    // The decided tasks carry both DEAL_FLAG values, 1 and 2, and no others.
    EXPECT_EQ(flags, QSet<QString>({"1", "2"}));
}
