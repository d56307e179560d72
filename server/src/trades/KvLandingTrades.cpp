#include "KvTrades.h"

// Bank landing approval: "100329" lists the tasks of a landing organisation, "100325" submits
// a teller's decision on one. Declared here; the trades themselves come with the bank approval
// screens.
void kvRegisterLandingTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批");
    // The list opens the processing screen as "1003251"; it prints the decision's voucher, the
    // list's own code does not. The landing organisation's tellers make the decisions.
    const QStringList tellers = {QStringLiteral("teller")};
    registry.declare(KvTradeInfo::system("100325", "落地审批", module, KvFlows::Standard,
                                         {
                                             {"100325", "submit", false, tellers},
                                             {"1003251", "", true, tellers, "处理", "100325"},
                                             {"100326", "check", false},
                                             {"100327", "approve", true},
                                             {"100325E", "change", false, tellers},
                                             {"100325U", "undo", false, tellers},
                                             {"100325S", "send", false, tellers},
                                             {"100325V", "view", true},
                                         }));
    KvTradeInfo query = KvTradeInfo::system("100329", "落地审批查询", module);
    query.roles = tellers;
    registry.declare(query);
}
