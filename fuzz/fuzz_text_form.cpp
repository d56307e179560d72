// The text form of result sets (LoadFromString, format 3). A set it reads writes back to text
// that reads the same, unless a value cannot stand in this form (then writing refuses it), and
// always travels through the wire form unchanged.

#include "KvFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TKvStrQuery first;
    if (!first.LoadFromString(QString::fromUtf8(kvFuzzBytes(data, size))))
        return 0;
    QString text;
    if (first.SaveToString(text, nullptr)) {
        TKvStrQuery second;
        KV_FUZZ_CHECK(second.LoadFromString(text), "text we wrote does not read back");
        KV_FUZZ_CHECK(kvSameRows(second, first), "the text form changed the rows");
        QString again;
        KV_FUZZ_CHECK(second.SaveToString(again, nullptr) && again == text, "text writes differently the second time");
    }
    TKvStrQuery wire;
    KV_FUZZ_CHECK(wire.LoadFromWire(first.SaveToWire()), "the wire form of a text set does not read back");
    KV_FUZZ_CHECK(kvSameRows(wire, first), "the wire form changed a text set");
    return 0;
}
