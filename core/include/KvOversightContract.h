#pragma once

// Oversight of landing as client and server agree on it: "100336" tells what a rule batch
// would change in the landing of past payments, "100337" how landing has worked per landing
// organisation and day or month. Both only read.

#include <QString>

namespace KvImpactContract {
inline const QString Trade = QStringLiteral("100336");

// Request. The batch is either a waiting one, by its serial (`serial_no`, `tr_acdt`), or the
// rule data file of pending rows as "100321" sends it (head/file_flag "1", `file_name`,
// `field_num`, `record_num`).
inline const QString QryType = QStringLiteral("qry_type"); // QrySummary or QryPayments
inline const QString QrySummary = QStringLiteral("0");
inline const QString QryPayments = QStringLiteral("1");
inline const QString SerialNo = QStringLiteral("serial_no");
inline const QString TrAcdt = QStringLiteral("tr_acdt");
// The payments of one summary cell (QryPayments): its grouping, group, currency and change.
inline const QString GroupType = QStringLiteral("group_type");
inline const QString GroupCode = QStringLiteral("group_code");
inline const QString CurCode = QStringLiteral("cur_code");
inline const QString ChangeType = QStringLiteral("change_type");

// Groupings of the summary rows (GROUP_TYPE).
inline const QString ByOrganisation = QStringLiteral("0");
inline const QString ByCompany = QStringLiteral("1");
// What the batch changes for a payment (CHANGE_TYPE).
inline const QString NewlyLanding = QStringLiteral("1");
inline const QString NoLongerLanding = QStringLiteral("2");
inline const QString LandsOtherwise = QStringLiteral("3"); // other organisation, tellers or count

// Answer body of the summary: the days looked back over and the payments evaluated.
inline const QString Days = QStringLiteral("days");
inline const QString StartDate = QStringLiteral("start_date");
inline const QString EndDate = QStringLiteral("end_date");
inline const QString PaymentCount = QStringLiteral("total_cnt");
} // namespace KvImpactContract

namespace KvLandingStatContract {
inline const QString Trade = QStringLiteral("100337");

// Request: the landing organisation (empty: every one the user may see), the dates
// ("yyyyMMdd") and the period of a row.
inline const QString OrgCode = QStringLiteral("org_code");
inline const QString StartDate = QStringLiteral("start_date");
inline const QString EndDate = QStringLiteral("end_date");
inline const QString Period = QStringLiteral("period");
inline const QString ByDay = QStringLiteral("0");
inline const QString ByMonth = QStringLiteral("1");
} // namespace KvLandingStatContract
