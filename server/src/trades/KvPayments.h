#pragma once

#include "KvPaymentContract.h"
#include "flow/KvTxRecord.h"
#include "landing/KvLanding.h"
#include "storage/KvDb.h"
#include "KvTradeRegistry.h"

#include <QString>

#include <functional>

// A company's payment as its trades ("300001" 对外支付, "300002" 行内转账, "300003" 跨行汇款)
// carry it: the request body's fields, checked, with what the server adds (the paying
// company, its organisation, the account's name, the transfer type).
struct KvPayment
{
    QString trCode;
    QString payType;               // "1" in-bank, "2" out-of-bank
    QString corpCode, orgCode;     // the paying company and its organisation
    QString acno, curCode, acname; // the paying account, its currency and name
    qint64 amtCents = 0;
    QString oppAcno, oppAcname, oppCurCode, oppBankName;
    QString purpose, postscript;
};

namespace KvPayments {
using namespace KvPaymentContract; // the trade codes and the request's fields

bool isPaymentTrade(const QString &trCode);

// Reads a payment of `trCode` by the company `corpCode` from request or stored fields (`field`
// gives a field's text by name, empty when absent) and checks it: the account and currency are
// the company's own, the amount is 0.01 to 9999999999999.99 with at most two decimals, the
// transfer type fits the trade. With `complete`, the payee's fields too (present, within their
// lengths); without it (the "which rule lands this?" hint before the payee is filled in) only
// what landing depends on. A fault throws "2002" with a message naming the field.
KvPayment read(KvDb &db, const QString &trCode, const QString &corpCode,
               const std::function<QString(const QString &)> &field, bool complete);

// The fields a payment is stored with, in the order of the request.
KvFields fields(const KvPayment &payment);

// The payment as the landing engine sees it.
KvLandingPayment forLanding(const KvPayment &payment, const KvTradeRegistry &registry);
} // namespace KvPayments
