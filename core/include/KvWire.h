#pragma once

#include "KvCoreExport.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What travels between the client and the server. A request is the request document plus an
// optional data file; an answer is the answer document, its rows and an optional file. The
// encoding is one XML document (see docs/protocol.md), written and read here only.
struct KVCORE_EXPORT KvRequest
{
    TKvXMLDoc doc;    // head: tr_code, req_no, session, …; body: the request fields
    QString fileName; // bare name of a delivered data file, empty for none
    QByteArray fileData;
    QByteArray formData; // gzipped screen data file of a submitted screen, empty for none
    // What was sent as text but was not well-formed UTF-8, as "head/NAME", "body/NAME" or
    // "file" (the data file's name): decoding holds U+FFFD in its place, so the server refuses
    // it rather than keep a value other than the one sent. Filled by decodeRequest only.
    QStringList notUtf8;
};

struct KVCORE_EXPORT KvAnswer
{
    TKvXMLDoc doc; // head: ret_code (KvRetCode::Ok: success), ret_msg, ret_cause, jnl_stat, serial_no, tr_acdt, …
    TKvStrQuery rows;
    QString fileName;
    QByteArray fileData;

    bool ok() const;            // ret_code is KvRetCode::Ok
    bool cancelled() const;     // ret_code is KvRetCode::Cancelled: stopped at the caller's word
    QString errorText() const;  // ret_msg
    QString errorCause() const; // ret_cause
    // A refusal made on this side; `code` KvRetCode::Fault when empty.
    static KvAnswer failure(const QString &text, const QString &cause = QString(), const QString &code = QString());
};

namespace KvWire {
// A request holds a few head fields and the body's fields, each one element. More markup than
// this refuses the request before it is parsed, so that a document of millions of tiny elements
// costs nothing in proportion to them.
inline constexpr qsizetype MaxRequestElements = 10000;

KVCORE_EXPORT QByteArray encodeRequest(const KvRequest &request);
KVCORE_EXPORT bool decodeRequest(const QByteArray &bytes, KvRequest &request, QString *error);
KVCORE_EXPORT QByteArray encodeAnswer(const KvAnswer &answer);
// The encoded answer of `answer`, whose file (named, its bytes not in `fileData`) a sender
// streams: the bytes before the file's base64 are returned, those after it go to `after`. The
// file's bytes, base64-encoded, go in between, so that a large file is never held whole.
KVCORE_EXPORT QByteArray encodeAnswerAroundFile(const KvAnswer &answer, QByteArray &after);
KVCORE_EXPORT bool decodeAnswer(const QByteArray &bytes, KvAnswer &answer, QString *error);
} // namespace KvWire

// How the host reaches the server: in process or over HTTP. The program installs one.
class KVCORE_EXPORT IKvTransport
{
public:
    virtual ~IKvTransport();
    // Sends one encoded request and returns the encoded answer; false with `error` set when the
    // server could not be reached at all.
    virtual bool exchange(const QByteArray &request, QByteArray &answer, QString &error) = 0;

    // Asked now and then while an exchange runs (in process by the server's long work, over
    // HTTP while the answer is awaited): false gives the answer up, and the exchange answers
    // KvRetCode::Cancelled. Set by the client around an exchange the user may cancel.
    std::function<bool()> stillWanted;
};
