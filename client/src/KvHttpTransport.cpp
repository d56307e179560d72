#include "KvHttpTransport.h"

#include "KvProtocol.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace {
// How often a wait that may be given up asks whether the answer is still wanted.
constexpr int kAskEveryMs = 100;
} // namespace

KvHttpTransport::KvHttpTransport(const QUrl &url, int timeoutSeconds, const QList<QSslCertificate> &authorities)
    : m_url(url), m_authorities(authorities), m_timeoutMs(timeoutSeconds * 1000), m_manager(new QNetworkAccessManager)
{ }

KvHttpTransport::~KvHttpTransport()
{
    delete m_manager;
}

bool KvHttpTransport::exchange(const QByteArray &request, QByteArray &answer, QString &error)
{
    QNetworkRequest http(m_url);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    // Certificates of an https address are checked as Qt checks them by default (chain, dates,
    // host name); errors are never ignored here. Given authorities replace the system's.
    if (!m_authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(m_authorities);
        http.setSslConfiguration(tls);
    }
    QNetworkReply *reply = m_manager->post(http, request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // An answer the caller gives up is not waited for: the reply is aborted, and the server,
    // which does not notice, finishes the trade and its answer is dropped. Only queries are
    // given up (nothing a query does is left half-done).
    QTimer asking;
    bool givenUp = false;
    if (stillWanted) {
        QObject::connect(&asking, &QTimer::timeout, &loop, [&]() {
            if (!givenUp && !stillWanted()) {
                givenUp = true;
                reply->abort();
            }
        });
        asking.start(kAskEveryMs);
    }
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    asking.stop();

    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError netError = reply->error();
    const QString netText = reply->errorString();
    reply->deleteLater();

    if (givenUp) {
        answer = KvWire::encodeAnswer(
            KvAnswer::failure(QStringLiteral("已取消"), QStringLiteral("given up by the user"), KvRetCode::Cancelled));
        return true;
    }
    if (timedOut) {
        error = QStringLiteral("等待服务器应答超时（%1 秒）：%2").arg(m_timeoutMs / 1000).arg(m_url.toString());
        return false;
    }
    // kvserver answers every refusal with an encoded answer whatever the status, so a body is
    // worth decoding even with an HTTP error status; without one the transport failed.
    if (body.isEmpty()) {
        error = netError != QNetworkReply::NoError ? netText
                                                   : QStringLiteral("服务器返回空应答（HTTP %1）").arg(status);
        return false;
    }
    answer = body;
    return true;
}
