// The rule edit dialog as a user drives it: start-up per kind, the landing dimension's field
// rules, the lookup chain from company to tellers, the trade and operation mode rules, the
// nineteen checks before OK, and the record in and out.
#include "RuleTestSupport.h"

#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QPushButton>
#include <QTest>

using namespace RuleTest;

namespace {
// Fixture that drives the rule edit dialog through the scripted host. Each test queues one answer
// per lookup, in the order the dialog sends them, and then reads the requests the host recorded.
class RuleEdit : public RuleFixture
{
protected:
    // Runs the dialog on `rule` in `kind`: shown (start-up runs), then `act`; the result of the
    // loader. `act` presses OK or leaves the dialog to be cancelled.
    int Run(TFallAuditingInfo &rule, TActionKind kind, const std::function<void(TfrmFallAuditingRoleSetEdit *)> &act)
    {
        // The window is made active so that focusWidget checks see real focus. Settle lets the
        // start-up lookups finish before `act` runs. Returning KV_MR_NONE leaves the modal result
        // to whatever `act` does.
        DriveDialog([act](TfrmFallAuditingRoleSetEdit *dialog) {
            dialog->show();
            QApplication::setActiveWindow(dialog);
            Settle();
            act(dialog);
            return KV_MR_NONE;
        });
        // The tests expect 0 when OK is accepted and the record is written back. They expect -1
        // when the dialog is cancelled or never shown.
        return LoadFallAuditingRoleSetEdit(rule, kind);
    }

    // Collects the trCode of every recorded request in the order sent. Tests compare whole lists,
    // so one extra or missing lookup fails them. Clearing host.requests first narrows the list to
    // what one action triggers.
    QStringList TradeCodes() const
    {
        QStringList codes;
        for (const auto &request : host.requests)
            codes << request.trCode;
        return codes;
    }

    const KvScriptedHost::Request *LastRequest(const QString &trCode) const
    {
        // Walks backwards so that the most recent request with that code is returned. Gives null
        // when the code was never sent.
        for (qsizetype i = host.requests.size() - 1; i >= 0; --i) {
            if (host.requests.at(i).trCode == trCode)
                return &host.requests.at(i);
        }
        return nullptr;
    }

    // A company user's rule on an account, filled as far as the tellers of the landing
    // organisation: dimension "2", trade 300001, account 310100100001 in its first currency.
    void FillAccountRule(TfrmFallAuditingRoleSetEdit *d)
    {
        // Both answers are queued first because picking the account sends the 100331 lookup and
        // picking the landing organisation sends 100332, in that order.
        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
        // Choosing dimension "2" sends the trade and account lookups again. Callers must queue
        // them with QueueAccountLookups before calling this.
        Choose(d->cbbFallType, QStringLiteral("2"));
        Pick(d->edtTradeCode, QStringLiteral("300001"));
        Pick(d->edtAccNo, QStringLiteral("310100100001"));
        Pick(d->edtFallOrgName, QStringLiteral("0101"));
    }

    // Queues 100333 then 200032, the pair sent at start-up for a company user in dimension "2" and
    // again each time "2" is chosen. That is why tests call it once before Run and once inside the
    // dialog.
    void QueueAccountLookups()
    {
        host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
        host.queueAnswer(QStringLiteral("200032"), AccountsAnswer());
    }
};

// A rule in force as the list packs it for a change.
TFallAuditingInfo RuleInForce()
{
    // Mode "2" with tellers in slots 1 and 2 and slot 3 empty, so a count of 2 matches the named
    // tellers. The change tests show the amount from NewRule as 1,234,567.50.
    TFallAuditingInfo r = NewRule(QStringLiteral("310100100001"));
    r.CurrCode = QStringLiteral("14");
    r.CurrName = QStringLiteral("美元");
    r.FallModeCode = QStringLiteral("2");
    r.FallModeName = QStringLiteral("指定柜员");
    r.FallCount = 2;
    r.FallUserCode1 = QStringLiteral("T102");
    r.FallUserName1 = QStringLiteral("钱柜员");
    r.FallUserCode2 = QStringLiteral("T103");
    r.FallUserName2 = QStringLiteral("陈柜员");
    return r;
}
} // namespace

// ---- start-up and the landing dimension ----------------------------------------------------------

TEST_F(RuleEdit, CompanyUserStartsWithItsFirstDimensionAppliedAtOnce)
{
    LoginCompanyUser();
    // The queue order matches the start-up order checked below: trades first, then landing
    // organisations.
    host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
    host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
    TFallAuditingInfo rule;
    QString caption;
    QStringList dimensions;
    Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        caption = d->windowTitle();
        dimensions = d->cbbFallType->Values();
        // A company user starts on dimension "1" with its own company filled in. The company
        // lookup button is disabled, so the company cannot be changed.
        EXPECT_EQ(d->cbbFallType->Value(), QStringLiteral("1"));
        EXPECT_EQ(d->edtCorpName->text(), QStringLiteral("华东贸易有限公司"));
        EXPECT_FALSE(d->edtCorpName->AltBtnEnabled());
        EXPECT_EQ(d->edtTradeCode->Codes(), QStringList({"全部", "300001", "300003", "300011"}));
        // The trade list is loaded with the "全部" entry first, but nothing is selected until the
        // user picks.
        EXPECT_EQ(d->edtTradeCode->GetItemIndex(), -1);
        EXPECT_EQ(d->edtAccNo->GetCode(), QStringLiteral("全部"));
        EXPECT_FALSE(d->edtAccNo->isEnabled());
        EXPECT_EQ(d->edtFallOrgName->Texts(), QStringList({"上海分行营业部", "总行营业部"}));
        EXPECT_EQ(d->focusWidget(), d->cbbFallType);
        EXPECT_EQ(d->HelpKeyword(), QStringLiteral("FallAuditingRoleSet"));
    });
    EXPECT_EQ(caption, QStringLiteral("落地审批流程规则 - 新增"));
    EXPECT_EQ(dimensions, QStringList({"1", "2"}));
    EXPECT_EQ(TradeCodes(), QStringList({"100333", "100331"}));
    // The second request is the landing organisation lookup. luodi_type carries the dimension and
    // org_code the company's organisation. Account and currency are "全部" because dimension "1" has
    // neither.
    EXPECT_EQ(host.requests.at(1).bodyText(),
              QStringLiteral("luodi_type=1;org_code=0101;vlt_corp_no=10000001;acno=全部;cur_code=全部"));
    // The last wait indicator text shows that the landing organisation load ran under its own wait
    // message.
    EXPECT_EQ(host.waitCalls.last().text, QStringLiteral("正在加载落地机构列表, 请稍候..."));
    // On failure the shown messages are printed joined by '|'.
    EXPECT_TRUE(host.messages.isEmpty()) << host.messageTexts().join('|');
}

TEST_F(RuleEdit, OrganisationDimensionFixesTheScopeAndLoadsTheLandingOrganisations)
{
    // No login call, so this is the platform user. Its first dimension "0" sends only the landing
    // organisation lookup at start-up.
    host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
    TFallAuditingInfo rule;
    const int result = Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        // ASSERT rather than EXPECT, because every later check assumes dimension "0".
        ASSERT_EQ(d->cbbFallType->Value(), QStringLiteral("0")); // a platform user's first
        EXPECT_EQ(d->edtOrganName->Code(), QStringLiteral("0001"));
        EXPECT_TRUE(d->edtOrganName->AltBtnEnabled());
        EXPECT_TRUE(d->edtOrganName->requiredMarker());
        EXPECT_EQ(d->edtCorpName->Code(), QStringLiteral("全部"));
        EXPECT_EQ(d->edtCorpName->text(), QStringLiteral("所有企业"));
        EXPECT_FALSE(d->edtCorpName->AltBtnEnabled());
        for (TKvCodeSelect *edit : {d->edtTradeCode, d->edtAccNo}) {
            EXPECT_EQ(edit->GetCode(), QStringLiteral("全部"));
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_FALSE(edit->requiredMarker());
        }
        EXPECT_EQ(d->cbbCurrType->Items(), QStringList({"全部"}));
        EXPECT_FALSE(d->cbbCurrType->isEnabled());
        EXPECT_EQ(d->edtAccName->text(), QStringLiteral("全部"));
        EXPECT_EQ(d->cbbTransferType->Value(), QStringLiteral("0"));
        EXPECT_FALSE(d->cbbTransferType->isEnabled());
        EXPECT_TRUE(d->edtStartAmount->isEnabled());
        EXPECT_EQ(d->edtFallOrgName->Count(), 2);

        // Another organisation: its landing organisations, nothing else.
        host.organChoices = {KvOrganSelection{"0102", "上海分行浦东支行"}};
        // Requests are cleared after queueing, so TradeCodes sees only what the organisation
        // lookup button triggers: one 100331 for the new organisation 0102.
        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        host.requests.clear();
        d->edtOrganName->clickAltBtn();
        EXPECT_EQ(TradeCodes(), QStringList({"100331"}));
        EXPECT_EQ(host.requests.at(0).bodyText(),
                  QStringLiteral("luodi_type=0;org_code=0102;vlt_corp_no=全部;acno=全部;cur_code=全部"));

        // Picking the landing organisation sends the teller lookup, so its answer must be queued
        // first.
        host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
        Pick(d->edtFallOrgName, QStringLiteral("0101"));
        // Mode "1" with a count of 1 and no teller picked passes every check. That is why
        // FallUserCode1 comes back empty.
        Choose(d->cbbActionMode, QStringLiteral("1"));
        d->edtActionCount->setText(QStringLiteral("1"));
        // The start amount is enabled in dimension "0", so the typed value is taken back into the
        // record.
        d->edtStartAmount->setValue(5000000);
        d->btnSave->click();
    });
    ASSERT_EQ(result, 0) << host.messageTexts().join('|').toStdString();
    EXPECT_EQ(rule.CorpCode, QStringLiteral("全部"));
    EXPECT_EQ(rule.CorpName, QStringLiteral("所有企业"));
    EXPECT_EQ(rule.TradeCode, QStringLiteral("全部"));
    EXPECT_EQ(rule.AccNo, QStringLiteral("全部"));
    EXPECT_EQ(rule.CurrCode, QStringLiteral("全部"));
    EXPECT_EQ(rule.TradeAttribute, QStringLiteral("0"));
    EXPECT_EQ(rule.TransTypeCode, QStringLiteral("0"));
    EXPECT_EQ(rule.OrganCode, QStringLiteral("0102"));
    EXPECT_EQ(rule.FallOrgCode, QStringLiteral("0101"));
    EXPECT_EQ(rule.FallCount, 1);
    EXPECT_TRUE(rule.FallUserCode1.isEmpty());
    EXPECT_DOUBLE_EQ(rule.Amount, 5000000);
}

TEST_F(RuleEdit, CompanyDimensionNeedsACompanyAndTheTradeDecidesTransferTypeAndStartAmount)
{
    TFallAuditingInfo rule;
    const int result = Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        // Start-up in dimension "0" has already sent its landing organisation lookup. Clearing the
        // requests lets the next checks prove that choosing "1" sends nothing.
        host.requests.clear(); // the landing organisations of the first dimension, "0"
        Choose(d->cbbFallType, QStringLiteral("1"));
        EXPECT_TRUE(d->edtCorpName->text().isEmpty());
        EXPECT_TRUE(d->edtCorpName->AltBtnEnabled());
        EXPECT_EQ(d->edtTradeCode->Codes(), QStringList({"全部"})); // no company, no request
        EXPECT_EQ(d->edtFallOrgName->Count(), 0);
        EXPECT_TRUE(host.requests.isEmpty());
        // With no company, OK stops at the company check and puts the focus on the company field.
        d->btnSave->click();
        EXPECT_EQ(host.messageTexts(), QStringList({"企业不能为空"}));
        EXPECT_EQ(d->focusWidget(), d->edtCorpName);

        // The company lookup button returns this choice. Taking it also sets the organisation to
        // the company's own, 0101.
        host.corpChoices = {KvCorpSelection{"10000001", "华东贸易有限公司", "0101", "上海分行营业部", ""}};
        host.queueAnswer(QStringLiteral("100333"), TradesAnswer());
        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        d->edtCorpName->clickAltBtn();
        EXPECT_EQ(d->edtOrganName->Code(), QStringLiteral("0101"));
        // Dimension "1" loads trades and landing organisations but never the account list
        // (200032).
        EXPECT_EQ(TradeCodes(), QStringList({"100333", "100331"})); // no accounts outside "2"
        // The trade attributes run parallel to the three trades. 300003 carries "1", and picking
        // it resets the transfer type to "0" and clears and disables the start amount, as the next
        // steps show.
        EXPECT_EQ(d->edtTradeAttribute->Texts(), QStringList({"0", "1", "0"}));

        Pick(d->edtTradeCode, QStringLiteral("300001"));
        EXPECT_TRUE(d->cbbTransferType->isEnabled());
        // A transfer type and an amount are set first so that the reset caused by picking 300003
        // is visible.
        Choose(d->cbbTransferType, QStringLiteral("2"));
        d->edtStartAmount->setValue(100);
        Pick(d->edtTradeCode, QStringLiteral("300003"));
        EXPECT_EQ(d->cbbTransferType->Value(), QStringLiteral("0"));
        EXPECT_FALSE(d->cbbTransferType->isEnabled());
        EXPECT_FALSE(d->edtStartAmount->isEnabled());
        EXPECT_DOUBLE_EQ(d->edtStartAmount->Value(), 0);
        EXPECT_FALSE(d->edtStartAmount->requiredMarker());

        host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
        Pick(d->edtFallOrgName, QStringLiteral("0101"));
        // In mode "2" a single teller in slot 1 gives a count of 1, and the name is taken from the
        // teller list.
        Choose(d->cbbActionMode, QStringLiteral("2"));
        Pick(d->edtUserCode1, QStringLiteral("T103"));
        // The earlier company message is cleared so that the final ASSERT reports only messages
        // from this OK.
        host.messages.clear();
        d->btnSave->click();
    });
    ASSERT_EQ(result, 0) << host.messageTexts().join('|').toStdString();
    EXPECT_EQ(rule.TradeCode, QStringLiteral("300003"));
    EXPECT_EQ(rule.TradeName, QStringLiteral("跨行汇款"));
    EXPECT_EQ(rule.TradeAttribute, QStringLiteral("1"));
    EXPECT_EQ(rule.TransTypeCode, QStringLiteral("0"));
    EXPECT_EQ(rule.TransTypeName, QStringLiteral("不区分"));
    EXPECT_EQ(rule.FallModeCode, QStringLiteral("2"));
    EXPECT_EQ(rule.FallCount, 1);
    EXPECT_EQ(rule.FallUserCode1, QStringLiteral("T103"));
    EXPECT_EQ(rule.FallUserName1, QStringLiteral("陈柜员"));
}

TEST_F(RuleEdit, AccountDimensionChainsCompanyAccountCurrencyLandingOrganisationAndTellers)
{
    LoginCompanyUser();
    QueueAccountLookups();
    TFallAuditingInfo rule;
    const int result = Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        host.requests.clear();
        // Start-up has used the first pair of answers. Choosing "2" again sends both lookups, so a
        // second pair is queued.
        QueueAccountLookups();
        Choose(d->cbbFallType, QStringLiteral("2"));
        EXPECT_EQ(TradeCodes(), QStringList({"100333", "200032"})); // no account yet: no landing list
        // Trades without a start amount are not offered for rules on an account.
        EXPECT_EQ(d->edtTradeCode->Codes(), QStringList({"全部", "300001", "300011"}));
        // The account list holds 310100100001 twice. Picking it later offers two currencies, so
        // the list has one entry per account and currency.
        EXPECT_EQ(d->edtAccNo->Codes(), QStringList({"310100100001", "310100100001", "310100100002"}));
        EXPECT_EQ(d->edtAccNo->GetItemIndex(), -1);
        EXPECT_EQ(d->cbbCurrType->Items(), QStringList({"全部"}));
        EXPECT_TRUE(d->cbbCurrType->isEnabled());
        // The memo keeps the raw account rows, starting with their header line.
        EXPECT_EQ(d->mmoListData->Lines().first(), QStringLiteral("acno|cur_code|acname|"));

        Pick(d->edtTradeCode, QStringLiteral("300011"));
        // Trade 300011 has attribute "0", yet in this dimension the amount stays enabled whatever
        // the trade.
        EXPECT_TRUE(d->edtStartAmount->isEnabled()); // always, for rules on an account

        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        // Picking the account fills the currency list, selects the first currency "01", sets the
        // account name and reloads the landing organisations for that account and currency.
        Pick(d->edtAccNo, QStringLiteral("310100100001"));
        EXPECT_EQ(d->cbbCurrType->Items(), QStringList({"人民币", "美元"}));
        EXPECT_EQ(d->cbbCurrType->Value(), QStringLiteral("01"));
        EXPECT_EQ(d->edtAccName->text(), QStringLiteral("华东贸易有限公司"));
        EXPECT_EQ(LastRequest("100331")->bodyText(),
                  QStringLiteral("luodi_type=2;org_code=0101;vlt_corp_no=10000001;acno=310100100001;"
                                 "cur_code=01"));

        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        // A new currency changes the account name and sends the landing lookup again. The last 11
        // characters of its body are exactly "cur_code=14".
        Choose(d->cbbCurrType, QStringLiteral("14"));
        EXPECT_EQ(d->edtAccName->text(), QStringLiteral("华东贸易有限公司美元户"));
        EXPECT_EQ(LastRequest("100331")->bodyText().right(11), QStringLiteral("cur_code=14"));

        host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
        Pick(d->edtFallOrgName, QStringLiteral("0101"));
        EXPECT_EQ(LastRequest("100332")->bodyText(), QStringLiteral("org_code=0101"));
        // All three teller slots receive the same list from one lookup.
        for (int teller = 1; teller <= 3; ++teller)
            EXPECT_EQ(d->UserCode(teller)->Codes(), QStringList({"T101", "T102", "T103"}));

        Choose(d->cbbActionMode, QStringLiteral("2"));
        // Slots 1 and 3 are named and slot 2 is left empty. The count follows the named tellers,
        // 2, but OK then stops on the rule that teller 3 needs teller 2.
        Pick(d->edtUserCode1, QStringLiteral("T101"));
        Pick(d->edtUserCode3, QStringLiteral("T103"));
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("2"));
        EXPECT_EQ(d->edtUserName3->text(), QStringLiteral("陈柜员"));
        d->btnSave->click();
        EXPECT_EQ(host.messageTexts(), QStringList({"请先选择柜员代码2！"})); // check 18
        EXPECT_EQ(d->focusWidget(), d->edtUserCode2);
        Pick(d->edtUserCode2, QStringLiteral("T102"));
        // Filling slot 2 raises the count to 3.
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("3"));
        d->edtStartAmount->setValue(50000);
        d->btnSave->click();
    });
    ASSERT_EQ(result, 0) << host.messageTexts().join('|').toStdString();
    // The record is compared whole. Names such as the tellers' are filled from the loaded lists,
    // not typed.
    TFallAuditingInfo expected;
    expected.FallTypeCode = "2";
    expected.FallTypeName = "企业账户";
    expected.OrganCode = "0101";
    expected.OrganName = "上海分行营业部";
    expected.CorpCode = "10000001";
    expected.CorpName = "华东贸易有限公司";
    expected.TradeCode = "300011";
    expected.TradeName = "批量代扣";
    expected.TradeAttribute = "0";
    expected.TransTypeCode = "0";
    expected.TransTypeName = "不区分";
    expected.AccNo = "310100100001";
    expected.CurrCode = "14";
    expected.CurrName = "美元";
    expected.AccName = "华东贸易有限公司美元户";
    expected.Amount = 50000;
    expected.FallOrgCode = "0101";
    expected.FallOrgName = "上海分行营业部";
    expected.FallModeCode = "2";
    expected.FallModeName = "指定柜员";
    expected.FallCount = 3;
    expected.FallUserCode1 = "T101";
    expected.FallUserName1 = "郑柜员";
    expected.FallUserCode2 = "T102";
    expected.FallUserName2 = "钱柜员";
    expected.FallUserCode3 = "T103";
    expected.FallUserName3 = "陈柜员";
    EXPECT_TRUE(rule == expected);
}

TEST_F(RuleEdit, ClearingTheLandingOrganisationEmptiesTheTellersAndTheirCount)
{
    LoginCompanyUser();
    QueueAccountLookups();
    TFallAuditingInfo rule;
    Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        QueueAccountLookups();
        FillAccountRule(d);
        Choose(d->cbbActionMode, QStringLiteral("2"));
        Pick(d->edtUserCode1, QStringLiteral("T101"));
        ASSERT_EQ(d->edtActionCount->text(), QStringLiteral("1"));
        // setText alone runs no handler. Emitting OnExit is what makes the dialog act on a text
        // that matches no landing organisation.
        d->edtFallOrgName->setText(QStringLiteral("不存在的机构")); // matches no item
        Q_EMIT d->edtFallOrgName->OnExit();
        for (int teller = 1; teller <= 3; ++teller) {
            EXPECT_EQ(d->UserCode(teller)->Count(), 0);
            EXPECT_TRUE(d->UserName(teller)->text().isEmpty());
        }
        EXPECT_TRUE(d->edtActionCount->text().isEmpty());
    });
}

// ---- operation mode and tellers ---------------------------------------------------------------------

TEST_F(RuleEdit, OperatorCountOpensAsManyTellersAndNamedTellersSetTheCount)
{
    LoginCompanyUser();
    QueueAccountLookups();
    TFallAuditingInfo rule;
    Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        QueueAccountLookups();
        FillAccountRule(d);
        // Mode "1" opens the count for typing and marks it required.
        Choose(d->cbbActionMode, QStringLiteral("1"));
        EXPECT_TRUE(d->edtActionCount->isEnabled());
        EXPECT_TRUE(d->edtActionCount->requiredMarker());
        // Each count text maps to which teller slots stay open. Anything outside 1 to 3, including
        // non-numbers and empty text, closes all three.
        const struct
        {
            const char *count;
            bool open[3];
        } cases[] = {{"1", {true, false, false}},  {"2", {true, true, false}},   {"3", {true, true, true}},
                     {"0", {false, false, false}}, {"4", {false, false, false}}, {"x", {false, false, false}},
                     {"", {false, false, false}}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.count);
            // Every case starts from all three slots open and picked, so the closing is seen from
            // a full state. The "%1" argument yields T101, T102 and T103.
            d->edtActionCount->setText(QStringLiteral("3"));
            for (int teller = 1; teller <= 3; ++teller)
                Pick(d->UserCode(teller), QStringLiteral("T10%1").arg(teller));
            // Unlike the landing organisation, the count acts on setText with no OnExit.
            d->edtActionCount->setText(QLatin1String(c.count));
            for (int teller = 1; teller <= 3; ++teller) {
                EXPECT_EQ(d->UserCode(teller)->isEnabled(), c.open[teller - 1]) << teller;
                EXPECT_EQ(d->UserCode(teller)->GetItemIndex() >= 0, c.open[teller - 1]) << teller;
                EXPECT_EQ(d->UserName(teller)->text().isEmpty(), !c.open[teller - 1]) << teller;
                // A closed slot loses its selection and name but keeps its list, so reopening
                // needs no new lookup.
                EXPECT_EQ(d->UserCode(teller)->Count(), 3); // the lists stay
            }
        }

        // Mode "2": the count follows the named tellers, mode "1" to "2" recounts them.
        d->edtActionCount->setText(QStringLiteral("3"));
        Pick(d->edtUserCode1, QStringLiteral("T101"));
        Pick(d->edtUserCode3, QStringLiteral("T103"));
        // Going from mode "1" to "2" disables the count and recounts the named tellers, here 2.
        Choose(d->cbbActionMode, QStringLiteral("2"));
        EXPECT_FALSE(d->edtActionCount->isEnabled());
        EXPECT_TRUE(d->edtUserCode1->requiredMarker());
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("2"));
        // Clearing slot 3 and leaving it drops the count to 1 and clears that slot's name.
        d->edtUserCode3->setText(QString());
        Q_EMIT d->edtUserCode3->OnExit();
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("1"));
        EXPECT_TRUE(d->edtUserName3->text().isEmpty());
    });
}

// ---- the checks before OK ------------------------------------------------------------------------------

namespace {
// One OK check: `spoil` breaks a single field of a valid rule, `message` is the only text OK may
// show, and `focus` is the objectName that must get the focus.
struct CheckCase
{
    const char *name;
    std::function<void(TfrmFallAuditingRoleSetEdit *)> spoil;
    const char *message;
    const char *focus;
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}
class Checks : public RuleEdit, public ::testing::WithParamInterface<CheckCase>
{
};

// Tellers by index without their handlers, in mode "1" with every teller open.
void tellers(TfrmFallAuditingRoleSetEdit *d, int t1, int t2, int t3)
{
    // Index 0, 1 and 2 are T101, T102 and T103 in the teller list. Mode "1" with count 3 keeps
    // every slot open, so the teller rules are reached.
    d->cbbActionMode->selectByValue(QStringLiteral("1"));
    d->edtActionCount->setText(QStringLiteral("3"));
    d->edtUserCode1->SetItemIndex(t1);
    d->edtUserCode2->SetItemIndex(t2);
    d->edtUserCode3->SetItemIndex(t3);
}

// Cases listed in the order OK runs its checks. The numeric prefix keeps that order in the test
// names. Two pairs share a number because they hit the same check with the same message.
const CheckCase kChecks[] = {
    {"01dimension", [](auto *d) { d->cbbFallType->setItemIndex(-1); }, "请先选择落地维度", "cbbFallType"},
    {"02organisation", [](auto *d) { d->edtOrganName->setText(" "); }, "机构不能为空", "edtOrganName"},
    {"03company", [](auto *d) { d->edtCorpName->setText(""); }, "企业不能为空", "edtCorpName"},
    {"04trade", [](auto *d) { d->edtTradeCode->SetItemIndex(-1); }, "请先选择交易码", "edtTradeCode"},
    {"05transferType", [](auto *d) { d->cbbTransferType->setItemIndex(-1); }, "请先选择转账类型", "cbbTransferType"},
    {"06account", [](auto *d) { d->edtAccNo->SetItemIndex(-1); }, "请先选择账号", "edtAccNo"},
    {"07currency", [](auto *d) { d->cbbCurrType->setItemIndex(-1); }, "请先选择币种", "cbbCurrType"},
    {"08startAmount", [](auto *d) { d->edtStartAmount->setValue(-1); }, "起始金额不能小于零", "edtStartAmount"},
    {"09landingOrganisation", [](auto *d) { d->edtFallOrgName->SetItemIndex(-1); }, "请先选择落地机构",
     "edtFallOrgName"},
    {"10mode", [](auto *d) { d->cbbActionMode->setItemIndex(-1); }, "请先选择操作模式", "cbbActionMode"},
    {"11countEmpty", [](auto *d) { d->edtActionCount->setText(" "); }, "操作人数不能为空！", "edtActionCount"},
    {"12countZero", [](auto *d) { d->edtActionCount->setText("0"); }, "操作人数必须大于零！", "edtActionCount"},
    {"12countLetter", [](auto *d) { d->edtActionCount->setText("a"); }, "操作人数必须大于零！", "edtActionCount"},
    {"13countTooHigh", [](auto *d) { d->edtActionCount->setText("4"); }, "操作人数不能大于3！", "edtActionCount"},
    {"14namedWithoutTeller1",
     [](auto *d) {
         // Mode "2" requires teller 1 even though mode "1" would not.
         d->cbbActionMode->selectByValue("2");
         d->edtUserCode1->SetItemIndex(-1);
     },
     "请先选择柜员代码1！", "edtUserCode1"},
    {"15teller2WithoutTeller1", [](auto *d) { tellers(d, -1, 1, -1); }, "请先选择柜员代码1！", "edtUserCode1"},
    {"16teller2SameAsTeller1", [](auto *d) { tellers(d, 1, 1, -1); }, "柜员代码2与柜员代码1不能相同！", "edtUserCode2"},
    {"17teller3WithoutTeller1", [](auto *d) { tellers(d, -1, -1, 2); }, "请先选择柜员代码1！", "edtUserCode1"},
    {"18teller3WithoutTeller2", [](auto *d) { tellers(d, 0, -1, 2); }, "请先选择柜员代码2！", "edtUserCode2"},
    {"19teller3SameAsTeller1", [](auto *d) { tellers(d, 0, 1, 0); }, "柜员代码3与柜员代码2或柜员代码1不能相同！",
     "edtUserCode3"},
    {"19teller3SameAsTeller2", [](auto *d) { tellers(d, 0, 1, 1); }, "柜员代码3与柜员代码2或柜员代码1不能相同！",
     "edtUserCode3"},
};
} // namespace

TEST_P(Checks, StopOKWithTheirMessageAndFocus)
{
    const CheckCase &c = GetParam();
    LoginCompanyUser();
    QueueAccountLookups();
    TFallAuditingInfo rule;
    const TFallAuditingInfo before = rule;
    const int result = Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        QueueAccountLookups();
        FillAccountRule(d);
        Choose(d->cbbActionMode, QStringLiteral("1"));
        d->edtActionCount->setText(QStringLiteral("1"));
        Pick(d->edtUserCode1, QStringLiteral("T101"));
        // The rule must pass before it is spoiled, so each failure comes from `spoil` alone.
        ASSERT_TRUE(d->CheckData()) << host.messageTexts().join('|').toStdString(); // a valid rule

        c.spoil(d);
        d->btnSave->click();
        // Exactly one message: OK stops at the first failed check.
        EXPECT_EQ(host.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
        ASSERT_NE(d->focusWidget(), nullptr);
        EXPECT_EQ(d->focusWidget()->objectName(), QLatin1String(c.focus));
    });
    // A refused OK leaves the dialog open, so only the later cancel ends it and the record stays
    // untouched.
    EXPECT_EQ(result, -1); // the dialog stays open until cancelled
    EXPECT_TRUE(rule == before);
}

// Each instance is named after its case name, which uses only letters and digits as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(InOrder, Checks, ::testing::ValuesIn(kChecks),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- change and view ----------------------------------------------------------------------------------------

TEST_F(RuleEdit, ChangeShowsTheRuleLoadsItsTellersAndTakesBackOnlyWhatMayChange)
{
    // Opening a rule in force sends only the teller lookup for its landing organisation.
    host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
    TFallAuditingInfo rule = RuleInForce();
    const TFallAuditingInfo before = rule;
    // KvActionKind::New opens the change form, as its title shows.
    const int result = Run(rule, KvActionKind::New, [&](TfrmFallAuditingRoleSetEdit *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("落地审批流程规则 - 修改"));
        EXPECT_EQ(d->focusWidget(), d->cbbActionMode);
        EXPECT_EQ(d->cbbFallType->Value(), QStringLiteral("2"));
        EXPECT_TRUE(d->cbbFallType->ReadOnly());
        EXPECT_FALSE(d->edtCorpName->AltBtnEnabled());
        EXPECT_EQ(d->edtTradeCode->text(), QStringLiteral("300001"));
        // In a change the account field shows the currency's name beside it, and the currency list
        // holds only the stored currency.
        EXPECT_EQ(d->edtAccNo->Texts(), QStringList({"美元"})); // the currency's name beside it
        EXPECT_EQ(d->cbbCurrType->Items(), QStringList({"美元"}));
        EXPECT_EQ(d->edtStartAmount->text(), QStringLiteral("1,234,567.50"));
        EXPECT_FALSE(d->edtStartAmount->isReadOnly());
        EXPECT_TRUE(d->edtStartAmount->requiredMarker());
        EXPECT_TRUE(d->edtFallOrgName->isReadOnly());
        EXPECT_EQ(d->edtFallOrgName->text(), QStringLiteral("上海分行营业部"));
        EXPECT_EQ(d->edtUserCode1->Codes(), QStringList({"T101", "T102", "T103"}));
        // Slot 1 shows the stored first teller, T102, chosen from the freshly loaded list.
        EXPECT_EQ(d->edtUserCode1->text(), QStringLiteral("T102"));
        EXPECT_EQ(d->edtUserName2->text(), QStringLiteral("陈柜员"));
        EXPECT_TRUE(d->edtUserCode3->text().isEmpty());
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("2"));
        EXPECT_EQ(LastRequest("100332")->bodyText(), QStringLiteral("org_code=0101"));

        // Switching to mode "1" with a count of 1 closes slot 2. The record therefore loses teller
        // 2 while everything not editable stays as it was.
        Choose(d->cbbActionMode, QStringLiteral("1"));
        d->edtActionCount->setText(QStringLiteral("1"));
        d->edtStartAmount->setValue(800);
        d->btnSave->click();
    });
    ASSERT_EQ(result, 0) << host.messageTexts().join('|').toStdString();
    TFallAuditingInfo expected = before;
    expected.Amount = 800;
    expected.FallModeCode = "1";
    expected.FallModeName = "按人数";
    expected.FallCount = 1;
    expected.FallUserCode2.clear(); // closed by the count of 1
    expected.FallUserName2.clear();
    EXPECT_TRUE(rule == expected);
}

TEST_F(RuleEdit, ChangeOfARuleWithoutStartAmountKeepsItReadOnly)
{
    host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
    TFallAuditingInfo rule = RuleInForce();
    // Attribute "1" with amount 0: in a change the amount is read-only and not required.
    rule.TradeAttribute = QStringLiteral("1");
    rule.Amount = 0;
    Run(rule, KvActionKind::New, [&](TfrmFallAuditingRoleSetEdit *d) {
        EXPECT_TRUE(d->edtStartAmount->isReadOnly());
        EXPECT_FALSE(d->edtStartAmount->requiredMarker());
    });
}

TEST_F(RuleEdit, ChangeWhoseTellersCannotBeLoadedReportsBothTexts)
{
    // A failed teller lookup stops the change before the user can act. Both its own text and the
    // parse error are shown, and the loader returns -1.
    host.queueFailure(QStringLiteral("100332"), QStringLiteral("落地机构不存在"), QStringLiteral("0101"));
    TFallAuditingInfo rule = RuleInForce();
    const TFallAuditingInfo before = rule;
    EXPECT_EQ(Run(rule, KvActionKind::New, [](TfrmFallAuditingRoleSetEdit *) {}), -1);
    EXPECT_EQ(host.messageTexts(), QStringList({"落地机构不存在", "解析记录信息出错！"}));
    EXPECT_TRUE(rule == before);
}

TEST_F(RuleEdit, ViewShowsTheRuleAsStoredAndAsksNothing)
{
    TFallAuditingInfo rule = RuleInForce();
    // View sends no lookup. Each teller list holds just the stored code, and slot 3 holds a single
    // empty entry.
    const int result = Run(rule, KvActionKind::View, [&](TfrmFallAuditingRoleSetEdit *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("落地审批流程规则 - 查看"));
        EXPECT_EQ(d->edtUserCode1->Codes(), QStringList({"T102"}));
        EXPECT_EQ(d->edtUserCode3->Codes(), QStringList({""}));
        EXPECT_EQ(d->edtUserName2->text(), QStringLiteral("陈柜员"));
        EXPECT_EQ(d->edtActionCount->text(), QStringLiteral("2")); // empty tellers do not count
        EXPECT_TRUE(d->cbbActionMode->ReadOnly());
        EXPECT_TRUE(d->edtUserCode1->isReadOnly());
        // OK in view returns 0 but writes nothing back.
        d->btnSave->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_TRUE(rule == RuleInForce());
}

TEST_F(RuleEdit, AStartAmountThatIsNotAcceptedIsRefusedNamingItNeverReplaced)
{
    // Typed into a change of a rule in force (1,234,567.50): OK says what is wrong, the focus
    // goes to the amount, the text stays as typed and nothing goes back to the list.
    struct Case
    {
        const char *typed;
        const char *message;
    } cases[] = {
        {"99999999999999", "起始金额不能大于9,999,999,999,999.99！"},
        {"1e", "起始金额不是有效的数字！"},
        {"12.345", "起始金额最多2位小数！"},
        {"-1", "起始金额不能小于零"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case runs a fresh dialog, so the messages are cleared and the teller answer is
        // queued again.
        host.messages.clear();
        host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
        TFallAuditingInfo rule = RuleInForce();
        const int result = Run(rule, KvActionKind::New, [&](TfrmFallAuditingRoleSetEdit *d) {
            // Focusing and selecting all makes the typed keys replace the formatted 1,234,567.50.
            d->edtStartAmount->setFocus();
            d->edtStartAmount->selectAll();
            QTest::keyClicks(d->edtStartAmount, QString::fromUtf8(c.typed));
            d->btnSave->click();
            EXPECT_EQ(host.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
            EXPECT_EQ(d->focusWidget(), d->edtStartAmount);
            EXPECT_EQ(d->edtStartAmount->text(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        });
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(rule == RuleInForce());
    }
}

TEST_F(RuleEdit, ARuleTheCallerRefusesKeepsTheDialogOpenWithWhatWasTyped)
{
    host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
    TFallAuditingInfo rule = RuleInForce();
    QList<double> asked;
    // DriveDialog is used directly because this test goes through EditFallAuditingRule, not the
    // plain loader.
    DriveDialog([&](TfrmFallAuditingRoleSetEdit *d) {
        d->show();
        Settle();
        d->edtStartAmount->setValue(800);
        // The first OK offers 800, which the callback refuses (800 ≤ 850). The dialog stays open
        // with "800.00" as formatted.
        d->btnSave->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edtStartAmount->text(), QStringLiteral("800.00"));
        d->edtStartAmount->setValue(900);
        d->btnSave->click();
        return KV_MR_NONE;
    });
    // The callback sees each candidate record before it is accepted. Returning false keeps the
    // dialog open, and only the accepted 900 reaches `rule`.
    const int result = EditFallAuditingRule(rule, KvActionKind::New, [&](const TFallAuditingInfo &r) {
        asked << r.Amount;
        return r.Amount > 850;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked, QList<double>({800, 900}));
    EXPECT_DOUBLE_EQ(rule.Amount, 900);
}

TEST_F(RuleEdit, EscCancelsTheDialog)
{
    host.queueAnswer(QStringLiteral("100332"), TellersAnswer());
    TFallAuditingInfo rule = RuleInForce();
    const int result = Run(rule, KvActionKind::New, [&](TfrmFallAuditingRoleSetEdit *d) {
        d->edtActionCount->setFocus();
        QTest::keyClicks(d->edtActionCount, QStringLiteral("3"));
        // Esc sets the cancel result, and the typed count is discarded.
        QTest::keyClick(d->edtActionCount, Qt::Key_Escape);
        EXPECT_EQ(d->ModalResult(), KV_MR_CANCEL);
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(rule == RuleInForce());
}

TEST_F(RuleEdit, AnEmptyLandingOrganisationListSaysWhyAndWhatToPick)
{
    // The platform's own organisation (总行营业部) has no landing organisation at or above it.
    host.queueAnswer(QStringLiteral("100331"), Rows({"org_code", "org_name"}, {}));
    TFallAuditingInfo rule;
    Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        ASSERT_EQ(d->cbbFallType->Value(), QStringLiteral("0"));
        const QString why = QStringLiteral("“总行营业部”及其上级机构都不是落地机构，请先选择设有落地机构的分行或支行");
        EXPECT_EQ(d->edtFallOrgName->placeholderText(), why);
        Choose(d->cbbActionMode, QStringLiteral("1"));
        d->edtActionCount->setText(QStringLiteral("1"));
        d->btnSave->click();
        // OK names the missing landing organisation and adds the placeholder's reason in brackets.
        EXPECT_EQ(host.messageTexts().last(), QStringLiteral("请先选择落地机构（%1）").arg(why));

        // A company not chosen yet: the company comes first.
        Choose(d->cbbFallType, QStringLiteral("1"));
        EXPECT_EQ(d->edtFallOrgName->placeholderText(), QStringLiteral("落地机构随企业所属机构列出，请先选择企业"));

        // Once there are landing organisations, nothing is said.
        host.queueAnswer(QStringLiteral("100331"), Rows({"org_code", "org_name"}, {}));
        Choose(d->cbbFallType, QStringLiteral("0"));
        host.organChoices = {KvOrganSelection{"0102", "上海分行浦东支行"}};
        host.queueAnswer(QStringLiteral("100331"), LandingOrgansAnswer());
        d->edtOrganName->clickAltBtn();
        // Once the new organisation has landing organisations, the placeholder is cleared.
        EXPECT_EQ(d->edtFallOrgName->Count(), 2);
        EXPECT_TRUE(d->edtFallOrgName->placeholderText().isEmpty());
    });
}

// ---- lookups --------------------------------------------------------------------------------------------------

TEST_F(RuleEdit, LookupsSayWhatIsMissingAndNameTheirOwnFaults)
{
    TFallAuditingInfo rule;
    Run(rule, KvActionKind::Add, [&](TfrmFallAuditingRoleSetEdit *d) {
        QString text, cause;
        // Without a landing organisation the teller lookup refuses at once with text and no cause,
        // and sends nothing.
        EXPECT_EQ(d->QueryUser(text, cause), -1);
        EXPECT_EQ(text, QStringLiteral("请先选择落地机构！"));
        EXPECT_TRUE(cause.isEmpty());

        // A landing organisation lookup without a currency cannot say which one.
        d->cbbCurrType->setItemIndex(-1);
        // With no currency selected the landing lookup cannot build its request. It returns -1
        // with both a text and a cause.
        EXPECT_EQ(d->LoadFallOrgan(text, cause), -1);
        EXPECT_EQ(text, QStringLiteral("加载落地机构列表出错！"));
        EXPECT_FALSE(cause.isEmpty());

        // A thrown lookup is reported with its own text and the thrown text as cause. The trade
        // list falls back to "全部", and the wait depth returns to 0.
        host.queueThrow(QStringLiteral("100333"), QStringLiteral("网络中断"));
        d->edtCorpName->setCode(QStringLiteral("10000001"));
        EXPECT_EQ(d->QueryTradeCode(text, cause), -1);
        EXPECT_EQ(text, QStringLiteral("查询交易码信息出错！"));
        EXPECT_EQ(cause, QStringLiteral("网络中断"));
        EXPECT_EQ(d->edtTradeCode->Codes(), QStringList({"全部"}));
        EXPECT_EQ(host.waitDepth, 0);
    });
}
