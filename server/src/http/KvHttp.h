#pragma once

#include "KvProtocol.h"
#include "KvServer.h"
#include "KvServerExport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// How kvserver serves the trades over HTTP: one route, POST /trade. The request body is an
// encoded request; the response body is always an encoded answer, whatever the status.
namespace KvHttp {
inline constexpr quint16 DefaultPort = 8642;
inline constexpr qint64 MaxRequestBytes = 64 * 1024 * 1024;
inline constexpr char TradePath[] = "/trade";
inline constexpr char ContentType[] = "application/xml; charset=utf-8";

struct Reply
{
    int status = 200; // 200 every answer of a trade (refusals too), 400 not a request, 413 too large
    QByteArray body;
    // An answer carrying a stored file: `body` is what comes before the file's bytes, which are
    // sent base64-encoded from `file` as the client takes them, then `bodyAfterFile`.
    KvAnswerFile file;
    QByteArray bodyAfterFile;
    // What the answer says, for the server's log: the trade asked for (empty when the body was
    // no request) and the answer's result code, text and detail.
    QString trCode;
    QString retCode;
    QString retMsg;
    QString retCause;
    bool refused() const { return retCode != KvRetCode::Ok; }
};

// "ADDR:PORT", "[v6]:PORT", ":PORT" or "PORT"; the address defaults to loopback and an empty
// text to loopback on DefaultPort. False for a port that is not 0..65535 or an address that is
// not an IP address.
KVSERVER_EXPORT bool parseListen(const QString &text, QHostAddress &address, quint16 &port);

// The response to one POST of `body` to the trade route, sent by `caller`: decodeBody, then
// serveRequest.
KVSERVER_EXPORT Reply serveTrade(KvServer &server, const QByteArray &body, const KvCaller &caller = {});
// The body as a request; false with the refusal to send (400, 413) when it is none.
KVSERVER_EXPORT bool decodeBody(const QByteArray &body, KvRequest &request, Reply &refusal);
KVSERVER_EXPORT Reply serveRequest(KvServer &server, const KvRequest &request, const KvCaller &caller = {});
// The same, a stored file the answer carries left on disk in the reply's `file`.
KVSERVER_EXPORT Reply serveStreamed(KvServer &server, const KvRequest &request, const KvCaller &caller);
// The length of the reply's whole body as sent.
KVSERVER_EXPORT qint64 replyLength(const Reply &reply);
// A refusal of the front itself (status, message, detail), its body an encoded failure answer.
KVSERVER_EXPORT Reply refusal(int status, const QString &retCode, const QString &text, const QString &cause);

// The caller as the server records it: the peer's address, an IPv4 address in its own form
// even when it reached an IPv6 socket ("::ffff:192.0.2.7" is "192.0.2.7").
KVSERVER_EXPORT KvCaller caller(const QHostAddress &peer);

// "http://ADDR:PORT/trade" ("https://" with `tls`), an IPv6 address in brackets.
KVSERVER_EXPORT QString tradeUrl(const QHostAddress &address, quint16 port, bool tls = false);
} // namespace KvHttp
