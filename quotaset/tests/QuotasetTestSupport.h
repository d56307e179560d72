#pragma once

// The scripted host set up as the limit screen finds it in the client: module names, the
// status dictionary, which function codes print a voucher, and one saved transaction whose
// screen data holds the limits 1234.5 and 20.

#include "KvDictionary.h"
#include "KvFormPayFallLimitSet.h"
#include "KvPluginTest.h"
#include "QuotasetInterface.h"
#include "TRzNumericEdit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

inline const QString kModuleName = QStringLiteral("对外支付落地限额设置");

class QuotasetFixture : public KvPluginTest<>
{
protected:
    QuotasetFixture() : KvPluginTest(LoadModule, kModuleName) { }

    void SetUp() override
    {
        KvDictionary::setModuleName(QStringLiteral("542009"), kModuleName);
        KvDictionary::setCodes(
            QStringLiteral("13"),
            {{QStringLiteral("1"), QStringLiteral("待复核")}, {QStringLiteral("9"), QStringLiteral("交易成功")}});
        KvDictionary::setVoucherFunctions({QStringLiteral("542009"), QStringLiteral("542009V")});
        gKvSysParam.AbortSwitch = 0;

        serial.FlowNo = QStringLiteral("F01");
        serial.OrderNo = QStringLiteral("2");
        serial.SubOrderNo = QStringLiteral("0");
        serial.TradeCode = QStringLiteral("542009");
        serial.Stat = QStringLiteral("1");
        StoreScreenData(QByteArrayLiteral(
            "<form name=\"frmPayFallLimitSet\">"
            "<control name=\"edtInPayLimit\" kind=\"numeric\"><value>1234.5</value><blank>0</blank></control>"
            "<control name=\"edtOutPayLimit\" kind=\"numeric\"><value>20</value><blank>0</blank></control>"
            "</form>"));
    }

    void TearDown() override
    {
        delete frmPayFallLimitSet.data(); // also one the loader never showed
        KvPluginTest::TearDown();
    }

    // Opens the code and returns the screen it showed (null if none).
    TfrmPayFallLimitSet *Show(const QString &code)
    {
        const bool flowStep = code != QLatin1String("542009") && code != QLatin1String("542007");
        EXPECT_EQ(Open(code, flowStep), 0);
        if (host.dockedScreens.isEmpty())
            return nullptr;
        return qobject_cast<TfrmPayFallLimitSet *>(host.dockedScreens.last().data());
    }

    // Types into a limit edit as a user does, then leaves it with Enter.
    static void Type(TRzNumericEdit *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};
