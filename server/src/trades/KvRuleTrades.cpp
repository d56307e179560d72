#include "KvTrades.h"

// The landing rules: "100320" queries the rules in force, "100321" submits a batch of changes as
// a rule data file into the approval flow. Declared here; the trades themselves come with the
// rule list.
void kvRegisterRuleTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批规则流程设置");
    const QString attribute = QStringLiteral("0000000000000000");
    registry.declare({QStringLiteral("100321"), QStringLiteral("落地审批规则设置"), module, QStringLiteral("S"),
                      attribute, KvFlows::Standard,
                      KvFlows::standardFuncCodes(QStringLiteral("100321"), QStringLiteral("100322"),
                                                 QStringLiteral("100323"))});
    registry.declare({QStringLiteral("100320"), QStringLiteral("落地审批规则查询"), module, QStringLiteral("S"),
                      attribute, {}, {}});
}
