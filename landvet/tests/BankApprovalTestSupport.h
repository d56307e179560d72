#pragma once

// The scripted host set up as a landing organisation's teller finds the client: a platform
// user of organisation "0101" on accounting date 2024-03-15, the dictionaries the two screens
// name, module names, which function codes print a voucher, and task rows as trade "100329"
// answers them.

#include "KvDictionary.h"
#include "KvFormFallBankAuditingEdit.h"
#include "KvFormFallBankAuditingList.h"
#include "KvLandingContract.h"
#include "KvPluginTest.h"
#include "KvPublic.h"
#include "LandvetInterface.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

inline const QString kModuleName = QStringLiteral("银行落地审批");
inline const QString kPlatform = QStringLiteral("99999999");

// The fields of "100329" in the order the server sends them.
inline const QStringList &kTaskFields = KvLandingContract::taskFields();

// Task i (from 1): serial S000i of 2024-01-05, waiting at step 3.1, amount i * 100.50; its
// decision D000i by 郑柜员, request DR000i of the platform company.
inline QStringList TaskRow(int i)
{
    const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return {"3",
            "1",
            "S" + n,
            "20240105",
            "102030",
            "D" + n,
            kPlatform,
            "DR" + n,
            "郑柜员",
            "20240106093015",
            "1",
            "同意落地",
            "5",
            "300001",
            "对外支付",
            "10000001",
            "华东贸易有限公司",
            "310100100001",
            "01",
            "华东贸易有限公司",
            "1",
            QString::number(i * 100.5, 'f', 2),
            "1.00",
            "440300200001",
            "01",
            "南方制造股份有限公司",
            "货款",
            "三月",
            "R" + n};
}

inline KvScriptedAnswer Tasks(const QList<QStringList> &rows)
{
    KvScriptedAnswer answer;
    answer.fields = kTaskFields;
    answer.rows = rows;
    return answer;
}

inline KvScriptedAnswer Tasks(int count)
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows << TaskRow(i);
    return Tasks(rows);
}

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

class BankFixture : public KvPluginTest<>
{
protected:
    BankFixture() : KvPluginTest(LoadModule, kModuleName) { }

    void SetUp() override
    {
        KvDictionary::setCodes("2025", {{"1", "同意"}, {"2", "拒绝"}});
        KvDictionary::setCodes("13", {{"2", "落地拒绝"}, {"5", "待落地审批"}, {"9", "交易成功"}});
        KvDictionary::setCodes("12", {{"01", "人民币"}});
        KvDictionary::setCodes("97", {{"1", "借"}, {"2", "贷"}});
        KvDictionary::setCodes("2021", {{"0", "不区分"}, {"1", "行内转账"}, {"2", "跨行转账"}});
        KvDictionary::setCodes("2022", {{"1", "按人数"}, {"2", "指定柜员"}});
        for (const char *code : {"100325", "100329", "1003251", "100325V", "100326", "100327"})
            KvDictionary::setModuleName(QLatin1String(code), kModuleName);
        KvDictionary::setVoucherFunctions({"1003251", "100325V"});

        gKvSysConfig.UserCode = "T101";
        gKvSysConfig.UserName = "郑柜员";
        gKvSysConfig.CorpCode = kPlatform;
        gKvSysConfig.CorpName = "银行平台";
        gKvSysConfig.OrganCode = "0101";
        gKvSysConfig.OrganName = "上海分行营业部";
        gKvSysConfig.AccountDate = QDate(2024, 3, 15);
        gKvSysParam.PlatformCorpCode = kPlatform;
        gKvSysParam.DefaultAuditComment1 = "同意落地";
        gKvSysParam.DefaultAuditComment2 = "不同意，请核实";
    }

    void TearDown() override
    {
        KvPluginTest::TearDown();
        delete frmFallBankAuditingEdit.data(); // also one the loader never showed
        Settle();
        gKvSysConfig = TKvSysConfig();
    }

    // Opens the list of function code "100325" or "100329" as the client does.
    TfrmFallBankAuditingList *OpenList(const QString &code)
    {
        EXPECT_EQ(Open(code, false), 0);
        Settle();
        return frmFallBankAuditingList.data();
    }

    // Opens the processing screen with `serial` as the task ("1003251") or the decision.
    TfrmFallBankAuditingEdit *OpenEdit(const QString &code)
    {
        EXPECT_EQ(Open(code), 0);
        Settle();
        return frmFallBankAuditingEdit.data();
    }

    // The list's rows by serial number, top to bottom.
    static QStringList Serials(const TfrmFallBankAuditingList *list)
    {
        QStringList serials;
        for (int row = 0; row < list->grdList->RowCount(); ++row)
            serials << list->grdList->Cell(list->colSerialNo, row);
        return serials;
    }

    static void Type(QWidget *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, text);
    }

    // The toolbar buttons a screen shows, by name, in toolbar order.
    static QStringList ShownButtons(const TfrmModuleBase *screen)
    {
        QStringList names;
        for (const QToolButton *b : screen->pnlToolbar->findChildren<QToolButton *>()) {
            if (b->isVisibleTo(screen) && b != screen->tbnClose)
                names << b->objectName();
        }
        return names;
    }
};
