/*
 * Maps each flow step code to its Chinese display caption. The table is built once on the first
 * call, and a code not in it yields an empty string.
 */
#include "KvHostContract.h"

#include <QHash>

QString KvHostContract::FlowStep::caption(const QString &step)
{
    static const QHash<QString, QString> captions = {
        {Submit, QStringLiteral("提交")},         {Change, QStringLiteral("修改")},
        {Check, QStringLiteral("复核")},          {Uncheck, QStringLiteral("复核退回")},
        {Approve, QStringLiteral("审批")},        {Unapprove, QStringLiteral("审批退回")},
        {Send, QStringLiteral("发送")},           {Undo, QStringLiteral("撤销")},
        {Abort, QStringLiteral("终止")},          {View, QStringLiteral("查看")},
        {Land, QStringLiteral("落地")},           {LandPass, QStringLiteral("落地同意")},
        {LandRefuse, QStringLiteral("落地拒绝")}, {LandExpire, QStringLiteral("落地超时")},
        {Withdraw, QStringLiteral("撤回")},       {Reassign, QStringLiteral("改派")},
        {End, QStringLiteral("系统终止")},
    };
    return captions.value(step);
}
