#include "KvRuleBatch.h"
#include "KvRuleConflicts.h"
#include "KvRuleLookups.h"
#include "KvTrades.h"

#include "flow/KvFlow.h"
#include "storage/KvColumns.h"
#include "storage/KvOrgTree.h"
#include "KvRuleContract.h"
#include "KvRuleDataFile.h"
#include "wire/KvAmount.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QSet>
#include <QSqlQuery>

// The landing rules: "100320" queries the rules in force, "100321" submits a batch of changes
// as a rule data file into the approval flow; the batch takes effect when it is approved.
namespace {

// The account name of a rule: "ALL" for every account, as the rule list expects it.
const QString kAcname = QStringLiteral("CASE WHEN r.acno = 'ALL' THEN 'ALL' ELSE COALESCE(a.acname, '') END");

// The statement's columns, each named as the answer's field it fills (KvRuleContract::
// RuleField); the trade's name and attribute, and the start amount, are made while the rows are
// written.
const QString kQuerySelect =
    QStringLiteral(
        "SELECT r.luodi_type, r.org_code, COALESCE(o.org_name, '') AS org_name, r.vlt_corp_no,"
        " COALESCE(c.corp_name, '') AS corp_cn_name, r.tr_code, r.pay_type, r.acno, r.cur_code,"
        " COALESCE(d.text, '') AS cur_name, %1 AS acname, r.amt_cents, r.luodi_orgcode,"
        " COALESCE(lo.org_name, '') AS luodi_orgname, r.auth_mode, r.auth_num, r.auth_userno1, r.auth_userno2,"
        " r.auth_userno3, COALESCE(u1.user_name, '') AS auth_username1, COALESCE(u2.user_name, '') AS auth_username2,"
        " COALESCE(u3.user_name, '') AS auth_username3, r.set_by, r.set_since AS set_time"
        " FROM landing_rules r"
        " LEFT JOIN organisations o ON o.org_code = r.org_code"
        " LEFT JOIN companies c ON c.corp_code = r.vlt_corp_no"
        " LEFT JOIN accounts a ON a.acno = r.acno AND a.cur_code = r.cur_code"
        " LEFT JOIN dict_items d ON d.dict_no = '12' AND d.code = r.cur_code"
        " LEFT JOIN organisations lo ON lo.org_code = r.luodi_orgcode"
        " LEFT JOIN users u1 ON u1.user_no = r.auth_userno1"
        " LEFT JOIN users u2 ON u2.user_no = r.auth_userno2"
        " LEFT JOIN users u3 ON u3.user_no = r.auth_userno3"
        " WHERE 1 = 1")
        .arg(kAcname);
// The key, which is unique, ends the order.
const QString kQueryOrder = QStringLiteral(
    "r.luodi_type, r.org_code, r.vlt_corp_no, r.tr_code, r.pay_type, r.acno, r.cur_code, r.luodi_orgcode");

// "100320": the rules in force, narrowed by the filters that are given. Codes filter by
// equality; `acname` and `tr_name` by a part of the name. A company filter finds the rules that
// apply to that company: its own and the dimension-"0" rules of its organisation and of those
// above it. A company
// user sees exactly those of its own company, whatever it asks for. Each row ends with who set
// the rule ("0" the bank, "1" the company) and since when.
void queryRules(KvTradeContext &ctx)
{
    QString where;
    QVariantList values;
    auto equal = [&](const QString &column, const QString &value) {
        where += QStringLiteral(" AND ") + column + QStringLiteral(" = ?");
        values << value;
    };
    auto appliesTo = [&](const KvRuleLookups::Company &company) {
        QStringList marks;
        values << company.code;
        const KvOrgTree tree = KvOrgTree::load(ctx.db());
        for (const KvOrganisation *org : tree.atOrAbove(company.orgCode)) {
            marks << QStringLiteral("?");
            values << org->code;
        }
        where += marks.isEmpty() ? QStringLiteral(" AND r.vlt_corp_no = ?")
                                 : QStringLiteral(" AND (r.vlt_corp_no = ? OR (r.luodi_type = '0' AND r.org_code IN (")
                + marks.join(QLatin1Char(',')) + QStringLiteral(")))");
    };
    auto filter = [&](const QString &name) { return ctx.body(name).trimmed(); };

    if (!ctx.isPlatform())
        appliesTo(KvRuleLookups::requireCompany(ctx, ctx.user->corpCode));
    // A batch asks for the rules in force its lines touch: those of the organisations they
    // name, kept by key below; the filters do not apply.
    QSet<QString> batchKeys;
    const QString serialNo = filter(KvRuleContract::BatchSerialNo), trAcdt = filter(KvRuleContract::BatchTrAcdt);
    const bool ofBatch = !serialNo.isEmpty() || !trAcdt.isEmpty();
    const KvTradeRegistry &registry = ctx.shared.registry;
    if (ofBatch) {
        const KvTxRecord tx = KvFlow::loadVisible(ctx, serialNo, trAcdt);
        if (tx.trCode != KvRuleContract::Batch)
            kvFail(KvRet::Invalid, QStringLiteral("该交易不是落地规则设置"),
                   QStringLiteral("流水号%1，会计日期%2").arg(tx.serialNo, tx.trAcdt));
        QStringList marks;
        for (const QStringList &line :
             KvRuleBatch::storedLines(ctx.files(), tx, KvFlow::storedFields(ctx.db(), tx.serialNo, tx.trAcdt))) {
            batchKeys.insert(KvRuleConflicts::keyOfLine(line));
            marks << QStringLiteral("?");
            values << line.value(2);
        }
        where += QStringLiteral(" AND r.org_code IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    } else {
        if (const QString type = filter(QStringLiteral("luodi_type")); !type.isEmpty())
            equal(QStringLiteral("r.luodi_type"), type);
        if (const QString org = filter(QStringLiteral("org_code")); !org.isEmpty())
            equal(QStringLiteral("r.org_code"), org);
        if (const QString corp = filter(QStringLiteral("vlt_corp_no")); !corp.isEmpty()) {
            if (KvRuleLookups::meansAllCompanies(corp))
                equal(QStringLiteral("r.vlt_corp_no"), KvRuleContract::StoredAll);
            else
                appliesTo(KvRuleLookups::requireCompany(ctx, corp));
        }
        if (const QString acno = filter(QStringLiteral("acno")); !acno.isEmpty())
            equal(QStringLiteral("r.acno"), acno == KvRuleContract::AllText ? KvRuleContract::StoredAll : acno);
        if (const QString cur = filter(QStringLiteral("cur_code")); !cur.isEmpty())
            equal(QStringLiteral("r.cur_code"),
                  cur == KvRuleContract::AllText || cur == KvRuleContract::AllCurrencyCondition
                      ? KvRuleContract::StoredAllCurrency
                      : cur);
        if (const QString acname = filter(QStringLiteral("acname")); !acname.isEmpty()) {
            where += QStringLiteral(" AND ") + kAcname + QStringLiteral(" LIKE ? ESCAPE '\\'");
            values << KvRuleLookups::likeContaining(acname);
        }
        if (const QString trCode = filter(QStringLiteral("tr_code")); !trCode.isEmpty())
            equal(QStringLiteral("r.tr_code"), trCode == KvRuleContract::AllText ? KvRuleContract::StoredAll : trCode);
        if (const QString trName = filter(QStringLiteral("tr_name")); !trName.isEmpty()) {
            // Trade names are declared by the server, not stored: the codes whose name holds
            // the text.
            QStringList marks;
            for (const KvTradeInfo &trade : registry.trades()) {
                if (KvRuleLookups::businessTrade(registry, trade.trCode) == &trade && trade.trName.contains(trName)) {
                    marks << QStringLiteral("?");
                    values << trade.trCode;
                }
            }
            where += marks.isEmpty()
                ? QStringLiteral(" AND 1 = 0")
                : QStringLiteral(" AND r.tr_code IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    // Rules another batch is on its way to change.
    const QHash<QString, KvRuleConflicts::Batch> waiting = KvRuleConflicts::touchedKeys(ctx.db(), ctx.files());

    namespace F = KvRuleContract::RuleField;
    const QStringList &fields = KvRuleContract::ruleFields();
    KvRowWriter rows(ctx.answer, fields);
    const QVariantList filterValues = values;
    KvPage page;
    page.limit = KvRuleContract::MaxRules + 1; // one more tells that the answer is cut
    QSqlQuery q = ctx.db().exec(kvPagedSql(kQuerySelect + where, kQueryOrder, page, values), values);
    // The column behind each field, found once; -1 for the fields made here.
    const KvColumns cols(q);
    const QStringList made = {F::TrName, F::Attribute, F::Amt, F::WaitSerialNo};
    QList<int> columnOf;
    for (const QString &field : fields)
        columnOf << (made.contains(field) ? -1 : cols.at(field));
    const int centsColumn = cols.at(QStringLiteral("amt_cents"));
    auto at = [&fields](const char *field) { return fields.indexOf(QLatin1String(field)); };
    const qsizetype trCode = at(F::TrCode), trName = at(F::TrName), attribute = at(F::Attribute), amt = at(F::Amt),
                    waitSerialNo = at(F::WaitSerialNo);
    int answered = 0;
    bool cut = false;
    while (q.next()) {
        if (answered == KvRuleContract::MaxRules) {
            cut = true;
            break;
        }
        QStringList row;
        for (int column : std::as_const(columnOf))
            row << (column < 0 ? QString() : q.value(column).toString());
        KvLandingRule rule;
        rule.landingType = row.at(at(F::LandingType));
        rule.orgCode = row.at(at(F::OrgCode));
        rule.corpCode = row.at(at(F::VltCorpNo));
        rule.trCode = row.at(trCode);
        rule.payType = row.at(at(F::PayType));
        rule.acno = row.at(at(F::Acno));
        rule.curCode = row.at(at(F::CurCode));
        rule.landingOrgCode = row.at(at(F::LandingOrgCode));
        const QString key = rule.key();
        if (ofBatch && !batchKeys.contains(key))
            continue;
        // Trade name and attribute come from the declared trades; "ALL" has neither.
        const KvTradeInfo *trade = KvRuleLookups::businessTrade(registry, row.at(trCode));
        row[trName] = trade ? trade->trName : QString();
        row[attribute] = trade ? trade->attribute : QString();
        row[amt] = KvAmount::format(q.value(centsColumn).toLongLong());
        const auto batch = waiting.constFind(key);
        row[waitSerialNo] = batch == waiting.constEnd() ? QString() : batch->serialNo;
        rows.add(row);
        ++answered;
    }
    const qint64 total = cut
        ? ctx.db()
              .scalar(QStringLiteral("SELECT COUNT(*) FROM (") + kQuerySelect + where + QStringLiteral(") AS matched"),
                      filterValues)
              .toLongLong()
        : answered;
    ctx.setBody(KvRuleContract::TotalCnt, QString::number(total));
    ctx.setBody(KvRuleContract::Truncated, cut ? QStringLiteral("1") : QStringLiteral("0"));
}

// "100321": a batch of rule changes in the delivered data file. The file is read and every
// line checked before anything is stored; one fault refuses the whole batch, naming the line
// and the field. Platform makers set rules for every company, company makers for their own
// company only (never of dimension "0").
void submitRules(KvTradeContext &ctx)
{
    ctx.requireRole(QStringLiteral("maker"), QStringLiteral("您没有提交落地规则的权限"));
    const QList<QStringList> lines = KvRuleBatch::requestLines(ctx);
    const QList<KvRuleChange> changes = KvRuleBatch::check(ctx.db(), ctx.shared.registry,
                                                           {ctx.user->corpCode, ctx.isPlatform()}, lines);
    const QString fileName = ctx.request.fileName;
    const int fieldNum = KvRuleBatch::statedCount(ctx.body(KvRuleContract::FieldNum).trimmed(),
                                                  KvRuleContract::FieldNum);
    const int recordNum = KvRuleBatch::statedCount(ctx.body(KvRuleContract::RecordNum).trimmed(),
                                                   KvRuleContract::RecordNum);
    // A rule another waiting batch touches is refused here, not at the final approval; in the
    // submission's own database transaction, once a batch it changes has been moved on.
    const KvFileStore &files = ctx.files();
    const KvTradeRegistry &registry = ctx.shared.registry;
    KvFlow::submit(ctx, KvRuleContract::Batch,
                   {{KvRuleContract::FileName, fileName},
                    {KvRuleContract::FieldNum, QString::number(fieldNum)},
                    {KvRuleContract::RecordNum, QString::number(recordNum)}},
                   {.stored = [&](KvDb &db, const KvTxRecord &tx) {
                       KvRuleConflicts::refuseTouched(db, files, registry, changes, tx);
                   }});
}

// Puts an approved batch into force in the approval's database transaction. It is read and
// checked again against the rules in force now: a batch that no longer fits (another batch
// approved first added the same rule, or changed away one it changes or deletes) is refused,
// naming the rule, and nothing of it applies.
void applyRules(const KvTradeRegistry &registry, const KvApproval &approval)
{
    const KvTxRecord &tx = approval.tx;
    try {
        const QList<QStringList> lines = KvRuleBatch::storedLines(approval.files, tx, approval.fields);
        const KvRuleMaker maker = KvRuleBatch::makerOf(approval.db, tx);
        const QList<KvRuleChange> changes = KvRuleBatch::check(approval.db, registry, maker, lines);
        KvRuleBatch::apply(approval.db, maker, changes, tx.serialNo, tx.trAcdt);
    } catch (KvTradeError &e) {
        e.text = QStringLiteral("本批规则未生效：") + e.text;
        throw;
    }
}

} // namespace

void kvRegisterRuleTrades(KvTradeRegistry &registry)
{
    const QString module = QStringLiteral("落地审批规则流程设置");
    registry.declare(KvTradeInfo::system("100321", "落地审批规则设置", module, KvFlowTables::Standard,
                                         KvFlowTables::standardFuncCodes("100321", "100322", "100323")));
    registry.declare(KvTradeInfo::system("100320", "落地审批规则查询", module));
    registry.declare(KvTradeInfo::system("100333", "交易码查询", module));
    registry.declare(KvTradeInfo::system("200032", "企业账户查询", module));
    registry.declare(KvTradeInfo::system("100331", "落地机构查询", module));
    registry.declare(KvTradeInfo::system("100332", "落地机构柜员查询", module));
    registry.serve(KvRuleContract::Query, queryRules);
    registry.serve(KvRuleContract::Batch, submitRules);
    // The registry outlives every approval it serves.
    registry.applyOnApproval(KvRuleContract::Batch,
                             [&registry](const KvApproval &approval) { applyRules(registry, approval); });
    KvRuleLookups::serveLookups(registry);
}
