#pragma once

#include "KvCoreExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <type_traits>

// Cells of one column, kept in one contiguous buffer with a start and a length per cell, so
// that a result set or a grid of 100,000 rows holds no heap object per cell. Copies are cheap
// (implicitly shared) and detach on the first write. `Text` is QString for text cells
// (KvColumn) or QByteArray for bytes kept per row (KvByteColumn).
template <typename Text>
class KvCells
{
public:
    static constexpr bool IsText = std::is_same_v<Text, QString>;
    using View = std::conditional_t<IsText, QStringView, QByteArrayView>;
    using Unit = std::conditional_t<IsText, QChar, char>;

    int size() const { return int(m_start.size()); }
    // 0-based; empty out of range. The view lives until the next write.
    View at(int row) const
    {
        if (uint(row) >= uint(m_start.size()))
            return {};
        return View(m_chars.constData() + m_start[row], qsizetype(m_len[row]));
    }
    Text value(int row) const
    {
        const View cell = at(row);
        return Text(cell.data(), cell.size());
    }
    // Calls to(k, view) for the cells first .. first + n - 1 (k from 0; cells out of range are
    // empty, as at() gives them): a block of rows read front to back, with the column's
    // buffers held in locals rather than read again for every cell.
    template <typename To>
    void forEachView(int first, int n, To &&to) const
    {
        const Unit *const chars = m_chars.constData();
        const quint32 *const starts = m_start.constData();
        const quint32 *const lengths = m_len.constData();
        const qsizetype size = m_start.size();
        for (int k = 0; k < n; ++k) {
            const qsizetype row = qsizetype(first) + k;
            if (row >= 0 && row < size) [[likely]]
                to(k, View(chars + starts[row], qsizetype(lengths[row])));
            else
                to(k, View());
        }
    }
    // Whether the cell of `row` follows that of `row - 1` directly in the buffer, so that a
    // run of such cells can be read as one piece (see piece()).
    bool followsPrevious(int row) const
    {
        return row > 0 && row < size() && m_start[row - 1] + m_len[row - 1] == m_start[row];
    }
    // The cells first .. last (inclusive) as one piece, when each follows the one before.
    View piece(int first, int last) const
    {
        return View(m_chars.constData() + m_start[first], qsizetype(m_start[last] + m_len[last] - m_start[first]));
    }

    void append(View value);
    void set(int row, View value);
    void insert(int row, View value);
    void remove(int row);
    void resize(int rows); // new cells are empty
    void reserve(int rows, qsizetype chars);
    void clear();
    qsizetype bytesUsed() const; // buffer capacity in bytes, for measurements

    // A column of `rows` cells that all hold `value` (a grid column's default value).
    static KvCells filled(View value, int rows);
    void squeeze(); // gives back spare capacity after a bulk load
    // Takes over cells built elsewhere (the text readers fill raw buffers in one pass): cell i
    // is chars[starts[i], starts[i] + lengths[i]). False, and nothing changed, when the lists
    // differ in size or a cell lies outside `chars`.
    bool adopt(const Text &chars, const QList<quint32> &starts, const QList<quint32> &lengths);

private:
    void compactIfWasteful();
    quint32 store(View value); // appends the value to the buffer, returns its start
    Text m_chars;
    QList<quint32> m_start;
    QList<quint32> m_len;
    qsizetype m_waste = 0; // units in m_chars no cell refers to any more
};

extern template class KVCORE_EXPORT KvCells<QString>;
extern template class KVCORE_EXPORT KvCells<QByteArray>;
using KvColumn = KvCells<QString>;
using KvByteColumn = KvCells<QByteArray>;

// A table of named text columns. Field names are matched without regard to case: screens
// read `tr_code` where grid columns name `TR_CODE`. Rows here are 0-based; TKvStrQuery adds
// the 1-based view the screens use.
class KVCORE_EXPORT KvTable
{
public:
    int rowCount() const { return m_rows; }
    int fieldCount() const { return int(m_names.size()); }
    const QStringList &fieldNames() const { return m_names; }
    int fieldIndex(QStringView name) const; // -1 when absent
    int addField(const QString &name);      // existing index if present
    const KvColumn &column(int field) const { return m_columns.at(field); }
    KvColumn &column(int field) { return m_columns[field]; }
    void setColumn(int field, const KvColumn &column); // must have rowCount() cells

    QStringView cell(int field, int row) const { return m_columns.at(field).at(row); }
    void setCell(int field, int row, QStringView value) { m_columns[field].set(row, value); }

    int appendRow(); // empty cells; returns its index
    void insertRow(int row);
    void removeRow(int row);
    void setRowCount(int rows);
    void clearRows();
    void clear(); // rows and fields
    qsizetype bytesUsed() const;

    void squeeze();

private:
    QStringList m_names;
    QList<size_t> m_keys; // case-folded hash of each name
    QList<KvColumn> m_columns;
    int m_rows = 0;
};
