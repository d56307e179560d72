// The payment screen as a company's maker uses it: the accounts and currencies offered, the
// request each trade sends, the checks before submission, the landing hint and what happens
// after a submission.
#include "PaymentTestSupport.h"

#include <functional>

namespace {
// Answer to a submission: the given status plus a fixed serial S0009 and date, which the success
// message quotes (status 0 is shown as 待复核).
KvScriptedAnswer SubmitAnswer(const QString &stat)
{
    KvScriptedAnswer answer;
    answer.head = {{QStringLiteral("jnl_stat"), stat},
                   {QStringLiteral("serial_no"), QStringLiteral("S0009")},
                   {QStringLiteral("tr_acdt"), QStringLiteral("20240106")}};
    return answer;
}

// Answer with body pairs only and no head, the form the landing hint request is answered in.
KvScriptedAnswer HintAnswer(const QList<QPair<QString, QString>> &body)
{
    KvScriptedAnswer answer;
    answer.body = body;
    return answer;
}
} // namespace

TEST_F(PaymentFixture, AccountsOfTheCompanyAreOfferedWithTheirCurrencies)
{
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001"), false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("200032"));
    // The account lookup names the company only by its number, 10000001 for the fixture's company.
    EXPECT_EQ(host.requests.at(0).bodyText(), QStringLiteral("vlt_corp_no=10000001"));
    ASSERT_EQ(host.waitCalls.size(), 1);
    // The lookup runs once, behind a wait window with this text.
    EXPECT_EQ(host.waitCalls.at(0).text, QStringLiteral("正在查询企业账户信息, 请稍候..."));
    EXPECT_EQ(screen->edtAccNo->Codes(), QStringList({QStringLiteral("310100100001"), QStringLiteral("310100100002")}));

    // Held in two currencies: the maker chooses one; the payee follows the choice.
    PickAccount(screen, QStringLiteral("310100100001"));
    EXPECT_EQ(screen->edtAccName->text(), QStringLiteral("华东贸易有限公司基本户"));
    EXPECT_EQ(screen->cbbCurrType->Items(), QStringList({QStringLiteral("人民币"), QStringLiteral("美元")}));
    // With two currencies, none is preselected (index -1) until the maker picks one.
    EXPECT_EQ(screen->cbbCurrType->ItemIndex(), -1);
    Pick(screen->cbbCurrType, QStringLiteral("14"));
    EXPECT_EQ(screen->cbbOppCurrType->Value(), QStringLiteral("14"));
    // Picking a currency marks the screen as changed.
    EXPECT_TRUE(screen->FDataChanged);

    // Held in one: it is chosen at once.
    PickAccount(screen, QStringLiteral("310100100002"));
    EXPECT_EQ(screen->edtAccName->text(), QStringLiteral("华东贸易有限公司港币户"));
    EXPECT_EQ(screen->cbbCurrType->Value(), QStringLiteral("13"));
    EXPECT_EQ(screen->cbbOppCurrType->Value(), QStringLiteral("13"));

    // A payee currency of the maker's own choice stays.
    Pick(screen->cbbOppCurrType, QStringLiteral("01"));
    PickAccount(screen, QStringLiteral("310100100001"));
    Pick(screen->cbbCurrType, QStringLiteral("14"));
    // The payee keeps 01 even though the paying currency was picked again as 14: once chosen by
    // hand, it is no longer overwritten.
    EXPECT_EQ(screen->cbbOppCurrType->Value(), QStringLiteral("01"));

    // A number that is none of the company's chooses nothing.
    Type(screen->edtAccNo, QStringLiteral("999"));
    // An unknown number leaves no account chosen, clears the name and empties the currency list,
    // all without a message.
    EXPECT_EQ(screen->edtAccNo->GetItemIndex(), -1);
    EXPECT_EQ(screen->edtAccName->text(), QString());
    EXPECT_EQ(screen->cbbCurrType->count(), 0);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
}

TEST_F(PaymentFixture, AccountsThatCannotBeListedAreReportedWithTheLookupsText)
{
    host.queueFailure(QStringLiteral("200032"), QStringLiteral("企业不存在"), QStringLiteral("企业10000001"));
    // A failed lookup still returns 0 from opening; the failure's text and cause are shown
    // unchanged in one error message.
    EXPECT_EQ(Open(QStringLiteral("300001"), false), 0);
    Settle();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("企业不存在"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("企业10000001"));
}

namespace {
// One submission: the trade, the transfer type picked by hand, and the fields expected after the
// common ones.
struct BodyCase
{
    const char *code;
    const char *transferType; // chosen by the maker, or null
    // Expected tail after kCommonFields, including its leading semicolon, or empty when the trade
    // sends nothing more.
    const char *body;
};
void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.code;
}
class SubmittedBody : public PaymentFixture, public ::testing::WithParamInterface<BodyCase>
{
};

// Fields every trade sends first, in this order, from the payment ShowFilled enters; only the
// 300001 rows append pay_type.
const char *const kCommonFields = "acno=310100100001;cur_code=14;amt=1200000.00;opp_acno=6222000011112222;"
                                  "opp_acname=上海精密机械有限公司;opp_cur_code=14;opp_bank_name=中国工商银行上海分行;"
                                  "purpose=货款;postscript=第二期";
} // namespace

TEST_P(SubmittedBody, CarriesThePaymentsFieldsInOrder)
{
    const BodyCase &c = GetParam();
    TfrmPaymentEdit *screen = ShowFilled(QLatin1String(c.code));
    ASSERT_NE(screen, nullptr);
    // Null keeps the default transfer type, which 300001 sends as pay_type=2.
    if (c.transferType)
        Pick(screen->cbbTransferType, QLatin1String(c.transferType));
    host.queueAnswer(QLatin1String(c.code), SubmitAnswer(QStringLiteral("0")));
    // One YES answers the submit question; no later question is answered here.
    host.answerQuestions({KV_ID_YES});

    screen->tbnSubmit->click();

    const auto submitted = RequestsOf(QLatin1String(c.code));
    ASSERT_EQ(submitted.size(), 1) << host.messageTexts().join(" | ");
    // Whole-body equality, so both the field order and the amount format (1200000.00) count.
    EXPECT_EQ(submitted.at(0).bodyText(), QString::fromUtf8(kCommonFields) + QString::fromUtf8(c.body));
    EXPECT_TRUE(submitted.at(0).hasFormData); // the screen travels as its data file
    EXPECT_TRUE(submitted.at(0).formXml.contains("frmPaymentEdit"));
    // Named by the module name the host handed over.
    EXPECT_EQ(host.messageTexts().value(1),
              QStringLiteral("对外支付提交成功！\r\n\r\n流水号：S0009，交易状态：待复核"));
}

// The two 300001 rows show the picked type being sent; 300002 (行内转账) and 300003 (跨行汇款) send no
// pay_type at all.
INSTANTIATE_TEST_SUITE_P(Trades, SubmittedBody,
                         ::testing::Values(BodyCase{"300001", nullptr, ";pay_type=2"},
                                           BodyCase{"300001", "1", ";pay_type=1"}, BodyCase{"300002", nullptr, ""},
                                           BodyCase{"300003", nullptr, ""}),
                         [](const auto &info) {
                             // Row names such as 300001_default and 300001_1.
                             return std::string(info.param.code) + "_"
                                 + (info.param.transferType ? info.param.transferType : "default");
                         });

TEST_F(PaymentFixture, ChangeSubmitsTheEarlierPaymentThenTheChangedFields)
{
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001E"));
    ASSERT_NE(screen, nullptr);
    // The saved account and currencies stay chosen from the fresh list of accounts.
    EXPECT_EQ(screen->edtAccNo->GetCode(), QStringLiteral("310100100001"));
    EXPECT_EQ(screen->edtAccNo->Count(), 2);
    EXPECT_EQ(screen->cbbCurrType->Value(), QStringLiteral("14"));
    EXPECT_EQ(screen->cbbOppCurrType->Value(), QStringLiteral("01"));
    // The typed 800000.5 is expected to go out as amt=800000.50, with two decimals.
    Type(screen->edtAmount, QStringLiteral("800000.5"));
    EXPECT_TRUE(screen->FDataChanged);
    host.queueAnswer(QStringLiteral("300001"), SubmitAnswer(QStringLiteral("0")));
    host.answerQuestions({KV_ID_YES});

    QPointer<TfrmPaymentEdit> open = screen;
    screen->tbnSubmit->click();
    Settle();

    const auto submitted = RequestsOf(QStringLiteral("300001"));
    ASSERT_EQ(submitted.size(), 1) << host.messageTexts().join(" | ");
    // A change first sends the org_*, flow_no and order fields of the stored payment, then the
    // usual fields with the new amount and the saved payee currency 01.
    EXPECT_EQ(submitted.at(0).bodyText(),
              QStringLiteral("org_serial_no=S0001;org_tr_acdt=20240105;flow_no=0001;order_no=1;order_subno=1;"
                             "acno=310100100001;cur_code=14;amt=800000.50;opp_acno=6222000011112222;"
                             "opp_acname=上海精密机械有限公司;opp_cur_code=01;opp_bank_name=中国工商银行上海分行;"
                             "purpose=货款;postscript=第二期;pay_type=2"));
    EXPECT_TRUE(open.isNull()); // a changed payment closes once submitted
}

TEST_F(PaymentFixture, SendSubmitsOnlyTheSavedSerial)
{
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001S"));
    ASSERT_NE(screen, nullptr);
    const qsizetype asked = host.requests.size();
    host.answerQuestions({KV_ID_YES});

    screen->tbnSubmit->click();

    // Send adds no request of its own; the host's serial call with step send carries the stored
    // serial.
    EXPECT_EQ(host.requests.size(), asked);
    ASSERT_EQ(host.serialCalls.size(), 1);
    EXPECT_EQ(host.serialCalls.at(0).step, QStringLiteral("send"));
    EXPECT_EQ(host.serialCalls.at(0).serial.SerialNo, serial.SerialNo);
}

namespace {
// One failed check: a label, the change that spoils an otherwise valid filled payment, the
// expected message, and the object name that should get focus.
struct CheckCase
{
    const char *name;
    std::function<void(TfrmPaymentEdit *)> spoil;
    const char *message;
    const char *focus;
};
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}
class Checks : public PaymentFixture, public ::testing::WithParamInterface<CheckCase>
{
};

// Each row spoils exactly one field, for example a partial account number that matches no item
// counts as no account, and 0.004 fails with the greater-than-zero message just as zero would.
const CheckCase kChecks[] = {
    {"noAccount", [](TfrmPaymentEdit *s) { s->edtAccNo->setText(QStringLiteral("3101")); }, "请先选择付款账号！",
     "edtAccNo"},
    {"noCurrency", [](TfrmPaymentEdit *s) { s->cbbCurrType->setItemIndex(-1); }, "请先选择币种！", "cbbCurrType"},
    {"noAmount", [](TfrmPaymentEdit *s) { s->edtAmount->setBlank(); }, "交易金额不能为空！", "edtAmount"},
    {"zeroAmount", [](TfrmPaymentEdit *s) { s->edtAmount->setValue(0.004); }, "交易金额必须大于零！", "edtAmount"},
    {"noPayeeAccount", [](TfrmPaymentEdit *s) { s->edtOppAccNo->setText(QStringLiteral("  ")); }, "收款账号不能为空！",
     "edtOppAccNo"},
    {"payeeAccountWithSigns", [](TfrmPaymentEdit *s) { s->edtOppAccNo->setText(QStringLiteral("6222-0000")); },
     "收款账号只能由数字和字母组成！", "edtOppAccNo"},
    {"payeeIsPayer", [](TfrmPaymentEdit *s) { s->edtOppAccNo->setText(QStringLiteral("310100100001")); },
     "收款账号不能与付款账号相同！", "edtOppAccNo"},
    {"noPayeeName", [](TfrmPaymentEdit *s) { s->edtOppAccName->clear(); }, "收款户名不能为空！", "edtOppAccName"},
    {"noPayeeCurrency", [](TfrmPaymentEdit *s) { s->cbbOppCurrType->setItemIndex(-1); }, "请先选择收款币种！",
     "cbbOppCurrType"},
    {"noBankOutOfBank", [](TfrmPaymentEdit *s) { s->edtOppBankName->clear(); }, "收款行名称不能为空！",
     "edtOppBankName"},
    {"postscriptOfTwoLines", [](TfrmPaymentEdit *s) { s->mmoPostScript->setPlainText(QStringLiteral("第二期\n尾款")); },
     "附言不能换行！", "mmoPostScript"},
};
} // namespace

TEST_P(Checks, StopTheSubmissionNamingTheFieldAndFocusingIt)
{
    const CheckCase &c = GetParam();
    TfrmPaymentEdit *screen = ShowFilled();
    ASSERT_NE(screen, nullptr);
    c.spoil(screen);
    // Counted before the click, so the comparison afterwards proves the failed check sent nothing.
    const qsizetype asked = RequestsOf(QStringLiteral("300001")).size();

    screen->tbnSubmit->click();

    ASSERT_EQ(host.messages.size(), 1) << host.messageTexts().join(" | ");
    // A failed check is reported as information, not as an error.
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Information);
    EXPECT_EQ(host.messages.at(0).text, QString::fromUtf8(c.message));
    EXPECT_EQ(RequestsOf(QStringLiteral("300001")).size(), asked);
    // Focus must reach the faulty field; asserting non-null first stops a null focus widget from
    // crashing the next line.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus));
}

INSTANTIATE_TEST_SUITE_P(Fields, Checks, ::testing::ValuesIn(kChecks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PaymentFixture, AnInBankPaymentNeedsNoPayeeBank)
{
    TfrmPaymentEdit *screen = ShowFilled(QStringLiteral("300002"));
    ASSERT_NE(screen, nullptr);
    // For 300002 the payee bank is optional: it has no required marker, and an empty name is sent
    // as opp_bank_name=.
    EXPECT_FALSE(screen->edtOppBankName->requiredMarker());
    screen->edtOppBankName->clear();
    host.answerQuestions({KV_ID_YES});

    screen->tbnSubmit->click();

    ASSERT_EQ(RequestsOf(QStringLiteral("300002")).size(), 1) << host.messageTexts().join(" | ");
    EXPECT_TRUE(RequestsOf(QStringLiteral("300002")).at(0).bodyText().contains(QStringLiteral(";opp_bank_name=;")));
}

namespace {
// One answer to the landing hint request and the exact hint text it should produce.
struct HintCase
{
    const char *name;
    QList<QPair<QString, QString>> answer; // empty: the server refuses
    const char *shown;
};
void PrintTo(const HintCase &c, std::ostream *os)
{
    *os << c.name;
}
class Hints : public PaymentFixture, public ::testing::WithParamInterface<HintCase>
{
};

// Covers named tellers (auth_mode 2, with the empty third slot left out of the text), a count of
// tellers (auth_mode 1), no landing, and a refused request whose text is appended after a fixed
// prefix.
const HintCase kHints[] = {
    {"namedTellers",
     {{"land", "1"},
      {"reason", "规则（落地维度1、机构0101）"},
      {"reason_text", "规则（落地维度1、机构0101）"},
      {"luodi_orgcode", "0101"},
      {"luodi_orgname", "上海分行营业部"},
      {"auth_mode", "2"},
      {"auth_num", "2"},
      {"auth_userno1", "T101"},
      {"auth_username1", "郑柜员"},
      {"auth_userno2", "T102"},
      {"auth_username2", "钱柜员"},
      {"auth_userno3", ""},
      {"auth_username3", ""}},
     "本笔支付审批通过后需落地审批。落地机构：上海分行营业部（0101）；审批方式：指定柜员，郑柜员（T101）、"
     "钱柜员（T102）逐一同意；依据：规则（落地维度1、机构0101）。"},
    {"byLimit",
     {{"land", "1"},
      {"reason", "limit"},
      {"reason_text", "行外落地限额500000.00"},
      {"luodi_orgcode", "0101"},
      {"luodi_orgname", "上海分行营业部"},
      {"auth_mode", "1"},
      {"auth_num", "1"}},
     "本笔支付审批通过后需落地审批。落地机构：上海分行营业部（0101）；审批方式：按人数，1名柜员同意；"
     "依据：行外落地限额500000.00。"},
    {"doesNotLand",
     {{"land", "0"}, {"reason_text", "没有适用的落地规则，金额未达落地限额，不落地"}},
     "本笔支付审批通过后直接生效，无需落地审批（没有适用的落地规则，金额未达落地限额，不落地）。"},
    {"refused", {}, "暂时无法判断本笔支付是否需要落地审批：交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"},
};
} // namespace

TEST_P(Hints, TellWhetherAndWhereThePaymentWouldLand)
{
    const HintCase &c = GetParam();
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001"), false);
    ASSERT_NE(screen, nullptr);
    // Before anything is chosen, the hint shows a prompt that asks for account, currency and
    // amount.
    EXPECT_TRUE(screen->lblHint->text().startsWith(QStringLiteral("选择付款账号、币种并输入交易金额后")));
    PickAccount(screen, QStringLiteral("310100100001"));
    Pick(screen->cbbCurrType, QStringLiteral("14"));
    EXPECT_TRUE(RequestsOf(QStringLiteral("100334")).isEmpty()) << "asked before an amount was given";
    Type(screen->edtAmount, QStringLiteral("1200000"));
    // Asked after a pause, not at every keystroke.
    EXPECT_TRUE(screen->tmrHint->isActive());
    EXPECT_TRUE(RequestsOf(QStringLiteral("100334")).isEmpty());
    if (c.answer.isEmpty())
        host.queueFailure(QStringLiteral("100334"),
                          QStringLiteral("交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"),
                          QStringLiteral("amt=\"x\""));
    else
        host.queueAnswer(QStringLiteral("100334"), HintAnswer(c.answer));
    // Recorded so the check below proves the hint request ran without a wait window.
    const qsizetype waits = host.waitCalls.size();

    // Waits up to three seconds for the timer to fire and send exactly one request.
    QTRY_COMPARE_WITH_TIMEOUT(RequestsOf(QStringLiteral("100334")).size(), 1, 3000);

    const auto asked = RequestsOf(QStringLiteral("100334"));
    // The hint sends the payment as it stands: blank payee fields go as empty values, opp_cur_code
    // follows the picked 14, and pay_type is the default 2.
    EXPECT_EQ(asked.at(0).bodyText(),
              QStringLiteral("tr_code=300001;acno=310100100001;cur_code=14;amt=1200000.00;opp_acno=;opp_acname=;"
                             "opp_cur_code=14;opp_bank_name=;purpose=;postscript=;pay_type=2"));
    EXPECT_EQ(screen->lblHint->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(host.waitCalls.size(), waits) << "a wait window took the keyboard";
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
}

INSTANTIATE_TEST_SUITE_P(Answers, Hints, ::testing::ValuesIn(kHints),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PaymentFixture, HintIsAskedAgainOnlyWhenWhatLandingDependsOnChanged)
{
    TfrmPaymentEdit *screen = ShowFilled();
    ASSERT_NE(screen, nullptr);
    // Calling RefreshHint directly sends the request at once, without waiting for the timer.
    screen->RefreshHint();
    ASSERT_EQ(RequestsOf(QStringLiteral("100334")).size(), 1);

    // The payee does not decide landing; the transfer type does.
    Type(screen->edtOppAccName, QStringLiteral("上海精密机械股份有限公司"));
    screen->RefreshHint();
    // Still one request: with only the payee name changed, the hint is not asked again.
    EXPECT_EQ(RequestsOf(QStringLiteral("100334")).size(), 1);
    Pick(screen->cbbTransferType, QStringLiteral("1"));
    EXPECT_TRUE(screen->tmrHint->isActive());
    screen->RefreshHint();
    ASSERT_EQ(RequestsOf(QStringLiteral("100334")).size(), 2);
    // The repeated request carries the newly picked type at its end.
    EXPECT_TRUE(RequestsOf(QStringLiteral("100334")).at(1).bodyText().endsWith(QStringLiteral(";pay_type=1")));

    // Without an amount there is nothing to ask.
    screen->edtAmount->setBlank();
    screen->RefreshHint();
    EXPECT_EQ(RequestsOf(QStringLiteral("100334")).size(), 2);
    // A blank amount brings back the prompt text instead of sending a request.
    EXPECT_TRUE(screen->lblHint->text().startsWith(QStringLiteral("选择付款账号、币种并输入交易金额后")));
}

TEST_F(PaymentFixture, ApproverSeesWhereThePaymentWillLandBeforeApproving)
{
    // Queued before the screen opens, because the approval step asks for the hint during start-up.
    host.queueAnswer(QStringLiteral("100334"),
                     HintAnswer({{"land", "1"},
                                 {"reason_text", "行外落地限额500000.00"},
                                 {"luodi_orgcode", "0101"},
                                 {"luodi_orgname", "上海分行营业部"},
                                 {"auth_mode", "1"},
                                 {"auth_num", "1"}}));
    TfrmPaymentEdit *screen = Show(QStringLiteral("300201"));
    ASSERT_NE(screen, nullptr);
    const auto asked = RequestsOf(QStringLiteral("100334"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.at(0).bodyText().startsWith(
        QStringLiteral("tr_code=300001;acno=310100100001;cur_code=14;amt=1200000.00;")));
    EXPECT_TRUE(screen->lblHint->text().contains(QStringLiteral("落地机构：上海分行营业部（0101）")));
}

TEST_F(PaymentFixture, AfterASubmissionTheScreenIsReadyForTheNextPayment)
{
    TfrmPaymentEdit *screen = ShowFilled();
    ASSERT_NE(screen, nullptr);
    host.queueAnswer(QStringLiteral("300001"), SubmitAnswer(QStringLiteral("0")));
    host.answerQuestions({KV_ID_YES});

    screen->tbnSubmit->click();
    Settle();

    ASSERT_EQ(RequestsOf(QStringLiteral("300001")).size(), 1) << host.messageTexts().join(" | ");
    // A new payment's screen stays open after submission, unlike a change, which closes.
    ASSERT_FALSE(frmPaymentEdit.isNull());
    EXPECT_TRUE(screen->isVisible());
    // The paying account stays; what was paid, and to whom, is gone.
    EXPECT_EQ(screen->edtAccNo->GetCode(), QStringLiteral("310100100001"));
    EXPECT_EQ(screen->cbbCurrType->Value(), QStringLiteral("14"));
    EXPECT_TRUE(screen->edtAmount->IsBlank());
    EXPECT_EQ(screen->lblAmountWords->text(), QString());
    EXPECT_EQ(screen->edtOppAccNo->text(), QString());
    EXPECT_EQ(screen->edtOppAccName->text(), QString());
    EXPECT_EQ(screen->mmoPostScript->toPlainText(), QString());
    // Clearing the fields after submission does not count as a change by the maker.
    EXPECT_FALSE(screen->FDataChanged);

    // Submitting again without a new payment is stopped before anything is sent.
    host.messages.clear();
    screen->tbnSubmit->click();
    // Only the amount message appears, because the account and currency were kept.
    EXPECT_EQ(host.messageTexts(), QStringList{QStringLiteral("交易金额不能为空！")});
    EXPECT_EQ(RequestsOf(QStringLiteral("300001")).size(), 1);
}

TEST_F(PaymentFixture, ClosingAnUnsubmittedPaymentAsksFirst)
{
    QPointer<TfrmPaymentEdit> screen = ShowFilled();
    ASSERT_FALSE(screen.isNull());
    // Cancel keeps the screen open and No closes it without submitting; the same question is asked
    // both times.
    host.answerQuestions({KV_ID_CANCEL, KV_ID_NO});

    screen->tbnClose->click();
    Settle();
    EXPECT_FALSE(screen.isNull());
    screen->tbnClose->click();
    Settle();

    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(host.messageTexts(),
              QStringList({QStringLiteral("数据已经改变，是否提交？"), QStringLiteral("数据已经改变，是否提交？")}));
    EXPECT_TRUE(RequestsOf(QStringLiteral("300001")).isEmpty());
}

TEST_F(PaymentFixture, AmountIsShownInCapitalsAsItIsTyped)
{
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001"), false);
    ASSERT_NE(screen, nullptr);
    Type(screen->edtAmount, QStringLiteral("1001.05"));
    // 1001.05 becomes 壹仟零壹元零伍分, with 零 for the skipped hundreds and tens and for the zero jiao,
    // shown after the 大写： prefix.
    EXPECT_EQ(screen->lblAmountWords->text(), QStringLiteral("大写：壹仟零壹元零伍分"));
}
