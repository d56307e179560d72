#pragma once

// An amount in capital Chinese numerals as banks write it on payment vouchers and cheques
// (大写金额): "壹佰贰拾万元整", "壹仟零壹元零伍分". Shared by every screen that shows an amount
// for someone to confirm.

#include "KvPublicExport.h"

#include <QString>

namespace KvAmountWords {
// `cents` from 0 to 999999999999999 (9999999999999.99); anything else gives an empty text.
// Whole yuan and amounts that end in jiao get "整"; an amount with fen does not. A zero jiao
// between yuan and fen is written "零"; zeros inside the yuan follow the usual reading
// ("壹仟零壹", "壹亿零壹万").
KVPUBLIC_EXPORT QString fromCents(qint64 cents);
// An amount as the server sends it ("1200000.00": digits with at most two decimals), in
// capitals; empty for any other text.
KVPUBLIC_EXPORT QString fromAmount(const QString &amount);
} // namespace KvAmountWords
