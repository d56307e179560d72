#pragma once

#include <QList>
#include <QString>

// Transaction statuses: the codes of dictionary "13".
namespace KvStat {
inline const QString WaitCheck = QStringLiteral("0");
inline const QString WaitApprove = QStringLiteral("1");
inline const QString CheckReturned = QStringLiteral("3");
inline const QString ApproveReturned = QStringLiteral("4");
inline const QString Changed = QStringLiteral("6");
inline const QString Undone = QStringLiteral("7");
inline const QString Aborted = QStringLiteral("8");
inline const QString Complete = QStringLiteral("9");
}

// A function code of a trade: the code a client opens a screen with, the flow action it opens
// in the inbox ("check", "approve", "change", "undo", "send", "view"; "submit" for the trade
// code itself; empty for none) and whether that screen prints a voucher.
struct KvFuncCode
{
    QString code;
    QString action;
    bool printVoucher = false;
};

namespace KvFlows {
// Check, then approval.
inline const QString Standard = QStringLiteral("0001");

// The function codes of a trade in the standard flow: the trade code itself (submission), its
// check and approval codes, and the trade code followed by "E" change, "U" undo, "S" send and
// "V" view. The submission, the approval and the view of a transaction print a voucher.
QList<KvFuncCode> standardFuncCodes(const QString &trCode, const QString &checkCode, const QString &approveCode);
}
