// The rule data file reader. The first byte is the rule count the request states, the rest the
// file. Rules it reads, written by the writer, read back to the same rules; encoded ahead as
// lines, they make the same text.

#include "KvFuzzCheck.h"
#include "KvRuleDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file = kvFuzzBytes(data + 1, size - 1);
    QList<KvRuleDataRow> rows;
    KvRuleDataFault fault;
    if (!KvRuleData::read(file, KvRuleData::FieldCount, data[0], rows, fault)) {
        KV_FUZZ_CHECK(rows.isEmpty() && !fault.Message.isEmpty(), "a refusal left rules or gave no reason");
        return 0;
    }
    KV_FUZZ_CHECK(rows.size() == data[0], "read another number of rules than stated");
    KvRuleDataWriter writer, ahead;
    QByteArray lines, line;
    for (const KvRuleDataRow &row : rows) {
        KV_FUZZ_CHECK(writer.append(row), "a rule that was read cannot be written");
        KV_FUZZ_CHECK(KvRuleDataWriter::encodeLine(KvRuleDataWriter::fieldsOf(row), line),
                      "a rule that was read cannot be encoded ahead");
        lines += line;
    }
    if (!rows.isEmpty())
        KV_FUZZ_CHECK(ahead.appendLines(lines, int(rows.size())), "lines encoded ahead are refused");
    KV_FUZZ_CHECK(ahead.text() == writer.text(), "lines encoded ahead differ from the lines written");
    QList<KvRuleDataRow> again;
    KV_FUZZ_CHECK(KvRuleData::read(KvTextEncoding().encodeWithPreamble(writer.text()), KvRuleData::FieldCount,
                                   writer.recordCount(), again, fault),
                  "a file we wrote does not read back");
    KV_FUZZ_CHECK(again == rows, "the rules changed on the way round");
    return 0;
}
