/*
 * Finds the landing-rule keys that batches waiting in the approval flow already touch, and refuses
 * a newly stored batch that touches one of them. touchedKeys reads each waiting batch's stored
 * data file through KvRuleBatch::storedLines and maps every line's stored-form key, made by
 * keyOfLine, to that batch. refuseTouched looks up each checked change of the new batch in that
 * map and fails on the first match.
 */
#include "KvRuleConflicts.h"

#include "KvRuleContract.h"
#include "KvRuleDataFile.h"
#include "KvTradeError.h"
#include "flow/KvFlow.h"

QString KvRuleConflicts::keyOfLine(const QStringList &fields)
{
    // Fields of a line: OP_FLAG, LUODI_TYPE, ORG_CODE, VLT_CORP_NO, ACNO, CUR_CODE, TR_CODE,
    // PAY_TYPE, AMT, LUODI_ORGCODE, …
    auto stored = [&fields](int f) { return KvRuleContract::storedForm(f, fields.value(f)); };
    KvLandingRule rule;
    rule.landingType = stored(1);
    rule.orgCode = stored(2);
    rule.corpCode = stored(3);
    rule.acno = stored(4);
    rule.curCode = stored(5);
    rule.trCode = stored(6);
    rule.payType = stored(7);
    // AMT (field 8) and the fields after LUODI_ORGCODE are not copied, so lines differing only
    // there share a key.
    rule.landingOrgCode = stored(9);
    return rule.key();
}

QHash<QString, KvRuleConflicts::Batch> KvRuleConflicts::touchedKeys(KvDb &db, const KvFileStore &files,
                                                                    const KvTxRecord &except)
{
    QHash<QString, Batch> keys;
    for (const KvTxRecord &tx : KvFlow::waiting(db, KvRuleContract::Batch)) {
        // The batch being submitted is already stored, so it would otherwise collide with its own
        // lines.
        if (tx.serialNo == except.serialNo && tx.trAcdt == except.trAcdt)
            continue;
        QList<QStringList> lines;
        try {
            lines = KvRuleBatch::storedLines(files, tx, KvFlow::storedFields(db, tx.serialNo, tx.trAcdt));
        } catch (const KvTradeError &) {
            continue;
        }
        for (const QStringList &line : std::as_const(lines))
            keys.insert(keyOfLine(line), {tx.serialNo, tx.trAcdt});
    }
    return keys;
}

void KvRuleConflicts::refuseTouched(KvDb &db, const KvFileStore &files, const KvTradeRegistry &registry,
                                    const QList<KvRuleChange> &changes, const KvTxRecord &tx)
{
    const QHash<QString, Batch> touched = touchedKeys(db, files, tx);
    if (touched.isEmpty())
        return;
    for (const KvRuleChange &change : changes) {
        const auto found = touched.constFind(change.rule.key());
        if (found == touched.constEnd())
            continue;
        KvRuleNames names(db, registry);
        // The line number is named only when the batch has more than one rule.
        const QString where = changes.size() > 1 ? QStringLiteral("数据文件第%1行的").arg(change.line) : QString();
        kvFail(KvRet::State,
               QStringLiteral("%1规则已在待审批的规则批次（流水号%2）中，请待该批次审批或撤销后再提交：%3")
                   .arg(where, found->serialNo, names.describe(change.rule, {.codes = true})),
               QStringLiteral("serial_no=%1, tr_acdt=%2").arg(found->serialNo, found->trAcdt));
    }
}
