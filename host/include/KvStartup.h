#pragma once

// Start-up per action kind as data. A screen lists, for each action kind it handles, what
// start-up does; the base form applies the record of the screen's kind when Init runs:
//
//   constexpr KvStartup kStartup[] = {
//       {.Kind = KvActionKind::New, .HelpKeyword = "PayFallLimitSet",
//        .Hidden = KvButtonGroup::Approval | KvButton::Abort | KvButton::Flow,
//        .Editable = true, .QueryAtStart = true, .Focus = "edtInPayLimit"},
//       {.Kind = KvActionKind::Check, .HelpKeyword = "PayFallLimitSet",
//        .Hidden = KvButton::Query | KvButton::Submit | KvButton::Undo | KvButtonGroup::Approve,
//        .ShownOnlyIf = KvButton::Abort, .When = KvShowIf::AbortSwitch,
//        .RestoreScreenData = true},
//       …
//   };
//   KvStartupTable StartupTable() const override { return kStartup; }
//
// Kinds without a record start with nothing done.

#include "KvTypes.h"

#include <QFlags>

#include <span>

// The toolbar buttons of the base form, as a set.
enum class KvButton : quint32 {
    Query = 1u << 0,
    Add = 1u << 1,
    Edit = 1u << 2,
    Delete = 1u << 3,
    Import = 1u << 4,
    Submit = 1u << 5,
    Undo = 1u << 6,
    Check = 1u << 7,
    UnCheck = 1u << 8,
    Auditing = 1u << 9,
    UnAuditing = 1u << 10,
    Abort = 1u << 11,
    Voucher = 1u << 12,
    Flow = 1u << 13,
    Print = 1u << 14,
    Export = 1u << 15,
    Display = 1u << 16,
};
Q_DECLARE_FLAGS(KvButtons, KvButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(KvButtons)

// Buttons that start-up tables name together.
namespace KvButtonGroup {
inline constexpr KvButtons Check = KvButton::Check | KvButton::UnCheck;
inline constexpr KvButtons Approve = KvButton::Auditing | KvButton::UnAuditing;
// The steps of a stored transaction: undo, check, uncheck, approve, unapprove.
inline constexpr KvButtons Approval = KvButton::Undo | Check | Approve;
// Changing the screen's items: add, edit, delete, submit.
inline constexpr KvButtons Edit = KvButton::Add | KvButton::Edit | KvButton::Delete | KvButton::Submit;
} // namespace KvButtonGroup

// Conditions under which buttons are shown at start-up.
enum class KvShowIf : quint8 {
    AbortSwitch,      // the host's abort switch is 1
    VoucherPrintable, // the transaction is complete (status "9"), its function prints a
                      // voucher, and the screen was opened with the print flag
};

// What start-up does for one action kind, in the order the base form does it.
struct KvStartup
{
    TActionKind Kind = 0;
    const char *HelpKeyword = nullptr; // the help topic; null leaves it as it is
    KvButtons Hidden;                  // hidden
    KvButtons Shown;                   // shown
    KvButtons ShownOnlyIf;             // shown exactly when `When` holds
    KvShowIf When = KvShowIf::AbortSwitch;
    // The transaction's screen data file fills the screen; a failure ends start-up with its
    // text.
    bool RestoreScreenData = false;
    bool Editable = false; // SetFieldsEditable: the screen's fields take input
    // Then the screen's own steps (StartupSteps); an error text ends start-up.
    bool QueryAtStart = false;   // ExecQueryClick
    const char *Focus = nullptr; // objectName of the control that takes the focus, if it can
    bool PrintVoucher = false;   // in print-only mode: ExecVoucherClick
};

using KvStartupTable = std::span<const KvStartup>;
