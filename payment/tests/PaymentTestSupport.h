#pragma once

// The scripted host set up as the payment screen finds it in the client of a company user of
// 华东贸易 (10000001): module names, the dictionaries the screen reads, which function codes
// print a voucher, the company's accounts, and one saved payment whose screen data file is
// written as the server writes the demo payments' files.

#include "KvDictionary.h"
#include "KvFormPaymentEdit.h"
#include "KvPluginTest.h"
#include "KvPublic.h"
#include "PaymentInterface.h"
#include "TKvCodeSelect.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"
#include "TsPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

class PaymentFixture : public KvPluginTest<>
{
protected:
    PaymentFixture() : KvPluginTest(LoadModule, QStringLiteral("对外支付")) { }

    void SetUp() override
    {
        for (const char *code : {"300001", "300101", "300201", "300001E", "300001U", "300001S", "300001V"})
            KvDictionary::setModuleName(QLatin1String(code), QStringLiteral("对外支付"));
        KvDictionary::setModuleName(QStringLiteral("300002"), QStringLiteral("行内转账"));
        KvDictionary::setModuleName(QStringLiteral("300003"), QStringLiteral("跨行汇款"));
        KvDictionary::setCodes(QStringLiteral("13"),
                               {{QStringLiteral("0"), QStringLiteral("待复核")},
                                {QStringLiteral("5"), QStringLiteral("待落地审批")},
                                {QStringLiteral("9"), QStringLiteral("交易成功")}});
        KvDictionary::setCodes(QStringLiteral("12"),
                               {{QStringLiteral("01"), QStringLiteral("人民币")},
                                {QStringLiteral("13"), QStringLiteral("港币")},
                                {QStringLiteral("14"), QStringLiteral("美元")}});
        KvDictionary::setCodes(QStringLiteral("2021"),
                               {{QStringLiteral("0"), QStringLiteral("不区分")},
                                {QStringLiteral("1"), QStringLiteral("行内转账")},
                                {QStringLiteral("2"), QStringLiteral("跨行转账")}});
        KvDictionary::setCodes(
            QStringLiteral("2022"),
            {{QStringLiteral("1"), QStringLiteral("按人数")}, {QStringLiteral("2"), QStringLiteral("指定柜员")}});
        KvDictionary::setVoucherFunctions(
            {QStringLiteral("300001"), QStringLiteral("300201"), QStringLiteral("300001V")});
        gKvSysParam.AbortSwitch = 0;
        gKvSysConfig.CorpCode = QStringLiteral("10000001");

        serial.CorpCode = QStringLiteral("10000001");
        serial.FlowNo = QStringLiteral("0001");
        serial.OrderNo = QStringLiteral("1");
        serial.SubOrderNo = QStringLiteral("1");
        serial.TradeCode = QStringLiteral("300001");
        serial.Stat = QStringLiteral("0");
        StoreScreenData(QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><form name=\"frmPaymentEdit\">"
            "<control name=\"edtTradeCode\" kind=\"edit\"><text>300001</text></control>"
            "<control name=\"edtTradeName\" kind=\"edit\"><text>对外支付</text></control>"
            "<control name=\"edtAccNo\" kind=\"codeselect\"><index>0</index><value>310100100001</value>"
            "<text>310100100001</text><item code=\"310100100001\">华东贸易有限公司基本户</item></control>"
            "<control name=\"edtAccName\" kind=\"edit\"><text>华东贸易有限公司基本户</text></control>"
            "<control name=\"cbbCurrType\" kind=\"combo\"><index>0</index><value>14</value><text>美元</text>"
            "<item code=\"14\">美元</item></control>"
            "<control name=\"edtAmount\" kind=\"numeric\"><value>1200000.00</value><blank>0</blank></control>"
            "<control name=\"cbbTransferType\" kind=\"combo\"><index>0</index><value>2</value><text>跨行转账</text>"
            "<item code=\"2\">跨行转账</item></control>"
            "<control name=\"edtOppAccNo\" kind=\"edit\"><text>6222000011112222</text></control>"
            "<control name=\"edtOppAccName\" kind=\"edit\"><text>上海精密机械有限公司</text></control>"
            "<control name=\"cbbOppCurrType\" kind=\"combo\"><index>0</index><value>01</value><text>人民币</text>"
            "<item code=\"01\">人民币</item></control>"
            "<control name=\"edtOppBankName\" kind=\"edit\"><text>中国工商银行上海分行</text></control>"
            "<control name=\"edtPurpose\" kind=\"edit\"><text>货款</text></control>"
            "<control name=\"mmoPostScript\" kind=\"memo\"><text>第二期</text></control>"
            "</form>"));
    }

    void TearDown() override
    {
        delete frmPaymentEdit.data(); // also one the loader never showed
        gKvSysConfig = TKvSysConfig();
        KvPluginTest::TearDown();
    }

    // The company's accounts as "200032" lists them: one row per account and currency.
    void QueueAccounts()
    {
        KvScriptedAnswer accounts;
        accounts.fields = {QStringLiteral("acno"), QStringLiteral("cur_code"), QStringLiteral("acname")};
        accounts.rows = {
            {QStringLiteral("310100100001"), QStringLiteral("01"), QStringLiteral("华东贸易有限公司基本户")},
            {QStringLiteral("310100100001"), QStringLiteral("14"), QStringLiteral("华东贸易有限公司基本户")},
            {QStringLiteral("310100100002"), QStringLiteral("13"), QStringLiteral("华东贸易有限公司港币户")}};
        host.queueAnswer(QStringLiteral("200032"), accounts);
    }

    // Opens the code and returns the screen it showed (null if none). New work and changes
    // find the company's accounts listed.
    TfrmPaymentEdit *Show(const QString &code, bool withSerial = true)
    {
        QueueAccounts();
        EXPECT_EQ(Open(code, withSerial), 0);
        if (host.dockedScreens.isEmpty())
            return nullptr;
        return qobject_cast<TfrmPaymentEdit *>(host.dockedScreens.last().data());
    }

    // Types into an edit as a user does, one key per character (Chinese too, as an input
    // method delivers it), then leaves it with Enter.
    static void Type(QLineEdit *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Picks the entry of `value` in a combo box as the user does (OnChange follows).
    static void Pick(TRzComboBox *combo, const QString &value)
    {
        const int index = int(combo->Values().indexOf(value));
        ASSERT_GE(index, 0) << value;
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    // Picks the account in the account list's popup, as a click does.
    static void PickAccount(TfrmPaymentEdit *screen, const QString &acno)
    {
        TKvCodeSelect *edit = screen->edtAccNo;
        edit->setFocus(Qt::OtherFocusReason);
        edit->showPopup(false);
        const int row = int(edit->popupItems().indexOf(edit->itemCaption(edit->IndexOfCode(acno))));
        ASSERT_GE(row, 0) << acno;
        ASSERT_TRUE(edit->pickPopupRow(row));
    }

    // A new 对外支付 filled in completely: 1,200,000.00 US dollars out of bank.
    TfrmPaymentEdit *ShowFilled(const QString &code = QStringLiteral("300001"))
    {
        TfrmPaymentEdit *screen = Show(code, false);
        if (!screen)
            return nullptr;
        PickAccount(screen, QStringLiteral("310100100001"));
        Pick(screen->cbbCurrType, QStringLiteral("14"));
        Type(screen->edtAmount, QStringLiteral("1200000"));
        Type(screen->edtOppAccNo, QStringLiteral("6222000011112222"));
        Type(screen->edtOppAccName, QStringLiteral("上海精密机械有限公司"));
        Type(screen->edtOppBankName, QStringLiteral("中国工商银行上海分行"));
        Type(screen->edtPurpose, QStringLiteral("货款"));
        screen->mmoPostScript->setPlainText(QStringLiteral("第二期"));
        return screen;
    }

    // The requests of one trade, in order.
    QList<KvScriptedHost::Request> RequestsOf(const QString &trCode) const
    {
        QList<KvScriptedHost::Request> found;
        for (const auto &request : host.requests) {
            if (request.trCode == trCode)
                found << request;
        }
        return found;
    }
};
