/*
 * Stores columns of text compactly and keeps a table of named columns of equal length. Each
 * KvCells column packs its cells into one buffer, addressed by a 32-bit start and a length per
 * row. An edit that fits is written in place and a longer one is appended; the units left behind
 * are counted as waste until compactIfWasteful rebuilds the buffer once half of it is dead.
 * KvTable keeps field names and their case-folded hashes beside one KvColumn per field, and
 * applies every row operation to each column so that all of them stay at m_rows rows.
 */
#include "KvTable.h"

#include <QtGlobal>

#include <climits>
#include <cstring>
#include <limits>

// ---- KvCells --------------------------------------------------------------------------------

template <typename Text>
quint32 KvCells<Text>::store(View value)
{
    // Empty text takes no room; start 0 with length 0 reads nothing.
    if (value.isEmpty())
        return 0;
    // Cells address the buffer with 32-bit offsets; a column of more than 4 Gi characters is
    // far beyond any answer the server sends, so running past it is a programming error.
    if (quint64(m_chars.size()) + quint64(value.size()) > std::numeric_limits<quint32>::max()) {
        // Dropping dead text first may bring the buffer back under the limit.
        compactIfWasteful();
        if (quint64(m_chars.size()) + quint64(value.size()) > std::numeric_limits<quint32>::max())
            qFatal("KvCells: more than 4 Gi units in one column");
    }
    const quint32 start = quint32(m_chars.size());
    const Unit *begin = m_chars.constData();
    if (value.data() >= begin && value.data() < begin + m_chars.size()) {
        const Text copy(value.data(), value.size()); // the append may move the buffer under us
        m_chars.append(copy);
    } else {
        m_chars.append(value);
    }
    return start;
}

template <typename Text>
void KvCells<Text>::append(View value)
{
    // store may compact and rewrite the starts of other rows; the new row is added only
    // afterwards, so compaction never sees it half-made.
    const quint32 start = store(value);
    m_start.append(start);
    m_len.append(quint32(value.size()));
}

template <typename Text>
void KvCells<Text>::set(int row, View value)
{
    if (row < 0 || row >= size())
        return;
    // Example: a cell holding "hello" (5 units) set to "hi" keeps its start, takes length 2 and
    // adds 3 to m_waste. Set instead to an 11-unit text, the new text is appended and all 5 old
    // units count as waste. memmove is used because the source may lie in the same buffer.
    const quint32 oldLen = m_len.at(row);
    if (qsizetype(oldLen) >= value.size()) {
        // Overwrite in place: shorter texts never need new room.
        if (!value.isEmpty()) {
            Unit *dst = m_chars.data() + m_start.at(row);
            if (dst != value.data())
                std::memmove(static_cast<void *>(dst), value.data(), size_t(value.size()) * sizeof(Unit));
        }
        m_len[row] = quint32(value.size());
        m_waste += qsizetype(oldLen) - value.size();
    } else {
        const quint32 start = store(value);
        m_start[row] = start;
        m_len[row] = quint32(value.size());
        m_waste += qsizetype(oldLen);
    }
    compactIfWasteful();
}

template <typename Text>
void KvCells<Text>::insert(int row, View value)
{
    // row == size() is allowed and appends.
    if (row < 0 || row > size())
        return;
    const quint32 start = store(value);
    m_start.insert(row, start);
    m_len.insert(row, quint32(value.size()));
}

template <typename Text>
void KvCells<Text>::remove(int row)
{
    if (row < 0 || row >= size())
        return;
    m_waste += qsizetype(m_len.at(row));
    m_start.removeAt(row);
    m_len.removeAt(row);
    // With no rows left every unit is dead, so the buffer is dropped outright.
    if (m_start.isEmpty())
        clear();
    else
        compactIfWasteful();
}

template <typename Text>
void KvCells<Text>::resize(int rows)
{
    rows = qMax(rows, 0);
    if (rows == size())
        return;
    if (rows < size()) {
        for (int r = rows; r < size(); ++r)
            m_waste += qsizetype(m_len.at(r));
        m_start.resize(rows);
        m_len.resize(rows);
        if (rows == 0)
            clear();
        else
            compactIfWasteful();
        return;
    }
    // New rows are empty cells: start 0, length 0, nothing stored.
    m_start.resize(rows, 0);
    m_len.resize(rows, 0);
}

template <typename Text>
void KvCells<Text>::reserve(int rows, qsizetype chars)
{
    m_start.reserve(rows);
    m_len.reserve(rows);
    m_chars.reserve(chars);
}

template <typename Text>
void KvCells<Text>::clear()
{
    m_chars = Text();
    m_start = QList<quint32>();
    m_len = QList<quint32>();
    m_waste = 0;
}

template <typename Text>
qsizetype KvCells<Text>::bytesUsed() const
{
    // Counts capacity rather than size, so reserved but unused room is included.
    return m_chars.capacity() * qsizetype(sizeof(Unit))
        + (m_start.capacity() + m_len.capacity()) * qsizetype(sizeof(quint32));
}

template <typename Text>
void KvCells<Text>::squeeze()
{
    // compactIfWasteful still applies its half-dead threshold, so some waste may remain after
    // squeeze.
    if (m_waste > 0)
        compactIfWasteful();
    m_chars.squeeze();
    m_start.squeeze();
    m_len.squeeze();
}

template <typename Text>
bool KvCells<Text>::adopt(const Text &chars, const QList<quint32> &starts, const QList<quint32> &lengths)
{
    // Everything is checked before anything changes, so on false the column keeps its old
    // contents. Example: 10 units with cells (0,4) and (4,3) give 7 live units and a waste of 3,
    // while a cell (8,3) is refused. Cells that share units can make the live count exceed the
    // buffer size, hence the clamp at 0.
    if (starts.size() != lengths.size() || starts.size() > INT_MAX)
        return false;
    qsizetype live = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (quint64(starts.at(i)) + lengths.at(i) > quint64(chars.size()))
            return false;
        live += qsizetype(lengths.at(i));
    }
    m_chars = chars;
    m_start = starts;
    m_len = lengths;
    m_waste = qMax<qsizetype>(chars.size() - live, 0);
    return true;
}

template <typename Text>
void KvCells<Text>::compactIfWasteful()
{
    // Rewritten cells leave their old text behind; once most of the buffer is dead, copy the
    // live cells into a fresh buffer so that edits cannot grow a column without bound.
    if (m_waste == 0 || m_waste < m_chars.size() / 2)
        return;
    Text chars;
    chars.reserve(m_chars.size() - m_waste);
    // Rows are copied in row order, so the new buffer holds exactly the live cells back to back.
    // An empty cell takes the current end as its start.
    for (int r = 0; r < size(); ++r) {
        const quint32 len = m_len.at(r);
        const quint32 start = quint32(chars.size());
        if (len)
            chars.append(View(m_chars.constData() + m_start.at(r), qsizetype(len)));
        m_start[r] = start;
    }
    m_chars = chars;
    m_waste = 0;
}

// ---- KvTable --------------------------------------------------------------------------------

namespace {
// Hash of the case-folded name, so that a lookup compares text only for the one likely field.
size_t foldedHash(QStringView name)
{
    // ASCII letters are lowered directly. Other units go through Qt's case folding, with a
    // surrogate pair folded as one code point.
    size_t h = 1469598103934665603ull;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = name[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && name[i + 1].isLowSurrogate()) {
            c = QChar::toCaseFolded(QChar::surrogateToUcs4(char16_t(c), name[i + 1].unicode()));
            ++i;
        } else {
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ size_t(c)) * 1099511628211ull;
    }
    return h;
}
} // namespace

// Scans fields in order. The stored hash rules out most fields cheaply, and the case-insensitive
// compare settles a match. Returns -1 when no field matches.
int KvTable::fieldIndex(QStringView name) const
{
    const size_t key = foldedHash(name);
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_keys.at(i) == key && QStringView(m_names.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int KvTable::addField(const QString &name)
{
    // A name that matches an existing field, ignoring case, adds nothing and returns that field's
    // index.
    const int existing = fieldIndex(name);
    if (existing >= 0)
        return existing;
    m_names.append(name);
    m_keys.append(foldedHash(name));
    KvColumn column;
    // The new column is sized to the current row count so that every column keeps m_rows rows.
    column.resize(m_rows);
    m_columns.append(column);
    return int(m_names.size()) - 1;
}

void KvTable::setColumn(int field, const KvColumn &column)
{
    if (field < 0 || field >= fieldCount())
        return;
    m_columns[field] = column;
    // A column of the wrong length is padded with empty cells or cut to m_rows.
    if (column.size() != m_rows)
        m_columns[field].resize(m_rows);
}

int KvTable::appendRow()
{
    for (KvColumn &c : m_columns)
        c.resize(m_rows + 1);
    // Returns the old count, which is the new row's index: with 3 rows it returns 3 and m_rows
    // becomes 4.
    return m_rows++;
}

void KvTable::insertRow(int row)
{
    if (row < 0 || row > m_rows)
        return;
    for (KvColumn &c : m_columns)
        c.insert(row, QStringView());
    ++m_rows;
}

void KvTable::removeRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    for (KvColumn &c : m_columns)
        c.remove(row);
    --m_rows;
}

void KvTable::setRowCount(int rows)
{
    rows = qMax(rows, 0);
    for (KvColumn &c : m_columns)
        c.resize(rows);
    m_rows = rows;
}

void KvTable::clearRows()
{
    // Unlike clear, keeps the field names and their hashes.
    for (KvColumn &c : m_columns)
        c.clear();
    m_rows = 0;
}

void KvTable::clear()
{
    m_names.clear();
    m_keys.clear();
    m_columns.clear();
    m_rows = 0;
}

qsizetype KvTable::bytesUsed() const
{
    qsizetype bytes = 0;
    for (const KvColumn &c : m_columns)
        bytes += c.bytesUsed() + qsizetype(sizeof(KvColumn));
    for (const QString &n : m_names)
        bytes += n.capacity() * qsizetype(sizeof(QChar)) + qsizetype(sizeof(QString) + sizeof(size_t));
    return bytes;
}

void KvTable::squeeze()
{
    // Only the columns are squeezed; the name and hash lists keep their capacity.
    for (KvColumn &c : m_columns)
        c.squeeze();
}

// Gives each row its own copy of value, with the room reserved up front: "ab" over 3 rows takes 6
// units. An empty value only sizes the column and stores nothing.
template <typename Text>
KvCells<Text> KvCells<Text>::filled(View value, int rows)
{
    KvCells column;
    if (value.isEmpty()) {
        column.resize(rows);
        return column;
    }
    column.reserve(rows, qsizetype(rows) * value.size());
    for (int i = 0; i < rows; ++i)
        column.append(value);
    return column;
}

// Explicit instantiation makes these member definitions available to the other files that use the
// two column types.
template class KvCells<QString>;
template class KvCells<QByteArray>;
