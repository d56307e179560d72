// End to end: a company's payment made on the payment screen, checked and approved through
// the inbox by the company's own users, landed by the server at approval, and decided by the
// landing organisation's tellers, on the in-process server with its demo data.
#include "KvClientTestSupport.h"

#include "KvInboxView.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class Control>
Control *control(QWidget *screen, const char *name)
{
    auto *found = screen->findChild<Control *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}
} // namespace

class PaymentFlowTest : public ClientTest
{
protected:
    // The payment's status as the server holds it.
    QString statusOf(const QString &serialNo, const QString &trAcdt)
    {
        const KvAnswer answer = session->trade(
            QStringLiteral("900013"), {{QStringLiteral("serial_no"), serialNo}, {QStringLiteral("tr_acdt"), trAcdt}});
        EXPECT_TRUE(answer.ok()) << answer.errorText();
        return answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("stat"));
    }

    // Opens the current user's inbox row of `action` on the payment with its flow function
    // code, checks that the saved screen shows the payment, confirms the button's step.
    void runStep(const QString &serialNo, const QString &action, const QString &funcCode,
                 QToolButton *TfrmModuleBase::*button)
    {
        KvInboxView inbox(*session, *services);
        ASSERT_TRUE(inbox.refresh());
        int row = -1;
        for (int r = 0; r < inbox.rows().size(); ++r) {
            if (inbox.rows().at(r).SerialNo == serialNo && inbox.rows().at(r).Action == action)
                row = r;
        }
        ASSERT_GE(row, 0) << "no " << action << " row for " << serialNo;
        EXPECT_EQ(inbox.rows().at(row).FuncCode, funcCode);
        ASSERT_EQ(inbox.open(row), 0);
        QPointer<TfrmModuleBase> screen = lastScreen();
        ASSERT_TRUE(screen);
        EXPECT_DOUBLE_EQ(control<TRzNumericEdit>(screen, "edtAmount")->Value(), 1200000.0);
        EXPECT_EQ(control<TRzEdit>(screen, "edtOppAccName")->text(), QStringLiteral("上海精密机械有限公司"));
        // Before approving, the screen says where the payment will land.
        EXPECT_TRUE(control<QLabel>(screen, "lblHint")->text().contains(QStringLiteral("上海分行营业部")))
            << control<QLabel>(screen, "lblHint")->text();
        answers = {KV_ID_YES};
        (screen->*button)->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        flush();
        EXPECT_TRUE(screen.isNull()) << "the screen stays open after " << action;
    }

    // One teller's decision, with the processing screen's data as it submits it.
    QString decide(const QString &teller, const QString &serialNo, const QString &trAcdt)
    {
        login(teller);
        const KvAnswer answer = submitShown(QStringLiteral("100325"),
                                            {{QStringLiteral("old_serial_no"), serialNo},
                                             {QStringLiteral("old_tr_acdt"), trAcdt},
                                             {QStringLiteral("old_order_no"), QStringLiteral("3")},
                                             {QStringLiteral("old_sub_order_no"), QStringLiteral("1")},
                                             {QStringLiteral("deal_flag"), QStringLiteral("1")},
                                             {QStringLiteral("message"), QStringLiteral("同意")}});
        EXPECT_TRUE(answer.ok()) << answer.errorText();
        EXPECT_EQ(answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("old_serial_no")), serialNo);
        return answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("old_stat"));
    }
};

TEST_F(PaymentFlowTest, PaymentAboveTheLimitLandsAndIsCompletedByItsTellers)
{
    // C101 pays 1,200,000.00 out of bank: above the out-of-bank limit and the start amount of
    // 华东贸易's rule for 对外支付, which names the tellers T101 and T102 of 上海分行营业部.
    login(QStringLiteral("C101"));
    ASSERT_EQ(services->openFunction(QStringLiteral("300001")), 0);
    TfrmModuleBase *screen = lastScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), QStringLiteral("frmPaymentEdit"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    auto *account = control<TKvCodeSelect>(screen, "edtAccNo");
    ASSERT_NE(account, nullptr);
    const int index = account->IndexOfCode(QStringLiteral("310100100001"));
    ASSERT_GE(index, 0) << account->Codes().join(QLatin1Char(','));
    account->showPopup(false);
    ASSERT_TRUE(account->pickPopupRow(int(account->popupItems().indexOf(account->itemCaption(index)))));
    auto *currency = control<TRzComboBox>(screen, "cbbCurrType");
    ASSERT_NE(currency, nullptr);
    const int rmb = int(currency->Values().indexOf(QStringLiteral("01")));
    ASSERT_GE(rmb, 0) << currency->Values().join(QLatin1Char(','));
    currency->setCurrentIndex(rmb);
    Q_EMIT currency->activated(rmb);
    control<TRzNumericEdit>(screen, "edtAmount")->setValue(1200000);
    control<TRzEdit>(screen, "edtOppAccNo")->setText(QStringLiteral("6222000011112222"));
    control<TRzEdit>(screen, "edtOppAccName")->setText(QStringLiteral("上海精密机械有限公司"));
    control<TRzEdit>(screen, "edtOppBankName")->setText(QStringLiteral("中国工商银行上海分行"));
    control<TRzEdit>(screen, "edtPurpose")->setText(QStringLiteral("货款"));
    // A moment after the typing, the hint strip says where the payment will land.
    const QLabel *hint = control<QLabel>(screen, "lblHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([hint] { return hint->text().contains(QStringLiteral("落地机构")); }, 10000))
        << hint->text();
    EXPECT_EQ(
        hint->text(),
        QStringLiteral("本笔支付审批通过后需落地审批。落地机构：上海分行营业部（0101）；审批方式：指定柜员，"
                       "郑柜员（T101）、钱柜员（T102）逐一同意；依据：银行规则（企业交易维度、机构上海分行营业部、"
                       "企业华东贸易有限公司、交易对外支付、转账类型跨行转账、全部账号、全部币种、"
                       "起始金额1000000.00、落地机构上海分行营业部）。"))
        << hint->text();
    answers = {KV_ID_YES};
    screen->tbnSubmit->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    const QString serialNo = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
    const QString trAcdt = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"));
    ASSERT_FALSE(serialNo.isEmpty());
    EXPECT_EQ(statusOf(serialNo, trAcdt), QStringLiteral("0"));

    login(QStringLiteral("C102"));
    runStep(serialNo, QStringLiteral("check"), QStringLiteral("300101"), &TfrmModuleBase::tbnCheck);
    EXPECT_EQ(statusOf(serialNo, trAcdt), QStringLiteral("1"));

    login(QStringLiteral("C103"));
    runStep(serialNo, QStringLiteral("approve"), QStringLiteral("300201"), &TfrmModuleBase::tbnAuditing);
    EXPECT_EQ(statusOf(serialNo, trAcdt), QStringLiteral("5")) << "approved, it waits as a landing task";

    // The landing organisation sees the task, and opens the payment as the bank list's
    // "原流水查看" does: the company's saved screen.
    login(QStringLiteral("T101"));
    const KvAnswer tasks = session->trade(QStringLiteral("100329"),
                                          {{QStringLiteral("qry_type"), QStringLiteral("0")}});
    ASSERT_TRUE(tasks.ok()) << tasks.errorText();
    bool listed = false;
    for (int row = 1; row <= tasks.rows.RecordCount(); ++row)
        listed = listed || tasks.rows.GetFieldValue(QStringLiteral("SERIAL_NO"), row) == serialNo;
    EXPECT_TRUE(listed);
    ASSERT_EQ(services->openTransaction(QStringLiteral("300001V"), serialNo, trAcdt), 0);
    ASSERT_TRUE(lastScreen());
    EXPECT_EQ(lastScreen()->FActionKind, KvActionKind::View);
    EXPECT_EQ(control<TKvCodeSelect>(lastScreen(), "edtAccNo")->text(), QStringLiteral("310100100001"));
    EXPECT_DOUBLE_EQ(control<TRzNumericEdit>(lastScreen(), "edtAmount")->Value(), 1200000.0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));

    // Both named tellers must pass it.
    EXPECT_EQ(decide(QStringLiteral("T101"), serialNo, trAcdt), QStringLiteral("5"));
    EXPECT_EQ(decide(QStringLiteral("T102"), serialNo, trAcdt), QStringLiteral("9"));

    // The maker sees it complete, with every step in its flow view.
    login(QStringLiteral("C101"));
    EXPECT_EQ(statusOf(serialNo, trAcdt), QStringLiteral("9"));
    // Each step's operator and the status it left; the company's own steps by name (the
    // landing steps' names are the bank screens' to give).
    QStringList flow, companySteps;
    services->dialogRunner = [&flow, &companySteps](QDialog *dialog) {
        const auto *grid = dialog->findChild<TNextGrid *>(QStringLiteral("grdFlow"));
        for (int r = 0; grid && r < grid->RowCount(); ++r) {
            const QString userNo = grid->Cell(2, r).section(QLatin1Char(' '), 0, 0);
            flow << userNo + QLatin1Char(' ') + grid->Cell(4, r);
            if (r < 3)
                companySteps << grid->Cell(1, r);
        }
        return int(QDialog::Accepted);
    };
    TTradeSerialInfo serial;
    serial.SerialNo = serialNo;
    serial.TradeDate = trAcdt;
    EXPECT_EQ(services->showFlowView(serial), 0);
    EXPECT_EQ(companySteps, QStringList({QStringLiteral("提交"), QStringLiteral("复核"), QStringLiteral("审批")}));
    EXPECT_EQ(flow,
              QStringList({QStringLiteral("C101 待复核"), QStringLiteral("C102 待审批"),
                           QStringLiteral("C103 待落地审批"), QStringLiteral(" 待落地审批"),
                           QStringLiteral("T101 待落地审批"), QStringLiteral("T102 交易成功")}));
}
