#pragma once

#include "KvServerExport.h"

#include <QByteArray>
#include <QString>

// The head of an HTTP/1.1 request (request line and header fields) as kvserver reads it, and
// whether the request is served: pure functions of the bytes, so the front's every refusal is
// decided here and tested without a socket.
namespace KvHttp {

struct RequestHead
{
    QByteArray method;
    QByteArray target;
    int minorVersion = 1;        // HTTP/1.x
    qint64 contentLength = -1;   // -1 when not given
    bool transferEncoding = false;
    bool keepAlive = true;       // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with "keep-alive"
    bool expectContinue = false; // "Expect: 100-continue"
};

struct HeadParse
{
    enum Outcome { Incomplete, Complete, Bad } outcome = Incomplete;
    RequestHead head;
    qsizetype headBytes = 0;     // Complete: the head's length, its blank line included
    int status = 0;              // Bad: the status to refuse with
    QString why;                 // Bad: the detail
};

// Reads the head at the start of `buffer`. Incomplete while it has not ended and fits in
// `maxHeadBytes`; Bad (431) once it outgrows them, Bad (400) for anything that is not a
// request head, a length that is not a number or lengths that disagree, and (505) another
// major version than 1.
KVSERVER_EXPORT HeadParse parseHead(const QByteArray &buffer, qsizetype maxHeadBytes);

struct Admission
{
    int status = 0;              // 0: read the body and serve it
    QString text;                // the refusal's message (ret_msg) and detail (ret_cause)
    QString cause;
    QByteArray allow;            // for 405: the methods allowed
};

// Whether a request of this head is served, before any of its body is read: POST to the trade
// path only (404, 405), a declared length (411; a transfer coding, chunked or other, is not
// accepted: a request must say how long it is), at most `maxBodyBytes` (413).
KVSERVER_EXPORT Admission admit(const RequestHead &head, qint64 maxBodyBytes);

} // namespace KvHttp
