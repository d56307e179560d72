#include "KvFlow.h"

#include "KvInboxContract.h"
#include "KvPaymentContract.h"

#include "storage/KvColumns.h"
#include "wire/KvAmount.h"
#include "wire/KvPaging.h"
#include "wire/KvRowWriter.h"

#include <QSqlQuery>

// What the flow shows: a transaction's steps (900011), the inbox (900012) and one transaction
// with its stored request (900013).
namespace {

QString tradeName(const KvTradeRegistry &registry, const QString &trCode)
{
    const KvTradeInfo *trade = registry.trade(trCode);
    return trade ? trade->trName : QString();
}

// The transaction's serial and parties, then what it moves and when it was submitted: a
// payment's amount and currency as its request stored them, a landing decision's those of the
// payment it decides (a limit change sets two limits and a rule batch none: both empty).
const QString kInboxSelect =
    QStringLiteral(
        "SELECT t.serial_no, t.tr_acdt, t.tr_time, t.tr_code, t.stat, COALESCE(d.text, '') AS stat_name, t.maker_no,"
        " COALESCE(u.user_name, '') AS maker_name, t.flow_no, t.order_no, t.sub_order_no, t.req_no, t.corp_code,"
        " COALESCE(c.corp_name, '') AS corp_name, lk.amt_cents, COALESCE(fa.value, '') AS amt,"
        " COALESCE(lk.cur_code, fc.value, '') AS cur_code, COALESCE(cn.text, '') AS cur_name,"
        " t.created_at AS submit_time FROM transactions t"
        " LEFT JOIN dict_items d ON d.dict_no = '13' AND d.code = t.stat"
        " LEFT JOIN users u ON u.user_no = t.maker_no"
        " LEFT JOIN companies c ON c.corp_code = t.corp_code"
        " LEFT JOIN tx_fields fa ON fa.serial_no = t.serial_no AND fa.tr_acdt = t.tr_acdt AND fa.name = '%1'"
        " LEFT JOIN tx_fields fc ON fc.serial_no = t.serial_no AND fc.tr_acdt = t.tr_acdt AND fc.name = '%2'"
        " LEFT JOIN landing_decisions ld ON ld.serial_no = t.serial_no AND ld.tr_acdt = t.tr_acdt"
        " LEFT JOIN landing_tasks lk ON lk.serial_no = ld.task_serial_no AND lk.tr_acdt = ld.task_tr_acdt"
        " LEFT JOIN dict_items cn ON cn.dict_no = '12' AND cn.code = COALESCE(lk.cur_code, fc.value, '') WHERE ")
        .arg(KvPaymentContract::Amt, KvPaymentContract::CurCode);
// The fields of one step in a transaction's flow view.
const QStringList kFlowViewFields = {QStringLiteral("order_no"),  QStringLiteral("step"),    QStringLiteral("user_no"),
                                     QStringLiteral("user_name"), QStringLiteral("op_time"), QStringLiteral("stat"),
                                     QStringLiteral("stat_name"), QStringLiteral("message")};
// Newest first; serial numbers are unique, the accounting date completes the key.
const QString kNewestFirst = QStringLiteral("t.created_at DESC, t.serial_no DESC, t.tr_acdt DESC");
// Finished transactions pile up; the inbox shows only the most recent of them.
constexpr int kFinishedShown = 200;

// The fields of one inbox row: the transaction's, then the action offered and its function code.
const QStringList &inboxFields()
{
    static const QStringList fields = QStringList{
        QStringLiteral("serial_no"), QStringLiteral("tr_acdt"),   QStringLiteral("tr_time"),
        QStringLiteral("tr_code"),   QStringLiteral("tr_name"),   QStringLiteral("stat"),
        QStringLiteral("stat_name"), QStringLiteral("maker_no"),  QStringLiteral("maker_name"),
        QStringLiteral("flow_no"),   QStringLiteral("order_no"),  QStringLiteral("sub_order_no"),
        QStringLiteral("req_no"),    QStringLiteral("corp_code"), QStringLiteral("corp_name"),
        KvInboxContract::Amt,        KvInboxContract::CurCode,    KvInboxContract::CurName,
        KvInboxContract::SubmitTime, QStringLiteral("action"),    QStringLiteral("func_code")};
    return fields;
}

// Adds one inbox row per action for every transaction the query finds; `funcCode` opens each
// action, by default the function code its trade declared for it.
void addInboxRows(KvTradeContext &ctx, KvRowWriter &rows, const QString &where, QVariantList values,
                  const std::function<QStringList(const QString &stat)> &actions, const KvPage &page = {},
                  const QString &funcCode = {})
{
    QSqlQuery q = ctx.db().exec(kvPagedSql(kInboxSelect + where, kNewestFirst, page, values), values);
    const KvTradeRegistry &registry = ctx.shared.registry;
    // The column behind each field of the row up to the action, found once; -1 for the fields
    // made here.
    const KvColumns cols(q);
    const QStringList &fields = inboxFields();
    const qsizetype trName = fields.indexOf(QStringLiteral("tr_name")), amt = fields.indexOf(KvInboxContract::Amt),
                    stat = fields.indexOf(QStringLiteral("stat"));
    QList<int> columnOf;
    for (qsizetype i = 0; i < fields.indexOf(QStringLiteral("action")); ++i)
        columnOf << (i == trName || i == amt ? -1 : cols.at(fields.at(i)));
    const int trCodeColumn = cols.at(QStringLiteral("tr_code")), centsColumn = cols.at(QStringLiteral("amt_cents")),
              amtColumn = cols.at(KvInboxContract::Amt);
    while (q.next()) {
        QStringList base;
        for (int column : std::as_const(columnOf))
            base << (column < 0 ? QString() : q.value(column).toString());
        const QString trCode = q.value(trCodeColumn).toString();
        base[trName] = tradeName(registry, trCode);
        // A decision's amount is its task's, in cents; a payment's as its request stored it.
        const QVariant cents = q.value(centsColumn);
        base[amt] = cents.isNull() ? q.value(amtColumn).toString() : KvAmount::format(cents.toLongLong());
        for (const QString &action : actions(base.at(stat)))
            rows.add(QStringList(base) << action
                                       << (funcCode.isEmpty() ? registry.funcCode(trCode, action) : funcCode));
    }
}

} // namespace

void KvFlow::view(KvTradeContext &ctx)
{
    const KvTxRecord tx = loadVisible(ctx, ctx.body(QStringLiteral("serial_no")).trimmed(),
                                      ctx.body(QStringLiteral("tr_acdt")).trimmed());
    KvRowWriter rows(ctx.answer, kFlowViewFields);
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT f.seq AS order_no, f.step, f.user_no, COALESCE(u.user_name, '') AS user_name,"
                       " f.op_time, f.stat, COALESCE(d.text, '') AS stat_name, f.message FROM flow_log f"
                       " LEFT JOIN users u ON u.user_no = f.user_no"
                       " LEFT JOIN dict_items d ON d.dict_no = '13' AND d.code = f.stat"
                       " WHERE f.serial_no = ? AND f.tr_acdt = ? ORDER BY f.seq"),
        {tx.serialNo, tx.trAcdt});
    const KvColumns cols(q);
    QList<int> columnOf;
    for (const QString &field : kFlowViewFields)
        columnOf << cols.at(field);
    while (q.next()) {
        QStringList values;
        for (int column : std::as_const(columnOf))
            values << q.value(column).toString();
        rows.add(values);
    }
}

void KvFlow::inbox(KvTradeContext &ctx)
{
    const KvUser &user = *ctx.user;
    KvRowWriter rows(ctx.answer, inboxFields());
    if (user.hasRole(QStringLiteral("checker")))
        addInboxRows(ctx, rows, QStringLiteral("t.stat = '0' AND t.corp_code = ? AND t.maker_no <> ?"),
                     {user.corpCode, user.userNo}, [](const QString &) { return QStringList{"check"}; });
    if (user.hasRole(QStringLiteral("approver")))
        addInboxRows(ctx, rows,
                     QStringLiteral("t.stat = '1' AND t.corp_code = ? AND t.maker_no <> ? AND t.checker_no <> ?"),
                     {user.corpCode, user.userNo, user.userNo}, [](const QString &) { return QStringList{"approve"}; });
    // What the groups of trades offer beside the flow's steps, such as a teller's landing tasks.
    for (const KvInboxSource &source : ctx.shared.registry.inboxSources()) {
        if (const std::optional<KvInboxWork> work = source(ctx))
            addInboxRows(
                ctx, rows, work->where, work->values, [&work](const QString &) { return QStringList{work->action}; },
                {}, work->funcCode);
    }
    addInboxRows(
        ctx, rows, QStringLiteral("t.maker_no = ? AND t.stat IN ('0', '3', '4')"), {user.userNo},
        [](const QString &stat) {
            return stat == KvStat::WaitCheck ? QStringList{"change", "undo"} : QStringList{"send", "change", "undo"};
        });
    // Ended (a payment refused or timed out at its landing organisation, or withdrawn), or gone
    // on beyond the company (a payment waiting at its landing organisation).
    addInboxRows(
        ctx, rows,
        QStringLiteral("(t.maker_no = ? OR t.checker_no = ? OR t.approver_no = ?)"
                       " AND t.stat IN ('2', '5', '6', '7', '8', '9', 'A')"),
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
                                       {tx.stat})
                                 .toString();
    const QString corpName =
        db.scalar(QStringLiteral("SELECT corp_name FROM companies WHERE corp_code = ?"), {tx.corpCode}).toString();
    const QString makerName = db.scalar(QStringLiteral("SELECT user_name FROM users WHERE user_no = ?"), {tx.makerNo})
                                  .toString();
    const QList<QPair<QString, QString>> fields = {
        {"serial_no", tx.serialNo}, {"tr_acdt", tx.trAcdt},   {"tr_time", tx.trTime},
        {"flow_no", tx.flowNo},     {"order_no", tx.orderNo}, {"sub_order_no", tx.subOrderNo},
        {"tr_code", tx.trCode},     {"tr_name", trName},      {"stat", tx.stat},
        {"stat_name", statName},    {"req_no", tx.reqNo},     {"corp_code", tx.corpCode},
        {"corp_name", corpName},    {"maker_no", tx.makerNo}, {"maker_name", makerName}};
    for (const auto &field : fields)
        ctx.setBody(field.first, field.second);
    // The request as stored, as it takes effect: what the flow's steps compare the screen
    // they restore with.
    KvRowWriter rows(ctx.answer, {QStringLiteral("name"), QStringLiteral("value")});
    for (const auto &field : storedFields(db, tx.serialNo, tx.trAcdt))
        rows.add({field.first, field.second});
}
