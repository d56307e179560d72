/*
 * Lets the user choose which grid columns show, in what order and at what width. The given
 * settings are sorted by Position and listed as checkable items, each holding the column name and
 * width in item data roles. A spin box edits the width of the current item, and buttons or
 * Ctrl+Up/Down move it. settings() reads the list back in its current order, setting Position to
 * the row.
 */
#include "KvColumnDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int NameRole = Qt::UserRole;
constexpr int WidthRole = Qt::UserRole + 1;
} // namespace

KvColumnDialog::KvColumnDialog(const QString &gridName, const KvColumnSettings &given, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("列设置"));
    setObjectName(QStringLiteral("KvColumnDialog"));
    setProperty("gridName", gridName);

    KvColumnSettings ordered = given;
    // The stable sort keeps the given order among columns with equal positions.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const KvColumnSetting &a, const KvColumnSetting &b) { return a.Position < b.Position; });

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstColumns"));
    for (const KvColumnSetting &column : std::as_const(ordered)) {
        // An empty caption shows the name, and settings() returns the item text as the caption, so
        // a blank caption comes back as the name.
        auto *item = new QListWidgetItem(column.Caption.isEmpty() ? column.Name : column.Caption, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(column.Visible ? Qt::Checked : Qt::Unchecked);
        item->setData(NameRole, column.Name);
        item->setData(WidthRole, column.Width);
    }

    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("edtWidth"));
    // The spin box limits edits to 10–1000 pixels; a stored width outside that range stays in the
    // item until the user edits it.
    m_width->setRange(10, 1000);
    m_width->setSuffix(QStringLiteral(" 像素"));
    connect(m_width, &QSpinBox::valueChanged, this, [this](int value) {
        if (QListWidgetItem *item = m_list->currentItem())
            item->setData(WidthRole, value);
    });
    connect(m_list, &QListWidget::currentRowChanged, this, &KvColumnDialog::currentChanged);

    auto *up = new QPushButton(QStringLiteral("上移(&U)"), this);
    auto *down = new QPushButton(QStringLiteral("下移(&D)"), this);
    connect(up, &QPushButton::clicked, this, [this]() { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this]() { moveCurrent(1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), this, [this]() { moveCurrent(-1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), this, [this]() { moveCurrent(1); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addSpacing(12);
    side->addWidget(new QLabel(QStringLiteral("列宽："), this));
    side->addWidget(m_width);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("勾选要显示的列；用上移、下移调整顺序："), this));
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    resize(420, 400);
}

void KvColumnDialog::currentChanged()
{
    QListWidgetItem *item = m_list->currentItem();
    m_width->setEnabled(item != nullptr);
    if (item) {
        // Blocking the signal keeps the clamped value shown (at least 10) from being written back
        // into the item.
        const QSignalBlocker block(m_width);
        m_width->setValue(std::max(10, item->data(WidthRole).toInt()));
    }
}

void KvColumnDialog::moveCurrent(int delta)
{
    const int row = m_list->currentRow();
    const int target = row + delta;
    // Moves past either end are ignored. Example: with 5 items, row 4 and delta +1 give target 5,
    // which is rejected.
    if (row < 0 || target < 0 || target >= m_list->count())
        return;
    // Taking and reinserting the same item keeps its check state and data.
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(target, item);
    m_list->setCurrentRow(target);
}

KvColumnSettings KvColumnDialog::settings() const
{
    KvColumnSettings result;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        KvColumnSetting column;
        column.Name = item->data(NameRole).toString();
        column.Caption = item->text();
        column.Visible = item->checkState() == Qt::Checked;
        column.Width = item->data(WidthRole).toInt();
        column.Position = row;
        result.append(column);
    }
    return result;
}
