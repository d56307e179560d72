// The rule list as a user drives it: start-up per kind, the conditions each landing dimension
// shapes and their lookups, the query and what it shows, rows with their marks and the
// duplicate check, the data file, the submission per kind, the voucher, print, export, the
// close check, restored batches and the print-only view.
#include "RuleTestSupport.h"

#include "KvBoundLabel.h"
#include "KvRuleDataFile.h"
#include "TRzEdit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace RuleTest;

namespace {
// Header line that every saved data file starts with: three fixed leading bytes, then the fifteen
// column names each closed by "|", then CRLF. The fifteen names match the field count
// SaveDataToFile reports (15). The expected files below are this header followed by one line per
// pending row. The server-side files in the check tests carry the same names without the leading
// bytes.
const QByteArray kHeader = "\xEF\xBB\xBF"
                           "OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|"
                           "PAY_TYPE|AMT|LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|"
                           "AUTH_USERNO3|\r\n";

// Fixture shared by the plain tests and, through inheritance, by every parameterised suite here.
// host is the scripted host, and the tests read back its recorded requests, messages, vouchers,
// reports and exports.
class RuleList : public RuleFixture
{
protected:
    QByteArray SentFile(int request) { return host.requests.value(request).fileData; }
    // The data file SaveDataToFile writes now; empty when it fails.
    QByteArray SavedFile(TfrmFallAuditingRoleSetList *screen, const QString &name)
    {
        // The save fills fields and records, but callers of this helper only need the written name
        // and the file bytes.
        int fields = 0, records = 0;
        QString fileName = name, cause;
        // A nonzero return means the save failed and cause holds its text. The failure is reported
        // at once so that a later comparison with an empty result does not hide why. The save also
        // drops unmarked rows from the grid, so calling this helper changes the screen it reads.
        if (screen->SaveDataToFile(fields, records, fileName, cause) != 0) {
            ADD_FAILURE() << cause.toStdString();
            return {};
        }
        // The save may change fileName ("R123" becomes "R123.dat"), so the file is opened under
        // the name it hands back. A file that cannot be opened also yields an empty array.
        QFile file(host.tempFolder() + fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Codes of the dimension combo in item order. The first entry "" is the all entry, so a company
// user sees "", "1", "2" and a platform user also sees "0".
QStringList DimensionValues(const TfrmFallAuditingRoleSetList *screen)
{
    return screen->cbbFallType->Values();
}
} // namespace

// ---- start-up -------------------------------------------------------------------------------------

TEST_F(RuleList, CompanyUserIsNeverOfferedTheOrganisationDimension)
{
    // Both the maintain kind (100321) and the query kind (100320) are checked for each user kind,
    // because the dimension list depends on the user and not on the kind. A company user's company
    // is fixed to its own (10000001) with the finder disabled; a platform user may pick any
    // company.
    for (const char *code : {"100321", "100320"}) {
        SCOPED_TRACE(code);
        LoginCompanyUser();
        TfrmFallAuditingRoleSetList *screen = Show(QLatin1String(code));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(DimensionValues(screen), QStringList({"", "1", "2"}));
        EXPECT_EQ(screen->cbbFallType->ItemIndex(), 0); // the all entry
        EXPECT_EQ(screen->edtCorpName->Code(), QStringLiteral("10000001"));
        EXPECT_FALSE(screen->edtCorpName->AltBtnEnabled());
        // Closing and settling before the next login lets each Show start from a fresh screen
        // rather than the one just opened.
        screen->close();
        Settle();

        LoginPlatformUser();
        screen = Show(QLatin1String(code));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(DimensionValues(screen), QStringList({"", "0", "1", "2"}));
        EXPECT_TRUE(screen->edtCorpName->AltBtnEnabled());
        // No query has run yet, so the query flag is still empty; the add and edit buttons depend
        // on a query having run.
        EXPECT_TRUE(screen->FQueryFlag.isEmpty());
        screen->close();
        Settle();
    }
}

// In the query kind every editing button and the mark column are hidden and the help topic
// differs, while the grid settings key is the same name used by the maintain kind.
TEST_F(RuleList, QueryKindHasNoEditingButtonsNoMarkColumnAndItsOwnHelpTopic)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100320"));
    ASSERT_NE(screen, nullptr);
    for (QToolButton *button : {screen->tbnAdd, screen->tbnEdit, screen->tbnDelete, screen->tbnSubmit})
        EXPECT_FALSE(button->isVisible()) << button->objectName();
    EXPECT_TRUE(screen->tbnQuery->isVisible());
    EXPECT_TRUE(screen->tbnExport->isVisible());
    EXPECT_TRUE(screen->colControlFlag->AlwaysHide());
    EXPECT_EQ(screen->HelpKeyword(), QStringLiteral("FallAuditingRoleQuery"));
    EXPECT_EQ(screen->FGridSettingsKey, QStringLiteral("KvFormFallAuditingRoleSetList"));

    // A maintain-kind screen opened beside it shows the mark column and the submit button and
    // keeps the flow button hidden.
    TfrmFallAuditingRoleSetList *maintain = Show(QStringLiteral("100321"));
    ASSERT_NE(maintain, nullptr);
    EXPECT_FALSE(maintain->colControlFlag->AlwaysHide());
    EXPECT_EQ(maintain->HelpKeyword(), QStringLiteral("FallAuditingRoleSet"));
    EXPECT_TRUE(maintain->tbnSubmit->isVisible());
    EXPECT_FALSE(maintain->tbnFlow->isVisible());
}

// ---- dimension rules -------------------------------------------------------------------------------

namespace {
// One row of the dimension table: which user logs in, which dimension code is chosen, and the
// state that choice must leave in the condition widgets.
struct DimensionCase
{
    const char *name;
    // true logs in a platform user, false a company user.
    bool platform;
    const char *dimension;
    const char *organ; // shown text
    // Whether the organisation finder button (AltBtn) is enabled.
    bool organFind;
    const char *corp;
    // Whether the company finder button (AltBtn) is enabled.
    bool corpFind;
    // Whether the company's clear button (Button) is enabled.
    bool corpClear;
    bool accountList;    // edtAccNo2 shown
    bool tradeList;      // edtTradeCode2 shown
    bool freeTextOpen;   // edtAccNo / edtTradeCode / edtAccName editable
    const char *lookups; // trade codes of the lookups sent, in order
};
// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const DimensionCase &c, std::ostream *os)
{
    *os << c.name;
}
// Parameterised over kDimensions; each instance logs in, opens the maintain kind and chooses one
// dimension.
class Dimensions : public RuleList, public ::testing::WithParamInterface<DimensionCase>
{
};

// Worked row: companyAccount logs in a company user and chooses "2". Organisation and company stay
// fixed to the user's own, both list fields replace their free-text twins, and two lookups go out,
// accounts (200032) then trades (100333). Only the company user's rows send lookups, since only
// that user already has a company when the dimension is chosen. The platformAccount row shows an
// empty company whose finder is open but which cannot be cleared.
const DimensionCase kDimensions[] = {
    {"platformOrganisation", true, "0", "所有机构", true, "所有企业", false, false, false, false, false, ""},
    {"platformCompany", true, "1", "所有机构", false, "所有企业", true, true, false, true, false, ""},
    {"platformAccount", true, "2", "总行营业部", false, "", true, false, true, true, false, ""},
    {"platformAny", true, "", "所有机构", true, "所有企业", true, true, false, false, true, ""},
    {"companyCompany", false, "1", "上海分行营业部", false, "华东贸易有限公司", false, false, false, true, false,
     "100333"},
    {"companyAccount", false, "2", "上海分行营业部", false, "华东贸易有限公司", false, false, true, true, false,
     "200032,100333"},
    {"companyAny", false, "", "上海分行营业部", false, "华东贸易有限公司", false, false, false, false, true, ""},
};
} // namespace

// Checks every condition widget the dimension shapes, and the exact lookups sent, in order.
TEST_P(Dimensions, ShapeTheConditions)
{
    const DimensionCase &c = GetParam();
    if (c.platform)
        LoginPlatformUser();
    else
        LoginCompanyUser();
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    // Requests made at start-up are dropped so only those caused by the dimension choice are
    // compared.
    host.requests.clear();
    // Both answers are queued for every case, and a case that sends no lookup leaves them unused.
    // The lookups string checks the order in which requests were sent, which differs from the
    // queue order in companyAccount.
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());

    Choose(screen->cbbFallType, QLatin1String(c.dimension));

    EXPECT_EQ(screen->edtOrganName->text(), QString::fromUtf8(c.organ));
    EXPECT_EQ(screen->edtOrganName->AltBtnEnabled(), c.organFind);
    EXPECT_EQ(screen->edtCorpName->text(), QString::fromUtf8(c.corp));
    EXPECT_EQ(screen->edtCorpName->AltBtnEnabled(), c.corpFind);
    EXPECT_EQ(screen->edtCorpName->ButtonEnabled(), c.corpClear);
    // Each list field and its free-text twin are shown one at a time: where accountList is true,
    // edtAccNo2 is visible and edtAccNo hidden, and the other way round.
    EXPECT_EQ(!screen->edtAccNo2->isHidden(), c.accountList);
    EXPECT_EQ(screen->edtAccNo->isHidden(), c.accountList);
    EXPECT_EQ(!screen->edtTradeCode2->isHidden(), c.tradeList);
    EXPECT_EQ(screen->edtTradeCode->isHidden(), c.tradeList);
    EXPECT_EQ(!screen->edtAccNo->isReadOnly(), c.freeTextOpen);
    EXPECT_EQ(!screen->edtTradeCode->isReadOnly(), c.freeTextOpen);
    EXPECT_EQ(!screen->edtAccName->isReadOnly(), c.freeTextOpen);
    // Only the account dimension "2" marks the company as required, which matches the "企业不能为空"
    // refusal the query gives there.
    EXPECT_EQ(screen->edtCorpName->requiredMarker(), QLatin1String(c.dimension) == QLatin1String("2"));
    // Collects the trade codes in send order and joins them with commas to compare with the
    // table's string, which is "" when nothing was sent.
    QStringList sent;
    for (const auto &request : host.requests)
        sent << request.trCode;
    EXPECT_EQ(sent.join(','), QLatin1String(c.lookups));
    // A dimension change must raise no message; if one appears, the joined texts are printed.
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join('|');
}

// Each instance is named after its table row, so a failing dimension is named in the output.
INSTANTIATE_TEST_SUITE_P(Users, Dimensions, ::testing::ValuesIn(kDimensions),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuleList, AccountDimensionListsTradesWithAStartAmountAndTheCompanysAccounts)
{
    LoginCompanyUser();
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    // Here too the queue order differs from the send order; the body checked below is that of the
    // accounts lookup at index 0.
    host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    Choose(screen->cbbFallType, QStringLiteral("2"));

    // The trade without a start amount (tenth attribute character "1") is left out; an
    // attribute of nine characters counts as "0".
    EXPECT_EQ(screen->edtTradeCode2->Codes(), QStringList({"", "全部", "300001", "300011"}));
    // The same account number appears twice because the account comes back once per currency; the
    // leading "" is the empty entry.
    EXPECT_EQ(screen->edtAccNo2->Codes(), QStringList({"", "310100100001", "310100100001", "310100100002"}));
    // The accounts lookup sends the user's organisation and company with empty account, currency
    // and name, so every account of the company comes back.
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("org_code=0101;vlt_corp_no=10000001;acno=;cur_code=;acname="));
    // The wait text left last is the trade lookup's, and its owner is the screen itself.
    EXPECT_EQ(host.waitCalls.last().text, QStringLiteral("正在查询交易码信息, 请稍候..."));
    EXPECT_EQ(host.waitCalls.last().owner, screen);

    // An account in two currencies offers both, named from the currency dictionary of the
    // conditions; the account name follows the currency chosen.
    Pick(screen->edtAccNo2, QStringLiteral("310100100001"));
    // Picking the account fills the currency combo with the names of its currencies in answer
    // order and shows the account name of the first one.
    EXPECT_EQ(screen->cbbCurrType->Items(), QStringList({"人民币", "美元"}));
    EXPECT_EQ(screen->edtAccName->text(), QStringLiteral("华东贸易有限公司"));
    // Choosing currency "14" switches the name to that currency's account name.
    Choose(screen->cbbCurrType, QStringLiteral("14"));
    EXPECT_EQ(screen->edtAccName->text(), QStringLiteral("华东贸易有限公司美元户"));

    // Leaving the account with text that matches no item resets the currencies.
    screen->edtAccNo2->setText(QStringLiteral("999"));
    // OnExit is emitted by hand because the test has no real focus change. It resets the currency
    // combo to a single empty item and clears the name.
    Q_EMIT screen->edtAccNo2->OnExit();
    EXPECT_EQ(screen->cbbCurrType->Items(), QStringList({""}));
    EXPECT_TRUE(screen->edtAccName->text().isEmpty());

    // Picking a trade fills its name from the trades answer.
    Pick(screen->edtTradeCode2, QStringLiteral("300011"));
    EXPECT_EQ(screen->edtTradeName->text(), QStringLiteral("批量代扣"));
}

TEST_F(RuleList, ChoosingACompanyReloadsItsTradesAndInTheAccountDimensionItsAccounts)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    Choose(screen->cbbFallType, QStringLiteral("2"));
    // With no company chosen yet, both lists hold only "" and "全部".
    EXPECT_EQ(screen->edtTradeCode2->Codes(), QStringList({"", "全部"})); // no company yet
    EXPECT_EQ(screen->edtAccNo2->Codes(), QStringList({"", "全部"}));
    host.requests.clear();

    // The company finder is scripted to return one selection that carries both the company and its
    // organisation.
    host.corpChoices = {KvCorpSelection{"10000001", "华东贸易有限公司", "0101", "上海分行营业部", "x"}};
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());
    // Choosing the company also sets the organisation from the selection. It then looks up trades
    // (100333) with organisation and company and, in this dimension, accounts (200032) after that.
    screen->edtCorpName->clickAltBtn();

    EXPECT_EQ(screen->edtCorpName->Code(), QStringLiteral("10000001"));
    EXPECT_EQ(screen->edtOrganName->Code(), QStringLiteral("0101"));
    EXPECT_EQ(screen->edtOrganName->text(), QStringLiteral("上海分行营业部"));
    ASSERT_EQ(host.requests.size(), 2);
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("100333"));
    EXPECT_EQ(host.requests.at(0).bodyText(), QStringLiteral("org_code=0101;vlt_corp_no=10000001"));
    EXPECT_EQ(host.requests.at(1).trCode, QStringLiteral("200032"));
    EXPECT_EQ(screen->edtAccNo2->Count(), 4);

    // Choosing an organisation reloads nothing.
    host.organChoices = {KvOrganSelection{"0102", "上海分行浦东支行"}};
    // Switching to the organisation dimension opens the organisation finder.
    Choose(screen->cbbFallType, QStringLiteral("0"));
    host.requests.clear();
    // A chosen organisation changes only the organisation code. Nothing is looked up, because
    // trades and accounts are loaded only for a company.
    screen->edtOrganName->clickAltBtn();
    EXPECT_EQ(screen->edtOrganName->Code(), QStringLiteral("0102"));
    EXPECT_TRUE(host.requests.isEmpty());
    // The clear button puts back the all-organisations text and an empty code.
    screen->edtOrganName->clickButton();
    EXPECT_EQ(screen->edtOrganName->text(), QStringLiteral("所有机构"));
    EXPECT_TRUE(screen->edtOrganName->Code().isEmpty());
}

TEST_F(RuleList, ClearingTheCompanyResetsBothAndAFailedTradeLookupSkipsTheAccounts)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    // A platform user in the company dimension, with the trade lookup for the chosen company
    // scripted to fail.
    Choose(screen->cbbFallType, QStringLiteral("1"));
    host.corpChoices = {KvCorpSelection{"10000001", "华东贸易有限公司", "0101", "上海分行营业部", ""}};
    host.queueFailure(QStringLiteral("100333"), QStringLiteral("企业不存在"), QStringLiteral("10000001"));
    // The failure's own text is the only message and the trade field stays empty.
    screen->edtCorpName->clickAltBtn();
    EXPECT_EQ(host.messageTexts(), QStringList({"企业不存在"}));
    EXPECT_TRUE(screen->edtTradeCode2->text().isEmpty());

    host.requests.clear();
    // Clearing the company resets organisation and company to their all texts and empty codes.
    // With no company there is nothing to look up, and the trade list falls back to "" and "全部".
    screen->edtCorpName->clickButton();
    EXPECT_EQ(screen->edtOrganName->text(), QStringLiteral("所有机构"));
    EXPECT_EQ(screen->edtCorpName->text(), QStringLiteral("所有企业"));
    EXPECT_TRUE(screen->edtCorpName->Code().isEmpty());
    EXPECT_TRUE(host.requests.isEmpty()); // no company: nothing to look up
    EXPECT_EQ(screen->edtTradeCode2->Codes(), QStringList({"", "全部"}));
}

TEST_F(RuleList, ALookupThatThrowsShowsItsOwnText)
{
    LoginCompanyUser();
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    // The host throws on the trade lookup that the company user's dimension choice triggers.
    host.queueThrow(QStringLiteral("100333"), QStringLiteral("连接中断"));
    Choose(screen->cbbFallType, QStringLiteral("1"));
    // The thrown text becomes the cause under the screen's own heading. The wait depth is back to
    // 0, so the wait opened for the lookup is also closed on the throwing path.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("查询交易码信息出错！"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("连接中断"));
    EXPECT_EQ(host.waitDepth, 0);
}

// ---- query ------------------------------------------------------------------------------------------

TEST_F(RuleList, QueryChecksItsConditionsFirst)
{
    // The query checks its conditions before anything is sent; a platform user in the account
    // dimension has no company and is refused.
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    Choose(screen->cbbFallType, QStringLiteral("2"));
    host.requests.clear();
    screen->tbnQuery->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"企业不能为空"}));
    EXPECT_TRUE(host.requests.isEmpty());

    // A company user's account dimension then tests the two list fields: text that names no loaded
    // account or trade is refused with its own message.
    LoginCompanyUser();
    screen = Show(QStringLiteral("100321"));
    host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    Choose(screen->cbbFallType, QStringLiteral("2"));
    host.messages.clear();
    host.requests.clear();
    // "123" is not among the loaded accounts, so the query stops at the account check.
    screen->edtAccNo2->setText(QStringLiteral("123"));
    screen->tbnQuery->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"请先选择账号"}));
    // With the account cleared the account check passes, and "9", which is not a loaded trade,
    // stops the query at the trade check. Nothing was sent in either case.
    screen->edtAccNo2->setText(QString());
    screen->edtTradeCode2->setText(QStringLiteral("9"));
    screen->tbnQuery->click();
    EXPECT_EQ(host.messageTexts().last(), QStringLiteral("请先选择交易码"));
    EXPECT_TRUE(host.requests.isEmpty());
}

// With the other conditions empty, the body lists all eight conditions in a fixed order. The
// account number is trimmed, so " 6222 " goes out as "6222".
TEST_F(RuleList, QuerySendsTheConditionsInOrderAndMapsTheCurrencyForAll)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    screen->edtAccNo->setText(QStringLiteral(" 6222 "));
    screen->edtAccName->setText(QStringLiteral("华东"));
    screen->edtTradeCode->setText(QStringLiteral("300001"));
    screen->edtTradeName->setText(QStringLiteral("支付"));
    // The currency code "00" goes out as "AL", while "" and "14" go out as they stand; each pass
    // sends one 100320 query.
    for (const auto &[currency, sent] : {std::pair{"00", "AL"}, std::pair{"", ""}, std::pair{"14", "14"}}) {
        Choose(screen->cbbCurrType, QLatin1String(currency));
        screen->tbnQuery->click();
        EXPECT_EQ(host.requests.last().trCode, QStringLiteral("100320"));
        EXPECT_EQ(host.requests.last().bodyText(),
                  QStringLiteral("luodi_type=;org_code=;vlt_corp_no=;acno=6222;cur_code=%1;acname=华东;"
                                 "tr_code=300001;tr_name=支付")
                      .arg(QLatin1String(sent)));
    }
}

TEST_F(RuleList, QueryShowsPlaceholdersAsTextsAndTheStartAmountOnlyWhereTheTradeHasOne)
{
    // The all-companies row as the server sends it: company and trade codes "ALL" with empty
    // names.
    RuleRow all;
    all.luodi_type = "0";
    all.vlt_corp_no = "ALL";
    all.corp_cn_name = "";
    all.tr_code = "ALL";
    all.tr_name = "";
    all.attribute = "";
    all.amt = "5000000.00";
    // The tenth attribute character is "1", meaning the trade has no start amount, so its start
    // column stays empty.
    RuleRow noStart;
    noStart.tr_code = "300003";
    noStart.attribute = "000000000100";
    noStart.amt = "0.00";
    // Nine characters, so the tenth counts as "0" and the amount "1234.5" is shown as "1,234.50".
    RuleRow shortAttribute;
    shortAttribute.luodi_type = "2";
    shortAttribute.attribute = "000000000";
    shortAttribute.acno = "310100100001";
    shortAttribute.cur_code = "14";
    shortAttribute.acname = "华东贸易有限公司美元户";
    shortAttribute.amt = "1234.5";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({all, noStart, shortAttribute});
    ASSERT_NE(screen, nullptr);

    // Company "ALL" shows as "所有企业" in the name while the code stays "ALL". Trade "ALL" becomes
    // "全部" in both code and name, and the empty account and currency show as "全部".
    ASSERT_EQ(screen->grdList->RowCount(), 3);
    EXPECT_EQ(Cell(screen, "colCorpName", 0), QStringLiteral("所有企业"));
    EXPECT_EQ(Cell(screen, "colCorpCode", 0), QStringLiteral("ALL"));
    EXPECT_EQ(Cell(screen, "colTradeCode", 0), QStringLiteral("全部"));
    EXPECT_EQ(Cell(screen, "colTradeName", 0), QStringLiteral("全部"));
    EXPECT_EQ(Cell(screen, "colAccNo", 0), QStringLiteral("全部"));
    EXPECT_EQ(Cell(screen, "colCurrCode", 0), QStringLiteral("全部"));
    EXPECT_EQ(Cell(screen, "colCurrName", 0), QStringLiteral("全部"));
    EXPECT_EQ(Cell(screen, "colAccName", 0), QStringLiteral("全部"));
    // Start amounts are shown with thousands separators and two decimals: "5000000.00" becomes
    // "5,000,000.00".
    EXPECT_EQ(Cell(screen, "colStartAmount", 0), QStringLiteral("5,000,000.00"));
    EXPECT_EQ(Cell(screen, "colFallType", 0), QStringLiteral("机构"));
    EXPECT_EQ(Cell(screen, "colFallTypeCode", 0), QStringLiteral("0"));
    EXPECT_EQ(Cell(screen, "colTransferTypeName", 0), QStringLiteral("跨行转账"));
    EXPECT_EQ(Cell(screen, "colActionModeName", 0), QStringLiteral("指定柜员"));
    EXPECT_TRUE(Cell(screen, "colStartAmount", 1).isEmpty());
    EXPECT_EQ(Cell(screen, "colStartAmount", 2), QStringLiteral("1,234.50"));
    EXPECT_EQ(Cell(screen, "colCurrName", 2), QStringLiteral("美元"));
    // A fresh query marks every row unchanged (-1) and sets the query flag.
    EXPECT_EQ(Marks(screen), QStringList({"-1", "-1", "-1"}));
    EXPECT_EQ(screen->FQueryFlag, QStringLiteral("1"));
    // The record footer counts the grid rows, here 3.
    EXPECT_EQ(screen->colFallType->FooterText(), QStringLiteral("记录数：3"));
    // Start amounts are summed per currency, never across them.
    EXPECT_EQ(screen->colAmount->FooterText(), QStringLiteral("全部 5,000,000.00\n美元 1,234.50"));
}

TEST_F(RuleList, QueryingAgainAfterLocalChangesAsksFirstAndKeepsThemOnNo)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    // An added row makes the screen changed, so querying again must ask before the pending rows
    // are thrown away.
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    ASSERT_TRUE(screen->FDataChanged);
    const QString question = QStringLiteral("数据已经改变，重新查询将放弃尚未提交的修改，是否继续查询？");

    // Answering No keeps the added row with its mark 31, sends nothing and leaves the changed flag
    // set.
    host.answerQuestions({KV_ID_NO});
    screen->tbnQuery->click();
    EXPECT_EQ(host.messageTexts(), QStringList({question}));
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(Marks(screen), QStringList({"-1", "31"}));
    EXPECT_TRUE(screen->FDataChanged);

    // Answering Yes sends the query, replaces the grid with the answer and clears the changed
    // flag.
    host.answerQuestions({KV_ID_YES});
    host.queueAnswer(QStringLiteral("100320"), RulesAnswer({RuleRow()}));
    screen->tbnQuery->click();
    EXPECT_FALSE(screen->FDataChanged);
    EXPECT_EQ(Marks(screen), QStringList({"-1"}));

    // With nothing marked, the query asks nothing.
    host.messages.clear();
    // Nothing is marked after the requery, so this query runs without a question.
    host.queueAnswer(QStringLiteral("100320"), RulesAnswer({RuleRow()}));
    screen->tbnQuery->click();
    EXPECT_TRUE(host.messages.isEmpty());
}

// Each column is compared as object name, caption and upper-cased field name; the mark column has
// no field. Code and name pairs such as colFallTypeCode and colFallType share one field, and the
// name column shows a text derived from the code ("0" shown as "机构").
TEST_F(RuleList, TheGridsColumnsAreCaptionedAndBoundInThisOrder)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    const QStringList expected = {
        "colControlFlag|操作|",
        "colWaitSerialNo|待审批批次|WAIT_SERIAL_NO",
        "colInForce|现行规则（审批前）|IN_FORCE",
        "colChange|本次变更|THIS_CHANGE",
        "colFallTypeCode|落地维度代码|LUODI_TYPE",
        "colFallType|落地维度|LUODI_TYPE",
        "colOrgCode|机构代码|ORG_CODE",
        "colOrgName|机构|ORG_NAME",
        "colCorpCode|企业代码|VLT_CORP_NO",
        "colCorpName|企业|CORP_CN_NAME",
        "colTradeCode|交易码|TR_CODE",
        "colTradeName|交易名称|TR_NAME",
        "colTradeAttribute|交易属性|ATTRIBUTE",
        "colTransferTypeCode|转账类型代码|PAY_TYPE",
        "colTransferTypeName|转账类型|PAY_TYPE",
        "colAccNo|账号|ACNO",
        "colCurrCode|币种代码|CUR_CODE",
        "colCurrName|币种|CUR_NAME",
        "colAccName|户名|ACNAME",
        "colAmount|起始金额|AMT",
        "colStartAmount|起始金额(>=)|START_AMT",
        "colFallOrganCode|落地机构代码|LUODI_ORGCODE",
        "colFallOrganName|落地机构|LUODI_ORGNAME",
        "colActionModeCode|操作模式代码|AUTH_MODE",
        "colActionModeName|操作模式|AUTH_MODE",
        "colActionCount|操作人数|AUTH_NUM",
        "colUserCode1|柜员代码1|AUTH_USERNO1",
        "colUserName1|柜员名称1|AUTH_USERNAME1",
        "colUserCode2|柜员代码2|AUTH_USERNO2",
        "colUserName2|柜员名称2|AUTH_USERNAME2",
        "colUserCode3|柜员代码3|AUTH_USERNO3",
        "colUserName3|柜员名称3|AUTH_USERNAME3",
        "colSetByCode|设置方代码|SET_BY",
        "colSetByName|设置方|SET_BY_NAME",
    };
    // Builds the same three-part strings from the grid's columns, in their order.
    QStringList columns;
    for (const TNxCustomColumn *column : screen->grdList->Columns())
        columns << column->objectName() + '|' + column->Header() + '|' + column->FieldName().toUpper();
    EXPECT_EQ(columns, expected);
}

// ---- rows ---------------------------------------------------------------------------------------------

TEST_F(RuleList, AddingOrChangingNeedsAQueryFirstDeletingDoesNot)
{
    // Without a query, adding and changing are refused with the same message and the dialog never
    // runs (modalRuns stays 0). Deleting fails instead because no row is selected.
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    screen->tbnEdit->click();
    screen->tbnDelete->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"请先进行查询！", "请先进行查询！", "请先选择需要删除的记录！"}));
    EXPECT_EQ(host.modalRuns, 0);
}

TEST_F(RuleList, AddedRuleGetsItsRowAndMarkAndTheStartAmountOnlyWhereItHasOne)
{
    // One unchanged row is shown first, so the added rule lands in row 1.
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    // Starts at 99 so that the check below fails if the dialog never sets it.
    TActionKind kind = 99;
    // The driven dialog records the kind it was opened with and returns NewRule as its result.
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *dialog) {
        kind = dialog->FActionKind;
        dialog->FDataRecord = NewRule();
        return KV_MR_OK;
    });
    screen->tbnAdd->click();
    EXPECT_EQ(kind, KvActionKind::Add);
    ASSERT_EQ(screen->grdList->RowCount(), 2);
    // The new row gets mark 31 (added) and becomes the selected row, with its start amount shown
    // formatted.
    EXPECT_EQ(Marks(screen), QStringList({"-1", "31"}));
    EXPECT_EQ(screen->grdList->SelectedRow(), 1);
    EXPECT_EQ(Cell(screen, "colStartAmount", 1), QStringLiteral("1,234,567.50"));
    EXPECT_EQ(Cell(screen, "colAccNo", 1), QStringLiteral("310100100002"));
    EXPECT_EQ(Cell(screen, "colActionCount", 1), QStringLiteral("1"));
    EXPECT_TRUE(Cell(screen, "colTradeAttribute", 1).isEmpty());
    EXPECT_TRUE(screen->FDataChanged);

    // A trade without a start amount: the shown amount is empty, the hidden one kept.
    TFallAuditingInfo rule = NewRule(QStringLiteral("310100100001"));
    // Attribute "1" means no start amount: the shown start column stays empty, while the hidden
    // colAmount keeps "0.00" for the data file.
    rule.TradeAttribute = QStringLiteral("1");
    rule.Amount = 0;
    ConfirmRule(rule);
    screen->tbnAdd->click();
    EXPECT_TRUE(Cell(screen, "colStartAmount", 2).isEmpty());
    EXPECT_EQ(Cell(screen, "colAmount", 2), QStringLiteral("0.00"));
}

TEST_F(RuleList, DuplicateCheckComparesTheEightCodesExactlyAndCountsDeletedRows)
{
    // An empty query answer still counts as a query, so the rule can be added.
    TfrmFallAuditingRoleSetList *screen = ShowQueried({});
    ASSERT_NE(screen, nullptr);
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    ASSERT_EQ(screen->grdList->RowCount(), 1);

    // Deleted and then added again in the same batch: still a duplicate.
    host.queueAnswer(QStringLiteral("100320"), RulesAnswer({[] {
                         RuleRow r;
                         r.luodi_type = "2";
                         r.acno = "310100100002";
                         r.cur_code = "13";
                         r.pay_type = "1";
                         r.luodi_orgcode = "0101";
                         return r;
                     }()}));
    // After this query only the queried row is left (Marks shows one entry after the delete), and
    // deleting it gives it 33.
    screen->tbnQuery->click();
    screen->grdList->SelectRow(0);
    host.answerQuestions({KV_ID_YES});
    screen->tbnDelete->click();
    ASSERT_EQ(Marks(screen), QStringList({"33"}));
    host.messages.clear();

    // base has the same key as the deleted row, so changing one field of it shows whether that
    // field takes part in the comparison.
    const TFallAuditingInfo base = NewRule();
    struct Case
    {
        const char *name;
        std::function<void(TFallAuditingInfo &)> change;
        bool duplicate;
    } cases[] = {
        {"same key, other names and amounts",
         [](TFallAuditingInfo &r) {
             r.TradeName = "别名";
             r.Amount = 9;
             r.FallCount = 3;
         },
         true},
        // Each of the eight key codes alone makes another rule.
        {"other dimension", [](TFallAuditingInfo &r) { r.FallTypeCode = "1"; }, false},
        {"other organisation", [](TFallAuditingInfo &r) { r.OrganCode = "0102"; }, false},
        {"other company", [](TFallAuditingInfo &r) { r.CorpCode = "10000002"; }, false},
        {"other trade", [](TFallAuditingInfo &r) { r.TradeCode = "300002"; }, false},
        {"other transfer type", [](TFallAuditingInfo &r) { r.TransTypeCode = "2"; }, false},
        {"other account", [](TFallAuditingInfo &r) { r.AccNo = "310100100001"; }, false},
        {"other currency", [](TFallAuditingInfo &r) { r.CurrCode = "14"; }, false},
        {"other landing organisation", [](TFallAuditingInfo &r) { r.FallOrgCode = "0001"; }, false},
        {"trailing blank", [](TFallAuditingInfo &r) { r.AccNo += " "; }, false},
    };
    // Each case changes a copy of base and calls FindDuplicateRow directly. A non-negative result
    // is the row index of the duplicate; -1 means none was found.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFallAuditingInfo rule = base;
        c.change(rule);
        EXPECT_EQ(screen->FindDuplicateRow(rule) >= 0, c.duplicate);
    }
    // Two rules that differ only in the letter case of the trade code are both accepted, so the
    // grid grows from one row to three.
    TFallAuditingInfo upper = base;
    upper.TradeCode = "A300001";
    TFallAuditingInfo lower = base;
    lower.TradeCode = "a300001";
    ConfirmRule(upper);
    screen->tbnAdd->click();
    ConfirmRule(lower);
    screen->tbnAdd->click();
    EXPECT_EQ(screen->grdList->RowCount(), 3); // letter case makes them two rules

    // The same key with another amount is refused and the count stays 3. The deleted row keeps 33,
    // so a deleted rule still blocks re-adding its key in the same batch.
    TFallAuditingInfo again = base;
    again.Amount = 1;
    ConfirmRule(again);
    screen->tbnAdd->click();
    EXPECT_EQ(screen->grdList->RowCount(), 3);
    EXPECT_EQ(Marks(screen).first(), QStringLiteral("33")); // the deleted row keeps its mark
    // The refusal names each key field by its display text and gives the row 1-based ("第1行") for
    // grid row 0.
    EXPECT_EQ(host.messageTexts(),
              QStringList({"已存在落地维度为【企业账户】、机构为【上海分行营业部】、企业为【华东贸易有限公司】、"
                           "交易码为【300001】、交易名称为【对外支付】、转账类型为【行内转账】、"
                           "账号为【310100100002】、币种为【港币】的记录！\n该记录在列表第1行，已为您选中。"}));
}

// A queried row with another trade comes first, then NewRule is added as row 1; row 0 is selected
// so that the selection moving can be seen.
TEST_F(RuleList, TheDialogFindsADuplicateBeforeItClosesAndPointsAtTheRow)
{
    RuleRow other;
    other.tr_code = "300002";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({other});
    ASSERT_NE(screen, nullptr);
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    screen->grdList->SelectRow(0);
    host.messages.clear();

    TFallAuditingInfo again = NewRule();
    again.Amount = 5;
    TFallAuditingInfo fresh = NewRule(QStringLiteral("310100100001"));
    // Inside the dialog, FAcceptRule is the list's callback that OK runs before the dialog closes.
    // For a duplicate it selects the existing row, shows the message and returns false.
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *dialog) {
        // The list's word, asked by OK before the dialog closes.
        EXPECT_TRUE(dialog->FAcceptRule);
        if (!dialog->FAcceptRule)
            return KV_MR_CANCEL;
        EXPECT_FALSE(dialog->FAcceptRule(again));
        // The row already holding that key is grid row 1, reported 1-based as "第2行".
        EXPECT_EQ(screen->grdList->SelectedRow(), 1) << "the rule already there is selected";
        EXPECT_TRUE(host.messageTexts().value(0).endsWith(QStringLiteral("该记录在列表第2行，已为您选中。")));
        // A rule with another account passes and is returned, so the list adds a third row marked
        // 31.
        EXPECT_TRUE(dialog->FAcceptRule(fresh));
        dialog->FDataRecord = fresh;
        return KV_MR_OK;
    });
    screen->tbnAdd->click();
    EXPECT_EQ(Marks(screen), QStringList({"-1", "31", "31"}));
}

TEST_F(RuleList, DuplicateCheckTakesBothSpellingsOfAllCompaniesAsOne)
{
    // A rule for all companies of 0101 in force, as the query answers it (company "ALL").
    RuleRow inForce;
    inForce.luodi_type = "0";
    inForce.vlt_corp_no = "ALL";
    inForce.corp_cn_name = "";
    inForce.tr_code = "ALL";
    inForce.tr_name = "";
    inForce.pay_type = "0";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({inForce});
    ASSERT_NE(screen, nullptr);

    // The same rule as the dialog makes it: company "全部", the rest "全部" too.
    TFallAuditingInfo rule = NewRule(QStringLiteral("全部"));
    // The remaining codes match the queried row. The grid already shows the trade "ALL" as "全部"
    // (see the placeholder test) while the company code stays "ALL", so only the company needs
    // both spellings.
    rule.FallTypeCode = QStringLiteral("0");
    rule.CorpCode = QStringLiteral("全部");
    rule.TradeCode = QStringLiteral("全部");
    rule.TransTypeCode = QStringLiteral("0");
    rule.CurrCode = QStringLiteral("全部");
    // Row 0 is found with "全部" and again with "ALL".
    EXPECT_EQ(screen->FindDuplicateRow(rule), 0);
    rule.CorpCode = QStringLiteral("ALL");
    EXPECT_EQ(screen->FindDuplicateRow(rule), 0);
    // Only those two spellings: any other company code is compared exactly.
    for (const char *other : {"all", "10000001", ""}) {
        SCOPED_TRACE(other);
        // Lower-case "all", a real company code and the empty code all miss.
        rule.CorpCode = QString::fromUtf8(other);
        EXPECT_EQ(screen->FindDuplicateRow(rule), -1);
    }
    rule.CorpCode = QStringLiteral("全部");
    // With the company matching, a different landing organisation gives -1 again.
    rule.FallOrgCode = QStringLiteral("0001");
    EXPECT_EQ(screen->FindDuplicateRow(rule), -1);
}

namespace {
// One mark transition: the row's mark before, the action applied through the screen's button, and
// the mark expected afterwards.
struct MarkCase
{
    const char *name;
    const char *before; // mark of the row
    const char *action; // "edit" or "delete"
    const char *after;  // mark afterwards, or "gone"
};
void PrintTo(const MarkCase &c, std::ostream *os)
{
    *os << c.name;
}
class MarkTransitions : public RuleList, public ::testing::WithParamInterface<MarkCase>
{
};
// Marks: -1 unchanged, 31 added, 32 changed, 33 deleted. An added row stays 31 when edited and
// disappears when deleted. Editing a deleted row turns it into a changed one (32), and deleting a
// deleted row leaves 33.
const MarkCase kMarks[] = {
    {"unchangedEdited", "-1", "edit", "32"}, {"unchangedDeleted", "-1", "delete", "33"},
    {"addedEdited", "31", "edit", "31"},     {"addedDeleted", "31", "delete", "gone"},
    {"changedEdited", "32", "edit", "32"},   {"changedDeleted", "32", "delete", "33"},
    {"deletedEdited", "33", "edit", "32"},   {"deletedDeleted", "33", "delete", "33"},
};
} // namespace

TEST_P(MarkTransitions, FollowTheRowsPendingOperation)
{
    const MarkCase &c = GetParam();
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    // The starting mark is written straight into the grid, then row 0 is selected for the action.
    screen->grdList->SetCell(screen->colControlFlag, 0, QLatin1String(c.before));
    screen->grdList->SelectRow(0);
    // The edit result differs in amount, count and second teller, so its line can be recognised in
    // the file.
    TFallAuditingInfo edited = NewRule();
    edited.Amount = 2500;
    edited.FallCount = 2;
    edited.FallUserCode2 = QStringLiteral("T102");
    ConfirmRule(edited);
    // Yes answers the delete confirmation.
    host.answerQuestions({KV_ID_YES});
    if (QLatin1String(c.action) == QLatin1String("edit"))
        screen->tbnEdit->click();
    else
        screen->tbnDelete->click();
    EXPECT_TRUE(screen->FDataChanged);
    // Deleting an added row leaves the grid empty, with nothing left to check.
    if (QLatin1String(c.after) == QLatin1String("gone")) {
        EXPECT_EQ(screen->grdList->RowCount(), 0);
        return;
    }
    EXPECT_EQ(Marks(screen), QStringList({QLatin1String(c.after)}));
    // The row keeps its line ready as the action left it: the same line the save makes from
    // the cells once nothing is kept.
    EXPECT_FALSE(screen->grdList->RowCache(0).isEmpty());
    // kept is the file written from that cached line.
    const QByteArray kept = SavedFile(screen, QStringLiteral("R1"));
    // Writing a cell, even with its own value, empties the row's cache, so the second save encodes
    // the line from the cells; both files must be equal.
    screen->grdList->SetCell(screen->colAmount, 0, screen->grdList->Cell(screen->colAmount, 0));
    EXPECT_TRUE(screen->grdList->RowCache(0).isEmpty());
    EXPECT_EQ(QString::fromUtf8(kept), QString::fromUtf8(SavedFile(screen, QStringLiteral("R2"))));
    if (QLatin1String(c.action) == QLatin1String("edit")) {
        // An edited row's line carries the dialog's amount 2500 as "2500.00", landing organisation
        // 0101, mode 1, count 2, tellers T103 and T102, and an empty third teller.
        EXPECT_TRUE(kept.contains("|2500.00|0101|1|2|T103|T102||")) << kept.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MarkTransitions, ::testing::ValuesIn(kMarks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuleList, ChangingTakesBackOnlyTheAmountModeCountAndTellers)
{
    // The second row has tenth attribute character "1", so it has no start amount.
    RuleRow noStart;
    noStart.tr_code = "300003";
    noStart.attribute = "0000000001";
    noStart.amt = "0.00";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), noStart});
    ASSERT_NE(screen, nullptr);
    screen->grdList->SelectRow(0);
    TFallAuditingInfo packed;
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *dialog) {
        packed = dialog->FDataRecord;
        // The test expects KvActionKind::New as the dialog kind for this edit.
        EXPECT_EQ(dialog->FActionKind, KvActionKind::New);
        // The dialog returns NewRule, which also differs in scope; only amount, mode, count and
        // tellers are taken back from it.
        dialog->FDataRecord = NewRule(); // a dialog that changed everything
        return KV_MR_OK;
    });
    // Emitting the grid's double-click signal stands in for a real double click.
    Q_EMIT screen->grdList->OnDblClick(); // a double click edits as the Edit button does

    // The dialog receives row 0 packed as a record: dimension "1" with its name, currency "全部",
    // amount 1000000, count 2, and the attribute reduced to its tenth character, "0" here.
    EXPECT_EQ(packed.FallTypeCode, QStringLiteral("1"));
    EXPECT_EQ(packed.FallTypeName, QStringLiteral("企业交易"));
    EXPECT_EQ(packed.TransTypeName, QStringLiteral("跨行转账"));
    EXPECT_EQ(packed.CurrCode, QStringLiteral("全部"));
    EXPECT_DOUBLE_EQ(packed.Amount, 1000000);
    EXPECT_EQ(packed.FallCount, 2);
    EXPECT_EQ(packed.TradeAttribute, QStringLiteral("0"));
    // Row 0 becomes 32 (changed); row 1 is untouched.
    EXPECT_EQ(Marks(screen), QStringList({"32", "-1"}));
    // The account and trade scope stay the row's, although NewRule's account is 310100100002.
    // Amount, mode and first teller come from the dialog, and the second teller, which the dialog
    // left empty, is cleared.
    EXPECT_EQ(Cell(screen, "colAccNo", 0), QStringLiteral("全部")); // scope kept
    EXPECT_EQ(Cell(screen, "colTradeCode", 0), QStringLiteral("300001"));
    EXPECT_EQ(Cell(screen, "colStartAmount", 0), QStringLiteral("1,234,567.50"));
    EXPECT_EQ(Cell(screen, "colActionModeCode", 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(screen, "colUserCode1", 0), QStringLiteral("T103"));
    EXPECT_TRUE(Cell(screen, "colUserCode2", 0).isEmpty());

    // For the row without a start amount the packed attribute is "1", and after OK its start
    // amount stays empty.
    screen->grdList->SelectRow(1);
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *dialog) {
        packed = dialog->FDataRecord;
        return KV_MR_OK;
    });
    screen->tbnEdit->click();
    EXPECT_EQ(packed.TradeAttribute, QStringLiteral("1"));
    EXPECT_TRUE(Cell(screen, "colStartAmount", 1).isEmpty());
}

TEST_F(RuleList, ACompanyUserSeesWhoSetEachRuleAndCannotMarkTheBanksForChangeOrDeletion)
{
    LoginCompanyUser();
    // set_by "1" marks the company's own rule; RuleRow's default is a rule the bank set.
    RuleRow own;
    own.tr_code = "300002";
    own.tr_name = "行内转账";
    own.set_by = "1";
    RuleRow organisation; // the bank's rule for every company of the organisation
    organisation.luodi_type = "0";
    organisation.vlt_corp_no = "ALL";
    organisation.tr_code = "ALL";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), own, organisation});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->colSetByName->Header(), QStringLiteral("设置方"));
    EXPECT_TRUE(screen->colSetByName->Visible());
    // The set-by column is shown to a company user and names the bank's rule "银行" and its own rule
    // "本企业".
    EXPECT_EQ(Cell(screen, "colSetByName", 0), QStringLiteral("银行"));
    EXPECT_EQ(Cell(screen, "colSetByName", 1), QStringLiteral("本企业"));

    // Its own rule marked for deletion first; then every way of touching the bank's rule.
    screen->grdList->SelectRow(1);
    // Yes answers the confirmation for deleting the company's own row 1.
    host.answerQuestions({KV_ID_YES});
    screen->tbnDelete->click();
    host.messages.clear();
    // Counts dialog runs; every attempt below must be refused before the dialog opens.
    int dialogs = 0;
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *) {
        ++dialogs;
        return KV_MR_OK;
    });
    // Rows 0 and 2 are the bank's. Each is tried with Edit, a double click and Delete, which makes
    // 2 × 3 = 6 identical refusals.
    for (int bankRow : {0, 2}) {
        screen->grdList->SelectRow(bankRow);
        screen->tbnEdit->click();
        Q_EMIT screen->grdList->OnDblClick();
        screen->tbnDelete->click();
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(host.messageTexts(), QStringList(6, QStringLiteral("该规则由银行设置，企业不能修改或删除")));
    // Only the company's own row 1 carries a mark.
    EXPECT_EQ(Marks(screen), QStringList({"-1", "33", "-1"}));

    // A rule it adds is its own.
    ConfirmRule(NewRule());
    // The new row 3 is shown as set by the company.
    screen->tbnAdd->click();
    EXPECT_EQ(Cell(screen, "colSetByName", 3), QStringLiteral("本企业"));
}

TEST_F(RuleList, ARuleAnotherBatchIsOnItsWayToChangeIsMarkedAndCannotBeMarkedAgain)
{
    RuleRow waiting;
    // A serial in wait_serial_no means another pending batch already includes this rule.
    waiting.wait_serial_no = "0000000080";
    RuleRow free;
    free.tr_code = "300002";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({waiting, free});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Cell(screen, "colWaitSerialNo", 0), QStringLiteral("0000000080"));
    EXPECT_TRUE(screen->colWaitSerialNo->Visible());
    int dialogs = 0;
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *) {
        ++dialogs;
        return KV_MR_CANCEL;
    });
    // The refusals for row 0 ask no question (only the two refusal texts are recorded), so a Yes
    // is still left for deleting row 1.
    host.answerQuestions({KV_ID_YES, KV_ID_YES});
    screen->grdList->SelectRow(0);
    screen->tbnEdit->click();
    screen->tbnDelete->click();
    // Neither edit nor delete reached the dialog, and both refusals name the waiting batch's
    // serial.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(host.messageTexts(),
              QStringList(2,
                          QStringLiteral("该规则已在待审批的规则批次（流水号0000000080）中，"
                                         "请待该批次审批或撤销后再修改或删除")));
    // A rule with no waiting batch can be marked as usual.
    screen->grdList->SelectRow(1);
    screen->tbnDelete->click();
    EXPECT_EQ(Marks(screen), QStringList({"-1", "33"}));
}

TEST_F(RuleList, AQueryAnswerCutShortIsSaidAboveTheGridWithHowToNarrowIt)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    KvScriptedAnswer cut = RulesAnswer({RuleRow()});
    // total_cnt and truncated in the answer's body drive the label. Here 12000 rules match but one
    // row came back, so the label says only the first 1 is listed and that duplicate checks, print
    // and export cover just that.
    cut.body = {{"total_cnt", "12000"}, {"truncated", "1"}};
    host.queueAnswer(QStringLiteral("100320"), cut);
    screen->tbnQuery->click();
    EXPECT_TRUE(screen->lblTruncated->isVisibleTo(screen));
    EXPECT_EQ(screen->lblTruncated->text(),
              QStringLiteral("符合条件的规则共12000条，只列出前1条；查重、打印和导出也只含列出的规则。"
                             "请增加查询条件（如机构、企业、交易码）缩小范围。"));
    // A complete answer (truncated "0") hides the label again.
    KvScriptedAnswer whole = RulesAnswer({RuleRow()});
    whole.body = {{"total_cnt", "1"}, {"truncated", "0"}};
    host.queueAnswer(QStringLiteral("100320"), whole);
    screen->tbnQuery->click();
    EXPECT_FALSE(screen->lblTruncated->isVisibleTo(screen));
}

TEST_F(RuleList, TheBankSeesTheCompanysOwnRulesAndMayChangeThem)
{
    RuleRow own;
    own.set_by = "1";
    TfrmFallAuditingRoleSetList *screen = ShowQueried({own});
    ASSERT_NE(screen, nullptr);
    // For the bank's user the company-set rule is named "企业", not "本企业", and changing it raises no
    // message and marks the row 32.
    EXPECT_EQ(Cell(screen, "colSetByName", 0), QStringLiteral("企业"));
    screen->grdList->SelectRow(0);
    ConfirmRule(NewRule());
    screen->tbnEdit->click();
    EXPECT_EQ(Marks(screen), QStringList({"32"}));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(RuleList, CancellingTheDialogOrTheDeletionChangesNothing)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    screen->grdList->SelectRow(0);
    // The dialog cancels both the add and the edit, and No answers the delete confirmation.
    DriveDialog([](TfrmFallAuditingRoleSetEdit *) { return KV_MR_CANCEL; });
    screen->tbnAdd->click();
    screen->tbnEdit->click();
    host.answerQuestions({KV_ID_NO});
    screen->tbnDelete->click();
    // Nothing is marked, the screen stays unchanged, and the busy flag is released after each
    // cancelled action.
    EXPECT_EQ(Marks(screen), QStringList({"-1"}));
    EXPECT_FALSE(screen->FDataChanged);
    EXPECT_FALSE(screen->FBusy);
    EXPECT_EQ(host.messages.last().text, QStringLiteral("您确定要删除当前记录吗？"));

    // With no row selected (-1), edit and delete each give their own selection message after the
    // earlier delete question.
    screen->grdList->SelectRow(-1);
    screen->tbnEdit->click();
    screen->tbnDelete->click();
    EXPECT_EQ(host.messageTexts().mid(1), QStringList({"请先选择需要修改的记录！", "请先选择需要删除的记录！"}));
}

TEST_F(RuleList, TheScreenCannotCloseWhileTheDialogIsOpen)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({});
    ASSERT_NE(screen, nullptr);
    bool closed = true;
    // Inside the dialog, closing the screen through its global pointer is refused and returns
    // false; once the dialog returns, the busy flag is cleared again.
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *) {
        closed = frmFallAuditingRoleSetList->close();
        return KV_MR_CANCEL;
    });
    screen->tbnAdd->click();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(screen->FBusy);
}

// ---- the data file --------------------------------------------------------------------------------------

// Rows marked as the screen's actions mark them keep their lines ready; rows marked otherwise
// (a restored batch) or changed after their mark are encoded by the save. Either way the file
// is the same.
class DataFileRows : public RuleList, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DataFileRows, HoldThePendingRowsInGridOrderAndTheGridLosesTheOthers)
{
    // true marks rows with MarkRow, which also stores their lines ready. false writes the mark
    // into the grid as a restored batch does, leaving the save to encode the cells.
    const bool throughScreen = GetParam();
    RuleRow all;
    all.luodi_type = "0";
    all.vlt_corp_no = "ALL";
    all.tr_code = "ALL";
    all.amt = "5000000.00";
    all.auth_mode = "1";
    all.auth_num = "2";
    all.auth_userno1 = all.auth_userno2 = "";
    RuleRow changed;
    changed.tr_code = "300003";
    changed.attribute = "0000000001";
    changed.amt = "0.00";
    RuleRow unchanged;
    unchanged.pay_type = "1";
    // Five queried rows: row 1 will be deleted and row 3 changed, and the three unchanged copies
    // must leave both the file and the grid.
    TfrmFallAuditingRoleSetList *screen = ShowQueried({unchanged, all, unchanged, changed, unchanged});
    ASSERT_NE(screen, nullptr);
    // Marks a row either way, so both paths are checked to give the same file.
    auto mark = [&](int row, int value) {
        if (throughScreen)
            screen->MarkRow(row, value);
        else
            screen->grdList->SetCell(screen->colControlFlag, row, QString::number(value));
    };
    mark(1, KvRowMark::Deleted);
    mark(3, KvRowMark::Changed);
    // The added row is filled cell by cell, as the dialog would leave it.
    const int added = screen->grdList->AddRow();
    mark(added, KvRowMark::Added);
    auto set = [&](const char *column, const QString &value) {
        screen->grdList->SetCell(screen->grdList->ColumnByName(QLatin1String(column)), added, value);
    };
    set("colFallTypeCode", "0");
    set("colOrgCode", "0102");
    set("colCorpCode", "全部"); // the dialog's "all companies" travels as it stands
    set("colAccNo", "全部");
    set("colCurrCode", "全部");
    set("colTradeCode", "全部");
    set("colTransferTypeCode", "0");
    set("colAmount", "1234567.5");
    set("colFallOrganCode", "0101");
    set("colActionModeCode", "2");
    set("colActionCount", "x");
    set("colUserCode1", "T101");

    int fields = 0, records = 0;
    QString name = QStringLiteral("R123");
    QString cause;
    // The save returns 0, turns "R123" into "R123.dat", reports 15 fields and 3 records, and keeps
    // only the marked rows, in grid order.
    ASSERT_EQ(screen->SaveDataToFile(fields, records, name, cause), 0) << cause;
    EXPECT_EQ(name, QStringLiteral("R123.dat"));
    EXPECT_EQ(fields, 15);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(Marks(screen), QStringList({"33", "32", "31"}));
    QFile file(host.tempFolder() + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line starts with the operation: deleted 33 gives "1", changed 32 gives "2", added 31
    // gives "0". Empty account and currency go out as "ALL" and "AL", as do the added row's "全部"
    // account, currency and trade, while its company "全部" stays as it is. Amount "1234567.5"
    // becomes "1234567.50" and count "x" becomes "0".
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QString::fromUtf8(kHeader)
                  + QStringLiteral("1|0|0101|ALL|ALL|AL|ALL|2|5000000.00|0101|1|2||||\r\n"
                                   "2|1|0101|10000001|ALL|AL|300003|2|0.00|0101|2|2|T101|T102||\r\n"
                                   "0|0|0102|全部|ALL|AL|ALL|0|1234567.50|0101|2|0|T101|||\r\n"));
    // The record footer is recounted for the three rows left.
    EXPECT_EQ(screen->colFallType->FooterText(), QStringLiteral("记录数：3"));
}

// Both ways of marking run as separate instances named after the path.
INSTANTIATE_TEST_SUITE_P(Marked, DataFileRows, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "throughTheScreen" : "inTheGrid"; });

// Lines kept in another order than the rows', and a row changed after its mark between two
// kept ones: only lines that follow each other go out as one piece, in row order.
TEST_F(RuleList, KeptLinesGoOutInRowOrderWhateverOrderTheRowsWereMarkedIn)
{
    // Five rows with trade codes 300000 to 300004, so each line in the file can be told apart.
    QList<RuleRow> rules(5);
    for (int i = 0; i < rules.size(); ++i)
        rules[i].tr_code = QStringLiteral("30000%1").arg(i);
    TfrmFallAuditingRoleSetList *screen = ShowQueried(rules);
    ASSERT_NE(screen, nullptr);
    // Rows are marked in the order 3, 4, 0, 1, 2; odd rows become changed (32) and even rows
    // deleted (33).
    for (int row : {3, 4, 0, 1, 2})
        screen->MarkRow(row, row % 2 ? KvRowMark::Changed : KvRowMark::Deleted);
    // Row 1 is changed after its mark, so its cache empties and its line must be encoded from the
    // cells, with amount "2500.00".
    screen->grdList->SetCell(screen->colAmount, 1, QStringLiteral("2500"));
    for (int row : {0, 2, 3, 4})
        EXPECT_FALSE(screen->grdList->RowCache(row).isEmpty()) << row;
    EXPECT_TRUE(screen->grdList->RowCache(1).isEmpty());

    const QByteArray kept = SavedFile(screen, QStringLiteral("R1"));
    // The file lists rows 0 to 4 in order, with op flags 1, 2, 1, 2, 1, whatever order their lines
    // were stored in.
    EXPECT_EQ(QString::fromUtf8(kept),
              QString::fromUtf8(kHeader)
                  + QStringLiteral("1|1|0101|10000001|ALL|AL|300000|2|1000000.00|0101|2|2|T101|T102||\r\n"
                                   "2|1|0101|10000001|ALL|AL|300001|2|2500.00|0101|2|2|T101|T102||\r\n"
                                   "1|1|0101|10000001|ALL|AL|300002|2|1000000.00|0101|2|2|T101|T102||\r\n"
                                   "2|1|0101|10000001|ALL|AL|300003|2|1000000.00|0101|2|2|T101|T102||\r\n"
                                   "1|1|0101|10000001|ALL|AL|300004|2|1000000.00|0101|2|2|T101|T102||\r\n"));
}

TEST_F(RuleList, AllUnchangedRowsWriteTheHeaderAloneAndEmptyTheGrid)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), RuleRow()});
    ASSERT_NE(screen, nullptr);
    // records starts at 7, so the check shows that the save sets it to 0 rather than leaving it.
    int fields = 0, records = 7;
    QString name = QStringLiteral("R1"), cause;
    ASSERT_EQ(screen->SaveDataToFile(fields, records, name, cause), 0);
    EXPECT_EQ(records, 0);
    // With no marked rows the grid is emptied and the file holds the header alone.
    EXPECT_EQ(screen->grdList->RowCount(), 0);
    QFile file(host.tempFolder() + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kHeader);
}

TEST_F(RuleList, AValueThatWouldBreakALineIsRefusedNamingRowAndColumnAndNothingIsSent)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), RuleRow()});
    ASSERT_NE(screen, nullptr);
    // Marks are written straight into the grid, so the save must encode the cells, and it finds
    // the "|" in row 1's account.
    screen->grdList->SetCell(screen->colControlFlag, 0, "32");
    screen->grdList->SetCell(screen->colControlFlag, 1, "33");
    screen->grdList->SetCell(screen->colAccNo, 1, "6222|0001");
    // The changed flag is set by hand because the marks bypassed the screen's actions.
    screen->FDataChanged = true;
    // Yes answers the submission question, which is the first of the two messages.
    host.answerQuestions({KV_ID_YES});
    screen->tbnSubmit->click();

    EXPECT_TRUE(host.requests.isEmpty());
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages.at(1).text, QStringLiteral("生成交易数据文件出错！"));
    // The cause names the row 1-based ("第2行"), the column caption and field, and which characters
    // break a line.
    EXPECT_EQ(host.messages.at(1).cause,
              QStringLiteral("生成交易数据文件出错！\r\n错误原因：第2行“账号”（ACNO）含有“|”、回车或换行，"
                             "无法写入数据文件"));
    // The refused save leaves the changed flag set, so the rows can still be submitted.
    EXPECT_TRUE(screen->FDataChanged);
}

TEST_F(RuleList, AnUnwritableTemporaryFolderGivesTheFileError)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    screen->grdList->SetCell(screen->colControlFlag, 0, "33");
    // A folder where the file should go: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(host.tempFolder() + QStringLiteral("R9.dat")));
    int fields = 0, records = 0;
    QString name = QStringLiteral("R9"), cause;
    // The save returns -1, and the cause begins with the file error heading.
    EXPECT_EQ(screen->SaveDataToFile(fields, records, name, cause), -1);
    EXPECT_TRUE(cause.startsWith(QStringLiteral("生成交易数据文件出错！\r\n错误原因："))) << cause;
}

// ---- submission ------------------------------------------------------------------------------------------

TEST_F(RuleList, SubmissionSendsTheFileWithItsCountsAndQueriesAgain)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), RuleRow()});
    ASSERT_NE(screen, nullptr);
    screen->grdList->SelectRow(1);
    // Three answers in order: confirm the delete, confirm the submit, decline the voucher.
    host.answerQuestions({KV_ID_YES, KV_ID_YES, KV_ID_NO}); // delete, submit, no voucher
    screen->tbnDelete->click();
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    // The submission answers with status "0", and the requery after it returns three rows.
    host.queueAnswer(QStringLiteral("100321"), SubmitAnswer(QStringLiteral("0")));
    host.queueAnswer(QStringLiteral("100320"), RulesAnswer({RuleRow(), RuleRow(), RuleRow()}));
    screen->tbnSubmit->click();

    ASSERT_EQ(host.requests.size(), 2);
    const auto &sent = host.requests.at(0);
    EXPECT_EQ(sent.trCode, QStringLiteral("100321"));
    EXPECT_EQ(sent.fileFlag, QStringLiteral("1"));
    // req_no from the request head also names the data file, so the body and the file name are
    // both checked against it.
    const QString reqNo = sent.headValue(QStringLiteral("req_no"));
    EXPECT_EQ(sent.bodyText(), QStringLiteral("file_name=%1.dat;field_num=15;record_num=2").arg(reqNo));
    EXPECT_EQ(sent.fileName, reqNo + QStringLiteral(".dat"));
    // Three CRLF line ends: the header and the two pending rows.
    EXPECT_EQ(sent.fileData.count("\r\n"), 3);
    EXPECT_TRUE(sent.hasFormData);
    EXPECT_EQ(host.requests.at(1).trCode, QStringLiteral("100320")); // the rules as they now stand
    // After the delete question come the submit question and the success message with serial and
    // state.
    EXPECT_EQ(
        host.messageTexts().mid(1),
        QStringList({"您确定要提交该交易吗？", "落地审批规则设置提交成功！\r\n\r\n流水号：S0009，交易状态：待复核"}));
    // The grid is replaced by the requery's three rows and the changed flag is cleared, while the
    // screen stays open.
    EXPECT_EQ(screen->grdList->RowCount(), 3);
    EXPECT_FALSE(screen->FDataChanged);
    EXPECT_TRUE(screen->isVisible());

    // The screen data that travelled holds only the submitted rows, with their marks.
    EXPECT_TRUE(sent.formXml.contains("<cell col=\"colControlFlag\">33</cell>"));
    // No -1 mark of an unchanged row travels in the screen data.
    EXPECT_FALSE(sent.formXml.contains("<cell col=\"colControlFlag\">-1</cell>"));
}

TEST_F(RuleList, NothingPendingIsNotSubmitted)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    // With no marked row the submission stops with a message, sends nothing and leaves the grid as
    // it was.
    screen->tbnSubmit->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"没有需要提交的数据！"}));
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(screen->grdList->RowCount(), 1);
}

TEST_F(RuleList, AFailedSubmissionKeepsOnlyThePendingRowsAndSendsThemAgainUnderANewNumber)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), RuleRow()});
    ASSERT_NE(screen, nullptr);
    // Row 1 is marked 33 directly; row 0 stays unchanged.
    screen->grdList->SetCell(screen->colControlFlag, 1, "33");
    // The submission is scripted to fail, and its text is shown.
    host.queueFailure(QStringLiteral("100321"), QStringLiteral("规则不存在"), QStringLiteral("第2行"));
    host.answerQuestions({KV_ID_YES, KV_ID_YES});
    screen->tbnSubmit->click();
    EXPECT_EQ(host.messageTexts().last(), QStringLiteral("规则不存在"));
    // The save ran before the failed send, so the unchanged row 0 is gone and only the pending row
    // stays, with its mark.
    EXPECT_EQ(Marks(screen), QStringList({"33"}));

    // Submitting again sends a new request whose file has another name (a new req_no) but the same
    // content.
    screen->tbnSubmit->click();
    ASSERT_GE(host.requests.size(), 2);
    EXPECT_EQ(host.requests.at(1).trCode, QStringLiteral("100321"));
    EXPECT_NE(host.requests.at(0).fileName, host.requests.at(1).fileName);
    EXPECT_EQ(host.requests.at(0).fileData, host.requests.at(1).fileData);
}

TEST_F(RuleList, AfterASubmissionWhoseQueryFailsItsCheckTheSubmittedRowsStay)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    screen->grdList->SetCell(screen->colControlFlag, 0, "33");
    // Choosing the account dimension after the query leaves the requery without a company, so the
    // requery fails its check.
    Choose(screen->cbbFallType, QStringLiteral("2")); // no company chosen after the query
    host.answerQuestions({KV_ID_YES});
    screen->tbnSubmit->click();
    // The submission itself went through. The refused requery leaves the submitted row in the grid
    // with 33, and the changed flag is cleared.
    EXPECT_EQ(host.messageTexts().last(), QStringLiteral("企业不能为空"));
    EXPECT_EQ(Marks(screen), QStringList({"33"}));
    EXPECT_FALSE(screen->FDataChanged);
}

TEST_F(RuleList, StatusNineOffersTheVoucherOfTheSubmittedRows)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow(), RuleRow()});
    ASSERT_NE(screen, nullptr);
    // Row 0 is marked changed with amount "0" to show how an empty start amount prints; row 1 is
    // unchanged and drops out.
    screen->grdList->SetCell(screen->colControlFlag, 0, "32");
    screen->grdList->SetCell(screen->colAmount, 0, "0");
    ConfirmRule(NewRule());
    screen->tbnAdd->click();
    // Status "9" turns the success message into a question offering the voucher, and the second
    // Yes prints it.
    host.queueAnswer(QStringLiteral("100321"), SubmitAnswer(QStringLiteral("9")));
    host.answerQuestions({KV_ID_YES, KV_ID_YES});
    screen->tbnSubmit->click();

    EXPECT_EQ(host.messageTexts().at(1),
              QStringLiteral("落地审批规则设置提交成功，是否打印凭证？\r\n\r\n流水号：S0009，交易状态：交易成功"));
    // One voucher for trade 100321 with the submission's serial and date and no variables.
    ASSERT_EQ(host.vouchers.size(), 1);
    const auto &voucher = host.vouchers.at(0);
    EXPECT_EQ(voucher.serial.TradeCode, QStringLiteral("100321"));
    EXPECT_EQ(voucher.serial.SerialNo, QStringLiteral("S0009"));
    EXPECT_EQ(voucher.serial.TradeDate, QStringLiteral("20240106"));
    EXPECT_TRUE(voucher.variables.isEmpty());
    // What a reader needs, by name: what the batch does to each rule in words, a code only
    // beside its name where both matter (trade, tellers), no internal code columns.
    EXPECT_EQ(voucher.grid.Captions,
              QStringList({"操作", "落地维度", "机构", "企业", "交易", "转账类型", "账号", "户名", "币种",
                           "起始金额(>=)", "落地机构", "操作模式", "操作人数", "操作柜员", "设置方"}));
    // Two rows: the changed one and the added one.
    ASSERT_EQ(voucher.grid.Rows.size(), 2);
    // Looks up a cell by caption, so the checks do not depend on column positions.
    const auto cell = [&voucher](int row, const char *caption) {
        return voucher.grid.Rows.at(row).value(voucher.grid.Captions.indexOf(QString::fromUtf8(caption)));
    };
    // The operation prints as a word ("修改", "新增") instead of the mark.
    EXPECT_EQ(cell(0, "操作"), QStringLiteral("修改"));
    EXPECT_EQ(cell(1, "操作"), QStringLiteral("新增"));
    EXPECT_EQ(cell(0, "交易"), QStringLiteral("300001 对外支付"));
    EXPECT_EQ(cell(0, "机构"), QStringLiteral("上海分行营业部"));
    // Tellers print as code and name, joined with "、".
    EXPECT_EQ(cell(0, "操作柜员"), QStringLiteral("T101 郑柜员、T102 钱柜员"));
    EXPECT_TRUE(cell(0, "起始金额(>=)").isEmpty()); // 0 prints empty
    EXPECT_EQ(cell(1, "起始金额(>=)"), QStringLiteral("1,234,567.50"));
    // No row may hold a mark code or the other listed code, and internalNamesPrinted must stay
    // empty.
    for (const QStringList &row : voucher.grid.Rows) {
        for (const char *code : {"31", "32", "33", "0000000000000000"})
            EXPECT_FALSE(row.contains(QLatin1String(code))) << code;
    }
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
}

TEST_F(RuleList, ChangeStepSubmitsTheEarlierTransactionFirstAndCloses)
{
    // Stored screen data: the dimension combo at index 2 with value "1", and one added row.
    StoreScreenData(QByteArrayLiteral(
        "<form name=\"frmFallAuditingRoleSetList\">"
        "<control name=\"cbbFallType\" kind=\"combo\"><index>2</index><value>1</value><text>企业交易</text></control>"
        "<control name=\"grdList\" kind=\"grid\">"
        "<row><cell col=\"colControlFlag\">31</cell><cell col=\"colFallTypeCode\">1</cell>"
        "<cell col=\"colOrgCode\">0101</cell><cell col=\"colCorpCode\">10000001</cell>"
        "<cell col=\"colTradeCode\">300001</cell><cell col=\"colTransferTypeCode\">2</cell>"
        "<cell col=\"colAccNo\">全部</cell><cell col=\"colCurrCode\">全部</cell>"
        "<cell col=\"colAmount\">100</cell><cell col=\"colStartAmount\">100.00</cell>"
        "<cell col=\"colFallOrganCode\">0101</cell><cell col=\"colActionModeCode\">1</cell>"
        "<cell col=\"colActionCount\">1</cell></row>"
        "</control></form>"));
    // 100321E restores the batch: the query flag counts as set, the row keeps 31, and nothing is
    // yet changed.
    QPointer<TfrmFallAuditingRoleSetList> screen = Show(QStringLiteral("100321E"));
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen->FQueryFlag, QStringLiteral("1"));
    EXPECT_EQ(Marks(screen), QStringList({"31"}));
    EXPECT_FALSE(screen->FDataChanged);
    // The dimension rules apply again to the restored dimension.
    EXPECT_FALSE(screen->edtTradeCode2->isHidden());
    // The company dimension is applied again: the trade list is shown and the company is back to
    // its all text.
    EXPECT_EQ(screen->edtCorpName->text(), QStringLiteral("所有企业"));

    // Adding needs no query: the restored batch counts as one.
    TFallAuditingInfo rule = NewRule();
    ConfirmRule(rule);
    // Adding works without a query and appends a second 31 row.
    screen->tbnAdd->click();
    ASSERT_EQ(Marks(screen), QStringList({"31", "31"}));

    host.queueAnswer(QStringLiteral("100321"), SubmitAnswer(QStringLiteral("0")));
    // One Yes confirms the submit.
    host.answerQuestions({KV_ID_YES});
    screen->tbnSubmit->click();
    Settle();
    ASSERT_EQ(host.requests.size(), 1);
    const QString reqNo = host.requests.at(0).headValue(QStringLiteral("req_no"));
    EXPECT_EQ(host.requests.at(0).trCode, QStringLiteral("100321"));
    // The body first names the earlier transaction from the stored serial (serial, date, flow and
    // order numbers), then the file name, 15 fields and 2 records.
    EXPECT_EQ(host.requests.at(0).bodyText(),
              QStringLiteral("org_serial_no=S0001;org_tr_acdt=20240105;flow_no=0001;order_no=0;"
                             "order_subno=1;file_name=%1.dat;field_num=15;record_num=2")
                  .arg(reqNo));
    // The restored row is encoded from its cells with op "0" and amount "100.00".
    EXPECT_TRUE(host.requests.at(0).fileData.contains("\r\n0|1|0101|10000001|ALL|AL|300001|2|100.00|0101|1|1|"));
    // After a successful submit in this step the screen closes itself and the QPointer turns null.
    EXPECT_TRUE(screen.isNull());
}

namespace {
// One stored-batch step: the function code opened, the toolbar button that carries the step out,
// and the step name expected in the serial call.
struct StepCase
{
    const char *code;
    const char *button; // the button that submits
    const char *step;
};
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.code;
}
class StoredBatchSteps : public RuleList, public ::testing::WithParamInterface<StepCase>
{
};
} // namespace

TEST_P(StoredBatchSteps, ShowTheBatchLockedAndSendOnlyTheSerial)
{
    const StepCase &c = GetParam();
    // A stored batch with one deleted row in the account dimension.
    StoreScreenData(
        QByteArrayLiteral("<form name=\"frmFallAuditingRoleSetList\">"
                          "<control name=\"cbbFallType\" kind=\"combo\"><index>3</index><value>2</value></control>"
                          "<control name=\"grdList\" kind=\"grid\">"
                          "<row><cell col=\"colControlFlag\">33</cell><cell col=\"colAccNo\">310100100001</cell></row>"
                          "</control></form>"));
    QPointer<TfrmFallAuditingRoleSetList> screen = Show(QLatin1String(c.code));
    ASSERT_FALSE(screen.isNull());
    // The batch is shown locked: the dimension is read-only, the finders and clear buttons are
    // off, and query and add are hidden, while the list fields follow the account dimension.
    EXPECT_EQ(Marks(screen), QStringList({"33"}));
    EXPECT_FALSE(screen->edtAccNo2->isHidden());
    EXPECT_FALSE(screen->edtTradeCode2->isHidden());
    EXPECT_FALSE(screen->edtCorpName->AltBtnEnabled());
    EXPECT_FALSE(screen->edtOrganName->ButtonEnabled());
    EXPECT_TRUE(screen->cbbFallType->ReadOnly());
    EXPECT_FALSE(screen->tbnQuery->isVisible());
    EXPECT_FALSE(screen->tbnAdd->isVisible());
    // A double click opens no dialog.
    Q_EMIT screen->grdList->OnDblClick();
    EXPECT_EQ(host.modalRuns, 0);

    host.answerQuestions({KV_ID_YES});
    // Start-up has already read the stored transaction; the step must add no request beyond that.
    const qsizetype atStart = host.requests.size(); // start-up reads the stored transaction
    // findChild finds the step's button by object name.
    screen->findChild<QToolButton *>(QLatin1String(c.button))->click();
    Settle();
    EXPECT_EQ(host.requests.size(), atStart); // no file, no request of its own
    // The step goes through one serial call with the step name, kind Send and the stored serial
    // S0001, and then the screen closes.
    ASSERT_EQ(host.serialCalls.size(), 1);
    EXPECT_EQ(host.serialCalls.at(0).step, QLatin1String(c.step));
    EXPECT_EQ(host.serialCalls.at(0).kind, KvActionKind::Send);
    EXPECT_EQ(host.serialCalls.at(0).serial.SerialNo, QStringLiteral("S0001"));
    EXPECT_TRUE(screen.isNull());
}

// One instance per step code.
INSTANTIATE_TEST_SUITE_P(Steps, StoredBatchSteps,
                         ::testing::Values(StepCase{"100321S", "tbnSubmit", "send"},
                                           StepCase{"100322", "tbnCheck", "check"},
                                           StepCase{"100323", "tbnAuditing", "approve"},
                                           StepCase{"100321U", "tbnUndo", "undo"}),
                         [](const auto &info) { return std::string(info.param.code); });

// A checker is shown the batch's pending rows; what takes effect is the data file the server
// keeps with it. Where the two are not the same rules, the check names the difference and is
// not offered.
TEST_F(RuleList, ACheckedBatchIsTheDataFileItShows)
{
    // The screen data shows one row marked 33 in dimension "2", with account 310100100001 and
    // amount "0.00".
    StoreScreenData(
        QByteArrayLiteral("<form name=\"frmFallAuditingRoleSetList\"><control name=\"grdList\" kind=\"grid\">"
                          "<row><cell col=\"colControlFlag\">33</cell><cell col=\"colFallTypeCode\">2</cell>"
                          "<cell col=\"colAccNo\">310100100001</cell><cell col=\"colAmount\">0.00</cell></row>"
                          "</control></form>"));
    // The server file's header carries no leading bytes.
    const QByteArray header = "OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                              "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|\r\n";
    // Each case is a data-file body with its record count and the refusal expected, which is empty
    // when the two agree.
    const struct
    {
        const char *what;
        QByteArray lines;
        int records;
        QString refusal;
    } cases[] = {
        {"the rows shown", "1|2|||310100100001||||0.00|||0||||\r\n", 1, {}},
        {"an addition shown as a deletion", "0|2|||310100100001||||0.00|||0||||\r\n", 1,
         QStringLiteral("界面数据与交易数据不一致：第1条待提交规则的操作\r\nOP_FLAG：界面为“1”，交易为“0”")},
        {"a line more", "1|2|||310100100001||||0.00|||0||||\r\n1|2|||310100100002||||0.00|||0||||\r\n", 2,
         QStringLiteral("界面数据与交易数据不一致：数据文件第3行\r\n界面为“（无）”，"
                        "交易为“1|2|||310100100002||||0.00|||0|||”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KvScriptedAnswer stored;
        // 900013 answers where the batch's file lies and its counts; the host serves the file
        // itself under the company's folder.
        stored.body = {{"tr_code", "100321"}, {"corp_code", serial.CorpCode}};
        stored.fields = {"name", "value"};
        stored.rows = {{"file_name", "B0001.dat"}, {"field_num", "15"}, {"record_num", QString::number(c.records)}};
        host.queueAnswer(QStringLiteral("900013"), stored);
        host.serverFiles.insert(serial.CorpCode + QStringLiteral("/B0001.dat"), header + c.lines);
        host.messages.clear();
        QPointer<TfrmFallAuditingRoleSetList> screen = Show(QStringLiteral("100322"));
        ASSERT_FALSE(screen.isNull());
        Settle();
        // The check button is offered only when the two agree, and the refusal is the only
        // message.
        EXPECT_EQ(screen->tbnCheck->isVisibleTo(screen), c.refusal.isEmpty());
        EXPECT_EQ(host.messageTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        // The screen is deleted before the next case, so each case opens fresh.
        delete screen.data();
    }
    // The data file is read without being kept in the temporary folder.
    EXPECT_FALSE(QFile::exists(host.tempFolder() + QStringLiteral("B0001.dat"))); // read, not kept
}

TEST_F(RuleList, TheStepsOfABatchShowEachRuleInForceBesideItsChange)
{
    // A change (600,000.00 / by count 2) of the rule in force (1,000,000.00 / two named
    // tellers), a deletion and an addition.
    StoreScreenData(
        QByteArrayLiteral("<form name=\"frmFallAuditingRoleSetList\"><control name=\"grdList\" kind=\"grid\">"
                          "<row><cell col=\"colControlFlag\">32</cell><cell col=\"colFallTypeCode\">1</cell>"
                          "<cell col=\"colOrgCode\">0101</cell><cell col=\"colCorpCode\">10000001</cell>"
                          "<cell col=\"colAccNo\">全部</cell><cell col=\"colCurrCode\">全部</cell>"
                          "<cell col=\"colTradeCode\">300001</cell><cell col=\"colTransferTypeCode\">2</cell>"
                          "<cell col=\"colAmount\">600000.00</cell><cell col=\"colStartAmount\">600,000.00</cell>"
                          "<cell col=\"colFallOrganCode\">0101</cell><cell col=\"colActionModeCode\">1</cell>"
                          "<cell col=\"colActionModeName\">按人数</cell><cell col=\"colActionCount\">2</cell></row>"
                          "<row><cell col=\"colControlFlag\">33</cell><cell col=\"colFallTypeCode\">0</cell>"
                          "<cell col=\"colOrgCode\">0201</cell><cell col=\"colCorpCode\">ALL</cell>"
                          "<cell col=\"colAccNo\">全部</cell><cell col=\"colCurrCode\">全部</cell>"
                          "<cell col=\"colTradeCode\">全部</cell><cell col=\"colTransferTypeCode\">0</cell>"
                          "<cell col=\"colAmount\">10000000.00</cell><cell col=\"colStartAmount\">10,000,000.00</cell>"
                          "<cell col=\"colFallOrganCode\">0201</cell>"
                          "<cell col=\"colActionModeCode\">1</cell><cell col=\"colActionCount\">1</cell></row>"
                          "<row><cell col=\"colControlFlag\">31</cell><cell col=\"colFallTypeCode\">1</cell>"
                          "<cell col=\"colOrgCode\">0101</cell><cell col=\"colCorpCode\">10000001</cell>"
                          "<cell col=\"colAccNo\">全部</cell><cell col=\"colCurrCode\">全部</cell>"
                          "<cell col=\"colTradeCode\">300002</cell><cell col=\"colTransferTypeCode\">0</cell>"
                          "<cell col=\"colAmount\">100.00</cell><cell col=\"colStartAmount\">100.00</cell>"
                          "<cell col=\"colFallOrganCode\">0101</cell>"
                          "<cell col=\"colActionModeCode\">1</cell><cell col=\"colActionModeName\">按人数</cell>"
                          "<cell col=\"colActionCount\">1</cell></row>"
                          "</control></form>"));
    // 900013 names the batch's file, whose three lines match the three stored rows.
    KvScriptedAnswer stored;
    stored.body = {{"tr_code", "100321"}, {"corp_code", serial.CorpCode}};
    stored.fields = {"name", "value"};
    stored.rows = {{"file_name", "B0002.dat"}, {"field_num", "15"}, {"record_num", "3"}};
    host.serverFiles.insert(serial.CorpCode + QStringLiteral("/B0002.dat"),
                            "OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                            "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|\r\n"
                            "2|1|0101|10000001|ALL|AL|300001|2|600000.00|0101|1|2||||\r\n"
                            "1|0|0201|ALL|ALL|AL|ALL|0|10000000.00|0201|1|1||||\r\n"
                            "0|1|0101|10000001|ALL|AL|300002|0|100.00|0101|1|1||||\r\n");
    // The rule in force that the batch deletes, as the 100320 answer returns it: the all-companies
    // rule of organisation 0201 with empty tellers.
    RuleRow deleted;
    deleted.luodi_type = "0";
    deleted.org_code = "0201";
    deleted.vlt_corp_no = "ALL";
    deleted.tr_code = "ALL";
    deleted.pay_type = "0";
    deleted.amt = "10000000.00";
    deleted.luodi_orgcode = "0201";
    deleted.auth_mode = "1";
    deleted.auth_num = "1";
    deleted.auth_userno1 = deleted.auth_username1 = deleted.auth_userno2 = deleted.auth_username2 = "";

    // Two ways the in-force rules are read: a successful 100320 answer, or a failure that fills
    // every row with "无法读取（通讯失败）".
    struct Case
    {
        const char *what;
        bool fails;
        QStringList shown;
    } cases[] = {
        {"read",
         false,
         {"起始金额1,000,000.00、指定柜员、操作人数2、柜员郑柜员/钱柜员", "起始金额10,000,000.00、按人数、操作人数1",
          "无（本次新增）"}},
        {"not read", true, QStringList(3, QStringLiteral("无法读取（通讯失败）"))},
    };
    // The row marked 32 pairs with RuleRow's default and is described by amount, mode, count and
    // teller names. The deleted row pairs with the 0201 rule, and the added row has nothing in
    // force.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.queueAnswer(QStringLiteral("900013"), stored);
        if (c.fails)
            host.queueFailure(QStringLiteral("100320"), QStringLiteral("通讯失败"), QString());
        else
            host.queueAnswer(QStringLiteral("100320"), RulesAnswer({RuleRow(), deleted}));
        host.requests.clear();
        host.messages.clear();
        QPointer<TfrmFallAuditingRoleSetList> screen = Show(QStringLiteral("100322"));
        ASSERT_FALSE(screen.isNull());
        EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join('|').toStdString();
        EXPECT_TRUE(screen->colInForce->Visible());
        QStringList shown, changes;
        for (int row = 0; row < screen->grdList->RowCount(); ++row) {
            shown << Cell(screen, "colInForce", row);
            changes << Cell(screen, "colChange", row);
        }
        EXPECT_EQ(shown, c.shown);
        // colChange describes the batch's side in the same words, with "删除" for the deletion.
        EXPECT_EQ(changes,
                  QStringList({"起始金额600,000.00、按人数、操作人数2", "删除", "起始金额100.00、按人数、操作人数1"}));
        EXPECT_EQ(Marks(screen), QStringList({"32", "33", "31"}));
        // The in-force lookup is a 100320 request that carries the batch's serial and date instead
        // of query conditions.
        const auto asked = std::find_if(host.requests.begin(), host.requests.end(),
                                        [](const auto &r) { return r.trCode == QLatin1String("100320"); });
        ASSERT_NE(asked, host.requests.end());
        EXPECT_EQ(Body(*asked), QStringLiteral("serial_no=%1;tr_acdt=%2").arg(serial.SerialNo, serial.TradeDate));
        delete screen.data();
    }
}

TEST_F(RuleList, ABatchThatCannotBeRestoredIsReported)
{
    // With the host's server files cleared the restore fails, and one error message is raised; its
    // text is not fixed here.
    host.serverFiles.clear();
    Show(QStringLiteral("100322"));
    Settle();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).kind, KvScriptedHost::Message::Error);
    EXPECT_FALSE(host.messages.at(0).text.isEmpty());
}

TEST_F(RuleList, PrintOnlyViewPrintsTheStoredBatchWithoutShowingAScreen)
{
    StoreScreenData(
        QByteArrayLiteral("<form name=\"frmFallAuditingRoleSetList\"><control name=\"grdList\" kind=\"grid\">"
                          "<row><cell col=\"colControlFlag\">31</cell><cell col=\"colAmount\">50</cell></row>"
                          "<row><cell col=\"colControlFlag\">33</cell></row>"
                          "</control></form>"));
    // PrintFlag "1" together with status "9" opens the view as print-only.
    serial.PrintFlag = QStringLiteral("1");
    serial.Stat = QStringLiteral("9");
    // Open returns -1 and no screen is docked or kept; the voucher is printed from the two stored
    // rows.
    EXPECT_EQ(Open(QStringLiteral("100321V")), -1);
    Settle();
    EXPECT_TRUE(host.dockedScreens.isEmpty());
    EXPECT_TRUE(frmFallAuditingRoleSetList.isNull());
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join('|');
    ASSERT_EQ(host.vouchers.size(), 1);
    EXPECT_EQ(host.vouchers.at(0).serial.TradeCode, QStringLiteral("100321"));
    EXPECT_EQ(host.vouchers.at(0).serial.PrintFlag, QStringLiteral("1"));
    EXPECT_EQ(host.vouchers.at(0).serial.SerialNo, QStringLiteral("S0001"));
    EXPECT_EQ(host.vouchers.at(0).grid.Rows.size(), 2);

    // A failing voucher raises the view's own heading, with the host's two texts joined by CRLF as
    // the cause.
    host.failVoucher = qMakePair(QStringLiteral("打印机未就绪"), QStringLiteral("无打印机"));
    EXPECT_EQ(Open(QStringLiteral("100321V")), -1);
    Settle();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("加载落地审批规则设置凭证打印窗体出错！"));
    EXPECT_EQ(host.messages.at(0).cause, QStringLiteral("打印机未就绪\r\n无打印机"));
}

TEST_F(RuleList, ViewWithoutThePrintFlagShowsTheBatchAndHidesTheVoucher)
{
    StoreScreenData(QByteArrayLiteral("<form name=\"frmFallAuditingRoleSetList\"/>"));
    serial.Stat = QStringLiteral("9");
    // Without the print flag the view is a screen, its voucher button is hidden and nothing
    // prints.
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321V"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->tbnVoucher->isVisible());
    EXPECT_TRUE(host.vouchers.isEmpty());
}

// ---- print, export, columns, close --------------------------------------------------------------------------

TEST_F(RuleList, PrintedListNamesTheVisibleConditionsOnly)
{
    TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
    ASSERT_NE(screen, nullptr);
    // Printing with no rows is refused.
    screen->tbnPrint->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"没有记录需要打印，请先进行查询！"}));
    EXPECT_TRUE(host.reports.isEmpty());

    // A company user in the account dimension queries one row and prints it.
    LoginCompanyUser();
    screen = Show(QStringLiteral("100321"));
    host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    Choose(screen->cbbFallType, QStringLiteral("2"));
    host.queueAnswer(QStringLiteral("100320"), RulesAnswer({RuleRow()}));
    screen->tbnQuery->click();
    screen->tbnPrint->click();
    // The report carries module name and function code. Its variables follow the condition fields
    // visible in this dimension, in screen order, with the hidden free-text twins left out.
    ASSERT_EQ(host.reports.size(), 1);
    const auto &report = host.reports.at(0);
    EXPECT_EQ(report.info.ModuleName, QStringLiteral("企业落地规则信息表"));
    EXPECT_EQ(report.info.FuncCode, QStringLiteral("100321"));
    QStringList names, captions, values;
    for (const TRepVariable &v : report.variables) {
        names << v.Name;
        captions << v.Caption;
        values << v.Value;
    }
    EXPECT_EQ(
        names,
        QStringList({"FallType", "OrganName", "CorpName", "AccNo2", "CurrType", "AccName", "TradeCode2", "TradeName"}));
    // Printed under the captions the screen shows.
    EXPECT_EQ(captions.mid(0, 3), QStringList({"落地维度", "机构", "企业"}));
    // The first three values are the dimension's name and the user's organisation and company
    // texts.
    EXPECT_EQ(values.mid(0, 3), QStringList({"企业账户", "上海分行营业部", "华东贸易有限公司"}));
    EXPECT_EQ(host.internalNamesPrinted(), QStringList());
    EXPECT_EQ(report.grid.Rows.size(), 1);
    // mode and formType are both 1 here.
    EXPECT_EQ(report.mode, 1);
    EXPECT_EQ(report.formType, 1);
}

TEST_F(RuleList, ExportAndColumnSettingsUseTheGridAndItsKey)
{
    TfrmFallAuditingRoleSetList *screen = ShowQueried({RuleRow()});
    ASSERT_NE(screen, nullptr);
    // The export names the grid and leaves out never-shown code columns such as colFallTypeCode.
    screen->tbnExport->click();
    ASSERT_EQ(host.exports.size(), 1);
    EXPECT_EQ(host.exports.at(0).GridName, QStringLiteral("grdList"));
    EXPECT_FALSE(host.exports.at(0).ColumnNames.contains("colFallTypeCode")); // never shown

    // A failing export shows its first text as the message.
    host.failExport = qMakePair(QStringLiteral("导出数据出错！"), QStringLiteral("磁盘已满"));
    screen->tbnExport->click();
    EXPECT_EQ(host.messageTexts(), QStringList({"导出数据出错！"}));

    // The column editor is scripted to make colAmount visible and return 0.
    host.columnEditor = [](KvColumnSettings &settings) {
        for (KvColumnSetting &s : settings) {
            if (s.Name == QLatin1String("colAmount"))
                s.Visible = true;
        }
        return 0;
    };
    // The display button opens the column settings as a dialog under the shared grid key. The
    // choice makes colAmount shown, and code columns such as colCorpCode are not offered.
    screen->tbnDisplay->click();
    ASSERT_FALSE(host.columnCalls.isEmpty());
    EXPECT_EQ(host.columnCalls.last().key, QStringLiteral("KvFormFallAuditingRoleSetList"));
    EXPECT_TRUE(host.columnCalls.last().dialog);
    EXPECT_TRUE(screen->colAmount->Shown());
    QStringList offered;
    for (const KvColumnSetting &s : host.columnCalls.last().offered)
        offered << s.Name;
    EXPECT_FALSE(offered.contains("colCorpCode"));
    EXPECT_TRUE(offered.contains("colAmount"));
}

namespace {
// One answer to the close question, and whether the screen ends up closed.
struct CloseCase
{
    const char *name;
    int answer;
    bool closes;
};
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}
class CloseWithChanges : public RuleList, public ::testing::WithParamInterface<CloseCase>
{
};
} // namespace

TEST_P(CloseWithChanges, AsksToSubmit)
{
    const CloseCase &c = GetParam();
    QPointer<TfrmFallAuditingRoleSetList> screen = ShowQueried({RuleRow()});
    ASSERT_FALSE(screen.isNull());
    screen->grdList->SelectRow(0);
    // Yes confirms deleting the only row; c.answer then answers the close question.
    host.answerQuestions({KV_ID_YES, c.answer});
    screen->tbnDelete->click();
    // A submission answer is queued for the Yes case; the other cases leave it unused.
    host.queueAnswer(QStringLiteral("100321"), SubmitAnswer(QStringLiteral("0")));
    screen->tbnClose->click();
    Settle();
    EXPECT_EQ(host.messageTexts().at(1), QStringLiteral("数据已经改变，是否提交？"));
    // Yes submits and closes, No closes without submitting, and Cancel keeps the screen open.
    EXPECT_EQ(screen.isNull(), c.closes);
    const bool submitted = c.answer == KV_ID_YES;
    // Yes sends exactly one request, the submission, with no requery after it.
    EXPECT_EQ(host.requests.size(), submitted ? 1 : 0); // and no query after it
}

// One instance per answer, named after it.
INSTANTIATE_TEST_SUITE_P(Answers, CloseWithChanges,
                         ::testing::Values(CloseCase{"yes", KV_ID_YES, true}, CloseCase{"no", KV_ID_NO, true},
                                           CloseCase{"third", KV_ID_CANCEL, false}),
                         [](const auto &info) { return std::string(info.param.name); });
