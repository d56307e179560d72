#pragma once

// Oversight of landing as client and server agree on it: "100336" tells what a rule batch would
// change for the payments of the last days before it is approved, "100337" how landing has been
// working at each landing organisation. Both are queries: they store nothing.

#include <QString>

namespace KvOversightContract {
// What a query answers: "0" the summary rows, "1" the rows one by one (the payments behind the
// summary; for "100337" the busiest tellers). Both trades take it in `qry_type`.
inline const QString QryType = QStringLiteral("qry_type");
inline const QString Summary = QStringLiteral("0");
inline const QString Details = QStringLiteral("1");

// Pages of detail rows: `start_row` counts from 0, `page_rows` 1 to 10000 (anything else:
// 10000); the answer's body carries `total_cnt`, the rows there are in all.
inline const QString StartRow = QStringLiteral("start_row");
inline const QString PageRows = QStringLiteral("page_rows");
inline const QString TotalCnt = QStringLiteral("total_cnt");

namespace Impact {
inline const QString Code = QStringLiteral("100336");

// Which batch: a waiting "100321" transaction by `serial_no` and `tr_acdt`, or, when both are
// empty, the rule data file delivered with this request as "100321" delivers it (`file_name`,
// `field_num`, `record_num`, the file; the requesting user is its maker).
inline const QString SerialNo = QStringLiteral("serial_no");
inline const QString TrAcdt = QStringLiteral("tr_acdt");
// Narrowing (empty: no condition): the payments of companies of `org_code` and the
// organisations below it; of the company `vlt_corp_no` ("ALL", "全部": every company).
inline const QString OrgCode = QStringLiteral("org_code");
inline const QString CorpCode = QStringLiteral("vlt_corp_no");
// Detail rows behind one summary cell (empty: no condition): `change`, `luodi_orgcode` (the
// organisation a payment is counted at, below), `cur_code`.
inline const QString Change = QStringLiteral("change");
inline const QString LandingOrgCode = QStringLiteral("luodi_orgcode");
inline const QString CurCode = QStringLiteral("cur_code");

// Answer body besides `total_cnt`: the window the payments were read in ("yyyyMMdd", both
// included), how many payments were evaluated and how many of them change.
inline const QString FromDate = QStringLiteral("from_date");
inline const QString ToDate = QStringLiteral("to_date");
inline const QString PaymentCnt = QStringLiteral("payment_cnt");
inline const QString ChangedCnt = QStringLiteral("changed_cnt");

// How a payment's landing changes, in this order of precedence.
namespace ChangeKind {
inline const QString NewlyLands = QStringLiteral("1");    // did not land, would land
inline const QString NoLongerLands = QStringLiteral("2"); // landed, would not land
inline const QString OtherOrganisation = QStringLiteral("3");
inline const QString OtherDeciders = QStringLiteral("4"); // same organisation; mode, count or tellers differ
} // namespace ChangeKind

// Summary rows: one per grouping, landing organisation or company, currency and change kind.
// `group_by` "0" all payments (`code` and `name` empty), "1" by landing organisation (the one
// the payment would land at after the batch; for "no longer lands" the one it lands at now),
// "2" by company. `amt` is the sum in the currency ("0.00"); `base_amt` the sum in the base
// currency at today's rates (empty when a currency has no rate).
inline const QString GroupBy = QStringLiteral("group_by");
inline const QString GroupAll = QStringLiteral("0");
inline const QString GroupOrganisation = QStringLiteral("1");
inline const QString GroupCompany = QStringLiteral("2");
inline const QString SummaryFields = QStringLiteral("group_by|code|name|cur_code|cur_name|change|cnt|amt|base_amt");

// Detail rows: the payment as the bank approval list ("100329") names its fields, then the
// change, and the landing before (`old_…`) and after (`new_…`) the batch; empty where it does not
// land; `*_reason` for people.
inline const QString DetailFields = QStringLiteral(
    "SERIAL_NO|TR_ACDT|TR_TIME|STAT|TR_CODE|TR_NAME|VLT_CORP_NO|CORP_CN_NAME|ACNO|CUR_CODE|ACNAME|AMT|OPP_ACNO|"
    "OPP_CUR_CODE|OPP_ACNAME|PURPOSE|POSTSCRIPT|REQ_NO|change|"
    "old_luodi_orgcode|old_luodi_orgname|old_auth_mode|old_auth_num|old_auth_userno1|old_auth_userno2|"
    "old_auth_userno3|old_reason|"
    "new_luodi_orgcode|new_luodi_orgname|new_auth_mode|new_auth_num|new_auth_userno1|new_auth_userno2|"
    "new_auth_userno3|new_reason");
} // namespace Impact

namespace Statistics {
inline const QString Code = QStringLiteral("100337");

// Request: `period` "D" per day, "M" per month; `start_date`, `end_date` ("yyyyMMdd", the day a
// task landed; required, at most 366 days apart); `luodi_orgcode` one landing organisation
// (empty: every landing organisation at or below the user's organisation).
inline const QString Period = QStringLiteral("period");
inline const QString Daily = QStringLiteral("D");
inline const QString Monthly = QStringLiteral("M");
inline const QString StartDate = QStringLiteral("start_date");
inline const QString EndDate = QStringLiteral("end_date");
inline const QString LandingOrgCode = QStringLiteral("luodi_orgcode");

// Summary rows: one per landing organisation and period ("yyyyMMdd" or "yyyyMM") in which
// tasks landed, counted by the day they landed: how many landed, and where those stand now
// (passed, refused, expired, withdrawn, still waiting); the median and 90th percentile (nearest
// rank) in seconds from landing to completion of those completed (empty when none).
inline const QString SummaryFields = QStringLiteral(
    "luodi_orgcode|luodi_orgname|period|landed_cnt|passed_cnt|refused_cnt|expired_cnt|withdrawn_cnt|waiting_cnt|"
    "median_secs|p90_secs");

// Detail rows (qry_type "1"): the busiest tellers, at most 3 per landing organisation and
// period (of the time the decisions were taken), by the effective decisions they took there,
// most first.
inline const QString TellerFields = QStringLiteral(
    "luodi_orgcode|period|rank|teller_no|teller_name|deal_cnt|pass_cnt|refuse_cnt");
} // namespace Statistics
} // namespace KvOversightContract
