/*
 * Holds what the groups of trades register: handlers, appliers, step answers and flows in hashes
 * keyed by code, and declared trades and inbox sources in lists kept in declaration order. Hash
 * lookups return a pointer into the container or null; trade lookups scan the list for the first
 * match. listing() turns declared trades into the client's function codes with defaults from the
 * flow tables, and mayOpen judges them per user. Returned pointers stay valid only while nothing
 * more is registered.
 */
#include "KvTradeRegistry.h"

#include <algorithm>

KvTradeInfo KvTradeInfo::system(const QString &trCode, const QString &trName, const QString &moduleName,
                                const QString &flowNo, const QList<KvFuncCode> &funcCodes)
{
    // Sixteen "0" characters: no attribute flag is set, the start-amount flag included.
    return {trCode, trName, moduleName, QStringLiteral("S"), QStringLiteral("0000000000000000"), flowNo, funcCodes};
}

void KvTradeRegistry::serve(const QString &trCode, const KvTradeHandler &handler)
{
    // Registering a code again replaces its handler.
    m_handlers.insert(trCode, handler);
}

void KvTradeRegistry::serveWithoutSession(const QString &trCode, const KvTradeHandler &handler)
{
    serve(trCode, handler);
    // A later serve() of the same code keeps this mark, so the code still needs no session.
    m_withoutSession.insert(trCode);
}

void KvTradeRegistry::declare(const KvTradeInfo &trade)
{
    // A code declared twice stays listed twice, so that the list of trades shows the mistake.
    m_trades.append(trade);
}

void KvTradeRegistry::applyOnApproval(const QString &trCode, const KvTradeApplier &applier)
{
    m_appliers.insert(trCode, applier);
}

void KvTradeRegistry::answerSteps(const QString &trCode, const KvStepAnswer &answer)
{
    m_stepAnswers.insert(trCode, answer);
}

void KvTradeRegistry::addInboxSource(const KvInboxSource &source)
{
    m_inboxSources.append(source);
}

const KvStepAnswer *KvTradeRegistry::stepAnswer(const QString &trCode) const
{
    const auto it = m_stepAnswers.constFind(trCode);
    return it == m_stepAnswers.constEnd() ? nullptr : &*it;
}

const KvTradeHandler *KvTradeRegistry::handler(const QString &trCode) const
{
    const auto it = m_handlers.constFind(trCode);
    return it == m_handlers.constEnd() ? nullptr : &*it;
}

const KvTradeApplier *KvTradeRegistry::applier(const QString &trCode) const
{
    const auto it = m_appliers.constFind(trCode);
    return it == m_appliers.constEnd() ? nullptr : &*it;
}

const KvTradeInfo *KvTradeRegistry::trade(const QString &trCode) const
{
    // Of a code declared twice, the first declaration is found.
    for (const KvTradeInfo &trade : m_trades) {
        if (trade.trCode == trCode)
            return &trade;
    }
    return nullptr;
}

QString KvTradeRegistry::funcCode(const QString &trCode, const QString &action) const
{
    if (const KvTradeInfo *info = trade(trCode)) {
        for (const KvFuncCode &func : info->funcCodes) {
            if (func.action == action)
                return func.code;
        }
    }
    return {};
}

bool KvTradeRegistry::printsVoucher(const QString &code) const
{
    // The first function code equal to `code` in any trade decides; false when no trade lists it.
    for (const KvTradeInfo &trade : m_trades) {
        for (const KvFuncCode &func : trade.funcCodes) {
            if (func.code == code)
                return func.printVoucher;
        }
    }
    return false;
}

void KvTradeRegistry::addFlow(const KvFlowDef &flow)
{
    m_flows.insert(flow.flowNo, flow);
}

const KvFlowDef *KvTradeRegistry::flow(const QString &flowNo) const
{
    const auto it = m_flows.constFind(flowNo);
    return it == m_flows.constEnd() ? nullptr : &*it;
}

// The checks run in order and the first that fails refuses: platformOnly shuts out company users,
// companyOnly shuts out platform users except for "view", platformRoles asks platform users for
// one of them, then the function's roles ask for any one, empty meaning anyone. Example: a
// companyOnly trade, a platform user, action "approve": false. Without a trade only the function's
// roles count.
bool KvFuncListing::mayOpen(const QStringList &roles, bool platform) const
{
    if (trade && trade->platformOnly && !platform)
        return false;
    if (trade && trade->companyOnly && platform && func.action != QLatin1String("view"))
        return false;
    if (trade && platform && !trade->platformRoles.isEmpty()
        && std::none_of(trade->platformRoles.cbegin(), trade->platformRoles.cend(),
                        [&roles](const QString &role) { return roles.contains(role); }))
        return false;
    if (func.roles.isEmpty())
        return true;
    for (const QString &role : func.roles) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

QList<KvFuncListing> KvTradeRegistry::listing() const
{
    // `func` is taken by value, so the defaults fill only the listed copy.
    auto complete = [](const KvTradeInfo &trade, KvFuncCode func) {
        KvFuncListing listed;
        listed.trade = &trade;
        if (func.roles.isEmpty())
            func.roles = KvFlowTables::actionRoles(func.action);
        if (func.stepName.isEmpty())
            func.stepName = KvFlowTables::actionStepName(func.action);
        // Trade name "Payment" and step "Check" give "Payment - Check"; no step gives "Payment".
        listed.name = func.stepName.isEmpty() ? trade.trName : trade.trName + QStringLiteral(" - ") + func.stepName;
        listed.func = func;
        return listed;
    };
    QList<KvFuncListing> codes;
    QSet<QString> seen;
    // A trade code declared twice is listed twice, so that the list shows the mistake.
    for (const KvTradeInfo &trade : m_trades) {
        seen.insert(trade.trCode);
        // The trade code opens "query" when the trade has no flow, "submit" otherwise, unless a
        // function code equal to the trade code is listed; the last such one replaces it.
        KvFuncCode own{trade.trCode, trade.flowNo.isEmpty() ? QStringLiteral("query") : QStringLiteral("submit")};
        for (const KvFuncCode &func : trade.funcCodes) {
            if (func.code == trade.trCode)
                own = func;
        }
        if (!trade.roles.isEmpty() && own.roles.isEmpty())
            own.roles = trade.roles;
        // Taken from the first function code anywhere equal to the trade code, which may be
        // another trade's.
        own.printVoucher = printsVoucher(trade.trCode);
        codes.append(complete(trade, own));
    }
    for (const KvTradeInfo &trade : m_trades) {
        for (const KvFuncCode &func : trade.funcCodes) {
            // Codes already listed, trade codes included, are skipped: a code shared by two trades
            // is listed under the first.
            if (seen.contains(func.code))
                continue;
            seen.insert(func.code);
            codes.append(complete(trade, func));
        }
    }
    return codes;
}
