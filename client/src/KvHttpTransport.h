#pragma once

#include "KvWire.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>

class QNetworkAccessManager;

// kvserver's POST /trade, synchronous for the caller: a local event loop waits for the reply
// (user input held back, paint events processed so the wait window stays alive) until the
// answer arrives or the time-out passes.
class KvHttpTransport final : public IKvTransport
{
public:
    // An https address's certificate must chain to one of `authorities`, or to one of the
    // system's when none are given.
    KvHttpTransport(const QUrl &url, int timeoutSeconds, const QList<QSslCertificate> &authorities = {});
    ~KvHttpTransport() override;
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override;

private:
    QUrl m_url;
    QList<QSslCertificate> m_authorities;
    int m_timeoutMs;
    QNetworkAccessManager *m_manager;
};
