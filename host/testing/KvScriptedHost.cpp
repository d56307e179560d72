/*
 * Stands in for the client host in tests: constructing one installs it as the host services and
 * remembers the services it replaced, which its destruction reinstalls. Server requests are
 * recorded and answered from per-trade-code queues of scripted answers, failures or throws, with
 * an empty successful answer once a queue runs dry; flow steps have a single queue of their own.
 * Message boxes, wait windows, dialogs, printing, exports, module loads and docked screens are
 * recorded in public lists for assertions, with question answers and dialog choices taken from
 * queues filled beforehand. Vouchers and reports are checked for internal names while they are
 * printed, when the screens are still open.
 */
#include "KvScriptedHost.h"

#include "KvBaseForms.h"
#include "KvFiles.h"
#include "KvPrintedNames.h"
#include "KvProtocol.h"
#include "TKvXMLDoc.h"

#include <stdexcept>

namespace { } // namespace

// The previous services are captured before this host replaces them.
KvScriptedHost::KvScriptedHost() : m_previous(KvServices())
{
    KvInstallServices(this);
}

KvScriptedHost::~KvScriptedHost()
{
    // Reinstalls the previous services outright, so hosts must be destroyed in reverse order of
    // construction to leave the right one installed.
    KvInstallServices(m_previous);
}

QString KvScriptedHost::tempFolder() const
{
    // Ends with a slash, the form KvGetTempPath returns.
    return m_temp.path() + QLatin1Char('/');
}

QStringList KvScriptedHost::messageTexts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.text;
    return out;
}

QStringList KvScriptedHost::internalNamesPrinted() const
{
    QStringList out;
    for (const Voucher &v : vouchers) {
        // Each finding is prefixed with its voucher's trade code, or its report's module name, so
        // a failure shows where it was printed.
        for (const QString &name : v.internalNames)
            out << v.serial.TradeCode + QStringLiteral(" voucher ") + name;
    }
    for (const Report &r : reports) {
        for (const QString &name : r.internalNames)
            out << r.info.ModuleName + QStringLiteral(" ") + name;
    }
    return out;
}

QString KvScriptedHost::Request::bodyText() const
{
    QStringList parts;
    for (const auto &e : body)
        parts << e.first + QLatin1Char('=') + e.second;
    // Body entries ("serial_no", "S0001") and ("tr_acdt", "20240105") give
    // "serial_no=S0001;tr_acdt=20240105".
    return parts.join(QLatin1Char(';'));
}

QString KvScriptedHost::Request::headValue(const QString &name) const
{
    // The first matching entry in head order wins; empty when the name is absent.
    for (const auto &e : head) {
        if (e.first == name)
            return e.second;
    }
    return QString();
}

// ---- script --------------------------------------------------------------------------------------

void KvScriptedHost::queueAnswer(const QString &trCode, const KvScriptedAnswer &answer)
{
    // Entries for a trade code are consumed first in, first out by submit.
    m_answers[trCode].append({Scripted::Answer, answer, {}, {}});
}

void KvScriptedHost::queueFailure(const QString &trCode, const QString &text, const QString &cause)
{
    m_answers[trCode].append({Scripted::Failure, {}, text, cause});
}

void KvScriptedHost::queueThrow(const QString &trCode, const QString &message)
{
    m_answers[trCode].append({Scripted::Throw, {}, message, {}});
}

void KvScriptedHost::queueSerialAnswer(const KvScriptedAnswer &answer)
{
    m_serialAnswers.append({Scripted::Answer, answer, {}, {}});
}

void KvScriptedHost::queueSerialFailure(const QString &text, const QString &cause)
{
    m_serialAnswers.append({Scripted::Failure, {}, text, cause});
}

void KvScriptedHost::answerQuestions(const QList<int> &answers)
{
    m_questionAnswers += answers;
}

int KvScriptedHost::nextAnswer()
{
    // Queued answers are used first, then defaultAnswer for any question after they run out.
    return m_questionAnswers.isEmpty() ? defaultAnswer : m_questionAnswers.takeFirst();
}

KvAnswer KvScriptedHost::makeAnswer(const KvScriptedAnswer &script)
{
    KvAnswer answer;
    // Every scripted answer starts as a success; a scripted head entry named "ret_code" overrides
    // it, being applied afterwards.
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_code"), KvRetCode::Ok);
    for (const auto &e : script.head)
        answer.doc.UpdateChildNodeText(KvSection::Head, e.first, e.second);
    // The body section is added even when the script has no body entries.
    answer.doc.AddSection(KvSection::Body);
    for (const auto &e : script.body)
        answer.doc.AppendChildNode(KvSection::Body, e.first, e.second);
    KvTable &table = answer.rows.Table();
    for (const QString &field : script.fields)
        table.addField(field);
    for (const QStringList &values : script.rows) {
        const int row = table.appendRow();
        // Values beyond the declared fields are dropped; missing trailing values leave their cells
        // unset.
        for (int f = 0; f < values.size() && f < table.fieldCount(); ++f)
            table.setCell(f, row, values.at(f));
    }
    return answer;
}

// ---- messages and wait window ----------------------------------------------------------------

void KvScriptedHost::messageError(const QString &text, const QString &cause)
{
    messages.append({Message::Error, text, cause, 0, 0});
}

void KvScriptedHost::messageInformation(const QString &text, TMsgKind kind, bool)
{
    messages.append({Message::Information, text, QString(), kind, 0});
}

int KvScriptedHost::messageQuestion(const QString &text, int, TMsgKind kind)
{
    const int answer = nextAnswer();
    messages.append({Message::Question, text, QString(), kind, answer});
    return answer;
}

int KvScriptedHost::messageQuestionEx(const QString &text, int)
{
    const int answer = nextAnswer();
    messages.append({Message::QuestionEx, text, QString(), 0, answer});
    return answer;
}

int KvScriptedHost::processInit(QWidget *owner, const QString &text, QString &cause, bool flag1, bool, int, int, bool)
{
    waitCalls.append({owner, text, flag1});
    // A failed init is still recorded in waitCalls but does not raise waitDepth.
    if (failWaitInit) {
        cause = *failWaitInit;
        return -1;
    }
    // waitDepth counts open wait windows; processFree lowers it and never below zero.
    ++waitDepth;
    return 0;
}

int KvScriptedHost::processFree(QString &cause)
{
    // The release is counted and the depth lowered before any scripted throw or failure, so a
    // failing free still closes the window.
    ++waitReleases;
    if (waitDepth > 0)
        --waitDepth;
    if (throwWaitFree)
        throw std::runtime_error(throwWaitFree->toStdString());
    if (failWaitFree) {
        cause = *failWaitFree;
        return -1;
    }
    return 0;
}

// ---- server ------------------------------------------------------------------------------------

bool KvScriptedHost::completeHead(TKvXMLDoc &doc, QString &cause)
{
    // With failHead set, the cause is returned and no session fields are added.
    if (failHead) {
        cause = *failHead;
        return false;
    }
    for (const auto &e : sessionHead)
        doc.UpdateChildNodeText(KvSection::Head, e.first, e.second);
    return true;
}

void KvScriptedHost::submit(const KvRequest &request, KvAnswer &answer)
{
    Request r;
    r.trCode = request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code"));
    r.head = request.doc.ChildNodes(KvSection::Head);
    r.body = request.doc.ChildNodes(KvSection::Body);
    r.fileFlag = request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("file_flag"));
    r.fileName = request.fileName;
    r.fileData = request.fileData;
    // Form data is kept unpacked in formXml for assertions; the result of gunzip is not checked.
    r.hasFormData = !request.formData.isEmpty();
    if (r.hasFormData)
        KvFiles::gunzip(request.formData, r.formXml);
    // Recorded before an answer is chosen, so a scripted throw still leaves the request in
    // `requests`.
    requests.append(r);

    QList<Scripted> &queue = m_answers[r.trCode];
    // With nothing queued, the request gets an empty successful answer.
    if (queue.isEmpty()) {
        answer = makeAnswer({});
        return;
    }
    const Scripted next = queue.takeFirst();
    switch (next.what) {
    case Scripted::Answer:
        answer = makeAnswer(next.answer);
        break;
    case Scripted::Failure:
        answer = KvAnswer::failure(next.text, next.cause);
        break;
    case Scripted::Throw:
        // The exception leaves submit and reaches the caller's exchange code.
        throw std::runtime_error(next.text.toStdString());
    }
}

void KvScriptedHost::submitSerial(const KvSerialStep &step, KvAnswer &answer)
{
    serialCalls.append({step.Serial, step.Step, step.ActionKind, step.FuncCode});
    if (m_serialAnswers.isEmpty()) {
        answer = makeAnswer({});
        return;
    }
    const Scripted next = m_serialAnswers.takeFirst();
    // The flow-step queue holds only answers and failures, so anything not a failure is an answer.
    answer = next.what == Scripted::Failure ? KvAnswer::failure(next.text, next.cause) : makeAnswer(next.answer);
}

bool KvScriptedHost::fetchFile(const QString &remotePath, QByteArray &data, QString &text)
{
    // Every attempt is recorded, found or not.
    fetchedFiles << remotePath;
    const auto it = serverFiles.constFind(remotePath);
    if (it == serverFiles.constEnd()) {
        text = QStringLiteral("文件不存在: ") + remotePath;
        return false;
    }
    data = *it;
    return true;
}

// ---- dialogs -----------------------------------------------------------------------------------

int KvScriptedHost::selectCorporation(KvCorpSelection &chosen, bool, int)
{
    // A queued empty choice stands for the user cancelling and returns the same -1 as an empty
    // queue.
    if (corpChoices.isEmpty())
        return -1;
    const auto choice = corpChoices.takeFirst();
    if (!choice)
        return -1;
    chosen = *choice;
    return 0;
}

int KvScriptedHost::selectOrgan(KvOrganSelection &chosen, bool, bool)
{
    if (organChoices.isEmpty())
        return -1;
    const auto choice = organChoices.takeFirst();
    if (!choice)
        return -1;
    chosen = *choice;
    return 0;
}

bool KvScriptedHost::loadColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings)
{
    // A load is recorded with empty settings and the edit flag false.
    columnCalls.append({key, gridName, {}, false});
    const auto it = storedColumns.constFind(key + QLatin1Char('/') + gridName);
    if (it == storedColumns.constEnd())
        return false;
    settings = *it;
    return true;
}

int KvScriptedHost::editColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings)
{
    columnCalls.append({key, gridName, settings, true});
    if (!columnEditor)
        return -1;
    const int result = columnEditor(settings);
    // Only accepted edits, a result of zero or above, are stored under "key/gridName", so a later
    // load returns them.
    if (result >= 0)
        storedColumns.insert(key + QLatin1Char('/') + gridName, settings);
    return result;
}

// ---- printing and export -------------------------------------------------------------------

int KvScriptedHost::printVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables, const KvGridText &grid,
                                 TFormType formType, QString &text, QString &cause)
{
    // Vouchers are checked without a title; reports use their module name as the title.
    vouchers.append({serial, variables, grid, formType, KvInternalNamesPrinted(QString(), variables, grid)});
    if (failVoucher) {
        text = failVoucher->first;
        cause = failVoucher->second;
        return -1;
    }
    return 0;
}

int KvScriptedHost::printSimpleReport(const TModuleInfo &info, const TRepVariables &variables, const KvGridText &grid,
                                      TReportPrintMode mode, TFormType formType)
{
    // Report printing always succeeds.
    reports.append({info, variables, grid, mode, formType, KvInternalNamesPrinted(info.ModuleName, variables, grid)});
    return 0;
}

int KvScriptedHost::exportGrid(const KvGridText &grid, const QString &, const QString &, bool, bool, QString &text,
                               QString &cause)
{
    exports.append(grid);
    if (failExport) {
        text = failExport->first;
        cause = failExport->second;
        return -1;
    }
    return 0;
}

// ---- modules and windows -------------------------------------------------------------------

int KvScriptedHost::loadModule(const TModuleInfo &info)
{
    ModuleCall call{info, std::nullopt};
    if (info.TradeSerialInfo)
        call.serial = *info.TradeSerialInfo;
    // The serial is copied into the record and the pointer cleared, so the record never points at
    // the caller's serial.
    call.info.TradeSerialInfo = nullptr;
    modules.append(call);
    // Returns loadModuleResult whatever module was asked for.
    return loadModuleResult;
}

int KvScriptedHost::showFlowView(const TTradeSerialInfo &serial)
{
    flowViews.append(serial);
    return 0;
}

void KvScriptedHost::showDocked(TfrmModuleBase *screen)
{
    dockedScreens.append(screen);
    // Docked screens are recorded so the fixture's teardown can delete them.
    screen->show();
}

int KvScriptedHost::runModal(TfrmModuleBase *form)
{
    ++modalRuns;
    // Without a driver, every modal form counts as cancelled.
    if (!modalDriver)
        return KV_MR_CANCEL;
    const int result = modalDriver(form);
    // KV_MR_NONE from the driver means the form's own modal result is used.
    return result != KV_MR_NONE ? result : form->ModalResult();
}

QString KvScriptedHost::tempPath()
{
    // Files the tests write land in this host's own temporary folder.
    return tempFolder();
}
