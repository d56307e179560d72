/*
 * Builds the screen on which a payment's withdrawal is requested. One request object, FRequest,
 * places the serial number, trade date and reason controls on pnlData. The screen hands its
 * editability, checks, submitted fields and voucher variables to FRequest. LoadPaymentWithdraw
 * shows the screen docked and keeps it in frmPaymentWithdraw.
 */
#include "KvFormPaymentWithdraw.h"

#include "KvDockedLoader.h"
#include "KvFlowStartup.h"
#include "KvPublic.h"
#include "KvScreenKit.h"

QPointer<TfrmPaymentWithdraw> frmPaymentWithdraw;

namespace {
using B = KvButton;
} // namespace

// FRequest must be declared before the three control members, because their initialisers read its
// controls.
TfrmPaymentWithdraw::TfrmPaymentWithdraw(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent),
      FRequest(
          KvControlPlacer(
              pnlData, {.Height = 25, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit}),
          109, 10, 80, QStringLiteral("撤回原因："), info, kind),
      edtSerialNo(FRequest.edtSerialNo), dteTradeDate(FRequest.dteTradeDate), mmoReason(FRequest.mmoReason)
{
    setObjectName(QStringLiteral("frmPaymentWithdraw"));
    setWindowTitle(QStringLiteral("落地支付撤回"));
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display | B::Export | B::Import, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);
    // Each edit in the request's controls marks the screen data as changed.
    FRequest.onChange(this, [this] { CustomOnChange(); });
}

TfrmPaymentWithdraw::~TfrmPaymentWithdraw() = default;

KvStartupTable TfrmPaymentWithdraw::StartupTable() const
{
    // Built once on first call and shared by every instance of the screen.
    static const auto table = KvSubmitFlowStartup("PaymentWithdraw", "edtSerialNo", "mmoReason");
    return table;
}

void TfrmPaymentWithdraw::SetFieldsEditable()
{
    FRequest.setEditable(FActionKind);
}

void TfrmPaymentWithdraw::CustomOnChange()
{
    FDataChanged = true;
}

bool TfrmPaymentWithdraw::CheckData()
{
    return FRequest.check();
}

void TfrmPaymentWithdraw::AppendSubmitFields(TKvXMLDoc &doc)
{
    FRequest.appendTo(doc);
}

TRepVariables TfrmPaymentWithdraw::VoucherVariables()
{
    return FRequest.paymentVariables() << FRequest.reasonVariable();
}

int LoadPaymentWithdraw(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmPaymentWithdraw>(info, kind, frmPaymentWithdraw);
}
