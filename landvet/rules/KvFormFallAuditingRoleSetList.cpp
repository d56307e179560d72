// The rule list: its controls and grid, start-up per action kind, the query conditions as the
// landing dimension shapes them, their lookups and the rule query. Rows, the data file and the
// submission are in KvFormFallAuditingRoleSetListBatch.cpp.
#include "KvFormFallAuditingRoleSetList.h"

#include "KvComponents.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvPublic.h"
#include "KvRuleCommon.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"
#include "TRzPanel.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

namespace {
using B = KvButton;

const QString kBody = QStringLiteral("body");
const QString kGridSettingsKey = QStringLiteral("KvFormFallAuditingRoleSetList");

// What start-up does for maintaining and querying the rules and for each step of a batch's
// flow. The kinds that work on new rules open the conditions (SetFieldsEditable); the own
// steps (StartupSteps) then shape them by the landing dimension, or lock them for the steps
// that only show a stored batch.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true, .Focus = "cbbFallType"},
    // The query opens a help topic of its own that names the rule query.
    {.Kind = KvActionKind::Query, .HelpKeyword = "FallAuditingRoleQuery",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Flow,
     .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Change, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Approval,
     .RestoreScreenData = true, .Editable = true, .Focus = "cbbFallType"},
    {.Kind = KvActionKind::Check, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Approve | B::Query,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Approve, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | B::Undo | KvButtonGroup::Check | B::Query,
     .ShownOnlyIf = B::Abort, .When = KvShowIf::AbortSwitch,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Send, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = B::Add | B::Edit | B::Delete | KvButtonGroup::Approval | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::Undo, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Check | KvButtonGroup::Approve | B::Query,
     .RestoreScreenData = true},
    {.Kind = KvActionKind::View, .HelpKeyword = "FallAuditingRoleSet",
     .Hidden = KvButtonGroup::Edit | KvButtonGroup::Approval | B::Abort | B::Query,
     .ShownOnlyIf = B::Voucher, .When = KvShowIf::VoucherPrintable,
     .RestoreScreenData = true, .PrintVoucher = true},
};

// The grid's columns after the row mark, in screen order.
using L = TfrmFallAuditingRoleSetList;
using K = TNxCustomColumn::Kind;
using Shown = KvShown;
const auto kRight = Qt::AlignRight | Qt::AlignVCenter;
const KvGridColumn<L> kColumns[] = {
    {&L::colFallTypeCode, "colFallTypeCode", K::Text, "落地维度代码", "LUODI_TYPE", Shown::Never, 0, nullptr},
    {&L::colFallType, "colFallType", K::Text, "落地维度", "LUODI_TYPE", Shown::Yes, 100, "2020",
     nullptr, Qt::Alignment(), TNxCustomColumn::FooterType::Count, "记录数："},
    {&L::colOrgCode, "colOrgCode", K::Text, "机构代码", "ORG_CODE", Shown::Never, 0, nullptr},
    {&L::colOrgName, "colOrgName", K::Text, "机构", "ORG_NAME", Shown::Yes, 200, nullptr},
    {&L::colCorpCode, "colCorpCode", K::Text, "企业代码", "VLT_CORP_NO", Shown::Never, 0, nullptr},
    {&L::colCorpName, "colCorpName", K::Text, "企业", "CORP_CN_NAME", Shown::Yes, 200, nullptr},
    {&L::colTradeCode, "colTradeCode", K::Text, "交易码", "TR_CODE", Shown::Yes, 100, nullptr},
    {&L::colTradeName, "colTradeName", K::Text, "交易名称", "TR_NAME", Shown::Yes, 150, nullptr},
    {&L::colTradeAttribute, "colTradeAttribute", K::Text, "交易属性", "ATTRIBUTE", Shown::Never, 0, nullptr},
    {&L::colTransferTypeCode, "colTransferTypeCode", K::Text, "转账类型代码", "PAY_TYPE", Shown::Never, 0, nullptr},
    {&L::colTransferTypeName, "colTransferTypeName", K::Text, "转账类型", "PAY_TYPE", Shown::Yes, 100, "2021"},
    {&L::colAccNo, "colAccNo", K::Text, "账号", "ACNO", Shown::Yes, 200, nullptr},
    {&L::colCurrCode, "colCurrCode", K::Text, "币种代码", "CUR_CODE", Shown::Never, 0, nullptr},
    {&L::colCurrName, "colCurrName", K::Text, "币种", "CUR_NAME", Shown::Yes, 120, nullptr},
    {&L::colAccName, "colAccName", K::Text, "户名", "ACNAME", Shown::Yes, 200, nullptr},
    {&L::colAmount, "colAmount", K::Number, "起始金额", "AMT", Shown::Hidden, 120, nullptr, ",0.00",
     Qt::Alignment(), TNxCustomColumn::FooterType::Sum, nullptr, true},
    {&L::colStartAmount, "colStartAmount", K::Text, "起始金额(>=)", "START_AMT", Shown::Yes, 200, nullptr,
     nullptr, kRight},
    {&L::colFallOrganCode, "colFallOrganCode", K::Text, "落地机构代码", "LUODI_ORGCODE", Shown::Never, 0, nullptr},
    {&L::colFallOrganName, "colFallOrganName", K::Text, "落地机构", "LUODI_ORGNAME", Shown::Yes, 200, nullptr},
    {&L::colActionModeCode, "colActionModeCode", K::Text, "操作模式代码", "AUTH_MODE", Shown::Never, 0, nullptr},
    {&L::colActionModeName, "colActionModeName", K::Text, "操作模式", "AUTH_MODE", Shown::Yes, 100, "2022"},
    {&L::colActionCount, "colActionCount", K::Text, "操作人数", "AUTH_NUM", Shown::Yes, 100, nullptr,
     nullptr, Qt::AlignCenter},
    {&L::colUserCode1, "colUserCode1", K::Text, "柜员代码1", "AUTH_USERNO1", Shown::Yes, 100, nullptr},
    {&L::colUserName1, "colUserName1", K::Text, "柜员名称1", "AUTH_USERNAME1", Shown::Yes, 150, nullptr},
    {&L::colUserCode2, "colUserCode2", K::Text, "柜员代码2", "AUTH_USERNO2", Shown::Yes, 100, nullptr},
    {&L::colUserName2, "colUserName2", K::Text, "柜员名称2", "AUTH_USERNAME2", Shown::Yes, 150, nullptr},
    {&L::colUserCode3, "colUserCode3", K::Text, "柜员代码3", "AUTH_USERNO3", Shown::Yes, 100, nullptr},
    {&L::colUserName3, "colUserName3", K::Text, "柜员名称3", "AUTH_USERNAME3", Shown::Yes, 150, nullptr},
    {&L::colSetByCode, "colSetByCode", K::Text, "设置方代码", "SET_BY", Shown::Never, 0, nullptr},
    {&L::colSetByName, "colSetByName", K::Text, "设置方", "SET_BY_NAME", Shown::Yes, 80, nullptr},
};

// The pictures of the row marks, drawn here so the package carries no image files: a green
// plus for an added rule, an orange pencil for a changed one, a red cross for a deleted one.
QIcon markPicture(int mark)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    switch (mark) {
    case KvRowMark::Added:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x9D, 0x3A));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 4), QPointF(8, 12));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case KvRowMark::Changed:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x8A, 0x12));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
        p.drawLine(QPointF(3.5, 12.5), QPointF(5.5, 12.5));
        break;
    case KvRowMark::Deleted:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x31, 0x2D));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    default:
        break;
    }
    return QIcon(picture);
}

// The screen's 16-by-16 image list: the mark's value is the picture's index.
QList<QIcon> markImages()
{
    QList<QIcon> images(KvRowMark::Deleted + 1);
    for (int mark : {KvRowMark::Added, KvRowMark::Changed, KvRowMark::Deleted})
        images[mark] = markPicture(mark);
    return images;
}
} // namespace

TfrmFallAuditingRoleSetList::TfrmFallAuditingRoleSetList(const TModuleInfo &info,
                                                         TActionKind kind, QWidget *parent)
    : TfrmDockTradeModuleBase(info, kind, parent)
{
    setObjectName(QStringLiteral("frmFallAuditingRoleSetList"));
    setWindowTitle(QStringLiteral("落地审批规则流程设置"));

    // The toolbar as this form has it; start-up then hides buttons per action kind.
    SetToolButtonsVisible(B::Undo | B::Abort | B::Flow | B::Export, true);

    auto *layout = new QVBoxLayout(pnlData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildConditions();
    layout->addWidget(pnlCondition);
    buildGrid();
    layout->addWidget(grdList, 1);

    // FormCreate: the query kind has no operation column.
    colControlFlag->setAlwaysHide(FActionKind == KvActionKind::Query);
}

TfrmFallAuditingRoleSetList::~TfrmFallAuditingRoleSetList() = default;

void TfrmFallAuditingRoleSetList::buildConditions()
{
    pnlCondition = new TRzPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setFixedHeight(185);
    pnlCondition->setBorderSides(Qt::BottomEdge);
    QWidget *p = pnlCondition;
    const KvControlPlacer place(p, {.Height = 25, .EnterMovesFocus = true});

    cbbFallType = place.add<TRzComboBox>("cbbFallType", QStringLiteral("落地维度："), 80, 15, 170);
    cbbFallType->setItemKeyValue(QStringLiteral("2020"));
    cbbFallType->setItemShowAll(true);
    cbbFallType->setItemAllText(KvRule::AllText);
    edtOrganName = place.add<TRzButtonEdit>("edtOrganName", QStringLiteral("机构："), 340, 15, 220);
    edtCorpName = place.add<TRzButtonEdit>("edtCorpName", QStringLiteral("企业："), 640, 15, 270);
    edtCorpName->setMaxLength(70);

    edtAccNo = place.add<TRzEdit>("edtAccNo", QStringLiteral("账号："), 80, 50, 170);
    edtAccNo->setMaxLength(70);
    edtAccNo2 = place.add<TKvCodeSelect>("edtAccNo2", QStringLiteral("账号："), 80, 50, 170);
    edtAccNo2->setItemSeparator(QStringLiteral(" - "));
    edtAccNo2->setPopupWidth(500);
    edtAccNo2->hide();
    cbbCurrType = place.add<TRzComboBox>("cbbCurrType", QStringLiteral("币种："), 340, 50, 220);
    cbbCurrType->setItemKeyValue(QStringLiteral("2066"));
    cbbCurrType->setItemShowAll(true);
    cbbCurrType->setItemAllText(KvRule::AllText);
    edtAccName = place.add<TRzEdit>("edtAccName", QStringLiteral("户名："), 640, 50, 270);
    edtAccName->setMaxLength(70);

    edtTradeCode = place.add<TRzEdit>("edtTradeCode", QStringLiteral("交易码："), 80, 85, 170);
    edtTradeCode2 = place.add<TKvCodeSelect>("edtTradeCode2", QStringLiteral("交易码："), 80, 85, 170);
    edtTradeCode2->setItemSeparator(QStringLiteral(" | "));
    edtTradeCode2->hide();
    edtTradeName = place.add<TRzEdit>("edtTradeName", QStringLiteral("交易名称："), 340, 85, 220);
    edtTradeName->setMaxLength(70);

    for (TRzEdit *edit : {static_cast<TRzEdit *>(edtOrganName), static_cast<TRzEdit *>(edtCorpName),
                          edtAccNo, edtAccName, edtTradeCode, edtTradeName})
        edit->setRefusedChars(KvRefusedChars::Edit);
    for (TKvCodeSelect *edit : {edtAccNo2, edtTradeCode2})
        edit->setRefusedChars(KvRefusedChars::CodeSelect);

    // Hidden holders.
    cbbAccNo = new TRzComboBox(p);
    cbbAccNo->setObjectName(QStringLiteral("cbbAccNo"));
    cbbAccNo->setItemAllText(KvRule::AllText);
    cbbTradeCode = new TRzComboBox(p);
    cbbTradeCode->setObjectName(QStringLiteral("cbbTradeCode"));
    cbbTradeCode->setItemAllText(KvRule::AllText);
    edtAmount = new TRzNumericEdit(p);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setDisplayFormat(QStringLiteral("0.00"));
    mmoListData = new TRzMemo(p);
    mmoListData->setObjectName(QStringLiteral("mmoListData"));
    for (QWidget *holder : {static_cast<QWidget *>(cbbAccNo), static_cast<QWidget *>(cbbTradeCode),
                            static_cast<QWidget *>(edtAmount), static_cast<QWidget *>(mmoListData)})
        holder->hide();

    // The conditions stay locked until start-up opens them for the kinds that query.
    KvFillPubCodeToComboBox(cbbFallType);
    KvFillPubCodeToComboBox(cbbCurrType);
    cbbFallType->setReadOnly(true);
    cbbCurrType->setReadOnly(true);
    for (TRzButtonEdit *edit : {edtOrganName, edtCorpName}) {
        edit->setReadOnly(true);   // changed only through the find and clear buttons
        edit->setAltBtnEnabled(false);
        edit->setButtonEnabled(false);
    }
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edtAccNo), static_cast<QLineEdit *>(edtAccNo2),
                            static_cast<QLineEdit *>(edtAccName), static_cast<QLineEdit *>(edtTradeCode),
                            static_cast<QLineEdit *>(edtTradeCode2), static_cast<QLineEdit *>(edtTradeName)})
        edit->setReadOnly(true);
    edtOrganName->setText(allText(edtOrganName));
    edtCorpName->setText(allText(edtCorpName));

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
    colControlFlag = grdList->AddColumn<TNxImageColumn>(QStringLiteral("colControlFlag"));
    colControlFlag->setHeader(QStringLiteral("操作"));
    colControlFlag->setWidth(60);
    colControlFlag->setDefaultValue(QString::number(KvRowMark::Unchanged));
    colControlFlag->setAlignment(Qt::AlignCenter);
    colControlFlag->setImages(markImages());
    KvAddGridColumns(grdList, this, kColumns);
    connect(grdList, &TNextGrid::OnDblClick, this, &L::grdListDblClick);
}

KvStartupTable TfrmFallAuditingRoleSetList::StartupTable() const
{
    return kStartup;
}

void TfrmFallAuditingRoleSetList::showEvent(QShowEvent *event)
{
    TfrmDockTradeModuleBase::showEvent(event);
    // FormShow: the column layout stored for the grid, once start-up has named its key.
    if (!property("kvColumnsApplied").toBool()) {
        setProperty("kvColumnsApplied", true);
        KvLoadGridColumnDefaultSet(FGridSettingsKey, grdList->objectName(), grdList);
    }
}

bool TfrmFallAuditingRoleSetList::conditionsOpen() const
{
    return FActionKind == KvActionKind::New || FActionKind == KvActionKind::Query
           || FActionKind == KvActionKind::Change;
}

bool TfrmFallAuditingRoleSetList::isPlatformUser() const
{
    return gKvSysConfig.GetCorpCode() == gKvSysParam.PlatformCorpCode;
}

QString TfrmFallAuditingRoleSetList::setByText(const QString &setBy) const
{
    if (setBy == KvRule::SetByBank)
        return QStringLiteral("银行");
    if (setBy == KvRule::SetByCompany)
        return isPlatformUser() ? QStringLiteral("企业") : QStringLiteral("本企业");
    return {};
}

QString TfrmFallAuditingRoleSetList::allText(const QWidget *edit) const
{
    return QStringLiteral("所有") + KvGetControlCaption(edit);
}

void TfrmFallAuditingRoleSetList::setButtonEdit(TRzButtonEdit *edit, bool find, bool clear,
                                                const QString &code, const QString &text)
{
    edit->setAltBtnEnabled(find);
    edit->setButtonEnabled(clear);
    edit->setCode(code);
    edit->setText(text);
}

// ---- start-up ---------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetList::SetFieldsEditable()
{
    // The conditions open for querying and for maintaining rules.
    cbbFallType->setReadOnly(false);
    edtOrganName->setAltBtnEnabled(true);
    edtOrganName->setButtonEnabled(true);
    const bool platform = isPlatformUser();
    edtCorpName->setAltBtnEnabled(platform);
    edtCorpName->setButtonEnabled(platform);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edtAccNo), static_cast<QLineEdit *>(edtAccNo2),
                            static_cast<QLineEdit *>(edtAccName), static_cast<QLineEdit *>(edtTradeCode),
                            static_cast<QLineEdit *>(edtTradeCode2), static_cast<QLineEdit *>(edtTradeName)})
        edit->setReadOnly(false);
    cbbCurrType->setReadOnly(false);
    edtAccNo2->setReactOnChange(true);
    edtTradeCode2->setReactOnChange(true);
}

QString TfrmFallAuditingRoleSetList::StartupSteps(const KvStartup &setup)
{
    FGridSettingsKey = kGridSettingsKey;
    switch (setup.Kind) {
    case KvActionKind::New:
    case KvActionKind::Query:
        KvRule::OfferDimensions(cbbFallType, isPlatformUser());
        cbbFallTypeChange();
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
        closeConditions();
        break;
    }
    return QString();
}

void TfrmFallAuditingRoleSetList::closeConditions()
{
    // A stored batch is shown as it was submitted; its conditions only show which lists held
    // the chosen trade and account.
    for (TRzButtonEdit *edit : {edtOrganName, edtCorpName}) {
        edit->setAltBtnEnabled(false);
        edit->setButtonEnabled(false);
    }
    const QString dimension = cbbFallType->Value();
    const bool tradeList = dimension == QLatin1String("1") || dimension == QLatin1String("2");
    const bool accountList = dimension == QLatin1String("2");
    edtTradeCode2->setVisible(tradeList);
    edtTradeCode->setVisible(!tradeList);
    edtAccNo2->setVisible(accountList);
    edtAccNo->setVisible(!accountList);
}

// ---- dimension rules ------------------------------------------------------------------------------

void TfrmFallAuditingRoleSetList::refillCurrencies()
{
    KvFillPubCodeToComboBox(cbbCurrType);
    cbbCurrType->selectByValue(QString());
}

void TfrmFallAuditingRoleSetList::loadTradeList()
{
    {
        KvReactionPause pause(edtTradeCode2);
        edtTradeCode2->Clear();
    }
    QString text, cause;
    const int result = QueryTradeCode(text, cause);
    if (result < 0)
        KvMessageError(text, cause);
    {
        KvReactionPause pause(edtTradeCode2);
        edtTradeCode2->setText(QString());
    }
    if (result >= 0) {
        edtTradeName->setReadOnly(true);
        edtTradeCode2MatchClick();
    }
}

bool TfrmFallAuditingRoleSetList::loadAccountList()
{
    {
        KvReactionPause pause(edtAccNo2);
        edtAccNo2->Clear();
    }
    QString text, cause;
    const int result = QueryAccount(text, cause);
    if (result < 0)
        KvMessageError(text, cause);
    KvReactionPause pause(edtAccNo2);
    edtAccNo2->setText(QString());
    return result >= 0;
}

void TfrmFallAuditingRoleSetList::cbbFallTypeChange()
{
    if (!conditionsOpen())
        return;
    edtCorpName->setRequiredMarker(false);
    const bool platform = isPlatformUser();
    const QString allOrgan = allText(edtOrganName);
    const QString allCorp = allText(edtCorpName);
    const QString dimension = cbbFallType->ItemIndex() >= 0 ? cbbFallType->Value() : QString();

    auto ownOrgan = [&](bool find, bool clear) {
        setButtonEdit(edtOrganName, find, clear, gKvSysConfig.GetOrganCode(), gKvSysConfig.OrganName);
    };
    auto ownCorp = [&] {
        setButtonEdit(edtCorpName, false, false, gKvSysConfig.GetCorpCode(), gKvSysConfig.CorpName);
    };
    // Account, currency and trade as free text, locked or open.
    auto freeText = [&](bool open) {
        edtAccNo->show();
        edtAccNo->setReadOnly(!open);
        edtAccNo->clear();
        edtAccNo2->hide();
        cbbCurrType->setReadOnly(!open);
        refillCurrencies();
        edtAccName->setReadOnly(!open);
        edtAccName->clear();
    };
    auto freeTrade = [&](bool open) {
        edtTradeCode->show();
        edtTradeCode->setReadOnly(!open);
        edtTradeCode->clear();
        edtTradeCode2->hide();
        edtTradeName->setReadOnly(!open);
        edtTradeName->clear();
    };
    auto tradeList = [&] {
        edtTradeCode->hide();
        edtTradeCode->setReadOnly(true);
        edtTradeCode->clear();
        edtTradeCode2->show();
        edtTradeName->setReadOnly(true);
        loadTradeList();
    };

    if (dimension == QLatin1String("0")) {
        setButtonEdit(edtOrganName, true, true, QString(), allOrgan);
        setButtonEdit(edtCorpName, false, false, QString(), allCorp);
        freeText(false);
        freeTrade(false);
    } else if (dimension == QLatin1String("1")) {
        if (platform) {
            setButtonEdit(edtOrganName, false, false, QString(), allOrgan);
            setButtonEdit(edtCorpName, true, true, QString(), allCorp);
        } else {
            ownOrgan(false, false);
            ownCorp();
        }
        freeText(false);
        tradeList();
    } else if (dimension == QLatin1String("2")) {
        ownOrgan(false, false);
        if (platform)
            setButtonEdit(edtCorpName, true, false, QString(), QString());
        else
            ownCorp();
        edtAccNo->hide();
        edtAccNo->setReadOnly(true);
        edtAccNo->clear();
        edtAccNo2->show();
        if (loadAccountList()) {
            cbbCurrType->setReadOnly(false);
            edtAccNo2MatchClick();
            edtAccName->setReadOnly(true);
            tradeList();
            edtCorpName->setRequiredMarker(true);
        }
    } else {
        if (platform) {
            setButtonEdit(edtOrganName, true, true, QString(), allOrgan);
            setButtonEdit(edtCorpName, true, true, QString(), allCorp);
        } else {
            ownOrgan(false, false);
            ownCorp();
        }
        freeText(true);
        freeTrade(true);
    }
    if (isVisible())
        KvRefreshFormControlReadOnly(this, gKvSysParam.ReadOnlyColor);
}

// ---- condition lookups ------------------------------------------------------------------------------

int TfrmFallAuditingRoleSetList::QueryTradeCode(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    try {
        const QString all = cbbTradeCode->ItemAllText();
        auto restart = [&] {
            KvReactionPause pause(edtTradeCode2);
            edtTradeCode2->Clear();
            edtTradeCode2->AddItem(QString(), QString());
            edtTradeCode2->AddItem(all, all);
            edtTradeCode2->DeleteInValidChar();
        };
        restart();
        const QString corp = edtCorpName->Code();
        if (corp.isEmpty() || corp == all)
            return 0;
        const bool accountDimension = cbbFallType->ItemIndex() >= 0
                                      && cbbFallType->Value() == QLatin1String("2");
        return KvRule::RunTradeCodeLookup(
            this, &FXMLDoc, &FStrQuery, edtOrganName->Code(), corp,
            [&](const TKvStrQuery &rows) {
                KvReactionPause pause(edtTradeCode2);
                edtTradeCode2->ClearItems();
                edtTradeCode2->AddItem(QString(), QString());
                edtTradeCode2->AddItem(all, all);
                for (int row = 1; row <= rows.RecordCount(); ++row) {
                    // Rules on an account need a trade with a start amount.
                    if (accountDimension
                        && KvRule::StartAmountFlag(rows.GetFieldValue(QStringLiteral("attribute"), row))
                               == QLatin1String("1"))
                        continue;
                    edtTradeCode2->AddItem(rows.GetFieldValue(QStringLiteral("tr_code"), row),
                                           rows.GetFieldValue(QStringLiteral("tr_name"), row));
                }
                edtTradeCode2->DeleteInValidChar();
            },
            ErrorText, ErrorCause);
    } catch (...) {
        ErrorText = KvRule::TradeLookupError;
        ErrorCause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}

int TfrmFallAuditingRoleSetList::QueryAccount(QString &ErrorText, QString &ErrorCause)
{
    ErrorText.clear();
    ErrorCause.clear();
    try {
        const QString all = cbbAccNo->ItemAllText();
        {
            KvReactionPause pause(edtAccNo2);
            edtAccNo2->Clear();
            mmoListData->Clear();
            edtAccNo2->AddItem(QString(), QString());
            edtAccNo2->AddItem(all, all);
            edtAccNo2->DeleteInValidChar();
        }
        cbbCurrType->ClearItemsValues();
        cbbCurrType->AddItemValue(QString(), QString());
        cbbCurrType->setItemIndex(0);
        const QString corp = edtCorpName->Code();
        if (edtOrganName->Code().isEmpty() || corp.isEmpty() || corp == all)
            return 0;
        return KvRule::RunAccountLookup(
            this, &FXMLDoc, &FStrQuery, edtOrganName->Code(), corp,
            [&](const TKvStrQuery &rows) {
                KvReactionPause pause(edtAccNo2);
                edtAccNo2->Clear();
                edtAccNo2->AddItem(QString(), QString());
                // An account held in several currencies is listed once per currency.
                for (int row = 1; row <= rows.RecordCount(); ++row)
                    edtAccNo2->AddItem(rows.GetFieldValue(QStringLiteral("acno"), row),
                                       rows.GetFieldValue(QStringLiteral("acname"), row));
                KvRule::FillAccountMemo(mmoListData, rows);
                edtAccNo2->DeleteInValidChar();
            },
            ErrorText, ErrorCause);
    } catch (...) {
        ErrorText = KvRule::AccountLookupError;
        ErrorCause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}

void TfrmFallAuditingRoleSetList::edtOrganNameAltBtnClick()
{
    KvLoadOrganSelect(edtOrganName, false, true);
}

void TfrmFallAuditingRoleSetList::edtOrganNameButtonClick()
{
    edtOrganName->setCode(QString());
    edtOrganName->setText(allText(edtOrganName));
}

void TfrmFallAuditingRoleSetList::edtCorpNameAltBtnClick()
{
    QString corpCode, corpName, organCode, organName, extra;
    if (KvLoadCorprationSelect(corpCode, corpName, organCode, organName, extra, false, -1) < 0)
        return;
    edtCorpName->setCode(corpCode);
    edtCorpName->setText(corpName);
    edtOrganName->setCode(organCode);
    edtOrganName->setText(organName);
    if (!conditionsOpen())
        return;
    reloadTradeCodes();
}

void TfrmFallAuditingRoleSetList::edtCorpNameButtonClick()
{
    edtOrganName->setCode(QString());
    edtOrganName->setText(allText(edtOrganName));
    edtCorpName->setCode(QString());
    edtCorpName->setText(allText(edtCorpName));
    if (!conditionsOpen())
        return;
    reloadTradeCodes();
}

void TfrmFallAuditingRoleSetList::reloadTradeCodes()
{
    // A new company brings its own trades, and in dimension "2" its own accounts.
    edtTradeCode->clear();
    int result = 0;
    {
        KvReactionPause pause(edtTradeCode2);
        QString text, cause;
        result = QueryTradeCode(text, cause);
        if (result < 0)
            KvMessageError(text, cause);
        if (edtTradeCode2->GetItemIndex() < 0)
            edtTradeCode2->setText(QString());
    }
    if (result < 0)
        return;
    edtTradeCode2MatchClick();
    if (cbbFallType->ItemIndex() >= 0 && cbbFallType->Value() == QLatin1String("2"))
        reloadAccounts();
}

bool TfrmFallAuditingRoleSetList::reloadAccounts()
{
    int result = 0;
    {
        KvReactionPause pause(edtAccNo2);
        edtAccNo2->Clear();
        QString text, cause;
        result = QueryAccount(text, cause);
        if (result < 0)
            KvMessageError(text, cause);
        if (edtAccNo2->GetItemIndex() < 0)
            edtAccNo2->setText(QString());
    }
    if (result < 0)
        return false;
    edtAccNo2MatchClick();
    return true;
}

void TfrmFallAuditingRoleSetList::edtTradeCode2MatchClick()
{
    if (!conditionsOpen())
        return;
    edtTradeName->setText(edtTradeCode2->GetValue());
}

void TfrmFallAuditingRoleSetList::edtTradeCode2Exit()
{
    edtTradeCode2MatchClick();
}

void TfrmFallAuditingRoleSetList::edtAccNo2MatchClick()
{
    if (!conditionsOpen())
        return;
    cbbCurrType->ClearItemsValues();
    const QString account = edtAccNo2->text().trimmed();
    if (edtAccNo2->GetItemIndex() < 0 || account.isEmpty()) {
        cbbCurrType->AddItemValue(QString(), QString());
    } else if (edtAccNo2->GetCode() == cbbAccNo->ItemAllText()) {
        cbbCurrType->AddItemValue(cbbAccNo->ItemAllText(), cbbAccNo->ItemAllText());
    } else {
        TKvStrQuery rows;
        KvRule::ReadAccountMemo(mmoListData, rows);
        for (int row = 1; row <= rows.RecordCount(); ++row) {
            if (rows.GetFieldValue(QStringLiteral("acno"), row) != account)
                continue;
            const QString currency = rows.GetFieldValue(QStringLiteral("cur_code"), row);
            cbbCurrType->AddItemValue(KvGetPubCodeText(QStringLiteral("2066"), currency), currency);
        }
    }
    if (cbbCurrType->count() > 0)
        cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange();
}

void TfrmFallAuditingRoleSetList::edtAccNo2Exit()
{
    if (!conditionsOpen())
        return;
    if (edtAccNo2->GetItemIndex() >= 0 && !edtAccNo2->text().trimmed().isEmpty())
        return;
    cbbCurrType->ClearItemsValues();
    cbbCurrType->AddItemValue(QString(), QString());
    cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange();
}

void TfrmFallAuditingRoleSetList::cbbCurrTypeChange()
{
    if (!conditionsOpen())
        return;
    if (cbbFallType->ItemIndex() < 0 || cbbFallType->Value() != QLatin1String("2"))
        return;
    edtAccName->clear();
    if (cbbCurrType->ItemIndex() < 0)
        return;
    const QString account = edtAccNo2->text().trimmed();
    if (edtAccNo2->GetItemIndex() < 0 || account.isEmpty())
        return;
    const QString all = cbbAccNo->ItemAllText();
    const QString currency = cbbCurrType->Value();
    if (account == all && currency == all) {
        edtAccName->setText(all);
        return;
    }
    TKvStrQuery rows;
    KvRule::ReadAccountMemo(mmoListData, rows);
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        if (rows.GetFieldValue(QStringLiteral("acno"), row) == account
            && rows.GetFieldValue(QStringLiteral("cur_code"), row) == currency) {
            edtAccName->setText(rows.GetFieldValue(QStringLiteral("acname"), row));
            return;
        }
    }
}

void TfrmFallAuditingRoleSetList::grdListDblClick()
{
    if (grdList->RowCount() > 0 && grdList->SelectedRow() >= 0
        && (FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change))
        tbnEdit->click();
}

// ---- query ------------------------------------------------------------------------------------------

bool TfrmFallAuditingRoleSetList::CheckCondition()
{
    // Leaving the code-select edits first runs their exit handlers.
    KvFocusIfCan(edtTradeName);
    const QString choose = QStringLiteral("请先选择%s");
    if (KvIsShown(cbbFallType) && cbbFallType->ItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(cbbFallType)}), cbbFallType);
    if (cbbFallType->ItemIndex() >= 0 && cbbFallType->Value() == QLatin1String("2")
        && edtCorpName->text().trimmed().isEmpty())
        return KvNotice(KvFormat(QStringLiteral("%s不能为空"), {KvGetControlCaption(edtCorpName)}),
                            edtCorpName);
    if (KvIsShown(edtAccNo2) && !edtAccNo2->text().isEmpty() && edtAccNo2->GetItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(edtAccNo2)}), edtAccNo2);
    if (KvIsShown(edtTradeCode2) && !edtTradeCode2->text().isEmpty()
        && edtTradeCode2->GetItemIndex() < 0)
        return KvNotice(KvFormat(choose, {KvGetControlCaption(edtTradeCode2)}), edtTradeCode2);
    return true;
}

bool TfrmFallAuditingRoleSetList::CheckCondition1()
{
    if ((FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change)
        && FQueryFlag != QLatin1String("1")) {
        KvMessageInformation(QStringLiteral("请先进行查询！"), 0, false);
        return false;
    }
    return true;
}

void TfrmFallAuditingRoleSetList::AppendQueryFields(TKvXMLDoc &doc)
{
    QString currency;
    if (cbbCurrType->ItemIndex() >= 0) {
        currency = cbbCurrType->Value();
        if (currency == QLatin1String("00"))
            currency = KvRule::StoredAllCurrency;
    }
    const QLineEdit *account = KvIsShown(edtAccNo2) ? static_cast<QLineEdit *>(edtAccNo2) : edtAccNo;
    const QLineEdit *trade = KvIsShown(edtTradeCode2) ? static_cast<QLineEdit *>(edtTradeCode2)
                                                             : edtTradeCode;
    doc.AppendChildNode(kBody, QStringLiteral("luodi_type"), cbbFallType->Value());
    doc.AppendChildNode(kBody, QStringLiteral("org_code"), edtOrganName->Code().trimmed());
    doc.AppendChildNode(kBody, QStringLiteral("vlt_corp_no"), edtCorpName->Code().trimmed());
    doc.AppendChildNode(kBody, QStringLiteral("acno"), account->text().trimmed());
    doc.AppendChildNode(kBody, QStringLiteral("cur_code"), currency);
    doc.AppendChildNode(kBody, QStringLiteral("acname"), edtAccName->text().trimmed());
    doc.AppendChildNode(kBody, QStringLiteral("tr_code"), trade->text().trimmed());
    doc.AppendChildNode(kBody, QStringLiteral("tr_name"), edtTradeName->text().trimmed());
}

int TfrmFallAuditingRoleSetList::ReadQueryAnswer(QString &text, QString &cause)
{
    // The server's placeholders become the screen's texts; the start amount shows only where
    // the rule's trade has one.
    const QString all = cbbAccNo->ItemAllText();
    auto field = [this](const char *name, int row) {
        return FStrQuery.GetFieldValue(QLatin1String(name), row);
    };
    auto update = [this](const char *name, int row, const QString &value) {
        FStrQuery.UpdateFieldValue(QLatin1String(name), row, value);
    };
    auto isAll = [](const QString &value, const QString &stored) {
        return value.isEmpty() || value == stored;
    };
    for (int row = 1; row <= FStrQuery.RecordCount(); ++row) {
        if (isAll(field("vlt_corp_no", row), KvRule::StoredAll))
            update("corp_cn_name", row, QStringLiteral("所有企业"));
        if (isAll(field("tr_code", row), KvRule::StoredAll)) {
            update("tr_code", row, all);
            update("tr_name", row, all);
        }
        if (isAll(field("acno", row), KvRule::StoredAll))
            update("acno", row, all);
        const QString currency = field("cur_code", row);
        if (isAll(currency, KvRule::StoredAllCurrency)) {
            update("cur_code", row, all);
            update("cur_name", row, all);
        } else {
            update("cur_name", row, KvGetPubCodeText(QStringLiteral("12"), currency));
        }
        if (isAll(field("acname", row), KvRule::StoredAll))
            update("acname", row, all);
        update("set_by_name", row, setByText(field("set_by", row)));
        const QString attribute = field("attribute", row).leftJustified(16, QLatin1Char('0'));
        const double amount = KvNumbericTextToFloat(field("amt", row));
        update("start_amt", row,
               attribute.at(9) == QLatin1Char('0')
                   ? KvComponents::formatNumber(amount, colAmount->FormatMask())
                   : QString());
    }
    if (KvFillGridFromAnswer(FStrQuery, grdList, text, cause) < 0)
        return -1;
    FQueryFlag = QStringLiteral("1");
    return 0;
}

void TfrmFallAuditingRoleSetList::ExecQueryClick()
{
    // The host's own query operation, then the query flow; a query replaces the grid and with
    // it every change not yet submitted.
    TfrmDockModuleBase::ExecQueryClick();
    if (QueryButtonFlow())
        FDataChanged = false;
}

int LoadFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind)
{
    // The flow steps hand over their transaction; views may only print; read-only edits are
    // painted as such once shown.
    return KvLoadDockedScreen<TfrmFallAuditingRoleSetList>(info, kind, frmFallAuditingRoleSetList);
}
