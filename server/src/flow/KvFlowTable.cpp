/*
 * Builds the flow definitions the approval flow runs on. The standard flow is a static table of
 * steps, each with the statuses it starts from, its target status, an order_no, who may take it,
 * what it records, three flags and its verbs. The landing-decision flow has no steps and starts at
 * Complete. The checked landing-decision flow copies the standard table under its own flow number.
 * Helpers map an action to function codes, roles and inbox step captions.
 */
#include "KvFlowTable.h"

#include "KvHostContract.h"

#include <QHash>

// Linear search by name, returning a pointer into `steps`, or null when no step matches. The
// definitions below are function-local statics, so pointers into them stay valid for the whole
// run.
const KvFlowStep *KvFlowDef::step(const QString &name) const
{
    for (const KvFlowStep &step : steps) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

// Built once on first call, with thread-safe initialisation. Only approve has "applies" set, only
// abort has the abort switch, and only change is "by submission". Uncheck and unapprove both
// return to order "0", and send restarts at "1". Approve admits `A::ApproverNotChecker` while
// unapprove admits `A::Approver`, so the two steps can accept different users. Undo and change
// start from WaitCheck or either returned status, while abort starts from WaitCheck or
// WaitApprove.
const KvFlowDef &KvFlowTables::standard()
{
    using A = KvFlowActor;
    using R = KvFlowRecords;
    // order_no: "0" at the maker, "1" check, "2" approval, "9" finished.
    static const KvFlowDef flow{Standard,
                                KvStat::WaitCheck,
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                {
                                    // step, from, to, order, who, records, applies, abort switch, by submission, verbs
                                    {"check",
                                     {KvStat::WaitCheck},
                                     KvStat::WaitApprove,
                                     "2",
                                     A::Checker,
                                     R::Checker,
                                     false,
                                     false,
                                     false,
                                     "复核",
                                     "复核"},
                                    {"uncheck",
                                     {KvStat::WaitCheck},
                                     KvStat::CheckReturned,
                                     "0",
                                     A::Checker,
                                     R::Checker,
                                     false,
                                     false,
                                     false,
                                     "复核",
                                     "复核退回"},
                                    {"approve",
                                     {KvStat::WaitApprove},
                                     KvStat::Complete,
                                     "9",
                                     A::ApproverNotChecker,
                                     R::Approver,
                                     true,
                                     false,
                                     false,
                                     "审批",
                                     "审批"},
                                    {"unapprove",
                                     {KvStat::WaitApprove},
                                     KvStat::ApproveReturned,
                                     "0",
                                     A::Approver,
                                     R::Approver,
                                     false,
                                     false,
                                     false,
                                     "审批",
                                     "审批退回"},
                                    {"send",
                                     {KvStat::CheckReturned, KvStat::ApproveReturned},
                                     KvStat::WaitCheck,
                                     "1",
                                     A::Maker,
                                     R::Restart,
                                     false,
                                     false,
                                     false,
                                     "发送",
                                     "发送"},
                                    {"undo",
                                     {KvStat::WaitCheck, KvStat::CheckReturned, KvStat::ApproveReturned},
                                     KvStat::Undone,
                                     "9",
                                     A::Maker,
                                     R::Nobody,
                                     false,
                                     false,
                                     false,
                                     "撤销",
                                     "撤销"},
                                    {"abort",
                                     {KvStat::WaitCheck, KvStat::WaitApprove},
                                     KvStat::Aborted,
                                     "9",
                                     A::AtItsStage,
                                     R::Nobody,
                                     false,
                                     true,
                                     false,
                                     "终止",
                                     "终止"},
                                    {"change",
                                     {KvStat::WaitCheck, KvStat::CheckReturned, KvStat::ApproveReturned},
                                     KvStat::Changed,
                                     "9",
                                     A::Maker,
                                     R::Nobody,
                                     false,
                                     false,
                                     true,
                                     "修改",
                                     "修改"},
                                }};
    return flow;
}

const KvFlowDef &KvFlowTables::landingDecision()
{
    // With an empty step list, starting at Complete with order "9", a transaction in this flow has
    // no step left to take.
    static const KvFlowDef flow{LandingDecision, KvStat::Complete, QStringLiteral("9"), QStringLiteral("1"), {}};
    return flow;
}

const KvFlowDef &KvFlowTables::landingDecisionChecked()
{
    // Copies the standard table, including every step, and changes only the flow number; calling
    // `standard()` here builds it first if needed.
    static const KvFlowDef flow = [] {
        KvFlowDef checked = standard();
        checked.flowNo = LandingDecisionChecked;
        return checked;
    }();
    return flow;
}

// Seven entries per trade. Maker actions reuse `trCode` with a suffix; for example, "T1" gives
// "T1E" for change, "T1U" for undo, "T1S" for send and "T1V" for view.
QList<KvFuncCode> KvFlowTables::standardFuncCodes(const QString &trCode, const QString &checkCode,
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

// Submit, change, undo and send belong to the maker. Any action not listed, such as "view", gets
// an empty list.
QStringList KvFlowTables::actionRoles(const QString &action)
{
    if (action == QLatin1String("submit") || action == QLatin1String("change") || action == QLatin1String("undo")
        || action == QLatin1String("send"))
        return {QStringLiteral("maker")};
    if (action == QLatin1String("check"))
        return {QStringLiteral("checker")};
    if (action == QLatin1String("approve"))
        return {QStringLiteral("approver")};
    // An empty list means no role is tied to the action here.
    return {};
}

QString KvFlowTables::actionStepName(const QString &action)
{
    namespace S = KvHostContract::FlowStep;
    // The steps a user takes on a transaction from the inbox.
    static const QStringList transactionSteps = {S::Check, S::Approve, S::Change, S::Undo, S::Send, S::View};
    // Only the six inbox steps get their caption from `S::caption`; any other action answers an
    // empty string.
    return transactionSteps.contains(action) ? S::caption(action) : QString();
}

bool KvFlowTables::isTransactionStep(const QString &action)
{
    // Relies on `S::caption` being non-empty for each of the six steps; an empty caption would
    // make that step count as not a transaction step.
    return !actionStepName(action).isEmpty();
}
