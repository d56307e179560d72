// The payment limits through the approval flow: submission, check, approval, returns, change,
// resubmission, undo, abort, and the refusals on the way.

#include "KvServerFixture.h"

#include "KvFiles.h"

#include <array>
#include <barrier>
#include <thread>

namespace {
// Collects one field's value from every row of an answer, in row order. Rows are numbered from 1
// up to RecordCount inclusive, so an answer with no rows gives an empty list. Comparing whole
// lists checks the count and the order of the rows as well as their values.
QStringList column(const KvAnswer &answer, const QString &field)
{
    QStringList values;
    for (int row = 1; row <= answer.rows.RecordCount(); ++row)
        values << answer.rows.GetFieldValue(field, row);
    return values;
}

// Picks the serial number and accounting date out of a submission's head. These are the key fields
// that the status query 900013 and the step history 900011 are called with below.
Fields serialOf(const KvAnswer &submitted)
{
    return {{"serial_no", head(submitted, "serial_no")}, {"tr_acdt", head(submitted, "tr_acdt")}};
}
} // namespace

TEST_F(ServerTest, LimitChangeIsInForceOnlyAfterCheckAndApprovalByTwoOthers)
{
    const QString maker = login("P001"), checker = login("P002"), approver = login("P003");
    // The screen data is built for the same trade and amounts. At the end it is fetched back
    // through 900006 and compared byte for byte with this value.
    const QByteArray form = screenDataFor(makeTrade("542009", {{"inbank_amt", "1234.5"}, {"outbank_amt", "99"}}));
    const KvAnswer submitted = submitLimits(maker, "1234.5", "99", {}, form);
    ASSERT_TRUE(submitted.ok()) << submitted.errorText() << submitted.errorCause();
    EXPECT_EQ(head(submitted, "jnl_stat"), "0");
    EXPECT_FALSE(head(submitted, "serial_no").isEmpty());
    // A fresh log-in of the same user returns acc_date, and the submission must carry that same
    // date as its tr_acdt.
    EXPECT_EQ(head(submitted, "tr_acdt"),
              body(call("900001", {{"user_no", "P001"}, {"password", "123456"}}), "acc_date"));

    // The checker's inbox offers the check under the limits' check function code.
    const KvAnswer inbox = call("900012", {}, checker);
    // Exactly one row means the checker is offered the check and nothing else.
    ASSERT_EQ(inbox.rows.RecordCount(), 1);
    EXPECT_EQ(inbox.rows.GetFieldValue("action", 1), "check");
    EXPECT_EQ(inbox.rows.GetFieldValue("func_code", 1), "542109");
    EXPECT_EQ(inbox.rows.GetFieldValue("maker_no", 1), "P001");
    EXPECT_FALSE(inbox.rows.GetFieldValue("req_no", 1).isEmpty());

    const KvAnswer checked = step(checker, submitted, "check");
    ASSERT_TRUE(checked.ok()) << checked.errorText();
    EXPECT_EQ(head(checked, "jnl_stat"), "1");
    // Once checked, the approver's inbox holds only the approval, under its own function code.
    EXPECT_EQ(column(call("900012", {}, approver), "func_code"), QStringList{"542209"});
    // The check alone changes nothing: the limits are still the defaults of 1000000.00 and
    // 500000.00.
    const KvAnswer before = call("542007", {}, maker);
    EXPECT_EQ(body(before, "inbank_amt"), "1000000.00");
    EXPECT_EQ(body(before, "outbank_amt"), "500000.00");

    // Approval keeps the submission's serial number and takes the status to 9.
    const KvAnswer approved = step(approver, submitted, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << approved.errorCause();
    EXPECT_EQ(head(approved, "jnl_stat"), "9");
    EXPECT_EQ(head(approved, "serial_no"), head(submitted, "serial_no"));
    // The new limits are read in a session of a user who took no part in the flow.
    const KvAnswer after = call("542007", {}, login("C101"));
    EXPECT_EQ(body(after, "inbank_amt"), "1234.50");
    EXPECT_EQ(body(after, "outbank_amt"), "99.00");

    const KvAnswer info = call("900013", serialOf(submitted), approver);
    EXPECT_EQ(body(info, "stat"), "9");
    EXPECT_EQ(body(info, "stat_name"), "交易成功");
    EXPECT_EQ(body(info, "tr_code"), "542009");
    // The history has one row per step taken, in order, each with the user who took it and the
    // status name after it.
    const KvAnswer flow = call("900011", serialOf(submitted), maker);
    EXPECT_EQ(column(flow, "step"), QStringList({"submit", "check", "approve"}));
    EXPECT_EQ(column(flow, "user_no"), QStringList({"P001", "P002", "P003"}));
    EXPECT_EQ(column(flow, "stat_name"), QStringList({"待复核", "待审批", "交易成功"}));
    EXPECT_EQ(flow.rows.GetFieldValue("message", 2), "测试意见");
    // After approval the maker keeps a single entry, under the trade code with the suffix V.
    EXPECT_EQ(column(call("900012", {}, maker), "func_code"), QStringList{"542009V"});
    // The submitted screen data is kept under the folder 99999999, named by the request number
    // from 900013 with ".xml.gz".
    const KvAnswer file = call("900006", {{"path", "99999999/" + body(info, "req_no") + ".xml.gz"}}, approver);
    EXPECT_EQ(file.fileData, form);
}

// P004 holds every role, yet it may take no step on its own submission, and may not approve what
// it checked itself. The limits stay at their defaults throughout.
TEST_F(ServerTest, NobodyChecksOrApprovesWhatTheyMadeNorApprovesWhatTheyChecked)
{
    const QString all = login("P004"); // maker, checker and approver at once
    const KvAnswer own = submitLimits(all, "1.00", "1.00");
    ASSERT_TRUE(own.ok());
    struct Case
    {
        const char *step, *text;
    };
    // At status 0, uncheck and abort are refused with the same text as check. Each refusal carries
    // ret_code 2001.
    for (const Case &c : {Case{"check", "不能复核本人提交的交易"}, Case{"uncheck", "不能复核本人提交的交易"},
                          Case{"approve", "不能审批本人提交的交易"}, Case{"abort", "不能复核本人提交的交易"}}) {
        SCOPED_TRACE(c.step);
        const KvAnswer refused = step(all, own, c.step);
        EXPECT_EQ(head(refused, "ret_code"), "2001");
        EXPECT_EQ(refused.errorText(), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(call("900012", {}, all).rows.RecordCount() == 2); // only change and undo of its own

    // Even after another user has checked it, P004 still may not approve its own submission.
    ASSERT_TRUE(step(login("P002"), own, "check").ok());
    const KvAnswer ownApproval = step(all, own, "approve");
    EXPECT_EQ(ownApproval.errorText(), "不能审批本人提交的交易");

    // On P001's submission P004 may check, but may not then approve. P002 is refused approval for
    // lack of the right.
    const KvAnswer other = submitLimits(login("P001"), "2.00", "2.00");
    ASSERT_TRUE(step(all, other, "check").ok());
    EXPECT_EQ(step(all, other, "approve").errorText(), "不能审批本人复核的交易");
    EXPECT_EQ(step(login("P002"), other, "approve").errorText(), "您没有审批权限");
    EXPECT_EQ(body(call("542007", {}, all), "inbank_amt"), "1000000.00");
}

// Each case starts from its own fresh 3.00/4.00 submission, so the cases share no state. It takes
// the listed earlier steps, each of which must succeed, and then expects the refused step's code
// and text.
TEST_F(ServerTest, StepsAreRefusedOutsideTheirStatus)
{
    const QString maker = login("P001"), checker = login("P002"), approver = login("P003");
    // Each case: the steps that bring a fresh transaction to a status, then the refused step.
    struct Case
    {
        QList<QPair<QString, QString>> before;
        QString who, stepName, code, text;
    };
    // Among these, an unknown step gives 2002 and another user's undo gives 2001. Every step tried
    // at the wrong status gives 2003. Undo is refused once the transaction is checked or approved.
    const QList<Case> cases = {
        {{}, approver, "approve", "2003", "交易状态不允许审批"},
        {{}, maker, "send", "2003", "交易状态不允许发送"},
        {{{checker, "check"}}, checker, "check", "2003", "交易状态不允许复核"},
        {{{checker, "check"}}, maker, "undo", "2003", "交易状态不允许撤销"},
        {{{checker, "check"}, {approver, "approve"}}, maker, "undo", "2003", "交易状态不允许撤销"},
        {{{checker, "check"}, {approver, "approve"}}, approver, "unapprove", "2003", "交易状态不允许审批退回"},
        {{{maker, "undo"}}, checker, "check", "2003", "交易状态不允许复核"},
        {{{maker, "undo"}}, maker, "send", "2003", "交易状态不允许发送"},
        {{}, maker, "jump", "2002", "不支持的流程操作"},
        {{}, checker, "undo", "2001", "只能撤销本人提交的交易"},
    };
    for (const Case &c : cases) {
        // The label also counts the earlier steps, for example "undo after 2 steps", because
        // several cases share a step name.
        SCOPED_TRACE(c.stepName + " after " + QString::number(c.before.size()) + " steps");
        const KvAnswer tx = submitLimits(maker, "3.00", "4.00");
        ASSERT_TRUE(tx.ok());
        for (const auto &before : c.before)
            ASSERT_TRUE(step(before.first, tx, before.second).ok()) << before.second;
        const KvAnswer refused = step(c.who, tx, c.stepName);
        EXPECT_EQ(head(refused, "ret_code"), c.code);
        EXPECT_EQ(refused.errorText(), c.text);
    }
    // An empty answer has no serial number or date, so the undo names no transaction and is
    // refused with 2004.
    EXPECT_EQ(head(step(maker, KvAnswer(), "undo"), "ret_code"), "2004");
}

// Each bad string below is refused with 2002 in either amount field, and the text names the field.
// The bad strings include negatives, NaN, inf, exponents, fourteen integer digits, three decimals,
// empty or blank input, thousands separators, hex and two points.
TEST_F(ServerTest, AmountsMustBeNonNegativeDecimalsWithinTheMaximum)
{
    const QString maker = login("P001");
    for (const char *bad : {"-1", "-0.01", "abc", "NaN", "inf", "1e5", "10000000000000.00", "1.234", "", "1,000.00",
                            " ", "0x10", "1.2.3"}) {
        SCOPED_TRACE(bad);
        const KvAnswer refused = submitLimits(maker, bad, "1.00");
        EXPECT_EQ(head(refused, "ret_code"), "2002");
        EXPECT_EQ(refused.errorText(), "行内落地限额必须是0到9999999999999.99之间的金额");
        EXPECT_EQ(submitLimits(maker, "1.00", bad).errorText(), "行外落地限额必须是0到9999999999999.99之间的金额");
    }
    // No refused submission was stored: nothing waits for the checker.
    EXPECT_TRUE(call("900012", {}, login("P002")).rows.RecordCount() == 0);

    // The largest amount, thirteen nines with two decimals, and a bare "0" are both taken. After
    // approval they read back as given and as "0.00".
    const KvAnswer edge = submitLimits(maker, "9999999999999.99", "0");
    ASSERT_TRUE(edge.ok()) << edge.errorText();
    ASSERT_TRUE(step(login("P002"), edge, "check").ok());
    ASSERT_TRUE(step(login("P003"), edge, "approve").ok());
    const KvAnswer limits = call("542007", {}, maker);
    EXPECT_EQ(body(limits, "inbank_amt"), "9999999999999.99");
    EXPECT_EQ(body(limits, "outbank_amt"), "0.00");
}

// The checker's uncheck sets status 3. The maker is then offered send, change and undo, in that
// order, under the trade code with the suffixes S, E and U.
TEST_F(ServerTest, ReturnedTransactionIsChangedOrSentAgainByItsMaker)
{
    const QString maker = login("P001"), checker = login("P002"), approver = login("P003");
    const KvAnswer first = submitLimits(maker, "10.00", "20.00");
    ASSERT_EQ(head(step(checker, first, "uncheck"), "jnl_stat"), "3");
    const KvAnswer inbox = call("900012", {}, maker);
    EXPECT_EQ(column(inbox, "action"), QStringList({"send", "change", "undo"}));
    EXPECT_EQ(column(inbox, "func_code"), QStringList({"542009S", "542009E", "542009U"}));

    const KvAnswer info = call("900013", serialOf(first), maker);
    // A change names the transaction it replaces by serial number and date, plus flow_no, order_no
    // and sub_order_no taken from 900013. The last of these is sent as order_subno.
    const Fields earlier = {{"org_serial_no", head(first, "serial_no")},
                            {"org_tr_acdt", head(first, "tr_acdt")},
                            {"flow_no", body(info, "flow_no")},
                            {"order_no", body(info, "order_no")},
                            {"order_subno", body(info, "sub_order_no")}};
    // Entry 3 is order_no. Setting it to "2" makes the change disagree with the stored
    // transaction, which the server refuses.
    Fields stale = earlier;
    stale[3].second = "2";
    EXPECT_EQ(submitLimits(maker, "11.00", "21.00", stale).errorText(), "原交易已变化，请刷新后重试");
    // Even with matching fields, only the original maker may change the transaction.
    EXPECT_EQ(submitLimits(login("P004"), "11.00", "21.00", earlier).errorText(), "只能修改本人提交的交易");

    const KvAnswer changed = submitLimits(maker, "11.00", "21.00", earlier);
    ASSERT_TRUE(changed.ok()) << changed.errorText();
    // The change is a new transaction with a new serial number, and the original moves to status
    // 6. After that the original can be neither sent nor changed again; both give 2003.
    EXPECT_NE(head(changed, "serial_no"), head(first, "serial_no"));
    EXPECT_EQ(body(call("900013", serialOf(first), maker), "stat"), "6");
    EXPECT_EQ(head(step(maker, first, "send"), "ret_code"), "2003");
    EXPECT_EQ(head(submitLimits(maker, "12.00", "22.00", earlier), "ret_code"), "2003");

    // Returned at approval, sent again unchanged, then approved: the changed values apply.
    ASSERT_TRUE(step(checker, changed, "check").ok());
    // Unapprove sets status 4, and send brings it back to 0. A sent transaction must therefore be
    // checked again before it can be approved.
    ASSERT_EQ(head(step(approver, changed, "unapprove"), "jnl_stat"), "4");
    ASSERT_EQ(head(step(maker, changed, "send"), "jnl_stat"), "0");
    ASSERT_TRUE(step(checker, changed, "check").ok());
    ASSERT_EQ(head(step(approver, changed, "approve"), "jnl_stat"), "9");
    EXPECT_EQ(body(call("542007", {}, maker), "outbank_amt"), "21.00");

    // An undo sets status 7. The undone change no longer stands in the way, so the next submission
    // is taken with "0000".
    const KvAnswer third = submitLimits(maker, "1.00", "1.00");
    ASSERT_EQ(head(step(maker, third, "undo"), "jnl_stat"), "7");
    ASSERT_EQ(head(submitLimits(maker, "1.00", "1.00"), "ret_code"), "0000");
}

// Reusing request number R-1 with other amounts is refused as a duplicate. A number that looks
// like a path, and screen data that is not gzip, are refused too.
TEST_F(ServerTest, SubmissionsRefuseBadRequestNumbersAndFormData)
{
    const QString maker = login("P001");
    const Fields limits = {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}};
    ASSERT_TRUE(call("542009", limits, maker, {}, "R-1").ok());
    EXPECT_EQ(call("542009", {{"inbank_amt", "2.00"}, {"outbank_amt", "1.00"}}, maker, {}, "R-1").errorText(),
              "请求号重复");
    EXPECT_EQ(call("542009", limits, maker, {}, "../R2").errorText(), "请求号不正确");
    EXPECT_EQ(call("542009", limits, maker, "not gzip").errorText(), "界面数据文件格式错误");
    // A screen data file unpacks to at most 16 MiB; a small archive of far more is refused.
    const KvAnswer bomb = call("542009", limits, maker, KvFiles::gzip(QByteArray(KvFiles::MaxFormDataBytes + 1, ' ')));
    EXPECT_EQ(bomb.errorText(), "界面数据文件格式错误");
    EXPECT_TRUE(bomb.errorCause().contains("larger than")) << bomb.errorCause();
    // Real screen data, padded with blanks to exactly MaxFormDataBytes and packed again, is taken,
    // so the bound is inclusive.
    QByteArray largest;
    ASSERT_TRUE(KvFiles::gunzip(screenDataFor(makeTrade("542009", limits)), largest));
    largest.append(QByteArray(KvFiles::MaxFormDataBytes - largest.size(), ' '));
    EXPECT_TRUE(call("542009", limits, maker, KvFiles::gzip(largest)).ok());

    // A data file travels beside the request and is kept under its bare name, once.
    auto withFile = [&](const QString &name) {
        KvRequest request;
        KvWire::decodeRequest(encodeTrade("542009", limits, maker), request, nullptr);
        request.fileName = name;
        request.fileData = QByteArrayLiteral("A|B|\r\n1|2|\r\n");
        return server->handle(request);
    };
    // Any name with a slash, or "..", is refused before anything is stored.
    for (const char *unsafe : {"../evil.txt", "a/b.txt", ".."})
        EXPECT_EQ(withFile(unsafe).errorText(), "数据文件名不正确") << unsafe;
    ASSERT_TRUE(withFile("RULES001.txt").ok());
    // A second file of the same name is refused rather than written over. The first file is
    // fetched back unchanged from under 99999999.
    EXPECT_EQ(withFile("RULES001.txt").errorText(), "数据文件已存在");
    EXPECT_EQ(call("900006", {{"path", "99999999/RULES001.txt"}}, maker).fileData,
              QByteArrayLiteral("A|B|\r\n1|2|\r\n"));
}

// A retry must repeat the same fields in the same order, the same screen data and the same user.
TEST_F(ServerTest, ARetriedSubmissionGetsItsOriginalAnswerAndOnlyTheSameContentDoes)
{
    const QString maker = login("P001");
    const Fields limits = {{"inbank_amt", "7.00"}, {"outbank_amt", "8.00"}};
    const QByteArray form = screenDataFor(makeTrade("542009", limits));
    const KvAnswer first = call("542009", limits, maker, form, "RETRY-1");
    ASSERT_TRUE(first.ok()) << first.errorText();
    ASSERT_TRUE(step(login("P002"), first, "check").ok());

    // The answer was lost; the client sends the same request again, even after a new log-in,
    // and once the transaction has moved on.
    for (const QString &session : {maker, login("P001")}) {
        // The retry runs both in the original session and after a new log-in. Each time it gets
        // the original head, including jnl_stat "0", even though the transaction has since been
        // checked.
        const KvAnswer retried = call("542009", limits, session, form, "RETRY-1");
        ASSERT_TRUE(retried.ok()) << retried.errorText();
        for (const char *field : {"serial_no", "tr_acdt", "jnl_stat"})
            EXPECT_EQ(head(retried, field), head(first, field)) << field;
    }
    // One entry in the approver's inbox shows that no retry created a second transaction.
    EXPECT_EQ(call("900012", {}, login("P003")).rows.RecordCount(), 1);

    // Anything else under the same request number stays refused.
    struct Case
    {
        const char *why;
        Fields fields;
        QByteArray form;
        QString session;
    };
    // Each case differs in one thing only: 0.01 in an amount, the order of the fields, screen data
    // written "7" instead of "7.00", no screen data, or another user of the same company.
    const QList<Case> others = {
        {"other amounts", {{"inbank_amt", "7.01"}, {"outbank_amt", "8.00"}}, form, maker},
        {"other order", {{"outbank_amt", "8.00"}, {"inbank_amt", "7.00"}}, form, maker},
        {"other screen data", limits, screenDataFor(makeTrade("542009", {{"inbank_amt", "7"}, {"outbank_amt", "8"}})),
         maker},
        {"no screen data", limits, kNoScreenData, maker},
        {"another user of the company", limits, form, login("P004")},
    };
    for (const Case &c : others) {
        SCOPED_TRACE(c.why);
        const KvAnswer refused = call("542009", c.fields, c.session, c.form, "RETRY-1");
        EXPECT_EQ(head(refused, "ret_code"), "2002");
        EXPECT_EQ(refused.errorText(), "请求号重复");
        EXPECT_TRUE(head(refused, "serial_no").isEmpty());
    }

    // A change's retry is answered too, though the transaction it changed has moved on.
    const KvAnswer returned = submitLimits(maker, "1.00", "1.00");
    ASSERT_TRUE(step(login("P002"), returned, "uncheck").ok());
    const Fields change = {{"org_serial_no", head(returned, "serial_no")},
                           {"org_tr_acdt", head(returned, "tr_acdt")},
                           {"inbank_amt", "2.00"},
                           {"outbank_amt", "2.00"}};
    const KvAnswer changed = call("542009", change, maker, {}, "RETRY-2");
    ASSERT_TRUE(changed.ok()) << changed.errorText();
    const KvAnswer again = call("542009", change, maker, {}, "RETRY-2");
    ASSERT_TRUE(again.ok()) << again.errorText();
    EXPECT_EQ(head(again, "serial_no"), head(changed, "serial_no"));
}

// A step whose answer was lost is sent again under its request number: it is answered as it
// was, though the transaction has moved on and another server may take the retry.
TEST_F(ServerTest, ARetriedStepGetsItsOriginalAnswerAndOnlyTheSameStepDoes)
{
    const QString maker = login("P001"), approver = login("P003");
    const KvAnswer tx = submitLimits(maker, "3.00", "4.00");
    ASSERT_TRUE(step(login("P002"), tx, "check").ok());
    const Fields approve = {{"serial_no", head(tx, "serial_no")},
                            {"tr_acdt", head(tx, "tr_acdt")},
                            {"step", "approve"},
                            {"message", "同意"}};
    // The approval under STEP-1 sets status 9 at once, so any retry below meets a transaction that
    // has already moved on.
    const KvAnswer first = call("900010", approve, approver, {}, "STEP-1");
    ASSERT_TRUE(first.ok()) << first.errorText();
    ASSERT_EQ(head(first, "jnl_stat"), "9");

    // A second server on the same database must answer the retry just as the first does.
    std::unique_ptr<KvServer> other = openAnotherServer();
    ASSERT_TRUE(other);
    // Each retry is encoded, handled and decoded at the raw wire level, and uses a new session of
    // the same approver.
    for (KvServer *answering : {server.get(), other.get()}) {
        KvAnswer retried;
        ASSERT_TRUE(KvWire::decodeAnswer(
            answering->handle(KvWire::encodeRequest(makeTrade("900010", approve, login("P003"), {}, "STEP-1"))),
            retried, nullptr));
        ASSERT_TRUE(retried.ok()) << retried.errorText();
        for (const char *field : {"jnl_stat", "serial_no", "tr_acdt"})
            EXPECT_EQ(head(retried, field), head(first, field)) << field;
        // old_stat "1" is the status from before the first approval, so the answer is the stored
        // one and not the current state.
        EXPECT_EQ(body(retried, "old_stat"), "1");
    }
    // The retries recorded no further step in the history.
    EXPECT_EQ(column(call("900011", serialOf(tx), maker), "step"), QStringList({"submit", "check", "approve"}));

    // Anything else under that number is refused, and so is a step under a submission's.
    Fields otherMessage = approve;
    otherMessage.last().second = QStringLiteral("再次同意");
    Fields unapprove = approve;
    unapprove[2].second = QStringLiteral("unapprove");
    struct Case
    {
        const char *why;
        QString trCode;
        Fields fields;
        QString session;
        QString reqNo;
    };
    const QList<Case> cases = {
        {"another message", "900010", otherMessage, approver, "STEP-1"},
        {"another step", "900010", unapprove, approver, "STEP-1"},
        {"another user", "900010", approve, login("P004"), "STEP-1"},
        {"a submission under a step's number",
         "542009",
         {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}},
         maker,
         "STEP-1"},
        {"a step under a submission's number", "900010", approve, approver, "LIMITS-1"},
    };
    // LIMITS-1 is used by a real submission before the loop runs. The last case is then refused
    // because the number is a duplicate, not because it is unknown.
    ASSERT_TRUE(call("542009", {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}}, maker, {}, "LIMITS-1").ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const KvAnswer refused = call(c.trCode, c.fields, c.session, {}, c.reqNo);
        EXPECT_EQ(head(refused, "ret_code"), "2002");
        EXPECT_EQ(refused.errorText(), "请求号重复");
    }
    // A step's request number that looks like a path is refused just as a submission's is.
    EXPECT_EQ(call("900010", approve, approver, {}, "../x").errorText(), "请求号不正确");
}

// The checker may not abort once the turn has passed to approval. Abort sets status 8 at either
// stage, and old_stat shows where it was taken.
TEST_F(ServerTest, AbortEndsATransactionAtCheckOrApprovalOnlyWhileTheSwitchIsOn)
{
    const QString maker = login("P001"), checker = login("P002"), approver = login("P003");
    const KvAnswer atCheck = submitLimits(maker, "1.00", "1.00");
    const KvAnswer atApproval = submitLimits(maker, "2.00", "2.00");
    ASSERT_TRUE(step(checker, atApproval, "check").ok());

    // At approval the checker's turn is over: only an approver may abort.
    EXPECT_EQ(step(checker, atApproval, "abort").errorText(), "您没有审批权限");
    const KvAnswer abortedAtCheck = step(checker, atCheck, "abort");
    ASSERT_TRUE(abortedAtCheck.ok()) << abortedAtCheck.errorText();
    EXPECT_EQ(head(abortedAtCheck, "jnl_stat"), "8");
    EXPECT_EQ(body(abortedAtCheck, "old_stat"), "0");
    const KvAnswer abortedAtApproval = step(approver, atApproval, "abort");
    ASSERT_TRUE(abortedAtApproval.ok()) << abortedAtApproval.errorText();
    EXPECT_EQ(head(abortedAtApproval, "jnl_stat"), "8");
    EXPECT_EQ(column(call("900011", serialOf(atApproval), maker), "step"), QStringList({"submit", "check", "abort"}));
    // An aborted transaction takes no further check or abort.
    EXPECT_EQ(step(checker, atCheck, "check").errorText(), "交易状态不允许复核");
    EXPECT_EQ(step(checker, atCheck, "abort").errorText(), "交易状态不允许终止");
    // After both aborts the maker's two entries only offer "view", and the limits are untouched.
    EXPECT_EQ(column(call("900012", {}, maker), "action"), QStringList({"view", "view"}));
    EXPECT_EQ(body(call("542007", {}, maker), "inbank_amt"), "1000000.00");

    // The switch is changed in the database while the server keeps running, and the very next
    // abort is refused by it.
    execSql("UPDATE sys_config SET value = '0' WHERE name = 'abort_switch'");
    const KvAnswer waiting = submitLimits(maker, "3.00", "3.00");
    const KvAnswer refused = step(checker, waiting, "abort");
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(refused.errorText(), "系统未开放终止交易");
    // The refused abort leaves the transaction at status 0. The log-in answer reports the switch
    // as "0", and the check is still taken.
    EXPECT_EQ(body(call("900013", serialOf(waiting), maker), "stat"), "0");
    EXPECT_EQ(body(call("900001", {{"user_no", "P002"}, {"password", "123456"}}), "abort_switch"), "0");
    EXPECT_TRUE(step(checker, waiting, "check").ok());
}

TEST_F(ServerTest, AnApprovalWhoseChangeFailsToApplyLeavesNothingOfItStored)
{
    const QString maker = login("P001"), checker = login("P002"), approver = login("P003");
    const KvAnswer tx = submitLimits(maker, "5.00", "6.00");
    ASSERT_TRUE(step(checker, tx, "check").ok());

    // The limits cannot be written: the approval's own writes must go with them.
    blockWrites("payment_limits", "UPDATE", "limits locked");
    // UPDATEs of payment_limits now fail with "limits locked", so the approval fails after its
    // other writes would have been made.
    const ServerLog log;
    const KvAnswer failed = step(approver, tx, "approve");
    // The answer carries 9999 and a generic text.
    EXPECT_EQ(head(failed, "ret_code"), "9999");
    // The database's own words go to the log only, under the number the answer names.
    EXPECT_EQ(failed.errorText(), "服务器数据处理失败");
    EXPECT_FALSE(failed.errorCause().contains("limits locked")) << failed.errorCause();
    EXPECT_TRUE(log.incident(failed.errorCause()).contains("limits locked")) << log.lines().join('\n');
    // The status, the history, the approver's inbox and the limits are all as they were before the
    // failed approval.
    EXPECT_EQ(body(call("900013", serialOf(tx), maker), "stat"), "1");
    EXPECT_EQ(column(call("900011", serialOf(tx), maker), "step"), QStringList({"submit", "check"}));
    EXPECT_EQ(column(call("900012", {}, approver), "func_code"), QStringList{"542209"});
    EXPECT_EQ(body(call("542007", {}, maker), "inbank_amt"), "1000000.00");

    unblockWrites("payment_limits", "UPDATE");
    // With writes allowed again, the same approval is taken. The history then holds a single
    // approve row.
    const KvAnswer approved = step(approver, tx, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText() << approved.errorCause();
    EXPECT_EQ(column(call("900011", serialOf(tx), maker), "step"), QStringList({"submit", "check", "approve"}));
    EXPECT_EQ(body(call("542007", {}, maker), "outbank_amt"), "6.00");
}

// Two servers on one database file, as two processes would run, each on a thread of its own,
// take a step on the same transaction at the same moment.
TEST_F(ServerTest, OfTwoStepsOnOneTransactionAtOnceExactlyOneIsTaken)
{
    const QString maker = login("P001"), checker = login("P002");
    // Six transactions, with in-bank amounts of 10.00 to 15.00, are each submitted and checked
    // before the threads start.
    constexpr int Rounds = 6;
    QList<KvAnswer> txs;
    for (int i = 0; i < Rounds; ++i) {
        txs << submitLimits(maker, QString::number(10 + i) + ".00", "1.00");
        ASSERT_TRUE(step(checker, txs.last(), "check").ok());
    }
    // Both approvers may approve (P004 did not check); on even rounds the second returns it.
    auto stepOf = [](int server, int round) {
        // Server 0 always approves. Server 1 approves on odd rounds and returns on even ones, so
        // round 0 pairs approve with unapprove and round 1 pairs approve with approve.
        return server == 0 || round % 2 ? QStringLiteral("approve") : QStringLiteral("unapprove");
    };
    // Each thread appends only to its own list, and the lists are read only after both joins.
    std::array<QList<KvAnswer>, 2> answers;
    // Both threads must arrive before either sends a round's step. This makes the two steps of
    // each round race.
    std::barrier together(2);
    auto run = [&](int which, const QString &userNo) {
        // Opened on this thread: a database connection serves the thread that made it.
        const std::unique_ptr<KvServer> other = openAnotherServer();
        // Each thread logs in on its own server, with its own approver's user number.
        const bool opened = other != nullptr;
        QString error;
        // This local call shadows the fixture's call, so every request of the thread goes through
        // the server the thread opened.
        auto call = [&](const QString &trCode, const Fields &fields, const QString &session = {}) {
            KvAnswer answer;
            KvWire::decodeAnswer(other->handle(encodeTrade(trCode, fields, session)), answer, &error);
            return answer;
        };
        const QString session = opened ? head(call("900001", {{"user_no", userNo}, {"password", "123456"}}), "session")
                                       : QString();
        for (int round = 0; round < Rounds; ++round) {
            together.arrive_and_wait();
            // Each round steps on its own transaction.
            Fields fields = serialOf(txs.at(round));
            fields << qMakePair(QStringLiteral("step"), stepOf(which, round));
            answers[which] << call("900010", fields, session);
        }
    };
    std::thread first(run, 0, QStringLiteral("P003"));
    std::thread second(run, 1, QStringLiteral("P004"));
    first.join();
    second.join();

    QString inForce;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const KvAnswer &a = answers[0].at(round), &b = answers[1].at(round);
        // Exactly one of the two answers must be ok. The other is refused with 2003, because the
        // status has already moved.
        ASSERT_NE(a.ok(), b.ok()) << a.errorText() << " / " << b.errorText();
        const KvAnswer &taken = a.ok() ? a : b, &refused = a.ok() ? b : a;
        EXPECT_EQ(head(refused, "ret_code"), "2003") << refused.errorText() << refused.errorCause();
        // The winner's step is the one the successful server sent. On odd rounds both servers sent
        // approve.
        const QString winner = stepOf(a.ok() ? 0 : 1, round);
        const KvAnswer info = call("900013", serialOf(txs.at(round)), maker);
        EXPECT_EQ(body(info, "stat"), head(taken, "jnl_stat"));
        EXPECT_EQ(column(call("900011", serialOf(txs.at(round)), maker), "step"),
                  QStringList({"submit", "check", winner}));
        // A later approval overwrites an earlier one, so inForce ends up as the amount of the last
        // round that was approved.
        if (winner == QLatin1String("approve"))
            inForce = QString::number(10 + round) + ".00";
    }
    // If no round was approved, the default limit must still be in force.
    EXPECT_EQ(body(call("542007", {}, maker), "inbank_amt"), inForce.isEmpty() ? "1000000.00" : inForce);
}

TEST_F(ServerTest, ALimitChangeIsRefusedWhileAnotherWaitsForCheckOrApproval)
{
    keepOnePendingLimitChange(); // the server's default
    const QString maker = login("P001"), other = login("P004"), checker = login("P002"), approver = login("P003");
    // While this change waits for check or approval, a second change from any maker is refused
    // with 2003. The refusal text starts with a fixed phrase and contains the waiting change's
    // serial number.
    const KvAnswer pending = submitLimits(maker, "100.00", "200.00");
    ASSERT_TRUE(pending.ok()) << pending.errorText();
    const QString serialNo = head(pending, "serial_no");

    // Waiting for check, then for approval: any maker's second change is refused, naming it.
    for (const char *stage : {"check", "approve"}) {
        SCOPED_TRACE(stage);
        // P004 is another maker, so the refusal does not depend on who submitted the waiting
        // change.
        const KvAnswer second = submitLimits(other, "1.00", "2.00");
        EXPECT_EQ(head(second, "ret_code"), "2003");
        EXPECT_TRUE(second.errorText().contains(serialNo)) << second.errorText();
        EXPECT_TRUE(second.errorText().startsWith("已有一笔落地限额变更")) << second.errorText();
        // The check is taken between the two rounds, so the second round meets the change waiting
        // for approval.
        if (QLatin1String(stage) == QLatin1String("check")) {
            ASSERT_TRUE(step(checker, pending, "check").ok());
        }
    }
    // The refused submissions added nothing: the approver still sees one approval.
    EXPECT_EQ(column(call("900012", {}, approver), "func_code"), QStringList{"542209"});

    // Returned to its maker it no longer waits; a change of it replaces it and is not refused.
    ASSERT_EQ(head(step(approver, pending, "unapprove"), "jnl_stat"), "4");
    // Once returned, the change no longer blocks. A change of it, and then a change of that
    // change, are both accepted.
    const KvAnswer changed = submitLimits(maker, "150.00", "250.00",
                                          {{"org_serial_no", serialNo}, {"org_tr_acdt", head(pending, "tr_acdt")}});
    ASSERT_TRUE(changed.ok()) << changed.errorText();
    const KvAnswer correction = submitLimits(
        maker, "160.00", "260.00",
        {{"org_serial_no", head(changed, "serial_no")}, {"org_tr_acdt", head(changed, "tr_acdt")}});
    ASSERT_TRUE(correction.ok()) << correction.errorText();
    // The latest correction waits for check, so another maker is refused again.
    EXPECT_EQ(head(submitLimits(other, "1.00", "2.00"), "ret_code"), "2003");

    // Once it is undone (or approved) the next change is taken.
    ASSERT_EQ(head(step(maker, correction, "undo"), "jnl_stat"), "7");
    // After the undo sets status 7, nothing waits any more, and P004's change is taken.
    EXPECT_TRUE(submitLimits(other, "1.00", "2.00").ok());
}
