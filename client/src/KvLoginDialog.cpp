/*
 * Two modal log-in windows over one KvClientSession. KvLoginDialog has the user pick someone from
 * a list the session supplies and then calls login; KvReloginDialog asks only for the password of
 * the session's current user and calls renew. Both accept only when the session call succeeds. On
 * failure they stay open, show the text and its cause in the red line, and select the password for
 * retyping. The constructor leaves the user list empty: loadUsers fills it and, while the list
 * cannot be read, keeps retrying on a single-shot timer.
 */
#include "KvLoginDialog.h"

#include "KvClientSession.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The password field and the red message line both log-in windows show.
QLineEdit *passwordEdit(const QString &password, QWidget *parent)
{
    // The given password is filled in already; password echo mode hides its characters.
    auto *edit = new QLineEdit(password, parent);
    edit->setObjectName(QStringLiteral("edtPassword"));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *messageLine(QWidget *parent)
{
    auto *message = new QLabel(parent);
    message->setStyleSheet(QStringLiteral("color: #b00000"));
    message->setWordWrap(true);
    return message;
}

} // namespace

// m_preset holds the user number to select once the list has been loaded.
KvLoginDialog::KvLoginDialog(KvClientSession &session, const QString &presetUser, const QString &password,
                             QWidget *parent)
    : QDialog(parent), m_session(session), m_preset(presetUser)
{
    setWindowTitle(QStringLiteral("登录 - 落地审批管理"));
    setObjectName(QStringLiteral("KvLoginDialog"));
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("cbbUser"));
    m_user->setMinimumWidth(320);
    m_password = passwordEdit(password, this);
    m_message = messageLine(this);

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

    // The timer is single-shot and only a failing loadUsers starts it, so retries repeat every
    // interval (3000 ms unless changed) until a load succeeds, and then stop.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(3000);
    connect(m_retry, &QTimer::timeout, this, &KvLoginDialog::loadUsers);
}

int KvLoginDialog::retryInterval() const
{
    return m_retry->interval();
}

void KvLoginDialog::setRetryInterval(int ms)
{
    m_retry->setInterval(ms);
}

int KvLoginDialog::userCount() const
{
    return m_user->count();
}

QString KvLoginDialog::message() const
{
    return m_message->text();
}

bool KvLoginDialog::loadUsers()
{
    QList<KvDemoUser> users;
    QString text, cause;
    if (!m_session.demoUsers(users, text, cause)) {
        m_message->setText(
            QStringLiteral("无法读取用户列表：%1（%2）\n服务器恢复后将自动列出用户（每 %3 秒重试一次）。")
                .arg(text, cause)
                .arg(std::max(1, m_retry->interval() / 1000)));
        m_retry->start();
        return false;
    }
    m_retry->stop();
    m_message->clear();
    // On a reload, the user already selected replaces the preset, so the choice survives the list
    // being rebuilt.
    const QString chosen = m_user->currentData().toString();
    if (!chosen.isEmpty())
        m_preset = chosen;
    m_user->clear();
    for (const KvDemoUser &user : users) {
        // The visible text shows number, name and role; the item data holds only UserNo, which
        // tryLogin passes to login.
        m_user->addItem(QStringLiteral("%1 %2  —  %3").arg(user.UserNo, user.UserName, user.RoleDesc), user.UserNo);
    }
    // findData returns -1 when the preset user is not in the new list; the combo then keeps
    // whatever item it selected while being filled.
    const int preset = m_user->findData(m_preset);
    if (preset >= 0)
        m_user->setCurrentIndex(preset);
    return true;
}

void KvLoginDialog::tryLogin()
{
    const QString user = m_user->currentData().toString();
    // An empty list, or no current item, gives empty data, so login is not attempted.
    if (user.isEmpty()) {
        m_message->setText(QStringLiteral("请选择用户"));
        return;
    }
    QString text, cause;
    // The dialog is disabled during the session call, so no second click or edit can start another
    // log-in while it waits.
    setEnabled(false);
    const bool ok = m_session.login(user, m_password->text(), text, cause);
    setEnabled(true);
    if (!ok) {
        // The cause is added in full-width parentheses only when it is non-empty: text "X" with
        // cause "Y" shows "X（Y）".
        m_message->setText(cause.isEmpty() ? text : text + QStringLiteral("（") + cause + QStringLiteral("）"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    accept();
}

KvReloginDialog::KvReloginDialog(KvClientSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("重新登录 - 落地审批管理"));
    setObjectName(QStringLiteral("KvReloginDialog"));
    auto *explanation = new QLabel(
        QStringLiteral("与服务器的会话已经结束（服务器可能已重启，或长时间没有操作）。\n"
                       "请重新输入密码：登录后将继续刚才的操作，已打开的界面和录入的数据保持不变。"),
        this);
    explanation->setWordWrap(true);
    // The user is a label, not a choice: renew works only for the session's current user.
    auto *user = new QLabel(QStringLiteral("%1 %2").arg(session.userNo(), session.userName()), this);
    user->setObjectName(QStringLiteral("lblUser"));
    m_password = passwordEdit(QString(), this);
    m_message = messageLine(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户："), user);
    form->addRow(QStringLiteral("密码(&P)："), m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("重新登录"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KvReloginDialog::tryRenew);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // The width is fixed at 460, and the height comes from sizeHint so the wrapped explanation
    // fits.
    resize(460, sizeHint().height());
    m_password->setFocus();
}

void KvReloginDialog::tryRenew()
{
    QString text, cause;
    setEnabled(false);
    // Only the password is passed; the user is whoever the session is already logged in as.
    const bool ok = m_session.renew(m_password->text(), text, cause);
    setEnabled(true);
    if (!ok) {
        m_message->setText(cause.isEmpty() ? text : text + QStringLiteral("（") + cause + QStringLiteral("）"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    accept();
}
