// The limit screen as a user drives it: query answers, submissions per step, amounts on the
// wire and on the voucher, the close check and the change mark.
#include "QuotasetTestSupport.h"

namespace {
// Builds a query answer that carries only body fields, which ReadQueryAnswer reads the two limits
// from.
KvScriptedAnswer LimitsAnswer(const QList<QPair<QString, QString>> &body)
{
    KvScriptedAnswer answer;
    answer.body = body;
    return answer;
}

// A submission answer whose head gives the journal state under test; the serial number S0009 and
// the accounting date are the ones the success messages and the voucher are expected to show.
KvScriptedAnswer SubmitAnswer(const QString &stat)
{
    KvScriptedAnswer answer;
    answer.head = {{QStringLiteral("jnl_stat"), stat},
                   {QStringLiteral("serial_no"), QStringLiteral("S0009")},
                   {QStringLiteral("tr_acdt"), QStringLiteral("20240106")}};
    return answer;
}
} // namespace

// The send step restores the saved screen (RestoreScreenData in its start-up entry) and is not
// Editable, so both limits stay read-only; Submit then hands the stored transaction to the host's
// serial call rather than sending a request of its own.
TEST_F(QuotasetFixture, SendStepShowsTheSavedLimitsReadOnlyAndSubmitsOnlyTheSerial)
{
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009S"));
    ASSERT_NE(screen, nullptr);
    // Guards that the code reached the send kind; the serial call below must carry this same kind.
    ASSERT_EQ(screen->FActionKind, 11);
    // The restored values are shown with the edits' display format ",0.00", so grouping and two
    // decimals appear even for the plain 20.
    EXPECT_EQ(screen->edtInPayLimit->text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(screen->edtOutPayLimit->text(), QStringLiteral("20.00"));
    EXPECT_TRUE(screen->edtInPayLimit->isReadOnly());
    EXPECT_TRUE(screen->edtOutPayLimit->isReadOnly());
    EXPECT_TRUE(screen->tbnSubmit->isVisible());

    screen->tbnSubmit->click();

    EXPECT_TRUE(host.requests.isEmpty()); // no request of its own, so no limits sent
    ASSERT_EQ(host.serialCalls.size(), 1);
    EXPECT_EQ(host.serialCalls.at(0).kind, 11);
    EXPECT_EQ(host.serialCalls.at(0).serial.SerialNo, serial.SerialNo);
    EXPECT_EQ(host.serialCalls.at(0).serial.ReqNo, serial.ReqNo);
}

// The change step is Editable and restores the earlier screen, so its request opens with the
// original transaction's serial, date, flow and order fields before both limits.
TEST_F(QuotasetFixture, ChangeStepSubmitsTheEarlierTransactionThenTheLimits)
{
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009E"));
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->edtInPayLimit->isReadOnly());
    Type(screen->edtInPayLimit, QStringLiteral("500"));
    // Typing fires OnChange, which CustomOnChange turns into the data-changed mark.
    EXPECT_TRUE(screen->FDataChanged);

    screen->tbnSubmit->click();

    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("542009"));
    // The typed 500 goes through kAmountFormat "0.00" as 500.00; the untouched out-bank limit
    // keeps the restored 20.00.
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("org_serial_no=S0001;org_tr_acdt=20240105;flow_no=F01;order_no=2;"
                             "order_subno=0;inbank_amt=500.00;outbank_amt=20.00"));
    EXPECT_TRUE(host.requests.at(0).hasFormData); // the screen travels as its data file
    // Unlike the send step, no serial call: the change travels as a request of its own.
    EXPECT_TRUE(host.serialCalls.isEmpty());
}

namespace {
// One query answer and the text each edit must show once ReadQueryAnswer has read it.
struct AnswerCase
{
    const char *name;
    QList<QPair<QString, QString>> body;
    const char *inShown;
    const char *outShown;
};
// Names a case by its name in gtest output instead of dumping its bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs the whole fixture once per AnswerCase.
class QueryAnswers : public QuotasetFixture, public ::testing::WithParamInterface<AnswerCase>
{
};

// A missing, non-numeric or blank field must read as 0 and show 0.00; readable ones are grouped by
// ",0.00", e.g. "1234.5" becomes 1,234.50 and "7000000" becomes 7,000,000.00.
const AnswerCase kAnswers[] = {
    {"both", {{"inbank_amt", "1234.5"}, {"outbank_amt", "7000000"}}, "1,234.50", "7,000,000.00"},
    {"outMissing", {{"inbank_amt", "88"}}, "88.00", "0.00"},
    {"bothMissing", {}, "0.00", "0.00"},
    {"junk", {{"inbank_amt", "abc"}, {"outbank_amt", "12x"}}, "0.00", "0.00"},
    {"empty", {{"inbank_amt", ""}, {"outbank_amt", " "}}, "0.00", "0.00"},
};
} // namespace

// The query kind has QueryAtStart, so opening 542007 takes the queued answer at once; no message
// box may appear, not even for junk.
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

// Names each instance after its case so a failing answer is easy to find.
INSTANTIATE_TEST_SUITE_P(Answers, QueryAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto &info) { return std::string(info.param.name); });

// New work: on the wire the limits follow kAmountFormat without grouping, while the voucher
// formats them with each edit's display format.
TEST_F(QuotasetFixture, LimitsTravelWithoutGroupingButPrintWithIt)
{
    host.queueAnswer(QStringLiteral("542009"), SubmitAnswer(QStringLiteral("9")));
    // Answered in order: the confirmation of the submit, then the question whether to print.
    host.answerQuestions({KV_ID_YES, KV_ID_YES}); // submit, then print the voucher
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009"));
    ASSERT_NE(screen, nullptr);
    Type(screen->edtInPayLimit, QStringLiteral("1234.5"));
    Type(screen->edtOutPayLimit, QStringLiteral("1234567890123.4"));

    screen->tbnSubmit->click();

    // The New kind queries at start-up (QueryAtStart), so the submission is the second request.
    ASSERT_EQ(host.requests.size(), 2); // the start-up query, then the submission
    EXPECT_EQ(host.requests.at(1).trCode, QStringLiteral("542009"));
    // 1234.5 is sent as 1234.50 and 1234567890123.4 keeps every digit as 1234567890123.40, below
    // the edits' maximum of 9999999999999.99.
    EXPECT_EQ(host.requests.at(1).bodyText(), QStringLiteral("inbank_amt=1234.50;outbank_amt=1234567890123.40"));
    // The second text is the print question, carrying the serial number from the answer's head.
    EXPECT_EQ(host.messageTexts(),
              QStringList({QStringLiteral("您确定要提交该交易吗？"),
                           QStringLiteral("对外支付落地限额设置提交成功，是否打印凭证？\r\n\r\n"
                                          "流水号：S0009，交易状态：交易成功")}));
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    // The voucher is filed under VoucherTradeCode, the submit trade, with the serial number and
    // accounting date from the answer's head.
    EXPECT_EQ(voucher.serial.TradeCode, QStringLiteral("542009"));
    EXPECT_EQ(voucher.serial.SerialNo, QStringLiteral("S0009"));
    EXPECT_EQ(voucher.serial.TradeDate, QStringLiteral("20240106"));
    // VoucherVariables gives exactly these two, in this order.
    ASSERT_EQ(voucher.variables.size(), 2);
    EXPECT_EQ(voucher.variables.at(0).Name, QStringLiteral("InPayLimit"));
    EXPECT_EQ(voucher.variables.at(0).Value, QStringLiteral("1,234.50"));
    EXPECT_EQ(voucher.variables.at(1).Name, QStringLiteral("OutPayLimit"));
    EXPECT_EQ(voucher.variables.at(1).Value, QStringLiteral("1,234,567,890,123.40"));
    // Shown under the captions of the edits they come from.
    EXPECT_EQ(voucher.variables.at(0).Caption, QStringLiteral("行内落地限额"));
    EXPECT_EQ(voucher.variables.at(1).Caption, QStringLiteral("行外落地限额"));
    // Nothing may be printed under an internal control name.
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

namespace {
// A step code and whether its screen must stay open after a successful submission.
struct SubmitCase
{
    const char *code;
    bool staysOpen;
};
void PrintTo(const SubmitCase &c, std::ostream *os)
{
    *os << c.code;
}
class AfterSubmit : public QuotasetFixture, public ::testing::WithParamInterface<SubmitCase>
{
};
} // namespace

// Both a request answer and a serial answer are queued because the steps submit in different ways:
// new work and change send a request, while the send step uses the serial call.
TEST_P(AfterSubmit, OnlyNewWorkStaysOpen)
{
    const SubmitCase &c = GetParam();
    host.queueAnswer(QStringLiteral("542009"), SubmitAnswer(QStringLiteral("1")));
    host.queueSerialAnswer(SubmitAnswer(QStringLiteral("1")));
    QPointer<TfrmPayFallLimitSet> screen = Show(QLatin1String(c.code));
    ASSERT_FALSE(screen.isNull());
    // Only editable steps get a new value; the send step's limits are read-only.
    if (!screen->edtInPayLimit->isReadOnly())
        Type(screen->edtInPayLimit, QStringLiteral("300"));

    screen->tbnSubmit->click();
    // Checked after Settle, since the screen may close only after the click has returned.
    Settle();

    // The second message is the success note; state "1" in the answer's head must read as 待复核, and
    // no print question follows.
    EXPECT_EQ(host.messageTexts().value(1),
              QStringLiteral("对外支付落地限额设置提交成功！\r\n\r\n流水号：S0009，交易状态：待复核"));
    // QPointer turns null once the screen is deleted, which tells a closed screen from an open
    // one.
    EXPECT_EQ(!screen.isNull(), c.staysOpen);
    if (c.staysOpen) {
        EXPECT_TRUE(screen->isVisible());
        // A screen kept open for new work must clear its data-changed mark after submitting.
        EXPECT_FALSE(screen->FDataChanged);
    }
}

// Only new work (542009) stays open; the change and send steps close after submitting.
INSTANTIATE_TEST_SUITE_P(Steps, AfterSubmit,
                         ::testing::Values(SubmitCase{"542009", true}, SubmitCase{"542009E", false},
                                           SubmitCase{"542009S", false}),
                         [](const auto &info) { return std::string(info.param.code); });

namespace {
// One close scenario: the answer to the close question, whether the question is asked, and whether
// the screen closes.
struct CloseCase
{
    const char *name;
    const char *code;
    int answer; // to the close question
    bool asked;
    bool closes;
};
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}
class CloseAfterEdit : public QuotasetFixture, public ::testing::WithParamInterface<CloseCase>
{
};
} // namespace

// setValue on the edit also marks the data changed; closing asks only where the kind can submit,
// and no answer sends anything.
TEST_P(CloseAfterEdit, AsksOnlyWhereTheEditCouldBeSubmitted)
{
    const CloseCase &c = GetParam();
    QPointer<TfrmPayFallLimitSet> screen = Show(QLatin1String(c.code));
    ASSERT_FALSE(screen.isNull());
    // Counts the start-up requests so that the end can check closing added none.
    const qsizetype queried = host.requests.size();
    screen->edtInPayLimit->setValue(99);
    ASSERT_TRUE(screen->FDataChanged);
    // Queued before the click; the query kind asks nothing, so there its answer goes unused.
    host.answerQuestions({c.answer});

    screen->tbnClose->click();
    Settle();

    EXPECT_EQ(host.messageTexts(), c.asked ? QStringList{QStringLiteral("数据已经改变，是否提交？")} : QStringList{});
    EXPECT_EQ(screen.isNull(), c.closes);
    EXPECT_EQ(host.requests.size(), queried); // nothing submitted
}

// No closes, Cancel keeps the screen open, and the query kind, whose start-up entry hides Submit,
// closes without asking.
INSTANTIATE_TEST_SUITE_P(Kinds, CloseAfterEdit,
                         ::testing::Values(CloseCase{"newWorkNo", "542009", KV_ID_NO, true, true},
                                           CloseCase{"newWorkThirdAnswer", "542009", KV_ID_CANCEL, true, false},
                                           CloseCase{"query", "542007", KV_ID_YES, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Filling the edits at start-up must not count as a change, but a query after a real edit keeps
// the mark it found.
TEST_F(QuotasetFixture, StartUpLeavesNoChangeMarkAndALaterQueryKeepsOne)
{
    host.queueAnswer(QStringLiteral("542007"), LimitsAnswer({{"inbank_amt", "100"}, {"outbank_amt", "200"}}));
    host.queueAnswer(QStringLiteral("542007"), LimitsAnswer({{"inbank_amt", "110"}, {"outbank_amt", "220"}}));
    // Two answers queued: the start-up query takes the first, the Query button the second.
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

// Check and approval run StartupSteps, which calls ShowLimitsInForce with a document of its own;
// 1000.00 differs from the restored 1,234.50 and is marked 本次变更, while 20.00 matches and is marked
// 不变.
TEST_F(QuotasetFixture, CheckAndApprovalShowTheLimitsInForceBesideTheNewOnes)
{
    host.queueAnswer(QStringLiteral("542007"), LimitsAnswer({{"inbank_amt", "1000.00"}, {"outbank_amt", "20.00"}}));
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542109"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->lblInPayLimitNow->text(), QStringLiteral("现行限额：1,000.00　（本次变更）"));
    EXPECT_EQ(screen->lblOutPayLimitNow->text(), QStringLiteral("现行限额：20.00　（不变）"));

    // Unreadable limits are said beside the new ones; the approver can still decide.
    host.queueFailure(QStringLiteral("542007"), QStringLiteral("通讯失败"), QStringLiteral("timeout"));
    // A failed query puts the failure text beside the limit instead of in a box, and the approve
    // button stays available.
    screen = Show(QStringLiteral("542209"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->lblInPayLimitNow->text(), QStringLiteral("现行限额：无法读取（通讯失败）"));
    EXPECT_TRUE(screen->tbnAuditing->isVisibleTo(screen));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
}

namespace {
// A text typed into the in-bank limit and the message or request body it must lead to.
struct EntryCase
{
    const char *name;
    const char *typed;   // into the in-bank limit; the out-bank limit stays 20
    const char *message; // empty: submitted
    const char *sent;
};
void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << c.name;
}
class TypedLimits : public QuotasetFixture, public ::testing::WithParamInterface<EntryCase>
{
};

// Each refusal names the edit's caption, and the maximum is quoted in grouped form as set by
// setMax; "1.500" is accepted because its extra digit is a zero, and it is sent as 1.50.
const EntryCase kEntries[] = {
    {"negative", "-500", "行内落地限额不能小于0.00！", ""},
    {"tooLarge", "99999999999999", "行内落地限额不能大于9,999,999,999,999.99！", ""},
    {"emptied", "", "行内落地限额不能为空！", ""},
    {"notANumber", "1..2", "行内落地限额不是有效的数字！", ""},
    // Typed decimals are never rounded away: a third one is refused, a trailing zero kept.
    {"threeDecimals", "2.675", "行内落地限额最多2位小数！", ""},
    {"threeDecimalsBelowACent", "1.004", "行内落地限额最多2位小数！", ""},
    {"trailingZero", "1.500", "", "inbank_amt=1.50;outbank_amt=20.00"},
};
} // namespace

// A value the edit did not accept is named, keeps the focus and is never submitted in its
// place; accepted amounts are rounded as decimals.
TEST_P(TypedLimits, AreSubmittedOnlyWhenAccepted)
{
    // The change step is used because it restores known limits, 1234.5 and 20, and can submit.
    const EntryCase &c = GetParam();
    host.queueAnswer(QStringLiteral("542009"), SubmitAnswer(QStringLiteral("0")));
    TfrmPayFallLimitSet *screen = Show(QStringLiteral("542009E"));
    ASSERT_NE(screen, nullptr);
    QApplication::setActiveWindow(screen->window());
    screen->edtInPayLimit->setFocus(Qt::OtherFocusReason);
    screen->edtInPayLimit->selectAll();
    // Keys go in raw and the edit is not left with Enter, so the typed text is judged only when
    // Submit is clicked with the focus still inside.
    QTest::keyClick(screen->edtInPayLimit, Qt::Key_Delete);
    QTest::keyClicks(screen->edtInPayLimit, QString::fromLatin1(c.typed));
    host.answerQuestions({KV_ID_YES});

    screen->tbnSubmit->click(); // the focus is still in the edit

    // An empty message marks a case that must be submitted.
    if (*c.message) {
        EXPECT_EQ(host.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(host.requests.isEmpty());
        EXPECT_EQ(screen->edtInPayLimit->text(), QString::fromLatin1(c.typed)) << "kept as typed";
        EXPECT_TRUE(screen->edtInPayLimit->hasFocus());
        // The value stays the restored 1234.5: a refused text never replaced it.
        EXPECT_DOUBLE_EQ(screen->edtInPayLimit->Value(), 1234.5);
    } else {
        ASSERT_EQ(host.requests.size(), 1);
        // Only the tail is compared; the body opens with the change step's original-transaction
        // fields.
        EXPECT_TRUE(host.requests.at(0).bodyText().endsWith(QString::fromLatin1(c.sent)))
            << host.requests.at(0).bodyText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, TypedLimits, ::testing::ValuesIn(kEntries),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
// A stored request for the check or approval step and the error expected when it does not match
// the restored screen.
struct StoredCase
{
    const char *what;
    const char *code;
    QList<QStringList> stored; // name, value rows of "900013"; empty: it fails
    QString refusal;           // empty: the step goes on
};
void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.what;
}
class RestoredAgainstStored : public QuotasetFixture, public ::testing::WithParamInterface<StoredCase>
{
};

// A mismatch names the caption, then the wire field with the screen's and the stored value; an
// unreadable store gives the failure text and its cause on two lines.
const StoredCase kStored[] = {
    {"asShownAtCheck", "542109", {{"inbank_amt", "1234.50"}, {"outbank_amt", "20.00"}}, {}},
    {"anotherLimitAtCheck",
     "542109",
     {{"inbank_amt", "1234.50"}, {"outbank_amt", "2000000.00"}},
     QStringLiteral("界面数据与交易数据不一致：行外落地限额\r\noutbank_amt：界面为“20.00”，交易为“2000000.00”")},
    {"anotherLimitAtApproval",
     "542209",
     {{"inbank_amt", "1.00"}, {"outbank_amt", "20.00"}},
     QStringLiteral("界面数据与交易数据不一致：行内落地限额\r\ninbank_amt：界面为“1234.50”，交易为“1.00”")},
    {"storedUnreadable", "542109", {}, QStringLiteral("通讯失败\r\ntimeout")},
};
} // namespace

// The screen restored at check and approval is compared with the request the server stores:
// one that shows other limits than will take effect says which and offers nothing that takes
// the change on, though it may still be returned.
TEST_P(RestoredAgainstStored, DecideOnlyWhatTheServerApplies)
{
    const StoredCase &c = GetParam();
    if (c.stored.isEmpty()) {
        host.queueFailure(QStringLiteral("900013"), QStringLiteral("通讯失败"), QStringLiteral("timeout"));
    } else {
        KvScriptedAnswer stored;
        // The stored request's head fields; its limits arrive as name and value rows.
        stored.body = {{"tr_code", "542009"}, {"corp_code", serial.CorpCode}};
        stored.fields = {"name", "value"};
        stored.rows = c.stored;
        host.queueAnswer(QStringLiteral("900013"), stored);
    }
    TfrmPayFallLimitSet *screen = Show(QLatin1String(c.code));
    ASSERT_NE(screen, nullptr);
    Settle();

    const bool check = QLatin1String(c.code) == QLatin1String("542109");
    QToolButton *decide = check ? screen->tbnCheck : screen->tbnAuditing;
    QToolButton *giveBack = check ? screen->tbnUnCheck : screen->tbnUnAuditing;
    // The first request looks the stored transaction up by the restored serial number and
    // accounting date.
    EXPECT_EQ(host.requests.at(0).bodyText(), QStringLiteral("serial_no=S0001;tr_acdt=20240105"));
    // The deciding button shows only when screen and store agree; the give-back button shows in
    // every case.
    EXPECT_EQ(decide->isVisibleTo(screen), c.refusal.isEmpty());
    EXPECT_TRUE(giveBack->isVisibleTo(screen));
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
    } else {
        // A mismatch or a failed lookup gives exactly one error message and no question.
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
        EXPECT_EQ(host.messages.at(0).text, c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, RestoredAgainstStored, ::testing::ValuesIn(kStored),
                         [](const auto &info) { return std::string(info.param.what); });
