#include "KvFormFallStandInSet.h"

#include "KvDockedLoader.h"
#include "KvFlowStartup.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "KvTypes.h"
#include "TKvXMLDoc.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"

QPointer<TfrmFallStandInSet> frmFallStandInSet;

namespace {

using B = KvButton;
namespace C = KvLandingTaskContract;

QString wireDate(const TRzDateEdit *edit)
{
    // Dates travel as eight digits, so 15 March 2024 becomes "20240315". An invalid date turns
    // into an empty string, which is why CheckData has to reject invalid dates before this runs.
    return edit->Date().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

TfrmFallStandInSet::TfrmFallStandInSet(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallStandInSet"));
    setWindowTitle(QStringLiteral("代理柜员设置"));
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display | B::Export | B::Import, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    const KvControlPlacer place(
        pnlData, {.Height = 25, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit});
    edtTellerNo = place.add<TRzEdit>("edtTellerNo", QStringLiteral("被代理柜员："), 109, 10, 150);
    edtStandInNo = place.add<TRzEdit>("edtStandInNo", QStringLiteral("代理柜员："), 109, 45, 150);
    dteStartDate = place.add<TRzDateEdit>("dteStartDate", QStringLiteral("代理开始日期："), 109, 80, 150);
    dteEndDate = place.add<TRzDateEdit>("dteEndDate", QStringLiteral("代理结束日期："), 109, 115, 150);
    for (TRzEdit *edit : {edtTellerNo, edtStandInNo})
        edit->setMaxLength(20);
    // The date edits are connected through their TRzEdit base so one loop covers all four fields.
    // Any textChanged they raise, including ones caused by code, marks the data as changed.
    for (TRzEdit *edit :
         {edtTellerNo, edtStandInNo, static_cast<TRzEdit *>(dteStartDate), static_cast<TRzEdit *>(dteEndDate)})
        connect(edit, &TRzEdit::textChanged, this, &TfrmFallStandInSet::CustomOnChange);
}

TfrmFallStandInSet::~TfrmFallStandInSet() = default;

KvStartupTable TfrmFallStandInSet::StartupTable() const
{
    // Being static, the table is built on the first call and then shared by every instance of the
    // screen.
    static const auto table = KvSubmitFlowStartup("FallStandInSet", "edtStandInNo");
    return table;
}

void TfrmFallStandInSet::SetFieldsEditable()
{
    for (TRzEdit *edit :
         {edtTellerNo, edtStandInNo, static_cast<TRzEdit *>(dteStartDate), static_cast<TRzEdit *>(dteEndDate)})
        edit->setReadOnly(false);
}

QString TfrmFallStandInSet::StartupSteps(const KvStartup &setup)
{
    // A new stand-in is the user's own, from today on, until the server is told otherwise.
    if (setup.Kind == KvActionKind::New) {
        edtTellerNo->setText(gKvSysConfig.UserCode);
        dteStartDate->setDate(gKvSysConfig.AccountDate);
        dteEndDate->setDate(gKvSysConfig.AccountDate);
        // Cleared after the seeding above, because any textChanged that seeding raises has already
        // set the flag. Without this reset, an untouched new screen would count as edited.
        FDataChanged = false;
    }
    return QString();
}

void TfrmFallStandInSet::CustomOnChange()
{
    FDataChanged = true;
}

bool TfrmFallStandInSet::CheckData()
{
    // The checks run in screen order and stop at the first failure, returning KvNotice's result
    // for that control. Blanks alone count as empty. For example, end 2024-03-14 with start
    // 2024-03-15 passes the earlier checks and stops at the last one.
    if (edtTellerNo->text().trimmed().isEmpty())
        return KvNotice(QStringLiteral("被代理柜员不能为空！"), edtTellerNo);
    if (edtStandInNo->text().trimmed().isEmpty())
        return KvNotice(QStringLiteral("代理柜员不能为空！"), edtStandInNo);
    if (!dteStartDate->Date().isValid())
        return KvNotice(QStringLiteral("代理开始日期不能为空！"), dteStartDate);
    if (!dteEndDate->Date().isValid())
        return KvNotice(QStringLiteral("代理结束日期不能为空！"), dteEndDate);
    if (dteEndDate->Date() < dteStartDate->Date())
        return KvNotice(QStringLiteral("代理结束日期不能早于代理开始日期！"), dteEndDate);
    return true;
}

void TfrmFallStandInSet::AppendSubmitFields(TKvXMLDoc &doc)
{
    // Trimmed as in CheckData, so the text that passed the check is the text that is sent.
    doc.AppendChildNode(KvSection::Body, C::TellerNo, edtTellerNo->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::StandInNo, edtStandInNo->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::StartDate, wireDate(dteStartDate));
    doc.AppendChildNode(KvSection::Body, C::EndDate, wireDate(dteEndDate));
}

TRepVariables TfrmFallStandInSet::VoucherVariables()
{
    // The teller numbers are trimmed like the submitted values. The dates go in as the edits
    // display them, not in wireDate's eight-digit form.
    return {
        KvControlVariable(QStringLiteral("TellerNo"), edtTellerNo, edtTellerNo->text().trimmed()),
        KvControlVariable(QStringLiteral("StandInNo"), edtStandInNo, edtStandInNo->text().trimmed()),
        KvControlVariable(QStringLiteral("StartDate"), dteStartDate, dteStartDate->text()),
        KvControlVariable(QStringLiteral("EndDate"), dteEndDate, dteEndDate->text()),
    };
}

int LoadFallStandInSet(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmFallStandInSet>(info, kind, frmFallStandInSet);
}
