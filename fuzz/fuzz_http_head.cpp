// kvserver's admission of a request head (what the HTTP library parsed: request line and
// fields, bytes as received). Whatever it admits is a POST to the trade route with one
// declared length within the limit, field names that are tokens, no control character in a
// value and, on HTTP/1.1, one Host; whatever it refuses it refuses with a status of the
// protocol and a detail.

#include "KvFuzzCheck.h"
#include "http/KvHttp.h"
#include "http/KvHttpHead.h"

#include <cstring>

namespace {

bool isToken(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
              || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c))))
            return false;
    }
    return !text.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input as a head: "METHOD PATH VERSION", then one "name:value" field a line.
    const QByteArray bytes = kvFuzzBytes(data, size);
    QList<QByteArray> lines = bytes.split('\n');
    KvHttp::RequestHead head;
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    head.method = requestLine.value(0);
    head.path = requestLine.value(1);
    head.version = requestLine.value(2);
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        head.fields.append({line.left(colon), colon < 0 ? QByteArray() : line.mid(colon + 1)});
    }
    head.headBytes = bytes.size();
    constexpr qsizetype MaxHead = 512;
    constexpr qint64 MaxBody = 1000;

    const KvHttp::Admission admission = KvHttp::admit(head, MaxHead, MaxBody);
    if (admission.status != 0) {
        KV_FUZZ_CHECK(QList<int>({400, 404, 405, 411, 413, 431}).contains(admission.status),
                      "a status the protocol does not list");
        KV_FUZZ_CHECK(!admission.text.isEmpty() && !admission.cause.isEmpty(),
                      "a refusal without its message or detail");
        KV_FUZZ_CHECK(admission.contentLength == -1, "a refusal with a length");
        KV_FUZZ_CHECK((admission.status == 405) == !admission.allow.isEmpty(), "Allow on another status than 405");
        return 0;
    }
    KV_FUZZ_CHECK(head.method == "POST" && head.path == KvHttp::TradePath, "admitted another route");
    KV_FUZZ_CHECK(admission.contentLength >= 0 && admission.contentLength <= MaxBody,
                  "admitted a length out of bounds");
    KV_FUZZ_CHECK(head.headBytes <= MaxHead, "admitted a head too long");
    int hosts = 0, lengths = 0;
    for (const KvHttp::HeadField &field : head.fields) {
        KV_FUZZ_CHECK(isToken(field.name), "admitted a field name that is no token");
        for (char c : field.value)
            KV_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 ? c != 0x7f : c == '\t',
                          "admitted a control character");
        const QByteArray name = field.name.toLower();
        KV_FUZZ_CHECK(name != "transfer-encoding", "admitted a transfer coding");
        hosts += name == "host";
        if (name == "content-length") {
            ++lengths;
            KV_FUZZ_CHECK(field.value.trimmed().toLongLong() == admission.contentLength,
                          "admitted lengths that disagree");
        }
    }
    KV_FUZZ_CHECK(lengths > 0, "admitted a body of no declared length");
    KV_FUZZ_CHECK(head.version == "HTTP/1.0" || hosts == 1, "admitted HTTP/1.1 without exactly one Host");
    return 0;
}
