#pragma once

// The client's side of the server conversation: one transport, the logged-in user's session
// token, and the host state a log-in fills (gKvSysConfig, gKvSysParam, the dictionary store).
// No widgets here, so the log-in and the trades are tested without any window.

#include "KvClientExport.h"
#include "KvWire.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using KvFields = QList<QPair<QString, QString>>;

struct KVCLIENT_EXPORT KvDemoUser
{
    QString UserNo;
    QString UserName;
    QString RoleDesc;
};

class KVCLIENT_EXPORT KvClientSession
{
public:
    explicit KvClientSession(IKvTransport *transport);
    ~KvClientSession();

    // Sends one request. head/req_no is written when missing and head/session on every trade
    // but the two that come before a log-in. A transport or decoding failure comes back as
    // KvAnswer::failure with a Chinese text and the technical cause.
    KvAnswer call(const KvRequest &request);
    KvAnswer trade(const QString &trCode, const KvFields &body = {});

    // KvHostTrade::DemoUsers: the demo users offered by the log-in dialog.
    bool demoUsers(QList<KvDemoUser> &users, QString &text, QString &cause);

    // KvHostTrade::LogIn, then the Dictionaries and the Trades with their names. Fills gKvSysConfig,
    // gKvSysParam and the dictionary store. The password is only sent, never kept.
    bool login(const QString &userNo, const QString &password, QString &text, QString &cause);
    // KvHostTrade::LogOut when logged in; forgets the session and clears the host state.
    void logout();

    bool loggedIn() const { return !m_session.isEmpty(); }
    QString userNo() const { return m_userNo; }
    QString userName() const { return m_userName; }
    QStringList roles() const { return m_roles; }
    QString sessionToken() const { return m_session; }
    // Function code -> trade name from KvHostTrade::Trades (the main window's labels).
    QString tradeName(const QString &code) const;

private:
    bool loadDictionaries(QString &text, QString &cause);

    IKvTransport *m_transport;
    QString m_session;
    QString m_userNo;
    QString m_userName;
    QStringList m_roles;
    QList<QPair<QString, QString>> m_tradeNames;
};
