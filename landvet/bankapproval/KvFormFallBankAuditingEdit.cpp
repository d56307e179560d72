#include "KvFormFallBankAuditingEdit.h"

#include "KvDockedLoader.h"
#include "KvPublic.h"

QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

TfrmFallBankAuditingEdit::TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind,
                                                   QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallBankAuditingEdit"));
    setWindowTitle(QStringLiteral("落地审批"));
}

TfrmFallBankAuditingEdit::~TfrmFallBankAuditingEdit() = default;

QString TfrmFallBankAuditingEdit::Init()
{
    QString error = TfrmDockModuleBase::Init();
    if (error.isEmpty()) {
        SetHelpKeyword(QStringLiteral("FallBankAuditingEdit"));
        // A view restores the submitted decision; with the print flag it is opened only to
        // print the decision's voucher.
        if (FActionKind == 5
            && KvLoadFormDataFromXML(this, FTradeSerialInfo.ReqNo, error, QString(), true, false) >= 0
            && !FTradeSerialInfo.PrintFlag.isEmpty())
            ExecVoucherClick();
    }
    // Filling the screen is not a change of the user's.
    FDataChanged = false;
    return error;
}

void TfrmFallBankAuditingEdit::ExecVoucherClick()
{
    TfrmDockModuleBase::ExecVoucherClick();
    VoucherFlow();
}

int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind)
{
    KvDockedLoaderOptions options;
    options.LoadErrorText = QStringLiteral("加载窗体出错！");
    // A new task comes from the task list with its record; the screen works from its own copy.
    options.AfterCreate = [serial = info.TradeSerialInfo, kind](TfrmModuleBase *screen) {
        if (kind == 1 && serial)
            static_cast<TfrmFallBankAuditingEdit *>(screen)->FDataRecord = *serial;
    };
    return KvLoadDockedScreen<TfrmFallBankAuditingEdit>(info, kind, frmFallBankAuditingEdit,
                                                        options);
}
