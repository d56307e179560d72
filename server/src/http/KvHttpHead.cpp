#include "KvHttpHead.h"

#include "KvHttp.h"

#include <QList>

#include <cstring>

namespace {

KvHttp::HeadParse bad(int status, const QString &why)
{
    KvHttp::HeadParse parse;
    parse.outcome = KvHttp::HeadParse::Bad;
    parse.status = status;
    parse.why = why;
    return parse;
}

// A token character of a header field name or method.
bool isToken(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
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

// The comma-separated, case-insensitive list of a field such as Connection.
bool listHas(const QByteArray &value, const char *item)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(item, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

KvHttp::HeadParse KvHttp::parseHead(const QByteArray &buffer, qsizetype maxHeadBytes)
{
    // The head ends at the first empty line; a bare LF is read as a line end too.
    qsizetype end = -1, endLength = 0;
    for (qsizetype i = buffer.indexOf('\n'); i >= 0 && i < maxHeadBytes; i = buffer.indexOf('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer.at(i + 1) == '\n') {
            end = i + 1;
            endLength = 1;
            break;
        }
        if (i + 2 < buffer.size() && buffer.at(i + 1) == '\r' && buffer.at(i + 2) == '\n') {
            end = i + 1;
            endLength = 2;
            break;
        }
    }
    if (end < 0) {
        if (buffer.size() >= maxHeadBytes)
            return bad(431, QStringLiteral("request head longer than %1 bytes").arg(maxHeadBytes));
        return {};
    }

    QList<QByteArray> lines = buffer.left(end).split('\n');
    lines.removeLast();   // after the last line end
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // A client may send empty lines before the request line.
    while (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return bad(400, QStringLiteral("no request line"));

    HeadParse parse;
    RequestHead &head = parse.head;
    const QList<QByteArray> parts = lines.constFirst().split(' ');
    if (parts.size() != 3 || !isTokenText(parts.at(0)) || parts.at(1).isEmpty())
        return bad(400, QStringLiteral("malformed request line"));
    head.method = parts.at(0);
    head.target = parts.at(1);
    const QByteArray &version = parts.at(2);
    if (!version.startsWith("HTTP/") || version.size() != 8 || version.at(6) != '.'
        || version.at(5) < '0' || version.at(5) > '9' || version.at(7) < '0' || version.at(7) > '9')
        return bad(400, QStringLiteral("malformed HTTP version"));
    if (version.at(5) != '1')
        return bad(505, QStringLiteral("HTTP version %1 not supported").arg(QString::fromLatin1(version)));
    head.minorVersion = version.at(7) - '0';
    head.keepAlive = head.minorVersion >= 1;

    bool closeAsked = false, keepAliveAsked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no blank before the colon (RFC 9112 refuses both).
        if (colon <= 0 || !isTokenText(line.left(colon)))
            return bad(400, QStringLiteral("malformed header field"));
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            if (!ok)
                return bad(400, QStringLiteral("Content-Length is not a number"));
            const qint64 length = value.toLongLong();
            if (head.contentLength >= 0 && head.contentLength != length)
                return bad(400, QStringLiteral("Content-Length given twice, differently"));
            head.contentLength = length;
        } else if (name == "transfer-encoding") {
            head.transferEncoding = true;
        } else if (name == "connection") {
            closeAsked = closeAsked || listHas(value, "close");
            keepAliveAsked = keepAliveAsked || listHas(value, "keep-alive");
        } else if (name == "expect") {
            head.expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        }
    }
    if (closeAsked)
        head.keepAlive = false;
    else if (keepAliveAsked)
        head.keepAlive = true;
    parse.outcome = HeadParse::Complete;
    parse.headBytes = end + endLength;
    return parse;
}

KvHttp::Admission KvHttp::admit(const RequestHead &head, qint64 maxBodyBytes)
{
    const qsizetype query = head.target.indexOf('?');
    const QByteArray path = query >= 0 ? head.target.left(query) : head.target;
    if (path != TradePath)
        return {404, QStringLiteral("请求地址不存在"), QStringLiteral("only POST %1 is served").arg(QLatin1String(TradePath)), {}};
    if (head.method != "POST")
        return {405, QStringLiteral("请求方法不支持"), QStringLiteral("%1 %2").arg(QString::fromLatin1(head.method.left(20)),
                                                                    QLatin1String(TradePath)), "POST"};
    // Without a declared length the body's size is not known before it is read, so it could
    // not be refused first.
    if (head.transferEncoding)
        return {411, QStringLiteral("请求报文须声明长度"), QStringLiteral("a transfer coding is not accepted; send Content-Length"), {}};
    if (head.contentLength < 0)
        return {411, QStringLiteral("请求报文须声明长度"), QStringLiteral("no Content-Length"), {}};
    if (head.contentLength > maxBodyBytes)
        return {413, QStringLiteral("请求报文过大"),
                QStringLiteral("%1 bytes, at most %2").arg(head.contentLength).arg(maxBodyBytes), {}};
    return {};
}
