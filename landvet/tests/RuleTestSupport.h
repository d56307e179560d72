/*
 * Builds the scripted host that the rule-list tests run against: a fixture that fills the code
 * dictionaries, names the module, logs in a user and opens the rule screens, plus factories for
 * the server answers the screens ask for. A test typically calls Show or ShowQueried, queues
 * answers with the factories, drives controls through Choose and Pick, and reads the grid back
 * with Cell or Marks. The modal driver set by DriveDialog or ConfirmRule stands in for the user at
 * the edit dialog. Each test starts from the platform user; LoginCompanyUser swaps the global
 * config to a company user.
 */
#pragma once

// The scripted host set up as the rule screens find it in the client: the rule dictionaries,
// module names, a platform user (or a company user), and helpers that answer the rule trades
// and act on the controls as a user does.

#include "KvDictionary.h"
#include "KvFormFallAuditingRoleSetEdit.h"
#include "KvFormFallAuditingRoleSetList.h"
#include "KvPluginTest.h"
#include "KvServices.h"
#include "LandvetInterface.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"

#include <QApplication>

#include "KvRuleContract.h"

#include <gtest/gtest.h>

// Lets gtest print a QString in assertion messages by streaming its std::string form.
inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

namespace RuleTest {

// The same code goes into gKvSysParam.PlatformCorpCode and the platform user's CorpCode, so that
// user counts as the platform; the company user's corp code differs.
inline const QString kPlatformCorp = QStringLiteral("99999999");

// One row of a "100320" answer, as the server sends it; change fields as a test needs.
struct RuleRow
{
    QString luodi_type = QStringLiteral("1");
    QString org_code = QStringLiteral("0101");
    QString org_name = QStringLiteral("上海分行营业部");
    QString vlt_corp_no = QStringLiteral("10000001");
    QString corp_cn_name = QStringLiteral("华东贸易有限公司");
    QString tr_code = QStringLiteral("300001");
    QString tr_name = QStringLiteral("对外支付");
    QString attribute = QStringLiteral("0000000000000000");
    QString pay_type = QStringLiteral("2");
    QString acno = QStringLiteral("ALL");
    QString cur_code = QStringLiteral("AL");
    QString acname = QStringLiteral("ALL");
    QString amt = QStringLiteral("1000000.00");
    QString luodi_orgcode = QStringLiteral("0101");
    QString luodi_orgname = QStringLiteral("上海分行营业部");
    QString auth_mode = QStringLiteral("2");
    QString auth_num = QStringLiteral("2");
    QString auth_userno1 = QStringLiteral("T101");
    QString auth_username1 = QStringLiteral("郑柜员");
    QString auth_userno2 = QStringLiteral("T102");
    QString auth_username2 = QStringLiteral("钱柜员");
    QString auth_userno3;
    QString auth_username3;
    QString set_by = QStringLiteral("0"); // the bank's
    QString set_time = QStringLiteral("20240105093000");
    QString wait_serial_no; // a batch on its way that touches the rule
};

// Field names and row values are matched by position, so the value list below must keep exactly
// the order of answer.fields.
inline KvScriptedAnswer RulesAnswer(const QList<RuleRow> &rows)
{
    KvScriptedAnswer answer;
    namespace R = KvRuleContract::RuleField;
    answer.fields = {R::LandingType,   R::OrgCode,     R::OrgName,       R::VltCorpNo,      R::CorpCnName,
                     R::TrCode,        R::TrName,      R::Attribute,     R::PayType,        R::Acno,
                     R::CurCode,       R::Acname,      R::Amt,           R::LandingOrgCode, R::LandingOrgName,
                     R::AuthMode,      R::AuthNum,     R::AuthUserNo1,   R::AuthUserName1,  R::AuthUserNo2,
                     R::AuthUserName2, R::AuthUserNo3, R::AuthUserName3, R::SetBy,          R::SetTime,
                     R::WaitSerialNo};
    for (const RuleRow &r : rows)
        answer.rows.append({r.luodi_type,
                            r.org_code,
                            r.org_name,
                            r.vlt_corp_no,
                            r.corp_cn_name,
                            r.tr_code,
                            r.tr_name,
                            r.attribute,
                            r.pay_type,
                            r.acno,
                            r.cur_code,
                            r.acname,
                            r.amt,
                            r.luodi_orgcode,
                            r.luodi_orgname,
                            r.auth_mode,
                            r.auth_num,
                            r.auth_userno1,
                            r.auth_username1,
                            r.auth_userno2,
                            r.auth_username2,
                            r.auth_userno3,
                            r.auth_username3,
                            r.set_by,
                            r.set_time,
                            r.wait_serial_no});
    return answer;
}

// Builds an answer from explicit field names and rows; each row's values line up positionally with
// `fields`.
inline KvScriptedAnswer Rows(const QStringList &fields, const QList<QStringList> &rows)
{
    KvScriptedAnswer answer;
    answer.fields = fields;
    answer.rows = rows;
    return answer;
}

// The business trades of the demo bank: flag "1" (no start amount) on 300003; 300011 has a
// nine-character attribute.
inline KvScriptedAnswer TradesAnswer()
{
    return Rows({"attribute", "tr_code", "tr_name"},
                {{"0000000000000000", "300001", "对外支付"},
                 {"000000000100", "300003", "跨行汇款"},
                 {"000000000", "300011", "批量代扣"}});
}

// An account in two currencies and one in a third.
inline KvScriptedAnswer AccountsAnswer()
{
    return Rows({"acno", "cur_code", "acname"},
                {{"310100100001", "01", "华东贸易有限公司"},
                 {"310100100001", "14", "华东贸易有限公司美元户"},
                 {"310100100002", "13", "华东贸易有限公司港币户"}});
}

inline KvScriptedAnswer LandingOrgansAnswer()
{
    return Rows({"org_code", "org_name"}, {{"0101", "上海分行营业部"}, {"0001", "总行营业部"}});
}

inline KvScriptedAnswer TellersAnswer()
{
    return Rows({"user_no", "user_name"}, {{"T101", "郑柜员"}, {"T102", "钱柜员"}, {"T103", "陈柜员"}});
}

// Only the head is filled: the submission status given by the test, with a fixed serial number and
// accounting date; there are no rows.
inline KvScriptedAnswer SubmitAnswer(const QString &stat)
{
    KvScriptedAnswer answer;
    answer.head = {{QStringLiteral("jnl_stat"), stat},
                   {QStringLiteral("serial_no"), QStringLiteral("S0009")},
                   {QStringLiteral("tr_acdt"), QStringLiteral("20240106")}};
    return answer;
}

// Chooses an entry as the user does (the handlers run).
inline void Choose(TRzComboBox *combo, const QString &value)
{
    // ASSERT in a void helper returns early, so no activation is emitted for a value that is not
    // in the list.
    ASSERT_TRUE(combo->selectByValue(value)) << value.toStdString();
    // Emitting activated with the now-current index runs the handlers bound to a user's choice,
    // which setting the value alone does not emit.
    Q_EMIT combo->activated(combo->ItemIndex());
}

// Picks an item from a code-select's list as the user does.
inline void Pick(TKvCodeSelect *edit, const QString &code)
{
    // A negative index means the code is absent; the assertion then prints the codes the list
    // holds.
    const int index = edit->IndexOfCode(code);
    ASSERT_GE(index, 0) << code.toStdString() << " not in " << edit->Codes().join(',').toStdString();
    edit->SetItemIndex(index);
    // Emitting OnMatchClick after setting the index runs the same handlers as a user's pick from
    // the popup.
    Q_EMIT edit->OnMatchClick();
}

// The body fields of a request, "name=value;…".
inline QString Body(const KvScriptedHost::Request &request)
{
    return request.bodyText();
}

class RuleFixture : public KvPluginTest<>
{
protected:
    // Loads the module through LoadModule under the rule module's name.
    RuleFixture() : KvPluginTest(LoadModule, QStringLiteral("落地审批规则设置")) { }

    void SetUp() override
    {
        // Dictionaries the rule screens read: 2020 landing types, 2021 transfer types, 2022
        // approval modes, 12 and 2066 currencies (2066 adding 00 for all currencies) and 13
        // submission states.
        KvDictionary::setCodes("2020", {{"0", "机构"}, {"1", "企业交易"}, {"2", "企业账户"}});
        KvDictionary::setCodes("2021", {{"0", "不区分"}, {"1", "行内转账"}, {"2", "跨行转账"}});
        KvDictionary::setCodes("2022", {{"1", "按人数"}, {"2", "指定柜员"}});
        KvDictionary::setCodes("12", {{"01", "人民币"}, {"13", "港币"}, {"14", "美元"}});
        KvDictionary::setCodes("2066", {{"00", "全部币种"}, {"01", "人民币"}, {"13", "港币"}, {"14", "美元"}});
        KvDictionary::setCodes("13", {{"0", "待复核"}, {"9", "交易成功"}});
        KvDictionary::setModuleName("100321", QStringLiteral("落地审批规则设置"));
        KvDictionary::setVoucherFunctions({"100321", "100321V"});
        // Set before the login, so the platform user's corp code matches the platform code.
        gKvSysParam.PlatformCorpCode = kPlatformCorp;
        LoginPlatformUser();
        // The flow serial a flow step opens with: trade 100321, flow 0001, stat 3.
        serial.FlowNo = QStringLiteral("0001");
        serial.OrderNo = QStringLiteral("0");
        serial.SubOrderNo = QStringLiteral("1");
        serial.TradeCode = QStringLiteral("100321");
        serial.Stat = QStringLiteral("3");
    }

    void TearDown() override
    {
        // Deletes the list screen through its QPointer before the base teardown, so no screen
        // outlives the test; a null pointer makes this a no-op.
        delete frmFallAuditingRoleSetList.data();
        KvPluginTest::TearDown();
        // The global config is reset so a company login in one test does not leak into the next.
        gKvSysConfig = TKvSysConfig();
    }

    static void LoginPlatformUser()
    {
        // The config is rebuilt from scratch, so fields set by an earlier login never survive the
        // switch; LoginCompanyUser does the same.
        gKvSysConfig = TKvSysConfig();
        gKvSysConfig.UserCode = QStringLiteral("P001");
        gKvSysConfig.CorpCode = kPlatformCorp;
        gKvSysConfig.CorpName = QStringLiteral("银行平台");
        gKvSysConfig.OrganCode = QStringLiteral("0001");
        gKvSysConfig.OrganName = QStringLiteral("总行营业部");
    }

    static void LoginCompanyUser()
    {
        gKvSysConfig = TKvSysConfig();
        gKvSysConfig.UserCode = QStringLiteral("C101");
        gKvSysConfig.CorpCode = QStringLiteral("10000001");
        gKvSysConfig.CorpName = QStringLiteral("华东贸易有限公司");
        gKvSysConfig.OrganCode = QStringLiteral("0101");
        gKvSysConfig.OrganName = QStringLiteral("上海分行营业部");
    }

    // Opens the code and returns the rule list it showed (null if none).
    TfrmFallAuditingRoleSetList *Show(const QString &code)
    {
        // 100321 and 100320 open directly; any other code is opened as a step of a flow.
        const bool flowStep = code != QLatin1String("100321") && code != QLatin1String("100320");
        EXPECT_EQ(Open(code, flowStep), 0);
        // Lets pending events run so the screen finishes docking before it is looked up.
        Settle();
        if (host.dockedScreens.isEmpty())
            return nullptr;
        // Takes the last docked screen; the cast yields null when it is not a rule list, and the
        // caller gets null.
        auto *screen = qobject_cast<TfrmFallAuditingRoleSetList *>(host.dockedScreens.last().data());
        // Making it the active window lets handlers that check focus or the active window behave
        // as for a user.
        if (screen)
            QApplication::setActiveWindow(screen);
        return screen;
    }

    // Opens "100321" and queries `rows` with the conditions as they start.
    TfrmFallAuditingRoleSetList *ShowQueried(const QList<RuleRow> &rows)
    {
        TfrmFallAuditingRoleSetList *screen = Show(QStringLiteral("100321"));
        if (!screen)
            return nullptr;
        // The queued answer is consumed by the query the button sends.
        host.queueAnswer(QStringLiteral("100320"), RulesAnswer(rows));
        screen->tbnQuery->click();
        // The query's request and messages are cleared, so a test sees only what its own actions
        // cause.
        host.requests.clear();
        host.messages.clear();
        return screen;
    }

    // The edit dialog as the list opens it: the driver gets the dialog before it is shown.
    void DriveDialog(std::function<int(TfrmFallAuditingRoleSetEdit *)> driver)
    {
        // Any modal form other than the edit dialog is cancelled, so unrelated dialogs do not
        // block the test.
        host.modalDriver = [driver](TfrmModuleBase *form) {
            auto *dialog = qobject_cast<TfrmFallAuditingRoleSetEdit *>(form);
            return dialog ? driver(dialog) : KV_MR_CANCEL;
        };
    }

    // The dialog confirms `rule` without showing itself (the list's side of adding and editing).
    void ConfirmRule(const TFallAuditingInfo &rule)
    {
        DriveDialog([rule](TfrmFallAuditingRoleSetEdit *dialog) {
            // The rule is copied into the dialog's record and OK is returned, as if the user had
            // filled and confirmed it.
            dialog->FDataRecord = rule;
            return KV_MR_OK;
        });
    }

    static QString Cell(TfrmFallAuditingRoleSetList *screen, const char *column, int row)
    {
        // Looks the column up by name, so tests do not depend on column order.
        return screen->grdList->Cell(screen->grdList->ColumnByName(QLatin1String(column)), row);
    }

    static QStringList Marks(TfrmFallAuditingRoleSetList *screen)
    {
        // One entry per grid row, top to bottom, read from colControlFlag.
        QStringList marks;
        for (int row = 0; row < screen->grdList->RowCount(); ++row)
            marks << Cell(screen, "colControlFlag", row);
        return marks;
    }
};

// A complete rule as the dialog packs it when adding.
inline TFallAuditingInfo NewRule(const QString &account = QStringLiteral("310100100002"))
{
    // A landing by company account (type 2) for the Hong Kong dollar account of AccountsAnswer,
    // approved by count with one teller, T103.
    TFallAuditingInfo r;
    r.FallTypeCode = QStringLiteral("2");
    r.FallTypeName = QStringLiteral("企业账户");
    r.OrganCode = QStringLiteral("0101");
    r.OrganName = QStringLiteral("上海分行营业部");
    r.CorpCode = QStringLiteral("10000001");
    r.CorpName = QStringLiteral("华东贸易有限公司");
    r.TradeCode = QStringLiteral("300001");
    r.TradeName = QStringLiteral("对外支付");
    r.TradeAttribute = QStringLiteral("0");
    r.TransTypeCode = QStringLiteral("1");
    r.TransTypeName = QStringLiteral("行内转账");
    r.AccNo = account;
    r.CurrCode = QStringLiteral("13");
    r.CurrName = QStringLiteral("港币");
    r.AccName = QStringLiteral("华东贸易有限公司港币户");
    r.Amount = 1234567.5;
    r.FallOrgCode = QStringLiteral("0101");
    r.FallOrgName = QStringLiteral("上海分行营业部");
    r.FallModeCode = QStringLiteral("1");
    r.FallModeName = QStringLiteral("按人数");
    r.FallCount = 1;
    r.FallUserCode1 = QStringLiteral("T103");
    r.FallUserName1 = QStringLiteral("陈柜员");
    return r;
}

} // namespace RuleTest
