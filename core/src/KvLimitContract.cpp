/*
 * Describes the screen that submits the landing limits: the in-bank and out-of-bank amounts, both
 * numeric controls compared as amounts.
 */
#include "KvLimitContract.h"

const KvScreenContract &KvLimitContract::screen()
{
    static const KvScreenContract contract{
        {Submit},
        QStringLiteral("frmPayFallLimitSet"),
        {
            {InbankAmt, QStringLiteral("edtInPayLimit"), QStringLiteral("numeric"), KvScreenCompare::Amount,
             QStringLiteral("行内落地限额")},
            {OutbankAmt, QStringLiteral("edtOutPayLimit"), QStringLiteral("numeric"), KvScreenCompare::Amount,
             QStringLiteral("行外落地限额")},
        },
        std::nullopt,
    };
    return contract;
}
