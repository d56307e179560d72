/*
 * Declares a screen used only by the tests, built on the dock trade base, with three captioned
 * data controls (name, amount, date). Its query trade fills name and amount from the answer body,
 * its submission sends them back, and its voucher passes both as variables. The public flags
 * checkData and initThrows let a test steer CheckData and Init, and closeAccepted counts closes
 * the base let through. The free helpers build the module info a screen starts from, a complete
 * earlier trade record and the dictionaries the flows read.
 */
#pragma once

// A small screen that exists only in the tests: two edits, a query trade and a submission
// trade, and one-line reactions. Everything else is the shared pattern of the base form.

#include "KvBaseForms.h"
#include "KvDictionary.h"
#include "KvPublic.h"
#include "KvScriptedHost.h"

#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

#include <QCloseEvent>
#include <QHash>

#include <stdexcept>

class TfrmTestScreen : public TfrmDockTradeModuleBase
{
public:
    TfrmTestScreen(const TModuleInfo &info, TActionKind kind) : TfrmDockTradeModuleBase(info, kind)
    {
        setObjectName(QStringLiteral("frmTestScreen"));
        edtName = new TRzEdit(pnlData);
        edtName->setObjectName(QStringLiteral("edtName"));
        edtName->setBoundLabelCaption(QStringLiteral("企业："));
        edtAmount = new TRzNumericEdit(pnlData);
        edtAmount->setObjectName(QStringLiteral("edtAmount"));
        edtAmount->setBoundLabelCaption(QStringLiteral("金额："));
        dteDate = new TRzDateEdit(pnlData);
        dteDate->setObjectName(QStringLiteral("dteDate"));
        dteDate->setBoundLabelCaption(QStringLiteral("日期："));
        // Only the name edit marks the data changed; typing into amount or date leaves
        // FDataChanged as it is.
        connect(edtName, &TRzEdit::OnChange, this, [this] { FDataChanged = true; });
    }

    TRzEdit *edtName;
    TRzNumericEdit *edtAmount;
    TRzDateEdit *dteDate;
    // Returned by CheckData as is, so a test can make the base refuse a submission.
    bool checkData = true;
    bool initThrows = false;
    // Raised only after the base accepted the close event.
    int closeAccepted = 0;

    QString Init() override
    {
        const QString error = TfrmDockTradeModuleBase::Init();
        if (!error.isEmpty())
            return error;
        // Thrown only after the base Init succeeded, so a test sees how the base deals with an
        // exception out of Init rather than an error text.
        if (initThrows)
            throw std::runtime_error("init failed");
        // A print-only screen goes straight to its voucher once initialised.
        if (IsPrintOnly())
            ExecVoucherClick();
        return QString();
    }
    QString TradeCodeOfQuery() const override { return QStringLiteral("999007"); }
    int ReadQueryAnswer(QString &, QString &) override
    {
        // FXMLDoc holds the query's answer here; a field missing from its body reads back as
        // whatever GetChildNodeText gives for it.
        edtName->setText(FXMLDoc.GetChildNodeText(KvSection::Body, QStringLiteral("name")));
        edtAmount->setValue(KvNumbericTextToFloat(FXMLDoc.GetChildNodeText(KvSection::Body, QStringLiteral("amount"))));
        // Returns 0 whatever the answer held, so reading never fails for this screen.
        return 0;
    }
    void AppendSubmitFields(TKvXMLDoc &doc) override
    {
        doc.AppendChildNode(KvSection::Body, QStringLiteral("name"), edtName->text());
        // The amount goes out with two decimals, e.g. 1234.5 is sent as "1234.50".
        doc.AppendChildNode(KvSection::Body, QStringLiteral("amount"), QString::number(edtAmount->Value(), 'f', 2));
    }
    bool CheckData() override { return checkData; }
    QString VoucherTradeCode() const override { return QStringLiteral("999009"); }
    TRepVariables VoucherVariables() override
    {
        return {KvControlVariable(QStringLiteral("Name"), edtName, edtName->text()),
                KvControlVariable(QStringLiteral("Amount"), edtAmount, edtAmount->text())};
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        TfrmDockTradeModuleBase::closeEvent(event);
        if (event->isAccepted())
            ++closeAccepted;
    }
};

// The serial record's pointer is stored as given, so the caller's record has to outlive the screen
// that reads it.
inline TModuleInfo testModule(const QString &funcCode, TTradeSerialInfo *serial = nullptr)
{
    TModuleInfo info;
    info.FuncCode = funcCode;
    info.ModuleName = QStringLiteral("测试交易");
    info.TradeSerialInfo = serial;
    return info;
}

// Every field looked up by name comes from this table; a name not in it reads as an empty string
// from QHash::value.
inline TTradeSerialInfo earlierSerial()
{
    const QHash<QString, QString> fields = {
        {QStringLiteral("serial_no"), QStringLiteral("S0001")}, {QStringLiteral("tr_acdt"), QStringLiteral("20240105")},
        {QStringLiteral("flow_no"), QStringLiteral("0001")},    {QStringLiteral("order_no"), QStringLiteral("2")},
        {QStringLiteral("sub_order_no"), QStringLiteral("1")},  {QStringLiteral("req_no"), QStringLiteral("R0001")},
        {QStringLiteral("corp_code"), QStringLiteral("C01")},
    };
    return KvTradeSerialFromFields([&fields](const QString &name) { return fields.value(name); });
}

// Dictionaries the flows read: status names and the voucher-printing function codes.
inline void loadTestDictionaries()
{
    // Cleared first so each test starts from exactly these entries, whatever an earlier test
    // loaded.
    KvDictionary::clear();
    KvDictionary::setCodes(
        QStringLiteral("13"),
        {{QStringLiteral("0"), QStringLiteral("待复核")}, {QStringLiteral("9"), QStringLiteral("交易成功")}});
    KvDictionary::setModuleName(QStringLiteral("999009"), QStringLiteral("测试交易"));
}
