#include "KvFiles.h"

#include "KvText.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <zlib.h>

#include <atomic>
#include <climits>

namespace {
// Larger than any screen data file or rule batch by far; refusing more keeps a hostile or
// broken archive from exhausting memory.
constexpr qsizetype kMaxGunzipBytes = qsizetype(512) * 1024 * 1024;
constexpr uInt kChunk = 1u << 30; // zlib counts in uInt; feed larger buffers in slices
} // namespace

namespace KvFiles {

QByteArray gzip(const QByteArray &data)
{
    z_stream s{};
    // windowBits 15 + 16: a gzip wrapper (RFC 1952) rather than a zlib one.
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("KvFiles::gzip: zlib could not start");
    QByteArray out;
    out.resize(qsizetype(deflateBound(&s, uLong(qMin<qsizetype>(data.size(), kChunk)))) + 64);
    const char *in = data.constData();
    qsizetype left = data.size();
    qsizetype written = 0;
    int rc = Z_OK;
    do {
        if (s.avail_in == 0 && left > 0) {
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            s.avail_in = uInt(qMin<qsizetype>(left, kChunk));
            in += s.avail_in;
            left -= s.avail_in;
        }
        if (written == out.size())
            out.resize(out.size() * 2);
        s.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        s.avail_out = uInt(qMin<qsizetype>(out.size() - written, kChunk));
        const uInt before = s.avail_out;
        rc = deflate(&s, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        written += before - s.avail_out;
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    deflateEnd(&s);
    if (rc != Z_STREAM_END)
        qFatal("KvFiles::gzip: zlib failed (%d)", rc);
    out.resize(written);
    return out;
}

bool gunzip(const QByteArray &gz, QByteArray &out, QString *error)
{
    return gunzip(gz, out, kMaxGunzipBytes, error);
}

bool gunzip(const QByteArray &gz, QByteArray &out, qsizetype maxBytes, QString *error)
{
    out.clear();
    auto fail = [&](const QString &why) {
        out.clear();
        if (error)
            *error = why;
        return false;
    };
    if (gz.size() < 18) // header (10) and trailer (8) at least
        return fail(QStringLiteral("not gzip data: too short"));
    if (uchar(gz.at(0)) != 0x1f || uchar(gz.at(1)) != 0x8b)
        return fail(QStringLiteral("not gzip data: wrong signature"));

    z_stream s{};
    if (inflateInit2(&s, 15 + 16) != Z_OK)
        return fail(QStringLiteral("zlib could not start"));
    const char *in = gz.constData();
    qsizetype left = gz.size();
    QByteArray buffer;
    maxBytes = qBound<qsizetype>(1, maxBytes, kMaxGunzipBytes);
    buffer.resize(qMin<qsizetype>(qMax<qsizetype>(gz.size() * 4, 4096), maxBytes));
    qsizetype written = 0;
    QString why;
    for (;;) {
        if (s.avail_in == 0 && left > 0) {
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            s.avail_in = uInt(qMin<qsizetype>(left, kChunk));
            in += s.avail_in;
            left -= s.avail_in;
        }
        if (written == buffer.size()) {
            if (buffer.size() >= maxBytes) {
                why = QStringLiteral("unpacked data larger than %1 bytes").arg(maxBytes);
                break;
            }
            buffer.resize(qMin(buffer.size() * 2, maxBytes));
        }
        s.next_out = reinterpret_cast<Bytef *>(buffer.data() + written);
        s.avail_out = uInt(qMin<qsizetype>(buffer.size() - written, kChunk));
        const uInt before = s.avail_out;
        const int rc = inflate(&s, Z_NO_FLUSH);
        written += before - s.avail_out;
        if (rc == Z_STREAM_END) {
            if (s.avail_in == 0 && left == 0)
                break;
            // RFC 1952 allows several members one after the other; anything else is damage.
            if (s.avail_in < 2 || s.next_in[0] != 0x1f || s.next_in[1] != 0x8b) {
                why = QStringLiteral("corrupt gzip data: trailing bytes after the end");
                break;
            }
            inflateReset(&s);
            continue;
        }
        if (rc == Z_BUF_ERROR && s.avail_in == 0 && left == 0) {
            why = QStringLiteral("truncated gzip data");
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            why = QStringLiteral("corrupt gzip data: %1").arg(QString::fromLatin1(s.msg ? s.msg : "inflate failed"));
            break;
        }
    }
    inflateEnd(&s);
    if (!why.isEmpty())
        return fail(why);
    buffer.resize(written);
    out = buffer;
    return true;
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || name.toUtf8().size() > 255)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Nor a character that would make the name show as another ("cod.exe" as "exe.doc").
        if (u < 0x20 || u == 0x7f || KvText::isMisleading(u))
            return false;
        // Separators and drive or stream colons of either platform, and the characters Windows
        // refuses in names, since these names also reach the Windows client's folders.
        switch (u) {
        case u'/':
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    // Windows drops trailing dots and blanks, so "a.txt." would land on "a.txt".
    if (name.endsWith(u'.') || name.endsWith(u' ') || name.startsWith(u' '))
        return false;
    // Device names are not files on Windows, whatever the extension.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    if (devices.contains(stem))
        return false;
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem.at(3) >= u'1' && stem.at(3) <= u'9')
        return false;
    return true;
}

QString newRequestNumber()
{
    // The counter makes numbers unique within the process whatever the clock does; the random
    // tail, drawn once, keeps two clients started in the same second apart.
    static std::atomic<quint64> counter{0};
    static const quint32 tail = QRandomGenerator::system()->bounded(1000u);
    const quint64 n = ++counter;
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(tail, 3, 10, QLatin1Char('0'));
}

} // namespace KvFiles
