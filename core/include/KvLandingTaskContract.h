#pragma once

// What happens to a landing task besides its tellers' decisions, as client and server agree on
// it: the company withdraws its waiting payment ("300090"), a supervisor of the landing
// organisation changes who decides it ("100343"), a teller names a stand-in for the days it is
// away ("100340"). Each is a transaction through its own check and approval.

#include "KvCoreExport.h"
#include "KvScreenContract.h"

#include <QString>

namespace KvLandingTaskContract {
inline const QString Withdrawal = QStringLiteral("300090");
inline const QString WithdrawalCheck = QStringLiteral("300190");
inline const QString WithdrawalApprove = QStringLiteral("300290");
inline const QString Reassignment = QStringLiteral("100343");
inline const QString ReassignmentCheck = QStringLiteral("100344");
inline const QString ReassignmentApprove = QStringLiteral("100345");
inline const QString StandIn = QStringLiteral("100340");
inline const QString StandInCheck = QStringLiteral("100341");
inline const QString StandInApprove = QStringLiteral("100342");

// The role of a landing organisation's supervisor: reassigns its tasks, names stand-ins.
inline const QString SupervisorRole = QStringLiteral("supervisor");

// Request fields. The task is named by its payment, as "100325" names it.
inline const QString OldSerialNo = QStringLiteral("old_serial_no");
inline const QString OldTrAcdt = QStringLiteral("old_tr_acdt");
inline const QString Reason = QStringLiteral("message"); // why: one line, required
// "100343": the new operator count and named tellers (mode as the task has it).
inline const QString AuthNum = QStringLiteral("auth_num");
inline const QString AuthUserNo1 = QStringLiteral("auth_userno1");
inline const QString AuthUserNo2 = QStringLiteral("auth_userno2");
inline const QString AuthUserNo3 = QStringLiteral("auth_userno3");
// "100340": the absent teller, its stand-in and the accounting dates ("yyyyMMdd", both days
// included).
inline const QString TellerNo = QStringLiteral("teller_no");
inline const QString StandInNo = QStringLiteral("standin_no");
inline const QString StartDate = QStringLiteral("start_date");
inline const QString EndDate = QStringLiteral("end_date");

// Statuses (dictionary "13") and flow view steps of a payment's task that ended otherwise.
inline const QString WithdrawnStat = QStringLiteral("A"); // "已撤回"
inline const QString TimeoutReason = QStringLiteral("落地审批超时");

// The stand-in screen's controls behind the fields of "100340".
KVCORE_EXPORT const KvScreenContract &standInScreen();
// The withdrawal screen's controls behind the fields of "300090".
KVCORE_EXPORT const KvScreenContract &withdrawalScreen();
// The reassignment screen's controls behind the fields of "100343".
KVCORE_EXPORT const KvScreenContract &reassignmentScreen();
} // namespace KvLandingTaskContract
