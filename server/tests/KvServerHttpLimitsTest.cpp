// What the real kvserver program refuses and withstands over loopback: refusals by status,
// half-closed clients, many half-open connections from one address, answers nobody reads, TLS.

#include "KvHttpTestSupport.h"

#include <QDir>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts kvserver on an SQLite file of its own; what is tested here is the HTTP front, which
// is the same on every database, so the suite's PostgreSQL run leaves it out.
#define KV_FRONT_ONLY_ON_SQLITE()                                                                                      \
    do {                                                                                                               \
        if (!testPostgresUrl().isEmpty())                                                                              \
            GTEST_SKIP() << "the HTTP front does not depend on the database: tested in the SQLite run";                \
    } while (false)

QString startServer(KvServerProcess &server, QTemporaryDir &dir, QUrl &url, const QStringList &options = {})
{
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    url = server.start(dir.filePath(QStringLiteral("kv.db")), QStringLiteral("limits-demo-pw"), {}, options);
    return url.isValid() ? QString() : QStringLiteral("kvserver did not start");
}

// A plain socket, connected from `from` (a loopback address) to `url`, that the test reads
// only when it says so: the kernel holds what the server sends meanwhile.
int rawConnect(const QUrl &url, const char *from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(quint16(url.port()));
    inet_pton(AF_INET, url.host().toLatin1().constData(), &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

QByteArray tradeRequest(const QByteArray &body)
{
    return postHead(body.size()) + body;
}

int pendingBytes(int fd)
{
    int pending = 0;
    return ::ioctl(fd, FIONREAD, &pending) == 0 ? pending : -1;
}

} // namespace

// Every refusal of a head is answered by its status before any body is read, closes the
// connection and is logged with the caller's address. Those of the front carry an encoded
// answer; a head the HTTP library cannot read at all gets its own short page, same status.
TEST(KvServerHttpLimits, EveryRefusalOfAHeadIsAnsweredByItsStatusAndLogged)
{
    KV_FRONT_ONLY_ON_SQLITE();
    QTemporaryDir dir;
    KvServerProcess server;
    QUrl url;
    const QString failed = startServer(server, dir, url);
    ASSERT_TRUE(failed.isEmpty()) << failed;

    const QByteArray post = "POST /trade HTTP/1.1\r\nHost: kv\r\n";
    struct Case
    {
        QByteArray head;
        const char *status;
        const char *retMsg;
    }; // retMsg null: the library's page
    const Case cases[] = {
        {post + "Content-Length: 67108865\r\n\r\n", "413 Content Too Large", "请求报文过大"},
        {post + "Transfer-Encoding: chunked\r\n\r\n", "411 Length Required", "请求报文须声明长度"},
        {post + "\r\n", "411 Length Required", "请求报文须声明长度"},
        {post + "X-Pad: " + QByteArray(20000, 'a') + "\r\nContent-Length: 5\r\n\r\n",
         "431 Request Header Fields Too Large", "请求头过大"},
        {post + "X-Pad: " + QByteArray(40000, 'a') + "\r\nContent-Length: 5\r\n\r\n",
         "431 Request Header Fields Too Large", nullptr},
        {post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", "400 Bad Request", "请求报文格式错误"},
        {post + "Content-Length : 5\r\n\r\n", "400 Bad Request", "请求报文格式错误"},
        {post + "X-A: a\rb\r\nContent-Length: 5\r\n\r\n", "400 Bad Request", "请求报文格式错误"},
        {post
             + "X-A: a\x01"
               "b\r\nContent-Length: 5\r\n\r\n",
         "400 Bad Request", "请求报文格式错误"},
        {post + QByteArray("X\0A: b\r\nContent-Length: 5\r\n\r\n", 30), "400 Bad Request", nullptr},
        {"POST /trade HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "400 Bad Request", "请求报文格式错误"},
        {"POST /trade HTTQ/1.1\r\nHost: kv\r\n\r\n", "400 Bad Request", nullptr},
        {"POST /trade HTTP/2.0\r\nHost: kv\r\n\r\n", "505 HTTP Version Not Supported", nullptr},
        {"GET /trade HTTP/1.1\r\nHost: kv\r\n\r\n", "405 Method Not Allowed", "请求方法不支持"},
        {"POST /other HTTP/1.1\r\nHost: kv\r\nContent-Length: 1\r\n\r\n", "404 Not Found", "请求地址不存在"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head.left(60).toStdString());
        RawConnection connection;
        ASSERT_TRUE(connection.open(url));
        connection.send(c.head);
        EXPECT_TRUE(connection.closedByServer(10000));
        EXPECT_EQ(connection.statusLine(), "HTTP/1.1 " + QByteArray(c.status));
        if (c.retMsg) {
            KvAnswer answer;
            QString why;
            ASSERT_TRUE(KvWire::decodeAnswer(connection.responseBody(), answer, &why)) << why;
            EXPECT_EQ(head(answer, "ret_code"), "1000");
            EXPECT_EQ(answer.errorText(), QString::fromUtf8(c.retMsg));
        }
        if (QByteArray(c.status).startsWith("405")) {
            EXPECT_TRUE(connection.received().contains("\r\nAllow: POST\r\n"));
        }
    }
    const QString refusal = QStringLiteral(" from 127.0.0.1: 1000 ");
    const QString log = server.errorOutputCounting(refusal, int(std::size(cases)));
    EXPECT_EQ(log.count(refusal), int(std::size(cases))) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("请求报文格式错误 (no Host header) HTTP 400"))) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("请求报文格式错误 (refused by the HTTP library) HTTP 505"))) << log;
    EXPECT_TRUE(server.running());
}

// A connection stays open for the next request; one that asks first is told to send its body;
// one that asks to close, or that half-closes after sending its request, still gets its
// answer, then the connection ends.
TEST(KvServerHttpLimits, KeptAliveAskingClosedOrHalfClosedEachConnectionGetsItsAnswers)
{
    KV_FRONT_ONLY_ON_SQLITE();
    QTemporaryDir dir;
    KvServerProcess server;
    QUrl url;
    const QString failed = startServer(server, dir, url);
    ASSERT_TRUE(failed.isEmpty()) << failed;
    const QByteArray query = encodeTrade("542007", {});
    auto answered = [](const QByteArray &response) {
        return response.count("HTTP/1.1 200 OK\r\n") == 1 && response.contains("会话无效，请重新登录");
    };

    RawConnection kept;
    ASSERT_TRUE(kept.open(url));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const qsizetype before = kept.received().size();
        kept.send(tradeRequest(query));
        QElapsedTimer clock;
        clock.start();
        while (!answered(kept.received(200).mid(before)) && clock.elapsed() < 10000) { }
        EXPECT_TRUE(answered(kept.received().mid(before)));
    }
    EXPECT_FALSE(kept.closed());

    // A client that asks before sending its body is told to go on.
    RawConnection asking;
    ASSERT_TRUE(asking.open(url));
    asking.send("POST /trade HTTP/1.1\r\nHost: kv\r\nExpect: 100-continue\r\nContent-Length: "
                + QByteArray::number(query.size()) + "\r\n\r\n");
    EXPECT_EQ(asking.received(10000), "HTTP/1.1 100 Continue\r\n\r\n");
    asking.send(query);
    QElapsedTimer asked;
    asked.start();
    while (!answered(asking.received(200).mid(25)) && asked.elapsed() < 10000) { }
    EXPECT_TRUE(answered(asking.received().mid(25)));

    const QByteArray closing = "POST /trade HTTP/1.1\r\nHost: kv\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(query.size()) + "\r\n\r\n" + query;
    const QByteArray http10 = "POST /trade HTTP/1.0\r\nContent-Length: " + QByteArray::number(query.size()) + "\r\n\r\n"
        + query;
    for (const QByteArray &request : {closing, http10}) {
        SCOPED_TRACE(request.left(40).toStdString());
        RawConnection connection;
        ASSERT_TRUE(connection.open(url));
        connection.send(request);
        EXPECT_TRUE(connection.closedByServer(10000));
        EXPECT_TRUE(answered(connection.received()));
    }

    const int halfClosed = rawConnect(url, "127.0.0.1");
    ASSERT_GE(halfClosed, 0);
    ASSERT_TRUE(sendAll(halfClosed, tradeRequest(query)));
    ::shutdown(halfClosed, SHUT_WR);
    QByteArray response;
    char buffer[4096];
    timeval wait{10, 0};
    setsockopt(halfClosed, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (ssize_t got; (got = ::recv(halfClosed, buffer, sizeof buffer, 0)) > 0;)
        response.append(buffer, got);
    ::close(halfClosed);
    EXPECT_TRUE(answered(response)) << response.left(300).toStdString();
}

// One address opens as many connections as it can and sends part of a head on each: it gets
// its share, the rest are turned away at once (and counted in the log, not a line each), and a
// client on another address is served meanwhile.
TEST(KvServerHttpLimits, ThousandHalfOpenConnectionsFromOneAddressDoNotStopAnother)
{
    KV_FRONT_ONLY_ON_SQLITE();
    constexpr int Wanted = 1000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int attackers = int(qMin<rlim_t>(Wanted, files.rlim_cur > 200 ? files.rlim_cur - 200 : 0));
    if (attackers < 300)
        GTEST_SKIP() << "only " << files.rlim_cur << " open files allowed here; the test needs over 500";
    QTemporaryDir dir;
    KvServerProcess server;
    QUrl url;
    const QString failed = startServer(server, dir, url, {QStringLiteral("--max-connections"), QStringLiteral("1000")});
    ASSERT_TRUE(failed.isEmpty()) << failed;
    const int probe = rawConnect(url, "127.0.0.2");
    if (probe < 0)
        GTEST_SKIP() << "cannot connect from 127.0.0.2 here";
    ::close(probe);

    std::vector<int> halfOpen;
    for (int i = 0; i < attackers; ++i) {
        const int fd = rawConnect(url, "127.0.0.1");
        ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
        sendAll(fd, "POST /trade HTTP/1.1\r\nHost: kv\r\nContent-Le");
        halfOpen.push_back(fd);
    }

    // The other address is served, over a connection of its own, while the attack holds.
    const int other = rawConnect(url, "127.0.0.2");
    ASSERT_GE(other, 0);
    ASSERT_TRUE(sendAll(other, tradeRequest(encodeTrade("542007", {}))));
    QByteArray response;
    QElapsedTimer clock;
    clock.start();
    while (!response.contains("会话无效") && clock.elapsed() < 10000) {
        char buffer[4096];
        const ssize_t got = ::recv(other, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            response.append(buffer, got);
        else
            QThread::msleep(20);
    }
    EXPECT_TRUE(response.startsWith("HTTP/1.1 200 OK")) << response.left(200).toStdString();
    ::close(other);

    // Those beyond the address's share were told so and closed.
    int turnedAway = 0;
    for (int fd : halfOpen) {
        char buffer[512];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0 && QByteArray(buffer, int(got)).startsWith("HTTP/1.1 503"))
            ++turnedAway;
        ::close(fd);
    }
    EXPECT_EQ(turnedAway, attackers - 250);
    const QString log = server.errorOutput(QStringLiteral("more refusals not logged"));
    EXPECT_TRUE(log.contains(QStringLiteral("服务器连接数已满，请稍后再试 (too many connections from this address)")))
        << log.left(500);
    EXPECT_LT(log.count(QLatin1Char('\n')), attackers - 250);
}

// Sixty clients fetch a 20 MB file each and never read the answer: the server streams each
// from the file as its client takes it, so it holds next to nothing for them.
TEST(KvServerHttpLimits, AnswersNobodyReadsDoNotPinTheServersMemory)
{
    KV_FRONT_ONLY_ON_SQLITE();
    QTemporaryDir dir;
    KvServerProcess server;
    QUrl url;
    const QString failed = startServer(server, dir, url);
    ASSERT_TRUE(failed.isEmpty()) << failed;
    if (server.residentBytes() < 0)
        GTEST_SKIP() << "no /proc/PID/status to read the server's resident memory from";

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const KvAnswer login = decoded(
        post(network, url, encodeTrade("900001", {{"user_no", "P001"}, {"password", "limits-demo-pw"}})));
    ASSERT_TRUE(login.ok()) << login.errorText();
    const QString session = head(login, "session");
    constexpr qsizetype FileBytes = 20 * 1000 * 1000;
    KvRequest submission = makeTrade("542009", {{"inbank_amt", "10.00"}, {"outbank_amt", "1.00"}}, session);
    submission.fileName = QStringLiteral("big.dat");
    submission.fileData = QByteArray(FileBytes, 'x');
    for (qsizetype i = 0; i < FileBytes; i += 4096)
        submission.fileData[i] = char(i / 4096);
    const KvAnswer stored = decoded(post(network, url, KvWire::encodeRequest(submission)));
    ASSERT_TRUE(stored.ok()) << stored.errorText() << stored.errorCause();
    submission = KvRequest();

    // The file comes back whole to a client that reads.
    const HttpReply fetched = post(network, url, encodeTrade("900006", {{"path", "99999999/big.dat"}}, session));
    KvAnswer file = decoded(fetched);
    ASSERT_TRUE(file.ok()) << file.errorText();
    EXPECT_EQ(file.fileName, "big.dat");
    ASSERT_EQ(file.fileData.size(), FileBytes);
    EXPECT_EQ(file.fileData.at(4096 * 7), char(7));
    file = KvAnswer();

    const qint64 before = server.residentBytes();
    const bool peakKnown = server.resetPeak();
    constexpr int Readers = 60;
    const QByteArray fetch = tradeRequest(encodeTrade("900006", {{"path", "99999999/big.dat"}}, session));
    std::vector<int> readers;
    for (int i = 0; i < Readers; ++i) {
        const int fd = rawConnect(url, "127.0.0.1");
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, fetch));
        readers.push_back(fd);
    }
    // Every answer has begun: its first bytes wait in the client's socket.
    QElapsedTimer clock;
    clock.start();
    auto started = [&] {
        return std::all_of(readers.begin(), readers.end(), [](int fd) { return pendingBytes(fd) > 64 * 1024; });
    };
    while (!started() && clock.elapsed() < 60000)
        QThread::msleep(100);
    EXPECT_TRUE(started());
    QThread::msleep(1000);
    qint64 most = server.residentBytes();
    const qint64 peak = peakKnown ? server.peakResidentBytes() : most;
    most = qMax(most, peak);
    RecordProperty("resident_growth_bytes", std::to_string(most - before));
    EXPECT_LT(most - before, 200 * 1000 * 1000) << "before " << before << ", at most " << most;

    // Meanwhile other requests are served.
    EXPECT_TRUE(decoded(post(network, url, encodeTrade("542007", {}, session))).ok());
    for (int fd : readers)
        ::close(fd);
}

// Requests of 63 MiB each, sent at once by callers that are not logged in: their bodies are
// read and served a few at a time, within the body memory, so that together they cost the
// server about what one costs.
TEST(KvServerHttpLimits, ManyLargeBodiesAtOnceAreTakenAFewAtATime)
{
    KV_FRONT_ONLY_ON_SQLITE();
    QTemporaryDir dir;
    KvServerProcess server;
    QUrl url;
    const QString failed = startServer(server, dir, url);
    ASSERT_TRUE(failed.isEmpty()) << failed;
    if (!server.resetPeak())
        GTEST_SKIP() << "the peak resident memory of the server cannot be measured here (/proc/PID/clear_refs)";
    KvRequest large = makeTrade("542007", {});
    large.fileName = QStringLiteral("large.dat");
    large.fileData = QByteArray(47 * 1024 * 1024, 'x');
    const QByteArray request = tradeRequest(KvWire::encodeRequest(large));
    large = KvRequest();
    ASSERT_GT(request.size(), 62 * 1024 * 1024);

    const qint64 before = server.residentBytes();
    constexpr int Callers = 4;
    std::vector<int> callers;
    std::vector<std::thread> senders;
    for (int i = 0; i < Callers; ++i) {
        callers.push_back(rawConnect(url, "127.0.0.1"));
        ASSERT_GE(callers.back(), 0);
    }
    for (int fd : callers)
        senders.emplace_back([fd, &request] { sendAll(fd, request); });
    for (std::thread &sender : senders)
        sender.join();
    for (int fd : callers) {
        QByteArray response;
        char buffer[4096];
        timeval wait{120, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        for (ssize_t got; !response.contains("</answer>") && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            response.append(buffer, got);
        ::close(fd);
        EXPECT_TRUE(response.contains("会话无效")) << response.left(300).toStdString();
    }
    const qint64 peak = server.peakResidentBytes();
    // One such request alone takes about five times its size while it is decoded.
    RecordProperty("peak_growth_bytes", std::to_string(peak - before));
    EXPECT_LT(peak - before, 500 * 1000 * 1000) << "before " << before << ", peak " << peak;
}

namespace {

bool openssl(const QString &folder, const QStringList &arguments, QString *output = nullptr,
             const QByteArray &input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    process.write(input);
    process.closeWriteChannel();
    const bool done = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The key must be the server's user's alone, or the server does not start; and TLS is spoken
// only in versions 1.2 and 1.3 with forward-secret key exchange and AEAD ciphers.
TEST(KvServerHttpLimits, TlsNeedsAPrivateKeyAndOffersOnlyForwardSecretAeadSuites)
{
    KV_FRONT_ONLY_ON_SQLITE();
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl not found: it makes the test's certificate and plays the clients";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString output;
    for (const char *kind : {"rsa:2048", "ec"}) {
        const QString name = QString::fromLatin1(kind).left(2);
        QStringList arguments = {
            QStringLiteral("req"),          QStringLiteral("-x509"),  QStringLiteral("-newkey"),
            QString::fromLatin1(kind),      QStringLiteral("-nodes"), QStringLiteral("-keyout"),
            name + QStringLiteral(".key"),  QStringLiteral("-out"),   name + QStringLiteral(".pem"),
            QStringLiteral("-days"),        QStringLiteral("2"),      QStringLiteral("-subj"),
            QStringLiteral("/CN=127.0.0.1")};
        if (name == QLatin1String("ec"))
            arguments << QStringLiteral("-pkeyopt") << QStringLiteral("ec_paramgen_curve:prime256v1");
        ASSERT_TRUE(openssl(dir.path(), arguments, &output)) << output;
    }
    const QString key = dir.filePath(QStringLiteral("rs.key"));
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QProcess refused;
    refused.start(QStringLiteral(KVSERVER_PROGRAM),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                   dir.filePath(QStringLiteral("kv.db")), QStringLiteral("--tls-cert"),
                   dir.filePath(QStringLiteral("rs.pem")), QStringLiteral("--tls-key"), key});
    ASSERT_TRUE(refused.waitForFinished(60000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromLocal8Bit(refused.readAllStandardError()).contains(QStringLiteral("may be read by others")));
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    for (const char *name : {"rs", "ec"}) {
        SCOPED_TRACE(name);
        KvServerProcess server;
        const QUrl url = server.start(
            dir.filePath(QStringLiteral("kv-%1.db").arg(QLatin1String(name))), QStringLiteral("tls-pw"), {},
            {QStringLiteral("--tls-cert"), dir.filePath(QLatin1String(name) + QStringLiteral(".pem")),
             QStringLiteral("--tls-key"), dir.filePath(QLatin1String(name) + QStringLiteral(".key"))});
        ASSERT_EQ(url.scheme(), "https");
        const QString connect = QStringLiteral("127.0.0.1:%1").arg(url.port());
        const QString suite = QLatin1String(name) == QLatin1String("rs")
            ? QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")
            : QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384");
        struct Case
        {
            QStringList arguments;
            bool accepted;
        };
        const Case cases[] = {
            {{QStringLiteral("-tls1_3")}, true},
            {{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), suite}, true},
            {{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("AES128-GCM-SHA256:AES256-SHA")},
             false},
            {{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
              QStringLiteral("ECDHE-RSA-AES128-SHA:ECDHE-ECDSA-AES128-SHA")},
             false},
            {{QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")}, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
            const bool accepted = openssl(
                dir.path(), QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"), connect} + c.arguments,
                &output, "Q\n");
            EXPECT_EQ(accepted && output.contains(QStringLiteral("Cipher is "))
                          && !output.contains(QStringLiteral("Cipher is (NONE)")),
                      c.accepted)
                << output.toStdString();
        }
    }
}
