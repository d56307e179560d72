#pragma once

// Helpers of the tests that run the real kvserver program and talk HTTP to it.

#include "KvServerFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

inline constexpr int StartTimeoutMs = 60000; // the first start seeds the demo users' password hashes
inline constexpr int ReplyTimeoutMs = 30000;

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QString error;
};

// Sends every (url, body) at once and waits for all the replies.
inline QList<HttpReply> postAll(QNetworkAccessManager &network, const QList<QPair<QUrl, QByteArray>> &posts)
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

inline HttpReply post(QNetworkAccessManager &network, const QUrl &url, const QByteArray &data)
{
    return postAll(network, {{url, data}}).constFirst();
}

inline KvAnswer decoded(const HttpReply &reply)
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
    QUrl start(const QString &database, const QString &demoPassword, const QString &files = {},
               const QStringList &options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_DEMO_PASSWORD"), demoPassword);
        m_process.setProcessEnvironment(env);
        QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                                 database};
        if (!files.isEmpty())
            arguments << QStringLiteral("--files") << files;
        arguments << options;
        m_process.start(QStringLiteral(KVSERVER_PROGRAM), arguments);
        if (!m_process.waitForStarted(StartTimeoutMs))
            return {};
        static const QRegularExpression line(QStringLiteral("listening on (https?://127\\.0\\.0\\.1:[0-9]+/trade)"));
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

    // The program's resident memory in bytes, from /proc; -1 where there is none.
    qint64 residentBytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+([0-9]+) kB"));
        const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
    }

    // The program's peak resident memory since it started or since resetPeak(); -1 where
    // there is none.
    qint64 peakResidentBytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+([0-9]+) kB"));
        const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
    }
    // Starts the peak over from the present resident memory; false where the system cannot.
    bool resetPeak() const
    {
        QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(m_process.processId()));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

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
    // Standard error so far, waiting up to `ms` until `text` stands in it `count` times: each
    // line is written by the thread that answered, after its answer, so the lines of requests
    // answered one after the other may still arrive in another order.
    QString errorOutputCounting(const QString &text, int count, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_errors.count(text) < count && clock.elapsed() < ms && running()) {
            m_process.waitForReadyRead(200);
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return m_errors;
    }

private:
    QProcess m_process;
    QString m_errors;
};

// A connection written to byte by byte, as a slow or hostile client would.
class RawConnection
{
public:
    // Connects to `url`, from the local address `from` when one is given (any of 127.0.0.0/8
    // reaches a server on 127.0.0.1), as a client on another machine would.
    bool open(const QUrl &url, const QHostAddress &from = {})
    {
        if (!from.isNull() && !m_socket.bind(from))
            return false;
        m_socket.connectToHost(url.host(), quint16(url.port()));
        return m_socket.waitForConnected(10000);
    }
    QString errorString() const { return m_socket.errorString(); }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(10000);
    }

    // Reads what has come in meanwhile (waiting up to `waitMs` for something new).
    QByteArray received(int waitMs = 0)
    {
        if (waitMs > 0 && m_socket.bytesAvailable() == 0 && m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.waitForReadyRead(waitMs);
        m_in += m_socket.readAll();
        return m_in;
    }

    // Reads until the server closes the connection, at most `waitMs`; false when it did not.
    bool closedByServer(int waitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < waitMs) {
            m_socket.waitForReadyRead(200);
            m_in += m_socket.readAll();
        }
        m_in += m_socket.readAll();
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

    // Ends our side of the connection (TCP half-close): the server sees the end of the request
    // stream and may still answer.
    void halfClose() { ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR); }

    QByteArray statusLine() const { return m_in.left(m_in.indexOf("\r\n")); }
    // The response's body (after its head), as received so far.
    QByteArray responseBody() const
    {
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : m_in.mid(end + 4);
    }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_in;
};

inline QByteArray postHead(qint64 length)
{
    return "POST /trade HTTP/1.1\r\nHost: kv\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// One POST on a connection of its own from the local address `from` (see RawConnection::open);
// status 0 and `error` when it cannot connect.
inline HttpReply postFrom(const QHostAddress &from, const QUrl &url, const QByteArray &data)
{
    RawConnection connection;
    HttpReply reply;
    if (!connection.open(url, from)) {
        reply.error = connection.errorString();
        return reply;
    }
    connection.send("POST /trade HTTP/1.1\r\nHost: kv\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(data.size()) + "\r\n\r\n" + data);
    if (!connection.closedByServer(ReplyTimeoutMs))
        reply.error = QStringLiteral("no reply in time");
    reply.status = connection.statusLine().split(' ').value(1).toInt();
    reply.body = connection.responseBody();
    return reply;
}
