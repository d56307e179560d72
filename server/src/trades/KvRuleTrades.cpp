#include "KvTrades.h"

// The landing rules: "100320" queries the rules in force, "100321" submits a batch of changes as
// a rule data file into the approval flow. Declared here; the trades themselves come with the
// rule list.
void kvRegisterRuleTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批规则流程设置");
    registry.declare(KvTradeInfo::system("100321", "落地审批规则设置", module, KvFlows::Standard,
                                         KvFlows::standardFuncCodes("100321", "100322", "100323")));
    registry.declare(KvTradeInfo::system("100320", "落地审批规则查询", module));
}
