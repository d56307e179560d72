/*
 * Wraps a transport in a request/answer session with the server. requestOf builds a head-and-body
 * request, and send stamps it with a request number and the session token, encodes it, exchanges
 * it and decodes the answer. call adds one renewal-and-retry when the server reports that the
 * session has ended. login stores the token and the user, fills the global config and parameters,
 * then loads the dictionaries and the function table that function() and tradeName() read. logout
 * and clearHostState undo all of that, so the token, the user fields, the function table and the
 * globals are set together and cleared together.
 */
#include "KvClientSession.h"

#include "KvHostContract.h"
#include "KvDictionary.h"
#include "KvFiles.h"
#include "KvProtocol.h"
#include "KvTypes.h"

#include <QHash>
#include <QScopeGuard>

namespace {

// Returns true when the answer failed and fills text and cause; a fixed message stands in when the
// server gives no error text.
bool failed(const KvAnswer &answer, QString &text, QString &cause)
{
    if (answer.ok())
        return false;
    text = answer.errorText().isEmpty() ? QStringLiteral("交易提交失败！") : answer.errorText();
    cause = answer.errorCause();
    return true;
}

// Resets the global config, the parameters and the dictionaries; login calls it before filling
// them, and logout calls it at the end.
void clearHostState()
{
    gKvSysConfig = TKvSysConfig();
    gKvSysParam = TKvSysParam();
    KvDictionary::clear();
}
} // namespace

KvClientSession::KvClientSession(IKvTransport *transport) : m_transport(transport) { }

KvClientSession::~KvClientSession() = default;

KvAnswer KvClientSession::call(const KvRequest &request)
{
    const QString trCode = request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code"));
    KvAnswer answer = send(request);
    // Retry needs all of these: a session-ended return code, no renewal already running (renewal
    // may itself call through here), a callback, an existing token, a trade that needs a session,
    // and a trade other than LogOut. The retry is made once, and its answer is returned whether or
    // not it succeeds.
    const bool ended = !answer.ok()
        && answer.doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_code")) == KvRetCode::Session;
    // The session check comes before any trade runs, so the request may go again as it was.
    if (ended && !m_renewing && sessionLost && !m_session.isEmpty() && !KvHostTrade::withoutSession(trCode)
        && trCode != KvHostTrade::LogOut) {
        m_renewing = true;
        const bool renewed = sessionLost();
        m_renewing = false;
        if (renewed)
            answer = send(request);
    }
    return answer;
}

KvAnswer KvClientSession::send(const KvRequest &request)
{
    ++m_pending;
    // The guard decrements m_pending on every return path, failures included.
    const auto done = qScopeGuard([this]() { --m_pending; });
    // The caller's request is copied and left unchanged. A retry therefore gets the renewed token
    // and, if it had no req_no, a fresh request number.
    KvRequest sent = request;
    const QString trCode = sent.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code"));
    if (sent.doc.GetChildNodeText(KvSection::Head, QStringLiteral("req_no")).isEmpty())
        sent.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"), KvFiles::newRequestNumber());
    if (!KvHostTrade::withoutSession(trCode) && !m_session.isEmpty())
        sent.doc.UpdateChildNodeText(KvSection::Head, QLatin1String(KvHostContract::Session), m_session);

    // Every failure becomes a failure answer with a user text and a technical cause, so callers
    // only test ok().
    if (!m_transport)
        return KvAnswer::failure(QStringLiteral("未连接服务器"), QStringLiteral("no transport"));
    QByteArray bytes;
    QString error;
    if (!m_transport->exchange(KvWire::encodeRequest(sent), bytes, error))
        return KvAnswer::failure(QStringLiteral("与服务器通讯失败"), error);
    KvAnswer answer;
    if (!KvWire::decodeAnswer(bytes, answer, &error))
        return KvAnswer::failure(QStringLiteral("服务器应答报文格式错误"), error);
    return answer;
}

// Body fields are appended in the order given.
KvRequest KvClientSession::requestOf(const QString &trCode, const KvFields &body)
{
    KvRequest request;
    request.doc.AddSection(KvSection::Head);
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
    request.doc.AddSection(KvSection::Body);
    for (const auto &field : body)
        request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
    return request;
}

KvAnswer KvClientSession::trade(const QString &trCode, const KvFields &body)
{
    return call(requestOf(trCode, body));
}

KvAnswer KvClientSession::tradeWithoutRenewal(const QString &trCode, const KvFields &body)
{
    // Uses send directly, so no renewal and retry happens.
    return send(requestOf(trCode, body));
}

bool KvClientSession::demoUsers(QList<KvDemoUser> &users, QString &text, QString &cause)
{
    users.clear();
    const KvAnswer answer = trade(KvHostTrade::DemoUsers);
    if (failed(answer, text, cause))
        return false;
    // Record rows are 1-based.
    for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
        namespace U = KvHostContract::DemoUser;
        users.append({answer.rows.GetFieldValue(QLatin1String(U::UserNo), row),
                      answer.rows.GetFieldValue(QLatin1String(U::UserName), row),
                      answer.rows.GetFieldValue(QLatin1String(U::RoleDesc), row)});
    }
    return true;
}

bool KvClientSession::login(const QString &userNo, const QString &password, QString &text, QString &cause)
{
    // An existing session is logged out first, which also clears the globals.
    if (loggedIn())
        logout();
    const KvAnswer answer = trade(
        KvHostTrade::LogIn, {{KvHostContract::LogIn::UserNo, userNo}, {KvHostContract::LogIn::Password, password}});
    if (failed(answer, text, cause))
        return false;
    const QString session = answer.doc.GetChildNodeText(KvSection::Head, QLatin1String(KvHostContract::Session));
    if (session.isEmpty()) {
        text = QStringLiteral("登录失败");
        cause = QStringLiteral("服务器没有返回会话号");
        return false;
    }
    m_session = session;
    auto field = [&answer](const char *name) {
        return answer.doc.GetChildNodeText(KvSection::Body, QString::fromLatin1(name));
    };
    m_userNo = field(KvHostContract::LogIn::UserNo);
    m_userName = field(KvHostContract::LogIn::UserName);
    // Example: "a, b,,c" gives "a", "b", "c": empty parts are skipped and the rest are trimmed.
    m_roles = field(KvHostContract::LogIn::Roles).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &role : m_roles)
        role = role.trimmed();

    clearHostState();
    gKvSysConfig.UserCode = m_userNo;
    gKvSysConfig.UserName = m_userName;
    gKvSysConfig.CorpCode = field(KvHostContract::LogIn::CorpCode);
    gKvSysConfig.CorpName = field(KvHostContract::LogIn::CorpName);
    gKvSysConfig.OrganCode = field(KvHostContract::LogIn::OrgCode);
    gKvSysConfig.OrganName = field(KvHostContract::LogIn::OrgName);
    // The accounting date is read as yyyyMMdd; any other form gives a null QDate. AbortSwitch is 1
    // only for "1".
    gKvSysConfig.AccountDate = QDate::fromString(field(KvHostContract::LogIn::AccDate), QStringLiteral("yyyyMMdd"));
    gKvSysParam.PlatformCorpCode = field(KvHostContract::LogIn::PlatformCorpCode);
    gKvSysParam.AbortSwitch = field(KvHostContract::LogIn::AbortSwitch) == QLatin1String("1") ? 1 : 0;
    gKvSysParam.DefaultAuditComment1 = field(KvHostContract::LogIn::AuditComment1);
    gKvSysParam.DefaultAuditComment2 = field(KvHostContract::LogIn::AuditComment2);

    if (!loadDictionaries(text, cause)) {
        // A dictionary failure logs out again, so no half-filled state remains.
        logout();
        return false;
    }
    return true;
}

bool KvClientSession::loadDictionaries(QString &text, QString &cause)
{
    const KvAnswer dicts = trade(KvHostTrade::Dictionaries);
    if (failed(dicts, text, cause)) {
        text = QStringLiteral("加载数据字典出错：") + text;
        return false;
    }
    // Rows arrive dictionary by dictionary in display order; keep that order per dictionary.
    QStringList order;
    // QHash keeps no order, so order records each dictionary's first appearance. Example: rows A,
    // B, A give order A, B, with both A rows under A.
    QHash<QString, KvDictionary::Items> items;
    for (int row = 1; row <= dicts.rows.RecordCount(); ++row) {
        const QString dictNo = dicts.rows.GetFieldValue(QStringLiteral("dict_no"), row);
        if (!items.contains(dictNo))
            order << dictNo;
        items[dictNo].append({dicts.rows.GetFieldValue(QStringLiteral("code"), row),
                              dicts.rows.GetFieldValue(QStringLiteral("text"), row)});
    }
    for (const QString &dictNo : std::as_const(order))
        KvDictionary::setCodes(dictNo, items.value(dictNo));

    const KvAnswer trades = trade(KvHostTrade::Trades);
    if (failed(trades, text, cause)) {
        text = QStringLiteral("加载交易信息出错：") + text;
        return false;
    }
    QStringList voucherCodes, refusedCodes;
    m_tradeNames.clear();
    m_functions.clear();
    // Rights are known only when the answer has an allowed column; without it, every function is
    // allowed.
    m_rightsKnown = trades.rows.HasField(QStringLiteral("allowed"));
    for (int row = 1; row <= trades.rows.RecordCount(); ++row) {
        auto value = [&](const char *name) { return trades.rows.GetFieldValue(QString::fromLatin1(name), row); };
        const QString code = value("tr_code");
        const QString trName = value("tr_name");
        QString module = value("module_name");
        // The module name falls back to the trade name, the shown trade name falls back to the
        // module name, and the function name falls back to that shown name.
        if (module.isEmpty())
            module = trName;
        KvDictionary::setModuleName(code, module);
        m_tradeNames.append({code, trName.isEmpty() ? module : trName});
        if (value("print_voucher") == QLatin1String("1"))
            voucherCodes << code;
        KvFunctionInfo function;
        function.Code = code;
        function.Name = value("func_name").isEmpty() ? m_tradeNames.last().second : value("func_name");
        function.ModuleName = module;
        function.Action = value("action");
        function.OpenedFrom = value("opened_from");
        function.Allowed = !m_rightsKnown || value("allowed") == QLatin1String("1");
        if (!function.Allowed)
            refusedCodes << code;
        m_functions.insert(code, function);
    }
    KvDictionary::setVoucherFunctions(voucherCodes);
    KvDictionary::setRefusedFunctions(refusedCodes);
    return true;
}

bool KvClientSession::renew(const QString &password, QString &text, QString &cause)
{
    if (m_userNo.isEmpty()) {
        text = QStringLiteral("尚未登录");
        return false;
    }
    // Uses send, not trade, so a failed renewal cannot start another renewal. Only the token
    // changes; the user, dictionaries and functions stay.
    const KvAnswer answer = send(requestOf(
        KvHostTrade::LogIn, {{KvHostContract::LogIn::UserNo, m_userNo}, {KvHostContract::LogIn::Password, password}}));
    if (failed(answer, text, cause))
        return false;
    const QString session = answer.doc.GetChildNodeText(KvSection::Head, QLatin1String(KvHostContract::Session));
    if (session.isEmpty()) {
        text = QStringLiteral("登录失败");
        cause = QStringLiteral("服务器没有返回会话号");
        return false;
    }
    m_session = session;
    return true;
}

const KvFunctionInfo *KvClientSession::function(const QString &code) const
{
    const auto it = m_functions.constFind(code);
    // The pointer points into m_functions and is invalidated when loadDictionaries or logout
    // clears the map.
    return it == m_functions.constEnd() ? nullptr : &*it;
}

void KvClientSession::logout()
{
    if (!m_session.isEmpty())
        trade(KvHostTrade::LogOut); // the session ends on the server; failure changes nothing here
    m_session.clear();
    m_userNo.clear();
    m_userName.clear();
    m_roles.clear();
    m_tradeNames.clear();
    m_functions.clear();
    m_rightsKnown = false;
    clearHostState();
}

QString KvClientSession::tradeName(const QString &code) const
{
    // Linear search returning the first match, or an empty string for an unknown code.
    for (const auto &entry : m_tradeNames) {
        if (entry.first == code)
            return entry.second;
    }
    return QString();
}
