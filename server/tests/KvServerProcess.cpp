/*
 * Runs the real kvserver as a child process for tests and gives them HTTP clients for it. start
 * passes the demo password through the environment, asks for port 0 on loopback, and reads
 * standard output until a "listening on" line gives the trade address. postAll sends a batch of
 * posts at once and spins a local event loop until all are finished or one shared timeout ends.
 * postFrom writes raw HTTP over a socket bound to a chosen local address. errorOutput collects
 * standard error into m_errors across calls, and the destructor terminates and then kills the
 * child.
 */
#include "KvServerProcess.h"

#include "KvServerFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int StartTimeoutMs = 60000;  // the first start seeds the demo users' password hashes
// One deadline covers a whole batch in postAll, and separately the connect and the read in
// postFrom.
constexpr int ReplyTimeoutMs = 30000;

} // namespace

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
    // Checked on every finished signal because replies finish in any order; the loop quits only
    // after the last one.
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
    // If every reply is already finished, exec would otherwise sit until the timeout fires.
    if (!allFinished())
        loop.exec();
    QList<HttpReply> results;
    for (QNetworkReply *reply : replies) {
        HttpReply result;
        // A reply still running when the timer fired is aborted and reported with status 0 and an
        // error text.
        if (!reply->isFinished()) {
            reply->abort();
            result.error = QStringLiteral("no reply in time");
        } else {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = reply->readAll();
            // Status 0 means no HTTP status arrived, for example a refused connection. An HTTP
            // error such as 500 keeps its status and body with no error text.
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
    // postAll returns one result per post, so a single post always has a first result.
    return postAll(network, {{url, data}}).constFirst();
}

KvAnswer decoded(const HttpReply &reply)
{
    KvAnswer answer;
    QString error;
    // EXPECT_TRUE records a failure but lets the test go on with a default answer.
    EXPECT_TRUE(KvWire::decodeAnswer(reply.body, answer, &error)) << error << " " << reply.error;
    return answer;
}

HttpReply postFrom(const QHostAddress &from, const QUrl &url, const QByteArray &data)
{
    HttpReply reply;
    QTcpSocket socket;
    // Binding before connecting fixes the source address the server sees.
    if (!socket.bind(from)) {
        reply.error = QStringLiteral("cannot bind to %1: %2").arg(from.toString(), socket.errorString());
        return reply;
    }
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(ReplyTimeoutMs)) {
        reply.error = socket.errorString();
        return reply;
    }
    // Connection: close makes the server close once it has replied, so the read loop below ends on
    // disconnect instead of reading Content-Length.
    socket.write("POST " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.authority().toUtf8()
                 + "\r\nContent-Type: application/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(data.size()) + "\r\n\r\n" + data);
    QByteArray in;
    QElapsedTimer clock;
    clock.start();
    // Polls in 200 ms steps so the state and the clock are checked again even when no data comes.
    while (socket.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < ReplyTimeoutMs) {
        socket.waitForReadyRead(200);
        in += socket.readAll();
    }
    in += socket.readAll();
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK", so element 1 is the status. The
    // body starts 4 bytes after the blank line's start.
    const QList<QByteArray> statusLine = in.left(in.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2) {
        reply.error = QStringLiteral("no complete reply");
        return reply;
    }
    reply.status = statusLine.at(1).toInt();
    reply.body = in.mid(headEnd + 4);
    return reply;
}

KvServerProcess::~KvServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Terminate asks the program to shut down first; kill follows only if it is still running
    // after 10 s.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QUrl KvServerProcess::start(const QString &database, const QString &demoPassword, const QString &files,
                            const QStringList &options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_DEMO_PASSWORD"), demoPassword);
    m_process.setProcessEnvironment(env);
    // Port 0 lets the system pick a free port; the real one is read back from the program's
    // output.
    QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), database};
    if (!files.isEmpty())
        arguments << QStringLiteral("--files") << files;
    arguments << options;
    m_process.start(QStringLiteral(KVSERVER_PROGRAM), arguments);
    // An empty QUrl is invalid, which is how callers detect the failure.
    if (!m_process.waitForStarted(StartTimeoutMs))
        return {};
    static const QRegularExpression line(QStringLiteral("listening on (http://127\\.0\\.0\\.1:[0-9]+/trade)"));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Output accumulates because the line may arrive split across reads, so the pattern is matched
    // against everything read so far.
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

qint64 KvServerProcess::residentBytes() const
{
    // /proc exists only on Linux; elsewhere the open fails and -1 is returned.
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+([0-9]+) kB"));
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
    // VmRSS is in kB, so 2048 kB gives 2097152 bytes.
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

QString KvServerProcess::errorOutput(const QString &expected, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // m_errors keeps earlier text, so a later call also finds lines that arrived during earlier
    // calls.
    while (!m_errors.contains(expected) && clock.elapsed() < ms && running()) {
        m_process.waitForReadyRead(200);
        m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    return m_errors;
}
