#pragma once

#include "KvComponentsExport.h"

#include <KvTable.h>

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QList>

class TNxCustomColumn;

// The table model behind TNextGrid: one KvColumn of text cells per grid column (no object per
// cell), in the order the columns were added. Filling shares the result set's columns.
class KVCOMPONENTS_EXPORT KvGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit KvGridModel(QObject *parent = nullptr);
    ~KvGridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<TNxCustomColumn *> &columns() const { return m_columns; }
    void addColumn(TNxCustomColumn *column);
    void clearColumns();
    void columnChanged(int column); // header or display settings changed

    QStringView cell(int column, int row) const { return m_cells.at(column).at(row); }
    void setCell(int column, int row, const QString &value);
    const KvColumn &cells(int column) const { return m_cells.at(column); }

    int appendRow();
    void insertRow(int row);
    void removeRow(int row);
    void clearRows();
    // Replaces every row: columns[i] becomes cells[i]; each must hold `rows` cells. The rows'
    // caches are `rowCaches` when it holds one per row, else none.
    void replaceRows(QList<KvColumn> cells, int rows, KvByteColumn rowCaches = {});
    qsizetype bytesUsed() const;

    // Bytes a screen derives from a row's cells and keeps with the row, so that work done
    // when the row changed need not be done again for every row later (the rule list keeps
    // each pending rule's data file line). A row's cache moves with the row and is dropped
    // the moment any cell of that row is set: it never outlives the cells it was made from.
    // Empty when none is kept. Caches kept row after row lie one after the other.
    QByteArrayView rowCache(int row) const { return m_rowCaches.at(row); }
    void setRowCache(int row, QByteArrayView bytes);
    const KvByteColumn &rowCaches() const { return m_rowCaches; } // no cells, or one per row

private:
    QList<TNxCustomColumn *> m_columns;
    QList<KvColumn> m_cells;
    KvByteColumn m_rowCaches; // no cells until a cache is first kept, then one per row
    int m_rows = 0;
};
