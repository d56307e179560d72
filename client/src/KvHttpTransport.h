#pragma once

#include "KvWire.h"

#include <QUrl>

class QNetworkAccessManager;

// kvserver's POST /trade, synchronous for the caller: a local event loop waits for the reply
// (user input held back, paint events processed so the wait window stays alive) until the
// answer arrives or the time-out passes.
class KvHttpTransport final : public IKvTransport
{
public:
    KvHttpTransport(const QUrl &url, int timeoutSeconds);
    ~KvHttpTransport() override;
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override;

private:
    QUrl m_url;
    int m_timeoutMs;
    QNetworkAccessManager *m_manager;
};
