#include "KvFormPaymentWithdraw.h"

#include "KvDockedLoader.h"
#include "KvFlowStartup.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TKvXMLDoc.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

QPointer<TfrmPaymentWithdraw> frmPaymentWithdraw;

namespace {

using B = KvButton;
namespace C = KvLandingTaskContract;

// The reason travels as one line.
QString reasonLine(const TRzMemo *memo)
{
    return memo->toPlainText().simplified();
}

} // namespace

TfrmPaymentWithdraw::TfrmPaymentWithdraw(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmPaymentWithdraw"));
    setWindowTitle(QStringLiteral("落地支付撤回"));
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display | B::Export | B::Import, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    const KvControlPlacer place(
        pnlData, {.Height = 25, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit});
    edtSerialNo = place.add<TRzEdit>("edtSerialNo", QStringLiteral("支付流水号："), 109, 10, 150);
    dteTradeDate = place.add<TRzDateEdit>("dteTradeDate", QStringLiteral("支付会计日期："), 109, 45, 150);
    mmoReason = place.add<TRzMemo>("mmoReason", QStringLiteral("撤回原因："), 109, 80, 420, 60);
    edtSerialNo->setMaxLength(20);
    mmoReason->setMaxLength(200);
    connect(edtSerialNo, &TRzEdit::textChanged, this, &TfrmPaymentWithdraw::CustomOnChange);
    connect(dteTradeDate, &TRzEdit::textChanged, this, &TfrmPaymentWithdraw::CustomOnChange);
    connect(mmoReason, &TRzMemo::OnChange, this, &TfrmPaymentWithdraw::CustomOnChange);
    // Opened from the payment's view: that payment.
    if (kind == KvActionKind::New && info.TradeSerialInfo) {
        edtSerialNo->setText(info.TradeSerialInfo->SerialNo);
        dteTradeDate->setDate(QDate::fromString(info.TradeSerialInfo->TradeDate, QStringLiteral("yyyyMMdd")));
    }
}

TfrmPaymentWithdraw::~TfrmPaymentWithdraw() = default;

KvStartupTable TfrmPaymentWithdraw::StartupTable() const
{
    static const auto table = KvSubmitFlowStartup("PaymentWithdraw", "edtSerialNo", "mmoReason");
    return table;
}

void TfrmPaymentWithdraw::SetFieldsEditable()
{
    // A change keeps the payment it names; only the reason is typed again.
    if (FActionKind == KvActionKind::New) {
        edtSerialNo->setReadOnly(false);
        dteTradeDate->setReadOnly(false);
    }
    mmoReason->setReadOnly(false);
}

void TfrmPaymentWithdraw::CustomOnChange()
{
    FDataChanged = true;
}

bool TfrmPaymentWithdraw::CheckData()
{
    if (edtSerialNo->text().trimmed().isEmpty())
        return KvNotice(QStringLiteral("支付流水号不能为空！"), edtSerialNo);
    // "80" is the payment "0000000080": the edit shows the serial that is sent.
    if (!edtSerialNo->isReadOnly())
        edtSerialNo->setText(KvSerialNoOnWire(edtSerialNo->text()));
    if (!dteTradeDate->Date().isValid())
        return KvNotice(QStringLiteral("支付会计日期不能为空！"), dteTradeDate);
    if (reasonLine(mmoReason).isEmpty())
        return KvNotice(QStringLiteral("撤回原因不能为空！"), mmoReason);
    return true;
}

void TfrmPaymentWithdraw::AppendSubmitFields(TKvXMLDoc &doc)
{
    doc.AppendChildNode(KvSection::Body, C::OldSerialNo, edtSerialNo->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::OldTrAcdt, dteTradeDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::Reason, reasonLine(mmoReason));
}

TRepVariables TfrmPaymentWithdraw::VoucherVariables()
{
    return {
        {QStringLiteral("SerialNo"), edtSerialNo->text().trimmed()},
        {QStringLiteral("TradeDate"), dteTradeDate->text()},
        {QStringLiteral("Reason"), reasonLine(mmoReason)},
    };
}

int LoadPaymentWithdraw(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmPaymentWithdraw>(info, kind, frmPaymentWithdraw);
}
