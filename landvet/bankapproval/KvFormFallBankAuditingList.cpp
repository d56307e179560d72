#include "KvFormFallBankAuditingList.h"

#include "KvDockedLoader.h"

QPointer<TfrmFallBankAuditingList> frmFallBankAuditingList;

namespace {
// The waiting tasks are listed at once; the processed ones when the user asks.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New, .Hidden = KvButton::Edit, .QueryAtStart = true},
    {.Kind = KvActionKind::Query, .Hidden = KvButton::Add},
};
} // namespace

TfrmFallBankAuditingList::TfrmFallBankAuditingList(const TModuleInfo &info, TActionKind kind,
                                                   QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallBankAuditingList"));
    setWindowTitle(QStringLiteral("银行落地审批交易查询"));
}

TfrmFallBankAuditingList::~TfrmFallBankAuditingList() = default;

KvStartupTable TfrmFallBankAuditingList::StartupTable() const
{
    return kStartup;
}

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
