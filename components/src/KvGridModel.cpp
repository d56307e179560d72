/*
 * A flat table model that stores each column's cells as strings in a KvColumn and takes how to
 * show them from the TNxCustomColumn at the same position. m_columns and m_cells keep the same
 * length, and every KvColumn holds m_rows cells. m_rowCaches holds bytes per row and is either
 * empty or m_rows long, so the row methods touch it only when it is in use. Every change is
 * wrapped in the begin/end notifications of QAbstractTableModel, which keeps attached views and
 * proxies in step.
 */
#include "KvGridModel.h"

#include "TNxColumns.h"

KvGridModel::KvGridModel(QObject *parent) : QAbstractTableModel(parent) { }

KvGridModel::~KvGridModel() = default;

int KvGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_rows;
}

int KvGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant KvGridModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range or child indexes get an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TNxCustomColumn *column = m_columns.at(index.column());
    const QStringView cell = m_cells.at(index.column()).at(index.row());
    const auto kind = column->ColumnKind();
    switch (role) {
    case Qt::DisplayRole:
        // Image and check-box columns show no text; their look comes from the decoration and
        // check-state roles below.
        if (kind == TNxCustomColumn::Kind::Image || kind == TNxCustomColumn::Kind::CheckBox)
            return {};
        return column->displayText(cell);
    case Qt::EditRole:
        // The stored string, not the shown form.
        return cell.toString();
    case Qt::DecorationRole:
        if (kind == TNxCustomColumn::Kind::Image) {
            // The column kind decides the cast: a column reporting Image is taken as a
            // TNxImageColumn, and a null icon leaves the cell without decoration.
            const QIcon icon = static_cast<const TNxImageColumn *>(column)->iconFor(cell);
            if (!icon.isNull())
                return icon;
        }
        return {};
    case Qt::CheckStateRole:
        if (kind == TNxCustomColumn::Kind::CheckBox)
            return TNxCheckBoxColumn::isChecked(cell) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(column->Alignment());
    default:
        return {};
    }
}

QVariant KvGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns.at(section)->Header();
    case Qt::TextAlignmentRole:
        return int(m_columns.at(section)->HeaderAlignment());
    default:
        return {};
    }
}

Qt::ItemFlags KvGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so views cannot edit cells; values change through setCell and the
    // row methods.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void KvGridModel::addColumn(TNxCustomColumn *column)
{
    const int at = int(m_columns.size());
    // The new column gets its default value in each existing row, keeping every column m_rows
    // long.
    beginInsertColumns({}, at, at);
    m_columns.append(column);
    m_cells.append(KvColumn::filled(column->DefaultValue(), m_rows));
    endInsertColumns();
}

void KvGridModel::clearColumns()
{
    beginResetModel();
    m_columns.clear();
    m_cells.clear();
    // With no columns there are no cells, so the row count drops to 0 as well.
    m_rowCaches.clear();
    m_rows = 0;
    endResetModel();
}

void KvGridModel::columnChanged(int column)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    // With no rows there is no index range to report.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rows - 1, column));
}

void KvGridModel::setCell(int column, int row, const QString &value)
{
    m_cells[column].set(row, value);
    // A changed cell clears that row's cached bytes, so no cache stays paired with cells that have
    // since changed.
    if (row < m_rowCaches.size())
        m_rowCaches.set(row, {});
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at);
}

int KvGridModel::appendRow()
{
    const int row = m_rows;
    beginInsertRows({}, row, row);
    for (int c = 0; c < m_columns.size(); ++c)
        m_cells[c].append(m_columns.at(c)->DefaultValue());
    // The cache column grows only while it is in use, staying either empty or exactly m_rows long.
    if (m_rowCaches.size() > 0)
        m_rowCaches.append({});
    ++m_rows;
    endInsertRows();
    return row;
}

void KvGridModel::insertRow(int row)
{
    // Out-of-range positions are clamped: -3 inserts at the top, a row past the end appends.
    row = std::clamp(row, 0, m_rows);
    beginInsertRows({}, row, row);
    for (int c = 0; c < m_columns.size(); ++c)
        m_cells[c].insert(row, m_columns.at(c)->DefaultValue());
    if (m_rowCaches.size() > 0)
        m_rowCaches.insert(row, {});
    ++m_rows;
    endInsertRows();
}

void KvGridModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    beginRemoveRows({}, row, row);
    for (KvColumn &cells : m_cells)
        cells.remove(row);
    if (m_rowCaches.size() > 0)
        m_rowCaches.remove(row);
    --m_rows;
    endRemoveRows();
}

void KvGridModel::clearRows()
{
    if (m_rows == 0)
        return;
    beginResetModel();
    for (KvColumn &cells : m_cells)
        cells.clear();
    m_rowCaches.clear();
    m_rows = 0;
    endResetModel();
}

void KvGridModel::replaceRows(QList<KvColumn> cells, int rows, KvByteColumn rowCaches)
{
    Q_ASSERT(cells.size() == m_columns.size());
    beginResetModel();
    m_cells = std::move(cells);
    m_rows = rows;
    // A cache of the wrong length is dropped rather than kept out of line with the rows.
    if (rowCaches.size() == rows)
        m_rowCaches = std::move(rowCaches);
    else
        m_rowCaches.clear();
    endResetModel();
}

void KvGridModel::setRowCache(int row, QByteArrayView bytes)
{
    if (row < 0 || row >= m_rows)
        return;
    // The cache column is created on the first non-empty entry, sized to all rows; an empty entry
    // while none exists changes nothing.
    if (m_rowCaches.size() == 0) {
        if (bytes.isEmpty())
            return;
        m_rowCaches.resize(m_rows);
    }
    m_rowCaches.set(row, bytes);
}

qsizetype KvGridModel::bytesUsed() const
{
    qsizetype bytes = 0;
    for (const KvColumn &cells : m_cells)
        bytes += cells.bytesUsed();
    return bytes + m_rowCaches.bytesUsed();
}
