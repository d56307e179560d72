#include "KvFlow.h"

#include "flow/KvFlowRequests.h"
#include "storage/KvColumns.h"
#include "storage/KvFileStore.h"
#include "wire/KvTextCheck.h"
#include "KvFiles.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

const QString kTxColumns = QStringLiteral(
    "serial_no, tr_acdt, tr_time, tr_code, stat, flow_no, order_no, sub_order_no, req_no, corp_code,"
    " org_code, maker_no, checker_no, approver_no, file_name, has_form, file_key");

KvTxRecord readTx(const QSqlQuery &q)
{
    const KvColumns cols(q);
    KvTxRecord r;
    r.serialNo = cols.text(q, "serial_no");
    r.trAcdt = cols.text(q, "tr_acdt");
    r.trTime = cols.text(q, "tr_time");
    r.trCode = cols.text(q, "tr_code");
    r.stat = cols.text(q, "stat");
    r.flowNo = cols.text(q, "flow_no");
    r.orderNo = cols.text(q, "order_no");
    r.subOrderNo = cols.text(q, "sub_order_no");
    r.reqNo = cols.text(q, "req_no");
    r.corpCode = cols.text(q, "corp_code");
    r.orgCode = cols.text(q, "org_code");
    r.makerNo = cols.text(q, "maker_no");
    r.checkerNo = cols.text(q, "checker_no");
    r.approverNo = cols.text(q, "approver_no");
    r.fileName = cols.text(q, "file_name");
    r.hasForm = cols.integer(q, "has_form") != 0;
    r.fileKey = cols.text(q, "file_key");
    return r;
}

std::optional<KvTxRecord> firstTx(KvDb &db, const QString &where, const QVariantList &values)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kTxColumns + QStringLiteral(" FROM transactions WHERE ") + where,
                          values);
    if (!q.next())
        return std::nullopt;
    return readTx(q);
}

bool findTx(KvDb &db, const QString &serialNo, const QString &trAcdt, KvTxRecord &out)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kTxColumns
                              + QStringLiteral(" FROM transactions WHERE serial_no = ? AND tr_acdt = ?"),
                          {serialNo, trAcdt});
    if (!q.next())
        return false;
    out = readTx(q);
    return true;
}

int logStep(KvDb &db, const KvTxRecord &tx, const QString &step, const QString &userNo, const QString &stat,
            const QString &message)
{
    const int seq = db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM flow_log"
                                             " WHERE serial_no = ? AND tr_acdt = ?"),
                              {tx.serialNo, tx.trAcdt})
                        .toInt()
        + 1;
    db.exec(QStringLiteral("INSERT INTO flow_log (serial_no, tr_acdt, seq, step, user_no, op_time, stat, message)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {tx.serialNo, tx.trAcdt, seq, step, userNo, nowStamp(), stat, message});
    return seq;
}

// Moves a transaction on, but only from the status it was read in: a concurrent step by
// another server process makes this one fail instead of overwriting it.
void moveTx(KvDb &db, const KvTxRecord &tx, const QString &stat, const QString &orderNo, const QString &checkerNo,
            const QString &approverNo)
{
    QSqlQuery q = db.exec(QStringLiteral("UPDATE transactions SET stat = ?, order_no = ?, checker_no = ?,"
                                         " approver_no = ?, updated_at = ?"
                                         " WHERE serial_no = ? AND tr_acdt = ? AND stat = ?"),
                          {stat, orderNo, checkerNo, approverNo, nowStamp(), tx.serialNo, tx.trAcdt, tx.stat});
    if (q.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("交易状态已变化，请刷新后重试"));
}

// A request number names a screen data file ("<req_no>.xml.gz") and is stored: a plain name.
void requirePlainRequestNumber(const QString &reqNo)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!pattern.match(reqNo).hasMatch() || !KvFiles::isSafeFileName(reqNo + QStringLiteral(".xml.gz")))
        kvFail(KvRet::Invalid, QStringLiteral("请求号不正确"), reqNo.left(80));
}

const KvFlowDef &flowOf(KvTradeContext &ctx, const QString &flowNo)
{
    const KvFlowDef *flow = ctx.shared.registry.flow(flowNo);
    if (!flow)
        kvFail(KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("审批流程%1不存在").arg(flowNo));
    return *flow;
}

const KvFlowStep &changeStep(const KvFlowDef &flow)
{
    for (const KvFlowStep &step : flow.steps) {
        if (step.bySubmission)
            return step;
    }
    kvFail(KvRet::State, QStringLiteral("原交易不允许修改"), QStringLiteral("审批流程%1").arg(flow.flowNo));
}

// Refuses the user unless it is the one who may take `step` on `tx`.
void requireActor(KvTradeContext &ctx, const KvTxRecord &tx, const KvFlowStep &step)
{
    const KvUser &user = *ctx.user;
    const bool ownCompany = tx.corpCode == user.corpCode;
    const bool ownMade = tx.makerNo == user.userNo;
    KvFlowActor who = step.who;
    if (who == KvFlowActor::AtItsStage) {
        if (tx.stat == KvStat::WaitCheck)
            who = KvFlowActor::Checker;
        else if (tx.stat == KvStat::WaitApprove)
            who = KvFlowActor::Approver;
        else
            return; // the status refuses the step
    }
    switch (who) {
    case KvFlowActor::Checker:
        ctx.requireRole(QStringLiteral("checker"), QStringLiteral("您没有复核权限"));
        if (!ownCompany)
            kvFail(KvRet::Denied, QStringLiteral("不能%1其他企业的交易").arg(step.verb));
        if (ownMade)
            kvFail(KvRet::Denied, QStringLiteral("不能复核本人提交的交易"));
        break;
    case KvFlowActor::Approver:
    case KvFlowActor::ApproverNotChecker:
        ctx.requireRole(QStringLiteral("approver"), QStringLiteral("您没有审批权限"));
        if (!ownCompany)
            kvFail(KvRet::Denied, QStringLiteral("不能审批其他企业的交易"));
        if (ownMade)
            kvFail(KvRet::Denied, QStringLiteral("不能审批本人提交的交易"));
        if (who == KvFlowActor::ApproverNotChecker && tx.checkerNo == user.userNo)
            kvFail(KvRet::Denied, QStringLiteral("不能审批本人复核的交易"));
        break;
    case KvFlowActor::Maker:
        if (!ownMade)
            kvFail(KvRet::Denied, QStringLiteral("只能%1本人提交的交易").arg(step.verb));
        break;
    case KvFlowActor::AtItsStage:
        break;
    }
}

// Moves `tx` on by `step`, taken by `userNo`, without logging it.
void moveByStep(KvDb &db, const KvTxRecord &tx, const KvFlowStep &step, const QString &userNo)
{
    QString checkerNo = tx.checkerNo, approverNo = tx.approverNo;
    switch (step.records) {
    case KvFlowRecords::Nobody:
        break;
    case KvFlowRecords::Checker:
        checkerNo = userNo;
        break;
    case KvFlowRecords::Approver:
        approverNo = userNo;
        break;
    case KvFlowRecords::Restart:
        checkerNo.clear();
        approverNo.clear();
        break;
    }
    moveTx(db, tx, step.to, step.orderNo, checkerNo, approverNo);
}

// Moves `tx` on by `step`, taken by `userNo`, and logs it.
void takeStep(KvDb &db, const KvTxRecord &tx, const KvFlowStep &step, const QString &userNo, const QString &message)
{
    moveByStep(db, tx, step, userNo);
    logStep(db, tx, step.name, userNo, step.to, message);
}

// The earlier transaction a change names, checked before anything is written.
KvTxRecord changedTx(KvTradeContext &ctx, const QString &trCode, const KvFlowStep *&change)
{
    const QString serialNo = ctx.body(QStringLiteral("org_serial_no")).trimmed();
    const QString trAcdt = ctx.body(QStringLiteral("org_tr_acdt")).trimmed();
    KvTxRecord earlier;
    if (!findTx(ctx.db(), serialNo, trAcdt, earlier) || !ctx.maySeeTransaction(earlier))
        kvFail(KvRet::NotFound, QStringLiteral("原交易不存在"),
               QStringLiteral("流水号%1，会计日期%2").arg(serialNo, trAcdt));
    if (earlier.trCode != trCode)
        kvFail(KvRet::Invalid, QStringLiteral("原交易不是本交易"), earlier.trCode);
    change = &changeStep(flowOf(ctx, earlier.flowNo));
    requireActor(ctx, earlier, *change);
    if (!change->from.contains(earlier.stat))
        kvFail(KvRet::State, QStringLiteral("原交易状态不允许%1").arg(change->statusVerb),
               QStringLiteral("交易状态%1").arg(earlier.stat));
    // The flow position the client saw must still be the stored one.
    const QList<QPair<QString, QString>> seen = {{QStringLiteral("flow_no"), earlier.flowNo},
                                                 {QStringLiteral("order_no"), earlier.orderNo},
                                                 {QStringLiteral("order_subno"), earlier.subOrderNo}};
    for (const auto &field : seen) {
        const QString sent = ctx.body(field.first).trimmed();
        if (!sent.isEmpty() && sent != field.second)
            kvFail(KvRet::State, QStringLiteral("原交易已变化，请刷新后重试"),
                   QStringLiteral("%1: %2 / %3").arg(field.first, sent, field.second));
    }
    return earlier;
}

// What a checker, an approver and the flow's views are shown is the submitted screen's data
// file; what takes effect is the request. A trade submitted from a screen therefore carries
// the file, and every field the screen shows agrees with what is stored and applied (a rule
// batch: the pending rows of its grid are the data file's lines), as the trade's contract
// declares. Checked before anything is stored.
void requireScreenAgrees(KvTradeContext &ctx, const QString &trCode, const KvFields &fields, const QByteArray &xml)
{
    const KvScreenContract *contract = KvScreenCheck::contractFor(trCode);
    if (!contract)
        return;
    if (ctx.request.formData.isEmpty())
        kvFail(KvRet::Invalid, KvScreenCheck::Missing, QStringLiteral("交易%1").arg(trCode));
    KvScreenData screen;
    QString why;
    if (!KvScreenData::read(xml, screen, &why))
        kvFail(KvRet::Invalid, KvScreenCheck::Malformed, why);
    QHash<QString, QString> applied;
    for (const auto &field : fields) {
        if (!applied.contains(field.first))
            applied.insert(field.first, field.second);
    }
    applied.insert(QStringLiteral("tr_code"), trCode);
    QList<KvRuleDataRow> lines;
    if (contract->RuleGrid) {
        KvRuleDataFault fault;
        if (!KvRuleData::read(ctx.request.fileData, applied.value(KvRuleContract::FieldNum).toInt(),
                              applied.value(KvRuleContract::RecordNum).toInt(), lines, fault))
            kvFail(KvRet::Invalid, fault.Message, QStringLiteral("line %1, field %2").arg(fault.Line).arg(fault.Field));
    }
    if (const auto mismatch = KvScreenCheck::compare(*contract, screen, applied, lines))
        kvFail(KvRet::Invalid, KvScreenCheck::refusal(*mismatch), KvScreenCheck::detail(*mismatch));
}

} // namespace

bool KvFlow::answerRetry(KvTradeContext &ctx)
{
    const QString reqNo = KvFlowRequests::number(ctx);
    return ctx.user && !reqNo.isEmpty() && KvFlowRequests::answerSubmission(ctx, reqNo);
}

KvTxRecord KvFlow::loadVisible(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt)
{
    KvTxRecord tx;
    // One the user may not read (another company's, another branch's) is reported exactly like
    // a missing one.
    if (!findTx(ctx.db(), serialNo, trAcdt, tx) || !ctx.maySeeTransaction(tx))
        kvFail(KvRet::NotFound, QStringLiteral("交易不存在"),
               QStringLiteral("流水号%1，会计日期%2").arg(serialNo, trAcdt));
    return tx;
}

std::optional<KvTxRecord> KvFlow::fileOwner(KvDb &db, const QString &corpCode, const QString &name, bool &isForm)
{
    isForm = name.endsWith(QLatin1String(".xml.gz"));
    if (isForm) {
        if (auto tx = firstTx(db, QStringLiteral("corp_code = ? AND req_no = ? AND has_form = 1"),
                              {corpCode, name.chopped(7)}))
            return tx;
        isForm = false;
    }
    return firstTx(db, QStringLiteral("corp_code = ? AND file_name = ?"), {corpCode, name});
}

std::optional<KvTxRecord> KvFlow::byFileKey(KvDb &db, const QString &key)
{
    if (key.isEmpty())
        return std::nullopt;
    return firstTx(db, QStringLiteral("file_key = ?"), {key});
}

KvFields KvFlow::storedFields(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    KvFields fields;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, value FROM tx_fields WHERE serial_no = ? AND tr_acdt = ?"
                                         " ORDER BY seq"),
                          {serialNo, trAcdt});
    const KvColumns cols(q);
    while (q.next())
        fields.append({cols.text(q, "name"), cols.text(q, "value")});
    return fields;
}

namespace {

// What a submission's checks found, before anything of it is written.
struct Submission
{
    QString reqNo;
    QString fileName; // the data file's name; empty for none
    QString formName; // the screen data file's stored name
    bool hasForm = false;
    const KvFlowDef *flow = nullptr;    // the flow it enters
    KvTxRecord earlier;                 // the transaction it changes,
    const KvFlowStep *change = nullptr; // by this step; null for a new one
};

// Every check of a submission that needs nothing stored: its request number, its files' names
// and the screen data file, the trade and its flow, the transaction a change names, and the
// screen against the fields. Throws the first refusal.
Submission validateSubmission(KvTradeContext &ctx, const QString &trCode, const KvFields &fields,
                              const KvSubmitHow &how)
{
    Submission s;
    s.reqNo = KvFlowRequests::number(ctx);
    if (s.reqNo.isEmpty())
        s.reqNo = KvFiles::newRequestNumber();
    requirePlainRequestNumber(s.reqNo);
    s.fileName = ctx.request.fileName;
    if (!s.fileName.isEmpty() && !KvFiles::isSafeFileName(s.fileName))
        kvFail(KvRet::Invalid, QStringLiteral("数据文件名不正确"), s.fileName);
    QByteArray formXml;
    if (!ctx.request.formData.isEmpty()) {
        QString why;
        if (!KvFiles::gunzip(ctx.request.formData, formXml, KvFiles::MaxFormDataBytes, &why))
            kvFail(KvRet::Invalid, KvScreenCheck::Malformed, why);
        // The checker's screen shows what the maker's showed.
        KvTextCheck::requireFormData(formXml);
    }

    const KvTradeInfo *trade = ctx.shared.registry.trade(trCode);
    if (!trade)
        kvFail(KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("交易%1未声明").arg(trCode));
    s.flow = &flowOf(ctx, how.flowNo.isEmpty() ? trade->flowNo : how.flowNo);

    if (!ctx.body(QStringLiteral("org_serial_no")).trimmed().isEmpty())
        s.earlier = changedTx(ctx, trCode, s.change);
    requireScreenAgrees(ctx, trCode, fields, formXml);

    s.formName = KvFileStore::formName(s.reqNo);
    s.hasForm = !ctx.request.formData.isEmpty();
    // The company's files are fetched by name ("<corp>/<name>"): a screen data file by its
    // request number, a data file by its own name. Those names must each lead to one file.
    if (s.hasForm && s.fileName == s.formName)
        kvFail(KvRet::Invalid, QStringLiteral("数据文件名不正确"),
               QStringLiteral("%1 is the name of the screen data file").arg(s.fileName));
    return s;
}

// Writes the submission's files where they wait until it is stored (under `fileKey`): before
// the database transaction, which then is not held open for them.
void stageFiles(KvTradeContext &ctx, const Submission &s, const QString &fileKey)
{
    const KvFileStore &files = ctx.files();
    QString why;
    if (s.hasForm && !files.stage(fileKey, s.formName, ctx.request.formData, &why))
        kvFail(KvRet::Fault, QStringLiteral("保存界面数据文件失败"), why);
    if (!s.fileName.isEmpty() && !files.stage(fileKey, s.fileName, ctx.request.fileData, &why))
        kvFail(KvRet::Fault, QStringLiteral("保存数据文件失败"), why);
}

// Takes the names this submission checks and takes (its request number, its files' names),
// locked in one order, so that of two submissions naming the same request number or file at
// once the second sees the first.
void lockNames(KvDb &db, const QString &corpCode, const Submission &s)
{
    QStringList names = {QStringLiteral("req:%1/%2").arg(corpCode, s.reqNo)};
    for (const QString &name : {s.hasForm ? s.formName : QString(), s.fileName}) {
        if (!name.isEmpty())
            names << QStringLiteral("file:%1/%2").arg(corpCode, name);
    }
    names.sort();
    for (const QString &name : names)
        db.lockKey(name);
}

// Refuses the submission when another transaction of the company holds the name of one of
// its files.
void requireNamesFree(KvDb &db, const QString &corpCode, const Submission &s)
{
    if (s.hasForm
        && db.exists(QStringLiteral("SELECT 1 FROM transactions WHERE corp_code = ? AND file_name = ?"),
                     {corpCode, s.formName}))
        kvFail(KvRet::Invalid, QStringLiteral("请求号重复"),
               QStringLiteral("%1 is the name of a stored data file").arg(s.formName));
    if (s.fileName.isEmpty())
        return;
    const bool taken = db.exists(QStringLiteral("SELECT 1 FROM transactions WHERE corp_code = ? AND file_name = ?"),
                                 {corpCode, s.fileName})
        || (s.fileName.endsWith(QLatin1String(".xml.gz"))
            && db.exists(QStringLiteral("SELECT 1 FROM transactions WHERE corp_code = ? AND req_no = ?"
                                        " AND has_form = 1"),
                         {corpCode, s.fileName.chopped(7)}));
    if (taken)
        kvFail(KvRet::Invalid, QStringLiteral("数据文件已存在"), s.fileName);
}

// Writes the new transaction `tx` (its file key set), its fields and its first log line.
void insertTransaction(KvTradeContext &ctx, const QString &trCode, const KvFields &fields, const Submission &s,
                       KvTxRecord &tx)
{
    KvDb &db = ctx.db();
    const KvUser &user = *ctx.user;
    const KvFlowDef &flow = *s.flow;
    tx.serialNo = QStringLiteral("%1").arg(db.nextCounter(QStringLiteral("serial_no")), 10, 10, QLatin1Char('0'));
    tx.trAcdt = ctx.accountingDate();
    tx.trTime = QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"));
    tx.trCode = trCode;
    tx.stat = flow.startStat;
    tx.flowNo = flow.flowNo;
    tx.orderNo = flow.startOrder;
    tx.subOrderNo = flow.subOrder;
    tx.reqNo = s.reqNo;
    tx.corpCode = user.corpCode;
    tx.orgCode = user.orgCode;
    tx.makerNo = user.userNo;
    tx.fileName = s.fileName;
    tx.hasForm = s.hasForm;
    const QString stamp = nowStamp();
    db.exec(QStringLiteral("INSERT INTO transactions (serial_no, tr_acdt, tr_time, tr_code, stat, flow_no,"
                           " order_no, sub_order_no, req_no, corp_code, org_code, maker_no, checker_no,"
                           " approver_no, file_name, has_form, org_serial_no, org_tr_acdt, created_at,"
                           " updated_at, request_hash, answer_stat, file_key)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {tx.serialNo,
             tx.trAcdt,
             tx.trTime,
             trCode,
             tx.stat,
             flow.flowNo,
             flow.startOrder,
             flow.subOrder,
             s.reqNo,
             user.corpCode,
             user.orgCode,
             user.userNo,
             s.fileName,
             s.hasForm ? 1 : 0,
             s.earlier.serialNo,
             s.earlier.trAcdt,
             stamp,
             stamp,
             KvFlowRequests::hash(ctx.request),
             tx.stat,
             tx.fileKey});
    int seq = 0;
    for (const auto &field : fields)
        db.exec(QStringLiteral("INSERT INTO tx_fields (serial_no, tr_acdt, seq, name, value) VALUES (?, ?, ?, ?, ?)"),
                {tx.serialNo, tx.trAcdt, ++seq, field.first, field.second});
    logStep(db, tx, QStringLiteral("submit"), user.userNo, tx.stat, QString());
}

// Stores the submission in one database transaction: the new transaction, the earlier one it
// changes moved on, and what the trade stores with it. False, nothing stored, when it turns
// out to be a retry of one stored meanwhile, which is then answered as that one was.
bool storeSubmission(KvTradeContext &ctx, const QString &trCode, const KvFields &fields, const KvSubmitHow &how,
                     const Submission &s, KvTxRecord &tx)
{
    KvDb &db = ctx.db();
    const KvUser &user = *ctx.user;
    KvDbTransaction transaction(db);
    lockNames(db, user.corpCode, s);
    // A retry that arrived while the first was being stored.
    if (KvFlowRequests::answerSubmission(ctx, s.reqNo))
        return false;
    requireNamesFree(db, user.corpCode, s);
    insertTransaction(ctx, trCode, fields, s, tx);
    if (s.change)
        takeStep(db, s.earlier, *s.change, user.userNo, QStringLiteral("由流水号%1替代").arg(tx.serialNo));
    if (how.stored)
        how.stored(db, tx);
    transaction.commit();
    return true;
}

} // namespace

void KvFlow::submit(KvTradeContext &ctx, const QString &trCode, const KvFields &fields, const KvSubmitHow &how)
{
    const Submission s = validateSubmission(ctx, trCode, fields, how);
    const KvFileStore &files = ctx.files();
    KvTxRecord tx;
    tx.fileKey = s.hasForm || !s.fileName.isEmpty() ? KvFileStore::newKey() : QString();
    try {
        // The files are moved into place only once the transaction is committed.
        stageFiles(ctx, s, tx.fileKey);
        if (!storeSubmission(ctx, trCode, fields, how, s, tx)) {
            files.discard(tx.fileKey);
            return;
        }
    } catch (...) {
        // Nothing of a submission that was not stored may stay behind.
        files.discard(tx.fileKey);
        throw;
    }
    // Stored: the answer stands even if the files cannot be moved now; reading them, or the
    // next start, moves them.
    if (!tx.fileKey.isEmpty()) {
        QString why;
        if (!files.publish(tx, &why))
            qWarning("kvserver: files of transaction %s stay pending: %s", qUtf8Printable(tx.serialNo),
                     qUtf8Printable(why));
    }
    KvFlowRequests::answerSerial(ctx, tx.stat, tx.serialNo, tx.trAcdt);
}

namespace {

// Takes the step the request asks for, recorded under `reqNo` when there is one.
void takeRequestedStep(KvTradeContext &ctx, const QString &reqNo)
{
    const QString stepName = ctx.body(QStringLiteral("step")).trimmed();
    const KvTxRecord tx = KvFlow::loadVisible(ctx, ctx.body(QStringLiteral("serial_no")).trimmed(),
                                              ctx.body(QStringLiteral("tr_acdt")).trimmed());
    const KvFlowStep *step = flowOf(ctx, tx.flowNo).step(stepName);
    if (!step || step->bySubmission)
        kvFail(KvRet::Invalid, QStringLiteral("不支持的流程操作"), stepName);
    if (step->needsAbortSwitch && ctx.config(QStringLiteral("abort_switch")) != QLatin1String("1"))
        kvFail(KvRet::Denied, QStringLiteral("系统未开放终止交易"));
    requireActor(ctx, tx, *step);
    if (!step->from.contains(tx.stat))
        kvFail(KvRet::State, QStringLiteral("交易状态不允许%1").arg(step->statusVerb),
               QStringLiteral("交易状态%1").arg(tx.stat));

    KvDb &db = ctx.db();
    KvDbTransaction transaction(db);
    if (!reqNo.isEmpty()) {
        // Of a step and its retry sent at once, the second sees the first here.
        db.lockKey(QStringLiteral("req:%1/%2").arg(ctx.user->corpCode, reqNo));
        if (KvFlowRequests::answerStep(ctx, reqNo))
            return;
    }
    // Approvals that put a change into force check it against what is in force and then write:
    // those of one trade take turns, on every server, so that each checks what the one before
    // it wrote.
    if (step->applies)
        db.lockKey(QStringLiteral("apply:") + tx.trCode);
    takeStep(db, tx, *step, ctx.user->userNo, ctx.body(QStringLiteral("message")));
    QString stat = step->to;
    if (step->applies) {
        // The approval and the change it approves are one database transaction: either both
        // are stored or neither is.
        if (const KvTradeApplier *applier = ctx.shared.registry.applier(tx.trCode)) {
            (*applier)({db, ctx.files(), tx, KvFlow::storedFields(db, tx.serialNo, tx.trAcdt)});
            // What the change does may lead the transaction on (a payment that lands waits
            // for its landing organisation): the step is logged and answered with the status
            // it ends in.
            stat = KvFlow::currentStat(db, tx);
            if (stat != step->to)
                db.exec(QStringLiteral("UPDATE flow_log SET stat = ? WHERE serial_no = ? AND tr_acdt = ? AND step = ?"
                                       " AND seq = (SELECT MAX(seq) FROM flow_log WHERE serial_no = ? AND tr_acdt = ?"
                                       " AND step = ?)"),
                        {stat, tx.serialNo, tx.trAcdt, step->name, tx.serialNo, tx.trAcdt, step->name});
        }
    }
    if (!reqNo.isEmpty())
        KvFlowRequests::recordStep(ctx, reqNo, tx, stat);
    transaction.commit();
    KvFlowRequests::answerStep(ctx, stat, tx, tx.stat);
}

} // namespace

void KvFlow::step(KvTradeContext &ctx)
{
    const QString reqNo = KvFlowRequests::number(ctx);
    if (reqNo.isEmpty()) {
        takeRequestedStep(ctx, reqNo);
        return;
    }
    requirePlainRequestNumber(reqNo);
    // A step retried under its request number is answered as it was, whatever happened since.
    if (KvFlowRequests::answerStep(ctx, reqNo))
        return;
    try {
        takeRequestedStep(ctx, reqNo);
    } catch (const KvTradeError &e) {
        // A retry sent while the first was being taken may find the transaction moved on by
        // it: it too gets the first one's answer.
        if (e.code == KvRet::Fault || !KvFlowRequests::answerStep(ctx, reqNo))
            throw;
    }
}

void KvFlow::log(KvDb &db, const KvTxRecord &tx, const QString &step, const QString &userNo, const QString &stat,
                 const QString &message)
{
    logStep(db, tx, step, userNo, stat, message);
}

QList<KvTxRecord> KvFlow::waiting(KvDb &db, const QString &trCode)
{
    QList<KvTxRecord> out;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT ") + kTxColumns
            + QStringLiteral(" FROM transactions WHERE tr_code = ? AND stat IN (?, ?, ?, ?)"
                             " ORDER BY tr_acdt, serial_no"),
        {trCode, KvStat::WaitCheck, KvStat::WaitApprove, KvStat::CheckReturned, KvStat::ApproveReturned});
    while (q.next())
        out.append(readTx(q));
    return out;
}

QString KvFlow::currentStat(KvDb &db, const KvTxRecord &tx)
{
    return db
        .scalar(QStringLiteral("SELECT stat FROM transactions WHERE serial_no = ? AND tr_acdt = ?"),
                {tx.serialNo, tx.trAcdt})
        .toString();
}
