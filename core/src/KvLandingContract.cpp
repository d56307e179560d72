/*
 * Describes the landing decision screen and the field lists that a landing task and its decision
 * carry. The contract and both lists are function-local statics built on the first call, so the
 * references returned stay valid for the rest of the program.
 */
#include "KvLandingContract.h"

// The contract names the Decision kind and the form frmFallBankAuditingEdit. It lists four
// controls, each tied to a field, a control kind, a KvScreenCompare mode and a caption.
const KvScreenContract &KvLandingContract::screen()
{
    // The fields the teller sees; the step the task was at travels in hidden fields.
    static const KvScreenContract contract{
        {Decision},
        QStringLiteral("frmFallBankAuditingEdit"),
        {
            {OldSerialNo, QStringLiteral("edtSerialNo"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("流水号")},
            {OldTrAcdt, QStringLiteral("edtTradeDate"), QStringLiteral("edit"), KvScreenCompare::Date,
             QStringLiteral("交易日期")},
            {DealFlag, QStringLiteral("cbbOperFlag"), QStringLiteral("combo"), KvScreenCompare::Code,
             QStringLiteral("处理类型")},
            {Message, QStringLiteral("mmoComment"), QStringLiteral("memo"), KvScreenCompare::OneLine,
             QStringLiteral("处理意见")},
        },
        std::nullopt,
    };
    return contract;
}

const QStringList &KvLandingContract::taskFields()
{
    namespace F = TaskField;
    // Task field names in a fixed order, from order and serial numbers through the payment's
    // account, amount and counterpart details.
    static const QStringList fields = {
        F::OrderNo,    F::SubOrderNo, F::SerialNo,   F::TrAcdt,     F::TrTime,     F::DealSerialNo,
        F::DealCorpNo, F::DealReqNo,  F::OpUserName, F::OpTime,     F::DealFlag,   F::Message,
        F::Stat,       F::TrCode,     F::TrName,     F::VltCorpNo,  F::CorpCnName, F::Acno,
        F::CurCode,    F::Acname,     F::CrdrFlag,   F::Amt,        F::FeeAmt,     F::OppAcno,
        F::OppCurCode, F::OppAcname,  F::Purpose,    F::Postscript, F::ReqNo,
    };
    return fields;
}

const QStringList &KvLandingContract::decisionFields()
{
    namespace F = DecisionField;
    // Decision field names, including who decided (TellerNo, TellerName), the decision's effect
    // and StandInNo.
    static const QStringList fields = {F::DealSerialNo, F::DealTrAcdt, F::TellerNo,  F::TellerName, F::OpTime,
                                       F::DealFlag,     F::Message,    F::Effective, F::Stat, F::StandInNo};
    return fields;
}
