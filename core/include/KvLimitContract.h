#pragma once

// The payment landing limits as client and server agree on them: "542007" reads the two
// limits in force, "542009" submits new ones from the limit screen into the approval flow.

#include "KvCoreExport.h"
#include "KvScreenContract.h"

#include <QString>

namespace KvLimitContract {
inline const QString Query = QStringLiteral("542007");
inline const QString Submit = QStringLiteral("542009");

// Request fields of "542009", also the answer's of "542007": amounts "0.00".
inline const QString InbankAmt = QStringLiteral("inbank_amt");
inline const QString OutbankAmt = QStringLiteral("outbank_amt");

// The limit screen's controls behind the fields of "542009".
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvLimitContract
