#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class KvClientSession;

// Log-in: pick one of the server's users, type (or keep) the password, log in. A failed
// log-in stays in the dialog with the server's message; the password is never shown in clear.
class KvLoginDialog final : public QDialog
{
    Q_OBJECT
public:
    KvLoginDialog(KvClientSession &session, const QString &presetUser, const QString &password,
                  QWidget *parent = nullptr);
    // False with the message shown in the dialog when the user list cannot be read.
    bool loadUsers();

private:
    void tryLogin();

    KvClientSession &m_session;
    QComboBox *m_user;
    QLineEdit *m_password;
    QLabel *m_message;
    QString m_preset;
};
