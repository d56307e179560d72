#pragma once

// The inbox ("900012", KvHostTrade::Inbox) as client and server agree on it: what each row
// tells beside the transaction's serial, and the actions it offers that are not a flow step.

#include <QString>

namespace KvInboxContract {
// The amount the transaction moves ("0.00"; empty for a transaction that moves none) and its
// currency (dictionary "12"), and when it was submitted ("yyyyMMddHHmmss").
inline const QString Amt = QStringLiteral("amt");
inline const QString CurCode = QStringLiteral("cur_code");
inline const QString CurName = QStringLiteral("cur_name");
inline const QString SubmitTime = QStringLiteral("submit_time");

// A landing task waiting for the teller's decision, opened as the task list opens it.
inline const QString Decide = QStringLiteral("decide");
} // namespace KvInboxContract
