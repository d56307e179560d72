#pragma once

// The companies' payments as client and server agree on them: "300001" 对外支付, "300002"
// 行内转账 and "300003" 跨行汇款, each submitted from the payment screen into the company's
// flow.

#include "KvCoreExport.h"
#include "KvScreenContract.h"

#include <QString>
#include <QStringView>

namespace KvPaymentContract {
inline const QString OutgoingPayment = QStringLiteral("300001"); // the maker chooses the transfer type
inline const QString InBankTransfer = QStringLiteral("300002");
inline const QString OtherBankTransfer = QStringLiteral("300003");

inline bool isPayment(QStringView trCode)
{
    return trCode == OutgoingPayment || trCode == InBankTransfer || trCode == OtherBankTransfer;
}

// Request fields, in the order the screen sends them (pay_type only for 对外支付).
inline const QString Acno = QStringLiteral("acno");
inline const QString CurCode = QStringLiteral("cur_code");
inline const QString Amt = QStringLiteral("amt");
inline const QString OppAcno = QStringLiteral("opp_acno");
inline const QString OppAcname = QStringLiteral("opp_acname");
inline const QString OppCurCode = QStringLiteral("opp_cur_code");
inline const QString OppBankName = QStringLiteral("opp_bank_name");
inline const QString Purpose = QStringLiteral("purpose");
inline const QString Postscript = QStringLiteral("postscript");
inline const QString PayType = QStringLiteral("pay_type");

// Values of pay_type (dictionary "2021"): a transfer within the bank, to another bank.
// 行内转账 is always in-bank, 跨行汇款 always to another bank; 对外支付 without one goes to
// another bank.
namespace PayTypeCode {
inline const QString InBank = QStringLiteral("1");
inline const QString OtherBank = QStringLiteral("2");
} // namespace PayTypeCode

// The payment screen's controls behind the fields of a payment (and its trade code).
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvPaymentContract
