/*
 * Reads the bar-separated text form into a KvTable, from UTF-16 text (read) or UTF-8 bytes
 * (readUtf8), in the plain form, the wire form with backslash escapes, or the wire form that also
 * takes XML character references. A Reader walks the text front to back. findSpecial jumps to the
 * next separator, put and putReference fill the current field's ColumnBuffers, and endCell and
 * endLine close cells and lines. The first non-blank line's cells become the table's field names.
 * Once 512 rows are read, project sizes every buffer for the rest of the text. At the end the
 * table adopts each column's buffers, and on any failure the table is cleared and the error names
 * the line.
 */
#include "KvBarReader.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One pass over the text: a vector scan finds the next bar, backslash, CR or LF; the run before
// it is copied (or, from UTF-8, decoded) straight into the column's own buffer. Cells need no
// heap object of their own; each column's buffers are handed to the table at the end.

namespace KvBarReader {
namespace {

// The growing buffers of one column while it is read.
struct ColumnBuffers
{
    QString chars;
    char16_t *out = nullptr; // chars.data(), refreshed whenever chars grows
    qsizetype used = 0;
    QList<quint32> starts, lengths;
    // Offset in chars where the current cell began; endCell records [cellStart, used) as the cell,
    // so a cell with no text gets length 0.
    qsizetype cellStart = 0;

    // Grows chars to at least used + n, at least doubling and never below 256 units. For example,
    // size 256 and used 250 with n = 10 gives max(512, 260, 256) = 512. Returns null rather than
    // pass UINT_MAX units, since cell starts and lengths are quint32.
    char16_t *room(qsizetype n)
    {
        // chars.size() is the allocated room; used is how much of it holds cell text.
        if (used + n > chars.size()) {
            if (quint64(used) + quint64(n) > quint64(UINT_MAX))
                return nullptr;
            chars.resize(std::max<qsizetype>({chars.size() * 2, used + n, 256}));
            out = reinterpret_cast<char16_t *>(chars.data());
        }
        return out + used;
    }
    void reserveRows(qsizetype n)
    {
        starts.reserve(n);
        lengths.reserve(n);
    }
    void endCell()
    {
        starts.append(quint32(cellStart));
        lengths.append(quint32(used - cellStart));
        cellStart = used;
    }
    // Cuts chars down to the units actually written, so adopt sees exactly the cells' text; adopt
    // refuses a cell lying outside it.
    bool finish(KvColumn &column)
    {
        chars.resize(used);
        chars.squeeze();
        starts.squeeze();
        lengths.squeeze();
        return column.adopt(chars, starts, lengths);
    }
};

// Backslash is a separator only in the wire forms and ampersand only in the XML wire form; bar, CR
// and LF always are.
inline bool isSpecial(char16_t c, bool wire, bool xml)
{
    return c == u'|' || c == u'\n' || c == u'\r' || (wire && c == u'\\') || (xml && c == u'&');
}

template <typename Char>
const Char *findSpecial(const Char *p, const Char *end, bool wire, bool xml)
{
#if defined(__SSE2__)
    // 16-bit units: eight per block. movemask yields two bits per unit, so the lowest set bit
    // halved is the unit's index; for example, mask 0x0030 gives ctz 4, which is unit 2.
    if constexpr (sizeof(Char) == 2) {
        const __m128i bar = _mm_set1_epi16('|'), lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r');
        // When backslash or ampersand is not special, its comparand becomes '|', which is searched
        // anyway, so it adds no match.
        const __m128i bs = _mm_set1_epi16(wire ? '\\' : '|');
        const __m128i amp = _mm_set1_epi16(xml ? '&' : '|');
        for (; end - p >= 8; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i m = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, bar), _mm_cmpeq_epi16(v, bs)),
                                                        _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr))),
                                           _mm_cmpeq_epi16(v, amp));
            if (const int mask = _mm_movemask_epi8(m))
                return p + (__builtin_ctz(unsigned(mask)) >> 1);
        }
    } else {
        // UTF-8 bytes are compared as they stand: every byte of a multibyte sequence is 0x80 or
        // above, so none matches an ASCII separator and a run never splits a sequence.
        const __m128i bar = _mm_set1_epi8('|'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
        const __m128i bs = _mm_set1_epi8(wire ? '\\' : '|');
        const __m128i amp = _mm_set1_epi8(xml ? '&' : '|');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i m = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bar), _mm_cmpeq_epi8(v, bs)),
                                                        _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))),
                                           _mm_cmpeq_epi8(v, amp));
            if (const int mask = _mm_movemask_epi8(m))
                return p + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    // Scans the tail shorter than one block (or everything without SSE2). The unsigned cast keeps
    // bytes above 0x7F at their own value.
    while (p < end && !isSpecial(char16_t(static_cast<std::make_unsigned_t<Char>>(*p)), wire, xml))
        ++p;
    return p;
}

// Decodes UTF-8 into `out` (room for `end - p` units is enough: no sequence yields more units
// than it has bytes). A malformed sequence yields U+FFFD for its first byte.
char16_t *decodeUtf8(const unsigned char *p, const unsigned char *end, char16_t *out)
{
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
            continue;
        }
        // left bounds cont() so a sequence cut short at the run's end is treated as malformed
        // rather than read past it.
        const qsizetype left = end - p;
        auto cont = [&](qsizetype i) { return i < left && (p[i] & 0xC0) == 0x80; };
        // C2..DF excludes the overlong C0/C1 leads. E0 needs a second byte of A0 or more (no
        // overlong form), and ED needs one below A0 (no surrogates). F0 needs 90 or more, and F4
        // below 90 (nothing past U+10FFFF).
        if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2) && (c != 0xE0 || p[1] >= 0xA0)
                   && (c != 0xED || p[1] < 0xA0)) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3) && (c != 0xF0 || p[1] >= 0x90)
                   && (c != 0xF4 || p[1] < 0x90)) {
            // Four bytes yield a surrogate pair, two units, so output never outgrows input.
            const char32_t u = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = QChar::highSurrogate(u);
            *out++ = QChar::lowSurrogate(u);
            p += 4;
        } else {
            *out++ = char16_t(0xFFFD);
            ++p;
        }
    }
    return out;
}

template <typename Char>
class Reader
{
public:
    Reader(const Char *begin, const Char *end, Form form, KvTable &table, QString &error)
        : m_p(begin), m_end(end), m_wire(form != Form::Plain), m_xml(form == Form::XmlWire), m_table(table),
          m_error(error)
    { }

    // Skipped lines are counted by LF alone. Running out of text before the header is an error,
    // not an empty table.
    bool run(int skip)
    {
        for (int i = 0; i < skip; ++i) {
            const Char *nl = std::find(m_p, m_end, Char('\n'));
            if (nl == m_end)
                return fail(QStringLiteral("missing header: the text has no line after the %1 skipped").arg(skip));
            m_p = nl + 1;
            ++m_line;
        }
        // m_line is 1-based from the header line, for error messages.
        ++m_line;
        while (true) {
            const Char *q = findSpecial(m_p, m_end, m_wire, m_xml);
            if (q > m_p && !put(m_p, q))
                return false;
            // The end of the text closes the last line even without a line break.
            if (q == m_end) {
                if (!endLine())
                    return false;
                break;
            }
            const char16_t c = char16_t(static_cast<std::make_unsigned_t<Char>>(*q));
            // CR ends a line only before LF or at the end of the text. A CR LF pair is stepped
            // over as one.
            if (c == u'|') {
                if (!endCell())
                    return false;
                m_p = q + 1;
            } else if (c == u'\n' || (c == u'\r' && (q + 1 == m_end || q[1] == Char('\n')))) {
                if (!endLine())
                    return false;
                m_p = q + (c == u'\r' && q + 1 < m_end ? 2 : 1);
                ++m_line;
            } else if (c == u'\r') {
                // A lone CR is refused in the wire forms, where it must be written \r, and kept as
                // value text in the plain form.
                if (m_wire)
                    return fail(QStringLiteral("line %1: unescaped carriage return inside a value").arg(m_line));
                const Char cr[1] = {Char('\r')};
                if (!put(cr, cr + 1))
                    return false;
                m_p = q + 1;
            } else if (c == u'&') {
                if (!putReference(q))
                    return false;
            } else { // a backslash of the wire form
                // A backslash as the text's last character is treated as one before a line end and
                // refused.
                const char16_t e = q + 1 < m_end ? char16_t(static_cast<std::make_unsigned_t<Char>>(q[1])) : u'\n';
                Char decoded[1];
                switch (e) {
                case u'\\':
                    decoded[0] = Char('\\');
                    break;
                case u'|':
                    decoded[0] = Char('|');
                    break;
                case u'r':
                    decoded[0] = Char('\r');
                    break;
                case u'n':
                    decoded[0] = Char('\n');
                    break;
                case u'\r':
                case u'\n':
                    return fail(QStringLiteral("line %1: backslash at the end of the line").arg(m_line));
                default:
                    return fail(QStringLiteral("line %1: unknown escape \"\\%2\"").arg(m_line).arg(QChar(e)));
                }
                if (!put(decoded, decoded + 1))
                    return false;
                m_p = q + 2;
            }
        }
        // Hands each column's buffers to the table. With no header line there are no fields and
        // the table stays empty.
        for (int f = 0; f < m_table.fieldCount(); ++f) {
            if (!m_columns[size_t(f)].finish(m_table.column(f)))
                return fail(QStringLiteral("internal error while storing field %1").arg(f));
        }
        m_table.setRowCount(int(m_rows));
        return true;
    }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // In the header the run extends the pending field name; otherwise it goes into the current
    // field's buffer.
    bool put(const Char *p, const Char *q)
    {
        m_pending = true;
        if (m_header) {
            if constexpr (sizeof(Char) == 2)
                m_name.append(QStringView(p, q - p));
            else
                m_name.append(QString::fromUtf8(reinterpret_cast<const char *>(p), q - p));
            return true;
        }
        // A cell beyond the header's field count is refused before any text is written for it.
        if (m_field >= m_fieldCount)
            return fail(QStringLiteral("malformed line %1: more than the %2 fields the header names")
                            .arg(m_line)
                            .arg(m_fieldCount));
        ColumnBuffers &c = m_columns[size_t(m_field)];
        // For UTF-8, room for q - p units is enough, since decoding never makes more units than
        // bytes.
        char16_t *out = c.room(q - p);
        if (!out)
            return fail(QStringLiteral("line %1: a column holds more than 4 Gi characters").arg(m_line));
        if constexpr (sizeof(Char) == 2) {
            std::memcpy(out, p, size_t(q - p) * 2);
            c.used += q - p;
        } else {
            // used comes from the decoder's end pointer minus c.out; room has already refreshed
            // c.out after any growth.
            c.used = decodeUtf8(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(q),
                                out)
                - c.out;
        }
        return true;
    }

    // An XML character reference at `q`; m_p moves past it.
    bool putReference(const Char *q)
    {
        // Looks at most ten units past '&' for the ';'; a longer or unterminated name is refused.
        const Char *semi = q + 1;
        while (semi < m_end && semi - q <= 10 && *semi != Char(';'))
            ++semi;
        if (semi >= m_end || *semi != Char(';'))
            return fail(QStringLiteral("line %1: \"&\" that starts no character reference").arg(m_line));
        QString name;
        for (const Char *i = q + 1; i < semi; ++i)
            name.append(QChar(char16_t(static_cast<std::make_unsigned_t<Char>>(*i))));
        char32_t u = 0;
        if (name == QLatin1String("amp"))
            u = '&';
        else if (name == QLatin1String("lt"))
            u = '<';
        else if (name == QLatin1String("gt"))
            u = '>';
        else if (name == QLatin1String("quot"))
            u = '"';
        else if (name == QLatin1String("apos"))
            u = '\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint n = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogate code points and anything above U+10FFFF leave u at 0 and are refused
            // below.
            if (ok && n > 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF))
                u = n;
        }
        if (u == 0)
            return fail(QStringLiteral("line %1: unknown character reference \"&%2;\"").arg(m_line).arg(name));
        // A reference may not produce a separator, so "&#124;" (a bar) or "&#10;" (LF) is refused
        // rather than taken as text.
        if (u == '|' || u == '\\' || u == '\r' || u == '\n')
            return fail(QStringLiteral("line %1: a character reference stands for a separator").arg(m_line));
        char16_t units[2];
        // A code point above U+FFFF is stored as a surrogate pair; for example, "&#x1F600;" gives
        // two units.
        const qsizetype n = u > 0xFFFF ? 2 : 1;
        if (n == 2) {
            units[0] = QChar::highSurrogate(u);
            units[1] = QChar::lowSurrogate(u);
        } else {
            units[0] = char16_t(u);
        }
        m_p = semi + 1;
        return putUnits(units, n);
    }

    bool putUnits(const char16_t *units, qsizetype n)
    {
        m_pending = true;
        if (m_header) {
            m_name.append(QStringView(units, n));
            return true;
        }
        if (m_field >= m_fieldCount)
            return fail(QStringLiteral("malformed line %1: more than the %2 fields the header names")
                            .arg(m_line)
                            .arg(m_fieldCount));
        ColumnBuffers &c = m_columns[size_t(m_field)];
        char16_t *out = c.room(n);
        if (!out)
            return fail(QStringLiteral("line %1: a column holds more than 4 Gi characters").arg(m_line));
        std::memcpy(out, units, size_t(n) * 2);
        c.used += n;
        return true;
    }

    // Header cells must be non-empty and distinct; duplicates are found through
    // KvTable::fieldIndex, which ignores case.
    bool endCell()
    {
        m_pending = false;
        if (m_header) {
            if (m_name.isEmpty())
                return fail(QStringLiteral("line %1: the header has an empty field name").arg(m_line));
            if (m_table.fieldIndex(m_name) >= 0)
                return fail(QStringLiteral("line %1: the header names field \"%2\" twice").arg(m_line).arg(m_name));
            m_table.addField(m_name);
            m_name.clear();
        } else {
            if (m_field >= m_fieldCount)
                return fail(QStringLiteral("malformed line %1: more than the %2 fields the header names")
                                .arg(m_line)
                                .arg(m_fieldCount));
            m_columns[size_t(m_field)].endCell();
        }
        ++m_field;
        return true;
    }

    // A line may leave out the bar after its last field; a blank line is skipped.
    bool endLine()
    {
        // Text pending without a closing bar ends the last cell. For "a|b" the bar closes "a" and
        // this closes "b", but in "a|" the bar already closed the cell, so no empty cell is added.
        if (m_pending && !endCell())
            return false;
        // A line with no cells, before or after the header, is skipped.
        if (m_field == 0)
            return true;
        // The first non-blank line fixes the field count and sizes m_columns; m_dataStart marks
        // where data begins, for project's ratio.
        if (m_header) {
            m_header = false;
            m_fieldCount = m_table.fieldCount();
            m_columns.resize(size_t(m_fieldCount));
            m_dataStart = m_p;
        } else {
            if (m_field < m_fieldCount)
                return fail(QStringLiteral("malformed line %1: %2 fields where the header names %3")
                                .arg(m_line)
                                .arg(m_field)
                                .arg(m_fieldCount));
            // Rows stay below INT_MAX because the table counts rows in int.
            if (++m_rows >= INT_MAX)
                return fail(QStringLiteral("line %1: too many rows").arg(m_line));
            // Runs once, when the 512th data row ends.
            if (m_rows == kSampleRows)
                project();
        }
        m_field = 0;
        return true;
    }

    // After a sample of rows, sizes every column for the whole text from what the sample used,
    // so the large buffers are allocated once instead of being copied as they double.
    void project()
    {
        // Scales by the ratio of the whole data to what is read so far, plus 8%. For example,
        // 10,000 units read of 1,000,000 gives 100 × 1.08 = 108. A column with 2,000 units then
        // gets 216,064 units, and 512 rows give 55,312 reserved.
        const qsizetype consumed = m_p - m_dataStart;
        if (consumed <= 0)
            return;
        const double factor = double(m_end - m_dataStart) / double(consumed) * 1.08;
        for (ColumnBuffers &c : m_columns) {
            // Capped at UINT_MAX / 2 units and, for rows, INT_MAX / 2, so an odd sample cannot ask
            // for an unbounded buffer.
            const qsizetype chars = qMin<qsizetype>(qsizetype(double(c.used) * factor) + 64, UINT_MAX / 2);
            if (chars > c.chars.size()) {
                c.chars.resize(chars);
                c.out = reinterpret_cast<char16_t *>(c.chars.data());
            }
            const qsizetype rows = qMin<qsizetype>(qsizetype(double(c.starts.size()) * factor) + 16, INT_MAX / 2);
            if (rows > c.starts.capacity())
                c.reserveRows(rows);
        }
    }

    static constexpr qsizetype kSampleRows = 512;
    const Char *m_p;
    const Char *m_dataStart = nullptr;
    const Char *const m_end;
    const bool m_wire;
    const bool m_xml;
    KvTable &m_table;
    QString &m_error;
    std::vector<ColumnBuffers> m_columns;
    QString m_name;
    bool m_header = true;
    // True while the current cell has text not yet closed by a bar, so endLine knows whether to
    // close it.
    bool m_pending = false;
    int m_field = 0;
    int m_fieldCount = 0;
    qsizetype m_rows = 0;
    int m_line = 0;
};

} // namespace

// The table is cleared before reading and again on failure, so a failed read leaves it empty.
bool read(QStringView text, Form form, int skip, KvTable &table, QString &error)
{
    table.clear();
    const char16_t *p = text.utf16();
    Reader<char16_t> reader(p, p + text.size(), form, table, error);
    if (reader.run(skip))
        return true;
    table.clear();
    return false;
}

// The same read over UTF-8 bytes; malformed sequences become U+FFFD rather than failing the read.
bool readUtf8(QByteArrayView utf8, Form form, int skip, KvTable &table, QString &error)
{
    table.clear();
    const char *p = utf8.data();
    Reader<char> reader(p, p + utf8.size(), form, table, error);
    if (reader.run(skip))
        return true;
    table.clear();
    return false;
}

} // namespace KvBarReader
