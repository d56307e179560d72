// Routing of the function codes to the limit screen, the start-up of each step, the codes
// that open nothing, the print-only run and the version block.
#include "QuotasetTestSupport.h"

namespace {
struct CodeCase
{
    const char *code;
    TActionKind kind;
    // Written into gKvSysParam.AbortSwitch before the screen opens; for 542109 and 542209 a value
    // of 1 adds tbnAbort before tbnFlow in the expected buttons.
    int abortSwitch;
    const char *helpKeyword;
    const char *visibleButtons; // of the toolbar buttons the form names, in toolbar order
    bool editable;
};

// Each of the eight codes in the module's version Comments appears here, and 542109 and 542209
// appear twice, once per abort switch value.
const CodeCase kCodes[] = {
    {"542009", 1, 0, "PayFallLimitSet", "tbnQuery,tbnSubmit", true},
    {"542109", 6, 0, "PayFallLimitSet", "tbnCheck,tbnUnCheck,tbnFlow", false},
    {"542109", 6, 1, "PayFallLimitSet", "tbnCheck,tbnUnCheck,tbnAbort,tbnFlow", false},
    {"542209", 7, 0, "PayFallLimitSet", "tbnAuditing,tbnUnAuditing,tbnFlow", false},
    {"542209", 7, 1, "PayFallLimitSet", "tbnAuditing,tbnUnAuditing,tbnAbort,tbnFlow", false},
    {"542009E", 10, 0, "PayFallLimitSet", "tbnQuery,tbnSubmit,tbnAbort,tbnFlow", true},
    {"542009U", 12, 0, "PayFallLimitSet", "tbnUndo,tbnAbort,tbnFlow", false},
    {"542009S", 11, 0, "PayFallLimitSet", "tbnSubmit,tbnAbort,tbnFlow", false},
    {"542009V", 5, 0, "PayFallLimitSet", "tbnFlow", false},
    {"542007", 9, 0, "PayFallLimitQuery", "tbnQuery", false},
};

// Lets gtest name a failing row by its code and abort switch rather than dumping its bytes.
void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.code << " abort switch " << c.abortSwitch;
}

class QuotasetCodes : public QuotasetFixture, public ::testing::WithParamInterface<CodeCase>
{
};
} // namespace

TEST_P(QuotasetCodes, OpensTheLimitScreenSetUpForItsStep)
{
    const CodeCase &c = GetParam();
    // Set before Show so the start-up of the step sees it; the fixture resets it to 0 in SetUp.
    gKvSysParam.AbortSwitch = c.abortSwitch;
    TfrmPayFallLimitSet *screen = Show(QLatin1String(c.code));
    Settle();

    ASSERT_EQ(host.dockedScreens.size(), 1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, frmPayFallLimitSet.data());
    EXPECT_EQ(screen->FActionKind, c.kind);
    EXPECT_EQ(screen->windowTitle(), kModuleName);
    EXPECT_EQ(screen->HelpKeyword(), QLatin1String(c.helpKeyword));
    EXPECT_EQ(VisibleButtons(screen), QLatin1String(c.visibleButtons));
    // The two limit edits must agree: read-only exactly when the step is not editable, and marked
    // required only when it is; the object name tells which edit failed.
    for (TRzNumericEdit *edit : {screen->edtInPayLimit, screen->edtOutPayLimit}) {
        EXPECT_EQ(edit->isReadOnly(), !c.editable) << edit->objectName().toStdString();
        EXPECT_EQ(edit->requiredMarker(), c.editable) << edit->objectName().toStdString();
    }
    EXPECT_FALSE(screen->FDataChanged);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();

    // Kinds 1 (new entry, 542009) and 9 (query, 542007) stand alone; every other kind works on the
    // fixture's saved transaction and must carry its serial number, matching how Show decides
    // flowStep from the code.
    const bool flowStep = c.kind != 1 && c.kind != 9;
    EXPECT_EQ(screen->FTradeSerialInfo.SerialNo, flowStep ? serial.SerialNo : QString());
    // New work and queries show the limits in force; the flow steps what was submitted, and
    // check and approval the limits in force beside it.
    if (flowStep) {
        // Viewing, checking and approving first read the transaction as the server stores it,
        // to compare the screen with; check and approval then the limits in force.
        const bool decides = c.kind == 6 || c.kind == 7;
        // Trade codes are collected in sending order, so the comparison checks the order too: kind
        // 6 or 7 expects 900013 then 542007, kind 5 only 900013, and kinds 10, 11 and 12 send
        // nothing.
        QStringList sent;
        for (const auto &request : host.requests)
            sent << request.trCode;
        EXPECT_EQ(sent,
                  (decides           ? QStringList{"900013", "542007"}
                       : c.kind == 5 ? QStringList{"900013"}
                                     : QStringList()));
        // The label of the limits in force shows only for check and approval, where both are
        // compared.
        EXPECT_EQ(screen->lblInPayLimitNow->isVisibleTo(screen), decides);
        // 1234.5 and 20 are the values in the screen data the fixture stores.
        EXPECT_EQ(screen->edtInPayLimit->Value(), 1234.5);
        EXPECT_EQ(screen->edtOutPayLimit->Value(), 20.0);
    } else {
        // New entry and query send exactly one 542007 with an empty body.
        ASSERT_EQ(host.requests.size(), 1);
        EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("542007"));
        EXPECT_EQ(host.requests.at(0).bodyText(), QString());
    }
}

// Codes repeat across rows, so the abort switch is added to keep test names unique, for example
// 542109_abort1.
INSTANTIATE_TEST_SUITE_P(AllCodes, QuotasetCodes, ::testing::ValuesIn(kCodes), [](const auto &info) {
    return std::string(info.param.code) + "_abort" + std::to_string(info.param.abortSwitch);
});

TEST_F(QuotasetFixture, CodesNotInTheTableOpenNothing)
{
    // Near misses around the table: a trailing or leading space, a lower-case suffix, an unknown
    // suffix, one digit short or extra, and empty; each returns 0 without opening anything.
    for (const char *code : {"542009 ", " 542009", "542009e", "542009v", "542009X", "54200", "5420091", ""}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Open(QLatin1String(code), true), 0);
    }
    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmPayFallLimitSet.isNull());
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(QuotasetFixture, PrintOnlyViewPrintsTheVoucherWithoutShowingTheScreen)
{
    // With status 9 and print flag 1, 542009V returns -1 instead of 0 and prints instead of
    // docking a screen.
    serial.Stat = QStringLiteral("9");
    serial.PrintFlag = QStringLiteral("1");
    EXPECT_EQ(Open(QStringLiteral("542009V"), true), -1);
    Settle();

    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmPayFallLimitSet.isNull()); // closed and destroyed
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    EXPECT_EQ(voucher.serial.TradeCode, QStringLiteral("542009"));
    EXPECT_EQ(voucher.serial.SerialNo, serial.SerialNo);
    EXPECT_EQ(voucher.serial.PrintFlag, QStringLiteral("1"));
    ASSERT_EQ(voucher.variables.size(), 2);
    EXPECT_EQ(voucher.variables.at(0).Name, QStringLiteral("InPayLimit"));
    // Voucher values are formatted with thousands separators and two decimals: 1234.5 becomes
    // 1,234.50 and 20 becomes 20.00.
    EXPECT_EQ(voucher.variables.at(0).Value, QStringLiteral("1,234.50"));
    EXPECT_EQ(voucher.variables.at(1).Name, QStringLiteral("OutPayLimit"));
    EXPECT_EQ(voucher.variables.at(1).Value, QStringLiteral("20.00"));
}

TEST_F(QuotasetFixture, PrintOnlyFailureIsReportedOnceUnderTheVoucherHeading)
{
    serial.PrintFlag = QStringLiteral("1");
    // The failure's text and file name are expected back joined by \r\n as the message's cause.
    host.failVoucher = qMakePair(QStringLiteral("凭证模板不存在"), QStringLiteral("542009.rpt"));
    EXPECT_EQ(Open(QStringLiteral("542009V"), true), -1);
    Settle();

    EXPECT_TRUE(host.dockedScreens.isEmpty());
    // Exactly one message: the failure is not reported a second time by another path.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("加载对外支付落地限额设置凭证打印窗体出错！"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("凭证模板不存在\r\n542009.rpt"));
}

TEST(QuotasetVersion, AnnouncesItsDescriptionVersionAndCodes)
{
    const KvModuleVersion *version = KvGetModuleVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->FileDescription, "收付款管理(个性化)");
    EXPECT_STREQ(version->FileVersion, "2.0.0.0");
    EXPECT_STREQ(version->ProductVersion, "2.0");
    // The pipe-separated Comments lists the same eight codes the dispatch table opens.
    EXPECT_STREQ(version->Comments, "542009|542109|542209|542009E|542009U|542009S|542009V|542007");
}
