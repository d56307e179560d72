#pragma once

#include "storage/KvDb.h"
#include "KvTradeContext.h"
#include "KvTradeRegistry.h"
#include "landing/KvLanding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One line of a batch: OP_FLAG "0" (KvRuleData::OpAdd) adds the rule, "2" (OpChange) changes
// the rule of that key (start amount, operation mode, operator count and tellers), "1"
// (OpDelete) deletes it.
struct KvRuleChange
{
    QString op;
    int line = 0; // the data file's line (the header is line 1)
    KvLandingRule rule;
};

// Who made the batch: rights depend on it, also when the batch is checked again at approval,
// and the rules it sets are the bank's (a platform user's batch) or the company's.
struct KvRuleMaker
{
    QString corpCode;
    bool platform = false;
};

// The names people know a rule's values by (organisations, companies, trades, the texts of
// the dictionaries), each read once.
class KvRuleNames
{
public:
    KvRuleNames(KvDb &db, const KvTradeRegistry &registry);
    // "落地维度企业账户、机构上海分行营业部、企业华东贸易有限公司、交易行内转账、转账类型不区分、账号
    // 310100100001、币种美元、落地机构上海分行营业部"; with `startAmount`, a start amount above
    // 0.00 before the landing organisation. A value without a name is shown as it is stored.
    QString describe(const KvLandingRule &rule, bool startAmount = false);
    // The rule as a refusal names it: organisations, company, trade and account by their
    // names with the code in brackets ("机构上海分行营业部（0101）", "账号华东贸易有限公司美元户
    // （310100100001）"), dimension, transfer type and currency by their texts.
    QString describeNamed(const KvLandingRule &rule);
    // Each name, or the code when it has none.
    QString orgName(const QString &orgCode);
    QString corpName(const QString &corpCode);
    QString dictionaryText(const QString &dictNo, const QString &code);

private:
    // The name `sql` finds for `code` (in the dictionary `dictNo`, when given), or the code.
    QString named(const QString &sql, const QString &code, const QString &dictNo = {});

    KvDb &m_db;
    const KvTradeRegistry &m_registry;
    QHash<QString, QString> m_names;
};

namespace KvRuleBatch {
// A count a request states ("field_num", "record_num"): a plain non-negative integer, else
// "2002" naming the field.
int statedCount(const QString &text, const QString &name);

// The lines of the rule data file delivered with the request (`file_name` naming it,
// `field_num`, `record_num`), read in full by the strict reader, each as its fields in file
// order. Refused ("2002") when the file is missing, misnamed or faulty, or holds no line.
QList<QStringList> requestLines(KvTradeContext &ctx);

// The same of a stored batch `tx`, from its stored data file and request fields.
QList<QStringList> storedLines(const KvFileStore &files, const KvTxRecord &tx, const KvFields &fields);

// Who made the stored batch `tx`: its company, and whether that is the bank's platform.
KvRuleMaker makerOf(KvDb &db, const KvTxRecord &tx);

// Checks every line of a batch, each given as its 15 fields in file order, the first one being
// line `firstLine` of the data file, against the organisations, companies, trades, accounts,
// tellers and rules in force, and returns the changes in stored form. The first fault throws
// a KvTradeError whose text names the line and the field: "2002" for a value that is not
// valid, "2001" for a rule the maker may not set, "2003" for a line that does not fit the
// rules in force (an addition whose key exists, a change or deletion of a rule that is not
// there). A company's batch changes and deletes only the company's own rules: a line touching
// one the bank set is refused with "2001", naming the rule by its names.
QList<KvRuleChange> check(KvDb &db, const KvTradeRegistry &registry, const KvRuleMaker &maker,
                          const QList<QStringList> &lines, int firstLine = 2);

// Puts checked changes into force inside the caller's database transaction, all of them or,
// by throwing, none. `serialNo` and `trAcdt` name the approved batch. A rule added by the
// batch is its maker's (the bank's or the company's); a rule the bank changes becomes the
// bank's from then on, one a company changes stays the company's.
void apply(KvDb &db, const KvRuleMaker &maker, const QList<KvRuleChange> &changes, const QString &serialNo,
           const QString &trAcdt);
} // namespace KvRuleBatch
