// What a bank user meets every day around the screens: which functions open, the close
// question's safe default, help pages and hint strips, Qt's own texts, and a log-in window that
// waits for the server.
#include "KvClientTestSupport.h"

#include "KvClientApp.h"
#include "KvLoginDialog.h"
#include "KvWire.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

TEST_F(ClientTest, AFunctionTheUserCannotOpenHereSaysWhyAndOpensNothing)
{
    struct Case
    {
        const char *user, *code, *says;
    };
    const Case cases[] = {
        {"P001", "542109", "您的角色不能使用"}, // a maker does not check
        {"P002", "542109", "待办交易"},         // the checker's step comes with its transaction
        {"T101", "1003251", "100325"},          // the processing screen opens from the bank list
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        login(QString::fromLatin1(c.user));
        EXPECT_EQ(services->openFunction(QString::fromLatin1(c.code)), -1);
        EXPECT_TRUE(services->dockedScreens().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts.first().text.contains(QString::fromUtf8(c.says))) << prompts.first().text;
        EXPECT_TRUE(errors().isEmpty()) << "not a failure: " << errors().join(QLatin1Char('\n'));
    }
}

TEST_F(ClientTest, EnterOnTheCloseQuestionKeepsTheScreenOpen)
{
    services->promptHook = nullptr; // the real message box
    QString defaultButton;
    QTimer::singleShot(0, [&defaultButton] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_EQ(services->messageQuestionEx(QStringLiteral("数据已经改变，是否提交？"), 0), KV_ID_CANCEL);
    EXPECT_EQ(defaultButton, QStringLiteral("取消"));
}

TEST_F(ClientTest, EveryScreenHasAHelpPageWhoseSummaryFillsTheHintStrip)
{
    for (const char *keyword :
         {"PayFallLimitSet", "PayFallLimitQuery", "FallAuditingRoleSet", "FallAuditingRoleSetEdit",
          "FallBankAuditingList", "FallBankAuditingEdit", "PaymentEdit"}) {
        SCOPED_TRACE(keyword);
        EXPECT_FALSE(services->helpSummary(QString::fromLatin1(keyword), 1).isEmpty());
    }
    // A step has its own summary where the page gives one.
    EXPECT_NE(services->helpSummary(QStringLiteral("PayFallLimitSet"), 6),
              services->helpSummary(QStringLiteral("PayFallLimitSet"), 1));
    EXPECT_TRUE(services->helpSummary(QStringLiteral("../KvClient"), 1).isEmpty());

    login(QStringLiteral("P001"));
    ASSERT_EQ(services->openFunction(QStringLiteral("542009")), 0);
    ASSERT_TRUE(lastScreen());
    const auto *hint = lastScreen()->findChild<QLabel *>(QStringLiteral("lblHint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), services->helpSummary(QStringLiteral("PayFallLimitSet"), 1));

    // 帮助 shows the screen's page; a topic without one shows the client's page and says so.
    services->showHelp(QStringLiteral("PayFallLimitSet"));
    ASSERT_TRUE(services->helpWindow());
    EXPECT_EQ(services->helpWindow()->windowTitle(), QStringLiteral("帮助 - 对外支付落地限额设置"));
    services->showHelp(QStringLiteral("NoSuchScreen"));
    EXPECT_EQ(services->helpWindow()->windowTitle(), QStringLiteral("帮助 - 落地审批管理客户端"));
}

TEST(ClientTranslations, QtsOwnButtonsSpeakChinese)
{
    if (!kvLoadQtTranslations())
        GTEST_SKIP() << "Qt's Chinese translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

namespace {
// A server that is down until told otherwise.
class DownTransport final : public IKvTransport
{
public:
    explicit DownTransport(IKvTransport *server) : m_server(server) { }
    bool down = true;
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override
    {
        if (down) {
            error = QStringLiteral("Connection refused");
            return false;
        }
        return m_server->exchange(request, answer, error);
    }

private:
    IKvTransport *m_server;
};
} // namespace

TEST_F(ClientTest, LogInWindowListsTheUsersOnceTheServerIsBack)
{
    DownTransport transport(connection.transport());
    KvClientSession waiting(&transport);
    KvLoginDialog dialog(waiting, QStringLiteral("P002"), QString());
    dialog.setRetryInterval(20);
    EXPECT_FALSE(dialog.loadUsers());
    EXPECT_EQ(dialog.userCount(), 0);
    EXPECT_TRUE(dialog.message().contains(QStringLiteral("自动"))) << dialog.message();

    transport.down = false;
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.userCount() > 0; }, 5000));
    EXPECT_TRUE(dialog.message().isEmpty()) << dialog.message();
}
