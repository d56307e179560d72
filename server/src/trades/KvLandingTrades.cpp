#include "KvTrades.h"

// Bank landing approval: "100329" lists the tasks of a landing organisation, "100325" submits
// a teller's decision on one. Declared here; the trades themselves come with the bank approval
// screens.
void kvRegisterLandingTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批");
    // The list opens the processing screen as "1003251"; it prints the decision's voucher, the
    // list's own code does not.
    registry.declare(KvTradeInfo::system("100325", "落地审批", module, KvFlows::Standard,
                                         {
                                             {"100325", "submit", false},
                                             {"1003251", "", true},
                                             {"100326", "check", false},
                                             {"100327", "approve", true},
                                             {"100325E", "change", false},
                                             {"100325U", "undo", false},
                                             {"100325S", "send", false},
                                             {"100325V", "view", true},
                                         }));
    registry.declare(KvTradeInfo::system("100329", "落地审批查询", module));
}
