// The code dictionaries the program loads after log-in, and the lookups built on them.
#include "KvDictionary.h"

#include "KvPublic.h"

#include "KvComponents.h"
#include "TRzComboBox.h"

#include <QHash>
#include <QSet>

namespace {
// One process-wide instance holds everything loaded; each dictionary name maps to its list of code
// and text pairs.
struct Store
{
    QHash<QString, KvDictionary::Items> dictionaries;
    QHash<QString, QString> moduleNames;
    QSet<QString> voucherFunctions;
    QSet<QString> refusedFunctions;
};

Store &store()
{
    static Store s;
    return s;
}

// Grid columns that name a dictionary resolve through the same store; installed once, when
// the first dictionary arrives.
void installResolver()
{
    // The flag is not reset by clear(), so the resolver stays installed and, after a clear, just
    // finds no dictionary.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    KvComponents::setDictionaryResolver(
        [](const QString &dictNo, const QString &code) { return KvDictionary::text(dictNo, code); });
}
} // namespace

namespace KvDictionary {
void setCodes(const QString &dictionary, const Items &items)
{
    installResolver();
    // Replaces any earlier list stored under the same dictionary name.
    store().dictionaries.insert(dictionary, items);
}

Items codes(const QString &dictionary)
{
    return store().dictionaries.value(dictionary);
}

bool hasDictionary(const QString &dictionary)
{
    return store().dictionaries.contains(dictionary);
}

QString text(const QString &dictionary, const QString &code)
{
    const auto it = store().dictionaries.constFind(dictionary);
    if (it != store().dictionaries.constEnd()) {
        // Linear scan where the first matching code wins. An unknown dictionary or code returns
        // the code itself, so "X" with no entry gives "X".
        for (const auto &item : *it) {
            if (item.first == code)
                return item.second;
        }
    }
    return code;
}

void setModuleName(const QString &tradeCode, const QString &name)
{
    store().moduleNames.insert(tradeCode, name);
}

QString moduleName(const QString &tradeCode)
{
    // An unknown trade code gives an empty string.
    return store().moduleNames.value(tradeCode);
}

void setVoucherFunctions(const QStringList &funcCodes)
{
    // Replaces the previous set; duplicate codes in the list collapse into one.
    store().voucherFunctions = QSet<QString>(funcCodes.begin(), funcCodes.end());
}

bool needsVoucher(const QString &funcCode)
{
    return store().voucherFunctions.contains(funcCode);
}

void setRefusedFunctions(const QStringList &funcCodes)
{
    store().refusedFunctions = QSet<QString>(funcCodes.begin(), funcCodes.end());
}

bool allowsFunction(const QString &funcCode)
{
    // Everything not listed is allowed, so an empty refused set allows every function.
    return !store().refusedFunctions.contains(funcCode);
}

void clear()
{
    // Resets all four collections at once.
    store() = Store();
}
} // namespace KvDictionary

QString KvGetPubCodeText(const QString &dictionary, const QString &code)
{
    return KvDictionary::text(dictionary, code);
}

int KvFillPubCodeToComboBox(TRzComboBox *combo, const QString &dictionary)
{
    if (!combo)
        return -1;
    // An empty dictionary argument falls back to the name the combo carries in ItemKeyValue.
    const QString dict = dictionary.isEmpty() ? combo->ItemKeyValue() : dictionary;
    const bool known = KvDictionary::hasDictionary(dict);
    // The combo is filled even for an unknown dictionary, with the empty list codes() returns, and
    // -1 reports that case.
    combo->fillFromDictionary(KvDictionary::codes(dict));
    return known ? 0 : -1;
}

QString KvGetTradeStatName(const QString &stat)
{
    return KvDictionary::text(QStringLiteral("13"), stat);
}

bool KvIsNeedPrintVoucher(const QString &funcCode)
{
    return KvDictionary::needsVoucher(funcCode);
}

QString KvGetModuleName(const QString &tradeCode)
{
    return KvDictionary::moduleName(tradeCode);
}
