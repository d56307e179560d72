#pragma once

// Rows of the bank approval list as the server answers trade 100329: the fields of the list
// grid's 34 columns. Five fields feed two columns each (a code column and its dictionary name
// column), so the answer carries 29 distinct fields.

#include "TKvStrQuery.h"

#include <QByteArray>
#include <QStringList>

namespace Bench {

const QStringList &approvalFields();
// The grid's 34 column fields in position order, repeated fields included.
const QStringList &approvalColumns();
// `rows` rows of realistic values, the same for the same count.
TKvStrQuery approvalRows(int rows);
// The same rows as one element per field: <rows><row><SERIAL_NO>…</SERIAL_NO>…</row>…</rows>.
QByteArray elementPerFieldXml(const TKvStrQuery &rows);

} // namespace Bench
