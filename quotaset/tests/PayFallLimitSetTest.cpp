// The limit screen as a user drives it: query answers, submissions per step, amounts on the
// wire and on the voucher, the close check and the change mark.
#include "QuotasetTestSupport.h"

namespace {
KvScriptedAnswer LimitsAnswer(const QList<QPair<QString, QString>> &body)
{
    KvScriptedAnswer answer;
    answer.body = body;
    return answer;
}

KvScriptedAnswer SubmitAnswer(const QString &stat)
{
    KvScriptedAnswer answer;
    answer.head = {{QStringLiteral("jnl_stat"), stat},
                   {QStringLiteral("serial_no"), QStringLiteral("S0009")},
                   {QStringLiteral("tr_acdt"), QStringLiteral("20240106")}};
    return answer;
}
} // namespace

TEST_F(QuotasetFixture, SendStepShowsTheSavedLimitsReadOnlyAndSubmitsOnlyTheSerial)
{
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009S"));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->FActionKind, 11);
    EXPECT_EQ(screen->edtInPayLimit->text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(screen->edtOutPayLimit->text(), QStringLiteral("20.00"));
    EXPECT_TRUE(screen->edtInPayLimit->isReadOnly());
    EXPECT_TRUE(screen->edtOutPayLimit->isReadOnly());
    EXPECT_TRUE(screen->tbnSubmit->isVisible());

    screen->tbnSubmit->click();

    EXPECT_TRUE(host.requests.isEmpty());   // no request of its own, so no limits sent
    ASSERT_EQ(host.serialCalls.size(), 1);
    EXPECT_EQ(host.serialCalls.at(0).kind, 11);
    EXPECT_EQ(host.serialCalls.at(0).serial.SerialNo, serial.SerialNo);
    EXPECT_EQ(host.serialCalls.at(0).serial.ReqNo, serial.ReqNo);
}

TEST_F(QuotasetFixture, ChangeStepSubmitsTheEarlierTransactionThenTheLimits)
{
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009E"));
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->edtInPayLimit->isReadOnly());
    Type(screen->edtInPayLimit, QStringLiteral("500"));
    EXPECT_TRUE(screen->FDataChanged);

    screen->tbnSubmit->click();

    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("542009"));
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("org_serial_no=S0001;org_tr_acdt=20240105;flow_no=F01;order_no=2;"
                             "order_subno=0;inbank_amt=500.00;outbank_amt=20.00"));
    EXPECT_TRUE(host.requests.at(0).hasFormData);   // the screen travels as its data file
    EXPECT_TRUE(host.serialCalls.isEmpty());
}

namespace {
struct AnswerCase
{
    const char *name;
    QList<QPair<QString, QString>> body;
    const char *inShown;
    const char *outShown;
};
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class QueryAnswers : public QuotasetFixture, public ::testing::WithParamInterface<AnswerCase> {};

const AnswerCase kAnswers[] = {
    {"both", {{"inbank_amt", "1234.5"}, {"outbank_amt", "7000000"}}, "1,234.50", "7,000,000.00"},
    {"outMissing", {{"inbank_amt", "88"}}, "88.00", "0.00"},
    {"bothMissing", {}, "0.00", "0.00"},
    {"junk", {{"inbank_amt", "abc"}, {"outbank_amt", "12x"}}, "0.00", "0.00"},
    {"empty", {{"inbank_amt", ""}, {"outbank_amt", " "}}, "0.00", "0.00"},
};
} // namespace

TEST_P(QueryAnswers, ShowEachLimitOrZero)
{
    const AnswerCase &c = GetParam();
    host.queueAnswer(QStringLiteral("542007"), LimitsAnswer(c.body));
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542007"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->edtInPayLimit->text(), QLatin1String(c.inShown));
    EXPECT_EQ(screen->edtOutPayLimit->text(), QLatin1String(c.outShown));
    EXPECT_TRUE(host.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, QueryAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuotasetFixture, LimitsTravelWithoutGroupingButPrintWithIt)
{
    host.queueAnswer(QStringLiteral("542009"), SubmitAnswer(QStringLiteral("9")));
    host.answerQuestions({KV_ID_YES, KV_ID_YES});   // submit, then print the voucher
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009"));
    ASSERT_NE(screen, nullptr);
    Type(screen->edtInPayLimit, QStringLiteral("1234.5"));
    Type(screen->edtOutPayLimit, QStringLiteral("1234567890123.4"));

    screen->tbnSubmit->click();

    ASSERT_EQ(host.requests.size(), 2);   // the start-up query, then the submission
    EXPECT_EQ(host.requests.at(1).trCode, QStringLiteral("542009"));
    EXPECT_EQ(host.requests.at(1).bodyText(),
              QStringLiteral("inbank_amt=1234.50;outbank_amt=1234567890123.40"));
    EXPECT_EQ(host.messageTexts(),
              QStringList({QStringLiteral("您确定要提交该交易吗？"),
                           QStringLiteral("对外支付落地限额设置提交成功，是否打印凭证？\r\n\r\n"
                                          "流水号：S0009，交易状态：交易成功")}));
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    EXPECT_EQ(voucher.serial.TradeCode, QStringLiteral("542009"));
    EXPECT_EQ(voucher.serial.SerialNo, QStringLiteral("S0009"));
    EXPECT_EQ(voucher.serial.TradeDate, QStringLiteral("20240106"));
    ASSERT_EQ(voucher.variables.size(), 2);
    EXPECT_EQ(voucher.variables.at(0).Name, QStringLiteral("InPayLimit"));
    EXPECT_EQ(voucher.variables.at(0).Value, QStringLiteral("1,234.50"));
    EXPECT_EQ(voucher.variables.at(1).Name, QStringLiteral("OutPayLimit"));
    EXPECT_EQ(voucher.variables.at(1).Value, QStringLiteral("1,234,567,890,123.40"));
}

namespace {
struct SubmitCase
{
    const char *code;
    bool staysOpen;
};
void PrintTo(const SubmitCase &c, std::ostream *os) { *os << c.code; }
class AfterSubmit : public QuotasetFixture, public ::testing::WithParamInterface<SubmitCase> {};
} // namespace

TEST_P(AfterSubmit, OnlyNewWorkStaysOpen)
{
    const SubmitCase &c = GetParam();
    host.queueAnswer(QStringLiteral("542009"), SubmitAnswer(QStringLiteral("1")));
    host.queueSerialAnswer(SubmitAnswer(QStringLiteral("1")));
    QPointer<TfrmPayFallLimitSet> screen = Show(QLatin1String(c.code));
    ASSERT_FALSE(screen.isNull());
    if (!screen->edtInPayLimit->isReadOnly())
        Type(screen->edtInPayLimit, QStringLiteral("300"));

    screen->tbnSubmit->click();
    Settle();

    EXPECT_EQ(host.messageTexts().value(1),
              QStringLiteral("对外支付落地限额设置提交成功！\r\n\r\n流水号：S0009，交易状态：待复核"));
    EXPECT_EQ(!screen.isNull(), c.staysOpen);
    if (c.staysOpen) {
        EXPECT_TRUE(screen->isVisible());
        EXPECT_FALSE(screen->FDataChanged);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, AfterSubmit,
                         ::testing::Values(SubmitCase{"542009", true}, SubmitCase{"542009E", false},
                                           SubmitCase{"542009S", false}),
                         [](const auto &info) { return std::string(info.param.code); });

namespace {
struct CloseCase
{
    const char *name;
    const char *code;
    int answer;      // to the close question
    bool asked;
    bool closes;
};
void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }
class CloseAfterEdit : public QuotasetFixture, public ::testing::WithParamInterface<CloseCase> {};
} // namespace

TEST_P(CloseAfterEdit, AsksOnlyWhereTheEditCouldBeSubmitted)
{
    const CloseCase &c = GetParam();
    QPointer<TfrmPayFallLimitSet> screen = Show(QLatin1String(c.code));
    ASSERT_FALSE(screen.isNull());
    const qsizetype queried = host.requests.size();
    screen->edtInPayLimit->setValue(99);
    ASSERT_TRUE(screen->FDataChanged);
    host.answerQuestions({c.answer});

    screen->tbnClose->click();
    Settle();

    EXPECT_EQ(host.messageTexts(),
              c.asked ? QStringList{QStringLiteral("数据已经改变，是否提交？")} : QStringList{});
    EXPECT_EQ(screen.isNull(), c.closes);
    EXPECT_EQ(host.requests.size(), queried);   // nothing submitted
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloseAfterEdit,
    ::testing::Values(CloseCase{"newWorkNo", "542009", KV_ID_NO, true, true},
                      CloseCase{"newWorkThirdAnswer", "542009", KV_ID_CANCEL, true, false},
                      CloseCase{"query", "542007", KV_ID_YES, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuotasetFixture, StartUpLeavesNoChangeMarkAndALaterQueryKeepsOne)
{
    host.queueAnswer(QStringLiteral("542007"),
                     LimitsAnswer({{"inbank_amt", "100"}, {"outbank_amt", "200"}}));
    host.queueAnswer(QStringLiteral("542007"),
                     LimitsAnswer({{"inbank_amt", "110"}, {"outbank_amt", "220"}}));
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->edtInPayLimit->text(), QStringLiteral("100.00"));
    EXPECT_FALSE(screen->FDataChanged);

    Type(screen->edtOutPayLimit, QStringLiteral("250"));
    ASSERT_TRUE(screen->FDataChanged);
    screen->tbnQuery->click();

    EXPECT_EQ(screen->edtInPayLimit->text(), QStringLiteral("110.00"));
    EXPECT_TRUE(screen->FDataChanged);
}
