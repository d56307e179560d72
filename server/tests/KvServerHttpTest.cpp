// The HTTP route and the --listen address, then the real kvserver program over loopback.

#include "KvServerFixture.h"

#include "http/KvHttp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int StartTimeoutMs = 60000;  // the first start seeds the demo users' password hashes
constexpr int ReplyTimeoutMs = 30000;

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QString error;
};

// Sends every (url, body) at once and waits for all the replies.
QList<HttpReply> postAll(QNetworkAccessManager &network, const QList<QPair<QUrl, QByteArray>> &posts)
{
    QList<QNetworkReply *> replies;
    for (const auto &post : posts) {
        QNetworkRequest request(post.first);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
        replies << network.post(request, post.second);
    }
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    auto allFinished = [&replies] {
        return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
    };
    for (QNetworkReply *reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            if (allFinished())
                loop.quit();
        });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(ReplyTimeoutMs);
    if (!allFinished())
        loop.exec();
    QList<HttpReply> results;
    for (QNetworkReply *reply : replies) {
        HttpReply result;
        if (!reply->isFinished()) {
            reply->abort();
            result.error = QStringLiteral("no reply in time");
        } else {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = reply->readAll();
            if (result.status == 0)
                result.error = reply->errorString();
        }
        reply->deleteLater();
        results << result;
    }
    return results;
}

HttpReply post(QNetworkAccessManager &network, const QUrl &url, const QByteArray &data)
{
    return postAll(network, {{url, data}}).constFirst();
}

KvAnswer decoded(const HttpReply &reply)
{
    KvAnswer answer;
    QString error;
    EXPECT_TRUE(KvWire::decodeAnswer(reply.body, answer, &error)) << error << " " << reply.error;
    return answer;
}

class KvServerProcess
{
public:
    ~KvServerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Starts kvserver on a free loopback port and returns its trade address, empty on failure.
    QUrl start(const QString &database, const QString &demoPassword, const QString &files = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_DEMO_PASSWORD"), demoPassword);
        m_process.setProcessEnvironment(env);
        QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), database};
        if (!files.isEmpty())
            arguments << QStringLiteral("--files") << files;
        m_process.start(QStringLiteral(KVSERVER_PROGRAM), arguments);
        if (!m_process.waitForStarted(StartTimeoutMs))
            return {};
        static const QRegularExpression line(QStringLiteral("listening on (http://127\\.0\\.0\\.1:[0-9]+/trade)"));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < StartTimeoutMs && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
            if (match.hasMatch())
                return QUrl(match.captured(1));
        }
        ADD_FAILURE() << "kvserver did not start: " << QString::fromUtf8(output + m_process.readAllStandardError());
        return {};
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Standard error so far, waiting up to `ms` for a line that contains `expected`.
    QString errorOutput(const QString &expected, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_errors.contains(expected) && clock.elapsed() < ms && running()) {
            m_process.waitForReadyRead(200);
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return m_errors;
    }

private:
    QProcess m_process;
    QString m_errors;
};

} // namespace

TEST(KvServerHttp, ListenAddressesAreParsedOrRefused)
{
    struct Case { const char *text; bool ok; const char *address; quint16 port; };
    const Case cases[] = {
        {"", true, "127.0.0.1", KvHttp::DefaultPort}, {"9000", true, "127.0.0.1", 9000},
        {":0", true, "127.0.0.1", 0}, {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"[::1]:9000", true, "::1", 9000}, {"::1:9000", true, "::1", 9000},
        {"127.0.0.1:65536", false, "", 0}, {"127.0.0.1:", false, "", 0}, {"localhost:80", false, "", 0},
        {"1.2.3.4:-1", false, "", 0}, {"x", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QHostAddress address;
        quint16 port = 1;
        ASSERT_EQ(KvHttp::parseListen(QString::fromLatin1(c.text), address, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(address, QHostAddress(QString::fromLatin1(c.address)));
            EXPECT_EQ(port, c.port);
        }
    }
    EXPECT_EQ(KvHttp::tradeUrl(QHostAddress(QStringLiteral("::1")), 80), "http://[::1]:80/trade");
}

TEST(KvServerHttp, TheCallerIsRecordedByItsAddressAnIpv4PeerInItsOwnForm)
{
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("::ffff:192.0.2.7"))).address, "192.0.2.7");
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("192.0.2.7"))).address, "192.0.2.7");
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("2001:db8::1"))).address, "2001:db8::1");
}

TEST_F(ServerTest, TheTradeRouteAnswersEveryBodyWithAnAnswerAndItsStatus)
{
    const KvHttp::Reply refused = KvHttp::serveTrade(*server, encodeTrade("542007", {}));
    EXPECT_EQ(refused.status, 200);
    const KvHttp::Reply garbage = KvHttp::serveTrade(*server, QByteArrayLiteral("<request>"));
    EXPECT_EQ(garbage.status, 400);
    const KvHttp::Reply huge = KvHttp::serveTrade(*server, QByteArray(KvHttp::MaxRequestBytes + 1, ' '));
    EXPECT_EQ(huge.status, 413);
    struct Expected { const KvHttp::Reply *reply; const char *code, *text; };
    for (const Expected &e : {Expected{&refused, "1001", "会话无效，请重新登录"},
                              Expected{&garbage, "1000", "请求报文格式错误"},
                              Expected{&huge, "1000", "请求报文过大"}}) {
        SCOPED_TRACE(e.code);
        KvAnswer answer;
        QString error;
        ASSERT_TRUE(KvWire::decodeAnswer(e.reply->body, answer, &error)) << error;
        EXPECT_EQ(head(answer, "ret_code"), QString::fromLatin1(e.code));
        EXPECT_EQ(answer.errorText(), QString::fromUtf8(e.text));
    }
}

TEST(KvServerHttp, LogInAndALimitQueryOverLoopbackAndBadRequestsDoNotStopIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvServerProcess server;
    const QUrl url = server.start(dir.filePath(QStringLiteral("http.db")), QStringLiteral("http-demo-pw"));
    ASSERT_TRUE(url.isValid());

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);

    const HttpReply wrong = post(network, url, encodeTrade("900001", {{"user_no", "P001"}, {"password", "123456"}}));
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(head(decoded(wrong), "ret_code"), "1002");

    const HttpReply loggedIn = post(network, url, encodeTrade("900001", {{"user_no", "P001"}, {"password", "http-demo-pw"}}));
    ASSERT_EQ(loggedIn.status, 200) << loggedIn.error;
    const KvAnswer login = decoded(loggedIn);
    ASSERT_TRUE(login.ok()) << login.errorText();
    const QString session = head(login, "session");

    const HttpReply anonymous = post(network, url, encodeTrade("542007", {}));
    EXPECT_EQ(decoded(anonymous).errorText(), "会话无效，请重新登录");

    const HttpReply garbage = post(network, url, QByteArrayLiteral("<request><head>"));
    EXPECT_EQ(garbage.status, 400);
    EXPECT_EQ(head(decoded(garbage), "ret_code"), "1000");

    const HttpReply limits = post(network, url, encodeTrade("542007", {}, session));
    ASSERT_EQ(limits.status, 200) << limits.error;
    const KvAnswer answer = decoded(limits);
    ASSERT_TRUE(answer.ok()) << answer.errorText();
    EXPECT_EQ(body(answer, "inbank_amt"), "1000000.00");
    EXPECT_EQ(body(answer, "outbank_amt"), "500000.00");
    EXPECT_TRUE(server.running());

    // Each refusal is logged on standard error with its trade, code and text; answers that
    // succeeded are not.
    const QString log = server.errorOutput(QStringLiteral("refused - from"));
    EXPECT_TRUE(log.contains(QStringLiteral("refused 900001 from 127.0.0.1: 1002 用户号或密码错误"))) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("refused 542007 from 127.0.0.1: 1001 会话无效，请重新登录"))) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("refused - from 127.0.0.1: 1000"))) << log;
    EXPECT_EQ(log.count(QStringLiteral("refused")), 3) << log;
}

// Several kvserver processes serve one database behind a load balancer: a session opened on
// one works on the other, and when both take a step on the same transaction at the same moment
// exactly one of the steps is taken.
TEST_F(ServerTest, TwoServerProcessesOnOneDatabaseShareSessionsAndTakeOneOfTwoStepsAtOnce)
{
    KvServerProcess first, second;
    const QUrl a = first.start(database(), QStringLiteral("unused"), filesRoot());
    const QUrl b = second.start(database(), QStringLiteral("unused"), filesRoot());
    ASSERT_TRUE(a.isValid() && b.isValid());
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    auto trade = [&](const QUrl &url, const QString &trCode, const Fields &fields, const QString &session = {}) {
        return decoded(post(network, url, encodeTrade(trCode, fields, session)));
    };
    auto logIn = [&](const QUrl &url, const char *user) {
        return head(trade(url, "900001", {{"user_no", user}, {"password", "123456"}}), "session");
    };

    const QString maker = logIn(a, "P001");
    ASSERT_TRUE(trade(b, "542007", {}, maker).ok());
    const QString checker = logIn(b, "P002"), approverA = logIn(a, "P003"), approverB = logIn(b, "P004");
    constexpr int Rounds = 6;
    QList<KvAnswer> txs;
    for (int round = 0; round < Rounds; ++round) {
        txs << trade(a, "542009", {{"inbank_amt", QString::number(20 + round) + ".00"}, {"outbank_amt", "1.00"}}, maker);
        ASSERT_TRUE(txs.last().ok()) << txs.last().errorText();
        ASSERT_TRUE(trade(b, "900010", {{"serial_no", head(txs.last(), "serial_no")},
                                        {"tr_acdt", head(txs.last(), "tr_acdt")}, {"step", "check"}}, checker).ok());
    }

    QString inForce;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // The second server returns the transaction on even rounds and approves it on odd ones.
        const QString stepB = round % 2 ? QStringLiteral("approve") : QStringLiteral("unapprove");
        auto stepRequest = [&](const QString &stepName, const QString &session) {
            return encodeTrade("900010", {{"serial_no", head(txs.at(round), "serial_no")},
                                          {"tr_acdt", head(txs.at(round), "tr_acdt")}, {"step", stepName}}, session);
        };
        const QList<HttpReply> replies =
            postAll(network, {{a, stepRequest("approve", approverA)}, {b, stepRequest(stepB, approverB)}});
        const KvAnswer answerA = decoded(replies.at(0)), answerB = decoded(replies.at(1));
        ASSERT_NE(answerA.ok(), answerB.ok()) << answerA.errorText() << " / " << answerB.errorText();
        const KvAnswer &refused = answerA.ok() ? answerB : answerA;
        EXPECT_EQ(head(refused, "ret_code"), "2003") << refused.errorText() << refused.errorCause();
        const QString taken = answerA.ok() ? QStringLiteral("approve") : stepB;

        const Fields serial = {{"serial_no", head(txs.at(round), "serial_no")}, {"tr_acdt", head(txs.at(round), "tr_acdt")}};
        const KvAnswer flow = call("900011", serial, login("P001"));
        QStringList steps;
        for (int row = 1; row <= flow.rows.RecordCount(); ++row)
            steps << flow.rows.GetFieldValue("step", row);
        EXPECT_EQ(steps, QStringList({"submit", "check", taken}));
        EXPECT_EQ(body(call("900013", serial, login("P001")), "stat"), taken == "approve" ? "9" : "4");
        if (taken == QLatin1String("approve"))
            inForce = QString::number(20 + round) + ".00";
    }
    EXPECT_EQ(body(trade(b, "542007", {}, maker), "inbank_amt"), inForce.isEmpty() ? "1000000.00" : inForce);
    EXPECT_TRUE(first.running() && second.running());
}
