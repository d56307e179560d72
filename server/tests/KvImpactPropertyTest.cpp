// For random approved payments and random rule batches: what the impact of a waiting batch
// ("100336") says each payment would do is what the engine decides for that payment once the
// batch is approved and in force ("100334", the decision the approval of a payment takes).

#include "KvLandingFixture.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <random>

namespace {

struct Account
{
    const char *corp, *org, *acno, *cur;
};
const Account kAccounts[] = {
    {"10000001", "0101", "310100100001", "01"}, {"10000001", "0101", "310100100001", "14"},
    {"10000001", "0101", "310100100002", "13"}, {"10000002", "0201", "440300200001", "01"},
    {"10000002", "0201", "440300200002", "14"}, {"10000002", "0201", "440300200002", "38"},
    {"10000003", "0102", "110100300001", "01"},
};
// Organisations and the landing organisation above them, with its tellers.
const QHash<QString, QString> kLandingOf = {{"0101", "0101"}, {"0102", "0101"}, {"0201", "0201"}};
const QHash<QString, QStringList> kTellers = {{"0101", {"T101", "T102", "T103"}}, {"0201", {"T201", "T202"}}};

// Where and for whom a payment lands ("-" when it does not).
struct Landing
{
    QString org, mode, num, tellers;
    bool lands() const { return org != "-"; }
    bool operator==(const Landing &o) const
    {
        return org == o.org && mode == o.mode && num == o.num && tellers == o.tellers;
    }
};

std::ostream &operator<<(std::ostream &os, const Landing &l)
{
    return os << l.org << "/" << l.mode << "/" << l.num << "/" << l.tellers;
}

// The change a payment's landing makes, as the documentation of "100336" defines it.
QString expectedChange(const Landing &before, const Landing &after)
{
    if (!before.lands())
        return after.lands() ? "1" : "";
    if (!after.lands())
        return "2";
    if (before.org != after.org)
        return "3";
    return before == after ? "" : "4";
}

struct PaymentRow
{
    QString serial, trCode, payType, amt;
    Account account;
};

class ImpactPropertyTest : public LandingTest
{
protected:
    std::mt19937 random{20240317};

    int below(int n) { return int(random() % unsigned(n)); }
    template <typename T>
    const T &pick(const QList<T> &values)
    {
        return values.at(below(int(values.size())));
    }

    QString amount()
    {
        // Around the demo start amounts and limits: 50,000 to 10,000,000, and small ones.
        static const QList<qint64> scales = {100, 5000000, 20000000, 50000000, 100000000, 300000000, 1000000000};
        const qint64 cents = pick(scales) * (50 + below(100)) / 100;
        return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    }

    // Payments approved today, stored as the approval keeps them.
    QList<PaymentRow> storePayments(int round, int count)
    {
        QList<PaymentRow> rows;
        QStringList values;
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        for (int i = 0; i < count; ++i) {
            PaymentRow p;
            p.account = kAccounts[below(int(std::size(kAccounts)))];
            p.serial = QStringLiteral("P%1%2").arg(round, 2, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0'));
            p.trCode = QStringLiteral("30000%1").arg(1 + below(3));
            p.payType = p.trCode == "300002" ? "1" : p.trCode == "300003" ? "2" : QString::number(1 + below(2));
            p.amt = amount();
            rows << p;
            values << QStringLiteral("('%1', '%2', '101500', '%1', '%3', '%4', '%5', '%6', '%7', '', %8, '6222', '某',"
                                     " '%7', '', '', '')")
                          .arg(p.serial, today, p.trCode, p.account.corp, p.payType, p.account.acno, p.account.cur,
                               QString(p.amt).remove('.'));
        }
        execSql("INSERT INTO approved_payments (serial_no, tr_acdt, tr_time, req_no, tr_code, corp_code, pay_type,"
                " acno, cur_code, acname, amt_cents, opp_acno, opp_acname, opp_cur_code, opp_bank_name, purpose,"
                " postscript) VALUES "
                + values.join(", "));
        return rows;
    }

    // The rules in force by key (the first eight fields), each with the rest of its line and
    // who set it.
    struct InForce
    {
        QStringList key;
        QString setBy;
    };
    QList<InForce> rulesInForce()
    {
        QList<InForce> rules;
        const KvAnswer answer = call("100320", {}, as("P002"));
        for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
            InForce r;
            for (const char *f :
                 {"luodi_type", "org_code", "vlt_corp_no", "acno", "cur_code", "tr_code", "pay_type", "luodi_orgcode"})
                r.key << answer.rows.GetFieldValue(QString::fromLatin1(f), row);
            r.setBy = answer.rows.GetFieldValue("set_by", row);
            rules << r;
        }
        return rules;
    }

    // A data file line: `op`, the key (dimension, organisation, company, account, currency,
    // trade, transfer type, landing organisation) and, for a rule to be in force, a random start
    // amount, mode, count and tellers of its landing organisation.
    QString line(const QString &op, const QStringList &key)
    {
        const QString landing = key.at(7), trCode = key.at(5);
        if (op == "1")
            return QStringLiteral("1|%1|0.00|%2|1|1||||").arg(key.mid(0, 7).join('|'), landing);
        const QString start = trCode == "300003" ? QStringLiteral("0.00") : amount();
        QStringList tellers = kTellers.value(landing);
        std::shuffle(tellers.begin(), tellers.end(), random);
        const int count = 1 + below(int(tellers.size()));
        const bool byName = below(2) == 0;
        const int named = byName ? count : below(count + 1);
        QStringList chosen = tellers.mid(0, named);
        while (chosen.size() < 3)
            chosen << QString();
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|")
            .arg(op, key.mid(0, 7).join('|'), start, landing, byName ? "2" : "1", QString::number(count),
                 chosen.join('|'));
    }

    // A random batch of 1 to 6 lines: new rules of every dimension, and changes and deletions
    // of rules in force; a company's maker only for its own company.
    QStringList randomBatch(const QString &companyOnly)
    {
        const QList<InForce> inForce = rulesInForce();
        QSet<QString> used;
        for (const InForce &r : inForce)
            used << r.key.join('|');
        QSet<QString> touched;
        QStringList lines;
        const int wanted = 1 + below(6);
        for (int attempt = 0; lines.size() < wanted && attempt < 50; ++attempt) {
            const int what = below(3);
            if (what < 2) {
                QList<InForce> own;
                for (const InForce &r : inForce) {
                    if (companyOnly.isEmpty() || (r.key.at(2) == companyOnly && r.setBy == "1"))
                        own << r;
                }
                if (own.isEmpty())
                    continue;
                const InForce &r = pick(own);
                const QString key = r.key.join('|');
                if (touched.contains(key))
                    continue;
                touched << key;
                lines << line(what == 0 ? "2" : "1", r.key);
                continue;
            }
            const Account &a = kAccounts[below(int(std::size(kAccounts)))];
            if (!companyOnly.isEmpty() && companyOnly != a.corp)
                continue;
            const int dimension = companyOnly.isEmpty() ? below(3) : 1 + below(2);
            const QString payType = QString::number(below(3));
            QString trCode = pick(QList<QString>{"ALL", "300001", "300002", "300003"});
            if (dimension == 2 && trCode == "300003")
                trCode = "ALL";
            const QString org = dimension == 0 ? pick(QList<QString>{"0101", "0102", "0201"}) : QString(a.org);
            QStringList key = {QString::number(dimension), org};
            if (dimension == 0)
                key << "ALL"
                    << "ALL"
                    << "AL"
                    << "ALL";
            else if (dimension == 1)
                key << a.corp << "ALL"
                    << "AL" << trCode;
            else
                key << a.corp << a.acno << a.cur << trCode;
            key << payType << kLandingOf.value(org);
            const QString joined = key.join('|');
            if (used.contains(joined) || touched.contains(joined))
                continue;
            touched << joined;
            lines << line("0", key);
        }
        return lines;
    }

    // What the engine decides now for `p`, as the approval would decide it.
    Landing decided(const PaymentRow &p)
    {
        Fields fields = {{"tr_code", p.trCode},
                         {"acno", p.account.acno},
                         {"cur_code", p.account.cur},
                         {"amt", p.amt},
                         {"vlt_corp_no", p.account.corp}};
        if (p.trCode == "300001")
            fields << qMakePair(QStringLiteral("pay_type"), p.payType);
        const KvAnswer answer = call("100334", fields, as("P001"));
        EXPECT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
        if (body(answer, "land") != "1")
            return {"-", "", "", ""};
        return {
            body(answer, "luodi_orgcode"), body(answer, "auth_mode"), body(answer, "auth_num"),
            QStringList{body(answer, "auth_userno1"), body(answer, "auth_userno2"), body(answer, "auth_userno3")}.join(
                ',')};
    }
};

TEST_F(ImpactPropertyTest, WhatTheImpactSaysIsWhatTheEngineDecidesOnceTheBatchIsInForce)
{
    constexpr int kRounds = 10, kPayments = 200;
    int changedSeen = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QList<PaymentRow> payments = storePayments(round, kPayments);
        // Every third batch a company's own, the rest the bank's.
        const bool company = round % 3 == 2;
        const QStringList lines = randomBatch(company ? "10000001" : "");
        if (lines.isEmpty())
            continue;
        SCOPED_TRACE(lines.join('\n').toStdString());
        const KvAnswer batch = submitRuleBatch(lines, company ? "C101" : "P001");
        ASSERT_TRUE(batch.ok());

        const KvAnswer impact = call(
            "100336", {{"qry_type", "1"}, {"serial_no", head(batch, "serial_no")}, {"tr_acdt", head(batch, "tr_acdt")}},
            as(company ? "C102" : "P002"));
        ASSERT_TRUE(impact.ok()) << impact.errorText() << " / " << impact.errorCause();
        QHash<QString, QPair<QString, Landing>> said;
        for (int row = 1; row <= impact.rows.RecordCount(); ++row) {
            auto f = [&](const char *name) { return impact.rows.GetFieldValue(QString::fromLatin1(name), row); };
            const Landing after = {
                f("new_luodi_orgcode").isEmpty() ? "-" : f("new_luodi_orgcode"), f("new_auth_mode"), f("new_auth_num"),
                QStringList{f("new_auth_userno1"), f("new_auth_userno2"), f("new_auth_userno3")}.join(',')};
            said.insert(f("SERIAL_NO"), {f("change"), after.lands() ? after : Landing{"-", "", "", ""}});
        }

        QHash<QString, Landing> before;
        for (const PaymentRow &p : payments)
            before.insert(p.serial, decided(p));
        ASSERT_TRUE(step(as(company ? "C102" : "P002"), batch, "check").ok());
        const KvAnswer approved = step(as(company ? "C103" : "P003"), batch, "approve");
        ASSERT_TRUE(approved.ok()) << approved.errorText();

        for (const PaymentRow &p : payments) {
            if (company && QString(p.account.corp) != "10000001")
                continue; // a company's user reads its own payments only
            const Landing after = decided(p);
            const QString change = expectedChange(before.value(p.serial), after);
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                             .arg(p.serial, p.trCode, p.payType, p.account.acno, p.account.cur, p.amt)
                             .toStdString());
            ASSERT_EQ(said.value(p.serial).first, change) << before.value(p.serial) << " -> " << after;
            if (!change.isEmpty()) {
                ++changedSeen;
                ASSERT_EQ(said.value(p.serial).second, after);
            }
        }
    }
    // The batches were random; they must have changed something for the test to say much.
    EXPECT_GT(changedSeen, 0);
}

} // namespace
