#pragma once

#include "KvCoreExport.h"
#include "KvTable.h"

#include <QByteArrayView>
#include <QString>

// The result set of an answer: named fields, rows numbered from 1.
class KVCORE_EXPORT TKvStrQuery
{
public:
    int RecordCount() const { return m_table.rowCount(); }
    int FieldCount() const { return m_table.fieldCount(); }
    QStringList FieldNames() const { return m_table.fieldNames(); }
    bool HasField(const QString &name) const { return m_table.fieldIndex(name) >= 0; }

    // Empty when the field or the row does not exist.
    QString GetFieldValue(const QString &name, int row) const;
    // Adds the field on its first update; a row outside 1..RecordCount() is ignored.
    void UpdateFieldValue(const QString &name, int row, const QString &value);

    // The bar-separated text form: the first line names the fields, every field (the last one
    // too) is followed by "|", lines end with CR LF or LF. `format` 3 is that form as typed by
    // people and screens (no escaping); `skip` lines are skipped before the header; `encoding`
    // is unused (the text is already decoded). Returns false with `error` set on bad input,
    // leaving the result set empty.
    // A line may leave out the bar after its last field (a memo's last line often does); so a
    // line whose last field is empty must keep that bar. Blank lines are skipped; a line with
    // fewer or more fields than the header is refused. Text with no header line at all is an
    // empty result set.
    bool LoadFromString(const QString &text, int format = 3, int skip = 0, const char *encoding = nullptr,
                        QString *error = nullptr);
    // This form cannot carry a value holding "|", CR or LF: SaveToString then returns an empty
    // text, and the second form returns false and names the cell. Use SaveToWire for any value.
    QString SaveToString() const;
    bool SaveToString(QString &text, QString *error) const;

    // The escaped form used on the wire: as above, but "\\", "|", CR and LF inside values are
    // written as "\\\\", "\\|", "\\r" and "\\n", so any value survives the trip.
    bool LoadFromWire(QStringView text, QString *error = nullptr);
    // The same from UTF-8 bytes, decoded straight into the columns (the answer's rows arrive
    // so); a malformed UTF-8 sequence becomes U+FFFD.
    bool LoadFromWireUtf8(QByteArrayView text, QString *error = nullptr);
    QString SaveToWire() const;

    void Clear() { m_table.clear(); }
    const KvTable &Table() const { return m_table; }
    KvTable &Table() { return m_table; }

private:
    KvTable m_table;
};
