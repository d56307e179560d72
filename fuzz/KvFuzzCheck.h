#pragma once

// What every fuzz target shares: a property check that stops the run (libFuzzer keeps the
// input that broke it), and a comparison of two result sets.

#include "TKvStrQuery.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void kvFuzzFailed(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}

#define KV_FUZZ_CHECK(condition, what)                                                                                 \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            kvFuzzFailed(what, __FILE__, __LINE__);                                                                    \
    } while (false)

inline QByteArray kvFuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The same field names in the same order and the same value in every cell.
inline bool kvSameRows(const TKvStrQuery &a, const TKvStrQuery &b)
{
    if (a.FieldNames() != b.FieldNames() || a.RecordCount() != b.RecordCount())
        return false;
    for (const QString &field : a.FieldNames()) {
        for (int row = 1; row <= a.RecordCount(); ++row) {
            if (a.GetFieldValue(field, row) != b.GetFieldValue(field, row))
                return false;
        }
    }
    return true;
}
