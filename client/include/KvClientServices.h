#pragma once

// The client's interactive host services: real message boxes, the wait window, dialogs,
// printing and export, routing of function codes to the plug-ins, and the server through the
// session. Programs without a user at the screen (tests, the screenshot run) answer the
// message boxes and run the dialogs through the hooks below instead.

#include "KvClientExport.h"
#include "KvClientSession.h"
#include "KvExportFile.h"
#include "KvServices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QMenu;
class TNextGrid;
class KvClientSession;
class KvPluginRegistry;
class KvWaitWindow;
namespace KvPrintDocument {
struct Printout;
}

struct KVCLIENT_EXPORT KvPrompt
{
    enum Kind { Error, Information, Question, QuestionEx };
    Kind kind = Information;
    QString text;
    QString cause;
};

class KVCLIENT_EXPORT KvClientServices : public QObject, public IKvHostServices
{
    Q_OBJECT
public:
    KvClientServices(KvClientSession &session, KvPluginRegistry &plugins, QObject *parent = nullptr);
    ~KvClientServices() override;

    // Installs these services into the host library (and uninstalls them on destruction).
    void install();

    // ---- hooks ---------------------------------------------------------------------------
    // Set: message boxes are not shown; the hook answers (6, 7 or another value for the
    // third answer of the close question) and sees every error and notice.
    std::function<int(const KvPrompt &)> promptHook;
    // Set: the client's own dialogs (selection, column settings, flow view, print preview)
    // are run by the hook instead of exec(); it returns the dialog result.
    std::function<int(QDialog *)> dialogRunner;
    // Set: a plug-in's modal form (the rule edit dialog) is run by the hook instead of its own
    // modal loop; it returns the modal result (KV_MR_OK to confirm).
    std::function<int(TfrmModuleBase *)> modalRunner;
    // Where docked screens go (the main window's tabs); unset: a window of their own.
    std::function<void(TfrmModuleBase *)> dockHandler;
    // Set: vouchers and reports are written to this PDF file instead of the print preview.
    QString pdfOutputPath;
    // Set: asked for the file of an export when the screen gives none; unset: a file dialog.
    std::function<QString(const QString &suggested)> exportFileChooser;
    // Set: a session that ended is renewed without the re-login dialog; the hook gives the
    // password (empty: the user declined).
    std::function<QString()> reloginHook;

    void setMainForm(QWidget *form) { m_mainForm = form; }

    // Screens shown docked so far that still exist, oldest first.
    QList<TfrmModuleBase *> dockedScreens() const;

    // Opens a transaction of the approval flow with its flow function code: reads the
    // transaction (KvHostTrade::Transaction), builds the serial and routes the code. `printOnly` opens the view
    // only to print its voucher. The result of KvLoadModule; -1 with a message shown when the
    // transaction cannot be read.
    int openTransaction(const QString &funcCode, const QString &serialNo, const QString &trAcdt,
                        bool printOnly = false);
    // Opens a function code typed or picked by the user. A code the user's roles do not open,
    // or a step that needs its transaction (opened from the inbox or from another screen),
    // opens nothing and says why.
    int openFunction(const QString &funcCode);
    // Writes the voucher of a finished transaction to a PDF file without showing anything
    // (kvclient --voucher): its view is opened only to print. 0, or -1 with the reason.
    int writeVoucherPdf(const QString &serialNo, const QString &trAcdt, const QString &fileName, QString &error);
    // A grid's content to a file the user picks, offering `preferred` first.
    int exportAs(const KvGridText &grid, const QString &title, KvExportFile::Format preferred, QString &text,
                 QString &cause);
    QString lastExportFile() const { return m_lastExport; }
    // The help window, once help has been asked for (null before).
    QWidget *helpWindow() const;
    // What every grid's context menu offers: export to Excel or CSV, and the column settings,
    // kept per user under the key the screen loads the grid's layout with (else the screen's
    // name). Installed into the grids by install().
    void fillGridMenu(TNextGrid *grid, QMenu *menu);
    // Applies the stored column layout to the screen's grids whose layout the screen does not
    // load itself (kept under the screen's name).
    static void applyStoredColumns(QWidget *screen);

    // ---- IKvHostServices -----------------------------------------------------------------
    void messageError(const QString &text, const QString &cause) override;
    void messageInformation(const QString &text, TMsgKind kind, bool flag) override;
    int messageQuestion(const QString &text, int flags, TMsgKind kind) override;
    int messageQuestionEx(const QString &text, int flags) override;
    int processInit(QWidget *owner, const QString &text, QString &cause, bool flag1, bool flag2, int int1, int int2,
                    bool flag3) override;
    int processFree(QString &cause) override;
    void processOfferCancel() override;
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
    void showHelp(const QString &keyword) override;
    QString helpSummary(const QString &keyword, TActionKind kind) override;
    bool tradeParties(const TTradeSerialInfo &serial, KvTradeParties &parties) override;
    QWidget *mainForm() override;
    QString tempPath() override;

Q_SIGNALS:
    // A submission or a flow step succeeded (emitted after the exchange has ended).
    void transactionsChanged();

private:
    int runDialog(QDialog *dialog);
    bool renewSession();
    int writeExport(const KvGridText &grid, const QString &title, const KvExportFile::Target &target, QString &text,
                    QString &cause);
    QWidget *dialogParent() const;
    bool rows(const QString &trCode, const KvFields &body, KvAnswer &answer);
    void announceChange();
    int printHtml(const QString &title, const KvPrintDocument::Printout &printout, QString &text, QString &cause);

    KvClientSession &m_session;
    KvPluginRegistry &m_plugins;
    QPointer<QWidget> m_mainForm;
    KvWaitWindow *m_wait = nullptr;
    int m_waitDepth = 0;
    QList<QPointer<TfrmModuleBase>> m_docked;
    QPointer<QDialog> m_help;
    QString m_lastExport;
    bool m_installed = false;
};
