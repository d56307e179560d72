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
// Answer fields of "100334" (its request is a payment's submit fields and TrCode): whether it
// would land ("1") and by what (`reason`, a rule's key or the limit; `reason_text` for people),
// and where and for whom, as "100335" names them.
namespace Hint {
inline constexpr char Land[] = "land";
inline constexpr char Reason[] = "reason";
inline constexpr char ReasonText[] = "reason_text";
inline constexpr char PayType[] = "pay_type";
inline constexpr char LandingOrgCode[] = "luodi_orgcode";
inline constexpr char LandingOrgName[] = "luodi_orgname";
inline constexpr char AuthMode[] = "auth_mode";
inline constexpr char AuthNum[] = "auth_num";
inline constexpr char AuthUserNo[] = "auth_userno";     // with 1, 2 or 3: a named teller
inline constexpr char AuthUserName[] = "auth_username"; // with 1, 2 or 3: the teller's name
} // namespace Hint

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

// "100335": what the processing screen shows of the task it decides, read from the server. Asked
// by the payment's serial_no and tr_acdt; answered in the body with the payment as its task keeps
// it (the fields of TaskDetail down to LandingOrgCode, in that order), the names beside them,
// why it landed and who decides it; its rows are the decisions taken on it so far that count
// or may still count (decisionFields()).
inline const QString TaskDetails = QStringLiteral("100335");
namespace TaskDetail {
inline constexpr char TrCode[] = "tr_code";
inline constexpr char VltCorpNo[] = "vlt_corp_no";
inline constexpr char CorpCnName[] = "corp_cn_name";
inline constexpr char Amt[] = "amt"; // "0.00"
inline constexpr char CurCode[] = "cur_code";
inline constexpr char Acno[] = "acno";
inline constexpr char Acname[] = "acname";
using Hint::PayType;
inline constexpr char OppAcno[] = "opp_acno";
inline constexpr char OppAcname[] = "opp_acname";
inline constexpr char OppCurCode[] = "opp_cur_code";
inline constexpr char OppBankName[] = "opp_bank_name";
inline constexpr char Purpose[] = "purpose";
inline constexpr char Postscript[] = "postscript";
using Hint::LandingOrgCode;
inline constexpr char Stat[] = "stat"; // the payment's status
inline constexpr char TrName[] = "tr_name";
inline constexpr char CurName[] = "cur_name";
using Hint::AuthMode;
using Hint::AuthNum;
using Hint::AuthUserName;
using Hint::AuthUserNo;
using Hint::LandingOrgName;
using Hint::ReasonText;
inline constexpr char EndText[] = "end_text"; // why a task that no longer waits takes no decision
} // namespace TaskDetail
namespace DecisionField {
inline constexpr char DealSerialNo[] = "deal_serial_no";
inline constexpr char DealTrAcdt[] = "deal_tr_acdt";
inline constexpr char TellerNo[] = "teller_no";
inline constexpr char TellerName[] = "teller_name";
inline constexpr char OpTime[] = "op_time";
inline constexpr char DealFlag[] = "deal_flag";
inline constexpr char Message[] = "message";
inline constexpr char Effective[] = "effective";  // "1" once it counts
inline constexpr char Stat[] = "stat";            // the decision's own status
inline constexpr char StandInNo[] = "standin_no"; // the stand-in who decided in the teller's name
} // namespace DecisionField
KVCORE_EXPORT const QStringList &decisionFields();

// The processing screen's controls behind the fields of "100325".
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvLandingContract
