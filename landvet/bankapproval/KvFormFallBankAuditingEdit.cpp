#include "KvFormFallBankAuditingEdit.h"

#include "KvDockedLoader.h"

QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

namespace {
using B = KvButton;

// What start-up does for a new task and for each later step of its decision's flow.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow, .Shown = B::Add,
     .Editable = true, .Focus = "cbbOperFlag"},
    {.Kind = KvActionKind::View, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | KvButtonGroup::Approval | B::Abort,
     .ShownOnlyIf = B::Voucher, .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true, .PrintVoucher = true},
    {.Kind = KvActionKind::Check, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | B::Delete | B::Undo | KvButtonGroup::Approve,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | B::Undo | KvButtonGroup::Check,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Change, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true, .Editable = true, .Focus = "cbbOperFlag"},
    {.Kind = KvActionKind::Send, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo, .HelpKeyword = "FallBankAuditingEdit",
     .Hidden = B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve,
     .RestoreScreenData = true},
};
} // namespace

TfrmFallBankAuditingEdit::TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind,
                                                   QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallBankAuditingEdit"));
    setWindowTitle(QStringLiteral("落地审批"));
}

TfrmFallBankAuditingEdit::~TfrmFallBankAuditingEdit() = default;

KvStartupTable TfrmFallBankAuditingEdit::StartupTable() const
{
    return kStartup;
}

int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind)
{
    KvDockedLoaderOptions options;
    options.LoadErrorText = QStringLiteral("加载窗体出错！");
    // A new task comes from the task list with its record; the screen works from its own copy.
    options.AfterCreate = [serial = info.TradeSerialInfo, kind](TfrmModuleBase *screen) {
        if (kind == KvActionKind::New && serial)
            static_cast<TfrmFallBankAuditingEdit *>(screen)->FDataRecord = *serial;
    };
    return KvLoadDockedScreen<TfrmFallBankAuditingEdit>(info, kind, frmFallBankAuditingEdit,
                                                        options);
}
