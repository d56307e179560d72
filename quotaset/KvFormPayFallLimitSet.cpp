#include "KvFormPayFallLimitSet.h"

#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvLimitContract.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TRzNumericEdit.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TsPanel.h"

#include <QLabel>

QPointer<TfrmPayFallLimitSet> frmPayFallLimitSet;

namespace {
const QString kAmountFormat = QStringLiteral("0.00"); // amounts on the wire: no grouping

using B = KvButton;

// What start-up does for each step of the flow; other kinds do nothing.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true,
     .QueryAtStart = true,
     .Focus = "edtInPayLimit"},
    {.Kind = KvActionKind::Check,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = B::Query | B::Submit | B::Undo | KvButtonGroup::Approve,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = B::Query | B::Submit | B::Undo | KvButtonGroup::Check,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Change,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true,
     .Editable = true,
     .Focus = "edtInPayLimit"},
    {.Kind = KvActionKind::Send,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = B::Query | KvButtonGroup::Approval,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = B::Query | B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::View,
     .HelpKeyword = "PayFallLimitSet",
     .Hidden = B::Query | B::Submit | KvButtonGroup::Approval | B::Abort,
     .ShownOnlyIf = B::Voucher,
     .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true,
     .PrintVoucher = true},
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "PayFallLimitQuery",
     .Hidden = B::Submit | KvButtonGroup::Approval | B::Abort | B::Flow,
     .QueryAtStart = true,
     .Focus = "edtInPayLimit"},
};

} // namespace

TfrmPayFallLimitSet::TfrmPayFallLimitSet(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmPayFallLimitSet"));
    setWindowTitle(QStringLiteral("对外支付落地限额设置"));

    // The toolbar as this form has it; start-up then hides more per action kind.
    SetToolButtonsVisible(B::Add | B::Edit | B::Delete | B::Print | B::Display, false);
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow, true);

    // The limits are read-only until start-up opens them for a change; the required mark shows
    // only where a value can be entered.
    const KvControlPlacer place(pnlData, {.Height = 25, .EnterMovesFocus = true, .ReadOnly = true});
    edtInPayLimit = place.add<TRzNumericEdit>("edtInPayLimit", QStringLiteral("行内落地限额："), 109, 10, 150);
    edtOutPayLimit = place.add<TRzNumericEdit>("edtOutPayLimit", QStringLiteral("行外落地限额："), 109, 45, 150);
    for (TRzNumericEdit *edit : {edtInPayLimit, edtOutPayLimit}) {
        edit->setIntegersOnly(false);
        edit->setMax(9999999999999.99);
        edit->setDisplayFormat(QStringLiteral(",0.00"));
        edit->setMaxLength(16);
        edit->setValidChars(QStringLiteral("0123456789,.+-Ee"));
        edit->setValue(0);
        edit->setRequiredMarker(false);
        connect(edit, &TRzNumericEdit::OnChange, this, &TfrmPayFallLimitSet::CustomOnChange);
    }
    lblInPayLimitNow = CreateInForceLabel("lblInPayLimitNow", 10);
    lblOutPayLimitNow = CreateInForceLabel("lblOutPayLimitNow", 45);

    // The hint strip along the bottom of the data panel, 54 high; the text at 54,18 follows
    // the strip's width and shows the help summary in blue (tag -98).
    const HintStrip strip = AddHintStrip(
        {.TextMargins = QMargins(54, 18, 8, 0), .TextAlignment = Qt::AlignTop, .FixedHeight = true});
    pnlHint = strip.Panel;
    imgHint = strip.Picture;
    lblHint = strip.Text;
    lblHint->setText(QStringLiteral("1."));
    lblHint->setProperty("Tag", -98);
    QPalette blue = lblHint->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblHint->setPalette(blue);
}

TfrmPayFallLimitSet::~TfrmPayFallLimitSet() = default;

QLabel *TfrmPayFallLimitSet::CreateInForceLabel(const char *name, int top)
{
    auto *label = new QLabel(pnlData);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(270, top, 420, 25);
    label->hide();
    return label;
}

QString TfrmPayFallLimitSet::StartupSteps(const KvStartup &setup)
{
    if (setup.Kind == KvActionKind::Check || setup.Kind == KvActionKind::Approve)
        ShowLimitsInForce();
    return QString();
}

void TfrmPayFallLimitSet::ShowLimitsInForce()
{
    // A document of its own: the screen's holds the transaction's step.
    TKvXMLDoc doc;
    TKvStrQuery rows;
    KvExchangeSteps steps;
    steps.TradeCode = TradeCodeOfQuery();
    QString text, cause;
    const int result = KvRunExchange(doc, rows, steps, text, cause);
    const QList<QPair<QLabel *, QPair<TRzNumericEdit *, QString>>> shown = {
        {lblInPayLimitNow, {edtInPayLimit, KvLimitContract::InbankAmt}},
        {lblOutPayLimitNow, {edtOutPayLimit, KvLimitContract::OutbankAmt}},
    };
    for (const auto &[label, source] : shown) {
        // The decision does not depend on it: a failure is said here, not in a box.
        KvDecimal now;
        if (result < 0 || !KvDecimal::parse(doc.GetChildNodeText(KvSection::Body, source.second), &now)) {
            label->setText(
                QStringLiteral("现行限额：无法读取（%1）").arg(result < 0 ? text : QStringLiteral("应答中没有该限额")));
            label->setStyleSheet(QStringLiteral("color: #B00000"));
        } else {
            const bool changes = now != source.first->DecimalValue();
            label->setText(QStringLiteral("现行限额：%1　%2")
                               .arg(KvComponents::formatDecimal(now, source.first->DisplayFormat()),
                                    changes ? QStringLiteral("（本次变更）") : QStringLiteral("（不变）")));
            label->setStyleSheet(changes ? QStringLiteral("color: #A04000; font-weight: bold")
                                         : QStringLiteral("color: #406040"));
        }
        label->show();
    }
}

KvStartupTable TfrmPayFallLimitSet::StartupTable() const
{
    return kStartup;
}

void TfrmPayFallLimitSet::SetFieldsEditable()
{
    for (TRzNumericEdit *edit : {edtInPayLimit, edtOutPayLimit}) {
        edit->setReadOnly(false);
        edit->setRequiredMarker(!edit->isReadOnly());
    }
}

void TfrmPayFallLimitSet::CustomOnChange()
{
    FDataChanged = true;
}

int TfrmPayFallLimitSet::ReadQueryAnswer(QString &, QString &)
{
    // A missing limit or one that is not a number reads as 0.
    edtInPayLimit->setValue(
        KvNumbericTextToFloat(FXMLDoc.GetChildNodeText(KvSection::Body, KvLimitContract::InbankAmt)));
    edtOutPayLimit->setValue(
        KvNumbericTextToFloat(FXMLDoc.GetChildNodeText(KvSection::Body, KvLimitContract::OutbankAmt)));
    return 0;
}

void TfrmPayFallLimitSet::AppendSubmitFields(TKvXMLDoc &doc)
{
    doc.AppendChildNode(KvSection::Body, KvLimitContract::InbankAmt,
                        KvComponents::formatNumber(edtInPayLimit->Value(), kAmountFormat));
    doc.AppendChildNode(KvSection::Body, KvLimitContract::OutbankAmt,
                        KvComponents::formatNumber(edtOutPayLimit->Value(), kAmountFormat));
}

TRepVariables TfrmPayFallLimitSet::VoucherVariables()
{
    // The voucher shows the limits as the edits display them.
    return {
        KvControlVariable(QStringLiteral("InPayLimit"), edtInPayLimit,
                          KvComponents::formatNumber(edtInPayLimit->Value(), edtInPayLimit->DisplayFormat())),
        KvControlVariable(QStringLiteral("OutPayLimit"), edtOutPayLimit,
                          KvComponents::formatNumber(edtOutPayLimit->Value(), edtOutPayLimit->DisplayFormat())),
    };
}

int LoadPayFallLimitSet(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction, a view with the print flag only prints.
    // Limits that cannot be changed in a step show the host's read-only colour.
    return KvLoadDockedScreen<TfrmPayFallLimitSet>(info, kind, frmPayFallLimitSet);
}
