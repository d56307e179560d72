#pragma once

// The host's own trades on a transaction as client and server agree on them (their codes are
// KvHostTrade's, KvProtocol.h): "900010" takes a flow step on a transaction, "900013" answers
// its serial; and the fields by which a new submission changes an earlier transaction.

#include "KvCoreExport.h"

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

// The steps of a transaction's flow, as "900010" takes them and the flow view lists them.
namespace FlowStep {
inline const QString Submit = QStringLiteral("submit");
inline const QString Change = QStringLiteral("change");
inline const QString Check = QStringLiteral("check");
inline const QString Uncheck = QStringLiteral("uncheck");
inline const QString Approve = QStringLiteral("approve");
inline const QString Unapprove = QStringLiteral("unapprove");
inline const QString Send = QStringLiteral("send");
inline const QString Undo = QStringLiteral("undo");
inline const QString Abort = QStringLiteral("abort");
inline const QString View = QStringLiteral("view"); // opens a transaction, changes nothing
// A payment's landing: where it landed, each teller's decision, and how else a task ends or
// changes; a transaction the server ended with its task.
inline const QString Land = QStringLiteral("land");
inline const QString LandPass = QStringLiteral("land_pass");
inline const QString LandRefuse = QStringLiteral("land_refuse");
inline const QString LandExpire = QStringLiteral("land_expire");
inline const QString Withdraw = QStringLiteral("withdraw");
inline const QString Reassign = QStringLiteral("reassign");
inline const QString End = QStringLiteral("end");
// What people read for a step ("复核" for "check"); empty for a name that is no step.
KVCORE_EXPORT QString caption(const QString &step);
} // namespace FlowStep

// The head field by which every request after log-in names its session; log-in answers it.
inline constexpr char Session[] = "session";

// Log-in ("900001"): the request's user and password; the session comes back in the head,
// who logged in and the settings the client works by in the body.
namespace LogIn {
inline constexpr char UserNo[] = "user_no";
inline constexpr char Password[] = "password";
inline constexpr char UserName[] = "user_name";
inline constexpr char CorpCode[] = "corp_code";
inline constexpr char CorpName[] = "corp_name";
inline constexpr char OrgCode[] = "org_code";
inline constexpr char OrgName[] = "org_name";
inline constexpr char AccDate[] = "acc_date"; // the accounting date, "yyyyMMdd"
inline constexpr char PlatformCorpCode[] = "platform_corp_code";
inline constexpr char AbortSwitch[] = "abort_switch";
inline constexpr char AuditComment1[] = "audit_comment1";
inline constexpr char AuditComment2[] = "audit_comment2";
inline constexpr char Roles[] = "roles"; // comma-separated
} // namespace LogIn

// The demonstration's users, one row each: who may log in, by name and where.
namespace DemoUser {
inline constexpr char UserNo[] = "user_no";
inline constexpr char UserName[] = "user_name";
inline constexpr char RoleDesc[] = "role_desc";
} // namespace DemoUser
} // namespace KvHostContract
