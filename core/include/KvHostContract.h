#pragma once

// The host's own trades on a transaction as client and server agree on them (their codes are
// KvHostTrade's, KvProtocol.h): "900010" takes a flow step on a transaction, "900013" answers
// its serial; and the fields by which a new submission changes an earlier transaction.

#include <QString>

namespace KvHostContract {
// Request fields of "900010" and "900013": the transaction, and for "900010" the step ("check",
// "approve", "undo", … as the flow names it) with the user's note.
inline const QString SerialNo = QStringLiteral("serial_no");
inline const QString TrAcdt = QStringLiteral("tr_acdt");
inline const QString Step = QStringLiteral("step");
inline const QString Message = QStringLiteral("message");

// A submission that changes an earlier transaction names it and the flow position its maker
// saw; the server refuses the change once the transaction has moved on.
inline const QString OrgSerialNo = QStringLiteral("org_serial_no");
inline const QString OrgTrAcdt = QStringLiteral("org_tr_acdt");
inline const QString FlowNo = QStringLiteral("flow_no");
inline const QString OrderNo = QStringLiteral("order_no");
inline const QString OrderSubNo = QStringLiteral("order_subno");
} // namespace KvHostContract
