#pragma once

// What the client and the server agree on besides the wire form (docs/protocol.md): the result
// codes an answer carries in head/ret_code, and the trade codes of the host's own trades.

#include <QString>
#include <QStringView>

// head/ret_code of an answer. Anything but Ok is a failure with ret_msg and ret_cause.
namespace KvRetCode {
inline const QString Ok = QStringLiteral("0000");
inline const QString Malformed = QStringLiteral("1000"); // request bytes that are not a request
inline const QString Session = QStringLiteral("1001");   // session missing, unknown or ended
inline const QString Login = QStringLiteral("1002");     // log-in failed, whatever the reason
inline const QString UnknownTrade = QStringLiteral("1003");
inline const QString Cancelled = QStringLiteral("1004"); // the caller stopped the trade before its answer
inline const QString Denied = QStringLiteral("2001");    // the user may not do this
inline const QString Invalid = QStringLiteral("2002");   // a field value is not valid
inline const QString State = QStringLiteral("2003");     // the status does not allow the step
inline const QString NotFound = QStringLiteral("2004");
// A storage or server fault; also what the client holds for an answer it cannot read.
inline const QString Fault = QStringLiteral("9999");
} // namespace KvRetCode

// The trades the host client calls for itself, beside the screens' trades.
namespace KvHostTrade {
inline const QString DemoUsers = QStringLiteral("900000"); // users the log-in dialog offers
inline const QString LogIn = QStringLiteral("900001");
inline const QString Dictionaries = QStringLiteral("900002"); // every code dictionary
inline const QString Trades = QStringLiteral("900003");       // trade and function codes
inline const QString Organisations = QStringLiteral("900004");
inline const QString Companies = QStringLiteral("900005");
inline const QString FileDownload = QStringLiteral("900006");
inline const QString LogOut = QStringLiteral("900007");
inline const QString FlowStep = QStringLiteral("900010"); // check, approve, send, undo, …
inline const QString FlowView = QStringLiteral("900011"); // the steps a transaction has passed
inline const QString Inbox = QStringLiteral("900012");
inline const QString Transaction = QStringLiteral("900013"); // one transaction's serial

// The two trades sent before there is a session.
inline bool withoutSession(QStringView trCode)
{
    return trCode == DemoUsers || trCode == LogIn;
}
} // namespace KvHostTrade
