// Screen data files as the server reads them from a submission. What the reader takes, written
// back control by control and read again, is the same file; and the comparison with a request
// says the same of both, for every trade submitted from a screen.

#include "KvFuzzCheck.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"
#include "KvScreenData.h"

namespace {
bool sameScreen(const KvScreenData &a, const KvScreenData &b)
{
    if (a.FormName != b.FormName || a.Controls.size() != b.Controls.size())
        return false;
    for (qsizetype i = 0; i < a.Controls.size(); ++i) {
        const KvScreenControl &x = a.Controls[i], &y = b.Controls[i];
        if (x.Name != y.Name || x.Kind != y.Kind || x.Values != y.Values || x.Items != y.Items || x.Columns != y.Columns
            || x.Rows != y.Rows)
            return false;
    }
    return true;
}

QString verdict(const KvScreenContract &contract, const KvScreenData &screen)
{
    static const QHash<QString, QString> applied = {
        {"tr_code", "300001"},  {"acno", "310100100001"}, {"cur_code", "01"},          {"amt", "100.00"},
        {"inbank_amt", "1.00"}, {"outbank_amt", "2.00"},  {"old_tr_acdt", "20240105"}, {"message", "同意"}};
    static const QList<KvRuleDataRow> lines = {
        {"0", "1", "0101", "ALL", "ALL", "AL", "ALL", "0", "100.00", "0101", "1", "1", "T101", "", ""}};
    const auto mismatch = KvScreenCheck::compare(contract, screen, applied, lines);
    return mismatch ? KvScreenCheck::refusal(*mismatch) + KvScreenCheck::detail(*mismatch) : QString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KvScreenData screen;
    QString error;
    if (!KvScreenData::read(kvFuzzBytes(data, size), screen, &error)) {
        KV_FUZZ_CHECK(screen.Controls.isEmpty() && !error.isEmpty(), "a refusal left controls or gave no reason");
        return 0;
    }
    KvScreenDataWriter writer(screen.FormName);
    for (const KvScreenControl &control : screen.Controls)
        writer.control(control);
    KvScreenData again;
    KV_FUZZ_CHECK(KvScreenData::read(writer.finish(), again, &error), "a screen data file we wrote does not read");
    KV_FUZZ_CHECK(sameScreen(screen, again), "a screen data file changed on the way round");
    for (const char *trCode : {"542009", "300001", "100325", "100321"}) {
        const KvScreenContract &contract = *KvScreenCheck::contractFor(QString::fromLatin1(trCode));
        KV_FUZZ_CHECK(verdict(contract, screen) == verdict(contract, again), "the comparison changed on the way round");
    }
    return 0;
}
