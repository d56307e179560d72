#include "KvRuleBatch.h"
#include "KvRuleConflicts.h"
#include "KvRuleLookups.h"
#include "KvTrades.h"

#include "flow/KvFlow.h"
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

const QStringList &queryFields()
{
    static const QStringList fields = {
        QStringLiteral("luodi_type"),     QStringLiteral("org_code"),
        QStringLiteral("org_name"),       QStringLiteral("vlt_corp_no"),
        QStringLiteral("corp_cn_name"),   QStringLiteral("tr_code"),
        QStringLiteral("tr_name"),        QStringLiteral("attribute"),
        QStringLiteral("pay_type"),       QStringLiteral("acno"),
        QStringLiteral("cur_code"),       QStringLiteral("cur_name"),
        QStringLiteral("acname"),         QStringLiteral("amt"),
        QStringLiteral("luodi_orgcode"),  QStringLiteral("luodi_orgname"),
        QStringLiteral("auth_mode"),      QStringLiteral("auth_num"),
        QStringLiteral("auth_userno1"),   QStringLiteral("auth_userno2"),
        QStringLiteral("auth_userno3"),   QStringLiteral("auth_username1"),
        QStringLiteral("auth_username2"), QStringLiteral("auth_username3"),
        QStringLiteral("set_by"),         QStringLiteral("set_time"),
        KvRuleContract::WaitSerialNo,
    };
    return fields;
}

// The account name of a rule: "ALL" for every account, as the rule list expects it.
const QString kAcname = QStringLiteral("CASE WHEN r.acno = 'ALL' THEN 'ALL' ELSE COALESCE(a.acname, '') END");

const QString kQuerySelect =
    QStringLiteral(
        "SELECT r.luodi_type, r.org_code, COALESCE(o.org_name, ''), r.vlt_corp_no, COALESCE(c.corp_name, ''),"
        " r.tr_code, r.pay_type, r.acno, r.cur_code, COALESCE(d.text, ''), %1, r.amt_cents, r.luodi_orgcode,"
        " COALESCE(lo.org_name, ''), r.auth_mode, r.auth_num, r.auth_userno1, r.auth_userno2, r.auth_userno3,"
        " COALESCE(u1.user_name, ''), COALESCE(u2.user_name, ''), COALESCE(u3.user_name, ''), r.set_by, r.set_since"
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
    auto filter = [&](const char *name) { return ctx.body(QString::fromLatin1(name)).trimmed(); };

    if (!ctx.isPlatform())
        appliesTo(KvRuleLookups::requireCompany(ctx, ctx.user->corpCode));
    if (const QString type = filter("luodi_type"); !type.isEmpty())
        equal(QStringLiteral("r.luodi_type"), type);
    if (const QString org = filter("org_code"); !org.isEmpty())
        equal(QStringLiteral("r.org_code"), org);
    if (const QString corp = filter("vlt_corp_no"); !corp.isEmpty()) {
        if (KvRuleLookups::meansAllCompanies(corp))
            equal(QStringLiteral("r.vlt_corp_no"), KvRuleLookups::All);
        else
            appliesTo(KvRuleLookups::requireCompany(ctx, corp));
    }
    if (const QString acno = filter("acno"); !acno.isEmpty())
        equal(QStringLiteral("r.acno"), acno == KvRuleLookups::AllText ? KvRuleLookups::All : acno);
    if (const QString cur = filter("cur_code"); !cur.isEmpty())
        equal(QStringLiteral("r.cur_code"),
              cur == KvRuleLookups::AllText || cur == KvRuleLookups::AllCurrencyCondition ? KvRuleLookups::AllCurrency
                                                                                          : cur);
    if (const QString acname = filter("acname"); !acname.isEmpty()) {
        where += QStringLiteral(" AND ") + kAcname + QStringLiteral(" LIKE ? ESCAPE '\\'");
        values << KvRuleLookups::likeContaining(acname);
    }
    if (const QString trCode = filter("tr_code"); !trCode.isEmpty())
        equal(QStringLiteral("r.tr_code"), trCode == KvRuleLookups::AllText ? KvRuleLookups::All : trCode);
    const KvTradeRegistry &registry = ctx.shared.registry;
    if (const QString trName = filter("tr_name"); !trName.isEmpty()) {
        // Trade names are declared by the server, not stored: the codes whose name holds the text.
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

    // A batch's rules in force: those of the organisations its lines name, kept below by key.
    QSet<QString> batchKeys;
    const QString serialNo = filter("serial_no"), trAcdt = filter("tr_acdt");
    const bool ofBatch = !serialNo.isEmpty() || !trAcdt.isEmpty();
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
        where = QStringLiteral(" AND r.org_code IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')
            + (ctx.isPlatform() ? QString() : where);
        if (!ctx.isPlatform()) // the company's scope, bound first in the statement
            values.append(values.mid(0, 0));
    }
    const QHash<QString, KvRuleConflicts::Batch> waiting = KvRuleConflicts::touchedKeys(ctx.db(), ctx.files());

    KvRowWriter rows(ctx.answer, queryFields());
    const QVariantList filterValues = values;
    KvPage page;
    page.limit = KvPage::MaxRows + 1; // one more tells that the answer is cut
    QSqlQuery q = ctx.db().exec(kvPagedSql(kQuerySelect + where, kQueryOrder, page, values), values);
    // Every field but the trade's name and attribute and the waiting batch comes from the
    // statement.
    const int selected = int(queryFields().size()) - 3;
    int answered = 0;
    bool cut = false;
    while (q.next()) {
        if (answered == KvRuleContract::MaxRules) {
            cut = true;
            break;
        }
        QStringList row;
        for (int i = 0; i < selected; ++i)
            row << q.value(i).toString();
        // Trade name and attribute come from the declared trades; "ALL" has neither.
        const KvTradeInfo *trade = KvRuleLookups::businessTrade(registry, row.at(5));
        row.insert(6, trade ? trade->trName : QString());
        row.insert(7, trade ? trade->attribute : QString());
        row[13] = KvAmount::format(row.at(13).toLongLong());
        KvLandingRule rule;
        rule.landingType = row.at(0);
        rule.orgCode = row.at(1);
        rule.corpCode = row.at(3);
        rule.trCode = row.at(5);
        rule.payType = row.at(8);
        rule.acno = row.at(9);
        rule.curCode = row.at(10);
        rule.landingOrgCode = row.at(14);
        const QString key = rule.key();
        if (ofBatch && !batchKeys.contains(key))
            continue;
        const auto batch = waiting.constFind(key);
        row << (batch == waiting.constEnd() ? QString() : batch->serialNo);
        rows.add(row);
        ++answered;
    }
    const qint64 total = cut ? ctx.db()
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM (") + kQuerySelect + where
                                               + QStringLiteral(") AS matched"),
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
    const QList<KvRuleChange> changes =
        KvRuleBatch::check(ctx.db(), ctx.shared.registry, {ctx.user->corpCode, ctx.isPlatform()}, lines);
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
