#include "KvLoginDialog.h"

#include "KvClientSession.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

KvLoginDialog::KvLoginDialog(KvClientSession &session, const QString &presetUser,
                             const QString &password, QWidget *parent)
    : QDialog(parent), m_session(session), m_preset(presetUser)
{
    setWindowTitle(QStringLiteral("登录 - 落地审批管理"));
    setObjectName(QStringLiteral("KvLoginDialog"));
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("cbbUser"));
    m_user->setMinimumWidth(320);
    m_password = new QLineEdit(password, this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));
    m_message->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户(&U)："), m_user);
    form->addRow(QStringLiteral("密码(&P)："), m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("登录"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("退出"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KvLoginDialog::tryLogin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    m_user->setFocus();
}

bool KvLoginDialog::loadUsers()
{
    QList<KvDemoUser> users;
    QString text, cause;
    if (!m_session.demoUsers(users, text, cause)) {
        m_message->setText(QStringLiteral("无法读取用户列表：") + text + QStringLiteral("（") + cause + QStringLiteral("）"));
        return false;
    }
    m_user->clear();
    for (const KvDemoUser &user : users) {
        m_user->addItem(QStringLiteral("%1 %2  —  %3").arg(user.UserNo, user.UserName, user.RoleDesc),
                        user.UserNo);
    }
    const int preset = m_user->findData(m_preset);
    if (preset >= 0)
        m_user->setCurrentIndex(preset);
    return true;
}

void KvLoginDialog::tryLogin()
{
    const QString user = m_user->currentData().toString();
    if (user.isEmpty()) {
        m_message->setText(QStringLiteral("请选择用户"));
        return;
    }
    QString text, cause;
    setEnabled(false);
    const bool ok = m_session.login(user, m_password->text(), text, cause);
    setEnabled(true);
    if (!ok) {
        m_message->setText(cause.isEmpty() ? text : text + QStringLiteral("（") + cause + QStringLiteral("）"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    accept();
}
