/*
 * Clamps a requested page and appends ORDER BY and LIMIT/OFFSET to a query, binding the limit and
 * then the offset as its last two values.
 */
#include "KvPaging.h"

KvPage KvPage::of(qint64 offset, qint64 limit)
{
    KvPage page;
    page.offset = qMax<qint64>(offset, 0);
    // A limit of 0 or 20000 becomes 10000, and 50 stays 50.
    page.limit = limit >= 1 && limit <= MaxRows ? int(limit) : MaxRows;
    return page;
}

QString kvPagedSql(const QString &select, const QString &order, const KvPage &page, QVariantList &values)
{
    Q_ASSERT(!order.trimmed().isEmpty());
    values << page.limit << page.offset;
    return select + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?");
}
