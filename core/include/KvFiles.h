#pragma once

#include "KvCoreExport.h"

#include <QByteArray>
#include <QString>

namespace KvFiles {
// gzip (RFC 1952) in memory; gunzip returns false on corrupt or truncated data.
KVCORE_EXPORT QByteArray gzip(const QByteArray &data);
// Output beyond 512 MiB (or `maxBytes`) is refused, so a crafted archive cannot exhaust memory.
KVCORE_EXPORT bool gunzip(const QByteArray &gz, QByteArray &out, QString *error = nullptr);
KVCORE_EXPORT bool gunzip(const QByteArray &gz, QByteArray &out, qsizetype maxBytes, QString *error);

// A screen data file unpacks to at most this much. A grid row of thirty named cells takes about
// 1.3 KB, so even a rule batch of ten thousand changed rules fits; a file that unpacks to more is
// damaged or hostile and is refused before it is held in memory.
inline constexpr qsizetype MaxFormDataBytes = qsizetype(16) * 1024 * 1024;

// A name that the server handed us, made safe to join to a local folder: only a bare file
// name is accepted (no separators, no "..", no drive, not empty). False when it is not one.
KVCORE_EXPORT bool isSafeFileName(const QString &name);

// Unique request numbers: date, time, process-unique counter; never repeats within a process.
KVCORE_EXPORT QString newRequestNumber();
} // namespace KvFiles
