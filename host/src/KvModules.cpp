// Selection dialogs, opening modules and the flow view through the services, and the task
// record notification to the open bank approval list.
#include "KvPublic.h"

#include "KvBaseForms.h"
#include "KvServices.h"

#include "TRzButtonEdit.h"

#include <QCoreApplication>
#include <QPointer>

int KvLoadCorprationSelect(QString &corpCode, QString &corpName, QString &organCode, QString &organName, QString &extra,
                           bool flag, int mode)
{
    auto *services = KvServices();
    if (!services)
        return -1;
    KvCorpSelection chosen;
    const int result = services->selectCorporation(chosen, flag, mode);
    if (result < 0)
        return result;
    corpCode = chosen.CorpCode;
    corpName = chosen.CorpName;
    organCode = chosen.OrganCode;
    organName = chosen.OrganName;
    extra = chosen.Extra;
    return result;
}

int KvLoadOrganSelect(TRzButtonEdit *edit, bool flag1, bool flag2)
{
    auto *services = KvServices();
    if (!services || !edit)
        return -1;
    KvOrganSelection chosen;
    const int result = services->selectOrgan(chosen, flag1, flag2);
    if (result < 0)
        return result;
    edit->setCode(chosen.OrganCode);
    edit->setText(chosen.OrganName);
    return result;
}

int KvLoadModule(const TModuleInfo &info)
{
    auto *services = KvServices();
    return services ? services->loadModule(info) : -1;
}

int KvLoadFallFlowInfoView(const TTradeSerialInfo &serial)
{
    auto *services = KvServices();
    return services ? services->showFlowView(serial) : -1;
}

int KvUpdateFallTaskRecord(const TTradeSerialInfo &serial, int reserved)
{
    // Sent, not posted: the record lives on the caller's stack and the list must have dropped
    // the row before the processing screen goes on.
    QPointer<QWidget> target = gFallTaskHandle;
    if (!target)
        return 0;
    KvTaskRecordEvent event(&serial, reserved);
    QCoreApplication::sendEvent(target, &event);
    return 0;
}
