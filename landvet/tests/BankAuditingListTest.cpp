// The bank approval list as a teller drives it: start-up per mode, conditions and their
// checks, the query and its paging, the company and trade-code lookups, the rows it opens,
// the flow view, print, export and column settings, and the task-record message.
#include "BankApprovalTestSupport.h"

#include "KvFiles.h"
#include "KvPnlPageCtl.h"
#include "TKvCodeSelect.h"
#include "TRzButtonEdit.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QFile>
#include <QFileInfo>

namespace {
// Drives the bank approval list window through a scripted host that records every request, message
// box, opened module, flow view, report and export, so each test queues answers, acts as a teller
// would, then checks what the window sent and showed. Two function codes choose the mode: 100325
// queries as soon as it opens and offers processing, while 100329 waits for the query button and
// adds the decision columns. Global configuration such as the company code and accounting date is
// set before OpenList, because start-up reads it. kQuery is the trade code every list query is
// sent under and the one answers are queued for.
const QString kQuery = QStringLiteral("100329");

// Each variable as it is printed: its caption and its value.
QStringList Printed(const TRepVariables &variables)
{
    QStringList out;
    // The order follows the report's variables, so comparing with an expected list also checks the
    // order they print in.
    for (const TRepVariable &v : variables)
        out << v.Caption + QLatin1Char('=') + v.Value;
    return out;
}
} // namespace

using ListTest = BankFixture;

// ---- start-up -------------------------------------------------------------------------------

TEST_F(ListTest, WaitingTasksAreListedAtOnceFromThreeMonthsBack)
{
    // The answer must be queued before opening, because this mode sends its query while the window
    // is being opened.
    host.queueAnswer(kQuery, Tasks(3));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);

    ASSERT_EQ(host.requests.size(), 1); // a platform user needs no trade-code list yet
    EXPECT_EQ(host.requests.at(0).trCode, kQuery);
    // Every condition travels as key=value pairs joined by semicolons in a fixed order, blank ones
    // included; qry_type is 0 in this mode and both dates are yyyyMMdd, three months apart.
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("qry_type=0;vlt_corp_no=;start_date=20231215;end_date=20240315;"
                             "serial_no=;tr_code=;start_amt=;end_amt="));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
    EXPECT_EQ(list->windowTitle(), kModuleName + QStringLiteral("查询"));
    // With no company chosen, the company field reads 所有企业 and still offers its choose button and
    // the required marker; a company user gets none of these.
    EXPECT_EQ(list->edtCorpName->text(), QStringLiteral("所有企业"));
    EXPECT_TRUE(list->edtCorpName->AltBtnVisible());
    EXPECT_TRUE(list->edtCorpName->requiredMarker());
    // A platform user starts on the start date, while a company user starts on the company field.
    EXPECT_EQ(list->focusWidget(), list->dteStartDate);
    EXPECT_EQ(Serials(list), QStringList({"S0001", "S0002", "S0003"}));
    EXPECT_EQ(list->grdList->SelectedRow(), 0);
    // The serial footer counts rows and the amount footer sums them: 100.50 + 201.00 + 301.50 =
    // 603.00, amounts that the per-currency test below also bears out.
    EXPECT_EQ(list->colSerialNo->FooterText(), QStringLiteral("记录数: 3"));
    EXPECT_EQ(list->colAmount->FooterText(), QStringLiteral("603.00"));
    // Stored codes and times are shown decoded: the status by its name, yyyyMMdd as yyyy-MM-dd and
    // HHmmss as HH:mm:ss.
    EXPECT_EQ(list->grdList->DisplayText(list->colStatName, 0), QStringLiteral("待落地审批"));
    EXPECT_EQ(list->grdList->DisplayText(list->colTradeDate, 0), QStringLiteral("2024-01-05"));
    EXPECT_EQ(list->grdList->DisplayText(list->colTradeTime, 0), QStringLiteral("10:20:30"));
    // Only these buttons show in this mode; tbnEdit is not among them, unlike in mode 100329.
    EXPECT_EQ(ShownButtons(list),
              QStringList({"tbnQuery", "tbnAdd", "tbnFlow", "tbnPrint", "tbnExport", "tbnDisplay", "tbnHelp"}));
    EXPECT_EQ(list->tbnAdd->text(), QStringLiteral("落地处理(&B)"));
    EXPECT_EQ(list->tbnAdd->width(), 97);
}

namespace {
// One list mode: its function code, the key under which its grid layout is stored, and whether the
// decision columns belong to it.
struct ModeCase
{
    const char *code;
    // The grid's name is appended to this after a slash to form the stored-layout key.
    const char *gridKey;
    bool decisionsShown; // who decided, when, how and why
};
// Lets gtest name a failing parameter by its function code instead of dumping its bytes.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.code;
}
class ListModes : public BankFixture, public ::testing::WithParamInterface<ModeCase>
{
};
} // namespace

TEST_P(ListModes, KeepTheirOwnLayoutAndShowDecisionsOnlyWhereListed)
{
    const ModeCase &c = GetParam();
    // A stored layout that hides the account column proves the window reads its own mode's key
    // when it shows.
    KvColumnSetting narrowAccount{QStringLiteral("colAccNo"), QString(), false, 50, 0};
    host.storedColumns.insert(QLatin1String(c.gridKey) + QStringLiteral("/grdList"), {narrowAccount});
    // The column editor answers at once with 0, so clicking tbnDisplay only records its call and
    // needs no user input.
    host.columnEditor = [](KvColumnSettings &) { return 0; };
    TfrmFallBankAuditingList *list = OpenList(QLatin1String(c.code));
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(list->GridSettingsKey(), QLatin1String(c.gridKey));
    EXPECT_FALSE(list->colAccNo->Visible()); // the stored layout was applied on showing
    // In the waiting mode the decision columns are both hidden and marked always-hidden, so the
    // column editor cannot bring them back; in decision mode they show.
    for (TNxCustomColumn *column :
         {list->colDealSerialNo, list->colDealName, list->colDealTime, list->colDealFlagName, list->colMessage}) {
        EXPECT_EQ(column->Shown(), c.decisionsShown) << column->objectName();
        EXPECT_EQ(column->AlwaysHide(), !c.decisionsShown) << column->objectName();
    }
    list->tbnDisplay->click();
    // The first recorded call comes before the click, so the Display button's call is the second.
    ASSERT_EQ(host.columnCalls.size(), 2);
    EXPECT_EQ(host.columnCalls.at(1).key, QLatin1String(c.gridKey));
    EXPECT_EQ(host.columnCalls.at(1).gridName, QStringLiteral("grdList"));
    QStringList offered;
    for (const KvColumnSetting &s : host.columnCalls.at(1).offered)
        offered << s.Name;
    EXPECT_EQ(offered.contains(QStringLiteral("colDealName")), c.decisionsShown);
    // colReqNo is never offered in either mode, so the teller cannot show it.
    EXPECT_FALSE(offered.contains(QStringLiteral("colReqNo")));
}

// Test names carry the function code, e.g. Modes/ListModes.Keep…/100329.
INSTANTIATE_TEST_SUITE_P(Modes, ListModes,
                         ::testing::Values(ModeCase{"100325", "KvFormAuditingList", false},
                                           ModeCase{"100329", "KvFormAuditingListStrd", true}),
                         [](const auto &info) { return std::string(info.param.code); });

TEST_F(ListTest, DecisionsWaitForTheQueryButton)
{
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    // Mode 100329 sends nothing while opening; its first request comes from the query button.
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("银行落地审批交易查询"));
    // The processing button is hidden here, and tbnEdit becomes the details button.
    EXPECT_FALSE(list->tbnAdd->isVisibleTo(list));
    EXPECT_EQ(list->tbnEdit->text(), QStringLiteral("详情(&M)"));

    host.queueAnswer(kQuery, Tasks(2));
    list->tbnQuery->click();
    ASSERT_EQ(host.requests.size(), 1);
    // The decision mode sends qry_type=1 where the waiting mode sends 0.
    EXPECT_TRUE(host.requests.at(0).bodyText().startsWith(QStringLiteral("qry_type=1;")));
    EXPECT_EQ(list->grdList->DisplayText(list->colDealFlagName, 1), QStringLiteral("同意"));
    EXPECT_EQ(list->grdList->DisplayText(list->colDealTime, 1), QStringLiteral("2024-01-06 09:30:15"));
}

TEST_F(ListTest, CompanyUserWorksForItsOwnCompanyAndItsTradeCodes)
{
    // A company code in the global configuration makes the user a company user, which changes
    // start-up.
    gKvSysConfig.CorpCode = QStringLiteral("10000001");
    gKvSysConfig.CorpName = QStringLiteral("华东贸易有限公司");
    KvScriptedAnswer trades;
    trades.fields = {"attribute", "tr_code", "tr_name"};
    trades.rows = {{"0", "300001", "对外支付"}, {"0", "300002", "行内转账"}};
    // The trade-code answer carries an extra leading attribute field; the codes are still read by
    // field name, as the two-field answer in the company test also shows.
    host.queueAnswer(QStringLiteral("100333"), trades);
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);

    // A company user sends two requests: the trade-code list first, then the list query carrying
    // the company's number.
    ASSERT_EQ(host.requests.size(), 2);
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("100333"));
    // Unlike the list query, this body has only two pairs and no trailing semicolon.
    EXPECT_EQ(host.requests.at(0).bodyText(), QStringLiteral("org_code=0101;vlt_corp_no=10000001"));
    EXPECT_EQ(host.waitCalls.at(0).text, QStringLiteral("正在准备交易数据, 请稍候..."));
    EXPECT_TRUE(host.requests.at(1).bodyText().contains(QStringLiteral("vlt_corp_no=10000001;")));
    EXPECT_EQ(list->edtCorpName->text(), QStringLiteral("华东贸易有限公司"));
    // The company is fixed for a company user, so the field shows neither button nor the required
    // marker.
    EXPECT_FALSE(list->edtCorpName->AltBtnVisible());
    EXPECT_FALSE(list->edtCorpName->ButtonVisible());
    EXPECT_FALSE(list->edtCorpName->requiredMarker());
    EXPECT_EQ(list->FOrgCode, QStringLiteral("0101"));
    EXPECT_EQ(list->edtTradeCode->Codes(), QStringList({"300001", "300002"}));
    // Each entry is captioned "code | name".
    EXPECT_EQ(list->edtTradeCode->itemCaption(1), QStringLiteral("300002 | 行内转账"));
    EXPECT_EQ(list->focusWidget(), list->edtCorpName);
}

TEST_F(ListTest, TradeCodeListThatCannotBeLoadedEndsStartUpWithTheReason)
{
    gKvSysConfig.CorpCode = QStringLiteral("10000001");
    // A refused answer's message and cause are joined by CRLF in a single box, and start-up stops
    // there.
    host.queueFailure(QStringLiteral("100333"), QStringLiteral("企业不存在"), QStringLiteral("10000001"));
    ASSERT_NE(OpenList(QStringLiteral("100325")), nullptr);
    EXPECT_EQ(host.requests.size(), 1); // no query after a failed start
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("企业不存在\r\n10000001"));

    host.messages.clear();
    // A thrown error is shown with the fixed prefix 加载交易码列表出错！ and CRLF before its text.
    host.queueThrow(QStringLiteral("100333"), QStringLiteral("连接中断"));
    // The first window is deleted so that OpenList builds a new one and start-up runs again
    // against the throwing answer.
    delete frmFallBankAuditingList.data();
    ASSERT_NE(OpenList(QStringLiteral("100325")), nullptr);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("加载交易码列表出错！\r\n连接中断"));
}

TEST_F(ListTest, AccountingDateAtAMonthsEndStartsOnTheLastDayThreeMonthsBack)
{
    gKvSysConfig.AccountDate = QDate(2024, 5, 31);
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    // Three months back from May 31 lands on a day February lacks, so the start date moves to
    // February's last day, the 29th in a leap year.
    EXPECT_EQ(list->dteStartDate->Date(), QDate(2024, 2, 29));
    EXPECT_EQ(list->dteEndDate->Date(), QDate(2024, 5, 31));
    // Both amounts start blank, so the first query sends no amount bounds.
    EXPECT_TRUE(list->edtStartAmount->IsBlank());
}

// ---- conditions ----------------------------------------------------------------------------

namespace {
// One set of query conditions, with the message and focused field the check must produce, or none
// when the query should run.
struct ConditionCase
{
    const char *name;
    QDate start;
    QDate end;
    double startAmount; // 0: blank
    double endAmount;
    // Checks run in order and stop at the first failure, so each case breaks just one rule.
    const char *message; // null: the query runs
    // objectName of the widget that must hold focus once the message is shown.
    const char *focus;
};
void PrintTo(const ConditionCase &c, std::ostream *os)
{
    *os << c.name;
}
class Conditions : public BankFixture, public ::testing::WithParamInterface<ConditionCase>
{
};

// 2023 is a common year; the accounting date is 2023-03-15.
const ConditionCase kConditions[] = {
    {"novemberThirtiethToFebruaryTwentyEighth", {2022, 11, 30}, {2023, 2, 28}, 0, 0, nullptr, nullptr},
    {"novemberThirtiethToMarchFirst", {2022, 11, 30}, {2023, 3, 1}, 0, 0, "日期间隔不能大于3个月！", "dteEndDate"},
    {"endOnTheAccountingDate", {2023, 1, 15}, {2023, 3, 15}, 0, 0, nullptr, nullptr},
    {"endADayAfterTheAccountingDate",
     {2023, 1, 15},
     {2023, 3, 16},
     0,
     0,
     "交易结束日期不能大于当前会计日期！",
     "dteEndDate"},
    {"noStart", {}, {2023, 3, 1}, 0, 0, "请先选择交易开始日期！", "dteStartDate"},
    {"noEnd", {2023, 3, 1}, {}, 0, 0, "请先选择交易结束日期！", "dteEndDate"},
    {"startAfterEnd", {2023, 3, 10}, {2023, 3, 9}, 0, 0, "交易开始日期不能大于交易结束日期！", "dteStartDate"},
    {"onlyAnEndAmount", {2023, 3, 1}, {2023, 3, 9}, 0, 100, nullptr, nullptr},
    {"endAmountBelowStart", {2023, 3, 1}, {2023, 3, 9}, 200, 100, "交易截止金额不能小于起始金额！", "edtEndAmount"},
    {"amountsInOrder", {2023, 3, 1}, {2023, 3, 9}, 100, 200, nullptr, nullptr},
};
} // namespace

TEST_P(Conditions, AreCheckedBeforeTheQuery)
{
    const ConditionCase &c = GetParam();
    // The accounting date is fixed so the end-date cases have a known boundary: ending on the 15th
    // passes, the 16th fails.
    gKvSysConfig.AccountDate = QDate(2023, 3, 15);
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    list->dteStartDate->setDate(c.start);
    list->dteEndDate->setDate(c.end);
    // A 0 in a case means a blank field, so the edit is cleared rather than set to zero.
    for (auto [edit, value] : {std::pair{list->edtStartAmount, c.startAmount}, {list->edtEndAmount, c.endAmount}}) {
        if (value == 0)
            edit->setBlank();
        else
            edit->setValue(value);
    }

    list->tbnQuery->click();

    // When no message is expected, the query must run and send exactly one request.
    if (!c.message) {
        EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
        EXPECT_EQ(host.requests.size(), 1);
        return;
    }
    // A failed check sends nothing and shows one Information box of msgKind 0, then moves focus to
    // the field at fault.
    EXPECT_TRUE(host.requests.isEmpty());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Information);
    EXPECT_EQ(host.messages.at(0).msgKind, 0);
    EXPECT_EQ(host.messages.at(0).text, QString::fromUtf8(c.message));
    ASSERT_NE(list->focusWidget(), nullptr);
    EXPECT_EQ(list->focusWidget()->objectName(), QLatin1String(c.focus));
}

INSTANTIATE_TEST_SUITE_P(Cases, Conditions, ::testing::ValuesIn(kConditions),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListTest, ConditionsTravelTrimmedWithAmountsInTwoDecimalsWithoutGrouping)
{
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    // Leading and trailing spaces are trimmed before sending, so this travels as serial_no=S0002.
    list->edtSerialNo->setText(QStringLiteral("  S0002 "));
    // Type enters text as keystrokes, so the widget's own reading of input is exercised.
    Type(list->edtTradeCode, QStringLiteral("300001"));
    Type(list->edtEndAmount, QStringLiteral("1234567.5"));
    list->tbnQuery->setFocus(); // leaving the amount reads it

    list->tbnQuery->click();

    ASSERT_EQ(host.requests.size(), 1);
    // The typed 1234567.5 travels as 1234567.50: two decimals and no thousands separators, whereas
    // the printed conditions group digits, e.g. 5,000.00.
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("qry_type=1;vlt_corp_no=;start_date=20231215;end_date=20240315;"
                             "serial_no=S0002;tr_code=300001;start_amt=;end_amt=1234567.50"));
}

TEST_F(ListTest, SerialConditionFindsASerialByItsNumber)
{
    // Digits of ten characters or fewer after trimming are zero-padded to ten, so "80" becomes
    // 0000000080; eleven digits, text with letters and blank input travel as they are.
    const struct
    {
        const char *typed;
        const char *sent;
    } cases[] = {
        {"80", "0000000080"},         {" 000080 ", "0000000080"},
        {"0000000080", "0000000080"}, {"12345678901", "12345678901"}, // longer than a serial: as typed
        {"S0002", "S0002"},           {"", ""},
    };
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    for (const auto &c : cases) {
        // The request list is cleared on each pass so that at(0) is always this pass's query.
        host.requests.clear();
        list->edtSerialNo->setText(QString::fromUtf8(c.typed));
        list->tbnQuery->click();
        ASSERT_EQ(host.requests.size(), 1) << c.typed;
        EXPECT_TRUE(host.requests.at(0).bodyText().contains(QStringLiteral(";serial_no=%1;").arg(c.sent))) << c.typed;
        // Padding applies only to what is sent; the field keeps the teller's text.
        EXPECT_EQ(list->edtSerialNo->text(), QString::fromUtf8(c.typed)) << "what was typed stays";
    }
}

TEST_F(ListTest, RefusedQueryLeavesTheListAsItWas)
{
    host.queueAnswer(kQuery, Tasks(2));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    // Only the second query is refused; the first answer already filled the grid.
    host.queueFailure(kQuery, QStringLiteral("服务器处理失败"), QStringLiteral("数据库忙"));

    list->tbnQuery->click();

    // Here the text and cause arrive as separate parts of an Error box, not joined by CRLF as at
    // start-up.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("服务器处理失败"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("数据库忙"));
    // The rows of the previous answer stay when a later query is refused.
    EXPECT_EQ(Serials(list), QStringList({"S0001", "S0002"}));
    // Each wait shown during the query was closed again, even though the query failed.
    EXPECT_EQ(host.waitDepth, 0);
}

// ---- paging --------------------------------------------------------------------------------

TEST_F(ListTest, PagesComeFromTheSameAnswerWithoutAnotherRequest)
{
    // Forty-five tasks in pages of 20 give three pages of 20, 20 and 5 rows.
    host.queueAnswer(kQuery, Tasks(45));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pnlPageCtrl->TotalCnt(), 45);
    EXPECT_EQ(list->grdList->RowCount(), 20);

    // Each page is cut from the stored answer, and the selection returns to the page's first row.
    list->pnlPageCtrl->nextButton()->click();
    EXPECT_EQ(list->grdList->Cell(list->colSerialNo, 0), QStringLiteral("S0021"));
    EXPECT_EQ(list->grdList->SelectedRow(), 0);
    list->pnlPageCtrl->lastButton()->click();
    EXPECT_EQ(Serials(list), QStringList({"S0041", "S0042", "S0043", "S0044", "S0045"}));
    // The footer counts only the page's rows, whereas print and export count the whole answer.
    EXPECT_EQ(list->colSerialNo->FooterText(), QStringLiteral("记录数: 5"));
    EXPECT_EQ(host.requests.size(), 1);

    // While a page is being filled, a further click is ignored.
    list->FBusy = true;
    // FBusy is set by hand to stand for a page still being filled; the click must leave the last
    // page on screen.
    list->pnlPageCtrl->firstButton()->click();
    EXPECT_EQ(list->grdList->Cell(list->colSerialNo, 0), QStringLiteral("S0041"));
    list->FBusy = false;

    // A new query starts again at its first page.
    host.queueAnswer(kQuery, Tasks(25));
    list->tbnQuery->click();
    // A new query returns to page one whatever page was showing.
    EXPECT_EQ(list->pnlPageCtrl->CurrPage(), 1);
    EXPECT_EQ(list->grdList->RowCount(), 20);
    EXPECT_EQ(host.requests.size(), 2);
}

// ---- company and trade codes ---------------------------------------------------------------

TEST_F(ListTest, ChosenCompanyBringsItsTradeCodesAndClearingGoesBackToAllCompanies)
{
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    // Stale text in the trade-code field shows that choosing a company clears it.
    list->edtTradeCode->setText(QStringLiteral("999999"));
    // The first choice is cancelled; the second gives company code, name, organisation code and
    // branch name.
    host.corpChoices = {std::nullopt, KvCorpSelection{"10000001", "华东贸易有限公司", "0101", "上海分行营业部", {}}};
    KvScriptedAnswer trades;
    trades.fields = {"tr_code", "tr_name"};
    trades.rows = {{"300001", "对外支付"}};
    host.queueAnswer(QStringLiteral("100333"), trades);

    list->edtCorpName->clickAltBtn(); // cancelled: nothing changes
    EXPECT_EQ(list->edtCorpName->text(), QStringLiteral("所有企业"));
    EXPECT_TRUE(host.requests.isEmpty());

    // Choosing a company stores its organisation code and at once sends the trade-code request for
    // it.
    list->edtCorpName->clickAltBtn();
    EXPECT_EQ(list->edtCorpName->text(), QStringLiteral("华东贸易有限公司"));
    EXPECT_EQ(list->edtCorpName->Code(), QStringLiteral("10000001"));
    EXPECT_EQ(list->FOrgCode, QStringLiteral("0101"));
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests.at(0).bodyText(), QStringLiteral("org_code=0101;vlt_corp_no=10000001"));
    EXPECT_EQ(list->edtTradeCode->Codes(), QStringList({"300001"}));
    EXPECT_TRUE(list->edtTradeCode->text().isEmpty());
    // The trade-code field keeps reacting to changes after being refilled.
    EXPECT_TRUE(list->edtTradeCode->ReactOnChange());

    // The clear button returns to all companies and empties the organisation code and trade codes
    // without sending a request.
    list->edtCorpName->clickButton();
    EXPECT_EQ(list->edtCorpName->text(), QStringLiteral("所有企业"));
    EXPECT_TRUE(list->edtCorpName->Code().isEmpty());
    EXPECT_TRUE(list->FOrgCode.isEmpty());
    EXPECT_EQ(list->edtTradeCode->Count(), 0);
    EXPECT_EQ(host.requests.size(), 1);
}

// ---- rows and the screens they open --------------------------------------------------------

TEST_F(ListTest, ProcessingOpensTheProcessingScreenWithThePackedTask)
{
    QList<QStringList> rows = {TaskRow(1), TaskRow(2)};
    // Field 4 of a task row is its time; a last-second value shows the time is packed unchanged.
    rows[1][4] = QStringLiteral("235959");
    host.queueAnswer(kQuery, Tasks(rows));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    list->grdList->SelectRow(1);

    // Processing opens the module whose function code is the list's code with 1 appended, passing
    // the selected task.
    list->tbnAdd->click();

    ASSERT_EQ(host.modules.size(), 1);
    EXPECT_EQ(host.modules.at(0).info.FuncCode, QStringLiteral("1003251"));
    ASSERT_TRUE(host.modules.at(0).serial.has_value());
    const TTradeSerialInfo &task = *host.modules.at(0).serial;
    // Every field of the row is packed into the task in this order; the selected row 1 gives
    // S0002.
    EXPECT_EQ(QStringList({task.SerialNo, task.TradeDate, task.TradeTime, task.OrderNo, task.SubOrderNo, task.TradeCode,
                           task.TradeName, task.CorpCode, task.CorpName, task.ReqNo, task.Stat}),
              QStringList({"S0002", "20240105", "235959", "3", "1", "300001", "对外支付", "10000001",
                           "华东贸易有限公司", "R0002", "5"}));
    EXPECT_TRUE(host.messages.isEmpty());

    // A double click on the row does the same, and so does Enter.
    Q_EMIT list->grdList->OnDblClick();
    QTest::keyClick(list->grdList, Qt::Key_Return);
    EXPECT_EQ(host.modules.size(), 3);
}

// However the teller sorts and filters the rows, 处理 and 流程 take the task whose row was
// clicked, not the task that was at that place before.
TEST_F(ListTest, SortedAndFilteredRowsOpenTheTaskTheTellerClicked)
{
    host.queueAnswer(kQuery, Tasks(3));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    TNextGrid *grid = list->grdList;
    // The window must be exposed before clicks so the header and rows have real positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
    QHeaderView *header = grid->horizontalHeader();
    const int serialColumn = list->colSerialNo->Index();
    const struct
    {
        int headerClicks; // on 流水号
        const char *filter;
        const char *first; // the task shown first, which the teller clicks
    } steps[] = {{2, "", "S0003"}, {0, "0002", "S0002"}, {1, "S000", "S0001"}, {1, "", "S0003"}};
    int opened = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.first);
        for (int i = 0; i < s.headerClicks; ++i) {
            // The click lands in the middle of the serial header section, wherever the column has
            // been moved or scrolled.
            const int x = header->sectionViewportPosition(serialColumn) + header->sectionSize(serialColumn) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        }
        grid->SetFilterText(QString::fromLatin1(s.filter));
        // The selection is cleared first so only the mouse click chooses the row.
        grid->SelectRow(-1);
        const QRect firstRow = grid->visualRect(grid->model()->index(0, serialColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, firstRow.center());

        list->tbnAdd->click();
        ASSERT_EQ(host.modules.size(), ++opened);
        ASSERT_TRUE(host.modules.last().serial.has_value());
        EXPECT_EQ(host.modules.last().serial->SerialNo, QLatin1String(s.first));
        list->tbnFlow->click();
        ASSERT_FALSE(host.flowViews.isEmpty());
        EXPECT_EQ(host.flowViews.last().SerialNo, QLatin1String(s.first));
        // Reset so the next step's flow click is not ignored as if a flow view were still open.
        list->FBusy = false;
    }
}

TEST_F(ListTest, ActionsOnNoRowSayWhatToChoose)
{
    // An empty answer leaves no row to act on.
    host.queueAnswer(kQuery, Tasks(0));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    list->tbnAdd->click();
    list->tbnEdit->click();
    list->tbnFlow->click();
    list->tbnPrint->click();
    // A double click on no row shows nothing, so five actions give four messages.
    Q_EMIT list->grdList->OnDblClick();

    EXPECT_EQ(host.messageTexts(),
              QStringList({"请先选择需要落地的记录！", "请先选择需要查看详情的记录！",
                           "请先选择需要查看流程详情的记录！", "没有记录需要打印，请先进行查询！"}));
    // Only the print message is checked as an Error box.
    EXPECT_EQ(host.messages.at(3).kind, KvScriptedHost::Message::Error);
    EXPECT_TRUE(host.modules.isEmpty());
    EXPECT_TRUE(host.flowViews.isEmpty());
    EXPECT_TRUE(host.reports.isEmpty());
    EXPECT_FALSE(list->FBusy);
}

TEST_F(ListTest, RowWhoseDateCannotBeReadOpensNothing)
{
    QList<QStringList> rows = {TaskRow(1)};
    // Field 3 holds the trade date; a value that is not a date stops the task being packed.
    rows[0][3] = QStringLiteral("2024-13-45");
    host.queueAnswer(kQuery, Tasks(rows));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);

    list->tbnAdd->click();

    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("设置当前记录数据出错！"));
    // The cause names the unreadable value so the teller can see which field failed.
    EXPECT_TRUE(host.messages.at(0).cause.contains(QStringLiteral("2024-13-45")));
    EXPECT_TRUE(host.modules.isEmpty());
}

TEST_F(ListTest, DetailFetchesTheDecisionsScreenDataAndOpensItsView)
{
    host.queueAnswer(kQuery, Tasks(2));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    list->tbnQuery->click();
    list->grdList->SelectRow(1);
    // The decision screen's data is stored gzipped under the platform folder, named after the
    // row's deal request number.
    host.serverFiles.insert(kPlatform + QStringLiteral("/DR0002.xml.gz"), KvFiles::gzip("<form/>"));

    // Details downloads the file, unpacks it into the temp folder and removes the packed copy
    // before opening the view.
    list->tbnEdit->click();

    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join(" | ");
    EXPECT_EQ(host.fetchedFiles, QStringList({kPlatform + QStringLiteral("/DR0002.xml.gz")}));
    EXPECT_TRUE(QFile::exists(host.tempFolder() + QStringLiteral("DR0002.xml")));
    EXPECT_FALSE(QFile::exists(host.tempFolder() + QStringLiteral("DR0002.xml.gz")));
    ASSERT_EQ(host.modules.size(), 1);
    EXPECT_EQ(host.modules.at(0).info.FuncCode, QStringLiteral("100325V"));
    // The instance key is the deal date followed by the deal serial, so each decision opens its
    // own view.
    EXPECT_EQ(host.modules.at(0).info.InstanceKey, QStringLiteral("20240106D0002"));
    const TTradeSerialInfo &decision = *host.modules.at(0).serial;
    // The details take the deal's serial, date and time, not the task's.
    EXPECT_EQ(QStringList({decision.SerialNo, decision.TradeDate, decision.TradeTime, decision.ReqNo, decision.CorpCode,
                           decision.OrderNo}),
              QStringList({"D0002", "20240106", "093015", "DR0002", "10000001", "3"}));
}

namespace {
// One failing download: the request number in the row, the server file if any, and how the error's
// cause must begin.
struct DownloadCase
{
    const char *name;
    const char *reqNo; // the row's deal_req_no
    QByteArray stored; // the server's file (empty: none)
    const char *cause; // what the error box's cause starts with
};
void PrintTo(const DownloadCase &c, std::ostream *os)
{
    *os << c.name;
}
class Downloads : public BankFixture, public ::testing::WithParamInterface<DownloadCase>
{
};
} // namespace

TEST_P(Downloads, ThatFailOpenNothingAndLeaveNoPackedFile)
{
    const DownloadCase &c = GetParam();
    QList<QStringList> rows = {TaskRow(1)};
    // Field 7 of a task row holds the deal request number.
    rows[0][7] = QLatin1String(c.reqNo);
    host.queueAnswer(kQuery, Tasks(rows));
    // The missing case stores no file at all.
    if (!c.stored.isEmpty())
        host.serverFiles.insert(kPlatform + QLatin1Char('/') + QLatin1String(c.reqNo) + ".xml.gz", c.stored);
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100329"));
    ASSERT_NE(list, nullptr);
    list->tbnQuery->click();

    list->tbnEdit->click();

    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("下载界面数据文件出错！"));
    EXPECT_TRUE(host.messages.at(0).cause.startsWith(QString::fromUtf8(c.cause))) << host.messages.at(0).cause;
    EXPECT_TRUE(host.modules.isEmpty());
    // Nothing is left in the temp folder after any failure.
    EXPECT_TRUE(QDir(host.tempFolder()).entryList(QDir::Files).isEmpty());
    // A name that climbs out of the temp folder must write nothing beside it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(host.tempFolder() + "../evil.xml.gz").absoluteFilePath()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Downloads,
                         ::testing::Values(DownloadCase{"missing", "DR0001", {}, "文件不存在"},
                                           DownloadCase{"notPacked", "DR0001", "<form/>", "解压缩文件出错, 文件名: "},
                                           DownloadCase{"outsideTheFolder", "../evil", {}, "文件名不合法"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListTest, FlowButtonShowsTheTasksFlow)
{
    host.queueAnswer(kQuery, Tasks(3));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    list->grdList->SelectRow(2);

    list->tbnFlow->click();
    list->FBusy = true; // another flow view still open
    list->tbnFlow->click();

    // The second click, made while busy, opens no flow view.
    ASSERT_EQ(host.flowViews.size(), 1);
    EXPECT_EQ(host.flowViews.at(0).SerialNo, QStringLiteral("S0003"));
    EXPECT_EQ(host.flowViews.at(0).TradeDate, QStringLiteral("20240105"));
    // The flow view leaves FBusy as it was.
    EXPECT_TRUE(list->FBusy);
}

// ---- print and export ----------------------------------------------------------------------

TEST_F(ListTest, PrintNamesEachConditionByItsLabelAndTitlesTheListByMode)
{
    host.queueAnswer(kQuery, Tasks(2));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    // With only an end amount, the printed range has a blank start: " - 5,000.00".
    list->edtEndAmount->setValue(5000);

    list->tbnPrint->click();

    ASSERT_EQ(host.reports.size(), 1);
    const auto &report = host.reports.at(0);
    EXPECT_EQ(report.info.FuncCode, QStringLiteral("100325"));
    EXPECT_EQ(report.info.ModuleName, QStringLiteral("银行待落地记录信息表"));
    // Each condition is printed under its on-screen label, dates as yyyy-MM-dd joined by " - " and
    // amounts with grouping.
    EXPECT_EQ(Printed(report.variables),
              QStringList(
                  {"企业=所有企业", "流水号=", "交易日期=2023-12-15 - 2024-03-15", "交易码=", "交易金额= - 5,000.00"}));
    EXPECT_EQ(report.grid.Rows.size(), 2);
    // The waiting mode's report leaves out the decision columns, as its grid does.
    EXPECT_FALSE(report.grid.ColumnNames.contains(QStringLiteral("colDealName")));
    EXPECT_EQ(report.mode, 1);
    EXPECT_EQ(report.formType, 1);

    host.queueAnswer(kQuery, Tasks(1));
    // The decision mode titles the same report differently.
    TfrmFallBankAuditingList *decisions = OpenList(QStringLiteral("100329"));
    decisions->tbnQuery->click();
    decisions->tbnPrint->click();
    ASSERT_EQ(host.reports.size(), 2);
    EXPECT_EQ(host.reports.at(1).info.ModuleName, QStringLiteral("银行落地审批记录信息表"));
    // No internal column name reaches a printed caption.
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

TEST_F(ListTest, AmountIsOnScreenInTheTabOfAWindow1280Wide)
{
    host.queueAnswer(kQuery, Tasks(3));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    // A main window 1280 pixels wide leaves its tab about 930 beside the function list.
    list->resize(930, 560);
    // Showing at that size lays the grid out before its columns are measured.
    list->show();
    Settle();
    const int amount = list->colAmount->Index();
    // The amount column's right edge must fall within the viewport, so it can be read without
    // scrolling.
    EXPECT_LE(list->grdList->columnViewportPosition(amount) + list->grdList->columnWidth(amount),
              list->grdList->viewport()->width());
}

TEST_F(ListTest, AmountsOfSeveralCurrenciesAreSummedPerCurrency)
{
    // Codes 01 and 14 are given names so the footers can label each currency.
    KvDictionary::setCodes("12", {{"01", "人民币"}, {"14", "美元"}});
    // The currency field's position is found by name, so this test follows the field order.
    const int currency = int(kTaskFields.indexOf("CUR_CODE"));
    QList<QStringList> rows = {TaskRow(1), TaskRow(2), TaskRow(3)};
    rows[1][currency] = QStringLiteral("14");
    host.queueAnswer(kQuery, Tasks(rows));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    // With rows 1 and 3 in one currency and row 2 in the other: 100.50 + 301.50 = 402.00 and
    // 201.00, one line each.
    EXPECT_EQ(list->colAmount->FooterText(), QStringLiteral("人民币 402.00\n美元 201.00"));
    EXPECT_EQ(list->colChargeAmount->FooterText(), QStringLiteral("人民币 2.00\n美元 1.00"));

    // Rows of one currency have one total.
    host.queueAnswer(kQuery, Tasks(2));
    list->tbnQuery->click();
    // A single currency gives a bare total: 100.50 + 201.00 = 301.50.
    EXPECT_EQ(list->colAmount->FooterText(), QStringLiteral("301.50"));
}

TEST_F(ListTest, PrintAndExportTakeEveryRowOfTheResultNotThePage)
{
    // Twenty-eight tasks give a second page of 8 rows.
    host.queueAnswer(kQuery, Tasks(28));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    list->pnlPageCtrl->nextButton()->click();
    ASSERT_EQ(list->grdList->RowCount(), 8);

    list->tbnPrint->click();
    list->tbnExport->click();

    ASSERT_EQ(host.reports.size(), 1);
    ASSERT_EQ(host.exports.size(), 1);
    // Both take all 28 rows of the answer, and their footer counts 28 while the screen counts its
    // page.
    for (const KvGridText &taken : {host.reports.at(0).grid, host.exports.at(0)}) {
        ASSERT_EQ(taken.Rows.size(), 28);
        EXPECT_EQ(taken.Rows.first().first(), QStringLiteral("S0001"));
        EXPECT_EQ(taken.Rows.last().first(), QStringLiteral("S0028"));
        EXPECT_EQ(taken.Footers.first(), QStringLiteral("记录数: 28"));
    }
    EXPECT_EQ(list->grdList->RowCount(), 8); // the screen stays on its page
}

TEST_F(ListTest, ExportTakesTheShownColumnsAndReportsAFailure)
{
    host.queueAnswer(kQuery, Tasks(2));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);

    list->tbnExport->click();
    // Only the second export is made to fail; its message and cause arrive separately.
    host.failExport = qMakePair(QStringLiteral("导出文件出错！"), QStringLiteral("磁盘已满"));
    list->tbnExport->click();

    ASSERT_EQ(host.exports.size(), 2);
    EXPECT_EQ(host.exports.at(0).Rows.size(), 2);
    EXPECT_EQ(host.exports.at(0).Captions.value(0), QStringLiteral("流水号"));
    // Export takes the shown columns only, so the internal colReqNo is left out.
    EXPECT_FALSE(host.exports.at(0).ColumnNames.contains(QStringLiteral("colReqNo")));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("导出文件出错！"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("磁盘已满"));
}

// ---- the task-record message ---------------------------------------------------------------

TEST_F(ListTest, DecidedTaskLeavesOnlyItsOwnLowestRow)
{
    // Rows 0 and 2 are the same task; row 3 shares its serial but has another sub-step.
    QList<QStringList> rows = {TaskRow(1), TaskRow(2), TaskRow(1), TaskRow(1)};
    rows[3][1] = QStringLiteral("2"); // same payment, another sub-step
    // Field 21 is the amount; giving row 1 7.00 makes the footer's new total traceable.
    rows[1][21] = QStringLiteral("7.00");
    host.queueAnswer(kQuery, Tasks(rows));
    TfrmFallBankAuditingList *list = OpenList(QStringLiteral("100325"));
    ASSERT_NE(list, nullptr);
    list->grdList->SelectRow(3);

    TTradeSerialInfo record;
    record.SerialNo = QStringLiteral("S0009");
    record.TradeDate = QStringLiteral("20240105");
    record.OrderNo = QStringLiteral("3");
    record.SubOrderNo = QStringLiteral("1");
    KvUpdateFallTaskRecord(record); // no such row: nothing changes
    EXPECT_EQ(list->grdList->RowCount(), 4);
    EXPECT_EQ(list->grdList->SelectedRow(), 3);
    // An event carrying no record is also ignored.
    KvTaskRecordEvent nothing(nullptr);
    QApplication::sendEvent(list, &nothing);
    EXPECT_EQ(list->grdList->RowCount(), 4);

    record.SerialNo = QStringLiteral("S0001");
    // Of the two rows matching serial, date, order and sub-order, only the lower one goes; the
    // other sub-step stays and the selection returns to the first row.
    KvUpdateFallTaskRecord(record);

    EXPECT_EQ(Serials(list), QStringList({"S0001", "S0002", "S0001"}));
    EXPECT_EQ(list->grdList->Cell(list->colFlowSubOrderNo, 2), QStringLiteral("2"));
    EXPECT_EQ(list->grdList->SelectedRow(), 0);
    EXPECT_EQ(list->colSerialNo->FooterText(), QStringLiteral("记录数: 3"));
    // The footer is summed again from what remains: 100.50 + 7.00 + 100.50 = 208.00.
    EXPECT_EQ(list->colAmount->FooterText(), QStringLiteral("208.00"));
    // Removing the row sends no request.
    EXPECT_EQ(host.requests.size(), 1);

    // The answer still holds the task: filling the page anew shows it again.
    list->pnlPageCtrlButtonLick();
    EXPECT_EQ(list->grdList->RowCount(), 4);
}

TEST_F(ListTest, TwoListsShareOneHandleAndClosingEitherClearsIt)
{
    host.queueAnswer(kQuery, Tasks(1));
    host.queueAnswer(kQuery, Tasks(1));
    QPointer<TfrmFallBankAuditingList> first = OpenList(QStringLiteral("100325"));
    // Two separate windows in the same mode, each filled from its own queued answer.
    QPointer<TfrmFallBankAuditingList> second = OpenList(QStringLiteral("100325"));
    ASSERT_TRUE(first && second && first != second);
    // The shared handle points at the window opened last.
    EXPECT_EQ(gFallTaskHandle, second.data());

    TTradeSerialInfo record;
    record.SerialNo = QStringLiteral("S0001");
    record.TradeDate = QStringLiteral("20240105");
    record.OrderNo = QStringLiteral("3");
    record.SubOrderNo = QStringLiteral("1");
    // The message reaches only the handle's window, so the second loses its row while the first
    // keeps it.
    KvUpdateFallTaskRecord(record);
    EXPECT_EQ(first->grdList->RowCount(), 1);
    EXPECT_EQ(second->grdList->RowCount(), 0);

    // Closing the first window clears the handle even though the handle points at the second.
    first->tbnClose->click();
    // Settle lets the deferred deletion run before the pointer is checked.
    Settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(gFallTaskHandle, nullptr);
}
