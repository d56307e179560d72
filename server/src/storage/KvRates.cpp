/*
 * Looks up, applies and loads exchange rates in the exchange_rates table. inForce picks a
 * currency's row with the latest valid_from not after the given date. toBaseCents passes
 * base-currency amounts through unchanged and converts others with that rate. import first reads
 * the currency dictionary and the base currency, then validates the whole file with readFile
 * before writing anything. It then replaces each currency-and-date row inside one transaction, so
 * a refused file stores none of its rates.
 */
#include "KvRates.h"

#include "KvColumns.h"
#include "KvConfig.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

[[noreturn]] void refuseLine(int line, const QString &why, const QString &text = {})
{
    // Each line fault carries at most 200 characters of the offending text alongside its message.
    kvFail(KvRet::Invalid, QStringLiteral("汇率文件第%1行：%2").arg(line).arg(why), text.left(200));
}

QString quoted(const QString &value)
{
    // Values longer than 40 characters are cut to 40 followed by an ellipsis, which keeps a single
    // bad field from swamping the message.
    return QStringLiteral("“%1”").arg(value.size() > 40 ? value.left(40) + QStringLiteral("…") : value);
}

} // namespace

std::optional<KvExchangeRate> KvRates::inForce(KvDb &db, const QString &curCode, const QString &date)
{
    // Dates are yyyyMMdd text, so string comparison orders them by day. With rates from 20240101
    // and 20240301, the date 20240215 gets the first one.
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT rate FROM exchange_rates WHERE cur_code = ? AND valid_from <= ?"
                       " ORDER BY valid_from DESC LIMIT 1"),
        {curCode, date});
    KvExchangeRate rate;
    // A missing row and a stored rate that does not parse both yield none.
    if (!stored.isValid() || !KvExchangeRate::parse(stored.toString(), &rate))
        return std::nullopt;
    return rate;
}

std::optional<qint64> KvRates::toBaseCents(KvDb &db, const QString &curCode, qint64 cents, const QString &date)
{
    if (curCode == KvConfig::baseCurrency(db))
        return cents;
    const std::optional<KvExchangeRate> rate = inForce(db, curCode, date);
    if (!rate)
        return std::nullopt;
    return rate->toBaseCents(cents);
}

QList<KvRateLine> KvRates::readFile(const QByteArray &bytes, const QHash<QString, QString> &currencies,
                                    const QString &baseCurrency)
{
    // The size limit is checked on the raw bytes, before any decoding.
    if (bytes.size() > KvServer::MaxRateFileBytes)
        kvFail(KvRet::Invalid, QStringLiteral("汇率文件超过%1字节").arg(KvServer::MaxRateFileBytes));
    QByteArray data = bytes;
    // Strips a UTF-8 byte order mark.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    // Decoding and re-encoding must give back the same bytes. Malformed UTF-8 is replaced while
    // decoding, so it fails this test.
    if (text.toUtf8() != data)
        kvFail(KvRet::Invalid, QStringLiteral("汇率文件不是UTF-8编码"));
    QStringList rows = text.split(QLatin1Char('\n'));
    // The last line's end leaves an empty piece behind it.
    if (rows.size() > 1 && rows.last().isEmpty())
        rows.removeLast();
    for (QString &row : rows) {
        // CR LF endings leave one CR at the end of each row, and only that single trailing CR is
        // removed.
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
    }
    // An empty file splits into one empty row, which is refused here as a wrong header.
    if (rows.first() != Header)
        refuseLine(1, QStringLiteral("标题行应为%1").arg(Header), rows.first());

    QList<KvRateLine> lines;
    QHash<QString, int> lineOf; // currency and date to the line that gives it
    for (int i = 1; i < rows.size(); ++i) {
        const int number = i + 1;
        const QString &row = rows.at(i);
        // No quoting is read, so a comma inside a field gives more than three pieces and the line
        // is refused.
        const QStringList fields = row.split(QLatin1Char(','));
        if (fields.size() != 3)
            refuseLine(number, QStringLiteral("应为币种、起始日期和汇率三项，以逗号分隔"), row);
        KvRateLine line;
        line.line = number;
        line.curCode = fields.at(0);
        line.validFrom = fields.at(1);
        if (line.curCode == baseCurrency)
            refuseLine(number, QStringLiteral("币种%1是基准币种，不设汇率").arg(quoted(line.curCode)), row);
        if (!currencies.contains(line.curCode))
            refuseLine(number, QStringLiteral("币种%1不存在").arg(quoted(line.curCode)), row);
        const QDate date = QDate::fromString(line.validFrom, QStringLiteral("yyyyMMdd"));
        // Requires both exactly eight characters and a real calendar day, so 20240230 is refused.
        if (line.validFrom.size() != 8 || !date.isValid())
            refuseLine(number, QStringLiteral("起始日期%1不是yyyyMMdd格式的日期").arg(quoted(line.validFrom)), row);
        if (!KvExchangeRate::parse(fields.at(2), &line.rate))
            refuseLine(number,
                       QStringLiteral("汇率%1应为大于0、整数部分至多6位、小数至多8位的数").arg(quoted(fields.at(2))),
                       row);
        // The key joins code and date with a comma, for example 14,20240301. A repeat of the key
        // names the line that first gave it.
        const QString key = line.curCode + QLatin1Char(',') + line.validFrom;
        if (const auto seen = lineOf.constFind(key); seen != lineOf.constEnd())
            refuseLine(number, QStringLiteral("与第%1行是同一币种同一日期的汇率").arg(*seen), row);
        lineOf.insert(key, number);
        lines.append(line);
    }
    // A file with only the header is refused as well.
    if (lines.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("汇率文件中没有汇率"));
    return lines;
}

QList<KvRateLoaded> KvRates::import(KvDb &db, const QByteArray &bytes)
{
    KvDbTransaction transaction(db);
    QHash<QString, QString> currencies;
    // Dictionary 12 holds the currencies, as code to name.
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, text FROM dict_items WHERE dict_no = '12'"));
    const KvColumns cols(q);
    while (q.next())
        currencies.insert(cols.text(q, "code"), cols.text(q, "text"));
    const QList<KvRateLine> lines = readFile(bytes, currencies, KvConfig::baseCurrency(db));
    // Every row of one import shares one local timestamp.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QList<KvRateLoaded> loaded;
    for (const KvRateLine &line : lines) {
        KvRateLoaded result{line, std::nullopt};
        // The earlier rate is read before it is deleted, so the result can report what was
        // replaced.
        const QVariant before = db.scalar(
            QStringLiteral("SELECT rate FROM exchange_rates WHERE cur_code = ? AND valid_from = ?"),
            {line.curCode, line.validFrom});
        KvExchangeRate old;
        if (before.isValid() && KvExchangeRate::parse(before.toString(), &old))
            result.replaced = old;
        // Deleting and then inserting replaces any row with the same currency and date.
        db.exec(QStringLiteral("DELETE FROM exchange_rates WHERE cur_code = ? AND valid_from = ?"),
                {line.curCode, line.validFrom});
        db.exec(
            QStringLiteral("INSERT INTO exchange_rates (cur_code, valid_from, rate, loaded_at) VALUES (?, ?, ?, ?)"),
            {line.curCode, line.validFrom, line.rate.toString(), stamp});
        loaded.append(result);
    }
    // Only the commit makes the rows stay. A throw anywhere above leaves the transaction
    // uncommitted.
    transaction.commit();
    return loaded;
}
