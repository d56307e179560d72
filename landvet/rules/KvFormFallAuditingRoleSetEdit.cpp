#include "KvFormFallAuditingRoleSetEdit.h"

#include "KvExchange.h"
#include "KvPublic.h"

#include <exception>

QPointer<TfrmFallAuditingRoleSetEdit> frmFallAuditingRoleSetEdit;

namespace {
// A rule is added, edited or viewed; other kinds show the dialog with nothing loaded.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::Add, .HelpKeyword = "FallAuditingRoleSet",
     .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::New, .HelpKeyword = "FallAuditingRoleSet",
     .Editable = true, .Focus = "cbbActionMode"},
    {.Kind = KvActionKind::View, .HelpKeyword = "FallAuditingRoleSet", .Focus = "cbbFallType"},
};
} // namespace

TfrmFallAuditingRoleSetEdit::TfrmFallAuditingRoleSetEdit(QWidget *parent)
    : TfrmModalModuleBase(parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetEdit"));
    setWindowTitle(QStringLiteral("落地审批规则设置编辑"));
}

TfrmFallAuditingRoleSetEdit::~TfrmFallAuditingRoleSetEdit() = default;

KvStartupTable TfrmFallAuditingRoleSetEdit::StartupTable() const
{
    return kStartup;
}

namespace {
// The dialog never outlives one edit, whichever way the edit ends.
struct DestroyDialog
{
    ~DestroyDialog()
    {
        delete frmFallAuditingRoleSetEdit.data();
        frmFallAuditingRoleSetEdit = nullptr;
    }
};
} // namespace

int LoadFallAuditingRoleSetEdit(TFallAuditingInfo &rule, TActionKind kind)
{
    try {
        DestroyDialog destroy;
        if (!frmFallAuditingRoleSetEdit)
            frmFallAuditingRoleSetEdit = new TfrmFallAuditingRoleSetEdit();
        TfrmFallAuditingRoleSetEdit *dialog = frmFallAuditingRoleSetEdit;
        dialog->FModuleInfo.ModuleName = QStringLiteral("落地审批流程规则编辑");
        dialog->FDataRecord = rule;
        dialog->FActionKind = kind;
        if (dialog->ShowModal() != KV_MR_OK || !frmFallAuditingRoleSetEdit)
            return -1;
        rule = frmFallAuditingRoleSetEdit->FDataRecord;
        return 0;
    } catch (...) {
        KvMessageError(QStringLiteral("加载落地审批流程规则编辑窗体出错！"),
                       KvExceptionMessage(std::current_exception()));
        return -1;
    }
}
