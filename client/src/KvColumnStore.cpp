/*
 * Stores and restores grid column layouts in QSettings, under a group built from the logged-in
 * user code, the settings key and the grid name. save replaces that whole group with a "columns"
 * array of name, caption, visibility, width and position entries and flushes it to storage. load
 * reads the array back, drops entries without a name, and overwrites the caller's settings only
 * when at least one column survives. The two functions share nothing but the QSettings storage,
 * which both reach through the same group path.
 */
#include "KvColumnStore.h"

#include "KvTypes.h"

#include <QSettings>

namespace {
// Kept per user: two bank users on one workstation each keep their own layouts. A key, grid
// or user name holding "/" or "\\" would open groups of its own in QSettings.
QString group(const QString &key, const QString &gridName)
{
    // Slashes in each part become underscores and an empty part becomes "_", so key "a/b" turns
    // into "a_b". Each layout therefore sits exactly three levels below "GridColumns", and an
    // empty user code still gets a group of its own.
    auto clean = [](QString part) {
        part.replace(QLatin1Char('/'), QLatin1Char('_'));
        part.replace(QLatin1Char('\\'), QLatin1Char('_'));
        return part.isEmpty() ? QStringLiteral("_") : part;
    };
    return QStringLiteral("GridColumns/") + clean(gKvSysConfig.UserCode) + QLatin1Char('/') + clean(key)
        + QLatin1Char('/') + clean(gridName);
}
} // namespace

namespace KvColumnStore {

bool load(const QString &key, const QString &gridName, KvColumnSettings &settings)
{
    QSettings store;
    store.beginGroup(group(key, gridName));
    // beginReadArray returns 0 when nothing was ever saved here, so the loop does not run and load
    // returns false.
    const int count = store.beginReadArray(QStringLiteral("columns"));
    KvColumnSettings loaded;
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        KvColumnSetting column;
        column.Name = store.value(QStringLiteral("name")).toString();
        column.Caption = store.value(QStringLiteral("caption")).toString();
        column.Visible = store.value(QStringLiteral("visible"), true).toBool();
        column.Width = store.value(QStringLiteral("width")).toInt();
        column.Position = store.value(QStringLiteral("position"), i).toInt();
        if (!column.Name.isEmpty())
            loaded.append(column);
    }
    store.endArray();
    store.endGroup();
    // When no named column was read, the caller's settings are left as they were, so it keeps its
    // own defaults.
    if (loaded.isEmpty())
        return false;
    settings = loaded;
    return true;
}

void save(const QString &key, const QString &gridName, const KvColumnSettings &settings)
{
    QSettings store;
    store.beginGroup(group(key, gridName));
    // Removing the empty key inside a group clears everything in that group. Without it, a save
    // with fewer columns than an earlier one would leave the old entries beyond the new size
    // behind.
    store.remove(QString());
    store.beginWriteArray(QStringLiteral("columns"), int(settings.size()));
    for (int i = 0; i < settings.size(); ++i) {
        store.setArrayIndex(i);
        const KvColumnSetting &column = settings.at(i);
        store.setValue(QStringLiteral("name"), column.Name);
        store.setValue(QStringLiteral("caption"), column.Caption);
        store.setValue(QStringLiteral("visible"), column.Visible);
        store.setValue(QStringLiteral("width"), column.Width);
        store.setValue(QStringLiteral("position"), column.Position);
    }
    store.endArray();
    store.endGroup();
    // Writes to permanent storage now rather than whenever QSettings would otherwise flush.
    store.sync();
}

} // namespace KvColumnStore
