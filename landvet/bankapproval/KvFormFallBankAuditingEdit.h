#pragma once

// The processing screen: one landing-approval task decided (kind New, "1003251", opened from
// the task list with the task's record), or a submitted decision restored from its screen
// data file for a later step of its own approval flow (View, Check, Approve, Change, Send,
// Undo). A decision is trade "100325"; once it is taken, the task list drops the task
// (KvUpdateFallTaskRecord), the voucher is offered and the screen closes.

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class KvControlPlacer;
class QLabel;
class QPushButton;
class QScrollArea;
class TNextGrid;
class TRzComboBox;
class TRzEdit;
class TRzMemo;
class TRzNumericEdit;

class LANDVET_EXPORT TfrmFallBankAuditingEdit : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallBankAuditingEdit() override;

    // The task's transaction, shown read-only.
    TRzEdit *edtSerialNo = nullptr;
    TRzEdit *edtTradeDate = nullptr; // "yyyy-MM-dd"
    TRzEdit *edtTradeCode = nullptr;
    TRzEdit *edtTradeName = nullptr;
    TRzEdit *edtCorpName = nullptr;
    // The decision.
    TRzComboBox *cbbOperFlag = nullptr; // processing type, dictionary "2025"
    TRzMemo *mmoComment = nullptr;
    QPushButton *btnSerialInfoView = nullptr;
    // The payment the task holds back, as the server keeps it (trade "100335"), read-only
    // below the decision: what the teller decides on is what the server applies, never what a
    // screen data file says.
    TRzNumericEdit *edtAmount = nullptr;
    TRzEdit *edtAmountWords = nullptr; // the amount in capitals
    TRzEdit *edtCurrName = nullptr;
    TRzEdit *edtAccNo = nullptr;
    TRzEdit *edtAccName = nullptr;
    TRzEdit *edtOppAccNo = nullptr;
    TRzEdit *edtOppAccName = nullptr;
    TRzEdit *edtOppBankName = nullptr;
    TRzEdit *edtTransferType = nullptr;
    TRzEdit *edtPurpose = nullptr;
    TRzEdit *edtPostScript = nullptr;
    TRzMemo *mmoFallReason = nullptr; // why it landed: the rule or the limit
    TRzEdit *edtFallAuth = nullptr;   // where it waits and who decides it
    TNextGrid *grdDeals = nullptr;    // the decisions already taken on the task
    // The screen's controls scroll when the docked area is smaller than they need.
    QScrollArea *sbxData = nullptr;
    QWidget *pnlPage = nullptr;
    // The task's keys, kept hidden.
    TRzEdit *edtTradeTime = nullptr; // "HH:mm:ss"
    TRzEdit *edtReqNo = nullptr;
    TRzEdit *edtStatCode = nullptr;
    TRzEdit *edtFlowOrderNo = nullptr;
    TRzEdit *edtFlowSubOrderNo = nullptr;
    TRzEdit *edtCorpCode = nullptr;

    // The task handed over by the task list; filled by the loader in kind New only.
    TTradeSerialInfo FDataRecord;
    // The underlying transaction, packed from the fields to open its own view.
    TTradeSerialInfo FFallDataRecord;

    // "流程": the task's flow. The submit button, and the check, uncheck, approve and unapprove
    // buttons bound to it, run the shared submission.
    void ExecAddClick() override;

    int UnPackRecord();
    // Reads the task that the serial number and trade date fields name from the server and
    // shows it; the task's part of the screen is emptied first, so it never shows anything
    // else. 0, or -1 with the error pair (text "查询落地任务详情出错！" on an exception).
    int QueryTaskDetail(QString &text, QString &cause);
    int PackRecord(QString &text);
    int DownLoadDataFile(QString &text);
    void CustomOnChange();
    void cbbOperFlagChange();
    void btnSerialInfoViewClick();

protected:
    KvStartupTable StartupTable() const override;
    void SetFieldsEditable() override;
    QString StartupSteps(const KvStartup &setup) override;
    bool CheckData() override;
    void AppendSubmitFields(TKvXMLDoc &doc) override;
    int AfterSubmitAnswer(QString &text, QString &cause) override;
    void ResultSerialAndStat(QString &serialNo, QString &stat) const override;
    QString ResultInfoFormat(bool fromCloseCheck) const override;
    void SubmitFollowUp() override;
    QString VoucherTradeCode() const override { return QStringLiteral("100325"); }
    TRepVariables VoucherVariables() override;

private:
    // The task's part below the decision, its fields placed as those above.
    void BuildTaskDetail(const KvControlPlacer &field);
    void ClearTaskDetail();
    void ShowTaskDetail(const TKvXMLDoc &doc, TKvStrQuery &rows);
    QString CommentOnWire() const;
    QString TradeDateOnWire() const;

    // Whether the task's part shows what the server answered for it.
    bool FTaskShown = false;
};

// The processing screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

// Creates the processing screen and shows it docked, or prints its voucher only (a view with
// a print flag, then -1). 0 when shown, -1 otherwise.
extern "C" LANDVET_EXPORT int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind);
