#pragma once

#include "KvServices.h"

// Column layouts kept per settings key and grid name in the user's QSettings.
namespace KvColumnStore {
bool load(const QString &key, const QString &gridName, KvColumnSettings &settings);
void save(const QString &key, const QString &gridName, const KvColumnSettings &settings);
}
