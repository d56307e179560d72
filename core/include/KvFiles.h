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

// A name that the server handed us, made safe to join to a local folder: only a bare file
// name is accepted (no separators, no "..", no drive, not empty). False when it is not one.
KVCORE_EXPORT bool isSafeFileName(const QString &name);

// Unique request numbers: date, time, process-unique counter; never repeats within a process.
KVCORE_EXPORT QString newRequestNumber();
}
