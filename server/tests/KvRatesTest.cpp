// Exchange rates: the bank's rate file loaded whole or not at all (through the server's import
// and through kvserver --import-rates), and payments in another currency compared with the
// limits at the rate in force, landing where no rate is known.

#include "KvLandingFixture.h"

#include <QDate>
#include <QFile>
#include <QProcess>

namespace {

QByteArray rateFile(const QStringList &lines, const QByteArray &header = "cur_code,valid_from,rate")
{
    QByteArray file = header + "\r\n";
    for (const QString &line : lines)
        file += line.toUtf8() + "\r\n";
    return file;
}

// A 跨行汇款 of 华东贸易 in 美元: below 500,000.00 人民币 it does not reach the out-of-bank limit.
Fields dollarHint(const char *amt)
{
    return {{"tr_code", "300003"}, {"acno", "310100100001"}, {"cur_code", "14"}, {"amt", amt}};
}

class RatesTest : public LandingTest
{
protected:
    QList<QStringList> rates()
    {
        return querySql("SELECT cur_code, valid_from, rate FROM exchange_rates ORDER BY cur_code, valid_from");
    }
    bool import(const QByteArray &file, QStringList *loaded, QString *error)
    {
        return KvServer::importRates(database(), file, loaded, error);
    }
};

} // namespace

TEST_F(RatesTest, ABadRateFileIsRefusedWholeNamingTheLine)
{
    struct Case
    {
        const char *what;
        QByteArray file;
        QString where;
    };
    const QList<Case> cases = {
        {"another header", rateFile({"14,20250101,7.2"}, "currency,date,rate"), "汇率文件第1行"},
        {"a bad line after a good one", rateFile({"14,20250101,7.2", "38,20250101"}), "汇率文件第3行"},
        {"an unknown currency", rateFile({"99,20250101,1.5"}), "汇率文件第2行：币种“99”不存在"},
        {"the base currency", rateFile({"01,20250101,1"}), "汇率文件第2行：币种“01”是基准币种"},
        {"no such day", rateFile({"14,20250230,7.2"}), "汇率文件第2行：起始日期"},
        {"a negative rate", rateFile({"14,20250101,-7.2"}), "汇率文件第2行：汇率"},
        {"nine decimals", rateFile({"14,20250101,7.123456789"}), "汇率文件第2行：汇率"},
        {"a blank in the rate", rateFile({"14,20250101, 7.2"}), "汇率文件第2行：汇率"},
        {"one currency and day twice", rateFile({"14,20250101,7.2", "38,20250101,7.9", "14,20250101,7.3"}),
         "汇率文件第4行：与第2行"},
        {"an empty line", rateFile({"14,20250101,7.2", "", "38,20250101,7.9"}), "汇率文件第3行"},
        {"no rate", rateFile({}), "汇率文件中没有汇率"},
        {"not UTF-8", rateFile({"14,20250101,7.2"}) + "\xB0\xA1\r\n", "汇率文件不是UTF-8编码"},
        {"nothing at all", {}, "汇率文件第1行"},
    };
    const QList<QStringList> before = rates();
    ASSERT_EQ(before.size(), 6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList loaded;
        QString error;
        EXPECT_FALSE(import(c.file, &loaded, &error));
        EXPECT_TRUE(error.startsWith(c.where)) << error;
        EXPECT_TRUE(loaded.isEmpty());
    }
    EXPECT_EQ(rates(), before);

    // A good file: a byte order mark, LF or CR LF, a rate replacing the one of its day.
    QStringList loaded;
    QString error;
    ASSERT_TRUE(import("\xEF\xBB\xBF"
                       "cur_code,valid_from,rate\n14,20000101,6.50\r\n38,20990101,8\n",
                       &loaded, &error))
        << error;
    EXPECT_EQ(loaded, QStringList({"14 美元 from 20000101: 6.5 (was 7.1)", "38 欧元 from 20990101: 8"}));
    EXPECT_EQ(rates().size(), 7);
}

TEST_F(RatesTest, APaymentInAnotherCurrencyMeetsTheLimitsAtTheRateInForceAndLandsWithoutOne)
{
    const QString c101 = as("C101");
    // 美元 at 6.5 from 2000 on, at 8 from the accounting date on (in force), at 100 from the
    // day after (not yet). 500,000.00 人民币 is 62,500.00 美元 at 8.
    const QString today = body(call("900001", {{"user_no", "C102"}, {"password", "123456"}}), "acc_date");
    const QString tomorrow = QDate::fromString(today, "yyyyMMdd").addDays(1).toString("yyyyMMdd");
    QStringList loaded;
    QString error;
    ASSERT_TRUE(import(rateFile({"14,20000101,6.5", "14," + today + ",8", "14," + tomorrow + ",100"}), &loaded, &error))
        << error;
    struct Case
    {
        const char *amt;
        QString land;
    };
    for (const Case &c : {Case{"62500.00", "1"}, Case{"62499.99", "0"}}) {
        const KvAnswer hint = call("100334", dollarHint(c.amt), c101);
        EXPECT_EQ(body(hint, "land"), c.land) << c.amt << " " << body(hint, "reason_text");
    }
    EXPECT_EQ(body(call("100334", dollarHint("62500.00"), c101), "reason_text"), "行外落地限额500000.00");

    // Without a rate, a comparison in 人民币 cannot be made: it lands, by the bank's rule of
    // its organisation from 5,000,000.00 人民币, and says why, up to the task's flow log. A
    // rule in the payment's own currency needs no rate.
    execSql("DELETE FROM exchange_rates WHERE cur_code = '14'");
    const QString noRate = "；无该币种汇率，按落地处理";
    const KvAnswer hint = call("100334", dollarHint("0.01"), c101);
    EXPECT_EQ(body(hint, "land"), "1");
    EXPECT_EQ(body(hint, "auth_num"), "2");
    EXPECT_TRUE(body(hint, "reason_text").startsWith("银行规则（机构维度、机构上海分行营业部、所有企业、"))
        << body(hint, "reason_text");
    EXPECT_TRUE(body(hint, "reason_text").endsWith("起始金额5000000.00、落地机构上海分行营业部）" + noRate))
        << body(hint, "reason_text");
    Payment tiny;
    tiny.trCode = "300003";
    tiny.curCode = "14";
    tiny.amt = "0.01";
    const Approved landed = approve(tiny);
    EXPECT_EQ(head(landed.answer, "jnl_stat"), "5");
    const KvAnswer flow = call("900011", {{"serial_no", landed.serialNo}, {"tr_acdt", landed.trAcdt}}, as("T101"));
    EXPECT_TRUE(flow.rows.GetFieldValue("message", 4).endsWith(noRate)) << flow.rows.GetFieldValue("message", 4);
    const KvAnswer byOwnCurrency = call(
        "100334", {{"tr_code", "300002"}, {"acno", "310100100001"}, {"cur_code", "14"}, {"amt", "50000.00"}}, c101);
    // Every value by its name, as the people reading it know them.
    EXPECT_EQ(body(byOwnCurrency, "reason_text"),
              "银行规则（企业账户维度、机构上海分行营业部、企业华东贸易有限公司、交易行内转账、转账类型不区分、"
              "账号310100100001、美元、起始金额50000.00、落地机构上海分行营业部）");
    EXPECT_FALSE(body(byOwnCurrency, "reason_text").contains(noRate));
}

TEST_F(RatesTest, KvserverImportsARateFileBesideRunningServersOrRefusesItWhole)
{
    auto run = [this](const QByteArray &file, QString &out, QString &err) {
        const QString path = dir.filePath("rates.csv");
        QFile csv(path);
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        csv.write(file);
        csv.close();
        QProcess kvserver;
        kvserver.start(QStringLiteral(KVSERVER_PROGRAM), {"--db", database(), "--import-rates", path});
        EXPECT_TRUE(kvserver.waitForFinished(60000));
        out = QString::fromUtf8(kvserver.readAllStandardOutput());
        err = QString::fromUtf8(kvserver.readAllStandardError());
        return kvserver.exitCode();
    };
    QString out, err;
    EXPECT_EQ(run(rateFile({"14,20000101,7.2", "12,20000101,9.1", "38,2025010,7.9"}), out, err), 1);
    EXPECT_TRUE(err.contains("nothing stored: 汇率文件第4行：起始日期“2025010”")) << err;
    EXPECT_EQ(run(rateFile({"14,20000101,7.2", "12,20000101,9.1"}), out, err), 0) << err;
    EXPECT_TRUE(out.contains("loaded 2 exchange rates")) << out;
    EXPECT_TRUE(out.contains("  12 英镑 from 20000101: 9.1 (was 9.05)")) << out;
    // The server that was running all along converts at the new rate: 69,445.00 美元 at 7.2 is
    // 500,004.00 人民币.
    EXPECT_EQ(body(call("100334", dollarHint("69445.00"), as("C101")), "land"), "1");
}
