#include "KvFormFallAuditingRoleSetList.h"

#include "KvDockedLoader.h"

QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

namespace {
using B = KvButton;

// What start-up does for maintaining and querying the rules and for each step of a batch's
// flow. The kinds that work on new rules open the conditions (SetFieldsEditable) and put the
// focus on the landing dimension.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Query, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Change, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true, .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Check, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Approve | B::Query,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Check | B::Query,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Send, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = B::Add | B::Edit | B::Delete | KvButtonGroup::Approval | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Check | KvButtonGroup::Approve | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::View, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Query,
     .ShownOnlyIf = B::Voucher, .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true, .PrintVoucher = true},
};
} // namespace

TfrmFallAuditingRoleSetList::TfrmFallAuditingRoleSetList(const TModuleInfo &info,
                                                         TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetList"));
    setWindowTitle(QStringLiteral("落地审批规则流程设置"));
}

TfrmFallAuditingRoleSetList::~TfrmFallAuditingRoleSetList() = default;

KvStartupTable TfrmFallAuditingRoleSetList::StartupTable() const
{
    return kStartup;
}

int LoadFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction; views may only print; read-only edits are
    // painted as such once shown.
    return KvLoadDockedScreen<TfrmFallAuditingRoleSetList>(info, kind, frmFallAuditingRoleSetList);
}
