// The request document's XML form. A document it reads saves to XML that reads back to the
// same sections and saves to the same bytes.

#include "KvFuzzCheck.h"
#include "TKvXMLDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TKvXMLDoc first;
    if (!first.LoadFromXml(kvFuzzBytes(data, size)))
        return 0;
    const QByteArray saved = first.SaveToXml();
    TKvXMLDoc second;
    KV_FUZZ_CHECK(second.LoadFromXml(saved), "a document we saved does not read back");
    for (const QString &section : {KvSection::Head, KvSection::Body})
        KV_FUZZ_CHECK(second.ChildNodes(section) == first.ChildNodes(section), "a section changed on the way round");
    KV_FUZZ_CHECK(second.SaveToXml() == saved, "a document saves differently the second time");
    return 0;
}
