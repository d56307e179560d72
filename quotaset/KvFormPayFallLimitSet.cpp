#include "KvFormPayFallLimitSet.h"

#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvPublic.h"
#include "TRzNumericEdit.h"
#include "TsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmPayFallLimitSet> frmPayFallLimitSet;

namespace {
const QString kBody = QStringLiteral("body");
const QString kAmountFormat = QStringLiteral("0.00");   // amounts on the wire: no grouping

// Toolbar buttons named by the start-up table.
enum TToolButtons : unsigned {
    bQuery = 1u << 0,
    bSubmit = 1u << 1,
    bUndo = 1u << 2,
    bCheck = 1u << 3,
    bUnCheck = 1u << 4,
    bAuditing = 1u << 5,
    bUnAuditing = 1u << 6,
    bAbort = 1u << 7,
    bFlow = 1u << 8,
};

constexpr struct
{
    unsigned Flag;
    QToolButton *TfrmModuleBase::*Button;
} kToolButtons[] = {
    {bQuery, &TfrmModuleBase::tbnQuery},       {bSubmit, &TfrmModuleBase::tbnSubmit},
    {bUndo, &TfrmModuleBase::tbnUndo},         {bCheck, &TfrmModuleBase::tbnCheck},
    {bUnCheck, &TfrmModuleBase::tbnUnCheck},   {bAuditing, &TfrmModuleBase::tbnAuditing},
    {bUnAuditing, &TfrmModuleBase::tbnUnAuditing}, {bAbort, &TfrmModuleBase::tbnAbort},
    {bFlow, &TfrmModuleBase::tbnFlow},
};

// What start-up does for each action kind; kinds not listed do nothing.
struct TKindSetup
{
    TActionKind Kind;
    const char *HelpKeyword;
    unsigned Hidden;          // buttons hidden
    bool AbortBySwitch;       // abort offered only when the host's abort switch is 1
    bool VoucherByStat;       // voucher offered only for a complete, voucher-printing print run
    bool LoadFormData;        // the transaction's saved screen data is shown
    bool Editable;            // the limits may be changed
    bool Query;               // the limits in force are queried
    bool Focus;               // the in-bank limit takes the focus
    bool PrintVoucher;        // with the print flag set, the voucher is printed at once
};

constexpr unsigned kCheckButtons = bCheck | bUnCheck;
constexpr unsigned kApproveButtons = bAuditing | bUnAuditing;

constexpr TKindSetup kKindSetups[] = {
    {1, "PayFallLimitSet", bUndo | kCheckButtons | kApproveButtons | bAbort | bFlow,
     false, false, false, true, true, true, false},
    {6, "PayFallLimitSet", bQuery | bSubmit | bUndo | kApproveButtons,
     true, false, true, false, false, false, false},
    {7, "PayFallLimitSet", bQuery | bSubmit | bUndo | kCheckButtons,
     true, false, true, false, false, false, false},
    {10, "PayFallLimitSet", bUndo | kCheckButtons | kApproveButtons,
     false, false, true, true, false, true, false},
    {11, "PayFallLimitSet", bQuery | bUndo | kCheckButtons | kApproveButtons,
     false, false, true, false, false, false, false},
    {12, "PayFallLimitSet", bQuery | bSubmit | kCheckButtons | kApproveButtons,
     false, false, true, false, false, false, false},
    {5, "PayFallLimitSet", bQuery | bSubmit | bUndo | kCheckButtons | kApproveButtons | bAbort,
     false, true, true, false, false, false, true},
    {9, "PayFallLimitQuery", bSubmit | bUndo | kCheckButtons | kApproveButtons | bAbort | bFlow,
     false, false, false, false, true, true, false},
};

const TKindSetup *FindKindSetup(TActionKind kind)
{
    for (const TKindSetup &setup : kKindSetups) {
        if (setup.Kind == kind)
            return &setup;
    }
    return nullptr;
}

// The hint strip's picture: an information mark, drawn here so the package carries no image
// files of its own.
QPixmap HintPicture()
{
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2D, 0x7D, 0xD2));
    painter.drawEllipse(QRectF(1, 1, 22, 22));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(10.5, 5, 3, 3));
    painter.drawRoundedRect(QRectF(10.5, 10, 3, 9), 1, 1);
    return picture;
}

// Clears the change mark when start-up ends, however it ends: filling the screen is not a
// change of the user's.
struct TClearDataChanged
{
    bool &Flag;
    ~TClearDataChanged() { Flag = false; }
};
} // namespace

TfrmPayFallLimitSet::TfrmPayFallLimitSet(const TModuleInfo &info, TActionKind kind,
                                         QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmPayFallLimitSet"));
    setWindowTitle(QStringLiteral("对外支付落地限额设置"));

    // The toolbar as this form has it; start-up then hides more per action kind.
    tbnAdd->hide();
    tbnEdit->hide();
    tbnDelete->hide();
    tbnPrint->hide();
    tbnDisplay->hide();
    tbnUndo->show();
    tbnAbort->show();
    tbnFlow->show();

    edtInPayLimit = CreateLimitEdit("edtInPayLimit", QStringLiteral("行内落地限额："), 10);
    edtOutPayLimit = CreateLimitEdit("edtOutPayLimit", QStringLiteral("行外落地限额："), 45);

    // The hint strip along the bottom of the data panel.
    auto *dataLayout = new QVBoxLayout(pnlData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    dataLayout->addStretch(1);
    pnlHint = new TsPanel(pnlData);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setSkinSection(QStringLiteral("PANEL_FRAME_T"));
    pnlHint->setFrameShape(QFrame::NoFrame);
    pnlHint->setFixedHeight(54);
    dataLayout->addWidget(pnlHint);

    imgHint = new QLabel(pnlHint);
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->setGeometry(20, 15, 24, 24);
    imgHint->setAttribute(Qt::WA_TranslucentBackground);
    imgHint->setPixmap(HintPicture());

    // Anchored left, top and right: the strip's margins keep it at 54,18 and let it follow
    // the width.
    auto *hintLayout = new QHBoxLayout(pnlHint);
    hintLayout->setContentsMargins(54, 18, 8, 0);
    lblHint = new QLabel(QStringLiteral("1."), pnlHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setProperty("Tag", -98);
    QPalette blue = lblHint->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblHint->setPalette(blue);
    hintLayout->addWidget(lblHint, 1, Qt::AlignTop);
}

TfrmPayFallLimitSet::~TfrmPayFallLimitSet() = default;

TRzNumericEdit *TfrmPayFallLimitSet::CreateLimitEdit(const char *name, const QString &caption,
                                                     int top)
{
    auto *edit = new TRzNumericEdit(pnlData);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(109, top, 150, 25);
    edit->setBoundLabelCaption(caption);
    edit->setIntegersOnly(false);
    edit->setMax(9999999999999.99);
    edit->setDisplayFormat(QStringLiteral(",0.00"));
    edit->setMaxLength(16);
    edit->setValidChars(QStringLiteral("0123456789,.+-Ee"));
    edit->setEnterMovesFocus(true);
    edit->setValue(0);
    // Read-only until start-up opens the limits for a change; the required mark shows only
    // where a value can be entered.
    edit->setReadOnly(true);
    edit->setRequiredMarker(false);
    connect(edit, &TRzNumericEdit::OnChange, this, &TfrmPayFallLimitSet::CustomOnChange);
    return edit;
}

void TfrmPayFallLimitSet::SetLimitsEditable()
{
    for (TRzNumericEdit *edit : {edtInPayLimit, edtOutPayLimit}) {
        edit->setReadOnly(false);
        edit->setRequiredMarker(!edit->isReadOnly());
    }
}

QString TfrmPayFallLimitSet::Init()
{
    TClearDataChanged clear{FDataChanged};
    QString error = TfrmDockModuleBase::Init();
    const TKindSetup *setup = FindKindSetup(FActionKind);
    if (error.isEmpty() && setup) {
        SetHelpKeyword(QLatin1String(setup->HelpKeyword));
        for (const auto &button : kToolButtons) {
            if (setup->Hidden & button.Flag)
                (this->*button.Button)->hide();
        }
        if (setup->AbortBySwitch)
            tbnAbort->setVisible(gKvSysParam.AbortSwitch == 1);
        if (setup->VoucherByStat)
            tbnVoucher->setVisible(FTradeSerialInfo.Stat == QLatin1String("9")
                                   && KvIsNeedPrintVoucher(FModuleInfo.FuncCode)
                                   && !FTradeSerialInfo.PrintFlag.isEmpty());
        if (!setup->LoadFormData
            || KvLoadFormDataFromXML(this, FTradeSerialInfo.ReqNo, error, QString(), true, false) >= 0) {
            if (setup->Editable)
                SetLimitsEditable();
            if (setup->Query)
                ExecQueryClick();
            if (setup->Focus && edtInPayLimit->isVisible() && edtInPayLimit->isEnabled())
                edtInPayLimit->setFocus();
            if (setup->PrintVoucher && !FTradeSerialInfo.PrintFlag.isEmpty())
                ExecVoucherClick();
        }
    }
    if (!error.isEmpty()) {
        FInitError = error;
        // In a print-only run the loader reports the error under its own heading.
        const bool printOnly = FActionKind == 5 && !FTradeSerialInfo.PrintFlag.isEmpty();
        if (!printOnly)
            StartErrorTimer();
    }
    return error;
}

void TfrmPayFallLimitSet::ExecQueryClick()
{
    TfrmDockModuleBase::ExecQueryClick();
    QueryButtonFlow();
}

void TfrmPayFallLimitSet::ExecSubmitClick()
{
    TfrmDockModuleBase::ExecSubmitClick();
    // Kind 1 stays open for the next change; every flow step closes the screen.
    SubmitButtonFlow();
}

void TfrmPayFallLimitSet::ExecVoucherClick()
{
    TfrmDockModuleBase::ExecVoucherClick();
    VoucherFlow();
}

void TfrmPayFallLimitSet::FormCloseQuery(bool &canClose)
{
    CloseCheckFlow(canClose);
}

void TfrmPayFallLimitSet::CustomOnChange()
{
    FDataChanged = true;
}

int TfrmPayFallLimitSet::ReadQueryAnswer(QString &, QString &)
{
    // A missing limit or one that is not a number reads as 0.
    edtInPayLimit->setValue(
        KvNumbericTextToFloat(FXMLDoc.GetChildNodeText(kBody, QStringLiteral("inbank_amt"))));
    edtOutPayLimit->setValue(
        KvNumbericTextToFloat(FXMLDoc.GetChildNodeText(kBody, QStringLiteral("outbank_amt"))));
    return 0;
}

void TfrmPayFallLimitSet::AppendSubmitFields(TKvXMLDoc &doc)
{
    doc.AppendChildNode(kBody, QStringLiteral("inbank_amt"),
                        KvComponents::formatNumber(edtInPayLimit->Value(), kAmountFormat));
    doc.AppendChildNode(kBody, QStringLiteral("outbank_amt"),
                        KvComponents::formatNumber(edtOutPayLimit->Value(), kAmountFormat));
}

TRepVariables TfrmPayFallLimitSet::VoucherVariables()
{
    // The voucher shows the limits as the edits display them.
    return {
        {QStringLiteral("InPayLimit"),
         KvComponents::formatNumber(edtInPayLimit->Value(), edtInPayLimit->DisplayFormat())},
        {QStringLiteral("OutPayLimit"),
         KvComponents::formatNumber(edtOutPayLimit->Value(), edtOutPayLimit->DisplayFormat())},
    };
}

int LoadPayFallLimitSet(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction, a view with the print flag only prints.
    // The limit screen paints no read-only colours of its own.
    KvDockedLoaderOptions options;
    options.RefreshReadOnly = false;
    return KvLoadDockedScreen<TfrmPayFallLimitSet>(info, kind, frmPayFallLimitSet, options);
}
