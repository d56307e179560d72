#pragma once

// Bank landing approval as client and server agree on it: "100329" lists the tasks and the
// decisions, "100325" is one teller's decision on a task, submitted from the processing
// screen, "100334" tells before a payment is submitted whether it would land.

#include "KvCoreExport.h"
#include "KvScreenContract.h"

#include <QString>

namespace KvLandingContract {
inline const QString Tasks = QStringLiteral("100329");
inline const QString Decision = QStringLiteral("100325");
inline const QString WhichRuleLands = QStringLiteral("100334");

// Request fields of "100325", in the order the screen sends them.
inline const QString OldSerialNo = QStringLiteral("old_serial_no"); // the payment
inline const QString OldTrAcdt = QStringLiteral("old_tr_acdt");
inline const QString OldOrderNo = QStringLiteral("old_order_no"); // the step the teller saw
inline const QString OldSubOrderNo = QStringLiteral("old_sub_order_no");
inline const QString DealFlag = QStringLiteral("deal_flag"); // dictionary "2025"
inline const QString Message = QStringLiteral("message");    // one line

// Values of deal_flag (dictionary "2025"): the teller passes the task or refuses it.
namespace Deal {
inline const QString Pass = QStringLiteral("1");
inline const QString Refuse = QStringLiteral("2");
} // namespace Deal

// Values of "100329"'s qry_type: the tasks that wait for the user, the decisions taken.
namespace QryType {
inline const QString Waiting = QStringLiteral("0");
inline const QString Decided = QStringLiteral("1");
} // namespace QryType

// The processing screen's controls behind the fields of "100325".
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvLandingContract
