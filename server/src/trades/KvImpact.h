#pragma once

#include "KvRuleBatch.h"
#include "KvServerExport.h"
#include "landing/KvLanding.h"
#include "storage/KvDb.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What a rule batch would change for the payments already approved: each payment of a stretch
// of accounting dates is decided by the landing engine under the rules in force and under the
// rules as the batch would leave them, both as if it were approved now (today's limits,
// exchange rates and organisations). The batch's changes are made to an in-memory copy of the
// rules, never to the database.
//
// One pass over the approved payments, in order of accounting date and serial, a bounded
// chunk at a time; the rules, limits, rates and organisation chains are read once. A payment
// none of whose candidate rules (its company's own, and those for every company of its
// organisation and each one above it: what the engine is given at approval) the batch touches
// is decided the same both ways, so only the others are handed to the engine.

// Which payments.
struct KvImpactScope
{
    QString fromDate, toDate; // accounting dates "yyyyMMdd", both included
    QString corpCode;         // one company's only; empty: every company
    // Only the payments of companies of these organisations; none: every organisation.
    std::optional<QSet<QString>> orgCodes;
};

// One payment whose landing the batch changes.
struct KvImpactChange
{
    QString serialNo, trAcdt, corpCode, curCode;
    qint64 amtCents = 0;
    std::optional<qint64> baseCents; // in the base currency today; none without a rate
    QString kind;                    // KvOversightContract::Impact::ChangeKind
    KvLandingDecision before, after;
};

struct KvImpactTotals
{
    qint64 payments = 0; // payments in scope
    qint64 changed = 0;
};

namespace KvImpact {
// How a payment's landing changes from `before` to `after`, by ChangeKind: lands newly, no
// longer, at another organisation, or there with another mode, count or tellers; empty when
// it lands (or not) the same way, whichever rule decides.
KVSERVER_EXPORT QString changeOf(const KvLandingDecision &before, const KvLandingDecision &after);

// Evaluates the payments of `scope` before and after `changes` (checked by KvRuleBatch::check
// for `maker`) and calls `changed` for each payment whose landing changes, in order of
// accounting date and serial. Every few thousand payments it asks `stillWanted` (when set) and
// stops, refused with KvRet::Cancelled, when the answer is no longer wanted.
KVSERVER_EXPORT KvImpactTotals run(KvDb &db, const KvTradeRegistry &registry, const KvRuleMaker &maker,
                                   const QList<KvRuleChange> &changes, const KvImpactScope &scope,
                                   const std::function<void(const KvImpactChange &)> &changed,
                                   const std::function<bool()> &stillWanted = {});
} // namespace KvImpact
