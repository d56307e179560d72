/*
 * Turns one POST body into the reply the HTTP front sends. decodeBody refuses a body over
 * MaxRequestBytes with 413 and one that doesn't decode with 400; serveRequest hands a decoded
 * request to the server and wraps its answer as a 200 reply. Every reply carries the encoded
 * answer plus the trade code, result code, text and cause read from it for the log. serveStreamed
 * leaves a stored file the answer carries in the reply, so the body is split around it and
 * replyLength adds the file's base64 length.
 */
#include "KvHttp.h"

#include "KvServer.h"
#include "KvTradeError.h"
#include "wire/KvFailure.h"

bool KvHttp::parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    address = QHostAddress(QHostAddress::LocalHost);
    port = DefaultPort;
    if (text.isEmpty())
        return true;
    // The last colon splits off the port, so "[::1]:8642" keeps the address's own colons; a text
    // with no colon is the port alone.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon >= 0 ? text.left(colon) : QString();
    const QString portText = colon >= 0 ? text.mid(colon + 1) : text;
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    // Port 0 passes; a port that isn't a number or is over 65535 fails.
    if (!ok || value > 65535)
        return false;
    port = quint16(value);
    // Brackets are stripped only as a pair: "[::1]" becomes "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // An empty host, as in ":8642", keeps loopback.
    if (!host.isEmpty() && !address.setAddress(host))
        return false;
    return true;
}

namespace {
// The reply of `answer`, its body encoded whole, or with `file` around the stored file.
KvHttp::Reply reply(int status, const KvAnswer &answer, const QString &trCode = {}, const KvAnswerFile &file = {})
{
    KvHttp::Reply out;
    out.status = status;
    if (file.isOpen()) {
        // The encoder fills bodyAfterFile with what follows the file's bytes; body holds what
        // precedes them.
        out.body = KvWire::encodeAnswerAroundFile(answer, out.bodyAfterFile);
        out.file = file;
    } else {
        out.body = KvWire::encodeAnswer(answer);
    }
    out.trCode = trCode;
    out.retCode = answer.doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_code"));
    out.retMsg = answer.errorText();
    out.retCause = answer.errorCause();
    return out;
}

QString trCodeOf(const KvRequest &request)
{
    // Trimmed and cut to 20 characters, as the log records it.
    return request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code")).trimmed().left(20);
}
} // namespace

KvHttp::Reply KvHttp::serveTrade(KvServer &server, const QByteArray &body, const KvCaller &caller)
{
    KvRequest request;
    Reply refused;
    if (!decodeBody(body, request, refused))
        return refused;
    return serveRequest(server, request, caller);
}

bool KvHttp::decodeBody(const QByteArray &body, KvRequest &request, Reply &refused)
{
    if (body.size() > MaxRequestBytes) {
        refused = refusal(413, KvRet::Malformed, QStringLiteral("请求报文过大"),
                          QStringLiteral("%1 bytes, at most %2").arg(body.size()).arg(MaxRequestBytes));
        return false;
    }
    QString why;
    if (!KvWire::decodeRequest(body, request, &why)) {
        refused = reply(400, kvMalformedRequestAnswer(why));
        return false;
    }
    return true;
}

KvHttp::Reply KvHttp::serveRequest(KvServer &server, const KvRequest &request, const KvCaller &caller)
{
    // Failures of the trade itself (session, rights, state) are ordinary answers.
    return reply(200, server.handle(request, caller), trCodeOf(request));
}

KvHttp::Reply KvHttp::serveStreamed(KvServer &server, const KvRequest &request, const KvCaller &caller)
{
    KvAnswerFile file;
    const KvAnswer answer = server.handle(request, caller, &file);
    return reply(200, answer, trCodeOf(request), file);
}

qint64 KvHttp::replyLength(const Reply &reply)
{
    // Base64 of n bytes: four characters for every three, the last group padded.
    const qint64 fileChars = reply.file.isOpen() ? (reply.file.size() + 2) / 3 * 4 : 0;
    return reply.body.size() + fileChars + reply.bodyAfterFile.size();
}

KvHttp::Reply KvHttp::refusal(int status, const QString &retCode, const QString &text, const QString &cause)
{
    return reply(status, kvFailureAnswer(retCode, text, cause));
}

KvCaller KvHttp::caller(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    // An IPv4-mapped IPv6 peer is reduced to its IPv4 form.
    return {isV4 ? QHostAddress(v4).toString() : peer.toString()};
}

QString KvHttp::tradeUrl(const QHostAddress &address, quint16 port, bool tls)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("%1://%2:%3%4")
        .arg(tls ? QLatin1String("https") : QLatin1String("http"), host)
        .arg(port)
        .arg(QLatin1String(TradePath));
}
