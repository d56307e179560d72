#include "KvFailure.h"

#include "storage/KvDb.h"

KvAnswer kvFailureAnswer(const QString &code, const QString &text, const QString &cause)
{
    KvAnswer answer = KvAnswer::failure(text, cause);
    answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), code);
    return answer;
}

KvAnswer kvMalformedRequestAnswer(const QString &why)
{
    return kvFailureAnswer(KvRet::Malformed, QStringLiteral("请求报文格式错误"), why);
}
