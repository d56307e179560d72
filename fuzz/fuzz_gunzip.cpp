// gunzip with a limit. What it unpacks stays within the limit and packs and unpacks to itself.

#include "KvFiles.h"
#include "KvFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr qsizetype Limit = 1 << 20;
    QByteArray out;
    QString error;
    if (!KvFiles::gunzip(kvFuzzBytes(data, size), out, Limit, &error)) {
        KV_FUZZ_CHECK(out.isEmpty() && !error.isEmpty(), "a refusal left data or gave no reason");
        return 0;
    }
    KV_FUZZ_CHECK(out.size() <= Limit, "unpacked past the limit");
    QByteArray back;
    KV_FUZZ_CHECK(KvFiles::gunzip(KvFiles::gzip(out), back, Limit, nullptr), "our own gzip does not unpack");
    KV_FUZZ_CHECK(back == out, "gzip and gunzip changed the data");
    return 0;
}
