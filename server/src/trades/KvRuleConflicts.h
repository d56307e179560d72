#pragma once

#include "KvRuleBatch.h"
#include "flow/KvTxRecord.h"
#include "storage/KvDb.h"

#include <QHash>
#include <QList>
#include <QString>

class KvFileStore;

// Rule batches that wait in their flow (at check, at approval or back at their maker) hold the
// rules they touch: a second batch touching one of them is refused at submission, naming the
// waiting batch, and the rule list marks such rules with the batch's serial.
namespace KvRuleConflicts {

// A waiting batch, as the user finds it in the inbox.
struct Batch
{
    QString serialNo, trAcdt;
};

// The key (KvLandingRule::key) of every rule the waiting batches touch, with the batch that
// touches it; `except` (the batch being submitted) is left out. A batch whose data file cannot
// be read touches nothing here: its approval refuses it.
QHash<QString, Batch> touchedKeys(KvDb &db, const KvFileStore &files, const KvTxRecord &except = {});

// The key of a rule of the data file, its fields in file order, as the server stores it.
QString keyOfLine(const QStringList &fields);

// Refuses ("2003") the batch `tx` just stored when a rule of it is touched by another waiting
// batch: the rule is named by its names, with the waiting batch's serial (and, in a batch of
// several rules, the data file's line).
void refuseTouched(KvDb &db, const KvFileStore &files, const KvTradeRegistry &registry,
                   const QList<KvRuleChange> &changes, const KvTxRecord &tx);

} // namespace KvRuleConflicts
