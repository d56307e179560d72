#pragma once

#include "KvComponentsExport.h"
#include "TNxColumns.h"

#include <QDate>
#include <QDateTime>
#include <QTableView>
#include <QTime>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class KvTable;
class KvGridModel;
class KvGridFooter;
class KvGridSortFilter;

// The list grid of the screens: a read-only view over its own table model, whole rows
// selected, header and footer rows 25 pixels high, grid lines. Columns (TNx…Column) are added
// in position order; the grid owns them. Rows and columns are 0-based.
//
// The user sorts by clicking a header (again to reverse) and narrows the rows with the quick
// filter (Ctrl+F, or the grid's context menu). Both change only how the rows show: every row
// number below is the model's, which neither moves, so what a screen reads or acts on by row
// (the selected row included) is the same data however the rows are shown.
class KVCOMPONENTS_EXPORT TNextGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TNextGrid(QWidget *parent = nullptr);
    ~TNextGrid() override;

    KvGridModel *gridModel() const { return m_model; }

    // Columns
    void AddColumn(TNxCustomColumn *column); // takes ownership
    template <class T>
    T *AddColumn(const QString &name)
    {
        auto *column = new T(name);
        AddColumn(column);
        return column;
    }
    void ClearColumns();                      // deletes the columns and the rows
    QList<TNxCustomColumn *> Columns() const; // in the order they were added
    int ColumnCount() const;
    TNxCustomColumn *Column(int index) const;
    TNxCustomColumn *ColumnByName(const QString &name) const; // by component name
    int ColumnPosition(const TNxCustomColumn *column) const;  // place on screen
    void SetColumnPosition(TNxCustomColumn *column, int position);

    // Rows
    int RowCount() const;
    int AddRow(); // new row gets the default values
    void InsertRow(int row);
    void DeleteRow(int row);
    // Deletes every row for which `which` holds, keeping the others in order, in one pass
    // (the footer is recalculated); returns how many went.
    int DeleteRowsWhere(const std::function<bool(int row)> &which);
    void ClearRows();
    // What a screen keeps with a row, derived from its cells (see KvGridModel::rowCache):
    // dropped when a cell of the row is set, moved with the row, gone with it.
    QByteArrayView RowCache(int row) const;
    void SetRowCache(int row, QByteArrayView bytes);
    int SelectedRow() const;                       // -1 when none
    void SelectRow(int row);                       // -1 clears the selection; a row the filter hides clears the filter
    int RowAt(const QModelIndex &viewIndex) const; // the row of an index of the view, -1 when none

    // Sorting and the quick filter. The filter shows the rows containing the text (ignoring
    // case) in any shown column, as shown or as stored; the footer counts and sums those.
    void SortByColumn(const TNxCustomColumn *column, Qt::SortOrder order); // null: as filled
    const TNxCustomColumn *SortColumn() const;                             // null when not sorted
    QString FilterText() const;
    void SetFilterText(const QString &text); // the filter bar shows while a text is set
    void ShowFilter();                       // the filter bar, with the keyboard focus in it
    QLineEdit *FilterEdit() const { return m_filterEdit; }
    bool RowShown(int row) const;
    int ShownRowCount() const;
    QList<int> ShownRows() const; // in the order shown

    // Cells by column index or column, and row. Out-of-range reads give empty values.
    QString Cell(int column, int row) const;
    QString Cell(const TNxCustomColumn *column, int row) const;
    void SetCell(int column, int row, const QString &value);
    void SetCell(const TNxCustomColumn *column, int row, const QString &value);
    double CellAsFloat(const TNxCustomColumn *column, int row) const; // 0 when not a number
    QDate CellAsDate(const TNxCustomColumn *column, int row) const;   // null when none
    QTime CellAsTime(const TNxCustomColumn *column, int row) const;   // null when none
    QDateTime CellAsDateTime(const TNxCustomColumn *column, int row) const;
    QString DisplayText(const TNxCustomColumn *column, int row) const; // as shown

    // Filling. Each column takes the source field of its FieldName (matched without regard to
    // case), sharing the source's cells when the whole source is taken; a column with a
    // dictionary holds the dictionary texts instead of the codes; a column without a source
    // field gets its default value. `rowCount` -1 takes the rows from `firstRow` to the end.
    // The footer is recalculated.
    void LoadFromTable(const KvTable &source, int firstRow = 0, int rowCount = -1);

    // The whole result a grid shows a page of. A grid filled with a part of a source keeps
    // that source (shared, not copied) until it is filled whole or cleared, so that print and
    // export take every row of the result rather than the page on screen. Rows count from 0
    // over the whole result; a grid not paged answers with its own rows.
    bool IsPaged() const { return m_pagedSource != nullptr; }
    int ResultRowCount() const;
    QString ResultDisplayText(const TNxCustomColumn *column, int row) const; // as it would be shown
    QString ResultFooterText(const TNxCustomColumn *column) const;           // over the whole result

    // Footer
    bool ShowFooter() const;
    void setShowFooter(bool on);
    void CalculateFooter();
    int FooterHeight() const; // in pixels, with a line for each line of the tallest footer text

    // What the program offers in every grid's context menu (export, column settings), after
    // the grid's own 筛选. The provider adds its actions to the menu. Set once by the program.
    using ContextMenuProvider = std::function<void(TNextGrid *grid, QMenu *menu)>;
    static void setContextMenuProvider(ContextMenuProvider provider);
    // The menu for this grid now (the caller owns it). Shown on a right click, Shift+F10 or
    // the menu key.
    QMenu *createContextMenu();

Q_SIGNALS:
    void OnDblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    friend class TNxCustomColumn;
    void columnChanged(TNxCustomColumn *column);
    void applyColumnView(int index);
    void layoutFooter();
    void layoutFilterBar();
    void filterChanged();
    int columnIndex(const TNxCustomColumn *column) const;
    QString footerText(const TNxCustomColumn *column, bool wholeResult) const;

    KvGridModel *m_model;
    KvGridSortFilter *m_view;
    KvGridFooter *m_footer;
    QWidget *m_filterBar;
    QLineEdit *m_filterEdit;
    QLabel *m_filterCount;
    std::shared_ptr<const KvTable> m_pagedSource; // see IsPaged
    bool m_showFooter = true;
    bool m_inGeometry = false;
    int m_footerLines = 1; // of the tallest footer text
};
