#pragma once

#include "KvCoreExport.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// A text encoding with its preamble. A default one is the host's default text encoding:
// UTF-8 with a byte order mark (KvDefaultEncoding of the host library returns it).
struct KVCORE_EXPORT KvTextEncoding
{
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    bool WriteBom = true;
    QByteArray preamble() const;                  // the bytes written before the text
    QByteArray encode(const QString &text) const; // text without preamble
    QByteArray encodeWithPreamble(const QString &text) const;
};
