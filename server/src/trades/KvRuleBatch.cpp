/*
 * Checks and applies a batch of landing-rule changes read from a data file. requestLines() and
 * storedLines() turn the file into lines of fields. check() runs a LineCheck on each line with one
 * shared Reference, which caches the companies, accounts, tellers and stored rules it reads, and
 * it refuses a batch that names the same rule key twice. apply() then writes each checked change
 * as an insert, update or delete and requires exactly one affected row. KvRuleNames turns a rule's
 * codes into readable names for messages, caching each lookup.
 */
#include "KvRuleBatch.h"

#include "KvRuleContract.h"
#include "KvRuleDataFile.h"
#include "KvPaymentContract.h"
#include "KvRuleLookups.h"
#include "landing/KvLanding.h"
#include "storage/KvColumns.h"
#include "storage/KvOrgTree.h"
#include "wire/KvAmount.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace {

// Field positions of a data file line, from 1 as the messages count them.
enum Field {
    // The order follows the field lists built in readRuleFile and KvRuleData::fieldNames(), so
    // field(f) and the messages index the same column.
    FOpFlag = 1,
    FLandingType,
    FOrgCode,
    FCorp,
    FAcno,
    FCurCode,
    FTrCode,
    FPayType,
    FAmt,
    FLandingOrg,
    FAuthMode,
    FAuthNum,
    FTeller1,
    FTeller2,
    FTeller3,
};
// Ties the last position to the format's field count, so a field added to the format without a
// position here fails to compile.
static_assert(FTeller3 == KvRuleData::FieldCount);

// The eight key columns, in the order keyValues() binds them and kKeyWhere names them; a rule is
// identified by these alone.
const QString kRuleColumns = QStringLiteral(
    "luodi_type, org_code, vlt_corp_no, tr_code, pay_type, acno, cur_code, luodi_orgcode");
// Fourteen digits, down to the second, used for both updated_at and set_since.
const QString kStamp = QStringLiteral("yyyyMMddHHmmss");
const QString kKeyWhere = QStringLiteral(
    "luodi_type = ? AND org_code = ? AND vlt_corp_no = ? AND tr_code = ? AND pay_type = ? AND acno = ?"
    " AND cur_code = ? AND luodi_orgcode = ?");

// Bound by position, so this order must match kRuleColumns in the insert and kKeyWhere in the
// update and delete.
QVariantList keyValues(const KvLandingRule &r)
{
    return {r.landingType, r.orgCode, r.corpCode, r.trCode, r.payType, r.acno, r.curCode, r.landingOrgCode};
}

// A value shown in a message: quoted, and cut short when it is long.
QString quoted(const QString &value)
{
    // A 50-character value, for example, shows its first 40 characters followed by an ellipsis.
    return QStringLiteral("“%1”").arg(value.size() > 40 ? value.left(40) + QStringLiteral("…") : value);
}

// What the checks of one batch read, each piece once.
class Reference
{
public:
    // The organisation tree and the platform company's code are loaded once. Everything else is
    // read on first demand and kept for the life of the batch.
    Reference(KvDb &db, const KvTradeRegistry &registry)
        : m_db(db), m_registry(registry), m_names(db, registry), m_tree(KvOrgTree::load(db)),
          m_platform(
              db.scalar(QStringLiteral("SELECT value FROM sys_config WHERE name = 'platform_corp_code'")).toString())
    { }

    const KvOrgTree &tree() const { return m_tree; }
    const KvTradeRegistry &registry() const { return m_registry; }
    KvRuleNames &names() { return m_names; }

    // A company rules may be set for (not the platform's own); null when there is none.
    const KvRuleLookups::Company *company(const QString &code)
    {
        // Misses are cached too: an unknown code, or the platform's own code, is stored as an
        // empty Company, so each code costs at most one query.
        if (!m_companies.contains(code)) {
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT corp_name, org_code FROM companies WHERE corp_code = ?"),
                                    {code});
            const KvColumns cols(q);
            m_companies.insert(code,
                               q.next() && code != m_platform
                                   ? KvRuleLookups::Company{code, cols.text(q, "corp_name"), cols.text(q, "org_code")}
                                   : KvRuleLookups::Company{});
        }
        const KvRuleLookups::Company &company = m_companies[code];
        // An empty code marks a company that may not carry rules. The pointer refers into
        // m_companies and stays valid only until the next insert into that hash.
        return company.code.isEmpty() ? nullptr : &company;
    }

    // The company's accounts as "acno" and "acno\ncur_code".
    const QSet<QString> &accounts(const QString &corpCode)
    {
        // Both forms share one set, so checkScope tests an account alone and an account in a
        // currency with one lookup each. Account 123 held in currencies A and B, for example,
        // gives {"123", "123\nA", "123\nB"}.
        auto it = m_accounts.find(corpCode);
        if (it == m_accounts.end()) {
            QSet<QString> held;
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT acno, cur_code FROM accounts WHERE corp_code = ?"),
                                    {corpCode});
            const KvColumns cols(q);
            while (q.next()) {
                held.insert(cols.text(q, "acno"));
                held.insert(cols.text(q, "acno") + QLatin1Char('\n') + cols.text(q, "cur_code"));
            }
            it = m_accounts.insert(corpCode, held);
        }
        return *it;
    }

    // The user numbers holding the teller role in the organisation, read once per organisation. A
    // landing organisation with no tellers gives an empty set, so any teller named for it is
    // refused.
    const QSet<QString> &tellers(const QString &orgCode)
    {
        auto it = m_tellers.find(orgCode);
        if (it == m_tellers.end()) {
            QSet<QString> users;
            QSqlQuery q = m_db.exec(
                QStringLiteral("SELECT u.user_no FROM users u JOIN user_roles r ON r.user_no = u.user_no"
                               " WHERE u.org_code = ? AND r.role = 'teller'"),
                {orgCode});
            const KvColumns cols(q);
            while (q.next())
                users.insert(cols.text(q, "user_no"));
            it = m_tellers.insert(orgCode, users);
        }
        return *it;
    }

    // Who set the rule of this key in force, none when there is no such rule; read per
    // organisation, as rules are kept.
    std::optional<KvLanding::Owner> setBy(const KvLandingRule &rule)
    {
        // The first lookup for an organisation reads all of its rules into a key-to-owner hash, so
        // later lines under that organisation cost no query. The cache holds the table as first
        // read and does not see changes made by this batch.
        auto it = m_rules.find(rule.orgCode);
        if (it == m_rules.end()) {
            QHash<QString, KvLanding::Owner> keys;
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT ") + kRuleColumns
                                        + QStringLiteral(", set_by FROM landing_rules WHERE org_code = ?"),
                                    {rule.orgCode});
            // An organisation holds many rules: the columns are found once.
            const KvColumns cols(q);
            const int landingType = cols.at(QStringLiteral("luodi_type")),
                      orgCode = cols.at(QStringLiteral("org_code")), corpCode = cols.at(QStringLiteral("vlt_corp_no")),
                      trCode = cols.at(QStringLiteral("tr_code")), payType = cols.at(QStringLiteral("pay_type")),
                      acno = cols.at(QStringLiteral("acno")), curCode = cols.at(QStringLiteral("cur_code")),
                      landingOrgCode = cols.at(QStringLiteral("luodi_orgcode")),
                      setBy = cols.at(QStringLiteral("set_by"));
            // Only the key fields are filled, and each is overwritten for every row before key()
            // is taken.
            KvLandingRule stored;
            while (q.next()) {
                stored.landingType = q.value(landingType).toString();
                stored.orgCode = q.value(orgCode).toString();
                stored.corpCode = q.value(corpCode).toString();
                stored.trCode = q.value(trCode).toString();
                stored.payType = q.value(payType).toString();
                stored.acno = q.value(acno).toString();
                stored.curCode = q.value(curCode).toString();
                stored.landingOrgCode = q.value(landingOrgCode).toString();
                keys.insert(stored.key(), KvLanding::ownerOf(q.value(setBy).toString()));
            }
            it = m_rules.insert(rule.orgCode, keys);
        }
        // The line's key is built from the fields as readKey stored them, with placeholders
        // already substituted, and is compared with the stored rows' keys built the same way.
        const auto found = it->constFind(rule.key());
        return found == it->constEnd() ? std::nullopt : std::optional<KvLanding::Owner>(*found);
    }

private:
    KvDb &m_db;
    const KvTradeRegistry &m_registry;
    KvRuleNames m_names;
    KvOrgTree m_tree;
    QString m_platform;
    QHash<QString, KvRuleLookups::Company> m_companies;
    QHash<QString, QSet<QString>> m_accounts;
    QHash<QString, QSet<QString>> m_tellers;
    QHash<QString, QHash<QString, KvLanding::Owner>> m_rules;
};

// The checks of one line; each refusal names the line and the field.
class LineCheck
{
public:
    LineCheck(Reference &ref, const KvRuleMaker &maker, const QStringList &fields, int line, bool onlyLine)
        : m_ref(ref), m_maker(maker), m_f(fields), m_line(line), m_onlyLine(onlyLine)
    { }

    KvRuleChange run();

private:
    // Positions count from 1, as Field does. run() checks the field count before any call is made.
    const QString &field(int f) const { return m_f.at(f - 1); }
    // With f of 0 the message names only the line, and the detail is the whole line joined with
    // '|'. Otherwise it names the field by position and name and shows its value; the detail is
    // cut to 200 characters either way.
    [[noreturn]] void refuse(int f, const QString &why, const QString &code = KvRet::Invalid) const
    {
        const QString where = f > 0 ? QStringLiteral("数据文件第%1行第%2个字段（%3）：")
                                          .arg(m_line)
                                          .arg(f)
                                          .arg(KvRuleData::fieldNames().at(f - 1))
                                    : QStringLiteral("数据文件第%1行：").arg(m_line);
        // The detail: the field as it stands, or the whole line.
        const QString cause = f > 0 ? KvRuleData::fieldNames().at(f - 1) + QLatin1Char('=') + field(f)
                                    : m_f.join(QLatin1Char('|'));
        kvFail(code, where + why, cause.left(200));
    }

    // Refuses the line for what it says about the rule, naming the rule by its names (and the
    // line, where the batch has more than one).
    [[noreturn]] void refuseRule(const QString &why, const QString &code) const
    {
        // In a one-line batch the line number is left out, and the rule is named by describe()
        // with its codes shown.
        const QString where = m_onlyLine ? QString() : QStringLiteral("数据文件第%1行：").arg(m_line);
        kvFail(code, where + why + QStringLiteral("：") + m_ref.names().describe(m_rule, {.codes = true}),
               m_f.join(QLatin1Char('|')).left(200));
    }

    void readKey();
    void checkRights();
    void checkScope();
    void checkValues();

    Reference &m_ref;
    const KvRuleMaker &m_maker;
    const QStringList &m_f;
    const int m_line;
    const bool m_onlyLine;
    KvLandingRule m_rule;
    const KvTradeInfo *m_trade = nullptr; // the rule's trade; null for every trade
};

// The stored form of what the screens may write for "all".
QString storedAll(const QString &value, const QString &placeholder, bool company = false)
{
    // Company fields also accept AllCompaniesText as "all", while other fields accept only
    // AllText; anything else, including an empty value, is kept as written.
    if (value == KvRuleContract::AllText || (company && value == KvRuleContract::AllCompaniesText))
        return placeholder;
    return value;
}

void LineCheck::readKey()
{
    // An unknown trade code leaves m_trade null, just as "all" does. Only checkScope tells the two
    // apart, and only for additions.
    m_rule.landingType = field(FLandingType);
    if (KvRuleContract::dimensionOf(m_rule.landingType) == KvLandingDimension::None)
        refuse(FLandingType, QStringLiteral("落地维度应为0、1或2，实为%1").arg(quoted(m_rule.landingType)));
    m_rule.orgCode = field(FOrgCode);
    m_rule.corpCode = storedAll(field(FCorp), KvRuleContract::StoredAll, true);
    m_rule.acno = storedAll(field(FAcno), KvRuleContract::StoredAll);
    m_rule.curCode = storedAll(field(FCurCode), KvRuleContract::StoredAllCurrency);
    m_rule.trCode = storedAll(field(FTrCode), KvRuleContract::StoredAll);
    m_rule.payType = field(FPayType);
    m_rule.landingOrgCode = field(FLandingOrg);
    m_trade = m_rule.trCode == KvRuleContract::StoredAll
        ? nullptr
        : KvRuleLookups::businessTrade(m_ref.registry(), m_rule.trCode);
}

void LineCheck::checkRights()
{
    // The platform company may set any rule. Any other maker may set only company or account
    // rules, and only for its own company.
    if (m_maker.platform)
        return;
    if (KvRuleContract::dimensionOf(m_rule.landingType) == KvLandingDimension::Organisation)
        refuse(FLandingType, QStringLiteral("企业用户不能设置机构维度的规则"), KvRet::Denied);
    // Compared after storedAll substitution, so a company that writes "all" for the company field
    // is refused here.
    if (m_rule.corpCode != m_maker.corpCode)
        refuse(FCorp, QStringLiteral("企业用户只能设置本企业的规则"), KvRet::Denied);
}

// What an added rule applies to: organisation, company, trade, transfer type, account and
// currency as its dimension asks, and a landing organisation at or above its organisation.
void LineCheck::checkScope()
{
    const KvLandingDimension dimension = KvRuleContract::dimensionOf(m_rule.landingType);
    const bool byOrganisation = dimension == KvLandingDimension::Organisation;
    // The rule's organisation must exist whatever the dimension.
    if (!m_ref.tree().find(m_rule.orgCode))
        refuse(FOrgCode, QStringLiteral("机构%1不存在").arg(quoted(m_rule.orgCode)));
    if (byOrganisation) {
        const QString all = QStringLiteral("机构维度的规则适用于机构下所有企业、交易、账号和币种，应为ALL");
        // An organisation rule must leave company, account, currency and trade as "all". Currency
        // has its own placeholder, StoredAllCurrency, and so its own message.
        if (m_rule.corpCode != KvRuleContract::StoredAll)
            refuse(FCorp, all);
        if (m_rule.acno != KvRuleContract::StoredAll)
            refuse(FAcno, all);
        if (m_rule.curCode != KvRuleContract::StoredAllCurrency)
            refuse(FCurCode, QStringLiteral("机构维度的规则适用于所有币种，应为AL"));
        if (m_rule.trCode != KvRuleContract::StoredAll)
            refuse(FTrCode, all);
    } else {
        if (m_rule.corpCode == KvRuleContract::StoredAll)
            refuse(FCorp, QStringLiteral("按企业或账户设置的规则须指定企业"));
        // company() also returns null for the platform's own code, so a rule naming the platform
        // company is refused as if that company did not exist.
        const KvRuleLookups::Company *company = m_ref.company(m_rule.corpCode);
        if (!company)
            refuse(FCorp, QStringLiteral("企业%1不存在").arg(quoted(m_rule.corpCode)));
        // The organisation written on the line must be the company's own organisation.
        if (company->orgCode != m_rule.orgCode)
            refuse(FOrgCode, QStringLiteral("机构应为企业所属机构%1").arg(quoted(company->orgCode)));
        // Only here is an unknown trade refused, since readKey left m_trade null both for "all"
        // and for unknown codes.
        if (m_rule.trCode != KvRuleContract::StoredAll && !m_trade)
            refuse(FTrCode, QStringLiteral("交易码%1不存在").arg(quoted(m_rule.trCode)));
        if (dimension == KvLandingDimension::Company) {
            if (m_rule.acno != KvRuleContract::StoredAll)
                refuse(FAcno, QStringLiteral("按企业设置的规则适用于所有账号，应为ALL"));
            if (m_rule.curCode != KvRuleContract::StoredAllCurrency)
                refuse(FCurCode, QStringLiteral("按企业设置的规则适用于所有币种，应为AL"));
        } else {
            // Account rules are refused for a trade whose start-amount flag is '1'; a rule for
            // every trade passes this check.
            if (m_trade && KvRuleLookups::startAmountFlag(m_trade->attribute) == QLatin1Char('1'))
                refuse(FTrCode, QStringLiteral("交易%1不设起始金额，不能按账户设置规则").arg(quoted(m_rule.trCode)));
            if (m_rule.acno == KvRuleContract::StoredAll)
                refuse(FAcno, QStringLiteral("按账户设置的规则须指定账号"));
            // First the account must be the company's in some currency, then in the line's
            // currency, so the message says which part is wrong.
            const QSet<QString> &held = m_ref.accounts(company->code);
            if (!held.contains(m_rule.acno))
                refuse(FAcno, QStringLiteral("账号%1不是企业%2的账号").arg(quoted(m_rule.acno), company->code));
            if (!held.contains(m_rule.acno + QLatin1Char('\n') + m_rule.curCode))
                refuse(FCurCode, QStringLiteral("账号%1没有币种%2").arg(m_rule.acno, quoted(m_rule.curCode)));
        }
    }
    // Rules may also use AnyTransfer, besides the two transfer types a payment carries.
    if (m_rule.payType != KvRuleContract::AnyTransfer && m_rule.payType != KvPaymentContract::PayTypeCode::InBank
        && m_rule.payType != KvPaymentContract::PayTypeCode::OtherBank)
        refuse(FPayType, QStringLiteral("转账类型应为0、1或2，实为%1").arg(quoted(m_rule.payType)));
    // The landing organisation must exist, be marked as landing, and stand at or above the rule's
    // organisation in the tree.
    const KvOrganisation *landing = m_ref.tree().find(m_rule.landingOrgCode);
    if (!landing)
        refuse(FLandingOrg, QStringLiteral("落地机构%1不存在").arg(quoted(m_rule.landingOrgCode)));
    if (!landing->landing)
        refuse(FLandingOrg, QStringLiteral("机构%1不是落地机构").arg(quoted(m_rule.landingOrgCode)));
    if (!m_ref.tree().isLandingAtOrAbove(m_rule.landingOrgCode, m_rule.orgCode))
        refuse(FLandingOrg,
               QStringLiteral("落地机构%1不是机构%2或其上级机构").arg(quoted(m_rule.landingOrgCode), m_rule.orgCode));
}

// What an added or changed rule says: start amount, operation mode, operator count, tellers.
void LineCheck::checkValues()
{
    // Besides parsing, the value must carry no surrounding spaces, so " 1.00" is refused.
    if (!KvAmount::parse(field(FAmt), m_rule.startCents) || field(FAmt) != field(FAmt).trimmed())
        refuse(FAmt, QStringLiteral("起始金额应为0到9999999999999.99之间的金额，实为%1").arg(quoted(field(FAmt))));
    // For a trade flagged '1' only zero is accepted; a rule for every trade may carry any amount
    // that parses.
    if (m_trade && KvRuleLookups::startAmountFlag(m_trade->attribute) == QLatin1Char('1') && m_rule.startCents != 0)
        refuse(FAmt, QStringLiteral("交易%1不设起始金额，应为0.00").arg(m_rule.trCode));

    m_rule.authMode = field(FAuthMode);
    const bool byCount = m_rule.authMode == KvRuleContract::AuthMode::ByCount;
    if (!byCount && m_rule.authMode != KvRuleContract::AuthMode::ByNamedTellers)
        refuse(FAuthMode, QStringLiteral("操作模式应为1或2，实为%1").arg(quoted(m_rule.authMode)));
    bool isNumber = false;
    // The round trip through QString::number refuses forms that toInt accepts but that are not
    // written plainly, such as "02".
    m_rule.authNum = field(FAuthNum).toInt(&isNumber);
    if (!isNumber || field(FAuthNum) != QString::number(m_rule.authNum))
        refuse(FAuthNum, QStringLiteral("操作人数应为整数，实为%1").arg(quoted(field(FAuthNum))));

    // Tellers are named from the first on, each once, and each a teller of the landing
    // organisation.
    int named = 0;
    const QSet<QString> &tellers = m_ref.tellers(m_rule.landingOrgCode);
    // named counts the tellers filled so far. A teller in slot i passes only when every earlier
    // slot is filled: slots 1 and 3 with slot 2 empty reach i = 2 with named = 1 and are refused.
    for (int i = 0; i < 3; ++i) {
        const int f = FTeller1 + i;
        const QString &teller = field(f);
        // Every slot is copied even when empty, so the rule's three teller slots always mirror the
        // line.
        m_rule.tellers[i] = teller;
        if (teller.isEmpty())
            continue;
        if (named != i)
            refuse(f, QStringLiteral("未指定柜员%1，不能指定柜员%2").arg(named + 1).arg(i + 1));
        ++named;
        if (!tellers.contains(teller))
            refuse(f, QStringLiteral("%1不是落地机构%2的柜员").arg(quoted(teller), m_rule.landingOrgCode));
        // Each teller is compared with those before it, so the second of two equal tellers is the
        // one refused.
        for (int j = 0; j < i; ++j) {
            if (m_rule.tellers[j] == teller)
                refuse(f, QStringLiteral("柜员%1与柜员%2相同").arg(i + 1).arg(j + 1));
        }
    }
    if (byCount) {
        // By count, authNum runs from 1 to 3 and may not be exceeded by the named tellers. authNum
        // 1 with two tellers, for example, is refused at FTeller1 + 1, the first surplus teller's
        // field.
        if (m_rule.authNum < 1 || m_rule.authNum > 3)
            refuse(FAuthNum, QStringLiteral("按人数审批时操作人数应为1到3，实为%1").arg(m_rule.authNum));
        if (named > m_rule.authNum)
            refuse(FTeller1 + m_rule.authNum, QStringLiteral("操作人数为%1时最多指定%1名柜员").arg(m_rule.authNum));
    } else {
        // With named tellers, at least one must be named and authNum must equal their number; two
        // tellers require authNum 2.
        if (named == 0)
            refuse(FTeller1, QStringLiteral("指定柜员审批时须指定柜员"));
        if (m_rule.authNum != named)
            refuse(FAuthNum,
                   QStringLiteral("指定柜员审批时操作人数应为指定柜员数%1，实为%2").arg(named).arg(m_rule.authNum));
    }
}

KvRuleChange LineCheck::run()
{
    // Checked first, because every later step reads fields by position.
    if (m_f.size() != KvRuleData::FieldCount)
        refuse(0, QStringLiteral("应有%1个字段，实有%2个").arg(KvRuleData::FieldCount).arg(m_f.size()));
    const QString &op = field(FOpFlag);
    if (op != KvRuleData::OpAdd && op != KvRuleData::OpDelete && op != KvRuleData::OpChange)
        refuse(FOpFlag, QStringLiteral("操作标志应为0、1或2，实为%1").arg(quoted(op)));
    readKey();
    checkRights();
    // A change or deletion names a rule in force by its key, which was checked when it was
    // added; only the key has to be there still, and a company touches only its own rules.
    const std::optional<KvLanding::Owner> setBy = m_ref.setBy(m_rule);
    if (op != KvRuleData::OpAdd) {
        if (!setBy)
            refuseRule(QStringLiteral("规则不存在"), KvRet::State);
        // A company may change or delete only the rules it set itself; the platform may change or
        // delete any rule, a company's included.
        if (!m_maker.platform && *setBy == KvLanding::Owner::Bank)
            refuseRule(QStringLiteral("该规则由银行设置，企业不能修改或删除"), KvRet::Denied);
    }
    // Scope is checked only for additions, and values for additions and changes; a deletion needs
    // only its key to exist.
    if (op == KvRuleData::OpAdd)
        checkScope();
    if (op != KvRuleData::OpDelete)
        checkValues();
    // An addition whose key is already stored is refused only after its scope and values pass, so
    // a malformed line reports its field fault first.
    if (op == KvRuleData::OpAdd && setBy)
        refuseRule(QStringLiteral("规则已存在"), KvRet::State);
    return {op, m_line, m_rule};
}

// The data file read in full by the strict reader, each line as its fields in file order.
QList<QStringList> readRuleFile(const QByteArray &bytes, int fieldNum, int recordNum)
{
    // KvRuleData::read checks the stated field and record counts against the file and, on failure,
    // reports the first fault with its line and field in the detail.
    QList<KvRuleDataRow> rows;
    KvRuleDataFault fault;
    if (!KvRuleData::read(bytes, fieldNum, recordNum, rows, fault))
        kvFail(KvRet::Invalid, fault.Message, QStringLiteral("line %1, field %2").arg(fault.Line).arg(fault.Field));
    QList<QStringList> lines;
    lines.reserve(rows.size());
    // This order must follow the Field enumeration, because field(f) indexes these lists by it.
    for (const KvRuleDataRow &r : rows)
        lines.append({r.OpFlag, r.LandingType, r.OrgCode, r.VltCorpNo, r.AcNo, r.CurCode, r.TrCode, r.PayType, r.Amt,
                      r.LandingOrgCode, r.AuthMode, r.AuthNum, r.AuthUserNo1, r.AuthUserNo2, r.AuthUserNo3});
    return lines;
}

} // namespace

KvRuleNames::KvRuleNames(KvDb &db, const KvTradeRegistry &registry) : m_db(db), m_registry(registry) { }

QString KvRuleNames::named(const QString &sql, const QString &code, const QString &dictNo)
{
    // Query, dictionary and code are joined with newlines, so the same code asked of different
    // queries or dictionaries is cached separately.
    const QString key = sql + QLatin1Char('\n') + dictNo + QLatin1Char('\n') + code;
    auto it = m_names.constFind(key);
    if (it == m_names.constEnd()) {
        const QString name = (dictNo.isEmpty() ? m_db.scalar(sql, {code}) : m_db.scalar(sql, {dictNo, code}))
                                 .toString();
        // An empty or missing name falls back to the code itself, and that fallback is cached as
        // well.
        it = m_names.insert(key, name.isEmpty() ? code : name);
    }
    return *it;
}

QString KvRuleNames::orgName(const QString &orgCode)
{
    return named(QStringLiteral("SELECT org_name FROM organisations WHERE org_code = ?"), orgCode);
}

QString KvRuleNames::corpName(const QString &corpCode)
{
    return named(QStringLiteral("SELECT corp_name FROM companies WHERE corp_code = ?"), corpCode);
}

QString KvRuleNames::dictionaryText(const QString &dictNo, const QString &code)
{
    return named(QStringLiteral("SELECT text FROM dict_items WHERE dict_no = ? AND code = ?"), code, dictNo);
}

QString KvRuleNames::describe(const KvLandingRule &rule, KvRuleNaming naming)
{
    // The name, with its code beside it where the reader needs both and they differ.
    const auto named = [&](const QString &name, const QString &code) {
        // Shows "name（code）" only when codes are asked for and the lookup found a name that
        // differs from the code; otherwise it shows the name alone, which is the code when nothing
        // was found.
        return naming.codes && name != code ? QStringLiteral("%1（%2）").arg(name, code) : name;
    };
    const KvTradeInfo *trade = rule.trCode == KvRuleContract::StoredAll ? nullptr : m_registry.trade(rule.trCode);
    const QString dimension = dictionaryText(QStringLiteral("2020"), rule.landingType);
    // When dictionary 2020 has no text for the dimension, the code is shown after a fixed prefix.
    // The account name lookup passes the currency in named()'s dictionary slot, so the query binds
    // it first as cur_code and then the account number as acno.
    QStringList parts = {
        dimension == rule.landingType ? QStringLiteral("落地维度") + rule.landingType
                                      : dimension + QStringLiteral("维度"),
        QStringLiteral("机构") + named(orgName(rule.orgCode), rule.orgCode),
        rule.corpCode == KvRuleContract::StoredAll
            ? KvRuleContract::AllCompaniesText
            : QStringLiteral("企业") + named(corpName(rule.corpCode), rule.corpCode),
        rule.trCode == KvRuleContract::StoredAll
            ? QStringLiteral("全部交易")
            : QStringLiteral("交易") + named(trade ? trade->trName : rule.trCode, rule.trCode),
        QStringLiteral("转账类型") + dictionaryText(QStringLiteral("2021"), rule.payType),
        rule.acno == KvRuleContract::StoredAll ? QStringLiteral("全部账号")
                                               : QStringLiteral("账号")
                + (naming.codes ? named(
                       this->named(QStringLiteral("SELECT acname FROM accounts WHERE cur_code = ? AND acno = ?"),
                                   rule.acno, rule.curCode),
                       rule.acno)
                                : rule.acno),
        rule.curCode == KvRuleContract::StoredAllCurrency
            ? QStringLiteral("全部币种")
            : named(dictionaryText(QStringLiteral("12"), rule.curCode), rule.curCode),
    };
    // The start amount is shown only when it is asked for and greater than zero.
    if (naming.startAmount && rule.startCents > 0)
        parts << QStringLiteral("起始金额") + KvAmount::format(rule.startCents);
    parts << QStringLiteral("落地机构") + named(orgName(rule.landingOrgCode), rule.landingOrgCode);
    return parts.join(QStringLiteral("、"));
}

QList<KvRuleChange> KvRuleBatch::check(KvDb &db, const KvTradeRegistry &registry, const KvRuleMaker &maker,
                                       const QList<QStringList> &lines, int firstLine)
{
    // One Reference serves the whole batch, so each company, account set, teller set and
    // organisation's rules is read once, however many lines name it.
    Reference ref(db, registry);
    QList<KvRuleChange> changes;
    changes.reserve(lines.size());
    QHash<QString, int> lineOfKey;
    for (int i = 0; i < lines.size(); ++i) {
        const int line = firstLine + i;
        // The last argument marks a one-line batch, so that refuseRule leaves the line number out.
        KvRuleChange change = LineCheck(ref, maker, lines.at(i), line, lines.size() == 1).run();
        const auto seen = lineOfKey.constFind(change.rule.key());
        if (seen != lineOfKey.constEnd())
            kvFail(KvRet::Invalid,
                   QStringLiteral("数据文件第%1行：与第%2行是同一规则：%3")
                       .arg(line)
                       .arg(*seen)
                       .arg(ref.names().describe(change.rule, {.codes = true})));
        lineOfKey.insert(change.rule.key(), line);
        changes.append(change);
    }
    return changes;
}

void KvRuleBatch::apply(KvDb &db, const KvRuleMaker &maker, const QList<KvRuleChange> &changes, const QString &serialNo,
                        const QString &trAcdt)
{
    // One timestamp serves the whole batch.
    const QString stamp = QDateTime::currentDateTime().toString(kStamp);
    // The platform's changes are stored as the bank's, and every other maker's as the company's.
    const QString setBy = KvLanding::stored(maker.platform ? KvLanding::Owner::Bank : KvLanding::Owner::Company);
    for (const KvRuleChange &change : changes) {
        const KvLandingRule &r = change.rule;
        int affected = 0;
        if (change.op == KvRuleData::OpAdd) {
            // Each added rule takes a fresh id from the rule_id counter before its insert.
            const qint64 id = db.nextCounter(QStringLiteral("rule_id"));
            QVariantList values{id};
            values << keyValues(r);
            // The id, the eight key values, then eleven more values: twenty in all, matching the
            // twenty columns and placeholders.
            values << r.startCents << r.authMode << r.authNum << r.tellers[0] << r.tellers[1] << r.tellers[2]
                   << serialNo << trAcdt << stamp << setBy << stamp;
            affected = db.exec(QStringLiteral("INSERT INTO landing_rules (rule_id, ") + kRuleColumns
                                   + QStringLiteral(
                                       ", amt_cents, auth_mode, auth_num, auth_userno1, auth_userno2,"
                                       " auth_userno3, serial_no, tr_acdt, updated_at, set_by, set_since)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               values)
                           .numRowsAffected();
        } else if (change.op == KvRuleData::OpChange) {
            // The owner since the change: a company's rule the bank changes is the bank's from
            // now on (the company can then no longer loosen it); the time counts from when the
            // owner took it.
            QVariantList values{r.startCents, r.authMode, r.authNum, r.tellers[0], r.tellers[1], r.tellers[2],
                                serialNo,     trAcdt,     stamp,     setBy,        stamp,        setBy};
            // The key values follow the twelve SET values and fill kKeyWhere's placeholders.
            values << keyValues(r);
            // The CASE compares the new owner with the stored one. When the platform changes a
            // company's rule, set_by differs, so set_since becomes this stamp and set_by becomes
            // the bank's; when an owner changes its own rule, set_since stays.
            affected = db.exec(QStringLiteral("UPDATE landing_rules SET amt_cents = ?, auth_mode = ?, auth_num = ?,"
                                              " auth_userno1 = ?, auth_userno2 = ?, auth_userno3 = ?, serial_no = ?,"
                                              " tr_acdt = ?, updated_at = ?,"
                                              " set_since = CASE WHEN set_by = ? THEN set_since ELSE ? END, set_by = ?"
                                              " WHERE ")
                                   + kKeyWhere,
                               values)
                           .numRowsAffected();
        } else {
            // A deletion is matched by key alone, whatever the rule's values are.
            affected = db.exec(QStringLiteral("DELETE FROM landing_rules WHERE ") + kKeyWhere, keyValues(r))
                           .numRowsAffected();
        }
        // The checks ran in this transaction; only another server process writing the same
        // rule at once gets here.
        if (affected != 1)
            kvFail(KvRet::State, QStringLiteral("数据文件第%1行：规则已变化（%2）").arg(change.line).arg(r.describe()));
    }
}

int KvRuleBatch::statedCount(const QString &text, const QString &name)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The round trip through QString::number refuses text such as "007", as well as negatives and
    // non-numbers; an empty text fails toInt and is refused.
    if (!ok || value < 0 || text != QString::number(value))
        kvFail(KvRet::Invalid, QStringLiteral("%1应为非负整数").arg(name),
               QStringLiteral("%1=\"%2\"").arg(name, text.left(20)));
    return value;
}

QList<QStringList> KvRuleBatch::requestLines(KvTradeContext &ctx)
{
    const QString fileName = ctx.request.fileName;
    if (fileName.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("缺少规则数据文件"));
    const QString named = ctx.body(KvRuleContract::FileName).trimmed();
    // The body's file name, after trimming, must equal the uploaded file's name exactly.
    if (named != fileName)
        kvFail(KvRet::Invalid, QStringLiteral("规则数据文件名与请求不符"),
               QStringLiteral("file_name=\"%1\"，数据文件%2").arg(named.left(80), fileName));
    const int fieldNum = statedCount(ctx.body(KvRuleContract::FieldNum).trimmed(), KvRuleContract::FieldNum);
    const int recordNum = statedCount(ctx.body(KvRuleContract::RecordNum).trimmed(), KvRuleContract::RecordNum);
    const QList<QStringList> lines = readRuleFile(ctx.request.fileData, fieldNum, recordNum);
    // A file with no records is refused, so check() never receives an empty batch from here.
    if (lines.isEmpty())
        kvFail(KvRet::Invalid, QStringLiteral("没有需要提交的规则"));
    return lines;
}

QList<QStringList> KvRuleBatch::storedLines(const KvFileStore &files, const KvTxRecord &tx, const KvFields &fields)
{
    QString fieldNum, recordNum;
    // A count missing from the stored fields leaves its text empty, and statedCount then refuses
    // it.
    for (const auto &field : fields) {
        if (field.first == KvRuleContract::FieldNum)
            fieldNum = field.second;
        else if (field.first == KvRuleContract::RecordNum)
            recordNum = field.second;
    }
    QByteArray data;
    QString why;
    // A stored transaction whose data file cannot be read fails with the Fault code, and the
    // store's reason goes into the detail.
    if (!files.readDataFile(tx, data, &why))
        kvFail(KvRet::Fault, QStringLiteral("规则数据文件不存在，无法生效"), why);
    return readRuleFile(data, statedCount(fieldNum, KvRuleContract::FieldNum),
                        statedCount(recordNum, KvRuleContract::RecordNum));
}

KvRuleMaker KvRuleBatch::makerOf(KvDb &db, const KvTxRecord &tx)
{
    const QString platform = db.scalar(QStringLiteral("SELECT value FROM sys_config WHERE name = 'platform_corp_code'"))
                                 .toString();
    // The maker counts as the platform exactly when the transaction's company is the configured
    // platform company, read by the same query Reference uses.
    return {tx.corpCode, tx.corpCode == platform};
}
