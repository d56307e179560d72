/*
 * One contract serves three payment kinds, OutgoingPayment, InBankTransfer and OtherBankTransfer,
 * on the frmPaymentEdit form. It lists eleven controls, starting with the trade code, then the
 * payer and amount, the receiving side, and finally purpose and postscript.
 */
#include "KvPaymentContract.h"

const KvScreenContract &KvPaymentContract::screen()
{
    // edit and combo are read only while the static contract is built on the first call.
    const QString edit = QStringLiteral("edit"), combo = QStringLiteral("combo");
    using C = KvScreenCompare;
    static const KvScreenContract contract{
        {OutgoingPayment, InBankTransfer, OtherBankTransfer},
        QStringLiteral("frmPaymentEdit"),
        {
            // The trade the screen says it is: a payment shown as another kind of payment
            // would be another payment.
            {QStringLiteral("tr_code"), QStringLiteral("edtTradeCode"), edit, C::Text, QStringLiteral("交易")},
            {Acno, QStringLiteral("edtAccNo"), QStringLiteral("codeselect"), C::Code, QStringLiteral("付款账号")},
            {CurCode, QStringLiteral("cbbCurrType"), combo, C::Code, QStringLiteral("币种")},
            {Amt, QStringLiteral("edtAmount"), QStringLiteral("numeric"), C::Amount, QStringLiteral("交易金额")},
            {PayType, QStringLiteral("cbbTransferType"), combo, C::Code, QStringLiteral("转账类型")},
            {OppAcno, QStringLiteral("edtOppAccNo"), edit, C::Text, QStringLiteral("收款账号")},
            {OppAcname, QStringLiteral("edtOppAccName"), edit, C::Text, QStringLiteral("收款户名")},
            {OppCurCode, QStringLiteral("cbbOppCurrType"), combo, C::Code, QStringLiteral("收款币种")},
            {OppBankName, QStringLiteral("edtOppBankName"), edit, C::Text, QStringLiteral("收款行名称")},
            {Purpose, QStringLiteral("edtPurpose"), edit, C::Text, QStringLiteral("用途")},
            {Postscript, QStringLiteral("mmoPostScript"), QStringLiteral("memo"), C::Text, QStringLiteral("附言")},
        },
        std::nullopt,
    };
    return contract;
}
