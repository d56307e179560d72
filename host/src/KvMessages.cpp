// Message boxes and the wait window, handed to the installed services. Without services (a
// program that forgot to install them) messages go to the log and questions answer No, so
// nothing is submitted behind the user's back.
#include "KvPublic.h"
#include "KvServices.h"

#include <QDebug>

namespace {
const QString kNoServices = QStringLiteral("主机服务未安装");
}

void KvMessageError(const QString &text, const QString &cause)
{
    if (auto *s = KvServices())
        s->messageError(text, cause);
    else
        qWarning().noquote() << "KvMessageError:" << text << cause;
}

void KvMessageInformation(const QString &text, TMsgKind kind, bool flag)
{
    if (auto *s = KvServices())
        s->messageInformation(text, kind, flag);
    else
        qInfo().noquote() << "KvMessageInformation:" << text;
}

int KvMessageQuestion(const QString &text, int flags, TMsgKind kind, const QString &, const QString &)
{
    if (auto *s = KvServices())
        return s->messageQuestion(text, flags, kind);
    return KV_ID_NO;
}

int KvMessageQuestionEx(const QString &text, int flags, const QString &, const QString &, const QString &)
{
    if (auto *s = KvServices())
        return s->messageQuestionEx(text, flags);
    return KV_ID_CANCEL;
}

int KvMessageProcessInit(QWidget *owner, const QString &text, QString &cause, bool flag1, bool flag2, int int1,
                         int int2, bool flag3)
{
    auto *s = KvServices();
    if (!s) {
        cause = kNoServices;
        return -1;
    }
    return s->processInit(owner, text, cause, flag1, flag2, int1, int2, flag3);
}

int KvMessageProcessFree(QString &cause)
{
    auto *s = KvServices();
    if (!s) {
        cause = kNoServices;
        return -1;
    }
    return s->processFree(cause);
}

QWidget *KvApplicationMainForm()
{
    auto *s = KvServices();
    return s ? s->mainForm() : nullptr;
}
