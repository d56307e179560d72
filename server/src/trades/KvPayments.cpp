/*
 * Turns a payment trade's request or stored fields into a checked KvPayment, and derives two other
 * views of it. read() first fixes the trade, company and transfer type, then checks the paying
 * account against the company's accounts and parses the amount. Only with complete does it go on
 * to the payee's fields, each passed through text(), which trims and bounds the value. fields()
 * lays the checked payment back out as named fields, and forLanding() copies what the landing
 * engine needs, adding whether the trade carries a start amount. Every refusal goes through
 * refuse(), which does not return.
 */
#include "KvPayments.h"

#include "KvRuleLookups.h"
#include "storage/KvColumns.h"
#include "wire/KvAmount.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Never returns: fails with the Invalid code, the caption-bearing message, and a detail of the
// form name="value" with the value cut to its first 80 characters.
[[noreturn]] void refuse(const QString &text, const QString &name, const QString &value)
{
    kvFail(KvRet::Invalid, text, QStringLiteral("%1=\"%2\"").arg(name, value.left(80)));
}

bool hasControlCharacter(const QString &value)
{
    // C0 controls (below 0x20) and DEL count, so tab, carriage return and newline inside a value
    // are all refused.
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A text field: trimmed, without control characters, at most `maxLength` characters, and
// present when `required`.
QString text(const std::function<QString(const QString &)> &field, const QString &name, const QString &caption,
             int maxLength, bool required)
{
    // Trimming comes first, so the emptiness, length and control checks all see the trimmed text:
    // "  AB " counts as two characters, and a trailing newline is stripped rather than refused.
    const QString value = field(name).trimmed();
    if (required && value.isEmpty())
        refuse(QStringLiteral("%1不能为空").arg(caption), name, value);
    if (value.size() > maxLength)
        refuse(QStringLiteral("%1不能超过%2个字").arg(caption).arg(maxLength), name, value);
    if (hasControlCharacter(value))
        refuse(QStringLiteral("%1不能包含换行等控制字符").arg(caption), name, value);
    return value;
}

// Trades InBankTransfer and OtherBankTransfer impose their own type and refuse any other non-empty
// choice. Any other payment trade takes the chosen type, defaults to OtherBank when none is given,
// and refuses anything but the two codes.
QString transferTypeOf(const QString &trCode, const QString &chosen)
{
    if (trCode == KvPayments::InBankTransfer || trCode == KvPayments::OtherBankTransfer) {
        const QString fixed = trCode == KvPayments::InBankTransfer ? KvPaymentContract::PayTypeCode::InBank
                                                                   : KvPaymentContract::PayTypeCode::OtherBank;
        if (!chosen.isEmpty() && chosen != fixed)
            refuse(QStringLiteral("交易%1的转账类型只能是%2").arg(trCode, fixed), KvPaymentContract::PayType, chosen);
        return fixed;
    }
    if (chosen.isEmpty())
        return KvPaymentContract::PayTypeCode::OtherBank;
    if (chosen != KvPaymentContract::PayTypeCode::InBank && chosen != KvPaymentContract::PayTypeCode::OtherBank)
        refuse(QStringLiteral("转账类型应为1（行内转账）或2（跨行转账）"), KvPaymentContract::PayType, chosen);
    return chosen;
}

} // namespace

bool KvPayments::isPaymentTrade(const QString &trCode)
{
    return isPayment(trCode);
}

KvPayment KvPayments::read(KvDb &db, const QString &trCode, const QString &corpCode,
                           const std::function<QString(const QString &)> &field, bool complete)
{
    // Checked before anything else, so a non-payment trade code never reaches the database
    // lookups; the code in the message is cut to 20 characters.
    if (!isPaymentTrade(trCode))
        refuse(QStringLiteral("交易码%1不是支付交易").arg(trCode.left(20)), QStringLiteral("tr_code"), trCode);
    KvPayment p;
    p.trCode = trCode;
    p.corpCode = corpCode;
    p.orgCode = db.scalar(QStringLiteral("SELECT org_code FROM companies WHERE corp_code = ?"), {corpCode}).toString();
    // The transfer type is settled before the account is looked up, so a type that does not fit
    // the trade is reported first.
    p.payType = transferTypeOf(trCode, field(PayType).trimmed());

    p.acno = text(field, Acno, QStringLiteral("付款账号"), 32, true);
    p.curCode = text(field, CurCode, QStringLiteral("币种"), 2, true);
    // An account number may have several rows, one per currency. Any row makes it the company's
    // own, but acname is taken only from the row whose currency matches; an account held in two
    // currencies and paid in the second gets the second row's name.
    QSqlQuery account = db.exec(
        QStringLiteral("SELECT cur_code, acname FROM accounts WHERE acno = ? AND corp_code = ?"), {p.acno, corpCode});
    const KvColumns accountCols(account);
    bool ownAccount = false, heldInCurrency = false;
    while (account.next()) {
        ownAccount = true;
        if (accountCols.text(account, "cur_code") == p.curCode) {
            heldInCurrency = true;
            p.acname = accountCols.text(account, "acname");
        }
    }
    // Another company's account reads exactly like one that does not exist.
    if (!ownAccount)
        refuse(QStringLiteral("付款账号%1不是本企业的账号").arg(p.acno), Acno, p.acno);
    // Checked after ownership, so another company's account is reported as not the company's
    // rather than as lacking the currency.
    if (!heldInCurrency)
        refuse(QStringLiteral("付款账号%1没有币种%2").arg(p.acno, p.curCode), CurCode, p.curCode);

    const QString amt = field(Amt).trimmed();
    // A zero or negative result is refused even when the text parses.
    if (!KvAmount::parse(amt, p.amtCents) || p.amtCents <= 0)
        refuse(QStringLiteral("交易金额应为0.01到9999999999999.99之间的金额，最多两位小数"), Amt, amt);
    // Without complete the payee fields are never read, so the returned payment leaves them empty.
    if (!complete)
        return p;

    p.oppAcno = text(field, OppAcno, QStringLiteral("收款账号"), 32, true);
    // Compiled once and shared by every call; the anchors require the whole account number to be
    // ASCII letters and digits.
    static const QRegularExpression accountNumber(QStringLiteral("^[0-9A-Za-z]+$"));
    if (!accountNumber.match(p.oppAcno).hasMatch())
        refuse(QStringLiteral("收款账号只能由数字和字母组成"), OppAcno, p.oppAcno);
    // An exact, case-sensitive comparison of the two trimmed account numbers.
    if (p.oppAcno == p.acno)
        refuse(QStringLiteral("收款账号不能与付款账号相同"), OppAcno, p.oppAcno);
    p.oppAcname = text(field, OppAcname, QStringLiteral("收款户名"), 70, true);
    // The payee's currency is the paying one unless the screen says otherwise.
    p.oppCurCode = text(field, OppCurCode, QStringLiteral("收款币种"), 2, false);
    // A payee currency that is given must be a code of dictionary '12' in dict_items; one left
    // empty copies the paying currency.
    if (p.oppCurCode.isEmpty())
        p.oppCurCode = p.curCode;
    else if (!db.exists(QStringLiteral("SELECT 1 FROM dict_items WHERE dict_no = '12' AND code = ?"), {p.oppCurCode}))
        refuse(QStringLiteral("收款币种%1不存在").arg(p.oppCurCode), OppCurCode, p.oppCurCode);
    // An in-bank payee's bank is this bank: its name may be left out.
    p.oppBankName = text(field, OppBankName, QStringLiteral("收款行名称"), 70,
                         p.payType == KvPaymentContract::PayTypeCode::OtherBank);
    p.purpose = text(field, Purpose, QStringLiteral("用途"), 100, false);
    p.postscript = text(field, Postscript, QStringLiteral("附言"), 100, false);
    return p;
}

KvFields KvPayments::fields(const KvPayment &p)
{
    // The amount is written back through KvAmount::format, so the stored text is the formatted
    // cents rather than the text the request carried.
    return {{Acno, p.acno},
            {CurCode, p.curCode},
            {Amt, KvAmount::format(p.amtCents)},
            {OppAcno, p.oppAcno},
            {OppAcname, p.oppAcname},
            {OppCurCode, p.oppCurCode},
            {OppBankName, p.oppBankName},
            {Purpose, p.purpose},
            {Postscript, p.postscript},
            {PayType, p.payType}};
}

KvLandingPayment KvPayments::forLanding(const KvPayment &p, const KvTradeRegistry &registry)
{
    const KvTradeInfo *trade = KvRuleLookups::businessTrade(registry, p.trCode);
    KvLandingPayment payment;
    payment.orgCode = p.orgCode;
    payment.corpCode = p.corpCode;
    payment.trCode = p.trCode;
    payment.payType = p.payType;
    payment.acno = p.acno;
    payment.curCode = p.curCode;
    payment.amtCents = p.amtCents;
    // True when the registry has no business trade for the code, or when the trade's start-amount
    // flag is anything but '1'. This is the same flag LineCheck uses to refuse account rules and
    // non-zero start amounts.
    payment.tradeHasStartAmount = !trade || KvRuleLookups::startAmountFlag(trade->attribute) != QLatin1Char('1');
    return payment;
}
