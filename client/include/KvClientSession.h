#pragma once

// The client's side of the server conversation: one transport, the logged-in user's session
// token, and the host state a log-in fills (gKvSysConfig, gKvSysParam, the dictionary store).
// No widgets here, so the log-in and the trades are tested without any window.

#include "KvClientExport.h"
#include "KvWire.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

using KvFields = QList<QPair<QString, QString>>;

struct KVCLIENT_EXPORT KvDemoUser
{
    QString UserNo;
    QString UserName;
    QString RoleDesc;
};

// A function code as the server lists it for the logged-in user (KvHostTrade::Trades).
struct KVCLIENT_EXPORT KvFunctionInfo
{
    QString Code;
    QString Name; // by its step: "对外支付落地限额设置 - 复核"
    QString ModuleName;
    QString Action;      // the flow action: submit, check, approve, change, undo, send, view, query
    QString OpenedFrom;  // "inbox", the code of the screen that opens it, or empty: the list
    bool Allowed = true; // the user's roles open it
};

class KVCLIENT_EXPORT KvClientSession
{
public:
    explicit KvClientSession(IKvTransport *transport);
    ~KvClientSession();

    // Sends one request. head/req_no is written when missing and head/session on every trade
    // but the two that come before a log-in. A transport or decoding failure comes back as
    // KvAnswer::failure with a Chinese text and the technical cause. When the server says the
    // session has ended (a restart, an idle limit), `sessionLost` is asked to renew it; once
    // it has, the request goes again with the new session, so that the user's open work
    // carries on.
    KvAnswer call(const KvRequest &request);
    KvAnswer trade(const QString &trCode, const KvFields &body = {});
    // The same, but an ended session is answered as it is, not renewed: for what the client
    // asks by itself, which must not put a log-in dialog in front of the user.
    KvAnswer tradeWithoutRenewal(const QString &trCode, const KvFields &body = {});
    // Whether a request is on its way (a transport may wait for the answer in an event loop,
    // where timers still run) or the session is being renewed: a second one must not start then.
    bool busy() const { return m_pending > 0 || m_renewing; }
    // What the transport asks while an exchange runs whether its answer is still wanted (see
    // IKvTransport::stillWanted); empty while nothing may be cancelled.
    void setStillWanted(const std::function<bool()> &stillWanted)
    {
        if (m_transport)
            m_transport->stillWanted = stillWanted;
    }

    // KvHostTrade::DemoUsers: the demo users offered by the log-in dialog.
    bool demoUsers(QList<KvDemoUser> &users, QString &text, QString &cause);

    // KvHostTrade::LogIn, then the Dictionaries and the Trades with their names. Fills gKvSysConfig,
    // gKvSysParam and the dictionary store. The password is only sent, never kept.
    bool login(const QString &userNo, const QString &password, QString &text, QString &cause);
    // KvHostTrade::LogOut when logged in; forgets the session and clears the host state.
    void logout();
    // Logs the same user in again after the session ended, keeping everything the log-in
    // filled (configuration, dictionaries, function list): only the session changes.
    bool renew(const QString &password, QString &text, QString &cause);
    // Asked when a trade finds the session ended; true once renew() succeeded. Unset: the
    // answer "会话无效，请重新登录" is returned as it is.
    std::function<bool()> sessionLost;

    bool loggedIn() const { return !m_session.isEmpty(); }
    QString userNo() const { return m_userNo; }
    QString userName() const { return m_userName; }
    QStringList roles() const { return m_roles; }
    QString sessionToken() const { return m_session; }
    // Function code -> trade name from KvHostTrade::Trades (the main window's labels).
    QString tradeName(const QString &code) const;
    // The function code as the server listed it, null when it did not.
    const KvFunctionInfo *function(const QString &code) const;
    // Whether the server said which codes the user may open (a server without that says
    // nothing; every code is offered then and the trades decide).
    bool rightsKnown() const { return m_rightsKnown; }

private:
    bool loadDictionaries(QString &text, QString &cause);
    KvAnswer send(const KvRequest &request);
    static KvRequest requestOf(const QString &trCode, const KvFields &body);

    IKvTransport *m_transport;
    QString m_session;
    QString m_userNo;
    QString m_userName;
    QStringList m_roles;
    QList<QPair<QString, QString>> m_tradeNames;
    QHash<QString, KvFunctionInfo> m_functions;
    bool m_rightsKnown = false;
    bool m_renewing = false;
    int m_pending = 0;
};
