/*
 * Names the answer table's fields on construction, then appends one row per add(), filling cells
 * in field order.
 */
#include "KvRowWriter.h"

KvRowWriter::KvRowWriter(KvAnswer &answer, const QStringList &fields) : m_table(answer.rows.Table())
{
    for (const QString &field : fields)
        m_table.addField(field);
}

void KvRowWriter::add(const QStringList &values)
{
    const int row = m_table.appendRow();
    // Values past the field count are dropped, and a short list leaves the later cells unset.
    for (int i = 0; i < values.size() && i < m_table.fieldCount(); ++i)
        m_table.setCell(i, row, values.at(i));
}
