/*
 * Holds a result set as a KvTable of named columns and reads and writes it as bar-separated text:
 * a header line of field names, then one line per row, with every field, the last one included,
 * followed by '|'. One parser and one writer, picked by a template flag, serve two forms: the
 * plain text form (format 3, CRLF line ends, no escapes, so no value may hold a bar or a line
 * break) and the wire form (LF line ends, backslash escapes for bar, backslash, CR and LF). Each
 * load clears the table before parsing and again on failure, so a refused text always leaves an
 * empty set. The public getters count rows from 1, the table from 0.
 */
#include "TKvStrQuery.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Only LF ends a line; a CR before it is stripped by the caller.
inline const char16_t *findLineFeed(const char16_t *p, const char16_t *end)
{
    return std::find(p, end, u'\n');
}

// Reads the bar-separated text into `table` in one pass. The plain form takes every character
// literally; the wire form decodes backslash escapes and refuses a bare CR. Cells go straight
// into the column buffers; only a cell that holds an escape is assembled in a scratch string.
template <bool Wire>
bool parseBars(QStringView text, int skip, KvTable &table, QString &error)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    int lineNo = 0;

    // Skipped lines are counted in lineNo so later messages give the line in the whole text. Each
    // must end in LF: skipping 2 over "a\nb" fails.
    for (int i = 0; i < skip; ++i) {
        const char16_t *nl = findLineFeed(p, end);
        if (nl == end) {
            error = QStringLiteral("missing header: the text has no line after the %1 skipped").arg(skip);
            return false;
        }
        p = nl + 1;
        ++lineNo;
    }

    QStringList names;
    std::vector<KvColumn *> columns;
    int fieldCount = -1;
    int rows = 0;
    QString scratch;

    while (p < end) {
        ++lineNo;
        const char16_t *nl = findLineFeed(p, end);
        const char16_t *le = nl;
        // One trailing CR is dropped per line; in the plain form a CR anywhere else stays in the
        // value.
        if (le > p && le[-1] == u'\r')
            --le;
        const char16_t *next = nl < end ? nl + 1 : end;
        // Blank lines, a lone CR included, are passed over anywhere, even before the header, and
        // never count as rows.
        if (le == p) {               // blank line
            p = next;
            continue;
        }
        // The first non-blank line after the skipped ones is the header; after it, fieldCount is
        // no longer negative.
        const bool header = fieldCount < 0;
        int field = 0;
        const char16_t *q = p;
        while (q < le) {
            const char16_t *cellStart = q;
            const char16_t *runStart = q;
            bool escaped = false;
            while (q < le) {
                const char16_t c = *q;
                // ASCII letters and digits sit below '|' and so go through the checks that follow.
                if (c > u'|') {          // most characters, CJK included, end here
                    ++q;
                    continue;
                }
                if (c == u'|')
                    break;
                if constexpr (Wire) {
                    // The first backslash in a cell clears scratch; each literal run before an
                    // escape is copied in, so "a\|b" becomes "a|b".
                    if (c == u'\\') {
                        if (!escaped) {
                            scratch.resize(0);
                            escaped = true;
                        }
                        scratch.append(QStringView(runStart, q - runStart));
                        // A backslash ending the line, after any trailing CR has been removed, has
                        // nothing to escape.
                        if (q + 1 >= le) {
                            error = QStringLiteral("line %1: backslash at the end of the line").arg(lineNo);
                            return false;
                        }
                        switch (q[1]) {
                        case u'\\': scratch.append(u'\\'); break;
                        case u'|': scratch.append(u'|'); break;
                        case u'r': scratch.append(u'\r'); break;
                        case u'n': scratch.append(u'\n'); break;
                        default:
                            error = QStringLiteral("line %1: unknown escape \"\\%2\"")
                                        .arg(lineNo).arg(QChar(q[1]));
                            return false;
                        }
                        q += 2;
                        runStart = q;
                        continue;
                    }
                    // Only a CR that was not stripped as the line end gets here, so "x\r\n" is
                    // still read as "x".
                    if (c == u'\r') {
                        error = QStringLiteral("line %1: unescaped carriage return inside a value").arg(lineNo);
                        return false;
                    }
                }
                ++q;
            }
            QStringView cell;
            if (escaped) {
                scratch.append(QStringView(runStart, q - runStart));
                // scratch is reused by the next escaped cell, but the cell is copied into a name
                // or a column before that happens.
                cell = scratch;
            } else {
                cell = QStringView(cellStart, q - cellStart);
            }
            if (header) {
                names.append(cell.toString());
            } else {
                if (field >= fieldCount) {
                    error = QStringLiteral("malformed line %1: more than the %2 fields the header names")
                                .arg(lineNo).arg(fieldCount);
                    return false;
                }
                columns[size_t(field)]->append(cell);
            }
            ++field;
            // "a|b|" and "a|b" both give two fields, while "a||" gives "a" and an empty one.
            if (q < le)
                ++q;                 // the bar; a bar at the line end closes the last field
        }

        if (header) {
            for (const QString &name : std::as_const(names)) {
                if (name.isEmpty()) {
                    error = QStringLiteral("line %1: the header has an empty field name").arg(lineNo);
                    return false;
                }
                // addField leaves the count unchanged for a name it already holds, and that marks
                // the duplicate.
                const int before = table.fieldCount();
                table.addField(name);
                if (table.fieldCount() == before) {
                    error = QStringLiteral("line %1: the header names field \"%2\" twice").arg(lineNo).arg(name);
                    return false;
                }
            }
            fieldCount = table.fieldCount();
            // Guess the row count from the first data line so the cell indexes grow once.
            const char16_t *firstEnd = findLineFeed(next, end);
            // Each field takes at least its bar, hence the floor of fieldCount. With a
            // 10-character first data line counting its LF and 1000 characters left, the guess is
            // 100 + 12 + 8 = 120 rows.
            const qsizetype lineLen = qMax<qsizetype>(firstEnd - next + 1, fieldCount);
            const qsizetype remaining = end - next;
            const qsizetype guess = qMin<qsizetype>(remaining / lineLen + remaining / lineLen / 8 + 8, INT_MAX / 2);
            for (int f = 0; f < fieldCount; ++f) {
                columns.push_back(&table.column(f));
                columns.back()->reserve(int(guess), 0);
            }
        } else {
            // Short lines are refused too, so every column holds exactly one cell per row.
            if (field < fieldCount) {
                error = QStringLiteral("malformed line %1: %2 fields where the header names %3")
                            .arg(lineNo).arg(field).arg(fieldCount);
                return false;
            }
            if (rows == INT_MAX - 1) {
                error = QStringLiteral("line %1: too many rows").arg(lineNo);
                return false;
            }
            ++rows;
        }
        p = next;
    }
    // Text with no non-blank line loads as an empty set without fields; a header alone gives
    // fields and no rows.
    table.setRowCount(rows);
    table.squeeze();
    return true;
}

// Writes a value for the chosen form. The wire form escapes only bar, backslash, CR and LF, the
// exact inverse of parseBars: "a|b" plus a line feed is written as "a\|b\n" with a literal n.
template <bool Wire>
void appendValue(QString &out, QStringView value)
{
    if constexpr (!Wire) {
        out.append(value);
    } else {
        const char16_t *p = value.utf16();
        const char16_t *const end = p + value.size();
        const char16_t *run = p;
        for (; p < end; ++p) {
            const char16_t c = *p;
            if (c > u'|' || (c != u'|' && c != u'\\' && c != u'\r' && c != u'\n'))
                continue;
            out.append(QStringView(run, p - run));
            out.append(u'\\');
            out.append(c == u'\r' ? u'r' : c == u'\n' ? u'n' : c);
            run = p + 1;
        }
        out.append(QStringView(run, end - run));
    }
}

template <bool Wire>
QString writeBars(const KvTable &table, QStringView lineEnd)
{
    // A set without fields writes nothing, and empty text reads back as a set without fields.
    if (table.fieldCount() == 0)
        return {};
    qsizetype size = 0;
    for (int f = 0; f < table.fieldCount(); ++f)
        size += table.column(f).bytesUsed() / qsizetype(sizeof(QChar));
    QString out;
    // The reserve covers the characters stored, one bar per cell and a line end per line; room for
    // escapes is left to growth.
    out.reserve(size + qsizetype(table.rowCount() + 1) * (table.fieldCount() + lineEnd.size()));
    for (const QString &name : table.fieldNames()) {
        appendValue<Wire>(out, name);
        out.append(u'|');
    }
    out.append(lineEnd);
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int f = 0; f < table.fieldCount(); ++f) {
            appendValue<Wire>(out, table.cell(f, r));
            out.append(u'|');
        }
        out.append(lineEnd);
    }
    return out;
}

// The plain form has no escapes, so any of these characters would split a cell or a line on
// reading.
bool breaksLine(QStringView value)
{
    for (QChar c : value) {
        if (c == u'|' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

QString TKvStrQuery::GetFieldValue(const QString &name, int row) const
{
    const int field = m_table.fieldIndex(name);
    // An unknown name and an out-of-range row both give an empty string, the same as an empty
    // cell.
    if (field < 0 || row < 1 || row > m_table.rowCount())
        return {};
    return m_table.cell(field, row - 1).toString();
}

void TKvStrQuery::UpdateFieldValue(const QString &name, int row, const QString &value)
{
    if (row < 1 || row > m_table.rowCount())
        return;
    // A name not yet present is added as a field; the row count never changes, so rows cannot be
    // appended here.
    const int field = m_table.addField(name);
    m_table.setCell(field, row - 1, value);
}

// Only format 3 is read; the unnamed argument is ignored.
bool TKvStrQuery::LoadFromString(const QString &text, int format, int skip, const char *,
                                 QString *error)
{
    m_table.clear();
    QString why;
    bool ok = false;
    if (format != 3)
        why = QStringLiteral("unsupported text format %1").arg(format);
    else if (skip < 0)
        why = QStringLiteral("negative number of lines to skip");
    else
        ok = parseBars<false>(text, skip, m_table, why);
    if (!ok) {
        m_table.clear();
        if (error)
            *error = why;
    }
    return ok;
}

QString TKvStrQuery::SaveToString() const
{
    QString text;
    // A refusal and an empty set both give an empty string.
    return SaveToString(text, nullptr) ? text : QString();
}

bool TKvStrQuery::SaveToString(QString &text, QString *error) const
{
    // Every name and cell is checked before anything is written, so a refusal leaves the text
    // empty.
    text.clear();
    for (int f = 0; f < m_table.fieldCount(); ++f) {
        if (breaksLine(m_table.fieldNames().at(f))) {
            if (error)
                *error = QStringLiteral("field name \"%1\" holds a bar or a line break").arg(m_table.fieldNames().at(f));
            return false;
        }
        const KvColumn &column = m_table.column(f);
        for (int r = 0; r < column.size(); ++r) {
            if (breaksLine(column.at(r))) {
                if (error)
                    *error = QStringLiteral("row %1, field \"%2\": the value holds a bar or a line break")
                                 .arg(r + 1).arg(m_table.fieldNames().at(f));
                return false;
            }
        }
    }
    text = writeBars<false>(m_table, u"\r\n");
    return true;
}

bool TKvStrQuery::LoadFromWire(QStringView text, QString *error)
{
    m_table.clear();
    QString why;
    // The view is parsed in place; cells are copied into the table's columns as they are read.
    if (parseBars<true>(text, 0, m_table, why))
        return true;
    m_table.clear();
    if (error)
        *error = why;
    return false;
}

QString TKvStrQuery::SaveToWire() const
{
    // Escaping lets any value through, so the wire form never refuses.
    return writeBars<true>(m_table, u"\n");
}
