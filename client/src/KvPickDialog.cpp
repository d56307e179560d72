/*
 * Lets the user pick one row from a table of text rows given at construction, with a filter box
 * above the table. Every keystroke in the filter narrows the proxy model and reselects the first
 * listed row, and arrow and page keys typed in the filter move the table's selection instead. On
 * accept, the chosen row's texts are copied from the source model into m_chosen before the dialog
 * closes. pickListed and setFilter let callers drive the same path without the keyboard.
 */
#include "KvPickDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

KvPickDialog::KvPickDialog(const QString &title, const QStringList &headers, const QList<QStringList> &rows,
                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("KvPickDialog"));
    resize(560, 420);

    // The header count fixes the column count: row.value(c) fills missing cells with empty text,
    // and cells past the last header are dropped.
    m_model = new QStandardItemModel(0, int(headers.size()), this);
    m_model->setHorizontalHeaderLabels(headers);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < headers.size(); ++c) {
            auto *item = new QStandardItem(row.value(c));
            item->setEditable(false);
            items.append(item);
        }
        m_model->appendRow(items);
    }
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Column -1 makes the filter test every column, so a text matches whether it is a code or a
    // name.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("输入代码或名称过滤"));
    m_filter->setClearButtonEnabled(true);
    // Lets eventFilter below see the filter's key presses before the line edit handles them.
    m_filter->installEventFilter(this);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grdPick"));
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->resizeColumnsToContents();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KvPickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KvPickDialog::reject);
    connect(m_view, &QTableView::doubleClicked, this, &KvPickDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) { setFilter(text); });

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("过滤(&F)："), this);
    label->setBuddy(m_filter);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);
    m_filter->setFocus();
}

int KvPickDialog::setFilter(const QString &text)
{
    if (m_filter->text() != text)
        m_filter->setText(text); // comes back here through textChanged
    // Trimmed, so typing " 01 " lists the same rows as "01"; matching is case-insensitive and by
    // plain substring.
    m_proxy->setFilterFixedString(text.trimmed());
    // Keeps a row selected whenever any is listed, so Enter or OK picks the first match without
    // touching the table.
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);
    return m_proxy->rowCount();
}

int KvPickDialog::listedCount() const
{
    return m_proxy->rowCount();
}

bool KvPickDialog::pickListed(int row)
{
    // The row counts among the listed rows after filtering, not among all rows given.
    if (row < 0 || row >= m_proxy->rowCount())
        return false;
    m_view->selectRow(row);
    accept();
    return true;
}

bool KvPickDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys move the list's selection while the user keeps typing in the filter.
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_PageDown
            || key->key() == Qt::Key_PageUp) {
            // A fresh copy is sent to the table so its own navigation moves the current row;
            // returning true keeps the key from the line edit.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(m_view, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KvPickDialog::accept()
{
    const QModelIndex current = m_view->currentIndex();
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    // The selected row wins; the current index is the fallback when nothing is selected.
    const QModelIndex index = selected.isEmpty() ? current : selected.first();
    if (!index.isValid())
        return; // nothing listed: stay open, the user may change the filter
    // Item lookup needs the source row: with a filter listing only source row 3, proxy row 0 maps
    // to row 3.
    const QModelIndex source = m_proxy->mapToSource(index);
    m_chosen.clear();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_chosen << m_model->item(source.row(), c)->text();
    QDialog::accept();
}
