// The client's HTTP transport against the real kvserver on loopback.
#include "KvClientConnection.h"
#include "KvClientSession.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#ifdef KV_TEST_SERVER_PROGRAM

TEST(ClientHttp, LogsInAndQueriesTheLimitsOverLoopback)
{
    // QTemporaryDir removes its directory when it is destroyed, so each run starts the server on
    // an empty database file that is gone after the test.
    QTemporaryDir dir;
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The login that must succeed below uses this same value, while the one with 123456 expects a
    // refusal.
    environment.insert(QStringLiteral("KV_DEMO_PASSWORD"), QStringLiteral("http-test-pass"));
    server.setProcessEnvironment(environment);
    // Port 0 lets the operating system pick a free port, so the test learns the real address only
    // from what the server prints on its standard output.
    server.start(QStringLiteral(KV_TEST_SERVER_PROGRAM),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                  dir.filePath(QStringLiteral("http.sqlite"))});
    ASSERT_TRUE(server.waitForStarted());
    QString url;
    // Each wait allows up to 30 seconds for more output; the loop ends once a URL is found or when
    // nothing arrives in time, which leaves url empty and fails the assertion below with the
    // server's stderr.
    while (url.isEmpty() && server.waitForReadyRead(30000)) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(http://\\S+)"))
                                                  .match(QString::fromUtf8(server.readAllStandardOutput()));
        if (match.hasMatch())
            url = match.captured(1);
    }
    ASSERT_FALSE(url.isEmpty()) << server.readAllStandardError().toStdString();

    KvClientConnection connection;
    QString error;
    // The false argument does not allow insecure plain HTTP to other machines; a loopback address
    // is accepted without it, as the last test shows.
    ASSERT_TRUE(connection.openHttp(QUrl(url), false, 30, error)) << error.toStdString();
    KvClientSession session(connection.transport());
    QString text, cause;
    // A wrong password must fail, and the server's refusal text is compared exactly.
    EXPECT_FALSE(session.login(QStringLiteral("P001"), QStringLiteral("123456"), text, cause));
    EXPECT_EQ(text, QStringLiteral("用户号或密码错误"));
    ASSERT_TRUE(session.login(QStringLiteral("P001"), QStringLiteral("http-test-pass"), text, cause))
        << text.toStdString() << cause.toStdString();
    // Once logged in, the trade 542007 must answer, and the test requires only that its body
    // carries a non-empty inbank_amt.
    const KvAnswer limits = session.trade(QStringLiteral("542007"));
    ASSERT_TRUE(limits.ok()) << limits.errorText().toStdString();
    EXPECT_FALSE(limits.doc.GetChildNodeText(KvSection::Body, QStringLiteral("inbank_amt")).isEmpty());
    session.logout();
    // waitForFinished after kill lets the process end before the QProcess object goes out of
    // scope.
    server.kill();
    server.waitForFinished();
}

namespace {

// Runs openssl in `dir`; false (with its output) when it fails.
bool openssl(const QTemporaryDir &dir, const QStringList &arguments, QString &output)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // Merged channels put openssl's errors and normal output into the same text, which callers
    // print when an assertion fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A run longer than 60 seconds leaves done false, and the function then reports failure even
    // if openssl would have succeeded later.
    const bool done = process.waitForFinished(60000);
    output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A throwaway authority `name`.pem / .key, and when `signer` is given a server certificate
// for 127.0.0.1 signed by it instead.
bool makeCertificate(const QTemporaryDir &dir, const QString &name, const QString &signer, QString &output)
{
    // These arguments are shared by both paths: a new P-256 EC key written unencrypted (-nodes) to
    // name.key.
    const QStringList key = {QStringLiteral("-newkey"),    QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"),   QStringLiteral("ec_paramgen_curve:prime256v1"),
                             QStringLiteral("-nodes"),     QStringLiteral("-keyout"),
                             name + QStringLiteral(".key")};
    // With no signer, a single req -x509 call makes a self-signed certificate valid for 2 days and
    // marked as an authority allowed to sign certificates.
    if (signer.isEmpty())
        return openssl(dir,
                       QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key
                           + QStringList{QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"),
                                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                                         QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                         QStringLiteral("-addext"),
                                         QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                       output);
    if (!openssl(dir,
                 QStringList{QStringLiteral("req")} + key
                     + QStringList{QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=127.0.0.1")},
                 output))
        return false;
    QFile extensions(dir.filePath(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    // The signer's certificate and key sign the request; -CAcreateserial writes a serial file
    // beside the signer's files, and the result overwrites name.pem.
    return openssl(dir,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), signer + QStringLiteral(".pem"),
                    QStringLiteral("-CAkey"), signer + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    name + QStringLiteral(".ext"), QStringLiteral("-out"), name + QStringLiteral(".pem")},
                   output);
}

} // namespace

TEST(ClientHttp, HttpsServerIsTrustedOnlyThroughItsAuthority)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend here";
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl not found: it makes the test's throwaway certificates";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString output;
    // ca must exist before server is signed by it; other-ca is a valid authority that did not sign
    // the server's certificate.
    ASSERT_TRUE(makeCertificate(dir, QStringLiteral("ca"), {}, output)) << output.toStdString();
    ASSERT_TRUE(makeCertificate(dir, QStringLiteral("other-ca"), {}, output)) << output.toStdString();
    ASSERT_TRUE(makeCertificate(dir, QStringLiteral("server"), QStringLiteral("ca"), output)) << output.toStdString();

    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_DEMO_PASSWORD"), QStringLiteral("tls-test-pass"));
    server.setProcessEnvironment(environment);
    // With a certificate and key given, the server prints an https address, and the plain case
    // below shows it then refuses plain HTTP.
    server.start(QStringLiteral(KV_TEST_SERVER_PROGRAM),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                  dir.filePath(QStringLiteral("tls.sqlite")), QStringLiteral("--tls-cert"),
                  dir.filePath(QStringLiteral("server.pem")), QStringLiteral("--tls-key"),
                  dir.filePath(QStringLiteral("server.key"))});
    ASSERT_TRUE(server.waitForStarted());
    QString url, printed;
    // Unlike the first test, the output accumulates in printed, so a URL split across two reads
    // still matches and the whole output appears if none is found.
    while (url.isEmpty() && server.waitForReadyRead(60000)) {
        printed += QString::fromUtf8(server.readAllStandardOutput());
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(https://\\S+)")).match(printed);
        if (match.hasMatch())
            url = match.captured(1);
    }
    ASSERT_FALSE(url.isEmpty()) << printed.toStdString() << server.readAllStandardError().toStdString();
    // The same host and port with the http scheme, used to speak plain HTTP to the TLS listener.
    QUrl plain(url);
    plain.setScheme(QStringLiteral("http"));

    // Each case gives the URL, the authority file handed to openHttp (empty for none) and whether
    // a login should succeed.
    const struct
    {
        QUrl url;
        QString ca;
        bool served;
    } cases[] = {
        {QUrl(url), dir.filePath(QStringLiteral("ca.pem")), true},
        {QUrl(url), {}, false}, // not an authority of the system's
        {QUrl(url), dir.filePath(QStringLiteral("other-ca.pem")), false},
        {plain, {}, false}, // the server speaks TLS only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.url.toString() + QLatin1Char(' ') + c.ca).toStdString());
        KvClientConnection connection;
        QString error;
        // openHttp succeeds in all four cases; trust and protocol failures show up only when the
        // login request is sent.
        ASSERT_TRUE(connection.openHttp(c.url, false, 30, error, c.ca)) << error.toStdString();
        KvClientSession session(connection.transport());
        QString text, cause;
        EXPECT_EQ(session.login(QStringLiteral("P001"), QStringLiteral("tls-test-pass"), text, cause), c.served)
            << text.toStdString() << " " << cause.toStdString();
        if (c.served) {
            EXPECT_TRUE(session.trade(QStringLiteral("542007")).ok());
            session.logout();
        }
    }

    KvClientConnection connection;
    QString error;
    // An authority file with an http URL is refused at open time, and so is an authority path that
    // does not exist.
    EXPECT_FALSE(connection.openHttp(plain, false, 30, error, dir.filePath(QStringLiteral("ca.pem"))));
    EXPECT_FALSE(connection.openHttp(QUrl(url), false, 30, error, dir.filePath(QStringLiteral("missing.pem"))));
    server.kill();
    server.waitForFinished();
}

#endif

TEST(ClientHttp, PlainHttpToAnotherMachineIsRefusedUnlessAllowed)
{
    const struct
    {
        const char *url;
        bool allowInsecure;
        bool accepted;
    } cases[] = {
        {"http://127.0.0.1:8642", false, true},     {"http://localhost:8642", false, true},
        {"https://bank.example:8642", false, true}, {"http://192.0.2.10:8642", false, false},
        {"http://192.0.2.10:8642", true, true},     {"ftp://127.0.0.1/", false, false},
    };
    for (const auto &c : cases) {
        KvClientConnection connection;
        QString error;
        EXPECT_EQ(connection.openHttp(QUrl(QString::fromLatin1(c.url)), c.allowInsecure, 5, error), c.accepted)
            << c.url << " " << error.toStdString();
        // error is filled exactly when openHttp refuses, and stays empty when it accepts.
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.url;
    }
}
