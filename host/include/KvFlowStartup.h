#pragma once

// The start-up table of a screen that submits one transaction into the standard flow and
// serves each of its steps (new, check, approve, change, send, undo, view), with nothing to
// query: what every such small screen would otherwise write out again.
//
//   KvStartupTable StartupTable() const override
//   {
//       static const auto table = KvSubmitFlowStartup("FallStandInSet", "edtStandInNo");
//       return table;
//   }

#include "KvStartup.h"

#include <array>

// `help` is the help topic of every step, `focus` the control a new submission and a change
// start in. Check and approval offer the abort button when the abort switch is on; a viewed
// transaction prints its voucher.
inline std::array<KvStartup, 7> KvSubmitFlowStartup(const char *help, const char *focus,
                                                    const char *changeFocus = nullptr)
{
    using B = KvButton;
    return {{
        {.Kind = KvActionKind::New,
         .HelpKeyword = help,
         .Hidden = B::Query | KvButtonGroup::Approval | B::Abort | B::Flow,
         .Editable = true,
         .Focus = focus},
        {.Kind = KvActionKind::Check,
         .HelpKeyword = help,
         .Hidden = B::Query | B::Submit | B::Undo | KvButtonGroup::Approve,
         .ShownOnlyIf = B::Abort,
         .When = KvShowIf::AbortSwitch,
         .RestoreScreenData = true},
        {.Kind = KvActionKind::Approve,
         .HelpKeyword = help,
         .Hidden = B::Query | B::Submit | B::Undo | KvButtonGroup::Check,
         .ShownOnlyIf = B::Abort,
         .When = KvShowIf::AbortSwitch,
         .RestoreScreenData = true},
        {.Kind = KvActionKind::Change,
         .HelpKeyword = help,
         .Hidden = B::Query | KvButtonGroup::Approval,
         .RestoreScreenData = true,
         .Editable = true,
         .Focus = changeFocus ? changeFocus : focus},
        {.Kind = KvActionKind::Send,
         .HelpKeyword = help,
         .Hidden = B::Query | KvButtonGroup::Approval,
         .RestoreScreenData = true},
        {.Kind = KvActionKind::Undo,
         .HelpKeyword = help,
         .Hidden = B::Query | B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve,
         .RestoreScreenData = true},
        {.Kind = KvActionKind::View,
         .HelpKeyword = help,
         .Hidden = B::Query | B::Submit | KvButtonGroup::Approval | B::Abort,
         .ShownOnlyIf = B::Voucher,
         .When = KvShowIf::VoucherPrintable,
         .RestoreScreenData = true,
         .PrintVoucher = true},
    }};
}
