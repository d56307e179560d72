#pragma once

#include "KvServerExport.h"

#include <QString>
#include <QVariantList>

// One page of a row-returning query. Every such query answers a bounded page in a stable order,
// so that no answer grows with the tables and consecutive pages neither repeat nor skip a row.
struct KVSERVER_EXPORT KvPage
{
    static constexpr int MaxRows = 10000;

    qint64 offset = 0;
    int limit = MaxRows;

    // A requested page made safe: a negative offset starts at the first row; a limit outside
    // 1..MaxRows means MaxRows.
    static KvPage of(qint64 offset, qint64 limit);
};

// `select` ("SELECT … FROM … WHERE …", constant text) ordered by `order`, which must end in
// columns that together identify a row, cut to `page`. The page's bounds are appended to
// `values` as bound parameters.
KVSERVER_EXPORT QString kvPagedSql(const QString &select, const QString &order, const KvPage &page,
                                   QVariantList &values);
