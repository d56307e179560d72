#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Transaction statuses: the codes of dictionary "13".
namespace KvStat {
inline const QString WaitCheck = QStringLiteral("0");
inline const QString WaitApprove = QStringLiteral("1");
inline const QString LandingRefused = QStringLiteral("2"); // refused at its landing organisation
inline const QString CheckReturned = QStringLiteral("3");
inline const QString ApproveReturned = QStringLiteral("4");
inline const QString WaitLanding = QStringLiteral("5"); // waits for the tellers of its landing organisation
inline const QString Changed = QStringLiteral("6");
inline const QString Undone = QStringLiteral("7");
inline const QString Aborted = QStringLiteral("8");
inline const QString Complete = QStringLiteral("9");
} // namespace KvStat

// A function code of a trade: the code a client opens a screen with, the flow action it opens
// in the inbox ("check", "approve", "change", "undo", "send", "view"; "submit" for the trade
// code itself; empty for none) and whether that screen prints a voucher. What its action
// implies may be declared otherwise: the roles that may open it, the step the client names
// it by after the trade's name, and the function code of the screen it is opened from.
struct KvFuncCode
{
    QString code;
    QString action;
    bool printVoucher = false;
    QStringList roles;  // any of these opens it; empty: KvFlowTables::actionRoles(action)
    QString stepName;   // empty: KvFlowTables::actionStepName(action)
    QString openedFrom; // empty: the inbox for the flow's steps, else the function list
};

// Who may take a step. Every actor but the maker belongs to the transaction's company.
enum class KvFlowActor {
    Checker,            // a checker, not the maker
    Approver,           // an approver, not the maker
    ApproverNotChecker, // an approver, neither the maker nor the checker
    Maker,              // the maker
    AtItsStage,         // as Checker while it waits for check, as Approver while it waits for approval
};

// Whom a step records on the transaction.
enum class KvFlowRecords {
    Nobody,
    Checker,  // the user as its checker
    Approver, // the user as its approver
    Restart,  // neither: it goes through check and approval anew
};

// One row of a flow's table of steps.
struct KvFlowStep
{
    QString name;     // as "900010" names it in `step` (and the flow log)
    QStringList from; // the statuses it may start from
    QString to;       // the status it leads to
    QString orderNo;  // the step the transaction then waits at ("9": none)
    KvFlowActor who;
    KvFlowRecords records;
    bool applies;          // puts the approved change into force, in the same database transaction
    bool needsAbortSwitch; // only while the abort switch ("abort_switch") is "1"
    bool bySubmission;     // taken by a new submission that names the transaction, not by "900010"
    QString verb;          // the step in refusals of the user ("不能复核其他企业的交易")
    QString statusVerb;    // the step in refusals of the status ("交易状态不允许复核退回")
};

// A flow, by its number (a transaction's flow_no): what a submission starts as and the steps
// that move it on. Which function code opens which step is declared by each trade.
struct KvFlowDef
{
    QString flowNo;
    QString startStat;  // a new submission's status,
    QString startOrder; // the step it waits at
    QString subOrder;   // and the sub-step of every step
    QList<KvFlowStep> steps;

    const KvFlowStep *step(const QString &name) const;
};

namespace KvFlowTables {
// Check, then approval.
inline const QString Standard = QStringLiteral("0001");
const KvFlowDef &standard();
// A teller's landing decision that takes effect as it is submitted: no step follows.
inline const QString LandingDecision = QStringLiteral("0002");
const KvFlowDef &landingDecision();
// A teller's landing decision checked and approved first, by the steps of the standard flow.
inline const QString LandingDecisionChecked = QStringLiteral("0003");
const KvFlowDef &landingDecisionChecked();

// The function codes of a trade in the standard flow: the trade code itself (submission), its
// check and approval codes, and the trade code followed by "E" change, "U" undo, "S" send and
// "V" view. The submission, the approval and the view of a transaction print a voucher.
QList<KvFuncCode> standardFuncCodes(const QString &trCode, const QString &checkCode, const QString &approveCode);

// Who takes an action by default: the maker submits, changes, sends and undoes, the checker
// checks, the approver approves; a view or a query is open to every user (the trades
// themselves show each user only what it may see). Any one of the roles suffices.
QStringList actionRoles(const QString &action);
// The step an action's function code is named by after its trade's name ("复核"); empty for
// the submission and for queries, which the trade's own name names.
QString actionStepName(const QString &action);
// Whether an action is a step on a stored transaction, opened from the inbox with it.
bool isTransactionStep(const QString &action);
} // namespace KvFlowTables
