#pragma once

#include "KvServerExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Whether kvserver serves a request, decided from its head alone before any of its body is
// read. The HTTP library reads the bytes (request line, fields, framing); what it lets through
// is checked here again, strictly, as a pure function of the head, so that every refusal of
// ours is decided in one place and tested without a socket.
namespace KvHttp {

struct HeadField
{
    QByteArray name;
    QByteArray value;
};

struct RequestHead
{
    QByteArray method;
    QByteArray path;         // without the query
    QByteArray version;      // "HTTP/1.1"
    QList<HeadField> fields; // in the order received, repeats kept
    qint64 headBytes = 0;    // request line and fields as received
};

struct Admission
{
    int status = 0; // 0: read the body and serve it
    QString text;   // the refusal's message (ret_msg) and detail (ret_cause)
    QString cause;
    QByteArray allow;          // for 405: the methods allowed
    qint64 contentLength = -1; // admitted: the body's declared length
};

// Refuses (with the status and the message the protocol lists) a head longer than
// `maxHeadBytes` (431); a field name that is not a token, a control character in a field
// value (TAB aside), HTTP/1.1 without exactly one Host, lengths that are not numbers or
// disagree (400); another path than the trade route (404) or method than POST (405); a
// transfer coding or no length (411); a length above `maxBodyBytes` (413).
KVSERVER_EXPORT Admission admit(const RequestHead &head, qsizetype maxHeadBytes, qint64 maxBodyBytes);

} // namespace KvHttp
