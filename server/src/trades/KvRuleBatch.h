#pragma once

#include "storage/KvDb.h"
#include "trades/KvTradeRegistry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// A landing rule as it is stored: "all" as "ALL" (company, trade, account) and "AL"
// (currency), the start amount in cents.
struct KvRule
{
    QString luodiType, orgCode, corpCode, trCode, payType, acno, curCode, luodiOrgCode;
    qint64 amtCents = 0;
    QString authMode;
    int authNum = 0;
    std::array<QString, 3> tellers;   // empty for none

    // The rule's key, unique among the rules in force: dimension, organisation, company,
    // trade, transfer type, account, currency and landing organisation.
    QString key() const;
    // The key for people: "落地维度1、机构0101、企业10000001、…".
    QString describe() const;
};

// One line of a batch: OP_FLAG "0" (KvRuleData::OpAdd) adds the rule, "2" (OpChange) changes
// the rule of that key (start amount, operation mode, operator count and tellers), "1"
// (OpDelete) deletes it.
struct KvRuleChange
{
    QString op;
    int line = 0;   // the data file's line (the header is line 1)
    KvRule rule;
};

// Who made the batch: rights depend on it, also when the batch is checked again at approval.
struct KvRuleMaker
{
    QString corpCode;
    bool platform = false;
};

namespace KvRuleBatch {
// Checks every line of a batch, each given as its 15 fields in file order, the first one being
// line `firstLine` of the data file, against the organisations, companies, trades, accounts,
// tellers and rules in force, and returns the changes in stored form. The first fault throws
// a KvTradeError whose text names the line and the field: "2002" for a value that is not
// valid, "2001" for a rule the maker may not set, "2003" for a line that does not fit the
// rules in force (an addition whose key exists, a change or deletion of a rule that is not
// there).
QList<KvRuleChange> check(KvDb &db, const KvTradeRegistry &registry, const KvRuleMaker &maker,
                          const QList<QStringList> &lines, int firstLine = 2);

// Puts checked changes into force inside the caller's database transaction, all of them or,
// by throwing, none. `serialNo` and `trAcdt` name the approved batch.
void apply(KvDb &db, const QList<KvRuleChange> &changes, const QString &serialNo, const QString &trAcdt);
} // namespace KvRuleBatch
