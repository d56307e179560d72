#pragma once

// Bank landing approval as client and server agree on it: "100329" lists the tasks and the
// decisions, "100325" is one teller's decision on a task, submitted from the processing
// screen, "100334" tells before a payment is submitted whether it would land.

#include "KvCoreExport.h"
#include "KvScreenContract.h"

#include <QString>
#include <QStringList>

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

// Request fields of "100329": which list (qry_type, a QueryOf value), then its conditions,
// each left out or empty for none.
inline const QString QryType = QStringLiteral("qry_type");
inline const QString VltCorpNo = QStringLiteral("vlt_corp_no");
inline const QString StartDate = QStringLiteral("start_date"); // "yyyyMMdd"
inline const QString EndDate = QStringLiteral("end_date");
inline const QString SerialNo = QStringLiteral("serial_no");
inline const QString TrCode = QStringLiteral("tr_code");
inline const QString StartAmt = QStringLiteral("start_amt"); // "0.00"; zero for none
inline const QString EndAmt = QStringLiteral("end_amt");
namespace QueryOf {
inline const QString Waiting = QStringLiteral("0"); // the tasks that wait for the user
inline const QString Decided = QStringLiteral("1"); // the decisions taken
} // namespace QueryOf

// The rows of "100329": one per task or decision, these fields in this order (TaskFields).
// Plain texts, so that a screen's constant column table names them too.
namespace TaskField {
inline constexpr char OrderNo[] = "ORDER_NO"; // the task's step the decision is for
inline constexpr char SubOrderNo[] = "sub_order_no";
inline constexpr char SerialNo[] = "SERIAL_NO"; // the payment
inline constexpr char TrAcdt[] = "TR_ACDT";
inline constexpr char TrTime[] = "TR_TIME";
inline constexpr char DealSerialNo[] = "DEAL_SERIAL_NO"; // the decision, empty for none
inline constexpr char DealCorpNo[] = "deal_corp_no";     // its company and request, naming its screen data file
inline constexpr char DealReqNo[] = "deal_req_no";
inline constexpr char OpUserName[] = "OP_USERNAME";
inline constexpr char OpTime[] = "OP_TIME";
inline constexpr char DealFlag[] = "DEAL_FLAG";
inline constexpr char Message[] = "MESSAGE";
inline constexpr char Stat[] = "STAT"; // the payment's status
inline constexpr char TrCode[] = "TR_CODE";
inline constexpr char TrName[] = "TR_NAME";
inline constexpr char VltCorpNo[] = "VLT_CORP_NO";
inline constexpr char CorpCnName[] = "CORP_CN_NAME";
inline constexpr char Acno[] = "ACNO";
inline constexpr char CurCode[] = "CUR_CODE";
inline constexpr char Acname[] = "ACNAME";
inline constexpr char CrdrFlag[] = "CRDR_FLAG";
inline constexpr char Amt[] = "AMT"; // "0.00"
inline constexpr char FeeAmt[] = "FEE_AMT";
inline constexpr char OppAcno[] = "OPP_ACNO";
inline constexpr char OppCurCode[] = "OPP_CUR_CODE";
inline constexpr char OppAcname[] = "OPP_ACNAME";
inline constexpr char Purpose[] = "PURPOSE";
inline constexpr char Postscript[] = "POSTSCRIPT";
inline constexpr char ReqNo[] = "REQ_NO"; // the payment's request
} // namespace TaskField
KVCORE_EXPORT const QStringList &taskFields();

// The processing screen's controls behind the fields of "100325".
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvLandingContract
