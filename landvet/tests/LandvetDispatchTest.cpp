// Routing of the seventeen function codes to the four screens, the codes that open nothing,
// the print-only run, the rule edit dialog's loader and the version block.
#include "KvFormFallAuditingRoleSetEdit.h"
#include "KvFormFallAuditingRoleSetList.h"
#include "KvFormFallBankAuditingEdit.h"
#include "KvFormFallBankAuditingList.h"
#include "KvFormFallLandingStat.h"
#include "KvFormFallReassign.h"
#include "KvFormFallStandInSet.h"
#include "KvDictionary.h"
#include "KvPluginTest.h"
#include "KvScriptedHost.h"
#include "LandvetInterface.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {
// The colour installed as the system read-only colour in SetUp; a probe edit whose Base palette
// colour equals it shows that the loader painted read-only controls after showing the screen.
const QColor kReadOnly(0xE0, 0xE4, 0xEA);

// The client puts a docked screen into its work area; here each one also gets a read-only
// edit, so that the loader's read-only painting after showing can be seen.
class Host : public KvScriptedHost
{
public:
    // The probe is added before the base host shows the screen, so it already exists when any
    // painting that runs after showing walks the screen's controls.
    void showDocked(TfrmModuleBase *screen) override
    {
        // Parented to the screen's data panel, so it is destroyed with the screen and findChild on
        // the screen reaches it.
        auto *edit = new QLineEdit(screen->pnlData);
        edit->setObjectName(QStringLiteral("edtProbe"));
        // The probe is read-only, so a loader that paints only read-only edits gives it kReadOnly
        // as its Base colour.
        edit->setReadOnly(true);
        KvScriptedHost::showDocked(screen);
    }
};

// Every test here opens its screens through LoadModule on a host whose docked screens each carry
// the probe edit.
class LandvetFixture : public KvPluginTest<Host>
{
protected:
    // The module name given here is the one the waiting-task list's caption is built from, as the
    // table's "落地审批查询" row expects.
    LandvetFixture() : KvPluginTest(LoadModule, QStringLiteral("落地审批")) { }

    void SetUp() override
    {
        // Set before any Open, so each loader reads this colour when it paints.
        gKvSysParam.ReadOnlyColor = kReadOnly;
        // The list of waiting tasks queries at once, from the accounting date back.
        gKvSysConfig.AccountDate = QDate(2024, 1, 31);
        // The flow's transaction that Open hands to the loader: codes with takesSerial copy its
        // SerialNo, and the print-only run checks that its voucher carries this TradeCode.
        serial.TradeCode = QStringLiteral("100325");
        serial.Stat = QStringLiteral("9");
        // A saved decision names the task it decides, which the processing screen then reads;
        // the rule list finds nothing of its own in it.
        StoreScreenData(
            QByteArrayLiteral("<form name=\"saved\">"
                              "<control name=\"edtSerialNo\" kind=\"edit\"><text>S0001</text></control>"
                              "<control name=\"edtTradeDate\" kind=\"edit\"><text>2024-01-05</text></control>"
                              "</form>"));
    }

    // The accounting date lives in a global, so it is reset after the base teardown to keep it out
    // of later suites.
    void TearDown() override
    {
        KvPluginTest::TearDown();
        gKvSysConfig = TKvSysConfig();
    }
};

// The screen each loader keeps in its global.
TfrmModuleBase *GlobalOf(const char *screenClass)
{
    // Any class name not listed falls through to the processing screen's global, so it should only
    // be given the class names used in kCodes.
    const QLatin1String name(screenClass);
    if (name == QLatin1String("TfrmFallAuditingRoleSetList"))
        return frmFallAuditingRoleSetList;
    if (name == QLatin1String("TfrmFallBankAuditingList"))
        return frmFallBankAuditingList;
    if (name == QLatin1String("TfrmFallLandingStat"))
        return frmFallLandingStat;
    if (name == QLatin1String("TfrmFallStandInSet"))
        return frmFallStandInSet;
    if (name == QLatin1String("TfrmFallReassign"))
        return frmFallReassign;
    return frmFallBankAuditingEdit;
}

// One expected outcome per function code: the screen class and caption, the action kind the loader
// sets and two flags.
struct CodeCase
{
    const char *code;
    const char *screenClass;
    const char *caption;
    TActionKind kind;
    bool takesSerial; // the flow's transaction is copied into FTradeSerialInfo
    // False only for the two waiting-task list codes, 100325 and 100329; every other screen paints
    // the probe.
    bool paintsReadOnly;
};
// Used by gtest when it prints a failing parameter, so failures name only the code.
void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.code;
}

// The same 32 codes as the version block. In each group the E, U, S and V suffixes give kinds 10,
// 12, 11 and 5, and takesSerial is true exactly for rows whose kind is neither 1 nor 9.
const CodeCase kCodes[] = {
    {"100320", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 9, false, true},
    {"100321", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 1, false, true},
    {"100322", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 6, true, true},
    {"100323", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 7, true, true},
    {"100321E", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 10, true, true},
    {"100321U", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 12, true, true},
    {"100321S", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 11, true, true},
    {"100321V", "TfrmFallAuditingRoleSetList", "落地审批规则流程设置", 5, true, true},
    // The list of waiting tasks is named after its module ("落地审批" here).
    {"100325", "TfrmFallBankAuditingList", "落地审批查询", 1, false, false},
    {"100329", "TfrmFallBankAuditingList", "银行落地审批交易查询", 9, false, false},
    {"1003251", "TfrmFallBankAuditingEdit", "落地审批", 1, false, true},
    {"100326", "TfrmFallBankAuditingEdit", "落地审批", 6, true, true},
    {"100327", "TfrmFallBankAuditingEdit", "落地审批", 7, true, true},
    {"100325E", "TfrmFallBankAuditingEdit", "落地审批", 10, true, true},
    {"100325U", "TfrmFallBankAuditingEdit", "落地审批", 12, true, true},
    {"100325S", "TfrmFallBankAuditingEdit", "落地审批", 11, true, true},
    {"100325V", "TfrmFallBankAuditingEdit", "落地审批", 5, true, true},
    {"100337", "TfrmFallLandingStat", "落地审批统计", 9, false, true},
    {"100340", "TfrmFallStandInSet", "代理柜员设置", 1, false, true},
    {"100341", "TfrmFallStandInSet", "代理柜员设置", 6, true, true},
    {"100342", "TfrmFallStandInSet", "代理柜员设置", 7, true, true},
    {"100340E", "TfrmFallStandInSet", "代理柜员设置", 10, true, true},
    {"100340U", "TfrmFallStandInSet", "代理柜员设置", 12, true, true},
    {"100340S", "TfrmFallStandInSet", "代理柜员设置", 11, true, true},
    {"100340V", "TfrmFallStandInSet", "代理柜员设置", 5, true, true},
    {"100343", "TfrmFallReassign", "落地改派", 1, false, true},
    {"100344", "TfrmFallReassign", "落地改派", 6, true, true},
    {"100345", "TfrmFallReassign", "落地改派", 7, true, true},
    {"100343E", "TfrmFallReassign", "落地改派", 10, true, true},
    {"100343U", "TfrmFallReassign", "落地改派", 12, true, true},
    {"100343S", "TfrmFallReassign", "落地改派", 11, true, true},
    {"100343V", "TfrmFallReassign", "落地改派", 5, true, true},
};

class LandvetCodes : public LandvetFixture, public ::testing::WithParamInterface<CodeCase>
{
};
} // namespace

// Each code must open exactly one screen of its class, stored in its loader's global, titled with
// its caption and carrying its action kind.
TEST_P(LandvetCodes, OpensItsScreenWithItsActionKind)
{
    const CodeCase &c = GetParam();
    // Open returns 0 whenever it does not end in the print-only run; the table holds no print
    // flag, so every code here expects 0.
    ASSERT_EQ(Open(QLatin1String(c.code)), 0);
    Settle();

    ASSERT_EQ(host.dockedScreens.size(), 1);
    TfrmModuleBase *screen = host.dockedScreens.at(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->metaObject()->className(), c.screenClass);
    EXPECT_EQ(GlobalOf(c.screenClass), screen);
    EXPECT_EQ(screen->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(screen->FActionKind, c.kind);
    // Rows without takesSerial must leave SerialNo empty, so a loader that copied the transaction
    // for every kind would fail here.
    EXPECT_EQ(screen->FTradeSerialInfo.SerialNo, c.takesSerial ? serial.SerialNo : QString());
    EXPECT_TRUE(screen->isVisible());
    // Any message shown while opening fails the case, and the joined texts are printed to say
    // which.
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();

    auto *probe = screen->findChild<QLineEdit *>(QStringLiteral("edtProbe"));
    ASSERT_NE(probe, nullptr);
    // Compares a bool with the flag, so the two list codes fail if their probe is painted and
    // every other code fails if it is not.
    EXPECT_EQ(probe->palette().color(QPalette::Base) == kReadOnly, c.paintsReadOnly);

    // Only a new task of the processing screen keeps the task record of its own.
    if (auto *edit = qobject_cast<TfrmFallBankAuditingEdit *>(screen)) {
        // Among the processing screen's codes only 1003251 has kind 1, so only it fills
        // FDataRecord; 100326 through 100325V leave it empty.
        EXPECT_EQ(edit->FDataRecord.SerialNo, c.kind == 1 ? serial.SerialNo : QString());
    }
}

// Test names are the codes themselves; the codes hold only digits and letters, so gtest accepts
// them.
INSTANTIATE_TEST_SUITE_P(AllCodes, LandvetCodes, ::testing::ValuesIn(kCodes),
                         [](const auto &info) { return std::string(info.param.code); });

// Near misses of real codes: padding, a lower-case suffix, unknown suffix letters, one extra or
// changed digit, a shortened code and the empty string.
TEST_F(LandvetFixture, CodesNotInTheTableOpenNothing)
{
    for (const char *code :
         {"100320 ", " 100320", "100321e", "100325v", "100321X", "100325A", "1003211", "1003252", "10032", ""}) {
        SCOPED_TRACE(code);
        // Unknown codes still return 0 and not an error; the checks that follow show they dock
        // nothing, fill no global and show no message.
        EXPECT_EQ(Open(QLatin1String(code)), 0);
    }
    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmFallAuditingRoleSetList.isNull());
    EXPECT_TRUE(frmFallBankAuditingList.isNull());
    EXPECT_TRUE(frmFallBankAuditingEdit.isNull());
    EXPECT_TRUE(host.messages.isEmpty());
}

// With PrintFlag "1", 100325V ends in printing: Open returns -1 and the processing screen is gone
// once Settle has run.
TEST_F(LandvetFixture, PrintOnlyViewPrintsTheDecisionVoucherWithoutShowingAScreen)
{
    serial.PrintFlag = QStringLiteral("1");
    EXPECT_EQ(Open(QStringLiteral("100325V")), -1);
    Settle();

    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmFallBankAuditingEdit.isNull()); // closed and destroyed
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ").toStdString();
    ASSERT_EQ(host.vouchers.size(), 1);
    // The voucher carries the fixture's transaction, TradeCode 100325 and the same SerialNo.
    EXPECT_EQ(host.vouchers.at(0).serial.TradeCode, QStringLiteral("100325"));
    EXPECT_EQ(host.vouchers.at(0).serial.SerialNo, serial.SerialNo);
    EXPECT_EQ(host.vouchers.at(0).serial.PrintFlag, QStringLiteral("1"));
}

// The stand-in's and the reassignment's vouchers print, once submitted, what the user typed,
// each value under the caption the screen shows it with, and no internal name.
TEST_F(LandvetFixture, TaskRequestVouchersPrintWhatWasTypedUnderItsCaptions)
{
    // Both codes are registered as voucher functions; the test expects one voucher after each
    // confirmed submission.
    KvDictionary::setVoucherFunctions({QStringLiteral("100340"), QStringLiteral("100343")});
    // Each case opens one code, fills its screen through that screen's global, and lists the
    // voucher lines in print order as Caption=Value.
    const struct
    {
        const char *code;
        std::function<TfrmModuleBase *()> fill;
        QStringList printed;
    } cases[] = {
        {"100340",
         [] {
             frmFallStandInSet->edtTellerNo->setText(QStringLiteral("T101"));
             frmFallStandInSet->edtStandInNo->setText(QStringLiteral("T103"));
             frmFallStandInSet->dteStartDate->setDate(QDate(2024, 2, 1));
             frmFallStandInSet->dteEndDate->setDate(QDate(2024, 2, 5));
             // Returned as a plain pointer because the loop deletes the screen itself once its
             // case is done.
             return frmFallStandInSet.data();
         },
         {"被代理柜员=T101", "代理柜员=T103", "代理开始日期=2024-02-01", "代理结束日期=2024-02-05"}},
        // Opened on a task: its payment is named already.
        {"100343",
         [] {
             frmFallReassign->edtAuthNum->setText(QStringLiteral("2"));
             frmFallReassign->edtTellers[0]->setText(QStringLiteral("T101"));
             // The padding is dropped on print: " T103 " is joined as "T101、T103".
             frmFallReassign->edtTellers[1]->setText(QStringLiteral(" T103 "));
             // The line break in the reason prints as a space, so "钱柜员\n休假" becomes "钱柜员 休假".
             frmFallReassign->mmoReason->setPlainText(QStringLiteral("钱柜员\n休假"));
             return frmFallReassign.data();
         },
         {"支付流水号=S0001", "支付会计日期=2024-01-05", "审批人数=2", "指定柜员=T101、T103", "改派原因=钱柜员 休假"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared per case, so the size check counts only this case's voucher.
        host.vouchers.clear();
        ASSERT_EQ(Open(QLatin1String(c.code)), 0);
        Settle();
        TfrmModuleBase *screen = c.fill();
        ASSERT_NE(screen, nullptr);
        KvScriptedAnswer answer;
        // Completed at once, as the approval's answer completes it: the voucher is offered.
        answer.head = {{"serial_no", "0000000042"}, {"tr_acdt", "20240131"}, {"jnl_stat", "9"}};
        host.queueAnswer(QLatin1String(c.code), answer);
        // Two answers are queued in order: the first confirms the submission, the second accepts
        // printing the voucher.
        host.answerQuestions({KV_ID_YES, KV_ID_YES}); // submit, then print the voucher
        screen->tbnSubmit->click();
        Settle();

        ASSERT_EQ(host.vouchers.size(), 1) << host.messageTexts().join(" | ").toStdString();
        QStringList printed;
        for (const TRepVariable &variable : host.vouchers.at(0).variables)
            printed << variable.Caption + QLatin1Char('=') + variable.Value;
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(host.internalNamesPrinted(), QStringList());
        // Deletes the screen before the next case opens its own.
        delete screen;
    }
}

// Opening the same code twice makes a new screen each time and leaves the first docked and
// visible; the global follows the later one.
TEST_F(LandvetFixture, OpeningTheRuleQueryTwiceGivesTwoScreensAndKeepsTheLater)
{
    ASSERT_EQ(Open(QStringLiteral("100320"), false), 0);
    ASSERT_EQ(Open(QStringLiteral("100320"), false), 0);

    ASSERT_EQ(host.dockedScreens.size(), 2);
    EXPECT_NE(host.dockedScreens.at(0), host.dockedScreens.at(1));
    EXPECT_TRUE(host.dockedScreens.at(0)->isVisible());
    EXPECT_EQ(frmFallAuditingRoleSetList.data(), host.dockedScreens.at(1).data());
}

namespace {
// name only labels the test; modalResult is what the scripted modal run returns, and expected is
// what the loader must return for it.
struct EditCase
{
    const char *name;
    int modalResult;
    int expected;
};
void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}
class RuleEdit : public LandvetFixture, public ::testing::WithParamInterface<EditCase>
{
};
} // namespace

// The loader must give the dialog a copy of the rule and write it back into the caller's record
// only when the modal run returns OK.
TEST_P(RuleEdit, CopiesTheRuleBackOnlyWhenConfirmed)
{
    const EditCase &c = GetParam();
    TFallAuditingInfo rule;
    rule.FallTypeCode = QStringLiteral("1");
    rule.CorpCode = QStringLiteral("C001");
    rule.Amount = 5000;
    rule.FallCount = 2;
    const TFallAuditingInfo original = rule;

    TFallAuditingInfo seen;
    QString seenName;
    TActionKind seenKind = 0;
    // Runs instead of a real modal loop; it records what the dialog received, changes FallCount
    // from 2 to 3, then returns the case's result.
    host.modalDriver = [&](TfrmModuleBase *form) {
        auto *dialog = qobject_cast<TfrmFallAuditingRoleSetEdit *>(form);
        EXPECT_EQ(dialog, frmFallAuditingRoleSetEdit.data());
        // Returning cancel when the form is not the rule dialog still lets the loader finish, so
        // the other checks report too.
        if (!dialog)
            return KV_MR_CANCEL;
        seen = dialog->FDataRecord;
        seenName = dialog->FModuleInfo.ModuleName;
        seenKind = dialog->FActionKind;
        dialog->FDataRecord.FallCount = 3; // the user changes the rule
        return c.modalResult;
    };

    // OK gives 0 and cancel gives -1; the 1 passed here is the action kind the dialog is later
    // seen to hold.
    EXPECT_EQ(LoadFallAuditingRoleSetEdit(rule, 1), c.expected);

    EXPECT_EQ(host.modalRuns, 1);
    EXPECT_TRUE(seen == original);
    EXPECT_EQ(seenName, QStringLiteral("落地审批流程规则编辑"));
    EXPECT_EQ(seenKind, 1);
    // Worked through: the dialog set 3 and the original was 2, so 3 must come back only on 0 and 2
    // must remain on -1.
    EXPECT_EQ(rule.FallCount, c.expected == 0 ? 3 : 2);
    EXPECT_EQ(rule.CorpCode, original.CorpCode);
    // The dialog's global is empty after either result.
    EXPECT_TRUE(frmFallAuditingRoleSetEdit.isNull()); // destroyed either way
    EXPECT_TRUE(host.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Results, RuleEdit,
                         ::testing::Values(EditCase{"confirmed", KV_MR_OK, 0}, EditCase{"cancelled", KV_MR_CANCEL, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Comments lists all 32 codes, each followed by '|' including the last, with 100329 placed after
// 100325V rather than in table order.
TEST(LandvetVersion, AnnouncesItsDescriptionVersionAndCodes)
{
    const KvModuleVersion *version = KvGetModuleVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->FileDescription, "落地审批管理");
    EXPECT_STREQ(version->FileVersion, "2.0.0.0");
    EXPECT_STREQ(version->Comments,
                 "100320|100321|100322|100323|100321E|100321U|100321S|100321V|100325|1003251|"
                 "100326|100327|100325E|100325U|100325S|100325V|100329|100337|100340|100341|100342|100340E|100340U|"
                 "100340S|100340V|100343|100344|100345|100343E|100343U|100343S|100343V|");
}
