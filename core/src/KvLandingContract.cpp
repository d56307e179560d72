#include "KvLandingContract.h"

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
