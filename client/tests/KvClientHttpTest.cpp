// The client's HTTP transport against the real kvserver on loopback.
#include "KvClientConnection.h"
#include "KvClientSession.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#ifdef KV_TEST_SERVER_PROGRAM

TEST(ClientHttp, LogsInAndQueriesTheLimitsOverLoopback)
{
    QTemporaryDir dir;
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_DEMO_PASSWORD"), QStringLiteral("http-test-pass"));
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(KV_TEST_SERVER_PROGRAM),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                  dir.filePath(QStringLiteral("http.sqlite"))});
    ASSERT_TRUE(server.waitForStarted());
    QString url;
    while (url.isEmpty() && server.waitForReadyRead(30000)) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("(http://\\S+)")).match(QString::fromUtf8(server.readAllStandardOutput()));
        if (match.hasMatch())
            url = match.captured(1);
    }
    ASSERT_FALSE(url.isEmpty()) << server.readAllStandardError().toStdString();

    KvClientConnection connection;
    QString error;
    ASSERT_TRUE(connection.openHttp(QUrl(url), false, 30, error)) << error.toStdString();
    KvClientSession session(connection.transport());
    QString text, cause;
    EXPECT_FALSE(session.login(QStringLiteral("P001"), QStringLiteral("123456"), text, cause));
    EXPECT_EQ(text, QStringLiteral("用户号或密码错误"));
    ASSERT_TRUE(session.login(QStringLiteral("P001"), QStringLiteral("http-test-pass"), text, cause))
        << text.toStdString() << cause.toStdString();
    const KvAnswer limits = session.trade(QStringLiteral("542007"));
    ASSERT_TRUE(limits.ok()) << limits.errorText().toStdString();
    EXPECT_FALSE(limits.doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("inbank_amt")).isEmpty());
    session.logout();
    server.kill();
    server.waitForFinished();
}

#endif

TEST(ClientHttp, PlainHttpToAnotherMachineIsRefusedUnlessAllowed)
{
    const struct { const char *url; bool allowInsecure; bool accepted; } cases[] = {
        {"http://127.0.0.1:8642", false, true},
        {"http://localhost:8642", false, true},
        {"https://bank.example:8642", false, true},
        {"http://192.0.2.10:8642", false, false},
        {"http://192.0.2.10:8642", true, true},
        {"ftp://127.0.0.1/", false, false},
    };
    for (const auto &c : cases) {
        KvClientConnection connection;
        QString error;
        EXPECT_EQ(connection.openHttp(QUrl(QString::fromLatin1(c.url)), c.allowInsecure, 5, error), c.accepted)
            << c.url << " " << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.url;
    }
}
