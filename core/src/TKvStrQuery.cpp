/*
 * Holds a table of named fields and rows (m_table) and converts it to and from a bar-separated
 * text. In that text every value, field names included, is followed by '|', and every line ends
 * with a line break, starting with the name line. One writer serves two forms. The plain form uses
 * CRLF and refuses any name or value holding a bar or line break. The wire form uses LF and
 * escapes those characters with a backslash instead. Reading goes to KvBarReader with the matching
 * form.
 */
#include "TKvStrQuery.h"

#include "KvBarReader.h"

#include <QtGlobal>

namespace {

// Wire escaping turns '|', '\', CR and LF into \|, \\, \r and \n; for example, a|b followed by a
// newline becomes a\|b\n. All four characters are at most '|', so the first test skips most
// characters at once.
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
    if (table.fieldCount() == 0)
        return {};
    // The reserve is an estimate: the column text in characters, plus one bar per field and one
    // line end per line, header included. Escapes may grow the text past it.
    qsizetype size = 0;
    for (int f = 0; f < table.fieldCount(); ++f)
        size += table.column(f).bytesUsed() / qsizetype(sizeof(QChar));
    QString out;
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

bool breaksLine(QStringView value)
{
    for (QChar c : value) {
        if (c == u'|' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

// Rows count from 1. An unknown field, or a row outside 1..rowCount, gives an empty string.
QString TKvStrQuery::GetFieldValue(const QString &name, int row) const
{
    const int field = m_table.fieldIndex(name);
    if (field < 0 || row < 1 || row > m_table.rowCount())
        return {};
    return m_table.cell(field, row - 1).toString();
}

void TKvStrQuery::UpdateFieldValue(const QString &name, int row, const QString &value)
{
    // The row is checked before addField, so an out-of-range row adds no field.
    if (row < 1 || row > m_table.rowCount())
        return;
    const int field = m_table.addField(name);
    m_table.setCell(field, row - 1, value);
}

bool TKvStrQuery::LoadFromString(const QString &text, int format, int skip, const char *, QString *error)
{
    m_table.clear();
    QString why;
    bool ok = false;
    // Only format 3 is read, and the trailing pointer argument is ignored.
    if (format != 3)
        why = QStringLiteral("unsupported text format %1").arg(format);
    else if (skip < 0)
        why = QStringLiteral("negative number of lines to skip");
    else
        ok = KvBarReader::read(text, KvBarReader::Form::Plain, skip, m_table, why);
    if (!ok) {
        // Cleared again so that a failed read leaves no partial table.
        m_table.clear();
        if (error)
            *error = why;
    }
    return ok;
}

QString TKvStrQuery::SaveToString() const
{
    QString text;
    // Returns empty both for a table with no fields and for a refused one; the two-argument form
    // tells them apart.
    return SaveToString(text, nullptr) ? text : QString();
}

bool TKvStrQuery::SaveToString(QString &text, QString *error) const
{
    text.clear();
    // Every name and value is checked before anything is written, so a refusal leaves text empty.
    // Row numbers in the message count from 1.
    for (int f = 0; f < m_table.fieldCount(); ++f) {
        if (breaksLine(m_table.fieldNames().at(f))) {
            if (error)
                *error = QStringLiteral("field name \"%1\" holds a bar or a line break")
                             .arg(m_table.fieldNames().at(f));
            return false;
        }
        const KvColumn &column = m_table.column(f);
        for (int r = 0; r < column.size(); ++r) {
            if (breaksLine(column.at(r))) {
                if (error)
                    *error = QStringLiteral("row %1, field \"%2\": the value holds a bar or a line break")
                                 .arg(r + 1)
                                 .arg(m_table.fieldNames().at(f));
                return false;
            }
        }
    }
    text = writeBars<false>(m_table, u"\r\n");
    return true;
}

bool TKvStrQuery::LoadFromWire(QStringView text, QString *error)
{
    QString why;
    if (KvBarReader::read(text, KvBarReader::Form::Wire, 0, m_table, why))
        return true;
    if (error)
        *error = why;
    return false;
}

bool TKvStrQuery::LoadFromWireUtf8(QByteArrayView text, QString *error)
{
    QString why;
    if (KvBarReader::readUtf8(text, KvBarReader::Form::Wire, 0, m_table, why))
        return true;
    if (error)
        *error = why;
    return false;
}

QString TKvStrQuery::SaveToWire() const
{
    // The wire form escapes rather than refuses, so it always produces text.
    return writeBars<true>(m_table, u"\n");
}
