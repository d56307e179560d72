#pragma once

// Reader of the bar-separated text forms, shared by TKvStrQuery. Internal to KvCore.

#include "KvTable.h"

#include <QString>

namespace KvBarReader {

// Plain: every character literal. Wire: backslash escapes. XmlWire: the wire form as it stands
// inside an XML element, so XML character references (&amp; &#13; …) are decoded as well; a
// reference standing for a bar, backslash, CR or LF is refused (no encoder of ours writes one),
// and the caller then reads the element through the XML parser instead.
enum class Form { Plain, Wire, XmlWire };

// Reads `text` (UTF-16) or `utf8` into `table` in one pass; false with `error` on bad input.
bool read(QStringView text, Form form, int skip, KvTable &table, QString &error);
bool readUtf8(QByteArrayView utf8, Form form, int skip, KvTable &table, QString &error);

} // namespace KvBarReader
