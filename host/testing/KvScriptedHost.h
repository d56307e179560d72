#pragma once

// The scripted host for tests: services that answer from a script and record everything a
// screen asks of the host, so that a test drives a screen as a user would and then asserts on
// the requests sent, the messages shown, the vouchers printed and the modules opened.
//
//   KvScriptedHost host;                              // installs itself; uninstalls on exit
//   host.queueAnswer("542007", {.body = {{"inbank_amt", "100"}}});
//   host.answerQuestions({KV_ID_YES});
//   screen->tbnSubmit->click();
//   EXPECT_EQ(host.requests.at(0).bodyText(), "inbank_amt=100.00;outbank_amt=0.00");
//   EXPECT_EQ(host.messages.at(1).text, "...");

#include "KvServices.h"
#include "KvWire.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class TfrmModuleBase;

struct KvScriptedAnswer
{
    QList<QPair<QString, QString>> head; // besides ret_code KvRetCode::Ok
    QList<QPair<QString, QString>> body;
    QStringList fields;      // result set field names
    QList<QStringList> rows; // one value per field
};

class KvScriptedHost : public IKvHostServices
{
public:
    KvScriptedHost();
    ~KvScriptedHost() override;

    // ---- script -------------------------------------------------------------------------
    // Answers are taken per trade code in the order queued; a trade without a queued answer
    // gets an empty success. A failure answers ret_code KvRetCode::Fault with ret_msg/ret_cause.
    void queueAnswer(const QString &trCode, const KvScriptedAnswer &answer);
    void queueFailure(const QString &trCode, const QString &text, const QString &cause);
    // The next submit of this trade throws std::runtime_error(message) from the services.
    void queueThrow(const QString &trCode, const QString &message);
    // Answers of the serial form (flow steps), in order; default: empty success.
    void queueSerialAnswer(const KvScriptedAnswer &answer);
    void queueSerialFailure(const QString &text, const QString &cause);

    // Question answers in order (KvMessageQuestion and KvMessageQuestionEx share the queue);
    // when the queue is empty `defaultAnswer` is given.
    void answerQuestions(const QList<int> &answers);
    int defaultAnswer = KV_ID_YES;

    // Wait window, head and release failures (persistent until cleared).
    std::optional<QString> failWaitInit;        // cause
    std::optional<QString> failWaitFree;        // cause
    std::optional<QString> throwWaitFree;       // the release throws std::runtime_error(this)
    std::optional<QString> failHead;            // cause
    QList<QPair<QString, QString>> sessionHead; // added by completeHead

    QHash<QString, QByteArray> serverFiles;            // remote path -> bytes
    QList<std::optional<KvCorpSelection>> corpChoices; // empty optional: cancelled
    QList<std::optional<KvOrganSelection>> organChoices;
    QHash<QString, KvColumnSettings> storedColumns;      // key + "/" + grid name
    std::function<int(KvColumnSettings &)> columnEditor; // unset: cancelled (-1)
    std::function<int(TfrmModuleBase *)> modalDriver;    // unset: cancelled
    std::optional<QPair<QString, QString>> failVoucher;  // text, cause
    std::optional<QPair<QString, QString>> failExport;
    int loadModuleResult = 0;

    // ---- records ------------------------------------------------------------------------
    struct Message
    {
        enum Kind { Error, Information, Question, QuestionEx } kind;
        QString text;
        QString cause;
        int msgKind = 0;
        int answer = 0;
    };
    QList<Message> messages;
    QStringList messageTexts() const;

    struct WaitCall
    {
        QWidget *owner;
        QString text;
        bool flag1;
    };
    QList<WaitCall> waitCalls;
    int waitReleases = 0;
    int waitDepth = 0; // shown and not yet released

    struct Request
    {
        QString trCode;
        QList<QPair<QString, QString>> head;
        QList<QPair<QString, QString>> body;
        QString fileFlag;
        QString fileName;
        QByteArray fileData;
        bool hasFormData = false;
        QByteArray formXml;       // the unpacked screen data file
        QString bodyText() const; // "name=value;name=value"
        QString headValue(const QString &name) const;
    };
    QList<Request> requests;

    struct SerialCall
    {
        TTradeSerialInfo serial;
        QString step;
        TActionKind kind;
        QString funcCode;
    };
    QList<SerialCall> serialCalls;

    struct Voucher
    {
        TTradeSerialInfo serial;
        TRepVariables variables;
        KvGridText grid;
        TFormType formType;
        QStringList internalNames; // printed texts that are internal names (KvPrintedNames.h)
    };
    QList<Voucher> vouchers;

    struct Report
    {
        TModuleInfo info;
        TRepVariables variables;
        KvGridText grid;
        TReportPrintMode mode;
        TFormType formType;
        QStringList internalNames;
    };
    QList<Report> reports;
    // The internal names every voucher and report printed so far shows, each after the title
    // or trade code it was printed under; empty when all of them are what a user reads.
    QStringList internalNamesPrinted() const;
    QList<KvGridText> exports;

    struct ColumnCall
    {
        QString key;
        QString gridName;
        KvColumnSettings offered;
        bool dialog; // false: stored layout applied
    };
    QList<ColumnCall> columnCalls;

    struct ModuleCall
    {
        TModuleInfo info;
        std::optional<TTradeSerialInfo> serial; // copied while the pointer was valid
    };
    QList<ModuleCall> modules;
    QList<TTradeSerialInfo> flowViews;
    QStringList fetchedFiles;
    QList<QPointer<TfrmModuleBase>> dockedScreens;
    int modalRuns = 0;

    QString tempFolder() const; // with a trailing separator

    // ---- IKvHostServices --------------------------------------------------------------------
    void messageError(const QString &text, const QString &cause) override;
    void messageInformation(const QString &text, TMsgKind kind, bool flag) override;
    int messageQuestion(const QString &text, int flags, TMsgKind kind) override;
    int messageQuestionEx(const QString &text, int flags) override;
    int processInit(QWidget *owner, const QString &text, QString &cause, bool flag1, bool flag2, int int1, int int2,
                    bool flag3) override;
    int processFree(QString &cause) override;
    bool completeHead(TKvXMLDoc &doc, QString &cause) override;
    void submit(const KvRequest &request, KvAnswer &answer) override;
    void submitSerial(const KvSerialStep &step, KvAnswer &answer) override;
    bool fetchFile(const QString &remotePath, QByteArray &data, QString &text) override;
    int selectCorporation(KvCorpSelection &chosen, bool flag, int mode) override;
    int selectOrgan(KvOrganSelection &chosen, bool flag1, bool flag2) override;
    bool loadColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings) override;
    int editColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings) override;
    int printVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables, const KvGridText &grid,
                     TFormType formType, QString &text, QString &cause) override;
    int printSimpleReport(const TModuleInfo &info, const TRepVariables &variables, const KvGridText &grid,
                          TReportPrintMode mode, TFormType formType) override;
    int exportGrid(const KvGridText &grid, const QString &fileName, const QString &title, bool flag1, bool flag2,
                   QString &text, QString &cause) override;
    int loadModule(const TModuleInfo &info) override;
    int showFlowView(const TTradeSerialInfo &serial) override;
    void showDocked(TfrmModuleBase *screen) override;
    int runModal(TfrmModuleBase *form) override;
    QString tempPath() override;

    static KvAnswer makeAnswer(const KvScriptedAnswer &script);

private:
    struct Scripted
    {
        enum { Answer, Failure, Throw } what;
        KvScriptedAnswer answer;
        QString text;
        QString cause;
    };
    QHash<QString, QList<Scripted>> m_answers;
    QList<Scripted> m_serialAnswers;
    QList<int> m_questionAnswers;
    QTemporaryDir m_temp;
    IKvHostServices *m_previous;

    int nextAnswer();
};
