#pragma once

#include <QSortFilterProxyModel>
#include <QString>

class KvGridModel;

// What a grid shows of its model: the rows containing the filter text in any shown column,
// in the order of the column the user sorted by. The model's rows never move, so a screen
// that reads or acts on a row by its number reaches the same data however the rows show.
class KvGridSortFilter : public QSortFilterProxyModel
{
public:
    explicit KvGridSortFilter(KvGridModel *model, QObject *parent = nullptr);

    QString filterText() const { return m_filter; }
    void setFilterText(const QString &text);
    bool filtering() const { return !m_filter.isEmpty(); }
    // Whether the model's row shows under the filter.
    bool shows(int sourceRow) const { return filterAcceptsRow(sourceRow, {}); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    KvGridModel *m_model;
    QString m_filter;
};
