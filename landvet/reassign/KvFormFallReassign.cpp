/*
 * Builds the docked reassignment trade screen. A shared block of payment and reason fields
 * (FRequest) sits at the top, with an approver count and three teller edits placed below it; all
 * of them start read-only. The base screen drives the screen through its overrides: StartupTable
 * names the submit flow, SetFieldsEditable opens the fields, CheckData validates, and
 * AppendSubmitFields writes the body. VoucherVariables feeds the printed voucher. Every edit,
 * including those inside FRequest, sets FDataChanged through CustomOnChange.
 */
#include "KvFormFallReassign.h"

#include "KvDockedLoader.h"
#include "KvFlowStartup.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

// A QPointer, so it becomes null automatically when the screen is destroyed. LoadFallReassign
// hands it to the docked loader.
QPointer<TfrmFallReassign> frmFallReassign;

namespace {

using B = KvButton;
namespace C = KvLandingTaskContract;

// Body node names in teller order; index i is written from edtTellers[i] in AppendSubmitFields.
const QString kTellerFields[3] = {C::AuthUserNo1, C::AuthUserNo2, C::AuthUserNo3};

// Shared by FRequest and this screen's own placer, so every field has the same height and Enter
// behaviour, and all start read-only until SetFieldsEditable.
const KvPlacement kPlacement = {
    .Height = 25, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit};

} // namespace

TfrmFallReassign::TfrmFallReassign(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent),
      FRequest(KvControlPlacer(pnlData, kPlacement), 109, 10, 220, QStringLiteral("改派原因："), info, kind),
      edtSerialNo(FRequest.edtSerialNo), dteTradeDate(FRequest.dteTradeDate), mmoReason(FRequest.mmoReason)
{
    setObjectName(QStringLiteral("frmFallReassign"));
    setWindowTitle(QStringLiteral("落地改派"));
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display | B::Export | B::Import, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    const KvControlPlacer place(pnlData, kPlacement);
    edtAuthNum = place.add<TRzEdit>("edtAuthNum", QStringLiteral("审批人数："), 109, 80, 60);
    // Two characters cap the typed approver count at 99; the value is not checked here beyond what
    // FRequest.check covers.
    edtAuthNum->setMaxLength(2);
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "edtAuthUserNo" + QByteArray::number(i + 1);
        // Placed at rows 115, 150 and 185, each 35 pixels below the previous one, under the
        // approver count at row 80.
        edtTellers[i] = place.add<TRzEdit>(name.constData(), QStringLiteral("指定柜员%1：").arg(i + 1), 109,
                                           115 + 35 * i, 150);
        edtTellers[i]->setMaxLength(20);
    }
    // Tab order follows the screen from top to bottom: the reason comes last.
    QWidget::setTabOrder(edtTellers[2], mmoReason);
    for (TRzEdit *edit : {edtAuthNum, edtTellers[0], edtTellers[1], edtTellers[2]})
        connect(edit, &TRzEdit::textChanged, this, &TfrmFallReassign::CustomOnChange);
    // The request block reports its own edits through this hook, so changes there also mark the
    // screen as changed.
    FRequest.onChange(this, [this] { CustomOnChange(); });
}

TfrmFallReassign::~TfrmFallReassign() = default;

KvStartupTable TfrmFallReassign::StartupTable() const
{
    // Built once on the first call and returned by value afterwards.
    static const auto table = KvSubmitFlowStartup("FallReassign", "edtSerialNo", "edtAuthNum");
    return table;
}

void TfrmFallReassign::SetFieldsEditable()
{
    // The request block decides which of its own fields the action kind opens. The count and
    // teller edits here are opened for every kind that reaches this method.
    FRequest.setEditable(FActionKind);
    for (TRzEdit *edit : {edtAuthNum, edtTellers[0], edtTellers[1], edtTellers[2]})
        edit->setReadOnly(false);
}

void TfrmFallReassign::CustomOnChange()
{
    FDataChanged = true;
}

bool TfrmFallReassign::CheckData()
{
    return FRequest.check();
}

void TfrmFallReassign::AppendSubmitFields(TKvXMLDoc &doc)
{
    FRequest.appendTo(doc);
    // Values are trimmed, and an empty teller is still written as an empty node, so the body
    // always carries all three teller fields.
    doc.AppendChildNode(KvSection::Body, C::AuthNum, edtAuthNum->text().trimmed());
    for (int i = 0; i < 3; ++i)
        doc.AppendChildNode(KvSection::Body, kTellerFields[i], edtTellers[i]->text().trimmed());
}

TRepVariables TfrmFallReassign::VoucherVariables()
{
    QStringList tellers;
    // Only tellers that are non-empty after trimming are listed; for example "A", "", "C" becomes
    // "A、C".
    for (const TRzEdit *edit : edtTellers) {
        if (!edit->text().trimmed().isEmpty())
            tellers << edit->text().trimmed();
    }
    // Order on the voucher: payment fields, approver count, the joined tellers, then the reason.
    return FRequest.paymentVariables() << KvControlVariable(QStringLiteral("AuthNum"), edtAuthNum,
                                                            edtAuthNum->text().trimmed())
                                       << TRepVariable{QStringLiteral("Tellers"), tellers.join(QStringLiteral("、")),
                                                       QStringLiteral("指定柜员")}
                                       << FRequest.reasonVariable();
}

int LoadFallReassign(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmFallReassign>(info, kind, frmFallReassign);
}
