#pragma once

#include "KvClientExport.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class KvClientSession;

// Log-in: pick one of the server's users, type (or keep) the password, log in. A failed
// log-in stays in the dialog with the server's message; the password is never shown in clear.
// When the server cannot be reached the dialog says so and asks again every few seconds, so
// that the users are listed as soon as the server is back.
class KVCLIENT_EXPORT KvLoginDialog final : public QDialog
{
    Q_OBJECT
public:
    KvLoginDialog(KvClientSession &session, const QString &presetUser, const QString &password,
                  QWidget *parent = nullptr);
    // False with the message shown in the dialog when the user list cannot be read; it is then
    // read again every retryInterval() until it can.
    bool loadUsers();
    int retryInterval() const;
    void setRetryInterval(int ms);
    int userCount() const;
    QString message() const;

private:
    void tryLogin();

    KvClientSession &m_session;
    QComboBox *m_user;
    QLineEdit *m_password;
    QLabel *m_message;
    QTimer *m_retry;
    QString m_preset;
};

// After the server ended the session (a restart, an idle limit): the same user types the
// password again and carries on; the open screens stay as they are.
class KVCLIENT_EXPORT KvReloginDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit KvReloginDialog(KvClientSession &session, QWidget *parent = nullptr);

private:
    void tryRenew();

    KvClientSession &m_session;
    QLineEdit *m_password;
    QLabel *m_message;
};
