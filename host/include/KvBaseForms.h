#pragma once

// The base forms every screen derives from.
//
//   TfrmBase              a form with a help keyword and a modal run
//   TfrmModuleBase        a screen: module information, action kind, exchange state, toolbar,
//                         data panel, the trade exchange flows (query, submit, result message,
//                         close check, voucher) and the approval flow buttons
//   TfrmDockModuleBase    a screen docked into the client's work area (closes -> destroyed)
//   TfrmDockTradeModuleBase  a docked screen whose query, submit and voucher buttons and close
//                         check run the shared flows
//   TfrmModalModuleBase   a modal dialog: data panel above a button panel with btnClose
//
// Writing a screen. A screen builds its controls on pnlData, names them by objectName, and
// overrides what it supplies:
//
//   class TfrmLimits : public TfrmDockTradeModuleBase {
//       KvStartupTable StartupTable() const override;  // what start-up does per action kind
//       void SetFieldsEditable() override;              // the kinds that change the limits
//       QString TradeCodeOfQuery() const override { return "542007"; }
//       int ReadQueryAnswer(QString &text, QString &cause) override;   // FXMLDoc / FStrQuery
//       void AppendSubmitFields(TKvXMLDoc &doc) override;             // body fields in order
//       QString VoucherTradeCode() const override { return "542009"; }
//       TRepVariables VoucherVariables() override;
//   };
//
// Start-up (KvStartup.h), the screen exchange and the submission (QueryData, SubmitData), the
// submit button, the result message, the query button, the close check and the voucher then
// run as every screen runs them, with the exchange's texts. The Exec…Click operations of the
// base are the host's own (they do nothing but what is documented below), so overrides call
// them first and then add their flow.
//
// A toolbar click runs its handler under the application's default handler: an exception
// that escapes it is shown by KvMessageError with its message (a direct call of an Exec…Click
// lets it reach the caller).
//
// The approval-flow buttons (undo, check, uncheck, approve, unapprove, abort) run the base's
// RunFlowStep unless a screen overrides their Exec…Click: confirm "您确定要提交该交易吗？",
// submit the serial form with that button's step, show the result message, close. The flow
// button shows the flow view of FTradeSerialInfo.

#include "KvPublicExport.h"
#include "KvStartup.h"
#include "KvTypes.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"

#include <QEvent>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <exception>
#include <functional>

class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QTimer;
class TNextGrid;
class TsPanel;

// The task-record notification (window message 0x07F2) as a Qt event. It carries the record's
// address; the record is only valid while the event is handled.
class KVPUBLIC_EXPORT KvTaskRecordEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(KV_WM_UPDATE_FALL_TASK_RECORD);
    explicit KvTaskRecordEvent(const TTradeSerialInfo *record, int wParam = 0)
        : QEvent(EventType), m_record(record), m_wParam(wParam)
    { }
    const TTradeSerialInfo *record() const { return m_record; }
    int wParam() const { return m_wParam; }

private:
    const TTradeSerialInfo *m_record;
    int m_wParam;
};

// Modal results.
constexpr int KV_MR_NONE = 0;
constexpr int KV_MR_OK = 1;
constexpr int KV_MR_CANCEL = 2;

class KVPUBLIC_EXPORT TfrmBase : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);
    ~TfrmBase() override;

    QString HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const QString &keyword) { FHelpKeyword = keyword; }

    int ModalResult() const { return FModalResult; }
    // Setting a result other than KV_MR_NONE during a modal run closes the form.
    void SetModalResult(int result);
    bool IsModalRunning() const { return FModalRunning; }
    // Shows the form application-modal and returns its modal result once it closes (a close
    // without a result gives KV_MR_CANCEL).
    int ExecModalLoop();

protected:
    void closeEvent(QCloseEvent *event) override;

    QString FHelpKeyword;
    int FModalResult = KV_MR_NONE;
    bool FModalRunning = false;

private:
    class QEventLoop *m_loop = nullptr;
};

class KVPUBLIC_EXPORT TfrmModuleBase : public TfrmBase
{
    Q_OBJECT
public:
    TfrmModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    explicit TfrmModuleBase(QWidget *parent = nullptr); // module information empty, kind Add
    ~TfrmModuleBase() override;

    // ---- state of the exchange (read and written by the screens directly) ----------------
    TActionKind FActionKind = 0;
    TModuleInfo FModuleInfo; // FModuleInfo.TradeSerialInfo is never dereferenced here
    TKvXMLDoc FXMLDoc;
    TKvStrQuery FStrQuery;
    TTradeSerialInfo FTradeSerialInfo;
    bool FDataChanged = false;
    bool FBusy = false;
    QString FInitError;
    TFormType FVoucherFormType = 0;

    // ---- widgets ---------------------------------------------------------------------------
    QWidget *pnlToolbar = nullptr; // the toolbar; hidden on modal forms
    QToolButton *tbnQuery = nullptr;
    QToolButton *tbnAdd = nullptr;
    QToolButton *tbnEdit = nullptr;
    QToolButton *tbnDelete = nullptr;
    QToolButton *tbnImport = nullptr;
    QToolButton *tbnSubmit = nullptr;
    QToolButton *tbnUndo = nullptr;
    QToolButton *tbnCheck = nullptr;
    QToolButton *tbnUnCheck = nullptr;
    QToolButton *tbnAuditing = nullptr;
    QToolButton *tbnUnAuditing = nullptr;
    QToolButton *tbnAbort = nullptr;
    QToolButton *tbnVoucher = nullptr;
    QToolButton *tbnFlow = nullptr;
    QToolButton *tbnPrint = nullptr;
    QToolButton *tbnExport = nullptr;
    QToolButton *tbnDisplay = nullptr;
    QToolButton *tbnHelp = nullptr;
    QToolButton *tbnClose = nullptr;
    // What the transaction of a flow step is: serial, flow number, status, who made, checked
    // and approved it and when. Shown above pnlData for the kinds that work on a stored
    // transaction; hidden otherwise.
    QLabel *lblTradeInfo = nullptr;
    QWidget *pnlData = nullptr; // the screens' controls go here
    QTimer *tmrError = nullptr; // reports FInitError once started

    // ---- virtual operations, in slot order -------------------------------------------------
    // Start-up; returns an error text, empty on success. The base runs it when the form is
    // first shown (RunInit). The base implementation clears FInitError and applies the
    // StartupTable record of FActionKind (KvStartup.h), which may end with an error text.
    virtual QString Init();
    virtual void ChangeDockControl();
    virtual void ReSendFormData();
    virtual void ExecQueryClick();
    virtual void ExecAddClick();
    virtual void ExecEditClick();
    virtual void ExecDeleteClick();
    virtual void ExecImportClick();
    virtual void ExecSubmitClick();
    virtual void ExecUndoClick();       // base: RunFlowStep("undo")
    virtual void ExecCheckClick();      // base: RunFlowStep("check")
    virtual void ExecUnCheckClick();    // base: RunFlowStep("uncheck")
    virtual void ExecAuditingClick();   // base: RunFlowStep("approve")
    virtual void ExecUnAuditingClick(); // base: RunFlowStep("unapprove")
    virtual void ExecAbortClick();      // base: RunFlowStep("abort")
    virtual void ExecVoucherClick();
    virtual void ExecFlowClick(); // base: KvLoadFallFlowInfoView(FTradeSerialInfo)
    virtual void ExecPrintClick();
    virtual void ExecExportClick();
    virtual void ExecDisplayClick();
    virtual void ExecHelpClick(); // base: the services show HelpKeyword()'s topic

    // The form's OnCloseQuery. Called after the base's own FBusy refusal; the base allows.
    virtual void FormCloseQuery(bool &canClose);
    // Window message 0x07F2; record may be null. The base ignores it.
    virtual void WMUpdateFallTaskRecord(const TTradeSerialInfo *record);

    // ---- what a screen supplies to start-up ---------------------------------------------------
    // One record per action kind the screen handles; kinds without one start with nothing done.
    virtual KvStartupTable StartupTable() const { return {}; }
    // Opens the screen's working fields for input (records with Editable).
    virtual void SetFieldsEditable() { }
    // The screen's own start-up steps for its kind, after the screen data is restored and the
    // fields opened, before the query at start and the focus; an error text ends start-up.
    virtual QString StartupSteps(const KvStartup &setup);

    // ---- what a screen supplies to the shared flows ----------------------------------------
    virtual bool CheckCondition() { return true; } // before a query; shows its messages
    virtual bool CheckData() { return true; }      // before a submission
    virtual QString TradeCodeOfQuery() const { return QString(); }
    virtual void AppendQueryFields(TKvXMLDoc &doc) { Q_UNUSED(doc) }
    // Reads a successful query's answer from FXMLDoc / FStrQuery; negative with text to fail
    // (KvFillGridFromAnswer gives "加载表格数据出错！").
    virtual int ReadQueryAnswer(QString &text, QString &cause);
    // Steps of a submission after KvInitXMLHead and before head/tr_code (the rule list writes
    // its data file here); negative with text and cause to stop.
    virtual int PrepareSubmitRequest(QString &text, QString &cause);
    // Body fields after the five fields of the earlier transaction (kind Change).
    virtual void AppendSubmitFields(TKvXMLDoc &doc) { Q_UNUSED(doc) }
    // After a successful submission (either form), still inside the exchange; the processing
    // screen notifies the task list here. Negative with text fails the submission.
    // Kinds New and Change only (the serial form of other kinds does not call it).
    virtual int AfterSubmitAnswer(QString &text, QString &cause);
    // The serial number and status the result message shows: head/serial_no and
    // head/jnl_stat by default (the processing screen reads body/old_serial_no, old_stat).
    virtual void ResultSerialAndStat(QString &serialNo, QString &stat) const;
    // The success notice of the result message; `fromCloseCheck` when the close check
    // submitted. Default "%s提交成功！\r\n\r\n流水号：%s，交易状态：%s".
    virtual QString ResultInfoFormat(bool fromCloseCheck) const;
    // What the submit button does after a success (FDataChanged already cleared). Default:
    // kind New stays open; any other kind clears FBusy and clicks tbnClose.
    virtual void SubmitFollowUp();
    virtual QString VoucherTradeCode() const { return FModuleInfo.FuncCode.left(6); }
    virtual TRepVariables VoucherVariables() { return {}; }
    // A grid handed to the voucher printer, or null; the flow deletes it after printing.
    virtual TNextGrid *CreateVoucherGrid() { return nullptr; }

    // ---- the exchange and its flows ----------------------------------------------------------
    // The screen exchange of the screen's query (TradeCodeOfQuery, AppendQueryFields,
    // ReadQueryAnswer).
    virtual int QueryData(QString &text, QString &cause);
    // The submission: kinds New and Change build a request (tr_code = first six characters of
    // the function code; Change starts the body with org_serial_no, org_tr_acdt, flow_no,
    // order_no, order_subno) submitted with the screen as form; other kinds submit the serial
    // form with action kind Send.
    virtual int SubmitData(QString &text, QString &cause);
    // The query button after the base's ExecQueryClick: CheckEntries, CheckCondition,
    // QueryData, error box; true after a successful query.
    bool QueryButtonFlow();
    // The submit button after the base's ExecSubmitClick: CheckEntries, CheckData, the
    // confirmation, SubmitData, the result message, FDataChanged cleared, SubmitFollowUp; true
    // when submitted.
    bool SubmitButtonFlow();
    // Every edit the user can type a value into (numbers, dates) takes its text as leaving it
    // would; one that does not accept it (out of range, too many decimals, not a number or
    // date, emptied though required) is named in an information box ("起始金额最多2位小数！")
    // and takes the focus, and the result is false. Nothing is queried or submitted with a
    // value the user did not see accepted.
    bool CheckEntries();
    // How CheckEntries names an edit: its caption, or its name where it has none.
    virtual QString EntryName(const QWidget *edit) const;
    // The result message after a successful submission, offering the voucher where one prints.
    void ShowSubmitResult(bool fromCloseCheck);
    // The close check: offers to submit unsaved changes of kinds New and Change (a submission
    // from it runs CheckEntries and CheckData first).
    void CloseCheckFlow(bool &canClose);
    // The voucher after the base's ExecVoucherClick: prints VoucherVariables under
    // VoucherTradeCode; in print-only mode an error goes to FInitError for the loader.
    void VoucherFlow();
    // Submits the serial form for a flow button: confirm, wait window, serial step, result
    // message, then FDataChanged and FBusy cleared and the screen closed.
    void RunFlowStep(const QString &step);

    // The flow step of the toolbar button being handled ("check" while ExecCheckClick runs
    // from tbnCheck), else empty. Read by the serial form of KvSubmitTrade.
    QString PendingFlowStep() const { return FFlowStep; }
    // The step the serial form submits for this screen: the pressed flow button's, else by
    // action kind (Undo undo, Check check, Approve approve, otherwise send).
    QString SerialStep() const;

    // Connects a toolbar button to another handler, keeping the flow-step record of the
    // button (the processing screen binds check and approve to its submit handler).
    void RebindToolButton(QAbstractButton *button, std::function<void()> handler);

    // Runs Init once (also when called directly in print-only mode); a returned error is kept
    // in FInitError and, when `report` is set, reported by the error timer. However Init
    // ends, FDataChanged is cleared afterwards: filling the screen is not a change of the
    // user's. Then the hint strip (labels of tag -98) shows the help topic's summary and,
    // for a stored transaction, lblTradeInfo what it is.
    QString RunInit(bool report = true);
    // The help topic of the screen: its help keyword, else its objectName without "frm"
    // ("frmFallBankAuditingList" -> "FallBankAuditingList").
    QString HelpTopic() const;
    // Fills the labels of tag -98 with the help topic's summary for the action kind, when
    // the services have one.
    void ShowHelpHints();
    // Fills and shows lblTradeInfo for a stored transaction (kinds View, Check, Approve,
    // Change, Send and Undo with a serial number).
    void ShowTradeInfo();
    bool InitDone() const { return FInitDone; }
    void StartErrorTimer();
    // An exception that escaped Init while the form was being shown (Qt's event dispatch
    // cannot carry it); the docked loader reports it as "加载%s窗体出错！". Cleared by taking.
    std::exception_ptr TakeInitException();

    // The form that owns this document, if any (used by the serial form of KvSubmitTrade).
    static TfrmModuleBase *OwnerOfDocument(const TKvXMLDoc *doc);

    // Print-only mode: a view (kind View) opened with the print flag set. The screen is never
    // shown; start-up prints the voucher and the loader reports what went wrong.
    bool IsPrintOnly() const;
    // The toolbar button of `button` (null for none); shows or hides a set of buttons.
    QToolButton *ToolButton(KvButton button) const;
    void SetToolButtonsVisible(KvButtons buttons, bool visible);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QToolButton *AddToolButton(const char *name, const QString &caption, void (TfrmModuleBase::*handler)(),
                               const QString &step = QString());
    // A button of the screen's own, placed before `before` (before the close button when
    // null); a click runs `handler` as the toolbar's own buttons run theirs.
    QToolButton *AddScreenToolButton(const char *name, const QString &caption, std::function<void()> handler,
                                     QWidget *before = nullptr);

    // The hint strip along the bottom of pnlData, which gets a vertical layout for it (the
    // screen's controls, placed by their geometry, stay above): a panel framed along its top,
    // 54 high, with the information mark at its left and the text beside it, named pnlHint,
    // imgHint and lblHint. The look says how the text sits in the panel; what the text says,
    // and its colour, is the screen's (labels of tag -98 take the help summary).
    struct HintStripLook
    {
        QMargins TextMargins;        // around the text inside the panel
        Qt::Alignment TextAlignment; // of the text within them
        bool FixedHeight = true;     // else the panel grows when the text wraps
    };
    struct HintStrip
    {
        TsPanel *Panel = nullptr;
        QLabel *Picture = nullptr;
        QLabel *Text = nullptr;
    };
    HintStrip AddHintStrip(const HintStripLook &look);
    void reportInitError();

    QHBoxLayout *FToolLayout = nullptr;

private:
    void build();
    void dispatch(const QString &step, const std::function<void()> &handler);

    QString FFlowStep;
    bool FInitDone = false;
    std::exception_ptr FInitException;
};

class KVPUBLIC_EXPORT TfrmDockModuleBase : public TfrmModuleBase
{
    Q_OBJECT
public:
    TfrmDockModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmDockModuleBase() override;
};

// A docked screen whose toolbar runs the shared flows: the query button runs QueryButtonFlow,
// the submit button SubmitButtonFlow, the voucher button VoucherFlow, each after the base's
// own operation, and closing runs CloseCheckFlow.
class KVPUBLIC_EXPORT TfrmDockTradeModuleBase : public TfrmDockModuleBase
{
    Q_OBJECT
public:
    TfrmDockTradeModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmDockTradeModuleBase() override;

    void ExecQueryClick() override;
    void ExecSubmitClick() override;
    void ExecVoucherClick() override;
    void FormCloseQuery(bool &canClose) override;
};

class KVPUBLIC_EXPORT TfrmModalModuleBase : public TfrmModuleBase
{
    Q_OBJECT
public:
    explicit TfrmModalModuleBase(QWidget *parent = nullptr);
    TfrmModalModuleBase(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmModalModuleBase() override;

    QWidget *pnlControl = nullptr;   // button panel below pnlData
    QPushButton *btnClose = nullptr; // "取消(&C)": closes with KV_MR_CANCEL

    // Runs the dialog modally through the installed services (a test host drives it) and
    // returns the modal result (KV_MR_OK = 1 when confirmed).
    int ShowModal();

protected:
    // Esc cancels, as btnClose does, when no control of the dialog took the key for itself
    // (an open list closes its popup first).
    void keyPressEvent(QKeyEvent *event) override;
    QHBoxLayout *FControlLayout = nullptr; // buttons of pnlControl, right-aligned
};
