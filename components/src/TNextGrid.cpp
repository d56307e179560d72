/*
 * A read-only table widget built on QTableView, whose rows are filled wholesale from a KvTable and
 * kept column by column in a KvGridModel that the view sees through a KvGridSortFilter proxy.
 * Every public row number is a row of that model; view indexes are mapped back through the proxy,
 * so sorting and filtering never renumber rows. Columns are TNxCustomColumn objects owned by the
 * grid, and header drags write their widths back. A filter bar above the header and a footer below
 * the rows are placed by reserving viewport margins in updateGeometries and layoutFooter. Footer
 * texts are recomputed by CalculateFooter after fills, deletions and filter changes.
 */
#include "TNextGrid.h"

#include "KvComponents.h"
#include "KvGridModel.h"
#include "KvGridSortFilter.h"

#include <KvTable.h>

#include <QHash>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

namespace {
// Shared height for data rows, the header, the filter bar and the first footer line.
constexpr int kRowHeight = 25;

// Copies rows first..first+rows-1 into a new column; the first pass sums their characters so
// reserve allocates once. The caller must keep the range inside source.
KvColumn rangeCells(const KvColumn &source, int first, int rows)
{
    KvColumn column;
    qsizetype chars = 0;
    for (int r = first; r < first + rows; ++r)
        chars += source.at(r).size();
    column.reserve(rows, chars);
    for (int r = first; r < first + rows; ++r)
        column.append(source.at(r));
    return column;
}

// Dictionaries are small, so each code is resolved once per fill, and looked up again by
// comparing views with the few codes seen so far (no string made per cell). A column with
// many distinct codes moves on to a hash.
KvColumn dictionaryCells(const KvColumn &source, int first, int rows, const QString &dictNo)
{
    // Up to 64 distinct codes are searched linearly in seen; the 65th distinct code moves them all
    // into the hash, which is used alone from then on.
    constexpr qsizetype kLinearLimit = 64;
    QList<QPair<QString, QString>> seen;
    QHash<QString, QString> many;
    // The returned reference is read by append before the next call, because a later append or
    // insert can move the stored strings.
    const auto textOf = [&](QStringView code) -> const QString & {
        if (many.isEmpty()) {
            for (const auto &entry : seen) {
                if (entry.first == code)
                    return entry.second;
            }
            // With codes A, B, A: the first A is resolved and stored, B likewise, and the second A
            // is found by the scan without resolving again.
            if (seen.size() < kLinearLimit) {
                const QString key = code.toString();
                seen.append({key, KvComponents::dictionaryText(dictNo, key)});
                return seen.last().second;
            }
            // Reached only when seen is full and the code is new; many is no longer empty
            // afterwards, so the linear branch never runs again for this fill.
            for (const auto &entry : seen)
                many.insert(entry.first, entry.second);
        }
        const QString key = code.toString();
        auto it = many.find(key);
        if (it == many.end())
            it = many.insert(key, KvComponents::dictionaryText(dictNo, key));
        return it.value();
    };
    KvColumn column;
    // The character reserve guesses four characters per translated cell.
    column.reserve(rows, qsizetype(rows) * 4);
    for (int r = first; r < first + rows; ++r)
        column.append(textOf(source.at(r)));
    return column;
}

} // namespace

// The footer row: one cell under each shown column, following the header's sizes, order and
// horizontal scrolling.
class KvGridFooter : public QWidget
{
public:
    explicit KvGridFooter(TNextGrid *grid) : QWidget(grid), m_grid(grid) { }

protected:
    // Cells are placed by logical index, and sectionViewportPosition already reflects moved
    // sections and horizontal scrolling, so the footer lines up without walking visual order.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QHeaderView *header = m_grid->horizontalHeader();
        const QList<TNxCustomColumn *> columns = m_grid->Columns();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int i = 0; i < columns.size(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QRect cell(header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
            // Cells wholly left or right of the footer are skipped.
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = columns.at(i)->FooterText();
            if (text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            // Text is inset 4 px on both sides, uses the column's horizontal alignment, and is
            // always centred vertically; multi-line group sums are drawn as separate lines.
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       int(columns.at(i)->Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text);
        }
    }

private:
    TNextGrid *m_grid;
};

// Hovering over a cell too narrow for its text shows the whole text (a long comment).
class KvCellTips : public QObject
{
public:
    // Parented to the grid and filtering its viewport, so it lives and dies with the grid.
    explicit KvCellTips(TNextGrid *grid) : QObject(grid), m_grid(grid) { grid->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only tooltip events on the viewport are handled; returning true for them consumes the
        // event, so no other tooltip is shown for a cell.
        if (event->type() != QEvent::ToolTip || watched != m_grid->viewport())
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_grid->indexAt(help->pos());
        const TNxCustomColumn *column = index.isValid() ? m_grid->Column(index.column()) : nullptr;
        const QString text = column ? m_grid->DisplayText(column, m_grid->RowAt(index)) : QString();
        // The cell's text with the room the delegate leaves beside it.
        constexpr int padding = 8;
        // Example: text 120 px wide in a 100 px column gives 128 > 100, so the tip shows; at 90 px
        // it fits and any tip is hidden.
        if (text.isEmpty()
            || m_grid->fontMetrics().horizontalAdvance(text) + padding <= m_grid->columnWidth(index.column())) {
            QToolTip::hideText();
            return true;
        }
        // Passing the cell rectangle makes the tip disappear once the mouse leaves that cell.
        QToolTip::showText(help->globalPos(), text, m_grid->viewport(), m_grid->visualRect(index));
        return true;
    }

private:
    TNextGrid *m_grid;
};

TNextGrid::TNextGrid(QWidget *parent)
    : QTableView(parent), m_model(new KvGridModel(this)), m_view(new KvGridSortFilter(m_model, this)),
      m_footer(new KvGridFooter(this)), m_filterBar(new QWidget(this)), m_filterEdit(new QLineEdit(m_filterBar)),
      m_filterCount(new QLabel(m_filterBar))
{
    // From here on every index the view hands out belongs to the proxy; RowAt turns it back into a
    // model row.
    setModel(m_view);
    new KvCellTips(this);
    // Cells are never edited in place; values change only through SetCell and fills.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStretchLastSection(false);
    // Dragging a header edge stores the new width in the column; a size of 0, as when a section is
    // hidden, leaves the stored width alone.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical >= 0 && logical < ColumnCount() && size > 0)
            Column(logical)->m_width = size;
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));

    // Sorting starts with the rows as filled; a click on a header sorts, a second reverses.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setToolTip(QStringLiteral("单击列标题排序，再次单击反向排序"));
    // Enabling sorting sorts by the current indicator, which is -1 here, so the first fill keeps
    // its own order.
    setSortingEnabled(true);

    // The filter bar above the header, shown while filtering.
    m_filterBar->setObjectName(QStringLiteral("pnlGridFilter"));
    m_filterBar->setAutoFillBackground(true);
    m_filterBar->hide();
    m_filterEdit->setObjectName(QStringLiteral("edtGridFilter"));
    m_filterEdit->setPlaceholderText(QStringLiteral("输入要找的内容，只显示含有它的行"));
    // The grid sees the edit's key and focus events first; eventFilter below handles Esc, Down,
    // Enter and focus loss.
    m_filterEdit->installEventFilter(this);
    m_filterCount->setObjectName(QStringLiteral("lblGridFilterCount"));
    auto *close = new QToolButton(m_filterBar);
    close->setObjectName(QStringLiteral("btnGridFilterClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("清除筛选，显示全部行（Esc）"));
    close->setAutoRaise(true);
    auto *bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(4, 1, 2, 1);
    bar->addWidget(new QLabel(QStringLiteral("筛选(Ctrl+F)："), m_filterBar));
    bar->addWidget(m_filterEdit, 1);
    bar->addWidget(m_filterCount);
    bar->addWidget(close);
    // SetFilterText also writes the edit, and its text comparison stops this connection from
    // looping.
    connect(m_filterEdit, &QLineEdit::textChanged, this, &TNextGrid::SetFilterText);
    connect(close, &QToolButton::clicked, this, [this]() {
        SetFilterText(QString());
        setFocus(Qt::OtherFocusReason);
    });
    // Rows filled, added or changed while filtering are counted and summed as they show.
    connect(m_view, &QAbstractItemModel::rowsInserted, this, &TNextGrid::filterChanged);
    connect(m_view, &QAbstractItemModel::rowsRemoved, this, &TNextGrid::filterChanged);
}

TNextGrid::~TNextGrid() = default;

// Columns --------------------------------------------------------------------------------

void TNextGrid::AddColumn(TNxCustomColumn *column)
{
    // The grid becomes the column's QObject parent and so deletes it; the stored grid pointer
    // gives the column its way back.
    column->setParent(this);
    column->m_grid = this;
    m_model->addColumn(column);
    // The new column is the last logical section, so its hidden state and width are applied there.
    applyColumnView(ColumnCount() - 1);
}

void TNextGrid::ClearColumns()
{
    // A paged table kept from an earlier fill is dropped, so the Result functions fall back to the
    // grid's own rows.
    m_pagedSource.reset();
    // The list is copied before the model forgets the columns, and the columns are deleted only
    // afterwards, so the model never holds deleted pointers.
    const QList<TNxCustomColumn *> old = Columns();
    m_model->clearColumns();
    qDeleteAll(old);
    m_footer->update();
}

QList<TNxCustomColumn *> TNextGrid::Columns() const
{
    return m_model->columns();
}

int TNextGrid::ColumnCount() const
{
    return int(m_model->columns().size());
}

TNxCustomColumn *TNextGrid::Column(int index) const
{
    // Out-of-range indexes, including -1, give nullptr.
    return index >= 0 && index < ColumnCount() ? m_model->columns().at(index) : nullptr;
}

TNxCustomColumn *TNextGrid::ColumnByName(const QString &name) const
{
    for (TNxCustomColumn *column : m_model->columns()) {
        // Linear search by objectName; the first match wins when names repeat.
        if (column->objectName() == name)
            return column;
    }
    return nullptr;
}

int TNextGrid::columnIndex(const TNxCustomColumn *column) const
{
    // The logical index, which is the column's place in the model; -1 for null or for a column of
    // another grid.
    return int(m_model->columns().indexOf(const_cast<TNxCustomColumn *>(column)));
}

int TNextGrid::ColumnPosition(const TNxCustomColumn *column) const
{
    const int index = columnIndex(column);
    // The visual position, which differs from the logical index once the user has moved sections.
    return index < 0 ? -1 : horizontalHeader()->visualIndex(index);
}

void TNextGrid::SetColumnPosition(TNxCustomColumn *column, int position)
{
    const int index = columnIndex(column);
    if (index < 0)
        return;
    // Example: with 5 columns a position of 9 becomes 4 and -2 becomes 0; the index check above
    // guarantees at least one column.
    position = std::clamp(position, 0, ColumnCount() - 1);
    horizontalHeader()->moveSection(horizontalHeader()->visualIndex(index), position);
}

void TNextGrid::columnChanged(TNxCustomColumn *column)
{
    const int index = columnIndex(column);
    if (index < 0)
        return;
    // Re-applies shown state and width, then lets the model refresh the column's cells and the
    // footer repaint.
    applyColumnView(index);
    m_model->columnChanged(index);
    m_footer->update();
}

void TNextGrid::applyColumnView(int index)
{
    const TNxCustomColumn *column = Column(index);
    setColumnHidden(index, !column->Shown());
    // A width of 0 leaves the header's own size; resizing only when the size differs keeps
    // sectionResized from writing back the same width needlessly.
    if (column->Shown() && column->Width() > 0 && horizontalHeader()->sectionSize(index) != column->Width())
        horizontalHeader()->resizeSection(index, column->Width());
}

// Rows -----------------------------------------------------------------------------------

int TNextGrid::RowCount() const
{
    return m_model->rowCount();
}

int TNextGrid::AddRow()
{
    return m_model->appendRow();
}

void TNextGrid::InsertRow(int row)
{
    m_model->insertRow(row);
}

void TNextGrid::DeleteRow(int row)
{
    m_model->removeRow(row);
}

// Deletes by rebuilding every column from the kept rows in one replaceRows call rather than
// removing rows one at a time. The predicate is called once per row, in model order, and sees the
// old row numbers; rows after a deleted one are renumbered.
int TNextGrid::DeleteRowsWhere(const std::function<bool(int row)> &which)
{
    const int rows = RowCount();
    int first = 0;
    // Example: 5 rows with which true for 1 and 3 gives first = 1, kept = 0, then 2 and 4, and 2
    // deleted.
    while (first < rows && !which(first))
        ++first;
    if (first == rows)
        return 0; // nothing goes: nothing is copied
    // The rows before the first to go stay; the rest are looked at one by one.
    QList<int> kept;
    // At least one row goes, so rows - 1 is an upper bound.
    kept.reserve(rows - 1);
    for (int row = 0; row < first; ++row)
        kept.append(row);
    for (int row = first + 1; row < rows; ++row) {
        if (!which(row))
            kept.append(row);
    }
    const int deleted = rows - int(kept.size());
    QList<KvColumn> cells;
    cells.reserve(ColumnCount());
    for (int c = 0; c < ColumnCount(); ++c) {
        const KvColumn &source = m_model->cells(c);
        qsizetype chars = 0;
        for (int row : kept)
            chars += source.at(row).size();
        KvColumn column;
        column.reserve(int(kept.size()), chars);
        for (int row : kept)
            column.append(source.at(row));
        cells.append(column);
    }
    KvByteColumn caches;
    // Row caches are carried over only when the model holds any.
    if (const KvByteColumn &source = m_model->rowCaches(); source.size() > 0) {
        qsizetype bytes = 0;
        for (int row : kept)
            bytes += source.at(row).size();
        caches.reserve(int(kept.size()), bytes);
        for (int row : kept)
            caches.append(source.at(row));
    }
    m_model->replaceRows(std::move(cells), int(kept.size()), std::move(caches));
    CalculateFooter();
    return deleted;
}

QByteArrayView TNextGrid::RowCache(int row) const
{
    return m_model->rowCache(row);
}

void TNextGrid::SetRowCache(int row, QByteArrayView bytes)
{
    m_model->setRowCache(row, bytes);
}

void TNextGrid::ClearRows()
{
    m_pagedSource.reset();
    m_model->clearRows();
    CalculateFooter();
}

int TNextGrid::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // With single selection of whole rows every selected index is in one row; -1 when nothing is
    // selected.
    return rows.isEmpty() ? -1 : RowAt(rows.first());
}

void TNextGrid::SelectRow(int row)
{
    if (row < 0 || row >= RowCount()) {
        // An out-of-range row clears both the selection and the current index.
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // A row the screen points at is never left hidden behind the filter.
    if (!RowShown(row))
        SetFilterText(QString());
    // The model row is mapped to its proxy row, which differs once sorted or filtered.
    const QModelIndex shown = m_view->mapFromSource(m_model->index(row, 0));
    selectRow(shown.row());
    scrollTo(shown);
}

int TNextGrid::RowAt(const QModelIndex &viewIndex) const
{
    // An index from any other model, such as the source model itself, gives -1.
    if (viewIndex.model() != m_view)
        return -1;
    return m_view->mapToSource(viewIndex).row();
}

// Sorting and filtering ----------------------------------------------------------------------

void TNextGrid::SortByColumn(const TNxCustomColumn *column, Qt::SortOrder order)
{
    // A null column passes -1, the same as the empty sort indicator the grid starts with.
    sortByColumn(column ? columnIndex(column) : -1, order);
}

const TNxCustomColumn *TNextGrid::SortColumn() const
{
    return Column(m_view->sortColumn());
}

QString TNextGrid::FilterText() const
{
    return m_view->filterText();
}

void TNextGrid::SetFilterText(const QString &text)
{
    if (m_filterEdit->text() != text)
        m_filterEdit->setText(text); // comes back here through textChanged
    // The stored filter is compared trimmed, so adding or removing surrounding spaces does not
    // refilter.
    if (text.trimmed() == m_view->filterText())
        return;
    // Taken before refiltering so the same row can be scrolled back into view if it still shows.
    const int selected = SelectedRow();
    m_view->setFilterText(text);
    // The bar stays up while the edit has focus even with no text, so the user can keep typing.
    m_filterBar->setVisible(!text.isEmpty() || m_filterEdit->hasFocus());
    updateGeometries();
    filterChanged();
    if (selected >= 0 && RowShown(selected))
        scrollTo(m_view->mapFromSource(m_model->index(selected, 0)));
}

void TNextGrid::ShowFilter()
{
    // The bar is shown and laid out before focusing so the margins already include its row;
    // selectAll lets new typing replace an old filter.
    m_filterBar->show();
    updateGeometries();
    m_filterEdit->setFocus(Qt::ShortcutFocusReason);
    m_filterEdit->selectAll();
}

bool TNextGrid::RowShown(int row) const
{
    return row >= 0 && row < RowCount() && m_view->shows(row);
}

int TNextGrid::ShownRowCount() const
{
    return m_view->rowCount();
}

QList<int> TNextGrid::ShownRows() const
{
    QList<int> rows;
    const int shown = m_view->rowCount();
    rows.reserve(shown);
    for (int r = 0; r < shown; ++r)
        rows << m_view->mapToSource(m_view->index(r, 0)).row();
    return rows;
}

void TNextGrid::filterChanged()
{
    // When not filtering, the label is cleared once and the footer recalculated; later calls with
    // an empty label return here.
    if (!m_view->filtering() && m_filterCount->text().isEmpty())
        return;
    m_filterCount->setText(m_view->filtering() ? QStringLiteral("显示 %1 / %2 行").arg(ShownRowCount()).arg(RowCount())
                                               : QString());
    CalculateFooter();
}

// Cells ----------------------------------------------------------------------------------

QString TNextGrid::Cell(int column, int row) const
{
    // Any out-of-range column or row gives an empty string.
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= RowCount())
        return QString();
    return m_model->cell(column, row).toString();
}

QString TNextGrid::Cell(const TNxCustomColumn *column, int row) const
{
    return Cell(columnIndex(column), row);
}

void TNextGrid::SetCell(int column, int row, const QString &value)
{
    // Out-of-range writes are ignored without notice.
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= RowCount())
        return;
    m_model->setCell(column, row, value);
}

void TNextGrid::SetCell(const TNxCustomColumn *column, int row, const QString &value)
{
    SetCell(columnIndex(column), row, value);
}

double TNextGrid::CellAsFloat(const TNxCustomColumn *column, int row) const
{
    double v = 0;
    // An unparseable cell gives 0.0, indistinguishable from a real zero.
    return KvComponents::parseNumber(Cell(column, row), &v) ? v : 0.0;
}

QDate TNextGrid::CellAsDate(const TNxCustomColumn *column, int row) const
{
    QDate d;
    return KvComponents::parseDateTime(Cell(column, row), &d, nullptr) ? d : QDate();
}

QTime TNextGrid::CellAsTime(const TNxCustomColumn *column, int row) const
{
    QTime t;
    return KvComponents::parseDateTime(Cell(column, row), nullptr, &t) ? t : QTime();
}

QDateTime TNextGrid::CellAsDateTime(const TNxCustomColumn *column, int row) const
{
    QDate d;
    QTime t;
    // A cell must hold a date; one with a date but no time gives that date at 00:00.
    if (!KvComponents::parseDateTime(Cell(column, row), &d, &t) || !d.isValid())
        return QDateTime();
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

QString TNextGrid::DisplayText(const TNxCustomColumn *column, int row) const
{
    const int index = columnIndex(column);
    if (index < 0 || row < 0 || row >= RowCount())
        return QString();
    // The raw cell is formatted by the column, which is also what the tooltip tests against the
    // column width.
    return column->displayText(m_model->cell(index, row));
}

// Filling --------------------------------------------------------------------------------

void TNextGrid::LoadFromTable(const KvTable &source, int firstRow, int rowCount)
{
    const int total = source.rowCount();
    // Example: 100 rows, firstRow 90, rowCount 20 gives rows 90..99; firstRow 150 clamps to 100
    // with no rows; a negative rowCount takes everything from first on.
    const int first = std::clamp(firstRow, 0, total);
    const int rows = rowCount < 0 ? total - first : std::min(rowCount, total - first);
    const bool whole = first == 0 && rows == total;

    QList<KvColumn> cells;
    cells.reserve(ColumnCount());
    for (const TNxCustomColumn *column : m_model->columns()) {
        const int field = column->FieldName().isEmpty() ? -1 : source.fieldIndex(column->FieldName());
        // A column with no field name, or one the table lacks, repeats its default value in every
        // row.
        if (field < 0)
            cells.append(KvColumn::filled(column->DefaultValue(), rows));
        else if (!column->FieldKeyValue().isEmpty())
            cells.append(dictionaryCells(source.column(field), first, rows, column->FieldKeyValue()));
        else if (whole)
            cells.append(source.column(field)); // shared, not copied
        else
            cells.append(rangeCells(source.column(field), first, rows));
    }
    m_model->replaceRows(std::move(cells), rows);
    // For a partial page a KvTable made from source is kept so the Result functions can read every
    // row of the whole result; a whole fill needs none.
    m_pagedSource = whole ? nullptr : std::make_shared<const KvTable>(source);
    CalculateFooter();
}

int TNextGrid::ResultRowCount() const
{
    // With a page loaded this counts the whole table, not just the rows on screen.
    return m_pagedSource ? m_pagedSource->rowCount() : RowCount();
}

QString TNextGrid::ResultDisplayText(const TNxCustomColumn *column, int row) const
{
    if (!m_pagedSource)
        return DisplayText(column, row);
    // Here row is a row of the whole kept table, not of the page on screen.
    if (columnIndex(column) < 0 || row < 0 || row >= m_pagedSource->rowCount())
        return QString();
    const int field = column->FieldName().isEmpty() ? -1 : m_pagedSource->fieldIndex(column->FieldName());
    if (field < 0)
        return column->displayText(column->DefaultValue());
    const QString cell = m_pagedSource->cell(field, row).toString();
    if (!column->FieldKeyValue().isEmpty())
        return column->displayText(KvComponents::dictionaryText(column->FieldKeyValue(), cell));
    return column->displayText(cell);
}

// Footer ---------------------------------------------------------------------------------

bool TNextGrid::ShowFooter() const
{
    return m_showFooter;
}

void TNextGrid::setShowFooter(bool on)
{
    m_showFooter = on;
    m_footer->setVisible(on);
    // Relayout adds or removes the bottom viewport margin the footer occupies.
    updateGeometries();
}

QString TNextGrid::footerText(const TNxCustomColumn *column, bool wholeResult) const
{
    const int rows = wholeResult ? ResultRowCount() : RowCount();
    // On screen the footer tells what the filter shows ("5/20"); the whole result is never
    // filtered.
    const bool filtered = !wholeResult && m_view->filtering();
    switch (column->Footer()) {
    case TNxCustomColumn::FooterType::None:
        return QString();
    case TNxCustomColumn::FooterType::Count:
        if (filtered)
            return column->FooterCaption() + QStringLiteral("%1/%2").arg(ShownRowCount()).arg(rows);
        return column->FooterCaption() + QString::number(rows);
    case TNxCustomColumn::FooterType::Sum:
        break;
    }
    // Sum footers group rows by the display text of the column named by FooterGroupColumn; without
    // one, every row falls into a single empty-keyed group.
    const TNxCustomColumn *group = column->FooterGroupColumn().isEmpty() ? nullptr
                                                                         : ColumnByName(column->FooterGroupColumn());
    const int index = columnIndex(column);
    const int field = wholeResult && m_pagedSource && !column->FieldName().isEmpty()
        ? m_pagedSource->fieldIndex(column->FieldName())
        : -1;
    const QString fallback = column->DefaultValue();
    QStringList groups;
    QList<double> sums;
    for (int r = 0; r < rows; ++r) {
        // Rows hidden by the filter are left out of on-screen sums.
        if (filtered && !m_view->shows(r))
            continue;
        const QString key = !group ? QString() : wholeResult ? ResultDisplayText(group, r) : DisplayText(group, r);
        // Groups keep the order in which their keys first appear.
        qsizetype at = groups.indexOf(key);
        if (at < 0) {
            at = groups.size();
            groups << key;
            sums << 0;
        }
        // The page's own cells are summed on screen or when no table is kept; for the whole result
        // the kept table's field is read, and a column without one sums its default value for
        // every row.
        const QStringView cell = !wholeResult || !m_pagedSource ? m_model->cells(index).at(r)
            : field >= 0                                        ? m_pagedSource->cell(field, r)
                                                                : QStringView(fallback);
        double v = 0;
        // Cells that do not parse as numbers add nothing.
        if (KvComponents::parseNumber(cell, &v))
            sums[at] += v;
    }
    QString mask = column->FooterFormatMask();
    // The footer mask wins, then the column's format mask, then ",0.00".
    if (mask.isEmpty())
        mask = column->FormatMask().isEmpty() ? QStringLiteral(",0.00") : column->FormatMask();
    if (groups.size() <= 1)
        return column->FooterCaption() + KvComponents::formatNumber(sums.value(0), mask);
    QStringList lines;
    // Example: group keys A, B, A with values 1, 2, 3 give two lines, A 4 and B 2, in that order.
    for (qsizetype g = 0; g < groups.size(); ++g)
        lines << column->FooterCaption() + groups.at(g) + QLatin1Char(' ')
                + KvComponents::formatNumber(sums.at(g), mask);
    return lines.join(QLatin1Char('\n'));
}

QString TNextGrid::ResultFooterText(const TNxCustomColumn *column) const
{
    // A column of another grid gives an empty string.
    return columnIndex(column) < 0 ? QString() : footerText(column, true);
}

void TNextGrid::CalculateFooter()
{
    int lines = 1;
    for (TNxCustomColumn *column : Columns()) {
        // Each column's text is stored for the footer to paint, and the line count of the tallest
        // text sets the footer's height.
        column->m_footerText = footerText(column, false);
        lines = std::max(lines, int(column->m_footerText.count(QLatin1Char('\n'))) + 1);
    }
    // The footer is laid out again only when its height changes.
    if (lines != m_footerLines) {
        m_footerLines = lines;
        layoutFooter();
    }
    m_footer->update();
}

// View -----------------------------------------------------------------------------------

namespace {
TNextGrid::ContextMenuProvider &menuProvider()
{
    // One provider shared by every grid; setting it changes the menu of all of them.
    static TNextGrid::ContextMenuProvider provider;
    return provider;
}
} // namespace

void TNextGrid::setContextMenuProvider(ContextMenuProvider provider)
{
    menuProvider() = std::move(provider);
}

QMenu *TNextGrid::createContextMenu()
{
    auto *menu = new QMenu(this);
    QAction *filter = menu->addAction(QStringLiteral("筛选(&F)…"), this, &TNextGrid::ShowFilter);
    filter->setObjectName(QStringLiteral("actGridFilter"));
    // The shortcut is shown in the menu; the key itself is handled by event and keyPressEvent.
    filter->setShortcut(QKeySequence::Find);
    if (menuProvider()) {
        menu->addSeparator();
        menuProvider()(this, menu);
    }
    return menu;
}

void TNextGrid::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // A null menu falls back to the table's default handling.
    if (!menu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // The popup is non-blocking, so the menu deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool TNextGrid::event(QEvent *event)
{
    // Ctrl+F is the grid's while it has the keyboard, before any window's shortcut.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Find)) {
        // Accepting the override makes Ctrl+F arrive as a KeyPress for keyPressEvent instead of
        // firing a window shortcut.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TNextGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        ShowFilter();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TNextGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_filterEdit)
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape || key->matches(QKeySequence::Find)) {
            event->accept(); // Esc clears the filter rather than cancelling the dialog
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // The bar is hidden here because SetFilterText keeps it visible while the edit still has
        // focus.
        case Qt::Key_Escape:
            // Esc clears the filter and goes back to the rows.
            SetFilterText(QString());
            m_filterBar->hide();
            updateGeometries();
            setFocus(Qt::OtherFocusReason);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // On to the rows shown, the first one chosen when none is.
            setFocus(Qt::OtherFocusReason);
            // Falls back to the first row in on-screen order when nothing is selected.
            if (SelectedRow() < 0 && ShownRowCount() > 0)
                SelectRow(ShownRows().constFirst());
            return true;
        default:
            break;
        }
    }
    // Losing focus with an empty edit hides the bar; one with text stays visible.
    if (event->type() == QEvent::FocusOut && m_filterEdit->text().isEmpty()) {
        m_filterBar->hide();
        updateGeometries();
    }
    return QTableView::eventFilter(watched, event);
}

void TNextGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first so the selection already shows the clicked row when OnDblClick
    // is emitted.
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT OnDblClick();
}

void TNextGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutFooter();
}

void TNextGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Horizontal scrolling moves the section positions the footer paints from.
    if (dx != 0)
        m_footer->update();
}

void TNextGrid::updateGeometries()
{
    // QTableView sets the viewport margins for its header with no bottom margin; the footer
    // needs one. Nested calls raised by the margin change itself are skipped.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    QTableView::updateGeometries();
    layoutFooter();
    m_inGeometry = false;
}

int TNextGrid::FooterHeight() const
{
    // One row, and a line more for each further line of the tallest footer text.
    return kRowHeight + (m_footerLines - 1) * fontMetrics().lineSpacing();
}

void TNextGrid::layoutFooter()
{
    const int footer = m_showFooter ? FooterHeight() : 0;
    // The filter bar takes a row above the header, which moves down under it.
    const QHeaderView *header = horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : header->height();
    const int bar = m_filterBar->isHidden() ? 0 : kRowHeight;
    const QMargins m = viewportMargins();
    // Margins are set only when they change, which limits the nested geometry updates.
    if (m.bottom() != footer || m.top() != headerHeight + bar)
        setViewportMargins(m.left(), headerHeight + bar, m.right(), footer);
    if (bar > 0) {
        const QRect v = viewport()->geometry();
        // The base layout puts the header right under the top margin; with the bar shown it is
        // moved down onto the viewport's top edge and the bar placed above it.
        horizontalHeader()->setGeometry(v.left(), v.top() - headerHeight, v.width(), headerHeight);
        const QRect inside = contentsRect();
        m_filterBar->setGeometry(inside.left(), v.top() - headerHeight - bar, inside.width(), bar);
        m_filterBar->raise();
    }
    // With the viewport now shorter, the last rows must still scroll into view.
    const int length = verticalHeader()->length();
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // Example: 40 rows of 25 px give a length of 1000; with a 400 px viewport the scroll range is
    // 0 to 600.
    verticalScrollBar()->setRange(0, std::max(0, length - page));
    if (m_showFooter) {
        const QRect v = viewport()->geometry();
        // The footer sits just below the viewport, as wide as it, in the bottom margin reserved
        // above.
        m_footer->setGeometry(v.left(), v.bottom() + 1, v.width(), footer);
        m_footer->raise();
        m_footer->update();
    }
}
