#pragma once

// The services a program installs into the host library: everything that needs a user
// interface or the server. The `Kv…` functions of KvPublic.h and the base forms reach the
// outside world only through the one installed object, so a plug-in never knows whether the
// interactive client or the scripted test host is behind them.
//
// A program installs its services once, before the first screen opens:
//
//     static MyServices services;            // derives from IKvHostServices
//     KvInstallServices(&services);
//
// and uninstalls them (KvInstallServices(nullptr)) before destroying the object. All calls
// arrive on the user-interface thread and block until done.

#include "KvPublicExport.h"
#include "KvTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TKvXMLDoc;
struct KvRequest;
struct KvAnswer;
class TfrmModuleBase;

// Answers of the question boxes.
constexpr int KV_ID_YES = 6;
constexpr int KV_ID_NO = 7;
constexpr int KV_ID_CANCEL = 2; // the third answer of KvMessageQuestionEx as the client gives it

// A company chosen in the company selection dialog.
struct KVPUBLIC_EXPORT KvCorpSelection
{
    QString CorpCode;
    QString CorpName;
    QString OrganCode;
    QString OrganName;
    QString Extra; // the fifth value the dialog hands back; screens ignore it
};

// An organisation chosen in the organisation selection dialog.
struct KVPUBLIC_EXPORT KvOrganSelection
{
    QString OrganCode;
    QString OrganName;
};

// One grid column as the column settings store and dialog see it. Columns marked AlwaysHide
// never reach the services: the host library keeps them hidden whatever is stored.
struct KVPUBLIC_EXPORT KvColumnSetting
{
    QString Name;    // component name of the column (colSerialNo)
    QString Caption; // header text
    bool Visible = true;
    int Width = 0;
    int Position = 0; // 0-based place among the offered columns
};
using KvColumnSettings = QList<KvColumnSetting>;

// A grid's content as text, the way vouchers, reports and exports take it: visible columns in
// position order (AlwaysHide and hidden columns left out), every cell already formatted as
// the grid shows it.
struct KVPUBLIC_EXPORT KvGridText
{
    QString GridName;        // objectName of the grid, empty for none
    QStringList ColumnNames; // component names
    QStringList Captions;    // header texts
    QStringList FieldNames;
    QList<QStringList> Rows;
    // The footer of each column over all the rows ("记录数: 28", a sum per currency), its lines
    // separated by "\n"; empty where a column has none.
    QStringList Footers;
    // What each column holds, so that a file keeps numbers and dates as such and codes (an
    // account's 19 digits) as text; Text where a column's kind is not known.
    enum class Kind { Text, Number, Date, Time };
    QList<Kind> Kinds;
    Kind kind(qsizetype column) const { return Kinds.value(column, Kind::Text); }
    bool isNull() const { return GridName.isEmpty() && ColumnNames.isEmpty(); }
};

// Who made, checked and approved a transaction and when, as the flow recorded it; times as
// "yyyyMMddHHmmss". Empty where the step has not been taken.
struct KVPUBLIC_EXPORT KvTradeParties
{
    QString MakerNo, MakerName, MakeTime;
    QString CheckerNo, CheckerName, CheckTime;
    QString ApproverNo, ApproverName, ApproveTime;
    QString Stat; // the status the transaction holds now, its code and name
    QString StatName;
    QString CorpName;
};

// One step of the approval flow on an existing transaction (the serial form of KvSubmitTrade).
struct KVPUBLIC_EXPORT KvSerialStep
{
    TTradeSerialInfo Serial;
    // "send", "undo", "check", "uncheck", "approve", "unapprove", "abort": taken from the flow
    // button the user pressed on the submitting screen, else from its action kind
    // (11 send, 12 undo, 6 check, 7 approve).
    QString Step;
    TActionKind ActionKind = 11; // as the screen passed it (always 11)
    QString FuncCode;            // function code of the submitting screen, empty if unknown
};

class KVPUBLIC_EXPORT IKvHostServices
{
public:
    virtual ~IKvHostServices();

    // --- message boxes ------------------------------------------------------------------
    virtual void messageError(const QString &text, const QString &cause) = 0;
    virtual void messageInformation(const QString &text, TMsgKind kind, bool flag) = 0;
    // Yes/No: returns KV_ID_YES (6) or KV_ID_NO (7).
    virtual int messageQuestion(const QString &text, int flags, TMsgKind kind) = 0;
    // Yes/No/third answer: 6, 7 or any other value (KV_ID_CANCEL) for the third.
    virtual int messageQuestionEx(const QString &text, int flags) = 0;

    // --- wait window ----------------------------------------------------------------------
    // Shows the wait window over `owner`; negative with `cause` filled on failure. The flags
    // are passed through as the screens give them (screen exchange: false, false, 0, 0, false;
    // lookups: true, false, 0, 0, false).
    virtual int processInit(QWidget *owner, const QString &text, QString &cause, bool flag1, bool flag2, int int1,
                            int int2, bool flag3) = 0;
    // Releases the wait window shown last; negative with `cause` filled on failure.
    virtual int processFree(QString &cause) = 0;
    // Offers 取消 on the wait window shown last, for the exchange behind it: once pressed, the
    // exchange gives its answer up and answers KvRetCode::Cancelled. The default offers none.
    virtual void processOfferCancel();

    // --- server ---------------------------------------------------------------------------
    // Completes a freshly prepared request head (session fields: user, company, organisation,
    // …). The host library has already cleared the document and written `req_no`. Return
    // false with `cause` filled to make KvInitXMLHead fail. The default adds nothing.
    virtual bool completeHead(TKvXMLDoc &doc, QString &cause);
    // Sends one request and fills the answer. The host library has built `request`: the
    // document, the data file named by body/file_name when head/file_flag is "1", and the
    // gzipped screen data file when a form was passed. A transport failure is reported as
    // KvAnswer::failure(text, cause); a server refusal as the server's answer (ret_code other
    // than KvRetCode::Ok, ret_msg, ret_cause).
    virtual void submit(const KvRequest &request, KvAnswer &answer) = 0;
    // Submits one step of the approval flow of an existing transaction.
    virtual void submitSerial(const KvSerialStep &step, KvAnswer &answer) = 0;
    // Fetches a file from the server ("corp/name.xml.gz"); false with `text` filled when it
    // cannot. The host library checks the names and writes the local file itself.
    virtual bool fetchFile(const QString &remotePath, QByteArray &data, QString &text) = 0;

    // --- dialogs --------------------------------------------------------------------------
    // Negative when nothing was chosen.
    virtual int selectCorporation(KvCorpSelection &chosen, bool flag, int mode) = 0;
    virtual int selectOrgan(KvOrganSelection &chosen, bool flag1, bool flag2) = 0;
    // The layout stored under key + grid name; false when none is stored.
    virtual bool loadColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings) = 0;
    // The column settings dialog: edits `settings` in place and stores them; negative when
    // the user cancelled (nothing changes then).
    virtual int editColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings) = 0;

    // --- printing and export --------------------------------------------------------------
    virtual int printVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables, const KvGridText &grid,
                             TFormType formType, QString &text, QString &cause) = 0;
    virtual int printSimpleReport(const TModuleInfo &info, const TRepVariables &variables, const KvGridText &grid,
                                  TReportPrintMode mode, TFormType formType) = 0;
    virtual int exportGrid(const KvGridText &grid, const QString &fileName, const QString &title, bool flag1,
                           bool flag2, QString &text, QString &cause) = 0;

    // --- modules and windows ----------------------------------------------------------------
    // Opens the screen of a function code (routes it to the plug-in that serves it).
    virtual int loadModule(const TModuleInfo &info) = 0;
    virtual int showFlowView(const TTradeSerialInfo &serial) = 0;
    // Shows a docked screen: the client puts it into its work area; the default shows it as a
    // window of its own.
    virtual void showDocked(TfrmModuleBase *screen);
    // Runs a modal form until it closes and returns its modal result. The default runs a local
    // event loop (TfrmBase::ExecModalLoop).
    virtual int runModal(TfrmModuleBase *form);
    // Opens the help topic of a screen's help keyword (tbnHelp). The default does nothing.
    virtual void showHelp(const QString &keyword);
    // The help topic's short summary for a screen opened with `kind`, shown in the screen's
    // hint strip (labels of tag -98); empty when there is none (the default).
    virtual QString helpSummary(const QString &keyword, TActionKind kind);
    // Who made, checked and approved the transaction, for the screens of its flow steps;
    // false when it cannot be said (the default).
    virtual bool tradeParties(const TTradeSerialInfo &serial, KvTradeParties &parties);
    // Owner of the standard wait window; null when the program has none.
    virtual QWidget *mainForm();
    // The per-user temporary folder, with a trailing separator. The default is a folder
    // "kvclient-<user>" under the system temporary folder.
    virtual QString tempPath();
    static QString defaultTempPath();
};

// Installs the services (null uninstalls). The caller keeps ownership.
KVPUBLIC_EXPORT void KvInstallServices(IKvHostServices *services);
// The installed services, or null.
KVPUBLIC_EXPORT IKvHostServices *KvServices();
