#include "KvHttp.h"

#include "KvServer.h"
#include "storage/KvDb.h"
#include "wire/KvFailure.h"

bool KvHttp::parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    address = QHostAddress(QHostAddress::LocalHost);
    port = DefaultPort;
    if (text.isEmpty())
        return true;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon >= 0 ? text.left(colon) : QString();
    const QString portText = colon >= 0 ? text.mid(colon + 1) : text;
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = quint16(value);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (!host.isEmpty() && !address.setAddress(host))
        return false;
    return true;
}

namespace {
KvHttp::Reply reply(int status, const KvAnswer &answer, const QString &trCode = {})
{
    KvHttp::Reply out{status, KvWire::encodeAnswer(answer)};
    out.trCode = trCode;
    out.retCode = answer.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"));
    out.retMsg = answer.errorText();
    out.retCause = answer.errorCause();
    return out;
}
} // namespace

KvHttp::Reply KvHttp::serveTrade(KvServer &server, const QByteArray &body, const KvCaller &caller)
{
    if (body.size() > MaxRequestBytes)
        return reply(413, kvFailureAnswer(KvRet::Malformed, QStringLiteral("请求报文过大"),
                                          QStringLiteral("%1 bytes, at most %2").arg(body.size()).arg(MaxRequestBytes)));
    KvRequest request;
    QString why;
    if (!KvWire::decodeRequest(body, request, &why))
        return reply(400, kvMalformedRequestAnswer(why));
    // Failures of the trade itself (session, rights, state) are ordinary answers.
    return reply(200, server.handle(request, caller),
                 request.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code")).trimmed().left(20));
}

KvCaller KvHttp::caller(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return {isV4 ? QHostAddress(v4).toString() : peer.toString()};
}

QString KvHttp::tradeUrl(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString()) : address.toString();
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port).arg(QLatin1String(TradePath));
}
