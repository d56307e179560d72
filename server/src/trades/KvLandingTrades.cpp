#include "KvTrades.h"

// Bank landing approval: "100329" lists the tasks of a landing organisation, "100325" submits
// a teller's decision on one. Declared here; the trades themselves come with the bank approval
// screens.
void kvRegisterLandingTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批");
    const QString attribute = QStringLiteral("0000000000000000");
    // The list opens the processing screen as "1003251"; it prints the decision's voucher, the
    // list's own code does not.
    registry.declare({QStringLiteral("100325"), QStringLiteral("落地审批"), module, QStringLiteral("S"), attribute,
                      KvFlows::Standard,
                      {
                          {QStringLiteral("100325"), QStringLiteral("submit"), false},
                          {QStringLiteral("1003251"), QString(), true},
                          {QStringLiteral("100326"), QStringLiteral("check"), false},
                          {QStringLiteral("100327"), QStringLiteral("approve"), true},
                          {QStringLiteral("100325E"), QStringLiteral("change"), false},
                          {QStringLiteral("100325U"), QStringLiteral("undo"), false},
                          {QStringLiteral("100325S"), QStringLiteral("send"), false},
                          {QStringLiteral("100325V"), QStringLiteral("view"), true},
                      }});
    registry.declare({QStringLiteral("100329"), QStringLiteral("落地审批查询"), module, QStringLiteral("S"),
                      attribute, {}, {}});
}
