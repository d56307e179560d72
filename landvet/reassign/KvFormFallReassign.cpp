#include "KvFormFallReassign.h"

#include "KvDockedLoader.h"
#include "KvFlowStartup.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TKvXMLDoc.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

#include <QRegularExpression>

QPointer<TfrmFallReassign> frmFallReassign;

namespace {

using B = KvButton;
namespace C = KvLandingTaskContract;

const QString kTellerFields[3] = {C::AuthUserNo1, C::AuthUserNo2, C::AuthUserNo3};

QString reasonLine(const TRzMemo *memo)
{
    return memo->toPlainText().simplified();
}

} // namespace

TfrmFallReassign::TfrmFallReassign(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallReassign"));
    setWindowTitle(QStringLiteral("落地改派"));
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display | B::Export | B::Import, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    const KvControlPlacer place(
        pnlData, {.Height = 25, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit});
    edtSerialNo = place.add<TRzEdit>("edtSerialNo", QStringLiteral("支付流水号："), 109, 10, 150);
    dteTradeDate = place.add<TRzDateEdit>("dteTradeDate", QStringLiteral("支付会计日期："), 109, 45, 150);
    edtAuthNum = place.add<TRzEdit>("edtAuthNum", QStringLiteral("审批人数："), 109, 80, 60);
    edtAuthNum->setMaxLength(2);
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "edtAuthUserNo" + QByteArray::number(i + 1);
        edtTellers[i] = place.add<TRzEdit>(name.constData(), QStringLiteral("指定柜员%1：").arg(i + 1), 109,
                                           115 + 35 * i, 150);
        edtTellers[i]->setMaxLength(20);
    }
    mmoReason = place.add<TRzMemo>("mmoReason", QStringLiteral("改派原因："), 109, 220, 420, 60);
    mmoReason->setMaxLength(200);
    for (TRzEdit *edit :
         {edtSerialNo, static_cast<TRzEdit *>(dteTradeDate), edtAuthNum, edtTellers[0], edtTellers[1], edtTellers[2]})
        connect(edit, &TRzEdit::textChanged, this, &TfrmFallReassign::CustomOnChange);
    connect(mmoReason, &TRzMemo::OnChange, this, &TfrmFallReassign::CustomOnChange);
}

TfrmFallReassign::~TfrmFallReassign() = default;

KvStartupTable TfrmFallReassign::StartupTable() const
{
    static const auto table = KvSubmitFlowStartup("FallReassign", "edtSerialNo", "edtAuthNum");
    return table;
}

void TfrmFallReassign::SetFieldsEditable()
{
    // A change keeps the task it names.
    if (FActionKind == KvActionKind::New) {
        edtSerialNo->setReadOnly(false);
        dteTradeDate->setReadOnly(false);
    }
    for (TRzEdit *edit : {edtAuthNum, edtTellers[0], edtTellers[1], edtTellers[2]})
        edit->setReadOnly(false);
    mmoReason->setReadOnly(false);
}

void TfrmFallReassign::CustomOnChange()
{
    FDataChanged = true;
}

bool TfrmFallReassign::CheckData()
{
    if (edtSerialNo->text().trimmed().isEmpty())
        return KvNotice(QStringLiteral("支付流水号不能为空！"), edtSerialNo);
    // "80" is the payment "0000000080": the edit shows the serial that is sent.
    if (!edtSerialNo->isReadOnly())
        edtSerialNo->setText(KvSerialNoOnWire(edtSerialNo->text()));
    if (!dteTradeDate->Date().isValid())
        return KvNotice(QStringLiteral("支付会计日期不能为空！"), dteTradeDate);
    if (reasonLine(mmoReason).isEmpty())
        return KvNotice(QStringLiteral("改派原因不能为空！"), mmoReason);
    return true;
}

void TfrmFallReassign::AppendSubmitFields(TKvXMLDoc &doc)
{
    doc.AppendChildNode(KvSection::Body, C::OldSerialNo, edtSerialNo->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::OldTrAcdt, dteTradeDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::AuthNum, edtAuthNum->text().trimmed());
    for (int i = 0; i < 3; ++i)
        doc.AppendChildNode(KvSection::Body, kTellerFields[i], edtTellers[i]->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::Reason, reasonLine(mmoReason));
}

TRepVariables TfrmFallReassign::VoucherVariables()
{
    return {
        {QStringLiteral("SerialNo"), edtSerialNo->text().trimmed()},
        {QStringLiteral("TradeDate"), dteTradeDate->text()},
        {QStringLiteral("AuthNum"), edtAuthNum->text().trimmed()},
        {QStringLiteral("Tellers"),
         QStringList({edtTellers[0]->text(), edtTellers[1]->text(), edtTellers[2]->text()})
             .filter(QRegularExpression(QStringLiteral("\\S")))
             .join(QStringLiteral("、"))},
        {QStringLiteral("Reason"), reasonLine(mmoReason)},
    };
}

int LoadFallReassign(const TModuleInfo &info, TActionKind kind)
{
    return KvLoadDockedScreen<TfrmFallReassign>(info, kind, frmFallReassign);
}
