// The wire form, both ways: the first byte picks a request or an answer, the rest is the
// document. Whatever decodes must encode to a document that decodes to the same, and encode
// again to the same bytes.

#include "KvFuzzCheck.h"
#include "KvWire.h"

namespace {

// Inputs that do not decode are dropped with no property checked, because a refused request
// carries nothing to compare.
void request(const QByteArray &bytes)
{
    KvRequest first;
    if (!KvWire::decodeRequest(bytes, first, nullptr))
        return;
    // The first encoding, not the fuzz input, is the reference: the input may be laid out
    // differently yet decode to the same request.
    const QByteArray once = KvWire::encodeRequest(first);
    KvRequest second;
    KV_FUZZ_CHECK(KvWire::decodeRequest(once, second, nullptr), "a request we wrote does not read back");
    // Head, body, file and screen data are compared one by one, so a failing run names the part
    // that changed.
    KV_FUZZ_CHECK(second.doc.ChildNodes(KvSection::Head) == first.doc.ChildNodes(KvSection::Head),
                  "request head changed");
    KV_FUZZ_CHECK(second.doc.ChildNodes(KvSection::Body) == first.doc.ChildNodes(KvSection::Body),
                  "request body changed");
    KV_FUZZ_CHECK(second.fileName == first.fileName && second.fileData == first.fileData, "request file changed");
    KV_FUZZ_CHECK(second.formData == first.formData, "request screen data changed");
    KV_FUZZ_CHECK(KvWire::encodeRequest(second) == once, "a request encodes differently the second time");
}

void answer(const QByteArray &bytes)
{
    KvAnswer first;
    // decodeAnswer replaces a refused answer with a failure answer, so even a refusal must come
    // back as a non-ok answer with a reason.
    if (!KvWire::decodeAnswer(bytes, first, nullptr)) {
        KV_FUZZ_CHECK(!first.ok() && !first.errorText().isEmpty(), "a refused answer is not a failure with its reason");
        return;
    }
    const QByteArray once = KvWire::encodeAnswer(first);
    KvAnswer second;
    KV_FUZZ_CHECK(KvWire::decodeAnswer(once, second, nullptr), "an answer we wrote does not read back");
    KV_FUZZ_CHECK(second.doc.ChildNodes(KvSection::Head) == first.doc.ChildNodes(KvSection::Head),
                  "answer head changed");
    KV_FUZZ_CHECK(second.doc.ChildNodes(KvSection::Body) == first.doc.ChildNodes(KvSection::Body),
                  "answer body changed");
    KV_FUZZ_CHECK(kvSameRows(second.rows, first.rows), "answer rows changed");
    KV_FUZZ_CHECK(second.fileName == first.fileName && second.fileData == first.fileData, "answer file changed");
    KV_FUZZ_CHECK(KvWire::encodeAnswer(second) == once, "an answer encodes differently the second time");
}
} // namespace

// The first byte only picks the direction, so an empty input has nothing to decode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The selector byte is dropped; its low bit chooses the answer, so 0x03 decodes an answer from
    // the rest and 0x02 a request.
    const QByteArray bytes = kvFuzzBytes(data + 1, size - 1);
    if (data[0] & 1)
        answer(bytes);
    else
        request(bytes);
    return 0;
}
