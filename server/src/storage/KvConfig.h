#pragma once

#include "KvDb.h"

#include <QString>

// The named values of the system configuration (table sys_config), read from the database
// each time, so that every server on it sees a change at once.
namespace KvConfig {
QString value(KvDb &db, const QString &name, const QString &fallback = {});
// The configured accounting date ("yyyyMMdd"), or today when none is set.
QString accountingDate(KvDb &db);
// The currency limits and the start amounts of rules for every currency are stated in, and
// exchange rates are rates to: "01" 人民币 unless configured otherwise.
QString baseCurrency(KvDb &db);
} // namespace KvConfig
