#pragma once

// Text that a person reads (a payee's name on a checker's screen, a purpose on a voucher) must
// show what it holds. Two kinds of text cannot be trusted to:
//
// - characters that change how the text around them is shown without being seen themselves:
//   the bidirectional embeddings and overrides (U+202A–U+202E) and isolates (U+2066–U+2069),
//   which can make "1000.00" show as "00.0001", and the line and paragraph separators (U+2028,
//   U+2029), which break a line that every program in between takes for one;
// - bytes that are not well-formed UTF-8, which a decoder silently replaces (U+FFFD), so that
//   what is stored is not what was sent.
//
// Both are found here, before anything decodes or stores the text.

#include "KvCoreExport.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace KvText {
// One of the characters above.
KVCORE_EXPORT bool isMisleading(char32_t c);
// The index (in UTF-16 units) of the first such character in `text`; -1 when there is none.
KVCORE_EXPORT qsizetype misleadingAt(QStringView text);
// The byte offset of the first such character in UTF-8 `bytes`; -1 when there is none.
KVCORE_EXPORT qsizetype misleadingUtf8At(QByteArrayView bytes);
// The byte offset where `bytes` stop being well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, no sequence cut short); -1 when all of them are.
KVCORE_EXPORT qsizetype invalidUtf8At(QByteArrayView bytes);
// "U+202E".
KVCORE_EXPORT QString codePointName(char32_t c);
} // namespace KvText
