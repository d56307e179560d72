#pragma once

// The host's code dictionaries, filled once by the program after log-in (from the server's
// dictionary trades) and read by KvGetPubCodeText, KvFillPubCodeToComboBox,
// KvGetTradeStatName ("13"), KvGetModuleName and KvIsNeedPrintVoucher, and the function codes
// the user's roles open. Installing the store also makes it the grid columns' dictionary
// resolver.
//
// Dictionaries the screens name: "12" currency, "13" transaction status, "97" credit/debit,
// "2020" landing dimension, "2021" transfer type, "2022" operation mode, "2025" processing
// type, "2066" currency as offered in the rule list.

#include "KvPublicExport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace KvDictionary {
using Items = QList<QPair<QString, QString>>; // code, text; in display order

// Replaces one dictionary.
KVPUBLIC_EXPORT void setCodes(const QString &dictionary, const Items &items);
KVPUBLIC_EXPORT Items codes(const QString &dictionary);
KVPUBLIC_EXPORT bool hasDictionary(const QString &dictionary);
// Text of a code; the code itself when the dictionary or the code is unknown.
KVPUBLIC_EXPORT QString text(const QString &dictionary, const QString &code);

// Module names per trade code ("542009" -> "对外支付落地限额设置").
KVPUBLIC_EXPORT void setModuleName(const QString &tradeCode, const QString &name);
KVPUBLIC_EXPORT QString moduleName(const QString &tradeCode);
// Function codes whose transactions print a voucher (whole codes, "542009" or "542009E").
KVPUBLIC_EXPORT void setVoucherFunctions(const QStringList &funcCodes);
KVPUBLIC_EXPORT bool needsVoucher(const QString &funcCode);

// Function codes the user's roles do not open, as the server said at log-in. A screen offers
// a step only where its code opens (the server still decides); every code opens while none
// are set.
KVPUBLIC_EXPORT void setRefusedFunctions(const QStringList &funcCodes);
KVPUBLIC_EXPORT bool allowsFunction(const QString &funcCode);

// Empties every dictionary, name and voucher list.
KVPUBLIC_EXPORT void clear();
} // namespace KvDictionary
