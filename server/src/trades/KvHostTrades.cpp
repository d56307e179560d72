#include "flow/KvFlow.h"
#include "KvHostContract.h"
#include "KvProtocol.h"
#include "storage/KvColumns.h"
#include "storage/KvFileStore.h"
#include "storage/KvLoginThrottle.h"
#include "storage/KvPasswords.h"
#include "KvTrades.h"
#include "wire/KvRowWriter.h"

#include <QSqlQuery>

// The client's own trades: demo users, log-in, configuration lists, file download, and the
// flow's steps, view and inbox.
namespace {

// Rows of the answer fields `fields`, each the statement's column of that name.
void addQueryRows(KvTradeContext &ctx, const QStringList &fields, const QString &sql, const QVariantList &values = {})
{
    KvRowWriter rows(ctx.answer, fields);
    QSqlQuery q = ctx.db().exec(sql, values);
    const KvColumns cols(q);
    QList<int> columns;
    for (const QString &field : fields)
        columns << cols.at(field);
    while (q.next()) {
        QStringList row;
        for (int column : std::as_const(columns))
            row << q.value(column).toString();
        rows.add(row);
    }
}

QString roleText(const QString &role)
{
    if (role == QLatin1String("maker"))
        return QStringLiteral("录入");
    if (role == QLatin1String("checker"))
        return QStringLiteral("复核");
    if (role == QLatin1String("approver"))
        return QStringLiteral("审批");
    if (role == QLatin1String("teller"))
        return QStringLiteral("柜员");
    return role;
}

QStringList rolesOf(KvDb &db, const QString &userNo)
{
    QStringList roles;
    QSqlQuery q = db.exec(QStringLiteral("SELECT role FROM user_roles WHERE user_no = ? ORDER BY role"), {userNo});
    const KvColumns cols(q);
    while (q.next())
        roles << cols.text(q, "role");
    return roles;
}

void demoUsers(KvTradeContext &ctx)
{
    // Anyone may ask, before logging in: a list of who may log in is for a demonstration only.
    if (ctx.config(QStringLiteral("demo_data")) != QLatin1String("1"))
        kvFail(KvRet::Denied, QStringLiteral("演示用户列表只在演示数据库中提供"));
    namespace U = KvHostContract::DemoUser;
    KvRowWriter rows(ctx.answer, {U::UserNo, U::UserName, U::RoleDesc});
    const QString platform = ctx.platformCorp();
    QSqlQuery q = ctx.db().exec(
        QStringLiteral("SELECT u.user_no, u.user_name, u.corp_code, c.corp_name, o.org_name FROM users u"
                       " JOIN companies c ON c.corp_code = u.corp_code"
                       " JOIN organisations o ON o.org_code = u.org_code"
                       " WHERE u.is_demo = 1 ORDER BY u.user_no"));
    const KvColumns cols(q);
    QList<QStringList> users;
    while (q.next())
        users.append({cols.text(q, "user_no"), cols.text(q, "user_name"), cols.text(q, "corp_code"),
                      cols.text(q, "corp_name"), cols.text(q, "org_name")});
    for (const QStringList &u : users) {
        QStringList roles;
        for (const QString &role : rolesOf(ctx.db(), u.at(0)))
            roles << roleText(role);
        const QString where = u.at(2) == platform ? QStringLiteral("银行 %1").arg(u.at(4)) : u.at(3);
        rows.add({u.at(0), u.at(1), QStringLiteral("%1 %2").arg(where, roles.join(QLatin1Char('/')))});
    }
}

void logIn(KvTradeContext &ctx)
{
    namespace L = KvHostContract::LogIn;
    const QString userNo = ctx.body(L::UserNo).trimmed();
    const QString password = ctx.body(L::Password);
    // One message for an unknown user and a wrong password, so the answer tells nobody which
    // user numbers exist.
    const QString refusal = QStringLiteral("用户号或密码错误");
    // Repeated failures are refused before any password work, so guessing costs the guesser
    // time and the server nothing. Unknown user numbers are counted alike.
    KvLoginThrottle throttle(ctx.db(), ctx.shared.options.login, ctx.now);
    const KvLoginVerdict verdict = throttle.check(userNo, ctx.caller.address);
    if (!verdict.allowed)
        kvFail(KvRet::Login, QStringLiteral("登录失败次数过多，请稍后再试"),
               QStringLiteral("%1秒后可再试").arg(verdict.retryAfterSecs));
    KvUser user;
    KvPasswordHash stored;
    bool known = false;
    {
        QSqlQuery q = ctx.db().exec(
            QStringLiteral("SELECT u.user_no, u.user_name, u.corp_code, c.corp_name, u.org_code, o.org_name,"
                           " u.pwd_salt, u.pwd_hash, u.pwd_rounds FROM users u"
                           " JOIN companies c ON c.corp_code = u.corp_code"
                           " JOIN organisations o ON o.org_code = u.org_code WHERE u.user_no = ?"),
            {userNo});
        const KvColumns cols(q);
        // Read and let go before any write: a statement left open would keep an old view of
        // the database that another server's writes make stale.
        known = q.next();
        if (known) {
            user = KvUser::fromRow(q, cols);
            stored = {cols.text(q, "pwd_salt"), cols.text(q, "pwd_hash"), cols.integer(q, "pwd_rounds")};
        }
    }
    if (!known)
        KvPasswords::dummyVerify(password, KvPasswords::roundsFor(ctx.shared.options.passwordIterations));
    if (!known || !KvPasswords::verify(password, stored)) {
        throttle.failed(userNo, ctx.caller.address);
        kvFail(KvRet::Login, refusal);
    }
    throttle.succeeded(userNo, ctx.caller.address);

    user.roles = rolesOf(ctx.db(), user.userNo);
    ctx.setHead(KvHostContract::Session, KvSessions::open(ctx.db(), user, ctx.sessionLimits(), ctx.now));

    const QList<QPair<QString, QString>> fields = {
        {L::UserNo, user.userNo},
        {L::UserName, user.userName},
        {L::CorpCode, user.corpCode},
        {L::CorpName, user.corpName},
        {L::OrgCode, user.orgCode},
        {L::OrgName, user.orgName},
        {L::AccDate, ctx.accountingDate()},
        {L::PlatformCorpCode, ctx.platformCorp()},
        {L::AbortSwitch, ctx.config(QStringLiteral("abort_switch"), QStringLiteral("0"))},
        {L::AuditComment1, ctx.config(QStringLiteral("audit_comment1"))},
        {L::AuditComment2, ctx.config(QStringLiteral("audit_comment2"))},
        {L::Roles, user.roles.join(QLatin1Char(','))},
    };
    for (const auto &field : fields)
        ctx.setBody(field.first, field.second);
}

void logOut(KvTradeContext &ctx)
{
    // The token the session was found by, so that exactly that session ends.
    KvSessions::close(ctx.db(), ctx.sessionToken);
}

void dictionaries(KvTradeContext &ctx)
{
    addQueryRows(ctx, {QStringLiteral("dict_no"), QStringLiteral("code"), QStringLiteral("text")},
                 QStringLiteral("SELECT dict_no, code, text FROM dict_items ORDER BY dict_no, seq"));
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

void trades(KvTradeContext &ctx)
{
    // Trade codes first, then the function codes of their flow steps that are not trade codes,
    // as the groups of trades declared them; each with the name the function list shows, its
    // flow action, whether this user may open it, and where it is opened from ("inbox" for a
    // step on a stored transaction, the function code of the screen that opens it, or empty
    // for the function list).
    const KvTradeRegistry &registry = ctx.shared.registry;
    KvRowWriter rows(ctx.answer,
                     {QStringLiteral("tr_code"), QStringLiteral("tr_name"), QStringLiteral("module_name"),
                      QStringLiteral("print_voucher"), QStringLiteral("func_name"), QStringLiteral("action"),
                      QStringLiteral("allowed"), QStringLiteral("opened_from")});
    const bool platform = ctx.isPlatform();
    for (const KvFuncListing &listed : registry.listing()) {
        const KvFuncCode &func = listed.func;
        const QString openedFrom = KvFlowTables::isTransactionStep(func.action) ? QStringLiteral("inbox")
                                                                                : func.openedFrom;
        rows.add({func.code, listed.trade->trName, listed.trade->moduleName, flag(func.printVoucher), listed.name,
                  func.action, flag(listed.mayOpen(ctx.user->roles, platform)), openedFrom});
    }
}

void organisations(KvTradeContext &ctx)
{
    addQueryRows(ctx, {QStringLiteral("org_code"), QStringLiteral("org_name")},
                 QStringLiteral("SELECT org_code, org_name FROM organisations ORDER BY org_code"));
}

void companies(KvTradeContext &ctx)
{
    const QStringList fields = {QStringLiteral("vlt_corp_no"), QStringLiteral("corp_cn_name"),
                                QStringLiteral("org_code"), QStringLiteral("org_name")};
    const QString select = QStringLiteral(
        "SELECT c.corp_code AS vlt_corp_no, c.corp_name AS corp_cn_name, c.org_code, o.org_name"
        " FROM companies c"
        " JOIN organisations o ON o.org_code = c.org_code WHERE ");
    if (ctx.isPlatform())
        addQueryRows(ctx, fields, select + QStringLiteral("c.corp_code <> ? ORDER BY c.corp_code"),
                     {ctx.platformCorp()});
    else
        addQueryRows(ctx, fields, select + QStringLiteral("c.corp_code = ?"), {ctx.user->corpCode});
}

void download(KvTradeContext &ctx)
{
    const QString path = ctx.body(QStringLiteral("path")).trimmed();
    QString corp, name;
    if (!KvFileStore::splitPath(path, corp, name))
        kvFail(KvRet::Invalid, QStringLiteral("文件路径不正确"), path.left(200));
    if (!ctx.maySee(corp))
        kvFail(KvRet::Denied, QStringLiteral("不能下载其他企业的文件"), path);
    // Files are kept per transaction; the name the client asks for leads to the one
    // transaction that has it.
    bool isForm = false;
    const std::optional<KvTxRecord> owner = KvFlow::fileOwner(ctx.db(), corp, name, isForm);
    QString why;
    if (!owner)
        kvFail(KvRet::NotFound, QStringLiteral("文件不存在"), path);
    // A file is read as its transaction is: a branch's decision, or a payment of a company of
    // another branch, is not another branch's to fetch.
    if (!ctx.maySeeTransaction(*owner))
        kvFail(KvRet::Denied, QStringLiteral("不能下载其他机构的交易文件"), path);
    QByteArray data;
    bool found = false;
    if (ctx.answerFile) {
        // A caller that streams gets the file open, not its bytes: files run to tens of megabytes.
        const QString stored = isForm ? ctx.files().formDataPath(*owner, &why) : ctx.files().dataFilePath(*owner, &why);
        found = !stored.isEmpty() && ctx.answerFile->open(stored, &why);
    } else {
        found = isForm ? ctx.files().readFormData(*owner, data, &why) : ctx.files().readDataFile(*owner, data, &why);
    }
    if (!found)
        kvFail(KvRet::NotFound, QStringLiteral("文件不存在"), path);
    ctx.answer.fileName = name;
    ctx.answer.fileData = data;
}

} // namespace

void kvRegisterHostTrades(KvTradeRegistry &registry)
{
    registry.serveWithoutSession(KvHostTrade::DemoUsers, demoUsers);
    registry.serveWithoutSession(KvHostTrade::LogIn, logIn);
    registry.serve(KvHostTrade::Dictionaries, dictionaries);
    registry.serve(KvHostTrade::Trades, trades);
    registry.serve(KvHostTrade::Organisations, organisations);
    registry.serve(KvHostTrade::Companies, companies);
    registry.serve(KvHostTrade::FileDownload, download);
    registry.serve(KvHostTrade::LogOut, logOut);
    registry.serve(KvHostTrade::FlowStep, KvFlow::step);
    registry.serve(KvHostTrade::FlowView, KvFlow::view);
    registry.serve(KvHostTrade::Inbox, KvFlow::inbox);
    registry.serve(KvHostTrade::Transaction, KvFlow::serialInfo);
}
