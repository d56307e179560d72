// Answer loading: our encoded answer turned into a TKvStrQuery, against pugixml parsing the same
// rows written as one element per field. Prints "name: value" lines.

#include "BenchRows.h"
#include "KvWire.h"

#include <pugixml.hpp>

#include <malloc.h>

#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// CPU time of this thread (user and system, page faults included): the machine is shared, and
// wall time would count the other processes' turns as ours.
double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Every run starts with the freed heap handed back to the system (malloc_trim, untimed), so a
// small load cannot profit from memory a previous run left mapped while a large one pays for
// fresh pages: both sizes, and the reference, pay for the memory they fill alike.
double bestSeconds(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        malloc_trim(0);
        const double t0 = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - t0);
    }
    return best;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

QByteArray encodedAnswer(const TKvStrQuery &rows)
{
    KvAnswer answer;
    answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), QStringLiteral("0000"));
    answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_msg"), QStringLiteral("交易成功"));
    answer.doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("total_cnt"), QString::number(rows.RecordCount()));
    answer.rows = rows;
    return KvWire::encodeAnswer(answer);
}

double loadSeconds(const QByteArray &bytes, int runs)
{
    return bestSeconds(runs, [] {}, [&] {
        KvAnswer answer;
        QString error;
        if (!KvWire::decodeAnswer(bytes, answer, &error)) {
            std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
            std::exit(1);
        }
    });
}

} // namespace

int main()
{
    const int rows = 100000;
    const TKvStrQuery source = Bench::approvalRows(rows);
    const int fields = source.FieldCount();
    const QByteArray encoded = encodedAnswer(source);
    const QByteArray reference = Bench::elementPerFieldXml(source);

    // Reference: pugixml parsing the element-per-field rows in place (the buffer copy made
    // outside the timing), document kept in memory until the next run.
    std::vector<char> buffer;
    pugi::xml_document refDoc;
    const double refSeconds = bestSeconds(7, [&] {
        refDoc.reset();
        buffer.assign(reference.begin(), reference.end());
    }, [&] {
        if (!refDoc.load_buffer_inplace(buffer.data(), buffer.size())) {
            std::fprintf(stderr, "reference parse failed\n");
            std::exit(1);
        }
    });
    refDoc.reset();
    std::vector<char>().swap(buffer);

    const double load100k = loadSeconds(encoded, 9);
    const QByteArray encoded10k = encodedAnswer(Bench::approvalRows(rows / 10));
    const double load10k = loadSeconds(encoded10k, 41);

    malloc_trim(0);
    const size_t before = heapInUse();
    KvAnswer answer;
    QString error;
    if (!KvWire::decodeAnswer(encoded, answer, &error) || answer.rows.RecordCount() != rows) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return 1;
    }
    const size_t after = heapInUse();

    std::printf("answer_rows: %d\n", rows);
    std::printf("answer_fields: %d\n", fields);
    std::printf("answer_bytes: %lld\n", qlonglong(encoded.size()));
    std::printf("reference_bytes: %lld\n", qlonglong(reference.size()));
    std::printf("reference_parse_ms: %.1f\n", refSeconds * 1e3);
    std::printf("answer_load_ms: %.1f\n", load100k * 1e3);
    std::printf("answer_load_vs_pugixml: %.2f\n", load100k / refSeconds);
    std::printf("answer_load_scaling: %.2f\n", load100k / load10k);
    std::printf("answer_load_bytes_per_field: %.1f\n", double(after - before) / (double(rows) * fields));
    return 0;
}
