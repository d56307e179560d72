#include "KvColumns.h"

#include "KvTradeError.h"

#include <QSqlRecord>

KvColumns::KvColumns(const QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        m_names << record.fieldName(i);
}

int KvColumns::at(const QString &name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    kvFail(KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("no result column %1").arg(name));
}
