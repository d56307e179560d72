#pragma once

// Payments through their company's flow, and landing decisions on them, against the demo
// rules and limits (see docs/protocol.md): what the payment and landing tests share.

#include "KvServerFixture.h"

#include <QHash>
#include <QStringList>

// A payment's request body.
struct Payment
{
    QString trCode = QStringLiteral("300001");
    QString acno = QStringLiteral("310100100001");
    QString curCode = QStringLiteral("01");
    QString amt = QStringLiteral("100.00");
    QString payType; // only 300001 chooses it; sent as the screen shows it (the trade's own, else "2")
    QString oppAcno = QStringLiteral("622200001111");
    QString oppAcname = QStringLiteral("上海某某科技有限公司");
    QString oppBankName = QStringLiteral("某某银行上海分行");

    Fields body() const;
};

// A payment of `trCode` from `acno` in `cur` for `amt`, of transfer type `payType` (300001 only).
Payment pay(const char *trCode, const char *acno, const char *cur, const char *amt, const char *payType = "");

// A payment that passed its company's flow: its serial and what the approval answered.
struct Approved
{
    QString serialNo, trAcdt;
    KvAnswer answer;
};

class LandingTest : public ServerTest
{
protected:
    // One session per user for the whole test.
    QString as(const QString &userNo);
    // Submitted by the company's maker ("C101" for prefix "C1"), checked by its checker and
    // approved by its approver.
    Approved approve(const Payment &payment, const QString &company = QStringLiteral("C1"));
    // A request of `trCode` by `userNo` carrying a rule data file of `lines` (without the
    // header) as the rule list writes it, with `fields` before the file's own.
    KvRequest withRuleFile(const QString &trCode, const QString &userNo, const QStringList &lines,
                           const Fields &fields = {});
    // A rule batch ("100321", lines without the header) submitted by `maker`.
    KvAnswer submitRuleBatch(const QStringList &lines, const QString &maker = QStringLiteral("P001"));
    // A rule batch of the bank submitted by P001, checked by P002 and approved by P003.
    void approveRuleBatch(const QStringList &lines);
    // A teller's decision on the task of `payment`, at the landing step.
    KvAnswer decide(const QString &teller, const Approved &payment, const QString &flag,
                    const QString &message = QStringLiteral("同意"), const QByteArray &formData = {});
    // The serial numbers the list "100329" answers the user (qry_type "0" or "1").
    QStringList listed(const QString &userNo, const QString &qryType = QStringLiteral("0"), const Fields &filters = {});
    // The payment's status as "900013" answers it to the head office, which sees every branch.
    QString statusOf(const Approved &payment);
    // The steps of the payment's flow view, "step/user/stat", as the head office sees them.
    QStringList flowOf(const Approved &payment);

private:
    QHash<QString, QString> m_sessions;
};

QStringList column(const KvAnswer &answer, const QString &field);
