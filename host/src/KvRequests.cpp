// The request document's head and the two forms of trade submission.
#include "KvPublic.h"

#include "KvHostContract.h"
#include "KvBaseForms.h"
#include "KvFiles.h"
#include "KvFormData.h"
#include "KvServices.h"
#include "KvWire.h"

#include <QFile>

namespace {
const QString kNoServices = QStringLiteral("主机服务未安装");

// A refusal without a message of its own still needs a text the user can read.
void takeFailure(const KvAnswer &answer, QString &text, QString &cause)
{
    text = answer.errorText();
    cause = answer.errorCause();
    if (text.isEmpty())
        text = QStringLiteral("交易提交失败！");
}
// Clears the error pair and returns the installed services, or null with the pair filled.
IKvHostServices *submittingServices(QString &text, QString &cause)
{
    text.clear();
    cause.clear();
    IKvHostServices *services = KvServices();
    if (!services) {
        text = QStringLiteral("交易提交失败！");
        cause = kNoServices;
    }
    return services;
}
} // namespace

int KvInitXMLHead(TKvXMLDoc &doc, QString &cause)
{
    cause.clear();
    doc.Clear();
    doc.AddSection(KvSection::Head);
    doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"), KvFiles::newRequestNumber());
    doc.AddSection(KvSection::Body);
    auto *services = KvServices();
    if (!services) {
        cause = kNoServices;
        return -1;
    }
    return services->completeHead(doc, cause) ? 0 : -1;
}

int KvInitXMLHead(TKvXMLDoc &doc)
{
    QString cause;
    return KvInitXMLHead(doc, cause);
}

int KvSubmitTrade(TKvXMLDoc &doc, TKvStrQuery &query, QString &text, QString &cause, TNextGrid *, bool, QWidget *form,
                  bool)
{
    auto *services = submittingServices(text, cause);
    if (!services)
        return -1;

    KvRequest request;
    request.doc = doc;
    if (doc.GetChildNodeText(KvSection::Head, QStringLiteral("file_flag")) == QLatin1String("1")) {
        // The data file is always read from our own temporary folder; a name that is not a
        // bare file name could reach any file of the machine.
        const QString name = doc.GetChildNodeText(KvSection::Body, QStringLiteral("file_name"));
        if (!KvFiles::isSafeFileName(name)) {
            text = QStringLiteral("交易数据文件名不合法！");
            cause = name;
            return -1;
        }
        QFile file(KvGetTempPath() + name);
        if (!file.open(QIODevice::ReadOnly)) {
            text = QStringLiteral("读取交易数据文件出错！");
            cause = file.fileName() + QStringLiteral(": ") + file.errorString();
            return -1;
        }
        request.fileName = name;
        request.fileData = file.readAll();
    }
    if (form)
        request.formData = KvFiles::gzip(KvFormData::save(form));

    KvAnswer answer;
    services->submit(request, answer);
    if (!answer.ok()) {
        takeFailure(answer, text, cause);
        return -1;
    }
    doc = answer.doc;
    query = answer.rows;
    return 0;
}

int KvSubmitTrade(TKvXMLDoc &doc, const TTradeSerialInfo &serial, TActionKind kind, const QString &, QString &text,
                  QString &cause, int)
{
    auto *services = submittingServices(text, cause);
    if (!services)
        return -1;
    KvSerialStep step;
    step.Serial = serial;
    step.ActionKind = kind;
    if (const TfrmModuleBase *owner = TfrmModuleBase::OwnerOfDocument(&doc)) {
        step.Step = owner->SerialStep();
        step.FuncCode = owner->FModuleInfo.FuncCode;
    } else {
        step.Step = KvHostContract::FlowStep::Send;
    }
    KvAnswer answer;
    services->submitSerial(step, answer);
    if (!answer.ok()) {
        takeFailure(answer, text, cause);
        return -1;
    }
    doc = answer.doc;
    return 0;
}
