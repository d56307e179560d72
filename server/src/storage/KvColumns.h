#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// A statement's result columns by name, taken from the query once it has run: each read says
// which column it reads, so a column added to or moved within the statement changes no read.
// Names compare without regard to case (PostgreSQL folds unquoted names to lower case); a
// computed column is named with AS. A name the statement does not have is a fault of the
// server's own (9999), never a read of another column.
class KvColumns
{
public:
    explicit KvColumns(const QSqlQuery &q) : m_record(q.record()) { }

    // The column's position, for reads in a loop over many rows.
    int at(const QString &name) const;

    QVariant value(const QSqlQuery &q, const QString &name) const { return q.value(at(name)); }
    QString text(const QSqlQuery &q, const QString &name) const { return value(q, name).toString(); }
    qint64 number(const QSqlQuery &q, const QString &name) const { return value(q, name).toLongLong(); }
    int integer(const QSqlQuery &q, const QString &name) const { return value(q, name).toInt(); }

private:
    QSqlRecord m_record;
};
