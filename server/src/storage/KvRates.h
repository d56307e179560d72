#pragma once

#include "KvDb.h"
#include "KvServer.h"
#include "landing/KvExchangeRate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Exchange rates to the base currency (KvConfig::baseCurrency), each holding from its date on
// until a later one of its currency: what limits and the start amounts of rules for every
// currency compare a payment's amount in. The bank loads them from its daily rate file.

// One rate of a rate file.
struct KvRateLine
{
    int line = 0;      // in the file, the header being line 1
    QString curCode;   // dictionary "12"
    QString validFrom; // "yyyyMMdd"
    KvExchangeRate rate;
};

// A rate as loaded, and the rate of the same currency and date it replaced, if any.
struct KvRateLoaded
{
    KvRateLine line;
    std::optional<KvExchangeRate> replaced;
};

namespace KvRates {
// The header line of a rate file.
inline const QString Header = QStringLiteral("cur_code,valid_from,rate");

// The rate of `curCode` in force on `date`: the one of the latest date not after it; none when
// there is none.
std::optional<KvExchangeRate> inForce(KvDb &db, const QString &curCode, const QString &date);
// `cents` of `curCode` in cents of the base currency at the rate in force on `date`: the same
// for the base currency itself; none when the currency has no rate then.
std::optional<qint64> toBaseCents(KvDb &db, const QString &curCode, qint64 cents, const QString &date);

// Reads a rate file: UTF-8 (a byte order mark allowed), lines ending in LF or CR LF, the
// header line exactly, then one rate per line "cur_code,valid_from,rate" with a currency of
// `currencies` (code to name) other than `baseCurrency`, a valid date "yyyyMMdd" and a rate as
// KvExchangeRate reads it, each currency and date once. The first fault throws a KvTradeError
// ("2002") whose text names the line; nothing is returned then.
KVSERVER_EXPORT QList<KvRateLine> readFile(const QByteArray &bytes, const QHash<QString, QString> &currencies,
                                           const QString &baseCurrency);

// Reads the file against the database's currencies and stores every rate of it in one
// database transaction, a rate of the same currency and date replaced: all of it or, by
// throwing, none.
KVSERVER_EXPORT QList<KvRateLoaded> import(KvDb &db, const QByteArray &bytes);
} // namespace KvRates
