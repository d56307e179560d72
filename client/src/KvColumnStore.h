#pragma once

#include "KvServices.h"

// Column layouts kept per logged-in user, settings key and grid name in QSettings.
namespace KvColumnStore {
bool load(const QString &key, const QString &gridName, KvColumnSettings &settings);
void save(const QString &key, const QString &gridName, const KvColumnSettings &settings);
} // namespace KvColumnStore
