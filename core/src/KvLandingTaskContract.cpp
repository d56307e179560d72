#include "KvLandingTaskContract.h"

const KvScreenContract &KvLandingTaskContract::standInScreen()
{
    static const KvScreenContract contract{
        {StandIn},
        QStringLiteral("frmFallStandInSet"),
        {
            {TellerNo, QStringLiteral("edtTellerNo"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("被代理柜员")},
            {StandInNo, QStringLiteral("edtStandInNo"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("代理柜员")},
            {StartDate, QStringLiteral("dteStartDate"), QStringLiteral("date"), KvScreenCompare::Date,
             QStringLiteral("代理开始日期")},
            {EndDate, QStringLiteral("dteEndDate"), QStringLiteral("date"), KvScreenCompare::Date,
             QStringLiteral("代理结束日期")},
        },
        std::nullopt,
    };
    return contract;
}

const KvScreenContract &KvLandingTaskContract::withdrawalScreen()
{
    // Identifies the payment by its serial number and accounting date through the edtSerialNo and
    // dteTradeDate controls. The reassignment screen reuses the same two controls.
    static const KvScreenContract contract{
        {Withdrawal},
        QStringLiteral("frmPaymentWithdraw"),
        {
            {OldSerialNo, QStringLiteral("edtSerialNo"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("支付流水号")},
            {OldTrAcdt, QStringLiteral("dteTradeDate"), QStringLiteral("date"), KvScreenCompare::Date,
             QStringLiteral("支付会计日期")},
            {Reason, QStringLiteral("mmoReason"), QStringLiteral("memo"), KvScreenCompare::OneLine,
             QStringLiteral("撤回原因")},
        },
        std::nullopt,
    };
    return contract;
}

const KvScreenContract &KvLandingTaskContract::reassignmentScreen()
{
    // AuthNum sits beside three slots for designated tellers, AuthUserNo1 to AuthUserNo3. Each
    // slot and the count are compared as plain text.
    static const KvScreenContract contract{
        {Reassignment},
        QStringLiteral("frmFallReassign"),
        {
            {OldSerialNo, QStringLiteral("edtSerialNo"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("支付流水号")},
            {OldTrAcdt, QStringLiteral("dteTradeDate"), QStringLiteral("date"), KvScreenCompare::Date,
             QStringLiteral("支付会计日期")},
            {AuthNum, QStringLiteral("edtAuthNum"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("审批人数")},
            {AuthUserNo1, QStringLiteral("edtAuthUserNo1"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("指定柜员1")},
            {AuthUserNo2, QStringLiteral("edtAuthUserNo2"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("指定柜员2")},
            {AuthUserNo3, QStringLiteral("edtAuthUserNo3"), QStringLiteral("edit"), KvScreenCompare::Text,
             QStringLiteral("指定柜员3")},
            {Reason, QStringLiteral("mmoReason"), QStringLiteral("memo"), KvScreenCompare::OneLine,
             QStringLiteral("改派原因")},
        },
        std::nullopt,
    };
    return contract;
}
