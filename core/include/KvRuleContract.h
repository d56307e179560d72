#pragma once

// The landing rules as client and server agree on them: "100320" queries the rules in force,
// "100321" submits a batch of changes from the rule list as a rule data file
// (KvRuleDataFile.h): one line per pending row of the list's grid, in grid order.

#include "KvCoreExport.h"
#include "KvRuleDataFile.h"
#include "KvScreenContract.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The landing dimensions of a rule (dictionary "2020"), stored as "0", "1" and "2".
enum class KvLandingDimension {
    None,         // no dimension (a condition's all entry, or a code that is none of them)
    Organisation, // "0": every company of one organisation
    Company,      // "1": one company, and one of its trades or all of them
    Account,      // "2": one company, a trade with a start amount, one of its accounts
};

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
// The currency the rule list's conditions offer for "all currencies".
inline const QString AllCurrencyCondition = QStringLiteral("00");

// A dimension's stored code; None for anything but "0", "1" and "2", and an empty code.
KVCORE_EXPORT KvLandingDimension dimensionOf(QStringView code);
KVCORE_EXPORT QString codeOf(KvLandingDimension dimension);

// A rule's transfer type: "0" for every transfer type, else a payment's pay_type
// (KvPaymentContract::PayType).
inline const QString AnyTransfer = QStringLiteral("0");
// Operation modes (dictionary "2022"): a count of tellers, of whom some may be named; only
// the named tellers.
namespace AuthMode {
inline const QString ByCount = QStringLiteral("1");
inline const QString ByNamedTellers = QStringLiteral("2");
} // namespace AuthMode
// Who set a rule: the bank (a platform user's batch) or the company whose payments it
// controls (its own maker's batch).
inline const QString SetByBank = QStringLiteral("0");
inline const QString SetByCompany = QStringLiteral("1");

// The rows of "100320": one per rule in force, these fields in this order (ruleFields()).
// Its request's conditions are the fields of the same names luodi_type, org_code,
// vlt_corp_no, acno, cur_code, acname, tr_code and tr_name, each left out or empty for none.
// Plain texts, so that a screen's constant column table names them too.
namespace RuleField {
inline constexpr char LandingType[] = "luodi_type"; // the dimension's code
inline constexpr char OrgCode[] = "org_code";
inline constexpr char OrgName[] = "org_name";
inline constexpr char VltCorpNo[] = "vlt_corp_no"; // "ALL" for every company
inline constexpr char CorpCnName[] = "corp_cn_name";
inline constexpr char TrCode[] = "tr_code"; // "ALL" for every trade
inline constexpr char TrName[] = "tr_name";
inline constexpr char Attribute[] = "attribute"; // the trade's; its tenth character the start-amount flag
inline constexpr char PayType[] = "pay_type";
inline constexpr char Acno[] = "acno";        // "ALL" for every account
inline constexpr char CurCode[] = "cur_code"; // "AL" for every currency
inline constexpr char CurName[] = "cur_name";
inline constexpr char Acname[] = "acname";
inline constexpr char Amt[] = "amt"; // the start amount, "0.00"
inline constexpr char LandingOrgCode[] = "luodi_orgcode";
inline constexpr char LandingOrgName[] = "luodi_orgname";
inline constexpr char AuthMode[] = "auth_mode";
inline constexpr char AuthNum[] = "auth_num";
inline constexpr char AuthUserNo1[] = "auth_userno1";
inline constexpr char AuthUserNo2[] = "auth_userno2";
inline constexpr char AuthUserNo3[] = "auth_userno3";
inline constexpr char AuthUserName1[] = "auth_username1";
inline constexpr char AuthUserName2[] = "auth_username2";
inline constexpr char AuthUserName3[] = "auth_username3";
inline constexpr char SetBy[] = "set_by"; // SetByBank or SetByCompany
inline constexpr char SetTime[] = "set_time";
// A batch waiting in its flow that touches the rule: its serial (empty for none). Another
// batch may not touch the rule until it has gone through or been undone.
inline constexpr char WaitSerialNo[] = "wait_serial_no";
} // namespace RuleField
KVCORE_EXPORT const QStringList &ruleFields();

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

// The lists the rule screens offer. Each is asked with the rule's company (VltCorpNo, "所有企业"
// or empty for every company) and organisation (OrgCode) as far as the list depends on them.
namespace Lookup {
inline const QString Trades = QStringLiteral("100333");        // rows: Attribute, TrCode, TrName
inline const QString Accounts = QStringLiteral("200032");      // rows: Acno, CurCode, Acname
inline const QString LandingOrgans = QStringLiteral("100331"); // rows: OrgCode, OrgName, nearest first
inline const QString Tellers = QStringLiteral("100332");       // rows: UserNo, UserName
inline constexpr char VltCorpNo[] = "vlt_corp_no";
inline constexpr char OrgCode[] = "org_code";
inline constexpr char OrgName[] = "org_name";
inline constexpr char Attribute[] = "attribute";
inline constexpr char TrCode[] = "tr_code";
inline constexpr char TrName[] = "tr_name";
inline constexpr char Acno[] = "acno"; // "200032" filters by Acno, CurCode and part of Acname when given
inline constexpr char CurCode[] = "cur_code";
inline constexpr char Acname[] = "acname";
inline constexpr char UserNo[] = "user_no";
inline constexpr char UserName[] = "user_name";
} // namespace Lookup
} // namespace KvRuleContract
