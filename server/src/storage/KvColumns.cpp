#include "KvColumns.h"

#include "KvTradeError.h"

int KvColumns::at(const QString &name) const
{
    const int index = m_record.indexOf(name);
    if (index < 0)
        kvFail(KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("no result column %1").arg(name));
    return index;
}
