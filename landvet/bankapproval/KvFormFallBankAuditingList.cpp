#include "KvFormFallBankAuditingList.h"

#include "KvDockedLoader.h"

QPointer<TfrmFallBankAuditingList> frmFallBankAuditingList;

TfrmFallBankAuditingList::TfrmFallBankAuditingList(const TModuleInfo &info, TActionKind kind,
                                                   QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallBankAuditingList"));
    setWindowTitle(QStringLiteral("银行落地审批交易查询"));
}

TfrmFallBankAuditingList::~TfrmFallBankAuditingList() = default;

int LoadFallBankAuditingList(const TModuleInfo &info, TActionKind kind)
{
    // The list is opened for new work or a query only: no transaction of the flow to take
    // over, no voucher to print on its own, and nothing it shows is edited.
    KvDockedLoaderOptions options;
    options.CopySerial = false;
    options.PrintOnly = false;
    options.RefreshReadOnly = false;
    return KvLoadDockedScreen<TfrmFallBankAuditingList>(info, kind, frmFallBankAuditingList,
                                                        options);
}
