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
