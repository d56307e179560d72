#pragma once

// The real kvserver program, started for a test on a free loopback port, and the HTTP client
// the tests talk to it with.

#include "KvWire.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QString error;
};

// Sends every (url, body) at once and waits for all the replies.
QList<HttpReply> postAll(QNetworkAccessManager &network, const QList<QPair<QUrl, QByteArray>> &posts);
HttpReply post(QNetworkAccessManager &network, const QUrl &url, const QByteArray &data);
// One POST on a connection of its own made from the local address `from` (any of 127.0.0.0/8
// reaches a server on 127.0.0.1), as a client on another machine would.
HttpReply postFrom(const QHostAddress &from, const QUrl &url, const QByteArray &data);
// The reply's body as an answer (a test failure when it is none).
KvAnswer decoded(const HttpReply &reply);

class KvServerProcess
{
public:
    ~KvServerProcess();

    // Starts kvserver on a free loopback port and returns its trade address, empty on failure.
    QUrl start(const QString &database, const QString &demoPassword, const QString &files = {},
               const QStringList &options = {});
    bool running() const { return m_process.state() == QProcess::Running; }
    // The program's resident memory in bytes, from /proc; -1 where there is none.
    qint64 residentBytes() const;
    // Standard error so far, waiting up to `ms` for a line that contains `expected`.
    QString errorOutput(const QString &expected, int ms = 5000);

private:
    QProcess m_process;
    QString m_errors;
};
