#include "KvFormPaymentEdit.h"

#include "KvLandingTaskContract.h"
#include "KvPublic.h"
#include "KvTypes.h"

// The withdrawal of a viewed payment, offered where it can be asked: the payment waits at its
// landing organisation ("5") and the user is one of its company's makers (the server still
// decides; a bank user views payments, never withdraws them).
void TfrmPaymentEdit::OfferWithdrawal()
{
    const bool offered = FActionKind == KvActionKind::View && FTradeSerialInfo.Stat == QLatin1String("5")
        && gKvSysConfig.CorpCode != gKvSysParam.PlatformCorpCode;
    if (!offered)
        return;
    tbnAdd->setText(QStringLiteral("撤回(&W)"));
    SetToolButtonsVisible(KvButton::Add, true);
}

void TfrmPaymentEdit::ExecAddClick()
{
    TfrmDockTradeModuleBase::ExecAddClick();
    TModuleInfo info;
    info.FuncCode = KvLandingTaskContract::Withdrawal;
    info.TradeSerialInfo = &FTradeSerialInfo;
    KvLoadModule(info);
}
