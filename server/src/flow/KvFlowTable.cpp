#include "KvFlowTable.h"

QList<KvFuncCode> KvFlows::standardFuncCodes(const QString &trCode, const QString &checkCode,
                                             const QString &approveCode)
{
    return {
        {trCode, QStringLiteral("submit"), true},
        {checkCode, QStringLiteral("check"), false},
        {approveCode, QStringLiteral("approve"), true},
        {trCode + QLatin1Char('E'), QStringLiteral("change"), false},
        {trCode + QLatin1Char('U'), QStringLiteral("undo"), false},
        {trCode + QLatin1Char('S'), QStringLiteral("send"), false},
        {trCode + QLatin1Char('V'), QStringLiteral("view"), true},
    };
}
