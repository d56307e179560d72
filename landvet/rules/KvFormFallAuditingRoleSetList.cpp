#include "KvFormFallAuditingRoleSetList.h"

#include "KvDockedLoader.h"

QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

TfrmFallAuditingRoleSetList::TfrmFallAuditingRoleSetList(const TModuleInfo &info,
                                                         TActionKind kind, QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetList"));
    setWindowTitle(QStringLiteral("落地审批规则流程设置"));
}

TfrmFallAuditingRoleSetList::~TfrmFallAuditingRoleSetList() = default;

int LoadFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction; views may only print; read-only edits are
    // painted as such once shown.
    return KvLoadDockedScreen<TfrmFallAuditingRoleSetList>(info, kind, frmFallAuditingRoleSetList);
}
