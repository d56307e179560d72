#include "KvFlow.h"

#include "storage/KvFileStore.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"
#include "KvFiles.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

const QString kSubOrder = QStringLiteral("1");
// order_no: the step a transaction waits at.
const QString kAtMaker = QStringLiteral("0");
const QString kAtCheck = QStringLiteral("1");
const QString kAtApproval = QStringLiteral("2");
const QString kFinished = QStringLiteral("9");

QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

const QString kTxColumns = QStringLiteral(
    "serial_no, tr_acdt, tr_time, tr_code, stat, flow_no, order_no, sub_order_no, req_no, corp_code,"
    " org_code, maker_no, checker_no, approver_no, file_name, has_form");

KvTxRecord readTx(const QSqlQuery &q)
{
    KvTxRecord r;
    r.serialNo = q.value(0).toString();
    r.trAcdt = q.value(1).toString();
    r.trTime = q.value(2).toString();
    r.trCode = q.value(3).toString();
    r.stat = q.value(4).toString();
    r.flowNo = q.value(5).toString();
    r.orderNo = q.value(6).toString();
    r.subOrderNo = q.value(7).toString();
    r.reqNo = q.value(8).toString();
    r.corpCode = q.value(9).toString();
    r.orgCode = q.value(10).toString();
    r.makerNo = q.value(11).toString();
    r.checkerNo = q.value(12).toString();
    r.approverNo = q.value(13).toString();
    r.fileName = q.value(14).toString();
    r.hasForm = q.value(15).toInt() != 0;
    return r;
}

bool findTx(KvDb &db, const QString &serialNo, const QString &trAcdt, KvTxRecord &out)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kTxColumns +
                              QStringLiteral(" FROM transactions WHERE serial_no = ? AND tr_acdt = ?"),
                          {serialNo, trAcdt});
    if (!q.next())
        return false;
    out = readTx(q);
    return true;
}

void logStep(KvDb &db, const KvTxRecord &tx, const QString &step, const QString &userNo,
             const QString &stat, const QString &message)
{
    const int seq = db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM flow_log"
                                             " WHERE serial_no = ? AND tr_acdt = ?"),
                              {tx.serialNo, tx.trAcdt}).toInt() + 1;
    db.exec(QStringLiteral("INSERT INTO flow_log (serial_no, tr_acdt, seq, step, user_no, op_time, stat, message)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {tx.serialNo, tx.trAcdt, seq, step, userNo, nowStamp(), stat, message});
}

// Moves a transaction on, but only from the status it was read in: a concurrent step by
// another server process makes this one fail instead of overwriting it.
void moveTx(KvDb &db, const KvTxRecord &tx, const QString &stat, const QString &orderNo,
            const QString &checkerNo, const QString &approverNo)
{
    QSqlQuery q = db.exec(QStringLiteral("UPDATE transactions SET stat = ?, order_no = ?, checker_no = ?,"
                                         " approver_no = ?, updated_at = ?"
                                         " WHERE serial_no = ? AND tr_acdt = ? AND stat = ?"),
                          {stat, orderNo, checkerNo, approverNo, nowStamp(), tx.serialNo, tx.trAcdt, tx.stat});
    if (q.numRowsAffected() != 1)
        kvFail(KvRet::State, QStringLiteral("交易状态已变化，请刷新后重试"));
}

void answerSerial(KvTradeContext &ctx, const QString &stat, const QString &serialNo, const QString &trAcdt)
{
    ctx.setHead(QStringLiteral("jnl_stat"), stat);
    ctx.setHead(QStringLiteral("serial_no"), serialNo);
    ctx.setHead(QStringLiteral("tr_acdt"), trAcdt);
}

// The earlier transaction a change names, checked before anything is written.
KvTxRecord changedTx(KvTradeContext &ctx, const QString &trCode)
{
    const QString serialNo = ctx.body(QStringLiteral("org_serial_no")).trimmed();
    const QString trAcdt = ctx.body(QStringLiteral("org_tr_acdt")).trimmed();
    KvTxRecord earlier;
    if (!findTx(ctx.db(), serialNo, trAcdt, earlier) || !ctx.maySee(earlier.corpCode))
        kvFail(KvRet::NotFound, QStringLiteral("原交易不存在"),
               QStringLiteral("流水号%1，会计日期%2").arg(serialNo, trAcdt));
    if (earlier.trCode != trCode)
        kvFail(KvRet::Invalid, QStringLiteral("原交易不是本交易"), earlier.trCode);
    if (earlier.makerNo != ctx.user->userNo)
        kvFail(KvRet::Denied, QStringLiteral("只能修改本人提交的交易"));
    if (earlier.stat != KvStat::WaitCheck && earlier.stat != KvStat::CheckReturned
        && earlier.stat != KvStat::ApproveReturned)
        kvFail(KvRet::State, QStringLiteral("原交易状态不允许修改"), QStringLiteral("交易状态%1").arg(earlier.stat));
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

QString tradeName(const KvTradeRegistry &registry, const QString &trCode)
{
    const KvTradeInfo *trade = registry.trade(trCode);
    return trade ? trade->trName : QString();
}

} // namespace

KvTxRecord KvFlow::loadVisible(KvTradeContext &ctx, const QString &serialNo, const QString &trAcdt)
{
    KvTxRecord tx;
    // Another company's transaction is reported exactly like a missing one.
    if (!findTx(ctx.db(), serialNo, trAcdt, tx) || !ctx.maySee(tx.corpCode))
        kvFail(KvRet::NotFound, QStringLiteral("交易不存在"), QStringLiteral("流水号%1，会计日期%2").arg(serialNo, trAcdt));
    return tx;
}

KvFields KvFlow::storedFields(KvDb &db, const QString &serialNo, const QString &trAcdt)
{
    KvFields fields;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, value FROM tx_fields WHERE serial_no = ? AND tr_acdt = ?"
                                         " ORDER BY seq"),
                          {serialNo, trAcdt});
    while (q.next())
        fields.append({q.value(0).toString(), q.value(1).toString()});
    return fields;
}

void KvFlow::submit(KvTradeContext &ctx, const QString &trCode, const KvFields &fields)
{
    const KvUser &user = *ctx.user;
    static const QRegularExpression reqNoPattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    QString reqNo = ctx.head(QStringLiteral("req_no")).trimmed();
    if (reqNo.isEmpty())
        reqNo = KvFiles::newRequestNumber();
    // The request number names the screen data file, so it must be a plain name.
    if (!reqNoPattern.match(reqNo).hasMatch() || !KvFiles::isSafeFileName(reqNo + QStringLiteral(".xml.gz")))
        kvFail(KvRet::Invalid, QStringLiteral("请求号不正确"), reqNo);
    const QString fileName = ctx.request.fileName;
    if (!fileName.isEmpty() && !KvFiles::isSafeFileName(fileName))
        kvFail(KvRet::Invalid, QStringLiteral("数据文件名不正确"), fileName);
    if (!ctx.request.formData.isEmpty()) {
        QByteArray xml;
        QString why;
        if (!KvFiles::gunzip(ctx.request.formData, xml, &why))
            kvFail(KvRet::Invalid, QStringLiteral("界面数据文件格式错误"), why);
    }

    const KvTradeInfo *trade = ctx.shared.registry.trade(trCode);
    if (!trade || trade->flowNo.isEmpty())
        kvFail(KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("交易%1没有审批流程").arg(trCode));

    const bool isChange = !ctx.body(QStringLiteral("org_serial_no")).trimmed().isEmpty();
    KvTxRecord earlier;
    if (isChange)
        earlier = changedTx(ctx, trCode);

    KvDb &db = ctx.db();
    const KvFileStore &files = ctx.files();
    const QString formName = reqNo + QStringLiteral(".xml.gz");
    QStringList written;
    try {
        KvDbTransaction transaction(db);
        if (db.exists(QStringLiteral("SELECT 1 FROM transactions WHERE corp_code = ? AND req_no = ?"),
                      {user.corpCode, reqNo}))
            kvFail(KvRet::Invalid, QStringLiteral("请求号重复"), reqNo);
        if (!fileName.isEmpty() && files.exists(user.corpCode, fileName))
            kvFail(KvRet::Invalid, QStringLiteral("数据文件已存在"), fileName);

        KvTxRecord tx;
        tx.serialNo = QStringLiteral("%1").arg(db.nextCounter(QStringLiteral("serial_no")), 10, 10, QLatin1Char('0'));
        tx.trAcdt = ctx.accountingDate();
        tx.trTime = QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"));
        tx.stat = KvStat::WaitCheck;
        const QString stamp = nowStamp();
        db.exec(QStringLiteral("INSERT INTO transactions (serial_no, tr_acdt, tr_time, tr_code, stat, flow_no,"
                               " order_no, sub_order_no, req_no, corp_code, org_code, maker_no, checker_no,"
                               " approver_no, file_name, has_form, org_serial_no, org_tr_acdt, created_at,"
                               " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?)"),
                {tx.serialNo, tx.trAcdt, tx.trTime, trCode, tx.stat, trade->flowNo, kAtCheck, kSubOrder, reqNo,
                 user.corpCode, user.orgCode, user.userNo, fileName, ctx.request.formData.isEmpty() ? 0 : 1,
                 earlier.serialNo, earlier.trAcdt, stamp, stamp});
        int seq = 0;
        for (const auto &field : fields)
            db.exec(QStringLiteral("INSERT INTO tx_fields (serial_no, tr_acdt, seq, name, value) VALUES (?, ?, ?, ?, ?)"),
                    {tx.serialNo, tx.trAcdt, ++seq, field.first, field.second});
        logStep(db, tx, QStringLiteral("submit"), user.userNo, tx.stat, QString());
        if (isChange) {
            moveTx(db, earlier, KvStat::Changed, kFinished, earlier.checkerNo, earlier.approverNo);
            logStep(db, earlier, QStringLiteral("change"), user.userNo, KvStat::Changed,
                    QStringLiteral("由流水号%1替代").arg(tx.serialNo));
        }

        QString why;
        if (!ctx.request.formData.isEmpty()) {
            if (!files.write(user.corpCode, formName, ctx.request.formData, &why))
                kvFail(KvRet::Fault, QStringLiteral("保存界面数据文件失败"), why);
            written << formName;
        }
        if (!fileName.isEmpty()) {
            if (!files.write(user.corpCode, fileName, ctx.request.fileData, &why))
                kvFail(KvRet::Fault, QStringLiteral("保存数据文件失败"), why);
            written << fileName;
        }
        transaction.commit();
        answerSerial(ctx, tx.stat, tx.serialNo, tx.trAcdt);
    } catch (...) {
        // Files of a submission that was not stored must not linger under its names.
        for (const QString &name : written)
            files.remove(user.corpCode, name);
        throw;
    }
}

void KvFlow::step(KvTradeContext &ctx)
{
    const KvUser &user = *ctx.user;
    const QString stepName = ctx.body(QStringLiteral("step")).trimmed();
    const QString message = ctx.body(QStringLiteral("message"));
    KvTxRecord tx = loadVisible(ctx, ctx.body(QStringLiteral("serial_no")).trimmed(),
                                ctx.body(QStringLiteral("tr_acdt")).trimmed());
    const bool ownCompany = tx.corpCode == user.corpCode;
    const bool ownMade = tx.makerNo == user.userNo;

    auto asChecker = [&](const QString &verb) {
        ctx.requireRole(QStringLiteral("checker"), QStringLiteral("您没有复核权限"));
        if (!ownCompany)
            kvFail(KvRet::Denied, QStringLiteral("不能%1其他企业的交易").arg(verb));
        if (ownMade)
            kvFail(KvRet::Denied, QStringLiteral("不能复核本人提交的交易"));
    };
    auto asApprover = [&](bool forbidChecker) {
        ctx.requireRole(QStringLiteral("approver"), QStringLiteral("您没有审批权限"));
        if (!ownCompany)
            kvFail(KvRet::Denied, QStringLiteral("不能审批其他企业的交易"));
        if (ownMade)
            kvFail(KvRet::Denied, QStringLiteral("不能审批本人提交的交易"));
        if (forbidChecker && tx.checkerNo == user.userNo)
            kvFail(KvRet::Denied, QStringLiteral("不能审批本人复核的交易"));
    };
    auto asMaker = [&](const QString &verb) {
        if (!ownMade)
            kvFail(KvRet::Denied, QStringLiteral("只能%1本人提交的交易").arg(verb));
    };
    auto requireStat = [&](const QStringList &allowed, const QString &verb) {
        if (!allowed.contains(tx.stat))
            kvFail(KvRet::State, QStringLiteral("交易状态不允许%1").arg(verb),
                   QStringLiteral("交易状态%1").arg(tx.stat));
    };
    const QStringList atMaker = {KvStat::WaitCheck, KvStat::CheckReturned, KvStat::ApproveReturned};

    QString stat, orderNo, checkerNo = tx.checkerNo, approverNo = tx.approverNo;
    bool apply = false;
    if (stepName == QLatin1String("check")) {
        asChecker(QStringLiteral("复核"));
        requireStat({KvStat::WaitCheck}, QStringLiteral("复核"));
        stat = KvStat::WaitApprove, orderNo = kAtApproval, checkerNo = user.userNo;
    } else if (stepName == QLatin1String("uncheck")) {
        asChecker(QStringLiteral("复核"));
        requireStat({KvStat::WaitCheck}, QStringLiteral("复核退回"));
        stat = KvStat::CheckReturned, orderNo = kAtMaker, checkerNo = user.userNo;
    } else if (stepName == QLatin1String("approve")) {
        asApprover(true);
        requireStat({KvStat::WaitApprove}, QStringLiteral("审批"));
        stat = KvStat::Complete, orderNo = kFinished, approverNo = user.userNo, apply = true;
    } else if (stepName == QLatin1String("unapprove")) {
        asApprover(false);
        requireStat({KvStat::WaitApprove}, QStringLiteral("审批退回"));
        stat = KvStat::ApproveReturned, orderNo = kAtMaker, approverNo = user.userNo;
    } else if (stepName == QLatin1String("send")) {
        asMaker(QStringLiteral("发送"));
        requireStat({KvStat::CheckReturned, KvStat::ApproveReturned}, QStringLiteral("发送"));
        stat = KvStat::WaitCheck, orderNo = kAtCheck, checkerNo.clear(), approverNo.clear();
    } else if (stepName == QLatin1String("undo")) {
        asMaker(QStringLiteral("撤销"));
        requireStat(atMaker, QStringLiteral("撤销"));
        stat = KvStat::Undone, orderNo = kFinished;
    } else if (stepName == QLatin1String("abort")) {
        if (ctx.config(QStringLiteral("abort_switch")) != QLatin1String("1"))
            kvFail(KvRet::Denied, QStringLiteral("系统未开放终止交易"));
        if (tx.stat == KvStat::WaitCheck)
            asChecker(QStringLiteral("终止"));
        else if (tx.stat == KvStat::WaitApprove)
            asApprover(false);
        requireStat({KvStat::WaitCheck, KvStat::WaitApprove}, QStringLiteral("终止"));
        stat = KvStat::Aborted, orderNo = kFinished;
    } else {
        kvFail(KvRet::Invalid, QStringLiteral("不支持的流程操作"), stepName);
    }

    KvDb &db = ctx.db();
    KvDbTransaction transaction(db);
    moveTx(db, tx, stat, orderNo, checkerNo, approverNo);
    logStep(db, tx, stepName, user.userNo, stat, message);
    if (apply) {
        // The approval and the change it approves are one database transaction: either both
        // are stored or neither is.
        if (const KvTradeApplier *applier = ctx.shared.registry.applier(tx.trCode))
            (*applier)(db, tx, storedFields(db, tx.serialNo, tx.trAcdt));
    }
    transaction.commit();
    answerSerial(ctx, stat, tx.serialNo, tx.trAcdt);
    ctx.setBody(QStringLiteral("old_serial_no"), tx.serialNo);
    ctx.setBody(QStringLiteral("old_stat"), tx.stat);
}

void KvFlow::view(KvTradeContext &ctx)
{
    const KvTxRecord tx = loadVisible(ctx, ctx.body(QStringLiteral("serial_no")).trimmed(),
                                      ctx.body(QStringLiteral("tr_acdt")).trimmed());
    KvRowWriter rows(ctx.answer, {QStringLiteral("order_no"), QStringLiteral("step"), QStringLiteral("user_no"),
                                  QStringLiteral("user_name"), QStringLiteral("op_time"), QStringLiteral("stat"),
                                  QStringLiteral("stat_name"), QStringLiteral("message")});
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT f.seq, f.step, f.user_no, COALESCE(u.user_name, ''), f.op_time, f.stat,"
                       " COALESCE(d.text, ''), f.message FROM flow_log f"
                       " LEFT JOIN users u ON u.user_no = f.user_no"
                       " LEFT JOIN dict_items d ON d.dict_no = '13' AND d.code = f.stat"
                       " WHERE f.serial_no = ? AND f.tr_acdt = ? ORDER BY f.seq"),
        {tx.serialNo, tx.trAcdt});
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 8; ++i)
            values << q.value(i).toString();
        rows.add(values);
    }
}

namespace {

const QString kInboxSelect = QStringLiteral(
    "SELECT t.serial_no, t.tr_acdt, t.tr_time, t.tr_code, t.stat, COALESCE(d.text, ''), t.maker_no,"
    " COALESCE(u.user_name, ''), t.flow_no, t.order_no, t.sub_order_no, t.req_no, t.corp_code,"
    " COALESCE(c.corp_name, '') FROM transactions t"
    " LEFT JOIN dict_items d ON d.dict_no = '13' AND d.code = t.stat"
    " LEFT JOIN users u ON u.user_no = t.maker_no"
    " LEFT JOIN companies c ON c.corp_code = t.corp_code WHERE ");
// Newest first; serial numbers are unique, the accounting date completes the key.
const QString kNewestFirst = QStringLiteral("t.created_at DESC, t.serial_no DESC, t.tr_acdt DESC");
// Finished transactions pile up; the inbox shows only the most recent of them.
constexpr int kFinishedShown = 200;

// Adds one inbox row per action for every transaction the query finds.
void addInboxRows(KvTradeContext &ctx, KvRowWriter &rows, const QString &where, QVariantList values,
                  const std::function<QStringList(const QString &stat)> &actions, const KvPage &page = {})
{
    QSqlQuery q = ctx.db().exec(kvPagedSql(kInboxSelect + where, kNewestFirst, page, values), values);
    const KvTradeRegistry &registry = ctx.shared.registry;
    while (q.next()) {
        QStringList base;
        for (int i = 0; i < 14; ++i)
            base << q.value(i).toString();
        const QString trCode = base.at(3);
        base.insert(4, tradeName(registry, trCode));
        // The function code its trade declared for the action opens the step's screen.
        for (const QString &action : actions(base.at(5)))
            rows.add(QStringList(base) << action << registry.funcCode(trCode, action));
    }
}

} // namespace

void KvFlow::inbox(KvTradeContext &ctx)
{
    const KvUser &user = *ctx.user;
    KvRowWriter rows(ctx.answer,
                     QStringLiteral("serial_no|tr_acdt|tr_time|tr_code|tr_name|stat|stat_name|maker_no|maker_name|"
                                    "flow_no|order_no|sub_order_no|req_no|corp_code|corp_name|action|func_code")
                         .split(QLatin1Char('|')));
    if (user.hasRole(QStringLiteral("checker")))
        addInboxRows(ctx, rows, QStringLiteral("t.stat = '0' AND t.corp_code = ? AND t.maker_no <> ?"),
                     {user.corpCode, user.userNo}, [](const QString &) { return QStringList{"check"}; });
    if (user.hasRole(QStringLiteral("approver")))
        addInboxRows(ctx, rows,
                     QStringLiteral("t.stat = '1' AND t.corp_code = ? AND t.maker_no <> ? AND t.checker_no <> ?"),
                     {user.corpCode, user.userNo, user.userNo},
                     [](const QString &) { return QStringList{"approve"}; });
    addInboxRows(ctx, rows, QStringLiteral("t.maker_no = ? AND t.stat IN ('0', '3', '4')"), {user.userNo},
                 [](const QString &stat) {
                     return stat == KvStat::WaitCheck ? QStringList{"change", "undo"}
                                                      : QStringList{"send", "change", "undo"};
                 });
    addInboxRows(ctx, rows,
                 QStringLiteral("(t.maker_no = ? OR t.checker_no = ? OR t.approver_no = ?)"
                                " AND t.stat IN ('6', '7', '8', '9')"),
                 {user.userNo, user.userNo, user.userNo}, [](const QString &) { return QStringList{"view"}; },
                 KvPage::of(0, kFinishedShown));
}

void KvFlow::serialInfo(KvTradeContext &ctx)
{
    const KvTxRecord tx = loadVisible(ctx, ctx.body(QStringLiteral("serial_no")).trimmed(),
                                      ctx.body(QStringLiteral("tr_acdt")).trimmed());
    KvDb &db = ctx.db();
    const QString trName = tradeName(ctx.shared.registry, tx.trCode);
    const QString statName = db.scalar(QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '13' AND code = ?"),
                                       {tx.stat}).toString();
    const QString corpName = db.scalar(QStringLiteral("SELECT corp_name FROM companies WHERE corp_code = ?"),
                                       {tx.corpCode}).toString();
    const QString makerName = db.scalar(QStringLiteral("SELECT user_name FROM users WHERE user_no = ?"),
                                        {tx.makerNo}).toString();
    const QList<QPair<QString, QString>> fields = {
        {"serial_no", tx.serialNo}, {"tr_acdt", tx.trAcdt}, {"tr_time", tx.trTime}, {"flow_no", tx.flowNo},
        {"order_no", tx.orderNo}, {"sub_order_no", tx.subOrderNo}, {"tr_code", tx.trCode}, {"tr_name", trName},
        {"stat", tx.stat}, {"stat_name", statName}, {"req_no", tx.reqNo}, {"corp_code", tx.corpCode},
        {"corp_name", corpName}, {"maker_no", tx.makerNo}, {"maker_name", makerName}};
    for (const auto &field : fields)
        ctx.setBody(field.first, field.second);
}
