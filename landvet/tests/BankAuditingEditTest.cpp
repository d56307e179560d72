// The processing screen as a teller drives it: a new task decided and reported to the list,
// the decision's own flow steps, the checks, the messages after a decision, the close check,
// the voucher (and the print-only view), the flow and the underlying transaction's view.
#include "BankApprovalTestSupport.h"

#include "KvFiles.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QFile>
#include <QPushButton>

namespace {
// Function code of a new decision. It is also the trade code a decision request goes out under, as
// the Sent(kDecision) and voucher.serial.TradeCode checks show.
const QString kDecision = QStringLiteral("100325");

// A saved decision: task S0001 of 2024-01-05 at step 3.1, agreed with the default comment.
const QByteArray kSavedDecision = QByteArrayLiteral(
    "<form name=\"frmFallBankAuditingEdit\">"
    "<control name=\"edtSerialNo\" kind=\"edit\"><text>S0001</text></control>"
    "<control name=\"edtTradeDate\" kind=\"edit\"><text>2024-01-05</text></control>"
    "<control name=\"edtTradeCode\" kind=\"edit\"><text>300001</text></control>"
    "<control name=\"edtTradeName\" kind=\"edit\"><text>对外支付</text></control>"
    "<control name=\"edtCorpName\" kind=\"edit\"><text>华东贸易有限公司</text></control>"
    "<control name=\"edtTradeTime\" kind=\"edit\"><text>10:20:30</text></control>"
    "<control name=\"edtReqNo\" kind=\"edit\"><text>R0001</text></control>"
    "<control name=\"edtStatCode\" kind=\"edit\"><text>5</text></control>"
    "<control name=\"edtFlowOrderNo\" kind=\"edit\"><text>3</text></control>"
    "<control name=\"edtFlowSubOrderNo\" kind=\"edit\"><text>1</text></control>"
    "<control name=\"edtCorpCode\" kind=\"edit\"><text>10000001</text></control>"
    "<control name=\"cbbOperFlag\" kind=\"combo\"><index>0</index><value>1</value><text>同意</text></control>"
    "<control name=\"mmoComment\" kind=\"memo\"><text>同意落地</text></control>"
    "</form>");

// The same decision with the task's part of the screen as a changed client could have saved it.
const QByteArray kForgedDecision =
    QByteArray(kSavedDecision)
        .replace(
            "</form>",
            "<control name=\"edtAmount\" kind=\"numeric\"><value>1</value><blank>0</blank></control>"
            "<control name=\"edtOppAccName\" kind=\"edit\"><text>伪造收款人</text></control>"
            "<control name=\"mmoFallReason\" kind=\"memo\"><text>无</text></control>"
            "<control name=\"grdDeals\" kind=\"grid\"><row><cell col=\"colDealTellerNo\">T999</cell></row></control>"
            "</form>");

KvScriptedAnswer DecisionAnswer(const QString &jnlStat, const QString &oldStat)
{
    KvScriptedAnswer answer;
    // Head fields for the decision itself. jnlStat selects the closing message: "9" offers a
    // voucher when the function prints one, "0" just reports success, and "5" asks to check later.
    // D0009 and 20240315 become the voucher's serial and date.
    answer.head = {{"jnl_stat", jnlStat}, {"serial_no", "D0009"}, {"tr_acdt", "20240315"}};
    // oldStat is the task's status after the decision, named through dictionary "13". For example,
    // "2" shows as 落地拒绝 in the success message.
    answer.body = {{"old_serial_no", "S0001"}, {"old_stat", oldStat}};
    return answer;
}

// Task S0001 as the server keeps it ("100335"): 华东贸易's 1,200,000.00 to 南方制造, landed by
// its company rule for T101 and T102, T102 having agreed already.
KvScriptedAnswer TaskDetail()
{
    KvScriptedAnswer answer;
    answer.body = {
        {"serial_no", "S0001"},
        {"tr_acdt", "20240105"},
        {"stat", "5"},
        {"tr_code", "300001"},
        {"vlt_corp_no", "10000001"},
        {"corp_cn_name", "华东贸易有限公司"},
        {"amt", "1200000.00"},
        {"cur_code", "01"},
        {"acno", "310100100001"},
        {"acname", "华东贸易有限公司"},
        {"pay_type", "2"},
        {"opp_acno", "440300200001"},
        {"opp_acname", "南方制造股份有限公司"},
        {"opp_cur_code", "01"},
        {"opp_bank_name", "深圳分行营业部"},
        {"purpose", "设备采购款"},
        {"postscript", "三月到货"},
        {"luodi_orgcode", "0101"},
        {"tr_name", "对外支付"},
        {"cur_name", "人民币"},
        {"luodi_orgname", "上海分行营业部"},
        {"auth_mode", "2"},
        {"auth_num", "2"},
        {"auth_userno1", "T101"},
        {"auth_username1", "郑柜员"},
        {"auth_userno2", "T102"},
        {"auth_username2", "钱柜员"},
        {"auth_userno3", ""},
        {"auth_username3", ""},
        {"reason_text",
         "规则（落地维度1、机构0101、企业10000001、交易码300001、转账类型2、账号ALL、币种AL、落地机构0101）"}};
    // The decisions already taken on the task, one row per decision, in this column order. The
    // screen's decisions grid is filled from these rows.
    answer.fields = {"deal_serial_no", "deal_tr_acdt", "teller_no", "teller_name", "op_time",
                     "deal_flag",      "message",      "effective", "stat"};
    // T102 agreed (deal_flag "1"), and the decision is effective ("1").
    answer.rows = {{"D0002", "20240106", "T102", "钱柜员", "20240106093015", "1", "核实无误", "1", "9"}};
    return answer;
}

// What the task's part of the screen shows, field by field, and the decisions grid row by row.
QStringList TaskShown(const TfrmFallBankAuditingEdit *edit)
{
    // Thirteen field texts, followed by one '|'-joined string per grid row. A task that could not
    // be read therefore yields 13 empty strings and nothing after them.
    QStringList shown = {edit->edtAmount->text(),     edit->edtAmountWords->text(), edit->edtCurrName->text(),
                         edit->edtAccNo->text(),      edit->edtAccName->text(),     edit->edtOppAccNo->text(),
                         edit->edtOppAccName->text(), edit->edtOppBankName->text(), edit->edtTransferType->text(),
                         edit->edtPurpose->text(),    edit->edtPostScript->text(),  edit->mmoFallReason->toPlainText(),
                         edit->edtFallAuth->text()};
    // Every column of each row is read through DisplayText, so the comparison covers formatted
    // cells rather than raw values.
    const TNextGrid *grid = edit->grdDeals;
    for (int row = 0; row < grid->RowCount(); ++row) {
        QStringList cells;
        for (TNxCustomColumn *column : grid->Columns())
            cells << grid->DisplayText(column, row);
        shown << cells.join(QLatin1Char('|'));
    }
    return shown;
}

// The expected display of TaskDetail. The amount is grouped with two decimals and also written in
// capital words. Currency and pay_type "2" are named through dictionaries "12" and "2021".
// auth_mode "2" is named through "2022" together with both tellers. In the grid row, the time is
// formatted, deal_flag is named through "2025" and the effective flag is shown as text.
const QStringList kTaskShown = {
    "1,200,000.00",
    "壹佰贰拾万元整",
    "人民币",
    "310100100001",
    "华东贸易有限公司",
    "440300200001",
    "南方制造股份有限公司",
    "深圳分行营业部",
    "跨行转账",
    "设备采购款",
    "三月到货",
    "规则（落地维度1、机构0101、企业10000001、交易码300001、转账类型2、账号ALL、币种AL、落地机构0101）",
    "上海分行营业部（0101）；指定柜员：郑柜员（T101）、钱柜员（T102）",
    "T102|钱柜员|2024-01-06 09:30:15|同意|核实无误|已生效"};

// Name=Value pairs in the given order, so the tests also check the order of the variables.
QStringList Variables(const TRepVariables &variables)
{
    QStringList out;
    for (const TRepVariable &v : variables)
        out << v.Name + QLatin1Char('=') + v.Value;
    return out;
}

// The user picks the processing type in the drop-down list.
void Choose(TRzComboBox *combo, int index)
{
    // Setting the index alone does not emit activated. The signal is raised by hand so the screen
    // reacts as it would to a real pick, including writing the default comment. Checks sets the
    // index directly to avoid that reaction.
    combo->setItemIndex(index);
    Q_EMIT combo->activated(index);
}
} // namespace

// Fixture for the processing screen. Each test starts from the task S0001 unless it switches to
// the saved decision D0001 through UseSavedDecision.
class EditTest : public BankFixture
{
protected:
    void SetUp() override
    {
        // Runs the shared setup first, so dictionaries and gKvSysConfig are in place before serial
        // is filled.
        BankFixture::SetUp();
        // The task as the list packs it: payment S0001 of 2024-01-05 waiting at step 3.1.
        serial.SerialNo = QStringLiteral("S0001");
        serial.TradeDate = QStringLiteral("20240105");
        serial.TradeTime = QStringLiteral("102030");
        serial.OrderNo = QStringLiteral("3");
        serial.SubOrderNo = QStringLiteral("1");
        serial.TradeCode = QStringLiteral("300001");
        serial.TradeName = QStringLiteral("对外支付");
        serial.CorpCode = QStringLiteral("10000001");
        serial.CorpName = QStringLiteral("华东贸易有限公司");
        serial.ReqNo = QStringLiteral("R0001");
        serial.Stat = QStringLiteral("5");
    }

    // The requests of trade `trCode` sent so far.
    QList<KvScriptedHost::Request> Sent(const QString &trCode) const
    {
        // Keeps send order, so at(0) is the first request of that trade.
        QList<KvScriptedHost::Request> sent;
        for (const auto &request : host.requests) {
            if (request.trCode == trCode)
                sent << request;
        }
        return sent;
    }

    // Makes `serial` the decision D0001 of the platform company, saved as kSavedDecision.
    void UseSavedDecision(const QString &stat, const QByteArray &screenData = kSavedDecision)
    {
        // The serial is reset first so that none of the task's fields, such as TradeTime or
        // TradeName, carry over into the decision.
        serial = TTradeSerialInfo();
        serial.SerialNo = QStringLiteral("D0001");
        serial.TradeDate = QStringLiteral("20240106");
        serial.FlowNo = QStringLiteral("F9");
        serial.OrderNo = QStringLiteral("1");
        serial.SubOrderNo = QStringLiteral("1");
        serial.TradeCode = kDecision;
        serial.Stat = stat;
        serial.ReqNo = QStringLiteral("DR0001");
        serial.CorpCode = kPlatform;
        // The restoring steps read the decision's own fields from this stored screen data.
        // RestoredSteps shows that the task part is still read from "100335", whatever the data
        // holds.
        StoreScreenData(screenData);
    }
};

// A new task ("1003251") reads its payment once from "100335", keyed by the serial and trade date
// it was handed. The processing type stays unchosen, yet the comment already holds
// DefaultAuditComment2. After all this seeding, FDataChanged is false again.
TEST_F(EditTest, NewTaskShowsThePaymentFromTheServerWithNothingChosenAndCountsAsUnchanged)
{
    host.queueAnswer(QStringLiteral("100335"), TaskDetail());
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);

    EXPECT_EQ(QStringList({edit->edtSerialNo->text(), edit->edtTradeDate->text(), edit->edtTradeTime->text(),
                           edit->edtTradeCode->text(), edit->edtTradeName->text(), edit->edtCorpName->text(),
                           edit->edtCorpCode->text(), edit->edtReqNo->text(), edit->edtStatCode->text(),
                           edit->edtFlowOrderNo->text(), edit->edtFlowSubOrderNo->text()}),
              QStringList({"S0001", "2024-01-05", "10:20:30", "300001", "对外支付", "华东贸易有限公司", "10000001",
                           "R0001", "5", "3", "1"}));
    EXPECT_TRUE(edit->edtSerialNo->isReadOnly());
    // The trade time is filled in ("10:20:30" above) but the field is not visible to the user.
    EXPECT_FALSE(edit->edtTradeTime->isVisibleTo(edit));
    EXPECT_FALSE(edit->cbbOperFlag->ReadOnly());
    EXPECT_TRUE(edit->cbbOperFlag->requiredMarker());
    EXPECT_FALSE(edit->mmoComment->isReadOnly());
    EXPECT_EQ(edit->cbbOperFlag->Items(), QStringList({"同意", "拒绝"}));
    EXPECT_EQ(edit->cbbOperFlag->ItemIndex(), -1);
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("不同意，请核实"));
    EXPECT_FALSE(edit->FDataChanged);
    // The payment, read from the server for the task handed over.
    ASSERT_EQ(Sent(QStringLiteral("100335")).size(), 1);
    EXPECT_EQ(Sent(QStringLiteral("100335")).at(0).bodyText(), QStringLiteral("serial_no=S0001;tr_acdt=20240105"));
    EXPECT_EQ(TaskShown(edit), kTaskShown);
    EXPECT_TRUE(edit->edtAmount->isReadOnly());
    EXPECT_TRUE(edit->mmoFallReason->isReadOnly());
    EXPECT_EQ(edit->focusWidget(), edit->cbbOperFlag);
    EXPECT_EQ(edit->HelpKeyword(), QStringLiteral("FallBankAuditingEdit"));
    // On a new task, tbnAdd carries the flow caption and serves as the flow button.
    EXPECT_EQ(edit->tbnAdd->text(), QStringLiteral("流程(&F)"));
    EXPECT_TRUE(host.messages.isEmpty());

    // Opens the flow of the task S0001. A view of a saved decision instead shows its own serial,
    // D0001.
    edit->tbnAdd->click(); // the task's flow
    ASSERT_EQ(host.flowViews.size(), 1);
    EXPECT_EQ(host.flowViews.at(0).SerialNo, QStringLiteral("S0001"));
}

// A task its company withdrew says so below why it landed; the decision a stand-in took names
// both tellers.
TEST_F(EditTest, AnEndedTaskSaysWhyAndAStandInsDecisionNamesBothTellers)
{
    // end_text is appended to the landing reason on a new line. The extra standin_no column makes
    // the teller cell read "T103 代 钱柜员".
    KvScriptedAnswer detail = TaskDetail();
    detail.body.append(qMakePair(QStringLiteral("end_text"), QStringLiteral("该支付已由企业撤回")));
    detail.fields.append("standin_no");
    detail.rows = {{"D0002", "20240106", "T102", "钱柜员", "20240106093015", "1", "核实无误", "1", "9", "T103"}};
    host.queueAnswer(QStringLiteral("100335"), detail);
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->mmoFallReason->toPlainText().endsWith(QStringLiteral("\n该支付已由企业撤回")))
        << edit->mmoFallReason->toPlainText();
    EXPECT_EQ(edit->grdDeals->DisplayText(edit->grdDeals->Columns().at(1), 0), QStringLiteral("T103 代 钱柜员"));
}

namespace {
class RestoredSteps : public EditTest, public ::testing::WithParamInterface<const char *>
{
};
} // namespace

// Every flow step opens the saved decision with forged task fields. The screen must still read
// "100335" using the saved edtSerialNo and edtTradeDate (2024-01-05 sent as 20240105), replace the
// forged amount, payee, reason and grid, restore processing type "1" from the screen data, and
// count as unchanged.
TEST_P(RestoredSteps, ShowTheTaskTheDecisionDecidesFromTheServerNotFromTheScreenData)
{
    UseSavedDecision(QStringLiteral("0"), kForgedDecision);
    host.queueAnswer(QStringLiteral("100335"), TaskDetail());
    TfrmFallBankAuditingEdit *edit = OpenEdit(QLatin1String(GetParam()));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
    ASSERT_EQ(Sent(QStringLiteral("100335")).size(), 1);
    EXPECT_EQ(Sent(QStringLiteral("100335")).at(0).bodyText(), QStringLiteral("serial_no=S0001;tr_acdt=20240105"));
    EXPECT_EQ(TaskShown(edit), kTaskShown);
    EXPECT_EQ(edit->cbbOperFlag->Value(), QStringLiteral("1")); // the decision as it was taken
    EXPECT_FALSE(edit->FDataChanged);
}

// The view, check, approval, edit, send and undo kinds of a saved decision.
INSTANTIATE_TEST_SUITE_P(Kinds, RestoredSteps,
                         ::testing::Values("100325V", "100326", "100327", "100325E", "100325S", "100325U"));

namespace {
class UnreadTask : public EditTest, public ::testing::WithParamInterface<const char *>
{
};
} // namespace

// When "100335" fails, its text and cause are shown joined by CRLF and every task field stays
// empty. A later submit is refused with the screen's own message, nothing is sent and the screen
// stays open.
TEST_P(UnreadTask, ShowsNothingOfItAndTakesNoDecision)
{
    // Every kind except a new task opens the saved decision with status "3".
    if (QLatin1String(GetParam()) != QLatin1String("1003251"))
        UseSavedDecision(QStringLiteral("3"), kForgedDecision);
    host.queueFailure(QStringLiteral("100335"), QStringLiteral("落地任务不存在"), QStringLiteral("流水号S0001"));
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QLatin1String(GetParam()));
    ASSERT_TRUE(edit);
    EXPECT_EQ(host.messageTexts(), QStringList({"落地任务不存在\r\n流水号S0001"}));
    EXPECT_EQ(TaskShown(edit), QStringList(kTaskShown.size() - 1)); // every field empty, no decision

    // A processing type is chosen so that the refusal can only come from the unread task, not from
    // the type check.
    Choose(edit->cbbOperFlag, 0);
    // The load message is dropped so that only the submit refusal is compared.
    host.messages.clear();
    edit->tbnSubmit->click();

    EXPECT_TRUE(Sent(kDecision).isEmpty());
    EXPECT_EQ(host.messageTexts(), QStringList({"未能读取落地任务详情，不能提交！请关闭后重新打开。"}));
    EXPECT_FALSE(edit.isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadTask, ::testing::Values("1003251", "100325E"));

namespace {
// One toolbar case: the function code, the AbortSwitch value to set, and the visible button names
// expected in toolbar order, without the close button.
struct ToolbarCase
{
    const char *code;
    int abortSwitch;
    QStringList shown;
};
// Gives each case a readable name in gtest output.
void PrintTo(const ToolbarCase &c, std::ostream *os)
{
    *os << c.code << "/" << c.abortSwitch;
}
class Toolbars : public EditTest, public ::testing::WithParamInterface<ToolbarCase>
{
};
} // namespace

// Each function code shows the buttons of its own step. The expected lists exclude tbnClose,
// because ShownButtons skips it.
TEST_P(Toolbars, OfferTheStepsOfTheirKind)
{
    const ToolbarCase &c = GetParam();
    // The two "100326" cases differ only in this value: at 0, tbnAbort stays hidden.
    gKvSysParam.AbortSwitch = c.abortSwitch;
    if (QLatin1String(c.code) != QLatin1String("1003251"))
        UseSavedDecision(QStringLiteral("9"));
    TfrmFallBankAuditingEdit *edit = OpenEdit(QLatin1String(c.code));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ShownButtons(edit), c.shown);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
}

// Test names join code and switch, for example "100326_abort0".
INSTANTIATE_TEST_SUITE_P(
    Kinds, Toolbars,
    ::testing::Values(ToolbarCase{"1003251", 1, {"tbnAdd", "tbnSubmit", "tbnHelp"}},
                      ToolbarCase{"100325V", 1, {"tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100326", 0, {"tbnCheck", "tbnUnCheck", "tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100326", 1, {"tbnCheck", "tbnUnCheck", "tbnAbort", "tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100327", 1, {"tbnAuditing", "tbnUnAuditing", "tbnAbort", "tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100325E", 1, {"tbnSubmit", "tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100325S", 1, {"tbnSubmit", "tbnFlow", "tbnHelp"}},
                      ToolbarCase{"100325U", 1, {"tbnUndo", "tbnFlow", "tbnHelp"}}),
    [](const auto &info) { return std::string(info.param.code) + "_abort" + std::to_string(info.param.abortSwitch); });

// Rejecting (index 1) fills in DefaultAuditComment2, and the user then replaces it. The two
// answers confirm the submit and decline the voucher. The list drops S0001 before the screen
// closes, leaving only S0002.
TEST_F(EditTest, DecisionTravelsInOrderAndTheListDropsTheTaskBeforeTheScreenCloses)
{
    host.queueAnswer(QStringLiteral("100329"), Tasks(2));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(edit);
    Choose(edit->cbbOperFlag, 1);
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("不同意，请核实"));
    // Leading and trailing blanks plus line breaks. The request below carries the message with
    // these removed: "收款人账户冻结请退回企业".
    edit->mmoComment->setPlainText(QStringLiteral(" 收款人账户冻结\n请退回企业 \n"));
    host.queueAnswer(kDecision, DecisionAnswer(QStringLiteral("9"), QStringLiteral("2")));
    host.answerQuestions({KV_ID_YES, KV_ID_NO}); // submit; no voucher

    edit->tbnSubmit->click();
    Settle();

    ASSERT_EQ(Sent(kDecision).size(), 1);
    const auto request = Sent(kDecision).at(0);
    // The task's serial, date and step 3.1 go first, followed by deal_flag "2" for the rejection
    // and the cleaned comment.
    EXPECT_EQ(request.bodyText(),
              QStringLiteral("old_serial_no=S0001;old_tr_acdt=20240105;old_order_no=3;"
                             "old_sub_order_no=1;deal_flag=2;message=收款人账户冻结请退回企业"));
    EXPECT_TRUE(request.hasFormData); // the screen travels as the decision's screen data file
    EXPECT_TRUE(request.formXml.contains("<text>S0001</text>"));
    EXPECT_EQ(Serials(list), QStringList({"S0002"}));
    EXPECT_EQ(host.messageTexts(),
              QStringList({"您确定要提交该交易吗？",
                           "银行落地审批提交成功，是否打印凭证？\r\n\r\n流水号：S0001，交易状态：落地拒绝"}));
    EXPECT_TRUE(host.vouchers.isEmpty());
    EXPECT_TRUE(edit.isNull());
    // Whatever wait state the submit entered is fully left again once it ends.
    EXPECT_EQ(host.waitDepth, 0);
}

// Both questions are answered yes, so the voucher prints. It carries the decision's server serial
// and date from DecisionAnswer and seven captioned variables, in screen order.
TEST_F(EditTest, VoucherOfADecisionCarriesItsSevenVariables)
{
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(edit);
    Choose(edit->cbbOperFlag, 0);
    host.queueAnswer(kDecision, DecisionAnswer(QStringLiteral("9"), QStringLiteral("9")));
    host.answerQuestions({KV_ID_YES, KV_ID_YES});

    edit->tbnSubmit->click();
    Settle();

    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    EXPECT_EQ(voucher.serial.TradeCode, kDecision);
    EXPECT_EQ(voucher.serial.SerialNo, QStringLiteral("D0009"));
    EXPECT_EQ(voucher.serial.TradeDate, QStringLiteral("20240315"));
    EXPECT_EQ(Variables(voucher.variables),
              QStringList({"SerialNo=S0001", "TradeDate=2024-01-05", "TradeCode=300001", "TradeName=对外支付",
                           "CorpName=华东贸易有限公司", "OperType=同意", "OperMessage=同意落地"}));
    QStringList captions;
    for (const TRepVariable &v : voucher.variables)
        captions << v.Caption;
    EXPECT_EQ(captions, QStringList({"流水号", "交易日期", "交易码", "交易名称", "企业名称", "处理类型", "处理意见"}));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
    EXPECT_TRUE(edit.isNull());
}

// A stand-in's decision, as the server answers it, prints who decided in whose name.
TEST_F(EditTest, VoucherOfAStandInsDecisionNamesTheStandInAndTheTeller)
{
    // When the answer's body holds both teller_no and standin_no, an eighth variable, captioned
    // 处理人, names them as "T103 代 T101".
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(edit);
    Choose(edit->cbbOperFlag, 0);
    KvScriptedAnswer answer = DecisionAnswer(QStringLiteral("9"), QStringLiteral("5"));
    answer.body.append({QStringLiteral("teller_no"), QStringLiteral("T101")});
    answer.body.append({QStringLiteral("standin_no"), QStringLiteral("T103")});
    host.queueAnswer(kDecision, answer);
    host.answerQuestions({KV_ID_YES, KV_ID_YES});

    edit->tbnSubmit->click();
    Settle();

    ASSERT_EQ(host.vouchers.size(), 1);
    const TRepVariables &variables = host.vouchers.at(0).variables;
    ASSERT_EQ(variables.size(), 8);
    EXPECT_EQ(variables.last().Value, QStringLiteral("T103 代 T101"));
    EXPECT_EQ(variables.last().Caption, QStringLiteral("处理人"));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

namespace {
// One case of a submit that ends with plain information: jnlStat from the server, whether the
// function prints vouchers, and the expected text.
struct NoticeCase
{
    const char *name;
    const char *jnlStat;
    bool voucherFunction;
    const char *notice;
};
void PrintTo(const NoticeCase &c, std::ostream *os)
{
    *os << c.name;
}
class Notices : public EditTest, public ::testing::WithParamInterface<NoticeCase>
{
};
} // namespace

// Only the confirmation is answered. The second message is information rather than a voucher
// question, whether jnlStat is "9" without voucher functions or "0" with them. Task status "5" is
// named 待落地审批.
TEST_P(Notices, InformWithoutOfferingAVoucher)
{
    const NoticeCase &c = GetParam();
    if (!c.voucherFunction)
        KvDictionary::setVoucherFunctions({});
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(edit);
    Choose(edit->cbbOperFlag, 0);
    host.queueAnswer(kDecision, DecisionAnswer(QLatin1String(c.jnlStat), QStringLiteral("5")));
    host.answerQuestions({KV_ID_YES});

    edit->tbnSubmit->click();
    Settle();

    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages.at(1).kind, KvScriptedHost::Message::Information);
    EXPECT_EQ(host.messages.at(1).msgKind, 1);
    EXPECT_EQ(host.messages.at(1).text, QString::fromUtf8(c.notice));
    EXPECT_TRUE(edit.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Notices,
    ::testing::Values(NoticeCase{"completeWithoutVoucherFunction", "9", false,
                                 "银行落地审批提交成功！\r\n\r\n流水号：S0001，交易状态：待落地审批"},
                      NoticeCase{"waitingForTheDecisionsCheck", "0", true,
                                 "银行落地审批提交成功！\r\n\r\n流水号：S0001，交易状态：待落地审批"}),
    [](const auto &info) { return std::string(info.param.name); });

// Editing a saved decision ("100325E") keeps the processing type open. The resubmit goes out as a
// new "100325" request, not through a serial call. Its body first names the earlier decision D0001
// of 20240106, flow F9 at step 1.1, and then the task.
TEST_F(EditTest, ChangedDecisionSendsTheEarlierTransactionFirst)
{
    UseSavedDecision(QStringLiteral("3"));
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("100325E"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->edtSerialNo->text(), QStringLiteral("S0001"));
    EXPECT_EQ(edit->cbbOperFlag->Value(), QStringLiteral("1"));
    EXPECT_FALSE(edit->cbbOperFlag->ReadOnly());
    EXPECT_FALSE(edit->FDataChanged);
    Choose(edit->cbbOperFlag, 1);
    host.queueAnswer(kDecision, DecisionAnswer(QStringLiteral("0"), QStringLiteral("5")));
    host.answerQuestions({KV_ID_YES});

    edit->tbnSubmit->click();

    ASSERT_EQ(Sent(kDecision).size(), 1);
    EXPECT_EQ(Sent(kDecision).at(0).bodyText(),
              QStringLiteral("org_serial_no=D0001;org_tr_acdt=20240106;flow_no=F9;order_no=1;"
                             "order_subno=1;old_serial_no=S0001;old_tr_acdt=20240105;old_order_no=3;"
                             "old_sub_order_no=1;deal_flag=2;message=不同意，请核实"));
    EXPECT_TRUE(host.serialCalls.isEmpty());
}

namespace {
// The function code, the base-class button to press (as a member pointer) and the step name the
// serial call must carry.
struct StepCase
{
    const char *code;
    QToolButton *TfrmModuleBase::*button;
    const char *step;
};
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.code;
}
class FlowSteps : public EditTest, public ::testing::WithParamInterface<StepCase>
{
};
} // namespace

// A saved decision with status "0" shows its stored comment read-only. The pressed button sends
// D0001 through a single serial call with that step and kind 11 instead of a new request. The
// second message names the task S0001, and the screen closes.
TEST_P(FlowSteps, SubmitTheSavedDecisionWithThePressedStep)
{
    const StepCase &c = GetParam();
    UseSavedDecision(QStringLiteral("0"));
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QLatin1String(c.code));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("同意落地"));
    EXPECT_TRUE(edit->mmoComment->isReadOnly());
    host.queueSerialAnswer(DecisionAnswer(QStringLiteral("1"), QStringLiteral("0")));
    host.answerQuestions({KV_ID_YES});

    (edit->*c.button)->click();
    Settle();

    EXPECT_TRUE(Sent(kDecision).isEmpty());
    ASSERT_EQ(host.serialCalls.size(), 1);
    EXPECT_EQ(host.serialCalls.at(0).step, QLatin1String(c.step));
    EXPECT_EQ(host.serialCalls.at(0).kind, 11);
    EXPECT_EQ(host.serialCalls.at(0).serial.SerialNo, QStringLiteral("D0001"));
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_TRUE(host.messages.at(1).text.contains(QStringLiteral("流水号：S0001")));
    EXPECT_TRUE(edit.isNull());
}

INSTANTIATE_TEST_SUITE_P(Steps, FlowSteps,
                         ::testing::Values(StepCase{"100326", &TfrmModuleBase::tbnCheck, "check"},
                                           StepCase{"100326", &TfrmModuleBase::tbnUnCheck, "uncheck"},
                                           StepCase{"100327", &TfrmModuleBase::tbnAuditing, "approve"},
                                           StepCase{"100325S", &TfrmModuleBase::tbnSubmit, "send"},
                                           StepCase{"100325U", &TfrmModuleBase::tbnUndo, "undo"}),
                         [](const auto &info) { return std::string(info.param.code) + "_" + info.param.step; });

namespace {
// One failing check: the processing type index, the comment text, the expected notice and the
// control that should receive focus.
struct CheckCase
{
    const char *name;
    int typeIndex;
    const char *comment;
    const char *message;
    const char *focus;
};
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}
class Checks : public EditTest, public ::testing::WithParamInterface<CheckCase>
{
};
} // namespace

// Both checks stop before anything is sent, show an information message and move focus to the
// control at fault. Comments made only of blanks and line breaks count as empty.
TEST_P(Checks, StopTheDecisionBeforeAnythingIsSent)
{
    const CheckCase &c = GetParam();
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);
    edit->cbbOperFlag->setItemIndex(c.typeIndex);
    edit->mmoComment->setPlainText(QString::fromUtf8(c.comment));

    edit->tbnSubmit->click();

    EXPECT_TRUE(Sent(kDecision).isEmpty());
    EXPECT_EQ(host.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Information);
    EXPECT_EQ(edit->focusWidget()->objectName(), QLatin1String(c.focus));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(CheckCase{"noProcessingType", -1, "同意", "请先选择处理类型！", "cbbOperFlag"},
                      CheckCase{"blanksAndLineBreaksOnly", 0, "  \n \r\n\t", "处理意见不能为空！", "mmoComment"}),
    [](const auto &info) { return std::string(info.param.name); });

// A server refusal is shown with its cause. The screen stays open with the default comment that
// choosing index 0 wrote, and the list still holds S0001.
TEST_F(EditTest, RefusedDecisionLeavesTheScreenAndTheListAsTheyWere)
{
    host.queueAnswer(QStringLiteral("100329"), Tasks(1));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(list && edit);
    Choose(edit->cbbOperFlag, 0);
    host.queueFailure(kDecision, QStringLiteral("该任务已处理"), QStringLiteral("S0001 3.1"));
    host.answerQuestions({KV_ID_YES});

    edit->tbnSubmit->click();
    Settle();

    EXPECT_EQ(host.messageTexts(), QStringList({"您确定要提交该交易吗？", "该任务已处理"}));
    EXPECT_EQ(host.messages.at(1).cause, QStringLiteral("S0001 3.1"));
    EXPECT_FALSE(edit.isNull());
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("同意落地"));
    EXPECT_EQ(Serials(list), QStringList({"S0001"}));
}

// On a new task, picking a type overwrites even a hand-written comment and marks the data changed.
// In a view ("100325V"), the pick changes neither the comment nor FDataChanged.
TEST_F(EditTest, ProcessingTypeWritesItsDefaultCommentOnlyWhereTheDecisionIsMade)
{
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);
    edit->mmoComment->setPlainText(QStringLiteral("手写意见"));
    Choose(edit->cbbOperFlag, 1);
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("不同意，请核实"));
    edit->FDataChanged = false;
    Choose(edit->cbbOperFlag, 0);
    EXPECT_EQ(edit->mmoComment->toPlainText(), QStringLiteral("同意落地"));
    EXPECT_TRUE(edit->FDataChanged);

    UseSavedDecision(QStringLiteral("9"));
    TfrmFallBankAuditingEdit *view = OpenEdit(QStringLiteral("100325V"));
    ASSERT_NE(view, nullptr);
    Choose(view->cbbOperFlag, 1);
    EXPECT_EQ(view->mmoComment->toPlainText(), QStringLiteral("同意落地"));
    EXPECT_FALSE(view->FDataChanged);
}

namespace {
// One close case: whether the user edited, the answer given to the question, and whether the
// screen is expected to close and submit.
struct CloseCase
{
    const char *name;
    bool edited;
    int answer;
    bool closes;
    bool submits;
};
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}
class Closing : public EditTest, public ::testing::WithParamInterface<CloseCase>
{
};
} // namespace

// Closing asks only after a user edit. Yes submits, and jnlStat "5" yields the check-later
// message. No closes without sending. The third answer keeps the screen open.
TEST_P(Closing, AsksOnlyAfterAnEditAndSubmitsOnlyOnYes)
{
    const CloseCase &c = GetParam();
    QPointer<TfrmFallBankAuditingEdit> edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_TRUE(edit);
    if (c.edited) {
        Choose(edit->cbbOperFlag, 0);
        // Real key clicks are used so the change counts as the user's own input.
        Type(edit->mmoComment, QStringLiteral(" ok")); // typed by the user
    }
    host.queueAnswer(kDecision, DecisionAnswer(QStringLiteral("5"), QStringLiteral("5")));
    host.answerQuestions({c.answer});

    edit->tbnClose->click();
    Settle();

    QStringList expected;
    if (c.edited)
        expected << QStringLiteral("数据已经改变，是否提交？");
    if (c.submits)
        expected << QStringLiteral("银行落地审批提交成功，请稍后查证！\r\n\r\n流水号：S0001，交易状态：待落地审批");
    EXPECT_EQ(host.messageTexts(), expected);
    EXPECT_EQ(Sent(kDecision).size(), c.submits ? 1 : 0);
    EXPECT_EQ(edit.isNull(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(Answers, Closing,
                         ::testing::Values(CloseCase{"unchanged", false, KV_ID_YES, true, false},
                                           CloseCase{"yes", true, KV_ID_YES, true, true},
                                           CloseCase{"no", true, KV_ID_NO, true, false},
                                           CloseCase{"thirdAnswer", true, KV_ID_CANCEL, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// With PrintFlag "1", opening the view returns -1 and nothing is docked or read. The saved
// decision D0001 is printed with its print flag, and its sixth and seventh variables come from the
// screen data.
TEST_F(EditTest, PrintOnlyViewPrintsTheSavedDecisionOrReportsWhyNot)
{
    UseSavedDecision(QStringLiteral("9"));
    serial.PrintFlag = QStringLiteral("1");
    EXPECT_EQ(Open(QStringLiteral("100325V")), -1);
    Settle();
    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(Sent(QStringLiteral("100335")).isEmpty()); // nothing is shown, nothing is read
    ASSERT_EQ(host.vouchers.size(), 1);
    EXPECT_EQ(host.vouchers.at(0).serial.SerialNo, QStringLiteral("D0001"));
    EXPECT_EQ(host.vouchers.at(0).serial.PrintFlag, QStringLiteral("1"));
    EXPECT_EQ(Variables(host.vouchers.at(0).variables).mid(5), QStringList({"OperType=同意", "OperMessage=同意落地"}));
    EXPECT_TRUE(host.messages.isEmpty());

    // When the voucher fails, the load error is reported with the printing error and its cause
    // joined by CRLF as the message's cause, and no screen is left behind.
    host.failVoucher = qMakePair(QStringLiteral("打印凭证出错！"), QStringLiteral("打印机未连接"));
    EXPECT_EQ(Open(QStringLiteral("100325V")), -1);
    Settle();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("加载银行落地审批凭证打印窗体出错！"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("打印凭证出错！\r\n打印机未连接"));
    EXPECT_TRUE(frmFallBankAuditingEdit.isNull());
}

// Without a print flag, the voucher button stays hidden. The flow button shows the decision's own
// flow, D0001.
TEST_F(EditTest, ViewOfADecisionOffersItsVoucherAndShowsItsOwnFlow)
{
    UseSavedDecision(QStringLiteral("9"));
    TfrmFallBankAuditingEdit *view = OpenEdit(QStringLiteral("100325V"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->tbnVoucher->isVisibleTo(view)); // no print flag: the voucher is not offered

    view->tbnFlow->click();
    ASSERT_EQ(host.flowViews.size(), 1);
    EXPECT_EQ(host.flowViews.at(0).SerialNo, QStringLiteral("D0001"));
}

TEST_F(EditTest, UnderlyingTransactionOpensInItsOwnView)
{
    // The payment's screen data is stored under the corporate code and request number, gzipped.
    host.serverFiles.insert(QStringLiteral("10000001/R0001.xml.gz"), KvFiles::gzip("<form/>"));
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);

    edit->btnSerialInfoView->click();

    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
    // The file is downloaded and unpacked into the temp folder as R0001.xml, and no .gz copy
    // remains there.
    EXPECT_TRUE(QFile::exists(host.tempFolder() + QStringLiteral("R0001.xml")));
    EXPECT_FALSE(QFile::exists(host.tempFolder() + QStringLiteral("R0001.xml.gz")));
    ASSERT_EQ(host.modules.size(), 1);
    // The view's function code is the trade code plus "V". Its instance key joins trade date and
    // serial, giving "20240105S0001".
    EXPECT_EQ(host.modules.at(0).info.FuncCode, QStringLiteral("300001V"));
    EXPECT_EQ(host.modules.at(0).info.InstanceKey, QStringLiteral("20240105S0001"));
    const TTradeSerialInfo &payment = *host.modules.at(0).serial;
    EXPECT_EQ(QStringList({payment.SerialNo, payment.TradeDate, payment.TradeTime, payment.TradeCode, payment.TradeName,
                           payment.CorpCode, payment.CorpName, payment.ReqNo, payment.Stat}),
              QStringList(
                  {"S0001", "20240105", "102030", "300001", "对外支付", "10000001", "华东贸易有限公司", "R0001", "5"}));
    // The busy flag is cleared again once the view has opened.
    EXPECT_FALSE(edit->FBusy);
}

namespace {
// One payment view that cannot open: whether the screen data is stored, the task's trade time, the
// expected message and a part of its cause.
struct PaymentCase
{
    const char *name;
    bool stored;
    const char *tradeTime; // of the task
    const char *message;
    const char *cause; // what the cause contains
};
void PrintTo(const PaymentCase &c, std::ostream *os)
{
    *os << c.name;
}
class PaymentViews : public EditTest, public ::testing::WithParamInterface<PaymentCase>
{
};
} // namespace

// Both failures show one message with its cause, open no module and clear FBusy. Missing screen
// data fails at download, and the four-digit time "1020" fails when the record is set.
TEST_P(PaymentViews, ThatCannotOpenSayWhyAndOpenNothing)
{
    const PaymentCase &c = GetParam();
    if (c.stored)
        host.serverFiles.insert(QStringLiteral("10000001/R0001.xml.gz"), KvFiles::gzip("<form/>"));
    serial.TradeTime = QLatin1String(c.tradeTime);
    TfrmFallBankAuditingEdit *edit = OpenEdit(QStringLiteral("1003251"));
    ASSERT_NE(edit, nullptr);

    edit->btnSerialInfoView->click();

    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QString::fromUtf8(c.message));
    EXPECT_TRUE(host.messages.at(0).cause.contains(QString::fromUtf8(c.cause))) << host.messages.at(0).cause;
    EXPECT_TRUE(host.modules.isEmpty());
    EXPECT_FALSE(edit->FBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentViews,
    ::testing::Values(PaymentCase{"noScreenData", false, "102030", "下载原流水界面数据文件出错！", "文件不存在"},
                      PaymentCase{"timeThatIsNoTime", true, "1020", "设置当前记录数据出错！", "不是有效的时间"}),
    [](const auto &info) { return std::string(info.param.name); });
