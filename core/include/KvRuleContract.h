#pragma once

// The landing rules as client and server agree on them: "100320" queries the rules in force,
// "100321" submits a batch of changes from the rule list as a rule data file
// (KvRuleDataFile.h): one line per pending row of the list's grid, in grid order.

#include "KvCoreExport.h"
#include "KvRuleDataFile.h"
#include "KvScreenContract.h"

#include <QString>
#include <QStringView>

namespace KvRuleContract {
inline const QString Query = QStringLiteral("100320");
inline const QString Batch = QStringLiteral("100321");

// Request fields of "100321": the data file's bare name, fields a line (15), rule lines.
inline const QString FileName = QStringLiteral("file_name");
inline const QString FieldNum = QStringLiteral("field_num");
inline const QString RecordNum = QStringLiteral("record_num");

// "100320" beside its filters: a batch ("100321") by `serial_no` and `tr_acdt` asks for the
// rules in force that its lines touch, whatever the filters, so that its checker sees them
// beside the batch's values.
inline const QString BatchSerialNo = QStringLiteral("serial_no");
inline const QString BatchTrAcdt = QStringLiteral("tr_acdt");
// Each row of "100320" ends with `wait_serial_no`: the serial of a batch waiting in its flow
// that touches the rule (empty for none); such a rule cannot be touched by another batch.
inline const QString WaitSerialNo = QStringLiteral("wait_serial_no");
// The answer's body: `total_cnt` the rules that match, and `truncated` "1" when only the first
// MaxRules of them are answered (else "0").
inline const QString TotalCnt = QStringLiteral("total_cnt");
inline const QString Truncated = QStringLiteral("truncated");
inline constexpr int MaxRules = 10000;

// Row marks of the rule list's grid: what a row waits to have done to it.
namespace Mark {
inline constexpr int Unchanged = -1; // as the query returned it (the mark column's default)
inline constexpr int Added = 31;
inline constexpr int Changed = 32;
inline constexpr int Deleted = 33;
} // namespace Mark

// A mark cell read as an integer; Mark::Unchanged when it is not a number.
KVCORE_EXPORT int markValue(QStringView cell);

// The texts the rule list shows for "all": accounts, currencies and trades, and companies.
inline const QString AllText = QStringLiteral("全部");
inline const QString AllCompaniesText = QStringLiteral("所有企业");
// "All" as the server stores it: every company, account or trade; every currency.
inline const QString StoredAll = QStringLiteral("ALL");
inline const QString StoredAllCurrency = QStringLiteral("AL");

// Turns a pending row's cells, in file order (the mark first), into the values of its data
// file line as the rule list writes them: the mark as OP_FLAG, "所有企业" and "全部" as "ALL"
// ("AL" for the currency), the start amount as "0.00", the count as a plain integer
// (`amount` and `count` hold the texts made here). False when the mark is not one of a
// pending row.
KVCORE_EXPORT bool toLineValues(KvRuleDataWriter::Fields &fields, QString &amount, QString &count);

// A line field's value in the one form the server stores: "ALL" for every company, account or
// trade however written, "AL" for every currency; any other value as it is. `field` counts
// from 0 in file order.
KVCORE_EXPORT QString storedForm(int field, const QString &value);

// The rule list's pending rows behind the lines of "100321".
KVCORE_EXPORT const KvScreenContract &screen();
} // namespace KvRuleContract
