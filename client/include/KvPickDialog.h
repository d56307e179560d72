#pragma once

#include "KvClientExport.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// A list to pick one row from, with a filter box: typing filters every column, the arrow
// keys move through the list while the filter box keeps the focus, Enter picks, Escape
// cancels. The organisation and company selections use it.
class KVCLIENT_EXPORT KvPickDialog final : public QDialog
{
    Q_OBJECT
public:
    KvPickDialog(const QString &title, const QStringList &headers, const QList<QStringList> &rows,
                 QWidget *parent = nullptr);

    // The row picked (the values in header order), empty when none.
    QStringList chosen() const { return m_chosen; }
    // Types into the filter box; returns the number of rows still listed (tests, keyboard).
    int setFilter(const QString &text);
    int listedCount() const;
    // Picks the n-th listed row and accepts.
    bool pickListed(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accept() override;

    QLineEdit *m_filter;
    QTableView *m_view;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QStringList m_chosen;
};
