// The HTTP route and the --listen address, then the real kvserver program over loopback.

#include "KvHttpTestSupport.h"
#include "KvServerFixture.h"

#include "http/KvHttp.h"
#include "http/KvHttpHead.h"
#include "http/KvRefusalLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// Each case is a parsed request head handed to KvHttp::admit with a 16 KiB head cap and the body
// cap; status 0 means admitted, with the declared length in contentLength, and any refusal leaves
// the length at -1. The boundary shows in the numbers: 67108864 bytes is admitted and 67108865 is
// refused with 413.
TEST(KvServerHttp, ARequestHeadIsAdmittedOrRefusedBeforeItsBodyIsRead)
{
    using Fields = QList<KvHttp::HeadField>;
    // Most cases carry exactly one Host field, because an HTTP/1.1 head without one, or with two,
    // is refused with 400. The HTTP/1.0 case has none and is still admitted.
    const Fields host = {{"Host", "kv"}};
    struct Case
    {
        QByteArray method, path, version;
        Fields fields;
        // Size of the head as received, compared with the 16 * 1024 = 16384 cap passed to admit;
        // the 20062-byte case is over it and gets 431.
        qint64 headBytes;
        int status;
        qint64 length;
    };
    // Several rules can be read off the table. Any Transfer-Encoding gives 411, even next to a
    // Content-Length. The length must be digits, with surrounding spaces allowed (" 0 " passes,
    // "1e3" does not). 10000000000 parses and is too large (413), but 9999999999999999999 is
    // beyond qint64 and so is malformed (400). Repeated Content-Length fields pass only with equal
    // values, whatever their case. A field value may hold tabs and bytes above 0x7f, but not NUL,
    // CR or DEL.
    const Case cases[] = {
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "10"}}, 60, 0, 10},
        {"POST", "/trade", "HTTP/1.0", {{"Content-Length", " 0 "}}, 40, 0, 0},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"content-length", "5"}, {"Content-Length", "5"}}, 80, 0, 5},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "67108864"}}, 60, 0, 67108864},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "67108865"}}, 60, 413, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "10000000000"}}, 60, 413, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Transfer-Encoding", "chunked"}}, 60, 411, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Transfer-Encoding", "gzip"}, {"Content-Length", "5"}}, 60, 411,
         -1},
        {"POST", "/trade", "HTTP/1.1", host, 40, 411, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "1e3"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "9999999999999999999"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length", "5"}, {"Content-Length", "6"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"Content-Length ", "5"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-Afolded: 1", "1"}, {"Content-Length", "5"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-A", QByteArray("a\0b", 3)}, {"Content-Length", "5"}}, 60, 400,
         -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-A", "a\rb"}, {"Content-Length", "5"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-A", "a\tb\x7f"}, {"Content-Length", "5"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-A", "a\tb \xe4\xb8\xad"}, {"Content-Length", "5"}}, 60, 0, 5},
        {"POST", "/trade", "HTTP/1.1", {{"Content-Length", "5"}}, 60, 400, -1},
        {"POST", "/trade", "HTTP/1.1", host + host + Fields{{"Content-Length", "5"}}, 60, 400, -1},
        {"GET", "/trade", "HTTP/1.1", host, 40, 405, -1},
        {"POST", "/other", "HTTP/1.1", host + Fields{{"Content-Length", "1"}}, 60, 404, -1},
        {"POST", "/trade", "HTTP/1.1", host + Fields{{"X-Pad", QByteArray(20000, 'a')}, {"Content-Length", "5"}}, 20062,
         431, -1},
    };
    for (const Case &c : cases) {
        // The value is cut to 40 bytes so the 20000-byte padding case does not flood the failure
        // trace.
        const QByteArray last = c.fields.isEmpty() ? QByteArray()
                                                   : c.fields.last().name + ": " + c.fields.last().value.left(40);
        SCOPED_TRACE(QByteArray(c.method + ' ' + c.path + ' ' + c.version + ' ' + last).toStdString());
        // The head struct is filled in the order method, path, version, fields, head size.
        const KvHttp::Admission admission = KvHttp::admit({c.method, c.path, c.version, c.fields, c.headBytes},
                                                          16 * 1024, KvHttp::MaxRequestBytes);
        // The cause is printed only on a mismatch, to say why admit chose the status it did.
        EXPECT_EQ(admission.status, c.status) << admission.cause.toStdString();
        EXPECT_EQ(admission.contentLength, c.length);
        // An Allow value is expected only on the 405 answer, and it names POST alone.
        EXPECT_EQ(admission.allow, c.status == 405 ? QByteArray("POST") : QByteArray());
    }
}

// A flood of refusals writes a burst of lines, then a few a second, and says how many it left
// out (with the last of them) as soon as there is room again.
TEST(KvServerHttp, TheRefusalLogKeepsAFloodToAFewLinesAndCountsTheRest)
{
    // Fake clock in milliseconds, read by the log through the lambda, so each step below sets the
    // time the log sees.
    qint64 now = 0;
    QStringList written;
    // Written lines are collected instead of printed. With the times below, the expected output
    // fits a burst of three lines and then room for one line every 500 ms.
    KvRefusalLog log(
        2, 3, [&written](const QString &line) { written << line; }, [&now] { return now; });
    struct Step
    {
        qint64 atMs;
        int lines;
        QStringList expected;
    };
    // A trace of the table. At 0, three of the five lines are written and two are counted. At 400
    // the one line is counted, making three. At 500 there is room for one line, and the count
    // takes it, so the 500.0 line is counted in turn. At 1500 there is room for two lines: the
    // count of one goes first, then 1500.0.
    const Step steps[] = {
        {0, 5, {"0.0", "0.1", "0.2"}},                                        // the burst, then counted
        {400, 1, {}},                                                         // less than a line's room
        {500, 1, {"3 more refusals not logged, the last: 400.0"}},            // room for the count only
        {1500, 1, {"1 more refusals not logged, the last: 500.0", "1500.0"}}, // the count comes first
        {4000, 2, {"4000.0", "4000.1"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.atMs);
        // The clock must be set before the adds, since the log reads it at each add.
        now = step.atMs;
        // Cleared at each step, so each step is compared only with the lines it wrote.
        written.clear();
        // Lines are labelled "time.index" so the "the last:" part of a count names which refusal
        // it kept.
        for (int i = 0; i < step.lines; ++i)
            log.add(QStringLiteral("%1.%2").arg(step.atMs).arg(i));
        EXPECT_EQ(written, step.expected);
    }
    // A count kept back is written by the next flush that has room for it.
    now = 4000;
    // Room is left for "a" after the step at 4000, while "b" is only counted. What "a" writes is
    // thrown away by the clear below.
    log.add(QStringLiteral("a"));
    log.add(QStringLiteral("b"));
    written.clear();
    // A flush at the same instant has no room, so the held count stays unwritten.
    log.flush();
    EXPECT_TRUE(written.isEmpty());
    // 600 ms later there is room for one line again, and the flush spends it on the count.
    now = 4600;
    log.flush();
    EXPECT_EQ(written, QStringList{QStringLiteral("1 more refusals not logged, the last: b")});
}

// The cases cover the accepted forms. Empty text gives the loopback address and DefaultPort, and a
// bare number is a port. Port 0 is accepted. An IPv6 host may be bracketed or bare, with
// "::1:9000" split at its last colon. A port above 65535, an empty or negative port, a host name,
// or text with no port all fail.
TEST(KvServerHttp, ListenAddressesAreParsedOrRefused)
{
    struct Case
    {
        const char *text;
        bool ok;
        const char *address;
        quint16 port;
    };
    const Case cases[] = {
        {"", true, "127.0.0.1", KvHttp::DefaultPort},
        {"9000", true, "127.0.0.1", 9000},
        {":0", true, "127.0.0.1", 0},
        {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"[::1]:9000", true, "::1", 9000},
        {"::1:9000", true, "::1", 9000},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"localhost:80", false, "", 0},
        {"1.2.3.4:-1", false, "", 0},
        {"x", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QHostAddress address;
        // The port starts at 1 so that a success that never writes the port is caught by the ":0"
        // case.
        quint16 port = 1;
        // This is an ASSERT, so the address and port are not compared after a wrong result; on
        // failure their contents are not checked at all.
        ASSERT_EQ(KvHttp::parseListen(QString::fromLatin1(c.text), address, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(address, QHostAddress(QString::fromLatin1(c.address)));
            EXPECT_EQ(port, c.port);
        }
    }
    // An IPv6 host is put in brackets in the URL so its colons are not read as the port separator.
    EXPECT_EQ(KvHttp::tradeUrl(QHostAddress(QStringLiteral("::1")), 80), "http://[::1]:80/trade");
}

TEST(KvServerHttp, TheCallerIsRecordedByItsAddressAnIpv4PeerInItsOwnForm)
{
    // An IPv4-mapped IPv6 peer is recorded in dotted form, the same as a plain IPv4 peer; a real
    // IPv6 peer keeps its IPv6 text.
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("::ffff:192.0.2.7"))).address, "192.0.2.7");
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("192.0.2.7"))).address, "192.0.2.7");
    EXPECT_EQ(KvHttp::caller(QHostAddress(QStringLiteral("2001:db8::1"))).address, "2001:db8::1");
}

// serveTrade is called directly on the fixture's server, with no socket. A refused trade still
// gets HTTP 200, because the refusal is carried in the answer; a body that does not decode gets
// 400, and one over the cap gets 413.
TEST_F(ServerTest, TheTradeRouteAnswersEveryBodyWithAnAnswerAndItsStatus)
{
    const KvHttp::Reply refused = KvHttp::serveTrade(*server, encodeTrade("542007", {}));
    EXPECT_EQ(refused.status, 200);
    const KvHttp::Reply garbage = KvHttp::serveTrade(*server, QByteArrayLiteral("<request>"));
    EXPECT_EQ(garbage.status, 400);
    // The body is one byte over MaxRequestBytes, the smallest size refused.
    const KvHttp::Reply huge = KvHttp::serveTrade(*server, QByteArray(KvHttp::MaxRequestBytes + 1, ' '));
    EXPECT_EQ(huge.status, 413);
    struct Expected
    {
        const KvHttp::Reply *reply;
        const char *code, *text;
    };
    // Each reply is paired with its expected ret_code and error text: 1001 for the missing
    // session, and 1000 for both the malformed and the oversized body, which differ only in text.
    for (const Expected &e :
         {Expected{&refused, "1001", "会话无效，请重新登录"}, Expected{&garbage, "1000", "请求报文格式错误"},
          Expected{&huge, "1000", "请求报文过大"}}) {
        SCOPED_TRACE(e.code);
        KvAnswer answer;
        QString error;
        // Each body, even on 400 and 413, must decode as an answer. This is an ASSERT because the
        // checks below read the decoded fields.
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
    // An invalid URL means the process did not come up. The password given here is the one P001
    // logs in with below.
    const QUrl url = server.start(dir.filePath(QStringLiteral("http.db")), QStringLiteral("http-demo-pw"));
    ASSERT_TRUE(url.isValid());

    QNetworkAccessManager network;
    // With no proxy, requests go straight to the loopback listener and not through any proxy set
    // in the environment.
    network.setProxy(QNetworkProxy::NoProxy);

    // A wrong password is still HTTP 200, with the refusal code 1002 in the answer head.
    const HttpReply wrong = post(network, url, encodeTrade("900001", {{"user_no", "P001"}, {"password", "123456"}}));
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(head(decoded(wrong), "ret_code"), "1002");

    const HttpReply loggedIn = post(network, url,
                                    encodeTrade("900001", {{"user_no", "P001"}, {"password", "http-demo-pw"}}));
    ASSERT_EQ(loggedIn.status, 200) << loggedIn.error;
    const KvAnswer login = decoded(loggedIn);
    ASSERT_TRUE(login.ok()) << login.errorText();
    // The session token from the login head is passed as the third argument of encodeTrade in the
    // query below.
    const QString session = head(login, "session");

    const HttpReply anonymous = post(network, url, encodeTrade("542007", {}));
    EXPECT_EQ(decoded(anonymous).errorText(), "会话无效，请重新登录");

    // The head is left unclosed, so this body cannot be decoded into a trade; it is answered with
    // 400 and ret_code 1000.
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
    // Exactly three refusals are expected: the wrong password, the anonymous query and the
    // malformed body. The malformed body is logged with "-" in place of a trade code, because none
    // could be read.
    EXPECT_EQ(log.count(QStringLiteral("refused")), 3) << log;
}

// Bodies of 200 MB, and one declaring 10 GB, sent by five clients at once: each is refused
// by its declared length while the server has read next to nothing of it.
TEST(KvServerHttp, HugeBodiesAreRefusedBeforeTheyAreReadAndMemoryStaysBounded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvServerProcess server;
    const QUrl url = server.start(dir.filePath(QStringLiteral("huge.db")), QStringLiteral("huge-demo-pw"));
    ASSERT_TRUE(url.isValid());
    // Resident memory before any load, used as the baseline; a negative value means it cannot be
    // read here, so the test is skipped.
    const qint64 before = server.residentBytes();
    if (before < 0)
        GTEST_SKIP() << "no /proc/PID/status to read the server's resident memory from";

    // 200 MB is above the 64 MiB body cap that the admission cases show, so every one of these
    // heads should be refused with 413.
    constexpr qint64 Declared = 200 * 1000 * 1000;
    constexpr int Clients = 5;
    RawConnection clients[Clients];
    qint64 sent[Clients] = {};
    for (int i = 0; i < Clients; ++i) {
        ASSERT_TRUE(clients[i].open(url));
        // Four clients declare 200 MB each, and the last declares 10 GB.
        clients[i].send(postHead(i == Clients - 1 ? Q_INT64_C(10) * 1000 * 1000 * 1000 : Declared));
    }
    // The clients go on sending their bodies, a megabyte each in turn, until answered.
    const QByteArray chunk(1024 * 1024, 'x');
    // Round-robin sending. A client stops once it is closed, has received anything, or has sent
    // its whole declared length; the loop ends when no client sent in a pass.
    for (bool sending = true; sending;) {
        sending = false;
        for (int i = 0; i < Clients; ++i) {
            if (clients[i].closed() || !clients[i].received().isEmpty() || sent[i] >= Declared)
                continue;
            clients[i].send(chunk);
            sent[i] += chunk.size();
            sending = true;
        }
    }
    // The peak is sampled after sending and again while each client's answer is checked.
    qint64 peak = server.residentBytes();
    for (int i = 0; i < Clients; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(clients[i].closedByServer(30000));
        EXPECT_EQ(clients[i].statusLine(), "HTTP/1.1 413 Content Too Large");
        EXPECT_TRUE(clients[i].received().contains("请求报文过大"));
        // Fewer bytes sent than declared shows the server answered before the body was complete.
        EXPECT_LT(sent[i], Declared);
        peak = qMax(peak, server.residentBytes());
    }
    // Growth is held under 64 MiB, while the declared bodies total more than 10 GB; so the server
    // did not buffer them.
    EXPECT_LT(peak - before, 64 * 1024 * 1024) << "before " << before << ", at most " << peak;

    // Still serving.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    EXPECT_EQ(decoded(post(network, url, encodeTrade("542007", {}))).errorText(), "会话无效，请重新登录");
}

// A head or a body that does not come in time closes its connection, as does an idle one; the
// connections beyond the cap are turned away at once; and the server serves others meanwhile
// and after.
TEST(KvServerHttp, SlowIdleAndExcessConnectionsAreClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvServerProcess server;
    // The cap of three connections, in total and per address, makes a fourth connection an excess
    // one; the head and body timeouts are both set to 2.
    const QUrl url = server.start(dir.filePath(QStringLiteral("slow.db")), QStringLiteral("slow-demo-pw"), {},
                                  {QStringLiteral("--max-connections"), QStringLiteral("3"),
                                   QStringLiteral("--max-connections-per-address"), QStringLiteral("3"),
                                   QStringLiteral("--header-timeout"), QStringLiteral("2"),
                                   QStringLiteral("--body-timeout"), QStringLiteral("2")});
    ASSERT_TRUE(url.isValid());

    RawConnection slowHead, slowBody, silent, excess;
    // These three fill the cap.
    ASSERT_TRUE(slowHead.open(url) && slowBody.open(url) && silent.open(url));
    // The head is cut off in the middle of a field name, so it never ends.
    slowHead.send("POST /trade HTTP/1.1\r\nContent-");
    // A complete head declaring 100 body bytes, followed by only the 9 bytes of "<request>".
    slowBody.send(postHead(100) + "<request>");
    // Connections are accepted in the order they come: the fourth is one too many.
    ASSERT_TRUE(excess.open(url));
    EXPECT_TRUE(excess.closedByServer(30000));
    EXPECT_EQ(excess.statusLine(), "HTTP/1.1 503 Service Unavailable");

    // A byte now and then does not keep a head alive.
    for (int i = 0; i < 3 && !slowHead.closed(); ++i) {
        slowHead.send("L");
        slowHead.received(1000);
    }
    for (RawConnection *connection : {&slowHead, &slowBody}) {
        EXPECT_TRUE(connection->closedByServer(30000));
        EXPECT_EQ(connection->statusLine(), "HTTP/1.1 408 Request Timeout");
    }
    // An idle connection that sent nothing is closed without any answer bytes.
    EXPECT_TRUE(silent.closedByServer(30000));
    EXPECT_TRUE(silent.received().isEmpty());

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    // With the three connections gone, a new request fits under the cap and is served.
    const HttpReply served = post(network, url, encodeTrade("542007", {}));
    EXPECT_EQ(served.status, 200) << served.error;
}

// Log-ins spend most of their time on password hashing: a query sent after a row of them is
// answered while they are still being worked through, not after the last.
TEST(KvServerHttp, LogInsInFlightDoNotHoldUpAQuery)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KvServerProcess server;
    // A single login worker makes the eight logins queue behind one another, so any query answered
    // before the last of them was not queued behind them.
    const QUrl url = server.start(dir.filePath(QStringLiteral("logins.db")), QStringLiteral("logins-demo-pw"), {},
                                  {QStringLiteral("--login-workers"), QStringLiteral("1")});
    ASSERT_TRUE(url.isValid());
    QNetworkAccessManager first;
    first.setProxy(QNetworkProxy::NoProxy);
    // This login is done first, on its own, so the query below has a valid session.
    const KvAnswer login = decoded(
        post(first, url, encodeTrade("900001", {{"user_no", "P001"}, {"password", "logins-demo-pw"}})));
    ASSERT_TRUE(login.ok()) << login.errorText();

    // One manager per request: each has a connection of its own.
    constexpr int LogIns = 8;
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    QList<QNetworkReply *> replies;
    QStringList finished;
    // Each request gets a new manager, kept alive in the vector, so that no two requests share or
    // queue on one connection. The reply's name is recorded when it finishes, giving the
    // completion order.
    auto send = [&](const QByteArray &data, const QString &name) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        managers.back()->setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
        QNetworkReply *reply = managers.back()->post(request, data);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&finished, name] { finished << name; });
        replies << reply;
    };
    // Every login uses a wrong password, so each is answered with 1002.
    const char *users[] = {"P002", "P003", "P004", "P002", "P003", "P004", "P002", "P003"};
    for (int i = 0; i < LogIns; ++i)
        send(encodeTrade("900001", {{"user_no", users[i]}, {"password", "wrong-password"}}), QStringLiteral("login"));
    send(encodeTrade("542007", {}, head(login, "session")), QStringLiteral("query"));

    QElapsedTimer clock;
    clock.start();
    // Events are processed in waits of up to 100 ms until every reply has finished, or until 120 s
    // have passed.
    while (finished.size() < replies.size() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(finished.size(), replies.size()) << finished.join(QLatin1Char(' ')).toStdString();
    // Passing needs only one login to finish after the query, which shows the query did not wait
    // for the whole row.
    EXPECT_NE(finished.last(), "query") << finished.join(QLatin1Char(' ')).toStdString();
    for (QNetworkReply *reply : replies) {
        // The body is wrapped with status 200 so that decoded can be reused; the real HTTP status
        // is not checked here.
        const KvAnswer answer = decoded(HttpReply{200, reply->readAll(), {}});
        // The query was sent last, so it is the last entry in replies, and only it expects 0000.
        EXPECT_EQ(head(answer, "ret_code"), reply == replies.last() ? "0000" : "1002") << answer.errorText();
    }
}

// Many clients at once on one server, its workers each on their own connection: submissions
// all stored under their own serials (a retry sent alongside its first answered as the
// first), checks all taken, and of two approvals of one payment at the same moment exactly
// one.
TEST_F(ServerTest, ConcurrentClientsOnOneServerKeepTheFlowsGuarantees)
{
    KvServerProcess process;
    const QUrl url = process.start(database(), QStringLiteral("unused"), filesRoot());
    ASSERT_TRUE(url.isValid());
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QHash<QString, QString> sessions;
    // C101 submits the payments, C102 checks them and C103 approves them, each with its own
    // session.
    for (const char *user : {"C101", "C102", "C103"}) {
        const KvAnswer answer = decoded(
            post(network, url, encodeTrade("900001", {{"user_no", user}, {"password", "123456"}})));
        ASSERT_TRUE(answer.ok()) << user << " " << answer.errorText();
        sessions.insert(QString::fromLatin1(user), head(answer, "session"));
    }
    auto decodeAll = [&](const QList<QPair<QUrl, QByteArray>> &posts) {
        QList<KvAnswer> answers;
        for (const HttpReply &reply : postAll(network, posts))
            answers << decoded(reply);
        return answers;
    };

    constexpr int Payments = 10;
    QList<QPair<QUrl, QByteArray>> submissions;
    for (int i = 0; i < Payments; ++i) {
        // Amounts run from 100.00 to 109.00, so each payment differs, and each gets its own "CONC"
        // string as the fifth argument of encodeTrade.
        const Fields payment = {{"acno", "310100100001"},
                                {"cur_code", "01"},
                                {"amt", QString::number(100 + i) + ".00"},
                                {"opp_acno", "622200001111"},
                                {"opp_acname", "上海某某科技有限公司"},
                                {"opp_cur_code", "01"},
                                {"opp_bank_name", "某某银行上海分行"},
                                {"pay_type", "1"}};
        submissions << qMakePair(url,
                                 encodeTrade("300002", payment, sessions["C101"], {}, QStringLiteral("CONC%1").arg(i)));
    }
    // The list then holds eleven posts, and all of them are sent together by postAll.
    submissions << submissions.first(); // a retry of the first, sent at the same time
    const QList<KvAnswer> submitted = decodeAll(submissions);
    QSet<QString> serials;
    for (const KvAnswer &answer : submitted) {
        ASSERT_TRUE(answer.ok()) << answer.errorText() << answer.errorCause();
        // A transaction is keyed by serial_no and tr_acdt together; ten distinct keys from eleven
        // answers means the retry got the first one's serial.
        serials << head(answer, "serial_no") + QLatin1Char('/') + head(answer, "tr_acdt");
    }
    EXPECT_EQ(serials.size(), Payments);
    EXPECT_EQ(head(submitted.last(), "serial_no"), head(submitted.first(), "serial_no"));

    // For each payment, in order, `copies` identical step requests are added, so with two copies
    // the answers at 2*i and 2*i+1 both belong to payment i.
    auto steps = [&](const QString &user, const QString &stepName, int copies) {
        QList<QPair<QUrl, QByteArray>> posts;
        for (int i = 0; i < Payments; ++i) {
            for (int copy = 0; copy < copies; ++copy)
                posts << qMakePair(url,
                                   encodeTrade("900010",
                                               {{"serial_no", head(submitted.at(i), "serial_no")},
                                                {"tr_acdt", head(submitted.at(i), "tr_acdt")},
                                                {"step", stepName}},
                                               sessions[user]));
        }
        return decodeAll(posts);
    };
    for (const KvAnswer &checked : steps(QStringLiteral("C102"), QStringLiteral("check"), 1))
        EXPECT_TRUE(checked.ok()) << checked.errorText();
    const QList<KvAnswer> approvals = steps(QStringLiteral("C103"), QStringLiteral("approve"), 2);
    for (int i = 0; i < Payments; ++i) {
        SCOPED_TRACE(i);
        const KvAnswer &first = approvals.at(2 * i), &second = approvals.at(2 * i + 1);
        // Exactly one of the two matching approvals may succeed.
        ASSERT_NE(first.ok(), second.ok()) << first.errorText() << " / " << second.errorText();
        // The losing approval is refused with 2003.
        EXPECT_EQ(head(first.ok() ? second : first, "ret_code"), "2003");
        const KvAnswer stat = decoded(post(network, url,
                                           encodeTrade("900013",
                                                       {{"serial_no", head(submitted.at(i), "serial_no")},
                                                        {"tr_acdt", head(submitted.at(i), "tr_acdt")}},
                                                       sessions["C101"])));
        // After approval, the status is expected to be "9", the value the two-server test below
        // also links to approve.
        EXPECT_EQ(body(stat, "stat"), "9");
    }
    EXPECT_TRUE(process.running());
}

// Several kvserver processes serve one database behind a load balancer: a session opened on
// one works on the other, and when both take a step on the same transaction at the same moment
// exactly one of the steps is taken.
TEST_F(ServerTest, TwoServerProcessesOnOneDatabaseShareSessionsAndTakeOneOfTwoStepsAtOnce)
{
    KvServerProcess first, second;
    // Both processes are started on the fixture's same database path.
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
    // A session opened on server a is used on server b, which shows the two share sessions.
    ASSERT_TRUE(trade(b, "542007", {}, maker).ok());
    const QString checker = logIn(b, "P002"), approverA = logIn(a, "P003"), approverB = logIn(b, "P004");
    constexpr int Rounds = 6;
    QList<KvAnswer> txs;
    for (int round = 0; round < Rounds; ++round) {
        // Round r submits an inbank amount of 20+r .00, which identifies the round in the final
        // balance check, and each one is checked on the other server.
        txs << trade(a, "542009", {{"inbank_amt", QString::number(20 + round) + ".00"}, {"outbank_amt", "1.00"}},
                     maker);
        ASSERT_TRUE(txs.last().ok()) << txs.last().errorText();
        ASSERT_TRUE(trade(b, "900010",
                          {{"serial_no", head(txs.last(), "serial_no")},
                           {"tr_acdt", head(txs.last(), "tr_acdt")},
                           {"step", "check"}},
                          checker)
                        .ok());
    }

    QString inForce;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // The second server returns the transaction on even rounds and approves it on odd ones.
        const QString stepB = round % 2 ? QStringLiteral("approve") : QStringLiteral("unapprove");
        auto stepRequest = [&](const QString &stepName, const QString &session) {
            return encodeTrade("900010",
                               {{"serial_no", head(txs.at(round), "serial_no")},
                                {"tr_acdt", head(txs.at(round), "tr_acdt")},
                                {"step", stepName}},
                               session);
        };
        // The two steps are posted together, one to each server, and the replies come back in the
        // order they were posted.
        const QList<HttpReply> replies = postAll(
            network, {{a, stepRequest("approve", approverA)}, {b, stepRequest(stepB, approverB)}});
        const KvAnswer answerA = decoded(replies.at(0)), answerB = decoded(replies.at(1));
        ASSERT_NE(answerA.ok(), answerB.ok()) << answerA.errorText() << " / " << answerB.errorText();
        const KvAnswer &refused = answerA.ok() ? answerB : answerA;
        EXPECT_EQ(head(refused, "ret_code"), "2003") << refused.errorText() << refused.errorCause();
        // If server a won, the step taken was approve; otherwise it was whatever server b sent
        // this round.
        const QString taken = answerA.ok() ? QStringLiteral("approve") : stepB;

        const Fields serial = {{"serial_no", head(txs.at(round), "serial_no")},
                               {"tr_acdt", head(txs.at(round), "tr_acdt")}};
        // The flow is read back through the fixture's call, and the rows are numbered from 1 up to
        // RecordCount.
        const KvAnswer flow = call("900011", serial, login("P001"));
        QStringList steps;
        for (int row = 1; row <= flow.rows.RecordCount(); ++row)
            steps << flow.rows.GetFieldValue("step", row);
        EXPECT_EQ(steps, QStringList({"submit", "check", taken}));
        // An approved transaction reads "9", and one that was returned by unapprove reads "4".
        EXPECT_EQ(body(call("900013", serial, login("P001")), "stat"), taken == "approve" ? "9" : "4");
        // Rounds run in order, so after the loop inForce holds the amount of the last approved
        // round, if any round was approved.
        if (taken == QLatin1String("approve"))
            inForce = QString::number(20 + round) + ".00";
    }
    // The limits seen on server b must be those of the last approved round, or the starting
    // 1000000.00 when no round was approved.
    EXPECT_EQ(body(trade(b, "542007", {}, maker), "inbank_amt"), inForce.isEmpty() ? "1000000.00" : inForce);
    EXPECT_TRUE(first.running() && second.running());
}
