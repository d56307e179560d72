// Routing of the function codes to the payment screen, the start-up of each step, the codes
// that open nothing, the print-only run and the version block.
#include "PaymentTestSupport.h"

#include "KvFormPaymentWithdraw.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

namespace {
// One parameter row: the function code opened, the action kind the dispatch table should give it,
// the trade of the stored serial, and the abort switch for the run.
struct CodeCase
{
    const char *code;
    TActionKind kind;
    const char *trade;
    // Copied into gKvSysParam.AbortSwitch before opening; only the 300101 and 300201 rows also run
    // with 1, because check and approval are the only kinds whose expected toolbar differs with
    // the switch.
    int abortSwitch;
};

// Every code the package serves, and the abort switch where it shows a button.
const CodeCase kCodes[] = {
    {"300001", 1, "300001", 0},   {"300101", 6, "300001", 0},   {"300101", 6, "300001", 1},
    {"300201", 7, "300001", 0},   {"300201", 7, "300001", 1},   {"300001E", 10, "300001", 0},
    {"300001U", 12, "300001", 0}, {"300001S", 11, "300001", 0}, {"300001V", 5, "300001", 0},
    {"300002", 1, "300002", 0},   {"300102", 6, "300002", 0},   {"300202", 7, "300002", 0},
    {"300002E", 10, "300002", 0}, {"300002U", 12, "300002", 0}, {"300002S", 11, "300002", 0},
    {"300002V", 5, "300002", 0},  {"300003", 1, "300003", 0},   {"300103", 6, "300003", 0},
    {"300203", 7, "300003", 0},   {"300003E", 10, "300003", 0}, {"300003U", 12, "300003", 0},
    {"300003S", 11, "300003", 0}, {"300003V", 5, "300003", 0},
};

// Lets gtest print a failing row by code and switch rather than as raw bytes; 300101 and 300201
// each appear twice, so the switch tells those rows apart.
void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.code << " abort switch " << c.abortSwitch;
}

// What each step offers: the toolbar buttons shown (of those the form names, in toolbar
// order), whether the payment can be edited, and the trades start-up asks (viewing, checking
// and approving first read the stored transaction, to compare the screen with).
struct StepSetup
{
    const char *buttons;
    const char *buttonsWithAbort;
    bool editable;
    // Trade codes of the requests start-up sends, comma-joined in send order; empty when start-up
    // sends nothing.
    const char *startRequests;
    // Whether the landing hint panel is visible on the screen.
    bool hint;
};

// Maps an action kind to its expected setup; kinds 1, 6, 7, 10, 11 and 12 have cases, and view (5)
// takes the default, which only reads the stored transaction (900013) and hides the hint.
StepSetup SetupOf(TActionKind kind)
{
    switch (kind) {
    case 1:
        // A new payment asks only for the company's accounts (200032), leaves the fields editable
        // and shows the hint.
        return {"tbnSubmit", "tbnSubmit", true, "200032", true};
    case 6:
        // Check and approval lock the payment, read it back (900013) and then ask the landing hint
        // (100334); with the switch on, tbnAbort appears just before tbnFlow.
        return {"tbnCheck,tbnUnCheck,tbnFlow", "tbnCheck,tbnUnCheck,tbnAbort,tbnFlow", false, "900013,100334", true};
    case 7:
        return {"tbnAuditing,tbnUnAuditing,tbnFlow", "tbnAuditing,tbnUnAuditing,tbnAbort,tbnFlow", false,
                "900013,100334", true};
    case 10:
        // A change edits the payment again, so it asks for the accounts and the hint, but not for
        // the stored transaction.
        return {"tbnSubmit,tbnFlow", "tbnSubmit,tbnFlow", true, "200032,100334", true};
    case 11:
        // Send shows the payment read-only and asks only the hint.
        return {"tbnSubmit,tbnFlow", "tbnSubmit,tbnFlow", false, "100334", true};
    case 12:
        // Undo sends nothing at start-up and hides the hint.
        return {"tbnUndo,tbnFlow", "tbnUndo,tbnFlow", false, "", false};
    default:
        return {"tbnFlow", "tbnFlow", false, "900013", false};
    }
}

// Combines the fixture with a parameter row; gtest builds a new fixture for each row.
class PaymentCodes : public PaymentFixture, public ::testing::WithParamInterface<CodeCase>
{
};
} // namespace

TEST_P(PaymentCodes, OpenThePaymentScreenSetUpForTheirStep)
{
    const CodeCase &c = GetParam();
    const StepSetup setup = SetupOf(c.kind);
    // Set before opening, so the screen starts with the row's switch.
    gKvSysParam.AbortSwitch = c.abortSwitch;
    // Each row stores its base trade in the serial; for 300101, for example, the screen is
    // expected to report trade 300001.
    serial.TradeCode = QLatin1String(c.trade);
    TfrmPaymentEdit *screen = Show(QLatin1String(c.code), c.kind != 1);
    Settle();

    // Exactly one docked screen, and it must be the one the global frmPaymentEdit pointer tracks.
    ASSERT_EQ(host.dockedScreens.size(), 1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, frmPaymentEdit.data());
    EXPECT_EQ(screen->objectName(), QStringLiteral("frmPaymentEdit"));
    EXPECT_EQ(screen->FActionKind, c.kind);
    EXPECT_EQ(screen->TradeCode(), QLatin1String(c.trade));
    EXPECT_EQ(screen->HelpKeyword(), QStringLiteral("PaymentEdit"));
    // Picks the toolbar string for the row's switch; for kinds other than 6 and 7 both strings are
    // equal.
    EXPECT_EQ(VisibleButtons(screen), QLatin1String(c.abortSwitch ? setup.buttonsWithAbort : setup.buttons));
    EXPECT_EQ(screen->edtAmount->isReadOnly(), !setup.editable);
    EXPECT_EQ(screen->edtOppAccNo->isReadOnly(), !setup.editable);
    EXPECT_EQ(screen->mmoPostScript->isReadOnly(), !setup.editable);
    EXPECT_EQ(screen->edtAmount->requiredMarker(), setup.editable);
    // Only 对外支付 lets its maker choose the transfer type.
    EXPECT_EQ(screen->cbbTransferType->ReadOnly(), !(setup.editable && c.trade == QLatin1String("300001")));
    // Read-only in every step, submission included, because the name is filled from the chosen
    // account.
    EXPECT_TRUE(screen->edtAccName->isReadOnly());
    EXPECT_EQ(screen->pnlHint->isVisibleTo(screen), setup.hint);
    // Filling a flow step from the stored payment must not count as a change by the maker.
    EXPECT_FALSE(screen->FDataChanged);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");

    // Collects trade codes in send order, so a missing, extra or reordered start-up request fails
    // the comparison.
    QStringList asked;
    for (const auto &request : host.requests)
        asked << request.trCode;
    EXPECT_EQ(asked.join(QLatin1Char(',')), QLatin1String(setup.startRequests));
    if (c.kind == 1) {
        EXPECT_EQ(screen->edtTradeCode->text(), QLatin1String(c.trade));
        EXPECT_TRUE(screen->edtAmount->IsBlank());
        // A new payment is offered the fixture company's two accounts.
        EXPECT_EQ(screen->edtAccNo->Count(), 2);
    } else {
        // The flow steps show what was submitted.
        EXPECT_EQ(screen->FTradeSerialInfo.SerialNo, serial.SerialNo);
        // These values come from the stored payment the fixture answers with, the same values the
        // voucher test prints.
        EXPECT_EQ(screen->edtAccNo->text(), QStringLiteral("310100100001"));
        EXPECT_DOUBLE_EQ(screen->edtAmount->Value(), 1200000.0);
        EXPECT_EQ(screen->cbbCurrType->Value(), QStringLiteral("14"));
        EXPECT_EQ(screen->edtOppBankName->text(), QStringLiteral("中国工商银行上海分行"));
        EXPECT_EQ(screen->mmoPostScript->toPlainText(), QStringLiteral("第二期"));
    }
}

// Names each instance by code and switch, for example 300101_abort1, because the code alone
// repeats.
INSTANTIATE_TEST_SUITE_P(AllCodes, PaymentCodes, ::testing::ValuesIn(kCodes), [](const auto &info) {
    return std::string(info.param.code) + "_abort" + std::to_string(info.param.abortSwitch);
});

TEST_F(PaymentFixture, CodesNotInTheTableOpenNothing)
{
    // Near misses of served codes: padded, lower-case suffix, unknown suffix, too short, unknown
    // trade, unknown step (+300), one digit too many, a code used as a start-up request, and the
    // empty code; matching is exact and case-sensitive.
    for (const char *code : {"300001 ", " 300001", "300001e", "300001v", "300001X", "30000", "300004", "300301",
                             "3000011", "100334", ""}) {
        SCOPED_TRACE(code);
        // Every near miss returns 0, and nothing is docked, asked or reported afterwards.
        EXPECT_EQ(Open(QLatin1String(code), true), 0);
    }
    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmPaymentEdit.isNull());
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(PaymentFixture, PrintOnlyViewPrintsTheVoucherWithoutShowingTheScreen)
{
    // With this status and print flag, opening a view is expected to return -1, print the voucher
    // and dock nothing.
    serial.Stat = QStringLiteral("9");
    serial.PrintFlag = QStringLiteral("1");
    EXPECT_EQ(Open(QStringLiteral("300001V"), true), -1);
    Settle();

    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmPaymentEdit.isNull());
    ASSERT_EQ(host.requests.size(), 1); // the stored transaction, to compare the screen with
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("900013"));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    // The voucher is printed under the base trade 300001, not under the view code 300001V.
    EXPECT_EQ(voucher.serial.TradeCode, QStringLiteral("300001"));
    EXPECT_EQ(voucher.serial.SerialNo, serial.SerialNo);
    // Name=value pairs in print order, so both the fields and their sequence are pinned.
    QStringList printed;
    for (const TRepVariable &variable : voucher.variables)
        printed << variable.Name + QLatin1Char('=') + variable.Value;
    // The amount is printed with thousands separators and two decimals (1,200,000.00), and
    // currencies by name rather than by code.
    EXPECT_EQ(
        printed,
        QStringList({QStringLiteral("TradeCode=300001"), QStringLiteral("TradeName=对外支付"),
                     QStringLiteral("TransferType=跨行转账"), QStringLiteral("AccNo=310100100001"),
                     QStringLiteral("AccName=华东贸易有限公司基本户"), QStringLiteral("CurrType=美元"),
                     QStringLiteral("Amount=1,200,000.00"), QStringLiteral("AmountInWords=壹佰贰拾万元整"),
                     QStringLiteral("OppAccNo=6222000011112222"), QStringLiteral("OppAccName=上海精密机械有限公司"),
                     QStringLiteral("OppCurrType=人民币"), QStringLiteral("OppBankName=中国工商银行上海分行"),
                     QStringLiteral("Purpose=货款"), QStringLiteral("PostScript=第二期")}));
    QStringList captions;
    for (const TRepVariable &variable : voucher.variables)
        captions << variable.Caption;
    // Captions are compared apart from the values, so a wrong caption is told apart from a wrong
    // value.
    EXPECT_EQ(captions,
              QStringList({"交易", "交易名称", "转账类型", "付款账号", "付款户名", "币种", "交易金额", "金额大写",
                           "收款账号", "收款户名", "收款币种", "收款行名称", "用途", "附言"}));
    // No internal field name may reach the printed voucher.
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

TEST_F(PaymentFixture, ViewWithoutItsScreenDataFileReportsWhyAndSendsNothing)
{
    // Without the screen data file on the server, the view reports a single error and sends no
    // request, not even the read of the stored transaction.
    host.serverFiles.clear();
    TfrmPaymentEdit *screen = Show(QStringLiteral("300001V"));
    ASSERT_NE(screen, nullptr);
    Settle();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
    EXPECT_TRUE(host.requests.isEmpty());
}

TEST(PaymentVersion, AnnouncesItsDescriptionVersionAndCodes)
{
    const KvModuleVersion *version = KvGetModuleVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->FileDescription, "企业支付(演示)");
    EXPECT_STREQ(version->FileVersion, "2.0.0.0");
    // Must equal PAYMENT_COMMENTS exactly: bars, order and no bar after the last code.
    EXPECT_STREQ(version->Comments,
                 "300001|300101|300201|300001E|300001U|300001S|300001V|"
                 "300002|300102|300202|300002E|300002U|300002S|300002V|"
                 "300003|300103|300203|300003E|300003U|300003S|300003V|"
                 "300090|300190|300290|300090E|300090U|300090S|300090V");
}

// The withdrawal of a landed payment has a screen of its own, opened with the kind of its step;
// only a new one names the payment, a change types only the reason again.
TEST_F(PaymentFixture, WithdrawalCodesOpenTheWithdrawalScreen)
{
    const struct
    {
        const char *code;
        TActionKind kind;
    } codes[] = {{"300090", 1},   {"300190", 6},   {"300290", 7}, {"300090E", 10},
                 {"300090U", 12}, {"300090S", 11}, {"300090V", 5}};
    for (const auto &c : codes) {
        SCOPED_TRACE(c.code);
        // As with the payment codes, only submission (kind 1) is opened with the second argument
        // false.
        ASSERT_EQ(Open(QLatin1String(c.code), c.kind != 1), 0);
        Settle();
        ASSERT_FALSE(frmPaymentWithdraw.isNull());
        EXPECT_EQ(frmPaymentWithdraw->FActionKind, c.kind);
        EXPECT_EQ(frmPaymentWithdraw->edtSerialNo->isReadOnly(), c.kind != 1);
        EXPECT_EQ(frmPaymentWithdraw->mmoReason->isReadOnly(), c.kind != 1 && c.kind != 10);
        // Deleting clears the QPointer, so the isNull check for the next code proves that code
        // opened a screen of its own.
        delete frmPaymentWithdraw.data();
    }
}

// A viewed payment waiting at its landing organisation offers its company's maker 撤回, which
// opens the withdrawal screen on it; any other status offers nothing.
TEST_F(PaymentFixture, AViewedLandedPaymentOffersItsWithdrawal)
{
    // Two statuses are tried, and only 5 is expected to show the button.
    for (const char *stat : {"5", "9"}) {
        SCOPED_TRACE(stat);
        serial.Stat = QLatin1String(stat);
        TfrmPaymentEdit *screen = Show(QStringLiteral("300001V"));
        Settle();
        ASSERT_NE(screen, nullptr);
        const bool offered = serial.Stat == QLatin1String("5");
        EXPECT_EQ(screen->tbnAdd->isVisibleTo(screen), offered);
        if (offered) {
            EXPECT_EQ(screen->tbnAdd->text(), QStringLiteral("撤回(&W)"));
            // The click does not open the screen itself; it asks the host to load 300090 and hands
            // over the viewed payment's serial.
            screen->tbnAdd->click();
            ASSERT_EQ(host.modules.size(), 1);
            EXPECT_EQ(host.modules.at(0).info.FuncCode, QStringLiteral("300090"));
            ASSERT_TRUE(host.modules.at(0).serial);
            EXPECT_EQ(host.modules.at(0).serial->SerialNo, serial.SerialNo);
        }
        delete screen;
    }
    // A new 300090 opened on the serial copies its number, and the serial's trade date 20240105
    // becomes the date 2024-01-05.
    serial.TradeDate = QStringLiteral("20240105");
    ASSERT_EQ(Open(QStringLiteral("300090")), 0);
    ASSERT_FALSE(frmPaymentWithdraw.isNull());
    EXPECT_EQ(frmPaymentWithdraw->edtSerialNo->text(), serial.SerialNo);
    EXPECT_EQ(frmPaymentWithdraw->dteTradeDate->Date(), QDate(2024, 1, 5));
    delete frmPaymentWithdraw.data();
}

// The withdrawal's voucher prints the payment and the reason, each under the caption the screen
// shows it with, and no internal name.
TEST_F(PaymentFixture, WithdrawalVoucherPrintsThePaymentAndTheReasonUnderTheirCaptions)
{
    // Registers 300090 among the functions with a voucher, so a completed withdrawal can offer its
    // print.
    KvDictionary::setVoucherFunctions({QStringLiteral("300090")});
    serial.TradeDate = QStringLiteral("20240105");
    ASSERT_EQ(Open(QStringLiteral("300090")), 0);
    Settle();
    ASSERT_FALSE(frmPaymentWithdraw.isNull());
    frmPaymentWithdraw->mmoReason->setPlainText(QStringLiteral("合同取消"));
    KvScriptedAnswer answer;
    // Completed at once, as the approval's answer completes it: the voucher is offered.
    answer.head = {{"serial_no", "0000000042"}, {"tr_acdt", "20240131"}, {"jnl_stat", "9"}};
    host.queueAnswer(QStringLiteral("300090"), answer);
    host.answerQuestions({KV_ID_YES, KV_ID_YES}); // submit, then print the voucher
    frmPaymentWithdraw->tbnSubmit->click();
    Settle();

    ASSERT_EQ(host.vouchers.size(), 1) << host.messageTexts().join(" | ").toStdString();
    QStringList printed;
    for (const TRepVariable &variable : host.vouchers.at(0).variables)
        printed << variable.Caption + QLatin1Char('=') + variable.Value;
    // The payment date is printed as 2024-01-05 from the serial's 20240105, not from the answer's
    // tr_acdt 20240131; the reason is taken from the memo.
    EXPECT_EQ(printed, QStringList({"支付流水号=" + serial.SerialNo, "支付会计日期=2024-01-05", "撤回原因=合同取消"}));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
    delete frmPaymentWithdraw.data();
}
