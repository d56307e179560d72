#include "KvGridSortFilter.h"

#include "KvComponents.h"
#include "KvGridModel.h"
#include "TNxCustomColumn.h"

#include <QCollator>
#include <QDateTime>

namespace {
using Kind = TNxCustomColumn::Kind;

// -1, 0 or 1 as a is before, with or after b; nullopt when either is not of that kind.
template <class T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

std::optional<int> byNumber(QStringView a, QStringView b)
{
    double x = 0;
    double y = 0;
    if (!KvComponents::parseNumber(a, &x) || !KvComponents::parseNumber(b, &y))
        return std::nullopt;
    return order(x, y);
}

std::optional<int> byDateTime(QStringView a, QStringView b)
{
    QDate da, db;
    QTime ta, tb;
    if (!KvComponents::parseDateTime(a, &da, &ta) || !KvComponents::parseDateTime(b, &db, &tb))
        return std::nullopt;
    const QDateTime x(da.isValid() ? da : QDate(1, 1, 1), ta.isValid() ? ta : QTime(0, 0));
    const QDateTime y(db.isValid() ? db : QDate(1, 1, 1), tb.isValid() ? tb : QTime(0, 0));
    return order(x, y);
}

// Names in the order a Chinese reader looks them up (pinyin), digits by their value.
const QCollator &collator()
{
    static const QCollator c = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::China));
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}
} // namespace

KvGridSortFilter::KvGridSortFilter(KvGridModel *model, QObject *parent) : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    setSortRole(Qt::EditRole);
}

void KvGridSortFilter::setFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_filter)
        return;
    m_filter = trimmed;
    invalidateRowsFilter();
}

bool KvGridSortFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_filter.isEmpty())
        return true;
    const QList<TNxCustomColumn *> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const TNxCustomColumn *column = columns.at(c);
        if (!column->Shown() || column->ColumnKind() == Kind::Image || column->ColumnKind() == Kind::CheckBox)
            continue;
        const QStringView cell = m_model->cell(c, sourceRow);
        // The text as shown ("1,000.00"), and as stored where that differs ("1000.00", a
        // serial number's leading zeros kept), so that either form typed finds the row.
        if (cell.contains(m_filter, Qt::CaseInsensitive)
            || column->displayText(cell).contains(m_filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool KvGridSortFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const TNxCustomColumn *column = m_model->columns().at(left.column());
    const QStringView a = m_model->cell(left.column(), left.row());
    const QStringView b = m_model->cell(right.column(), right.row());
    // Empty cells last whatever the kind and the direction, so that they never come first.
    if (a.isEmpty() != b.isEmpty())
        return sortOrder() == Qt::AscendingOrder ? b.isEmpty() : a.isEmpty();
    std::optional<int> result;
    switch (column->ColumnKind()) {
    case Kind::Number:
        result = byNumber(a, b);
        break;
    case Kind::Date:
    case Kind::Time:
        result = byDateTime(a, b);
        break;
    case Kind::Text:
        // Text columns that hold amounts or dates order by value too.
        result = byNumber(a, b);
        if (!result)
            result = byDateTime(a, b);
        break;
    case Kind::Image:
    case Kind::CheckBox:
        break;
    }
    if (!result)
        result = collator().compare(column->displayText(a), column->displayText(b));
    return *result < 0;
}
