#include "KvConfig.h"

#include <QDate>

QString KvConfig::value(KvDb &db, const QString &name, const QString &fallback)
{
    const QVariant value = db.scalar(QStringLiteral("SELECT value FROM sys_config WHERE name = ?"), {name});
    return value.isValid() ? value.toString() : fallback;
}

QString KvConfig::accountingDate(KvDb &db)
{
    const QString configured = value(db, QStringLiteral("acc_date"));
    return configured.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : configured;
}

QString KvConfig::baseCurrency(KvDb &db)
{
    const QString configured = value(db, QStringLiteral("base_currency"));
    return configured.isEmpty() ? QStringLiteral("01") : configured;
}
