/*
 * Decides from a parsed request head alone whether the body may be read. It returns either an
 * Admission with status 0 and the declared Content-Length, or a refusal with a status, a message,
 * a detail and, for 405, the allowed method. admit checks in a fixed order: head size, method,
 * each field, Host count, path, method, framing, then body size. A head with several faults
 * therefore gets the first refusal in that order. The helpers only check bytes or build refusals
 * and keep no state.
 */
#include "KvHttpHead.h"

#include "KvHttp.h"

#include <cstring>

namespace {

// The one message every 400 refusal shares; the cause says which rule failed.
const QString Malformed = QStringLiteral("请求报文格式错误");

// A refusal always has a non-zero status, which tells the caller not to read the body;
// contentLength keeps its default.
KvHttp::Admission refuse(int status, const QString &text, const QString &cause, const QByteArray &allow = {})
{
    KvHttp::Admission admission;
    admission.status = status;
    admission.text = text;
    admission.cause = cause;
    admission.allow = allow;
    return admission;
}

// A token character of a field name or method.
bool isToken(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The c != 0 test is needed because strchr also finds the string's terminating NUL, so a NUL
    // byte would otherwise pass as a token character.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isTokenText(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isToken(c))
            return false;
    }
    return true;
}

// Control characters other than TAB (NUL, a bare CR, LF, DEL) have no place in a value: a
// reader further along could end the field or the line there.
bool hasControl(const QByteArray &value)
{
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

// A field name for a refusal's detail, short and printable.
QString shown(const QByteArray &name)
{
    // Cut to 40 bytes, with every control or non-ASCII byte turned into '?', so a field name
    // cannot put line breaks into the detail text.
    QByteArray out = name.left(40);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    }
    return QString::fromLatin1(out);
}

bool isDigits(const QByteArray &text)
{
    // Eighteen digits at most keeps toLongLong inside qint64: 999999999999999999 is below
    // 9223372036854775807, but nineteen digits could overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

KvHttp::Admission KvHttp::admit(const RequestHead &head, qsizetype maxHeadBytes, qint64 maxBodyBytes)
{
    if (head.headBytes > maxHeadBytes)
        return refuse(431, QStringLiteral("请求头过大"),
                      QStringLiteral("request head of %1 bytes, at most %2").arg(head.headBytes).arg(maxHeadBytes));
    if (!isTokenText(head.method))
        return refuse(400, Malformed, QStringLiteral("malformed request line"));
    // Any version other than exactly "HTTP/1.0" is held to the Host rule below.
    const bool http11 = head.version != "HTTP/1.0";
    qint64 length = -1;
    int hosts = 0;
    bool coded = false;
    for (const HeadField &field : head.fields) {
        if (!isTokenText(field.name))
            return refuse(400, Malformed, QStringLiteral("malformed header field name %1").arg(shown(field.name)));
        if (hasControl(field.value))
            return refuse(400, Malformed,
                          QStringLiteral("control character in header field %1").arg(shown(field.name)));
        const QByteArray name = field.name.toLower();
        if (name == "host") {
            ++hosts;
        } else if (name == "transfer-encoding") {
            // Only its presence counts, because any transfer coding is refused further down.
            coded = true;
        } else if (name == "content-length") {
            const QByteArray value = field.value.trimmed();
            if (!isDigits(value))
                return refuse(400, Malformed, QStringLiteral("Content-Length is not a number"));
            const qint64 given = value.toLongLong();
            // Repeats pass only when equal: "10" then "10" keeps 10, but "10" then "12" is
            // refused.
            if (length >= 0 && length != given)
                return refuse(400, Malformed, QStringLiteral("Content-Length given twice, differently"));
            length = given;
        }
    }
    if (http11 && hosts != 1)
        return refuse(400, Malformed,
                      hosts == 0 ? QStringLiteral("no Host header") : QStringLiteral("Host given twice"));
    // Path is checked before method, so GET on another path gets 404, not 405.
    if (head.path != TradePath)
        return refuse(404, QStringLiteral("请求地址不存在"),
                      QStringLiteral("only POST %1 is served").arg(QLatin1String(TradePath)));
    if (head.method != "POST")
        return refuse(405, QStringLiteral("请求方法不支持"),
                      QStringLiteral("%1 %2").arg(shown(head.method), QLatin1String(TradePath)), "POST");
    // Without a declared length the body's size is not known before it is read, so it could
    // not be refused first.
    if (coded)
        return refuse(411, QStringLiteral("请求报文须声明长度"),
                      QStringLiteral("a transfer coding is not accepted; send Content-Length"));
    if (length < 0)
        return refuse(411, QStringLiteral("请求报文须声明长度"), QStringLiteral("no Content-Length"));
    if (length > maxBodyBytes)
        return refuse(413, QStringLiteral("请求报文过大"),
                      QStringLiteral("%1 bytes, at most %2").arg(length).arg(maxBodyBytes));
    Admission admitted;
    admitted.contentLength = length;
    return admitted;
}
