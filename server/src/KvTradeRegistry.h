#pragma once

#include "flow/KvFlowTable.h"
#include "flow/KvTxRecord.h"
#include "storage/KvDb.h"
#include "storage/KvFileStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct KvTradeContext;
using KvTradeHandler = std::function<void(KvTradeContext &)>;
// What puts an approved transaction into force reaches: the database inside the approval's
// own database transaction, the files folder (the submission's data file is read with
// `files.readDataFile(tx, …)`), the transaction and its stored request fields.
struct KvApproval
{
    KvDb &db;
    const KvFileStore &files;
    const KvTxRecord &tx;
    const KvFields &fields;
};
// Throws a KvTradeError to refuse the approval: then nothing of it is stored.
using KvTradeApplier = std::function<void(const KvApproval &)>;
// Completes the answer of a step taken on a transaction of the trade ("900010"), once it is
// stored, and that of a retried submission answered from what was stored; the step itself
// answers the transaction's serial and its status before the step.
using KvStepAnswer = std::function<void(KvTradeContext &, const KvTxRecord &)>;
// Work a group of trades offers in the inbox ("900012") beside the flow's own steps: the
// transactions (`t` in the inbox's statement) that `where`, with its bound `values`, finds,
// each offered for `action`, opened by `funcCode`.
struct KvInboxWork
{
    QString where;
    QVariantList values;
    QString action;
    QString funcCode;
};
// The work of the session's user; none when the user has none of this kind.
using KvInboxSource = std::function<std::optional<KvInboxWork>(KvTradeContext &)>;

// What a group of trades declares about one of its trade codes: what "900003" lists and what
// the inbox offers.
struct KvTradeInfo
{
    QString trCode, trName, moduleName;
    QString category;  // "B" a company's business trade (the ones rules are set for), "S" the system's own
    QString attribute; // read padded with "0" to 16 characters; the tenth is the start-amount flag
    QString flowNo;    // the flow its submissions enter; empty for a trade that submits nothing
    QList<KvFuncCode> funcCodes;
    // Who may open the trade's own code when its function codes do not list it: any one of
    // these roles; empty: a submitting trade's makers, every user for a query.
    QStringList roles;
    bool platformOnly = false; // only users of the bank platform may open any of its codes
    // Only a company's own users may open its codes; the bank's users may still view one, as a
    // teller opens the payment a landing task decides.
    bool companyOnly = false;
    // Users of the bank platform open its codes only with one of these roles (a company's users
    // by the rules above); empty: no such condition.
    QStringList platformRoles;
    // Its transactions belong to the bank organisation they were made at (a teller's landing
    // decision belongs to its landing organisation): only the bank's users of that organisation
    // and of those above it read them, and no company's user. The bank's other transactions
    // (rule batches, limits) are read by every user of the bank.
    bool heldByOrganisation = false;

    // One of the system's own trades (category "S", an attribute without flags).
    static KvTradeInfo system(const QString &trCode, const QString &trName, const QString &moduleName,
                              const QString &flowNo = {}, const QList<KvFuncCode> &funcCodes = {});
};

// A function code as a client lists it, with what its trade declared filled in from the
// defaults of its action (KvFlowTables::actionRoles, actionStepName).
struct KvFuncListing
{
    const KvTradeInfo *trade = nullptr;
    KvFuncCode func;
    QString name; // the trade's name, then " - " and the step when the code is one

    // Whether a user with `roles`, of the bank platform or not, may open it.
    bool mayOpen(const QStringList &roles, bool platform) const;
};

// Every trade the server knows, filled by the groups of trades (trades/) before the server
// serves anything and only read afterwards.
class KvTradeRegistry
{
public:
    // A trade that needs a logged-in session, or one a client calls before logging in.
    void serve(const QString &trCode, const KvTradeHandler &handler);
    void serveWithoutSession(const QString &trCode, const KvTradeHandler &handler);
    // Trades are listed in the order they are declared.
    void declare(const KvTradeInfo &trade);
    void applyOnApproval(const QString &trCode, const KvTradeApplier &applier);
    void answerSteps(const QString &trCode, const KvStepAnswer &answer);
    void addFlow(const KvFlowDef &flow);
    void addInboxSource(const KvInboxSource &source);

    const KvTradeHandler *handler(const QString &trCode) const;
    bool needsSession(const QString &trCode) const { return !m_withoutSession.contains(trCode); }
    const KvTradeApplier *applier(const QString &trCode) const;
    const KvStepAnswer *stepAnswer(const QString &trCode) const;
    const QList<KvTradeInfo> &trades() const { return m_trades; }
    const KvTradeInfo *trade(const QString &trCode) const;
    // The function code of `trCode` that opens `action`; empty when it has none.
    QString funcCode(const QString &trCode, const QString &action) const;
    // Whether the function code `code` prints a voucher.
    bool printsVoucher(const QString &code) const;
    // Every code once: the trade codes (each as its own function code, or as its submission
    // or query when it lists none), then the other function codes, as declared.
    QList<KvFuncListing> listing() const;
    const KvFlowDef *flow(const QString &flowNo) const;
    const QList<KvInboxSource> &inboxSources() const { return m_inboxSources; }

private:
    QHash<QString, KvTradeHandler> m_handlers;
    QSet<QString> m_withoutSession;
    QHash<QString, KvTradeApplier> m_appliers;
    QHash<QString, KvStepAnswer> m_stepAnswers;
    QList<KvTradeInfo> m_trades;
    QHash<QString, KvFlowDef> m_flows;
    QList<KvInboxSource> m_inboxSources;
};
