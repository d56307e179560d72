// The rule list: its controls and grid, start-up per action kind, the query conditions as the
// landing dimension shapes them, their lookups and the rule query. Rows, the data file and the
// submission are in KvFormFallAuditingRoleSetListBatch.cpp.
#include "KvFormFallAuditingRoleSetList.h"

#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleScope.h"
#include "KvScreenKit.h"
#include "KvServices.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"
#include "TRzPanel.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

// The list screen while it exists. As a QPointer it reads null again once the form object is
// destroyed. LoadFallAuditingRoleSetList hands it to KvLoadDockedScreen, which fills it.
QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

namespace {
using B = KvButton;

// The key for the grid's stored column layout. StartupSteps copies it into FGridSettingsKey on
// every start-up, and showEvent loads the layout under that key the first time the screen is
// shown.
const QString kGridSettingsKey = QStringLiteral("KvFormFallAuditingRoleSetList");

// What start-up does for maintaining and querying the rules and for each step of a batch's
// flow. The kinds that work on new rules open the conditions (SetFieldsEditable); the own
// steps (StartupSteps) then shape them by the landing dimension, or lock them for the steps
// that only show a stored batch.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true,
     .Focus = "cbbFallType"},
    // The query opens a help topic of its own that names the rule query.
    {.Kind = KvActionKind::Query,
     .HelpKeyword = "FallAuditingRoleQuery",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true,
     .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Change,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true,
     .Editable = true,
     .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Check,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Approve | B::Query,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Check | B::Query,
     .ShownOnlyIf = B::Abort,
     .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Send,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = B::Add | B::Edit | B::Delete | KvButtonGroup::Approval | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Check | KvButtonGroup::Approve | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::View,
     .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Query,
     .ShownOnlyIf = B::Voucher,
     .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true,
     .PrintVoucher = true},
};

// The grid's columns after the row mark, in screen order.
using L = TfrmFallAuditingRoleSetList;
using K = TNxCustomColumn::Kind;
using Shown = KvShown;
namespace R = KvRuleContract::RuleField;
// Used by colStartAmount. That column is a Text column holding a number ReadQueryAnswer has
// already formatted, so it needs the right alignment set here, where a Number column would not.
const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
// Many fields come as a pair of columns. The code column is Shown::Never with width 0 and keeps
// the value the record carries, and the name beside it is the one shown. In the same way the
// hidden colAmount keeps the number, and colStartAmount shows the text ReadQueryAnswer writes for
// it. colFallType carries the same item key that buildConditions gives cbbFallType.
const KvGridColumn<L> kColumns[] = {
    // Beside the mark: a batch on its way that touches the rule, and in the steps of a batch
    // the rule as it is in force now.
    {&L::colWaitSerialNo, "colWaitSerialNo", K::Text, "待审批批次", R::WaitSerialNo, Shown::Yes, 110, nullptr},
    {&L::colInForce, "colInForce", K::Text, "现行规则（审批前）", "IN_FORCE", Shown::Hidden, 380, nullptr},
    {&L::colChange, "colChange", K::Text, "本次变更", "THIS_CHANGE", Shown::Hidden, 380, nullptr},
    {&L::colFallTypeCode, "colFallTypeCode", K::Text, "落地维度代码", R::LandingType, Shown::Never, 0, nullptr},
    {&L::colFallType, "colFallType", K::Text, "落地维度", R::LandingType, Shown::Yes, 100, "2020", nullptr,
     Qt::Alignment(), TNxCustomColumn::FooterType::Count, "记录数："},
    {&L::colOrgCode, "colOrgCode", K::Text, "机构代码", R::OrgCode, Shown::Never, 0, nullptr},
    {&L::colOrgName, "colOrgName", K::Text, "机构", R::OrgName, Shown::Yes, 200, nullptr},
    {&L::colCorpCode, "colCorpCode", K::Text, "企业代码", R::VltCorpNo, Shown::Never, 0, nullptr},
    {&L::colCorpName, "colCorpName", K::Text, "企业", R::CorpCnName, Shown::Yes, 200, nullptr},
    {&L::colTradeCode, "colTradeCode", K::Text, "交易码", R::TrCode, Shown::Yes, 100, nullptr},
    {&L::colTradeName, "colTradeName", K::Text, "交易名称", R::TrName, Shown::Yes, 150, nullptr},
    {&L::colTradeAttribute, "colTradeAttribute", K::Text, "交易属性", R::Attribute, Shown::Never, 0, nullptr},
    {&L::colTransferTypeCode, "colTransferTypeCode", K::Text, "转账类型代码", R::PayType, Shown::Never, 0, nullptr},
    {&L::colTransferTypeName, "colTransferTypeName", K::Text, "转账类型", R::PayType, Shown::Yes, 100, "2021"},
    {&L::colAccNo, "colAccNo", K::Text, "账号", R::Acno, Shown::Yes, 200, nullptr},
    {&L::colCurrCode, "colCurrCode", K::Text, "币种代码", R::CurCode, Shown::Never, 0, nullptr},
    {&L::colCurrName, "colCurrName", K::Text, "币种", R::CurName, Shown::Yes, 120, nullptr},
    {&L::colAccName, "colAccName", K::Text, "户名", R::Acname, Shown::Yes, 200, nullptr},
    {&L::colAmount, "colAmount", K::Number, "起始金额", R::Amt, Shown::Hidden, 120, nullptr, ",0.00", Qt::Alignment(),
     TNxCustomColumn::FooterType::Sum, nullptr, true, "colCurrName"},
    {&L::colStartAmount, "colStartAmount", K::Text, "起始金额(>=)", "START_AMT", Shown::Yes, 200, nullptr, nullptr,
     kRight},
    {&L::colFallOrganCode, "colFallOrganCode", K::Text, "落地机构代码", R::LandingOrgCode, Shown::Never, 0, nullptr},
    {&L::colFallOrganName, "colFallOrganName", K::Text, "落地机构", R::LandingOrgName, Shown::Yes, 200, nullptr},
    {&L::colActionModeCode, "colActionModeCode", K::Text, "操作模式代码", R::AuthMode, Shown::Never, 0, nullptr},
    {&L::colActionModeName, "colActionModeName", K::Text, "操作模式", R::AuthMode, Shown::Yes, 100, "2022"},
    {&L::colActionCount, "colActionCount", K::Text, "操作人数", R::AuthNum, Shown::Yes, 100, nullptr, nullptr,
     Qt::AlignCenter},
    {&L::colUserCode1, "colUserCode1", K::Text, "柜员代码1", R::AuthUserNo1, Shown::Yes, 100, nullptr},
    {&L::colUserName1, "colUserName1", K::Text, "柜员名称1", R::AuthUserName1, Shown::Yes, 150, nullptr},
    {&L::colUserCode2, "colUserCode2", K::Text, "柜员代码2", R::AuthUserNo2, Shown::Yes, 100, nullptr},
    {&L::colUserName2, "colUserName2", K::Text, "柜员名称2", R::AuthUserName2, Shown::Yes, 150, nullptr},
    {&L::colUserCode3, "colUserCode3", K::Text, "柜员代码3", R::AuthUserNo3, Shown::Yes, 100, nullptr},
    {&L::colUserName3, "colUserName3", K::Text, "柜员名称3", R::AuthUserName3, Shown::Yes, 150, nullptr},
    {&L::colSetByCode, "colSetByCode", K::Text, "设置方代码", R::SetBy, Shown::Never, 0, nullptr},
    {&L::colSetByName, "colSetByName", K::Text, "设置方", "SET_BY_NAME", Shown::Yes, 80, nullptr},
};

// The pictures of the row marks, drawn here so the package carries no image files: a green
// plus for an added rule, an orange pencil for a changed one, a red cross for a deleted one.
QIcon markPicture(int mark)
{
    // The picture starts fully transparent, so a mark without a case below yields an empty
    // 16-by-16 icon rather than garbage pixels.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // Antialiasing smooths the circles, the rounded square and the round-capped strokes at this
    // small size.
    p.setRenderHint(QPainter::Antialiasing);
    switch (mark) {
    case KvRowMark::Added:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x9D, 0x3A));
        // The half-pixel inset with a 15-pixel size keeps the antialiased edge inside the 16-pixel
        // picture.
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Two strokes crossing at the centre (8, 8), each from 4 to 12, form the plus.
        p.drawLine(QPointF(8, 4), QPointF(8, 12));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case KvRowMark::Changed:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x8A, 0x12));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        // The pencil is one diagonal stroke from lower left to upper right, with a short base line
        // under its tip on the next line.
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
        p.drawLine(QPointF(3.5, 12.5), QPointF(5.5, 12.5));
        break;
    case KvRowMark::Deleted:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x31, 0x2D));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Two diagonals from (5, 5) to (11, 11) and from (11, 5) to (5, 11) form the cross.
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    // Any other mark value, including the unchanged one, keeps the transparent picture.
    default:
        break;
    }
    return QIcon(picture);
}

// The screen's 16-by-16 image list: the mark's value is the picture's index.
QList<QIcon> markImages()
{
    // The list holds Deleted + 1 entries so that each of the three mark values is a valid index.
    // Every index not filled below stays a null QIcon.
    QList<QIcon> images(KvRowMark::Deleted + 1);
    for (int mark : {KvRowMark::Added, KvRowMark::Changed, KvRowMark::Deleted})
        images[mark] = markPicture(mark);
    return images;
}
} // namespace

// The order matters here. buildConditions creates the controls that the KvRuleScope below is
// handed, so it must run first. buildGrid creates colControlFlag, which the last step hides for
// the query kind. The layout stacks the condition panel, the truncation notice and then the grid.
TfrmFallAuditingRoleSetList::TfrmFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetList"));
    setWindowTitle(QStringLiteral("落地审批规则流程设置"));

    // The toolbar as this form has it; start-up then hides buttons per action kind.
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow | B::Export, true);
    // The impact analysis button is added to the toolbar next to tbnPrint. It is visible only for
    // New, Change, Check, Approve and View, so Query, Send and Undo never show it.
    tbnImpact = AddScreenToolButton(
        "tbnImpact", QStringLiteral("影响分析"), [this] { ExecImpactClick(); }, tbnPrint);
    tbnImpact->setVisible(kind == KvActionKind::New || kind == KvActionKind::Change || kind == KvActionKind::Check
                          || kind == KvActionKind::Approve || kind == KvActionKind::View);

    // Zero margins and zero spacing let the condition panel, the notice and the grid fill pnlData
    // edge to edge.
    auto *layout = new QVBoxLayout(pnlData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildConditions();
    layout->addWidget(pnlCondition);
    buildGrid();
    // Said above the grid when the query answered only part of what matches.
    lblTruncated = new QLabel(pnlData);
    lblTruncated->setObjectName(QStringLiteral("lblTruncated"));
    lblTruncated->setWordWrap(true);
    lblTruncated->setStyleSheet(QStringLiteral("color: #B00000; padding: 4px"));
    lblTruncated->hide();
    layout->addWidget(lblTruncated);
    // The grid gets stretch 1, so it takes all the height left over by the fixed-height condition
    // panel and the notice, which stays hidden unless needed.
    layout->addWidget(grdList, 1);

    // The conditions as a rule's scope: "all" is no condition there.
    FScope = std::make_unique<KvRuleScope>(this, &FXMLDoc, &FStrQuery, KvRuleScope::Use::Conditions,
                                           KvRuleScope::Controls{.Dimensions = cbbFallType,
                                                                 .Organisation = edtOrganName,
                                                                 .Company = edtCorpName,
                                                                 .Trades = edtTradeCode2,
                                                                 .Accounts = edtAccNo2,
                                                                 .Currencies = cbbCurrType,
                                                                 .AccountName = edtAccName,
                                                                 .AccountRows = mmoListData,
                                                                 .AllTrades = cbbTradeCode,
                                                                 .AllAccounts = cbbAccNo},
                                           KvRuleScope::Steps{.TradeChosen = [this] { edtTradeCode2MatchClick(); }});

    // FormCreate: the query kind has no operation column.
    colControlFlag->setAlwaysHide(FActionKind == KvActionKind::Query);
}

// Defined here, where KvRuleScope.h is included, so that std::unique_ptr destroys FScope with a
// complete type.
TfrmFallAuditingRoleSetList::~TfrmFallAuditingRoleSetList() = default;

// The condition panel has three rows of labelled controls at heights 15, 50 and 85, and Enter
// moves focus on through them. The account and the trade each get a free-text edit and a
// code-select list created with the same placement. One of each pair is always hidden, and
// showFreeTextOrList or closeConditions swap them.
void TfrmFallAuditingRoleSetList::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    // The height is fixed at 185, so the grid below takes every change in window height.
    pnlCondition->setFixedHeight(185);
    pnlCondition->setBorderSides(Qt::BottomEdge);
    QWidget *p = pnlCondition;
    const KvControlPlacer place(p, {.Height = 25, .EnterMovesFocus = true});

    cbbFallType = place.add<TRzComboBox>("cbbFallType", QStringLiteral("落地维度："), 80, 15, 170);
    // The dimension list carries an "all" entry with KvRuleContract::AllText besides the codes
    // filled in later.
    cbbFallType->setItemKeyValue(QStringLiteral("2020"));
    cbbFallType->setItemShowAll(true);
    cbbFallType->setItemAllText(KvRuleContract::AllText);
    edtOrganName = place.add<TRzButtonEdit>("edtOrganName", QStringLiteral("机构："), 340, 15, 220);
    edtCorpName = place.add<TRzButtonEdit>("edtCorpName", QStringLiteral("企业："), 640, 15, 270);
    edtCorpName->setMaxLength(70);

    edtAccNo = place.add<TRzEdit>("edtAccNo", QStringLiteral("账号："), 80, 50, 170);
    edtAccNo->setMaxLength(70);
    // The account list takes the same placement arguments as edtAccNo and starts hidden. Its items
    // show code and value split by " - ", in a popup wider than the field.
    edtAccNo2 = place.add<TKvCodeSelect>("edtAccNo2", QStringLiteral("账号："), 80, 50, 170);
    edtAccNo2->setItemSeparator(QStringLiteral(" - "));
    edtAccNo2->setPopupWidth(500);
    edtAccNo2->hide();
    cbbCurrType = place.add<TRzComboBox>("cbbCurrType", QStringLiteral("币种："), 340, 50, 220);
    cbbCurrType->setItemKeyValue(QStringLiteral("2066"));
    cbbCurrType->setItemShowAll(true);
    cbbCurrType->setItemAllText(KvRuleContract::AllText);
    edtAccName = place.add<TRzEdit>("edtAccName", QStringLiteral("户名："), 640, 50, 270);
    edtAccName->setMaxLength(70);

    edtTradeCode = place.add<TRzEdit>("edtTradeCode", QStringLiteral("交易码："), 80, 85, 170);
    // The trade list also overlays its free-text twin. It splits code and value with " | ".
    edtTradeCode2 = place.add<TKvCodeSelect>("edtTradeCode2", QStringLiteral("交易码："), 80, 85, 170);
    edtTradeCode2->setItemSeparator(QStringLiteral(" | "));
    edtTradeCode2->hide();
    edtTradeName = place.add<TRzEdit>("edtTradeName", QStringLiteral("交易名称："), 340, 85, 220);
    edtTradeName->setMaxLength(70);

    // The free-text edits and the code-select lists each get their own set of refused characters.
    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtOrganName), static_cast<TRzEdit *>(edtCorpName), edtAccNo,
                          edtAccName, edtTradeCode, edtTradeName})
        edit->setRefusedChars(KvRefusedChars::Edit);
    for (TKvCodeSelect *edit : {edtAccNo2, edtTradeCode2})
        edit->setRefusedChars(KvRefusedChars::CodeSelect);

    // Hidden holders.
    cbbAccNo = new TRzComboBox(p);
    // cbbAccNo and cbbTradeCode carry the all-items text. FScope receives them as AllAccounts and
    // AllTrades, and ReadQueryAnswer takes the screen's "all" text from cbbAccNo.
    cbbAccNo->setObjectName(QStringLiteral("cbbAccNo"));
    cbbAccNo->setItemAllText(KvRuleContract::AllText);
    cbbTradeCode = new TRzComboBox(p);
    cbbTradeCode->setObjectName(QStringLiteral("cbbTradeCode"));
    cbbTradeCode->setItemAllText(KvRuleContract::AllText);
    edtAmount = new TRzNumericEdit(p);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setDisplayFormat(QStringLiteral("0.00"));
    // mmoListData is handed to FScope as the holder of the account rows.
    mmoListData = new TRzMemo(p);
    mmoListData->setObjectName(QStringLiteral("mmoListData"));
    for (QWidget *holder : {static_cast<QWidget *>(cbbAccNo), static_cast<QWidget *>(cbbTradeCode),
                            static_cast<QWidget *>(edtAmount), static_cast<QWidget *>(mmoListData)})
        holder->hide();

    // The conditions stay locked until start-up opens them for the kinds that query.
    KvFillPubCodeToComboBox(cbbFallType);
    KvFillPubCodeToComboBox(cbbCurrType);
    // Both combo boxes stay read-only until SetFieldsEditable opens them.
    cbbFallType->setReadOnly(true);
    cbbCurrType->setReadOnly(true);
    for (TRzButtonEdit *edit : {edtOrganName, edtCorpName}) {
        edit->setReadOnly(true); // changed only through the find and clear buttons
        edit->setAltBtnEnabled(false);
        edit->setButtonEnabled(false);
    }
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edtAccNo), static_cast<QLineEdit *>(edtAccNo2),
                            static_cast<QLineEdit *>(edtAccName), static_cast<QLineEdit *>(edtTradeCode),
                            static_cast<QLineEdit *>(edtTradeCode2), static_cast<QLineEdit *>(edtTradeName)})
        edit->setReadOnly(true);
    // The organisation and the company start as their "all" text. The clear buttons put this text
    // back, together with an empty code, so an unchosen party sends an empty code in
    // AppendQueryFields.
    edtOrganName->setText(KvRuleScope::allOf(edtOrganName));
    edtCorpName->setText(KvRuleScope::allOf(edtCorpName));

    // Each handler re-checks conditionsOpen where it matters. Wiring them up in every kind is
    // therefore harmless for the kinds that only show a stored batch.
    connect(cbbFallType, &TRzComboBox::OnChange, this, &L::cbbFallTypeChange);
    connect(edtOrganName, &TRzButtonEdit::OnAltBtnClick, this, &L::edtOrganNameAltBtnClick);
    connect(edtOrganName, &TRzButtonEdit::OnButtonClick, this, &L::edtOrganNameButtonClick);
    connect(edtCorpName, &TRzButtonEdit::OnAltBtnClick, this, &L::edtCorpNameAltBtnClick);
    connect(edtCorpName, &TRzButtonEdit::OnButtonClick, this, &L::edtCorpNameButtonClick);
    connect(edtTradeCode2, &TKvCodeSelect::OnMatchClick, this, &L::edtTradeCode2MatchClick);
    connect(edtTradeCode2, &TKvCodeSelect::OnExit, this, &L::edtTradeCode2Exit);
    connect(edtAccNo2, &TKvCodeSelect::OnMatchClick, this, &L::edtAccNo2MatchClick);
    connect(edtAccNo2, &TKvCodeSelect::OnExit, this, &L::edtAccNo2Exit);
    connect(cbbCurrType, &TRzComboBox::OnChange, this, &L::cbbCurrTypeChange);
}

void TfrmFallAuditingRoleSetList::buildGrid()
{
    grdList = new TNextGrid(pnlData);
    grdList->setObjectName(QStringLiteral("grdList"));
    // The operation column comes first. Its default value is the Unchanged mark's number, which
    // indexes markImages, so a new row shows that mark's picture, an empty one.
    colControlFlag = grdList->AddColumn<TNxImageColumn>(QStringLiteral("colControlFlag"));
    colControlFlag->setHeader(QStringLiteral("操作"));
    colControlFlag->setWidth(60);
    colControlFlag->setDefaultValue(QString::number(KvRowMark::Unchanged));
    colControlFlag->setAlignment(Qt::AlignCenter);
    colControlFlag->setImages(markImages());
    // The table's columns are added after the mark column, which is why kColumns lists them "after
    // the row mark".
    KvAddGridColumns(grdList, this, kColumns);
    // A double-click on a row acts as the edit button, and grdListDblClick limits this to New and
    // Change.
    connect(grdList, &TNextGrid::OnDblClick, this, &L::grdListDblClick);
}

KvStartupTable TfrmFallAuditingRoleSetList::StartupTable() const
{
    // The base class looks up the entry whose Kind matches FActionKind in this table.
    return kStartup;
}

// The dynamic property guards the column-layout load, so it runs only on the first show. Later
// shows, after hiding a docked screen for instance, keep the user's current layout.
void TfrmFallAuditingRoleSetList::showEvent(QShowEvent *event)
{
    TfrmDockTradeModuleBase::showEvent(event);
    // FormShow: the column layout stored for the grid, once start-up has named its key.
    if (!property("kvColumnsApplied").toBool()) {
        setProperty("kvColumnsApplied", true);
        KvLoadGridColumnDefaultSet(FGridSettingsKey, grdList->objectName(), grdList);
    }
}

// The conditions can be used only where new rules are maintained or queried. For Check, Approve,
// Send, Undo and View the screen shows a stored batch, and the condition handlers below return
// early.
bool TfrmFallAuditingRoleSetList::conditionsOpen() const
{
    return FActionKind == KvActionKind::New || FActionKind == KvActionKind::Query
        || FActionKind == KvActionKind::Change;
}

// Turns the stored setter code into the grid's text. A company-set rule reads "企业" for a platform
// user and "本企业" otherwise. Any other code gives an empty text.
QString TfrmFallAuditingRoleSetList::setByText(const QString &setBy) const
{
    if (setBy == KvRuleContract::SetByBank)
        return QStringLiteral("银行");
    if (setBy == KvRuleContract::SetByCompany)
        return FScope->platformUser() ? QStringLiteral("企业") : QStringLiteral("本企业");
    return {};
}

// ---- start-up ---------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetList::SetFieldsEditable()
{
    // The conditions open for querying and for maintaining rules.
    cbbFallType->setReadOnly(false);
    // Anyone may pick or clear the organisation, but only a platform user may pick or clear the
    // company.
    edtOrganName->setAltBtnEnabled(true);
    edtOrganName->setButtonEnabled(true);
    const bool platform = FScope->platformUser();
    edtCorpName->setAltBtnEnabled(platform);
    edtCorpName->setButtonEnabled(platform);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edtAccNo), static_cast<QLineEdit *>(edtAccNo2),
                            static_cast<QLineEdit *>(edtAccName), static_cast<QLineEdit *>(edtTradeCode),
                            static_cast<QLineEdit *>(edtTradeCode2), static_cast<QLineEdit *>(edtTradeName)})
        edit->setReadOnly(false);
    cbbCurrType->setReadOnly(false);
    // The two lists react to typing once they are open.
    edtAccNo2->setReactOnChange(true);
    edtTradeCode2->setReactOnChange(true);
}

// This runs during start-up, before the first show, so FGridSettingsKey is set before showEvent
// loads the layout. New and Query clear FQueryFlag. For New this means CheckCondition1 refuses
// until a query has run. Change restores its screen data and sets the flag itself, since its rows
// are already there.
QString TfrmFallAuditingRoleSetList::StartupSteps(const KvStartup &setup)
{
    FGridSettingsKey = kGridSettingsKey;
    switch (setup.Kind) {
    case KvActionKind::New:
    case KvActionKind::Query:
        FScope->offerDimensions();
        cbbFallTypeChange();
        // The dimension is marked as required only while it can be changed.
        cbbFallType->setRequiredMarker(!cbbFallType->ReadOnly());
        KvFocusIfCan(cbbFallType);
        FQueryFlag.clear();
        break;
    case KvActionKind::Change:
        FQueryFlag = QStringLiteral("1");
        cbbFallTypeChange();
        cbbFallType->setRequiredMarker(!cbbFallType->ReadOnly());
        KvFocusIfCan(cbbFallType);
        break;
    default:
        // Every kind that shows a stored batch locks the conditions and shows the pair member that
        // the stored dimension calls for.
        closeConditions();
        // A stored batch's rows were listed before it was submitted: who else was waiting then
        // says nothing now.
        colWaitSerialNo->setVisible(false);
        // The steps of a batch show each rule as it is in force beside what the batch makes it.
        if (setup.Kind == KvActionKind::Check || setup.Kind == KvActionKind::Approve
            || setup.Kind == KvActionKind::View)
            ShowRulesInForce();
        break;
    }
    return QString();
}

// Unlike cbbFallTypeChange, this only switches the visibility of each pair by the dimension
// already on screen. It clears nothing, so the restored texts stay as submitted.
void TfrmFallAuditingRoleSetList::closeConditions()
{
    // A stored batch is shown as it was submitted; its conditions only show which lists held
    // the chosen trade and account.
    for (TRzButtonEdit *edit : {edtOrganName, edtCorpName}) {
        edit->setAltBtnEnabled(false);
        edit->setButtonEnabled(false);
    }
    // The dimension is read from the restored combo value, not from FScope.
    const KvRuleScope::Dimension dimension = KvRuleContract::dimensionOf(cbbFallType->Value());
    const bool tradeList = KvRuleScope::listsTrades(dimension);
    const bool accountList = KvRuleScope::listsAccounts(dimension);
    edtTradeCode2->setVisible(tradeList);
    edtTradeCode->setVisible(!tradeList);
    edtAccNo2->setVisible(accountList);
    edtAccNo->setVisible(!accountList);
}

// ---- dimension rules ------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetList::showFreeTextOrList(QLineEdit *freeText, TKvCodeSelect *list, bool useList, bool open)
{
    // The free text is hidden when the list is used. It is read-only whenever the list is used or
    // the conditions are closed, and it is always cleared. For example, with no dimension chosen,
    // open is true and useList is false, so the free text shows empty and editable. In the account
    // dimension the account list shows, and its free text is hidden, locked and empty.
    freeText->setVisible(!useList);
    freeText->setReadOnly(useList || !open);
    freeText->clear();
    list->setVisible(useList);
}

// Accounts are handled before trades. If loadAccounts fails, the trade pair, the trade name and
// the company marker keep their previous state, and only the read-only colours are refreshed.
void TfrmFallAuditingRoleSetList::cbbFallTypeChange()
{
    if (!conditionsOpen())
        return;
    // The company marker is cleared first and set again on the next steps only after the accounts
    // have loaded. It ends up true only in a dimension that lists accounts.
    edtCorpName->setRequiredMarker(false);
    FScope->setParties();
    // Each of account and trade has a free-text edit and a list: the list where the dimension
    // takes the field from the company's, else the free text, open to typing where no dimension
    // is chosen and locked and empty where the dimension fixes the field.
    const KvRuleScope::Dimension dimension = FScope->dimension();
    const bool open = dimension == KvRuleScope::Dimension::None;
    const bool accountList = KvRuleScope::listsAccounts(dimension);
    const bool tradeList = KvRuleScope::listsTrades(dimension);
    showFreeTextOrList(edtAccNo, edtAccNo2, accountList, open);
    bool accountsLoaded = true;
    if (accountList) {
        // The currencies follow the account chosen; the name follows both.
        accountsLoaded = FScope->loadAccounts();
        if (accountsLoaded) {
            cbbCurrType->setReadOnly(false);
            edtAccName->setReadOnly(true);
        }
    } else {
        // Without an account list, the currency is refilled from the public codes and reset to the
        // empty value. It stays editable only when no dimension is chosen, and the account name
        // follows the same rule and is cleared.
        cbbCurrType->setReadOnly(!open);
        KvFillPubCodeToComboBox(cbbCurrType);
        cbbCurrType->selectByValue(QString());
        edtAccName->setReadOnly(!open);
        edtAccName->clear();
    }
    if (accountsLoaded) {
        showFreeTextOrList(edtTradeCode, edtTradeCode2, tradeList, open);
        // The trade name is typed only in the free-text case with no dimension. With a trade list
        // it follows the chosen trade, through edtTradeCode2MatchClick.
        edtTradeName->setReadOnly(tradeList || !open);
        if (tradeList)
            FScope->loadTrades();
        else
            edtTradeName->clear();
        edtCorpName->setRequiredMarker(accountList);
    }
    // The read-only colours are repainted only once the screen is visible.
    if (isVisible())
        KvRefreshFormControlReadOnly(this, gKvSysParam.ReadOnlyColor);
}

// ---- condition lookups ------------------------------------------------------------------------------

int TfrmFallAuditingRoleSetList::QueryTradeCode(QString &ErrorText, QString &ErrorCause)
{
    // Both lookups are FScope's, so the list and the edit dialog fill their trade and account
    // lists the same way.
    return FScope->queryTrades(ErrorText, ErrorCause);
}

int TfrmFallAuditingRoleSetList::QueryAccount(QString &ErrorText, QString &ErrorCause)
{
    return FScope->queryAccounts(ErrorText, ErrorCause);
}

void TfrmFallAuditingRoleSetList::edtOrganNameAltBtnClick()
{
    // The pick's result is not used. The list has no chain below the organisation, unlike the edit
    // dialog.
    FScope->pickOrganisation();
}

void TfrmFallAuditingRoleSetList::edtOrganNameButtonClick()
{
    // The clear button gives back the "all" condition: an empty code and the "all" text.
    edtOrganName->setCode(QString());
    edtOrganName->setText(KvRuleScope::allOf(edtOrganName));
}

void TfrmFallAuditingRoleSetList::edtCorpNameAltBtnClick()
{
    // Nothing more happens when the pick is cancelled or when the conditions are closed.
    if (!FScope->pickCompany() || !conditionsOpen())
        return;
    companyChanged();
}

void TfrmFallAuditingRoleSetList::edtCorpNameButtonClick()
{
    // Clearing the company also clears the organisation, then reloads the chain as a new company
    // choice does.
    edtOrganName->setCode(QString());
    edtOrganName->setText(KvRuleScope::allOf(edtOrganName));
    edtCorpName->setCode(QString());
    edtCorpName->setText(KvRuleScope::allOf(edtCorpName));
    if (!conditionsOpen())
        return;
    companyChanged();
}

void TfrmFallAuditingRoleSetList::companyChanged()
{
    // A trade typed for the company before is not one of the new company's.
    edtTradeCode->clear();
    // FScope reloads the company's lists for the new choice.
    FScope->companyChosen();
}

void TfrmFallAuditingRoleSetList::edtTradeCode2MatchClick()
{
    if (!conditionsOpen())
        return;
    // The trade name mirrors the value of the chosen list item. With no item chosen it takes
    // whatever GetValue gives.
    edtTradeName->setText(edtTradeCode2->GetValue());
}

void TfrmFallAuditingRoleSetList::edtTradeCode2Exit()
{
    // Leaving the list does the same as choosing from it, so the name always matches what is left
    // in the field.
    edtTradeCode2MatchClick();
}

void TfrmFallAuditingRoleSetList::edtAccNo2MatchClick()
{
    if (conditionsOpen())
        FScope->accountChosen();
}

void TfrmFallAuditingRoleSetList::edtAccNo2Exit()
{
    if (conditionsOpen())
        FScope->accountLeft();
}

void TfrmFallAuditingRoleSetList::cbbCurrTypeChange()
{
    if (conditionsOpen())
        FScope->currencyChosen();
}

void TfrmFallAuditingRoleSetList::grdListDblClick()
{
    // Requires at least one row, a selected row and a kind that maintains rules. The edit button's
    // own handler then does the work.
    if (grdList->RowCount() > 0 && grdList->SelectedRow() >= 0
        && (FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change))
        tbnEdit->click();
}

// ---- query ------------------------------------------------------------------------------------------

bool TfrmFallAuditingRoleSetList::CheckCondition()
{
    // Leaving the code-select edits first runs their exit handlers.
    KvFocusIfCan(edtTradeName);
    // "%s" takes the control's caption, so each message names the field that needs a choice.
    const QString choose = QStringLiteral("请先选择%s");
    // The dimension must be chosen whenever its combo is shown.
    if (KvIsShown(cbbFallType) && cbbFallType->ItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(cbbFallType)}), cbbFallType);
    // The account dimension needs a company. The check reads the shown text, which the clear
    // button sets back to the "all" text.
    if (FScope->dimension() == KvRuleScope::Dimension::Account && edtCorpName->text().trimmed().isEmpty())
        return KvNotice(KvFormat(QStringLiteral("%s不能为空"), {KvGetControlCaption(edtCorpName)}), edtCorpName);
    // Text typed into a shown list must match one of its items. An empty list field means "all"
    // and passes.
    if (KvIsShown(edtAccNo2) && !edtAccNo2->text().isEmpty() && edtAccNo2->GetItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(edtAccNo2)}), edtAccNo2);
    if (KvIsShown(edtTradeCode2) && !edtTradeCode2->text().isEmpty() && edtTradeCode2->GetItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(edtTradeCode2)}), edtTradeCode2);
    return true;
}

bool TfrmFallAuditingRoleSetList::CheckCondition1()
{
    // New and Change may only work on rows a query has produced. ReadQueryAnswer sets FQueryFlag
    // to "1", and so does Change's start-up.
    if ((FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change) && FQueryFlag != QLatin1String("1")) {
        KvMessageInformation(QStringLiteral("请先进行查询！"), 0, false);
        return false;
    }
    return true;
}

void TfrmFallAuditingRoleSetList::AppendQueryFields(TKvXMLDoc &doc)
{
    // No currency chosen sends an empty code. The "all" condition is sent in its stored form.
    QString currency;
    if (cbbCurrType->ItemIndex() >= 0) {
        currency = cbbCurrType->Value();
        if (currency == KvRuleContract::AllCurrencyCondition)
            currency = KvRuleContract::StoredAllCurrency;
    }
    // Whichever member of each pair is shown supplies the account and the trade.
    const QLineEdit *account = KvIsShown(edtAccNo2) ? static_cast<QLineEdit *>(edtAccNo2) : edtAccNo;
    const QLineEdit *trade = KvIsShown(edtTradeCode2) ? static_cast<QLineEdit *>(edtTradeCode2) : edtTradeCode;
    doc.AppendChildNode(KvSection::Body, R::LandingType, cbbFallType->Value());
    // Organisation and company send their codes, not their shown texts.
    doc.AppendChildNode(KvSection::Body, R::OrgCode, edtOrganName->Code().trimmed());
    doc.AppendChildNode(KvSection::Body, R::VltCorpNo, edtCorpName->Code().trimmed());
    doc.AppendChildNode(KvSection::Body, R::Acno, account->text().trimmed());
    doc.AppendChildNode(KvSection::Body, R::CurCode, currency);
    doc.AppendChildNode(KvSection::Body, R::Acname, edtAccName->text().trimmed());
    doc.AppendChildNode(KvSection::Body, R::TrCode, trade->text().trimmed());
    doc.AppendChildNode(KvSection::Body, R::TrName, edtTradeName->text().trimmed());
}

int TfrmFallAuditingRoleSetList::ReadQueryAnswer(QString &text, QString &cause)
{
    // The server's placeholders become the screen's texts; the start amount shows only where
    // the rule's trade has one.
    const QString all = cbbAccNo->ItemAllText();
    auto field = [this](const char *name, int row) { return FStrQuery.GetFieldValue(QLatin1String(name), row); };
    auto update = [this](const char *name, int row, const QString &value) {
        FStrQuery.UpdateFieldValue(QLatin1String(name), row, value);
    };
    // A field counts as "all" when it is empty or holds the stored placeholder.
    auto isAll = [](const QString &value, const QString &stored) { return value.isEmpty() || value == stored; };
    // The answer's rows are numbered from 1 up to RecordCount inclusive.
    for (int row = 1; row <= FStrQuery.RecordCount(); ++row) {
        if (isAll(field(R::VltCorpNo, row), KvRuleContract::StoredAll))
            update(R::CorpCnName, row, KvRuleContract::AllCompaniesText);
        if (isAll(field(R::TrCode, row), KvRuleContract::StoredAll)) {
            update(R::TrCode, row, all);
            update(R::TrName, row, all);
        }
        if (isAll(field(R::Acno, row), KvRuleContract::StoredAll))
            update(R::Acno, row, all);
        const QString currency = field(R::CurCode, row);
        if (isAll(currency, KvRuleContract::StoredAllCurrency)) {
            update(R::CurCode, row, all);
            update(R::CurName, row, all);
        } else {
            // A specific currency gets its name from the public code table.
            update(R::CurName, row, KvGetPubCodeText(QStringLiteral("12"), currency));
        }
        if (isAll(field(R::Acname, row), KvRuleContract::StoredAll))
            update(R::Acname, row, all);
        update("set_by_name", row, setByText(field(R::SetBy, row)));
        // The attribute is padded with '0' to 16 characters, so position 9 always exists. An empty
        // attribute becomes sixteen zeros, and its start amount is shown. "0000000001" has '1' at
        // position 9, so that rule's start amount text is left empty.
        const QString attribute = field(R::Attribute, row).leftJustified(16, QLatin1Char('0'));
        // The amount is formatted with colAmount's mask, so both amount columns share one format.
        const double amount = KvNumbericTextToFloat(field(R::Amt, row));
        update("start_amt", row,
               attribute.at(9) == QLatin1Char('0') ? KvComponents::formatNumber(amount, colAmount->FormatMask())
                                                   : QString());
    }
    // The grid is filled only after every row has been rewritten in FStrQuery. If filling fails,
    // -1 is returned and FQueryFlag keeps its previous value.
    if (KvFillGridFromAnswer(FStrQuery, grdList, text, cause) < 0)
        return -1;
    FQueryFlag = QStringLiteral("1");
    // A cut answer is said where the rows are, with how to narrow it.
    const bool cut = FXMLDoc.GetChildNodeText(KvSection::Body, KvRuleContract::Truncated) == QLatin1String("1");
    lblTruncated->setText(cut ? QStringLiteral("符合条件的规则共%1条，只列出前%2条；查重、打印和导出也只含列出的规则。"
                                               "请增加查询条件（如机构、企业、交易码）缩小范围。")
                                    .arg(FXMLDoc.GetChildNodeText(KvSection::Body, KvRuleContract::TotalCnt))
                                    .arg(grdList->RowCount())
                              : QString());
    lblTruncated->setVisible(cut);
    return 0;
}

void TfrmFallAuditingRoleSetList::ExecQueryClick()
{
    // The host's own query operation, then the query flow; a query replaces the grid and with
    // it every change not yet submitted, so it asks first, as closing does (No the default).
    TfrmDockModuleBase::ExecQueryClick();
    // Only New and Change can hold unsubmitted changes. Any answer other than Yes leaves the grid
    // as it is.
    if (FDataChanged && (FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change)
        && KvMessageQuestion(QStringLiteral("数据已经改变，重新查询将放弃尚未提交的修改，是否继续查询？"), 256, 3)
            != KV_ID_YES)
        return;
    // FDataChanged is cleared only when the query flow succeeds, so a failed query keeps the
    // changes marked as unsubmitted.
    if (QueryButtonFlow())
        FDataChanged = false;
}

// KvLoadDockedScreen creates the screen for the kind and keeps it in frmFallAuditingRoleSetList.
int LoadFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction; views may only print; read-only edits are
    // painted as such once shown.
    return KvLoadDockedScreen<TfrmFallAuditingRoleSetList>(info, kind, frmFallAuditingRoleSetList);
}
