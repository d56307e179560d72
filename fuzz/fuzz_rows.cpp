// The rows reader of the wire form. What it reads must write out and read back the same; and
// valid UTF-8 read straight from the bytes must give what reading it as text gives.

#include "KvFuzzCheck.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = kvFuzzBytes(data, size);
    TKvStrQuery fromBytes;
    const bool read = fromBytes.LoadFromWireUtf8(bytes);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError()) {
        TKvStrQuery fromText;
        KV_FUZZ_CHECK(fromText.LoadFromWire(text) == read, "bytes and text read differently");
        KV_FUZZ_CHECK(!read || kvSameRows(fromText, fromBytes), "bytes and text give different rows");
    }
    if (!read)
        return 0;
    const QString written = fromBytes.SaveToWire();
    TKvStrQuery again;
    KV_FUZZ_CHECK(again.LoadFromWire(written), "rows we wrote do not read back");
    KV_FUZZ_CHECK(kvSameRows(again, fromBytes), "rows changed on the way round");
    KV_FUZZ_CHECK(again.SaveToWire() == written, "rows write differently the second time");
    return 0;
}
