// Start-up per action kind: the base form applies the screen's record for its kind.
#include "KvBaseForms.h"

#include "KvPublic.h"
#include "KvScreenKit.h"
#include "KvShownCheck.h"

#include <QToolButton>

namespace {
// The toolbar buttons in the order of KvButton's bits.
constexpr QToolButton *TfrmModuleBase::*kButtons[] = {
    &TfrmModuleBase::tbnQuery,    &TfrmModuleBase::tbnAdd,        &TfrmModuleBase::tbnEdit,
    &TfrmModuleBase::tbnDelete,   &TfrmModuleBase::tbnImport,     &TfrmModuleBase::tbnSubmit,
    &TfrmModuleBase::tbnUndo,     &TfrmModuleBase::tbnCheck,      &TfrmModuleBase::tbnUnCheck,
    &TfrmModuleBase::tbnAuditing, &TfrmModuleBase::tbnUnAuditing, &TfrmModuleBase::tbnAbort,
    &TfrmModuleBase::tbnVoucher,  &TfrmModuleBase::tbnFlow,       &TfrmModuleBase::tbnPrint,
    &TfrmModuleBase::tbnExport,   &TfrmModuleBase::tbnDisplay,
};
// Holds only while the array's last index is Display's bit, so the 17 entries map to bits 0 to 16;
// adding a bit to KvButton or a button to the array alone breaks the build.
static_assert(1u << (std::size(kButtons) - 1) == quint32(KvButton::Display), "every KvButton names one toolbar button");

// Linear scan: the first entry for the kind wins, and null comes back when the table has none.
const KvStartup *findStartup(KvStartupTable table, TActionKind kind)
{
    for (const KvStartup &setup : table) {
        if (setup.Kind == kind)
            return &setup;
    }
    return nullptr;
}
} // namespace

// Matches only a single-bit value: a combination such as Submit | Check returns null.
QToolButton *TfrmModuleBase::ToolButton(KvButton button) const
{
    for (std::size_t bit = 0; bit < std::size(kButtons); ++bit) {
        if (quint32(button) == 1u << bit)
            return this->*kButtons[bit];
    }
    return nullptr;
}

// Each set bit toggles its button; bits past the table's end are ignored.
void TfrmModuleBase::SetToolButtonsVisible(KvButtons buttons, bool visible)
{
    for (std::size_t bit = 0; bit < std::size(kButtons); ++bit) {
        if (buttons.testFlag(KvButton(1u << bit)))
            (this->*kButtons[bit])->setVisible(visible);
    }
}

bool TfrmModuleBase::IsPrintOnly() const
{
    // A view step whose serial carries a print flag is opened only to print the voucher.
    return FActionKind == KvActionKind::View && !FTradeSerialInfo.PrintFlag.isEmpty();
}

QString TfrmModuleBase::Init()
{
    FInitError.clear();
    const KvStartup *setup = findStartup(StartupTable(), FActionKind);
    // Without a start-up record for this kind, Init changes nothing and reports no error.
    if (!setup)
        return QString();

    if (setup->HelpKeyword)
        SetHelpKeyword(QString::fromUtf8(setup->HelpKeyword));
    // Hidden is applied before Shown, so a button named in both ends up visible.
    SetToolButtonsVisible(setup->Hidden, false);
    SetToolButtonsVisible(setup->Shown, true);
    // ShownOnlyIf buttons are shown when the condition holds and hidden otherwise.
    if (setup->ShownOnlyIf) {
        bool holds = false;
        switch (setup->When) {
        case KvShowIf::AbortSwitch:
            holds = gKvSysParam.AbortSwitch == 1;
            break;
        case KvShowIf::VoucherPrintable:
            // A printable voucher needs status "9", a function code that needs a voucher, and a
            // print flag.
            holds = FTradeSerialInfo.Stat == QLatin1String("9") && KvIsNeedPrintVoucher(FModuleInfo.FuncCode)
                && !FTradeSerialInfo.PrintFlag.isEmpty();
            break;
        }
        SetToolButtonsVisible(setup->ShownOnlyIf, holds);
    }

    QString error;
    if (setup->RestoreScreenData) {
        // A load failure ends start-up before fields, steps, query or focus are touched.
        if (KvLoadFormDataFromXML(this, FTradeSerialInfo.ReqNo, error, QString(), true, false) < 0)
            return error;
        // What the checker, approver or viewer sees must be what the server applies: a screen
        // that shows anything else offers nothing that takes the transaction on (it may still
        // be returned or aborted).
        if (KvComparesRestoredScreen(FActionKind)) {
            error = KvCheckRestoredScreen(*this);
            if (!error.isEmpty()) {
                // Only the buttons that take the transaction forward are hidden; return and abort
                // stay.
                SetToolButtonsVisible(KvButton::Submit | KvButton::Check | KvButton::Auditing | KvButton::Voucher,
                                      false);
                return error;
            }
        }
    }
    if (setup->Editable)
        SetFieldsEditable();
    // The subclass hook runs after the screen data is restored and the fields are made editable; a
    // non-empty result ends Init there.
    error = StartupSteps(*setup);
    if (!error.isEmpty())
        return error;
    if (setup->QueryAtStart)
        ExecQueryClick();
    if (setup->Focus) {
        KvFocusIfCan(findChild<QWidget *>(QString::fromUtf8(setup->Focus)));
    }
    // Printing comes last, after the query and focus, and only on print-only views.
    if (setup->PrintVoucher && IsPrintOnly())
        ExecVoucherClick();
    return QString();
}

// The default hook adds no steps and no error.
QString TfrmModuleBase::StartupSteps(const KvStartup &)
{
    return QString();
}
