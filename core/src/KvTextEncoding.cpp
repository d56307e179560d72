#include "KvTextEncoding.h"

QByteArray KvTextEncoding::preamble() const
{
    // The byte order mark is the character U+FEFF in the encoding itself; encodings outside
    // Unicode have none.
    if (!WriteBom || Encoding == QStringConverter::Latin1 || Encoding == QStringConverter::System)
        return QByteArray();
    QStringEncoder encoder(Encoding);
    return encoder.encode(QString(QChar(0xFEFF)));
}

QByteArray KvTextEncoding::encode(const QString &text) const
{
    QStringEncoder encoder(Encoding);
    return encoder.encode(text);
}

QByteArray KvTextEncoding::encodeWithPreamble(const QString &text) const
{
    return preamble() + encode(text);
}
