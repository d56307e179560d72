/*
 * Lists landing-approval tasks from a server query: tasks still waiting (kind New, or a
 * supervisor's reassigning query) or decisions already taken (kind Query). A query checks the
 * conditions with CheckCondition, sends them through AppendQueryFields and keeps the whole answer
 * in FStrQuery, and the grid shows it one page at a time through the page control. The selected
 * row is packed into FDataRecord before any screen opens. A waiting row opens the processing
 * screen "1003251" or reassignment, and a decided row opens the "100325V" view after its screen
 * data file is downloaded. The list registers itself as gFallTaskHandle so that
 * WMUpdateFallTaskRecord can drop a task once it is decided. FBusy keeps paging and the flow view
 * from running again while one is in progress.
 */
#include "KvFormFallBankAuditingList.h"

#include "KvBoundLabel.h"
#include "KvComponents.h"
#include "KvDictionary.h"
#include "KvDockedLoader.h"
#include "KvExchange.h"
#include "KvFallScreenData.h"
#include "KvLandingContract.h"
#include "KvLandingTaskContract.h"
#include "KvPnlPageCtl.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenKit.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzButtonEdit.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"
#include "TsPanel.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

// Being a QPointer, it reads null once the list it names is destroyed. It is handed to the docked
// loader in LoadFallBankAuditingList.
QPointer<TfrmFallBankAuditingList> frmFallBankAuditingList;

namespace {
// The grid's object name, also the name under which its stored column layout is loaded and set.
const QString kGridName = QStringLiteral("grdList");
const QString kDateWire = QStringLiteral("yyyyMMdd");
// Dates and times go on the wire without separators: a time of 08:05:09 is sent as "080509".
const QString kTimeWire = QStringLiteral("HHmmss");
// The display mask of the two condition amount edits.
const QString kAmountMask = QStringLiteral(",0.00");

using B = KvButton;
using C = TfrmFallBankAuditingList;

// The waiting tasks are listed at once; the decisions taken when the user asks.
constexpr KvStartup kStartup[] = {
    {.Kind = KvActionKind::New, .Hidden = B::Edit, .QueryAtStart = true},
    {.Kind = KvActionKind::Query, .Hidden = B::Add},
};
// A supervisor's query lists the tasks waiting at its organisation at once, to reassign one.
constexpr KvStartup kReassignStartup[] = {
    {.Kind = KvActionKind::Query, .Hidden = B::Edit, .QueryAtStart = true},
};

// The processing screen, opened on a task a teller decides.
const QString kProcessTask = QStringLiteral("1003251");

// Opened as a query by a supervisor of a landing organisation who decides no task: one whose
// roles open reassignment and not the processing screen.
bool reassignsTasks(TActionKind kind)
{
    // All four must hold: a query, opened by a user of the platform company, with reassignment
    // allowed and the processing screen not allowed.
    return kind == KvActionKind::Query && gKvSysConfig.GetCorpCode() == gKvSysParam.PlatformCorpCode
        && KvDictionary::allowsFunction(KvLandingTaskContract::Reassignment)
        && !KvDictionary::allowsFunction(kProcessTask);
}

// The grid's columns, in position order.
using K = TNxCustomColumn::Kind;
using S = KvShown;
using F = TNxCustomColumn::FooterType;
namespace T = KvLandingContract::TaskField;
// Each entry binds a member column, its object name, kind, header, answer field and visibility,
// then optional width, dictionary, display format, alignment and footer. Pairs such as the code
// and name of a currency, a status or a deal flag read the same answer field, and the name column
// turns the code into text through its dictionary. Only the serial column counts records in the
// footer. Amount and fee sum per currency, grouped by colCurrName.
const KvGridColumn<C> kColumns[] = {
    {&C::colFlowOrderNo, "colFlowOrderNo", K::Text, "流程序号", T::OrderNo, S::Never},
    {&C::colFlowSubOrderNo, "colFlowSubOrderNo", K::Text, "流程子序号", T::SubOrderNo, S::Never},
    {&C::colSerialNo, "colSerialNo", K::Text, "流水号", T::SerialNo, S::Yes, 100, nullptr, nullptr, Qt::Alignment(),
     F::Count, "记录数: "},
    {&C::colTradeDate, "colTradeDate", K::Date, "交易日期", T::TrAcdt, S::Yes, 0, nullptr, nullptr, Qt::AlignCenter},
    {&C::colTradeTime, "colTradeTime", K::Time, "交易时间", T::TrTime, S::Yes, 0, nullptr, nullptr, Qt::AlignCenter},
    {&C::colDealSerialNo, "colDealSerialNo", K::Text, "处理流水号", T::DealSerialNo, S::Yes, 100},
    {&C::colDealCorpNo, "colDealCorpNo", K::Text, "处理企业", T::DealCorpNo, S::Never, 100},
    {&C::colDealReqNo, "colDealReqNo", K::Text, "处理请求号", T::DealReqNo, S::Never, 100},
    {&C::colDealName, "colDealName", K::Text, "处理人", T::OpUserName, S::Yes, 200},
    {&C::colDealTime, "colDealTime", K::Date, "处理时间", T::OpTime, S::Yes, 150, nullptr, nullptr, Qt::AlignCenter},
    {&C::colDealFlagCode, "colDealFlagCode", K::Text, "处理类型代码", T::DealFlag, S::Hidden},
    {&C::colDealFlagName, "colDealFlagName", K::Text, "处理类型", T::DealFlag, S::Yes, 100, "2025"},
    {&C::colMessage, "colMessage", K::Text, "处理意见", T::Message, S::Yes, 200},
    {&C::colStatCode, "colStatCode", K::Text, "交易状态代码", T::Stat, S::Never},
    {&C::colStatName, "colStatName", K::Text, "交易状态", T::Stat, S::Never, 100, "13"},
    {&C::colTradeCode, "colTradeCode", K::Text, "交易码", T::TrCode, S::Yes},
    {&C::colTradeName, "colTradeName", K::Text, "交易名称", T::TrName, S::Yes, 150},
    {&C::colCorpCode, "colCorpCode", K::Text, "企业代码", T::VltCorpNo, S::Never, 150},
    {&C::colCorpName, "colCorpName", K::Text, "企业名称", T::CorpCnName, S::Yes, 150},
    // Currency and amount before the account, so that a tab of a window 1280 pixels wide
    // shows them without scrolling.
    {&C::colCurrCode, "colCurrCode", K::Text, "币种代码", T::CurCode, S::Never},
    {&C::colCurrName, "colCurrName", K::Text, "币种", T::CurCode, S::Yes, 100, "12"},
    // Amounts of several currencies are summed per currency.
    {&C::colAmount, "colAmount", K::Number, "交易金额", T::Amt, S::Yes, 100, nullptr, ",0.00", Qt::Alignment(), F::Sum,
     nullptr, false, "colCurrName"},
    {&C::colChargeAmount, "colChargeAmount", K::Number, "手续费", T::FeeAmt, S::Yes, 100, nullptr, ",0.00",
     Qt::Alignment(), F::Sum, nullptr, false, "colCurrName"},
    {&C::colAccNo, "colAccNo", K::Text, "账号", T::Acno, S::Yes, 200},
    {&C::colAccName, "colAccName", K::Text, "户名", T::Acname, S::Yes, 200},
    {&C::colCrDrFlagCode, "colCrDrFlagCode", K::Text, "借贷标志代码", T::CrdrFlag, S::Never},
    {&C::colCrDrFlag, "colCrDrFlag", K::Text, "借贷标志", T::CrdrFlag, S::Yes, 100, "97", nullptr, Qt::AlignCenter},
    {&C::colOppAccNo, "colOppAccNo", K::Text, "对方账号", T::OppAcno, S::Yes, 200},
    {&C::colOppCurrCode, "colOppCurrCode", K::Text, "对方币种代码", T::OppCurCode, S::Never},
    {&C::colOppCurrName, "colOppCurrName", K::Text, "对方币种", T::OppCurCode, S::Yes, 100, "12"},
    {&C::colOppAccName, "colOppAccName", K::Text, "对方户名", T::OppAcname, S::Yes, 200},
    {&C::colPurpose, "colPurpose", K::Text, "用途", T::Purpose, S::Yes, 200},
    {&C::colPostScript, "colPostScript", K::Text, "附言", T::Postscript, S::Yes, 200},
    {&C::colReqNo, "colReqNo", K::Text, "请求号", T::ReqNo, S::Never, 150},
};
// Fixes the table at 34 entries, so adding or removing a column means updating this count as well.
static_assert(std::size(kColumns) == 34);

// Each kind stores its column layout under its own key. Any other kind gets an empty key, and then
// showEvent loads no layout. The constructor passes New for a reassigning query, so it shares the
// waiting list's layout.
QString gridKeyOf(TActionKind kind)
{
    if (kind == KvActionKind::New)
        return QStringLiteral("KvFormAuditingList");
    if (kind == KvActionKind::Query)
        return QStringLiteral("KvFormAuditingListStrd");
    return QString();
}

// A serial typed as the number it is ("80") finds the serial the flow wrote for it
// ("0000000080"): the flow numbers its transactions with ten digits. Anything else is sent as
// typed.
QString serialOnWire(const TRzEdit *edit)
{
    // One to nine digits are padded to ten: "80" becomes "0000000080". Ten or more digits, any
    // other character, or an empty field are sent as typed.
    static const QRegularExpression number(QStringLiteral("^\\d{1,9}$"));
    const QString typed = edit->text().trimmed();
    return number.match(typed).hasMatch() ? typed.rightJustified(10, QLatin1Char('0')) : typed;
}

QString amountOnWire(const TRzNumericEdit *edit)
{
    // A blank edit sends an empty value, so no amount bound is applied, rather than sending 0.
    if (edit->text().trimmed().isEmpty())
        return QString();
    return KvComponents::formatNumber(edit->Value(), QStringLiteral("0.00"));
}

// A date or time cell as the wire writes it; a cell that is neither stops the packing.
QString dateOf(const TNextGrid *grid, const TNxCustomColumn *column, int row)
{
    // The exception text names the column header and the cell's text. PackRow catches it and shows
    // it under its own heading.
    const QDate date = grid->CellAsDate(column, row);
    if (!date.isValid())
        throw std::runtime_error(
            QStringLiteral("%1“%2”不是有效的日期").arg(column->Header(), grid->Cell(column, row)).toStdString());
    return date.toString(kDateWire);
}

QString timeOf(const TNextGrid *grid, const TNxCustomColumn *column, int row)
{
    const QTime time = grid->CellAsTime(column, row);
    if (!time.isValid())
        throw std::runtime_error(
            QStringLiteral("%1“%2”不是有效的时间").arg(column->Header(), grid->Cell(column, row)).toStdString());
    return time.toString(kTimeWire);
}
} // namespace

// The grid key depends on FReassigns, so a supervisor's reassigning query uses the layout key of
// kind New.
TfrmFallBankAuditingList::TfrmFallBankAuditingList(const TModuleInfo &info, TActionKind kind, QWidget *parent)
    : TfrmDockModuleBase(info, kind, parent), FReassigns(reassignsTasks(kind)),
      FGridKey(gridKeyOf(FReassigns ? KvActionKind::New : kind))
{
    setObjectName(QStringLiteral("frmFallBankAuditingList"));
    setWindowTitle(QStringLiteral("银行落地审批交易查询"));

    // One button opens either reassignment or processing, matching what ExecAddClick opens for
    // FReassigns.
    tbnAdd->setText(FReassigns ? QStringLiteral("改派(&R)") : QStringLiteral("落地处理(&B)"));
    tbnEdit->setText(QStringLiteral("详情(&M)"));
    // Delete, submit, check and approve are hidden. The flow and export buttons are shown.
    SetToolButtonsVisible(B::Delete | B::Submit | KvButtonGroup::Check | KvButtonGroup::Approve, false);
    SetToolButtonsVisible(B::Flow | B::Export, true);
    // Every direct toolbar button except close gets the same width of 97.
    for (QToolButton *button : pnlToolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (button != tbnClose)
            button->setFixedWidth(97);
    }

    // The conditions and the page control take their own heights; the grid, added with stretch 1,
    // takes the rest.
    auto *layout = new QVBoxLayout(pnlData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildConditions();
    layout->addWidget(pnlCondition);
    pnlPageCtrl = new KvPnlPageCtl(pnlData);
    pnlPageCtrl->setObjectName(QStringLiteral("pnlPageCtrl"));
    pnlPageCtrl->setShowCnt(20);
    layout->addWidget(pnlPageCtrl);
    BuildGrid();
    layout->addWidget(grdList, 1);

    // The company field's alt button picks one company, and its plain button resets it to all
    // companies.
    connect(pnlPageCtrl, &KvPnlPageCtl::OnButtonLick, this, &C::pnlPageCtrlButtonLick);
    connect(edtCorpName, &TRzButtonEdit::OnAltBtnClick, this, &C::edtCorpNameAltBtnClick);
    connect(edtCorpName, &TRzButtonEdit::OnButtonClick, this, &C::edtCorpNameButtonClick);
    connect(grdList, &TNextGrid::OnDblClick, this, &C::grdListDblClick);
    // Enter on a row acts as a double click does, so the list works from the keyboard.
    grdList->installEventFilter(this);

    // FormCreate: the processing screen reports decided tasks to the list opened last.
    gFallTaskHandle = this;
}

TfrmFallBankAuditingList::~TfrmFallBankAuditingList()
{
    // FormDestroy: no list receives task records any more, whichever list was registered.
    gFallTaskHandle = nullptr;
}

void TfrmFallBankAuditingList::BuildConditions()
{
    // Two rows of conditions, at y 10 and y 42, fit in a panel 76 high.
    pnlCondition = new TsPanel(pnlData);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setBorderSides(Qt::BottomEdge);
    pnlCondition->setFixedHeight(76);

    const KvControlPlacer place(pnlCondition, {.Height = 24});
    edtCorpName = place.add<TRzButtonEdit>("edtCorpName", QStringLiteral("企业："), 75, 10, 220);
    edtCorpName->setMaxLength(70);
    edtCorpName->setRefusedChars(KvRefusedChars::Edit);
    edtCorpName->setReadOnly(true); // changes only through its two buttons
    edtSerialNo = place.add<TRzEdit>("edtSerialNo", QStringLiteral("流水号："), 375, 10, 140);
    edtSerialNo->setMaxLength(70);
    edtSerialNo->setRefusedChars(KvRefusedChars::Edit);
    edtTradeCode = place.add<TKvCodeSelect>("edtTradeCode", QStringLiteral("交易码："), 590, 10, 120);
    edtTradeCode->setRefusedChars(KvRefusedChars::CodeSelect);
    edtTradeCode->setShowMode(TKvCodeSelect::ShowMode::Code);
    edtTradeCode->setItemSeparator(QStringLiteral(" | "));
    edtTradeCode->setPopupWidth(240);

    dteStartDate = place.add<TRzDateEdit>("dteStartDate", QStringLiteral("交易日期："), 75, 42, 100);
    dteEndDate = place.add<TRzDateEdit>("dteEndDate", QStringLiteral("-"), 195, 42, 100);
    edtStartAmount = place.add<TRzNumericEdit>("edtStartAmount", QStringLiteral("交易金额："), 375, 42, 120);
    edtEndAmount = place.add<TRzNumericEdit>("edtEndAmount", QStringLiteral("-"), 515, 42, 120);
    // Both bounds accept decimals from 0 to 9999999999999.99 and at most 16 characters, and both
    // start blank so that no bound is set.
    for (TRzNumericEdit *amount : {edtStartAmount, edtEndAmount}) {
        amount->setAllowBlank(true);
        amount->setIntegersOnly(false);
        amount->setMin(0);
        amount->setMax(9999999999999.99);
        amount->setDisplayFormat(kAmountMask);
        amount->setMaxLength(16);
        amount->setValidChars(QStringLiteral("0123456789,.+-Ee"));
        amount->setBlank();
    }
    // Enter moves to the next field in these edits. The company field is left out, since it is
    // changed only through its buttons.
    for (TRzEdit *edit : std::initializer_list<TRzEdit *>{edtSerialNo, edtTradeCode, dteStartDate, dteEndDate,
                                                          edtStartAmount, edtEndAmount})
        edit->setEnterMovesFocus(true);
}

void TfrmFallBankAuditingList::BuildGrid()
{
    grdList = new TNextGrid(pnlData);
    grdList->setObjectName(kGridName);
    grdList->setShowFooter(true);
    KvAddGridColumns(grdList, this, kColumns);
    // Decided tasks show who decided them and how; waiting tasks have nothing there yet.
    const bool listsDecisions = !ListsWaiting();
    // Each of these is both hidden and marked always-hide when the list shows waiting tasks, and
    // shown when it lists decisions.
    for (TNxCustomColumn *column : {colDealSerialNo, colDealName, colDealTime, colDealFlagName, colMessage}) {
        column->setAlwaysHide(!listsDecisions);
        column->setVisible(listsDecisions);
    }
}

KvStartupTable TfrmFallBankAuditingList::StartupTable() const
{
    // A reassigning query starts with its own single-entry table, which queries at once.
    if (FReassigns)
        return kReassignStartup;
    return kStartup;
}

bool TfrmFallBankAuditingList::ListsWaiting() const
{
    // True for kind New and for a reassigning query; a plain query and every other kind list
    // decisions.
    return FActionKind == KvActionKind::New || FReassigns;
}

void TfrmFallBankAuditingList::showEvent(QShowEvent *event)
{
    // FormShow: the user's stored column layout, before start-up fills the grid.
    if (!FColumnsLoaded && !event->spontaneous()) {
        FColumnsLoaded = true;
        if (!FGridKey.isEmpty())
            KvLoadGridColumnDefaultSet(FGridKey, kGridName, grdList);
    }
    TfrmDockModuleBase::showEvent(event);
}

QString TfrmFallBankAuditingList::Init()
{
    const QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty())
        return error;
    // Only the New and Query kinds set a starting focus; other kinds return with no error.
    if (FActionKind != KvActionKind::New && FActionKind != KvActionKind::Query)
        return QString();
    // A company user starts in the company field; a platform user picks the dates first.
    QWidget *focus = edtCorpName->AltBtnVisible() ? static_cast<QWidget *>(dteStartDate)
                                                  : static_cast<QWidget *>(edtCorpName);
    if (focus->isVisible() && focus->isEnabled())
        focus->setFocus();
    return QString();
}

QString TfrmFallBankAuditingList::StartupSteps(const KvStartup &)
{
    // The tab (or window) that docks the list of waiting tasks is named after the module.
    if (FActionKind == KvActionKind::New)
        setWindowTitle(FModuleInfo.ModuleName + QStringLiteral("查询"));

    // Only a user of the platform company may pick a company or reset it to all. The company field
    // is marked required only when the pick button is shown.
    const bool platformUser = gKvSysConfig.GetCorpCode() == gKvSysParam.PlatformCorpCode;
    edtCorpName->setAltBtnVisible(platformUser);
    edtCorpName->setButtonVisible(platformUser);
    edtCorpName->setRequiredMarker(edtCorpName->AltBtnVisible());
    for (TRzDateEdit *date : {dteStartDate, dteEndDate})
        date->setRequiredMarker(date->isEnabled());
    for (QLineEdit *edit : std::initializer_list<QLineEdit *>{dteStartDate, dteEndDate, edtStartAmount, edtEndAmount,
                                                              edtSerialNo, edtTradeCode}) {
        edit->setEnabled(true);
        edit->setReadOnly(false);
    }
    edtTradeCode->setReactOnChange(true);
    edtCorpName->setReadOnly(true);

    // A platform user starts on all companies, with no trade codes loaded. Any other user is fixed
    // to their own company and organisation, which LoadTradeCodeList then sends.
    if (platformUser) {
        edtCorpNameButtonClick();
    } else {
        edtCorpName->setCode(gKvSysConfig.GetCorpCode());
        edtCorpName->setText(gKvSysConfig.CorpName);
        FOrgCode = gKvSysConfig.GetOrganCode();
    }

    // Three calendar months back (addMonths keeps the day, clipped to the month's end).
    const QDate accountDate = gKvSysConfig.AccountDate;
    // With no valid account date, the start date is left empty, and CheckCondition refuses the
    // query until one is picked.
    dteStartDate->setDate(accountDate.isValid() ? accountDate.addMonths(-3) : QDate());
    dteEndDate->setDate(accountDate);
    edtStartAmount->setBlank();
    edtEndAmount->setBlank();

    // Trade codes are loaded only when a company is set. A failure returns its text and cause
    // joined by a line break as the start-up error.
    if (!edtCorpName->Code().trimmed().isEmpty()) {
        QString text, cause;
        if (LoadTradeCodeList(text, cause) < 0)
            return text + QStringLiteral("\r\n") + cause;
    }
    return QString();
}

// ---- conditions and the query ---------------------------------------------------------------

bool TfrmFallBankAuditingList::CheckCondition()
{
    // The checks run in order, and the first failure notifies the user at its field and returns
    // what KvNotice returns. The end date may not pass the account date or fall before the start,
    // and it must lie within addMonths(3) of the start. For example, a start on 30 November allows
    // an end no later than the last day of February.
    const QDate start = dteStartDate->Date();
    const QDate end = dteEndDate->Date();
    if (!start.isValid())
        return KvNotice(QStringLiteral("请先选择交易开始日期！"), dteStartDate);
    if (!end.isValid())
        return KvNotice(QStringLiteral("请先选择交易结束日期！"), dteEndDate);
    if (end > gKvSysConfig.AccountDate)
        return KvNotice(QStringLiteral("交易结束日期不能大于当前会计日期！"), dteEndDate);
    if (end < start)
        return KvNotice(QStringLiteral("交易开始日期不能大于交易结束日期！"), dteStartDate);
    if (end > start.addMonths(3))
        return KvNotice(QStringLiteral("日期间隔不能大于3个月！"), dteEndDate);
    const double startAmount = edtStartAmount->Value();
    const double endAmount = edtEndAmount->Value();
    // The order is checked only when both bounds are non-zero, so a bound of 0 leaves the range
    // open on that side.
    if (startAmount != 0 && endAmount != 0 && endAmount < startAmount)
        return KvNotice(QStringLiteral("交易截止金额不能小于起始金额！"), edtEndAmount);
    return true;
}

void TfrmFallBankAuditingList::AppendQueryFields(TKvXMLDoc &doc)
{
    // Waiting tasks or decisions are asked for according to the list. Any other kind sends no
    // query type.
    if (ListsWaiting())
        doc.AppendChildNode(KvSection::Body, KvLandingContract::QryType, KvLandingContract::QueryOf::Waiting);
    else if (FActionKind == KvActionKind::Query)
        doc.AppendChildNode(KvSection::Body, KvLandingContract::QryType, KvLandingContract::QueryOf::Decided);
    // An empty company code is sent when all companies are chosen.
    doc.AppendChildNode(KvSection::Body, KvLandingContract::VltCorpNo, edtCorpName->Code().trimmed());
    doc.AppendChildNode(KvSection::Body, KvLandingContract::StartDate, dteStartDate->Date().toString(kDateWire));
    doc.AppendChildNode(KvSection::Body, KvLandingContract::EndDate, dteEndDate->Date().toString(kDateWire));
    doc.AppendChildNode(KvSection::Body, KvLandingContract::SerialNo, serialOnWire(edtSerialNo));
    doc.AppendChildNode(KvSection::Body, KvLandingContract::TrCode, edtTradeCode->text().trimmed());
    doc.AppendChildNode(KvSection::Body, KvLandingContract::StartAmt, amountOnWire(edtStartAmount));
    doc.AppendChildNode(KvSection::Body, KvLandingContract::EndAmt, amountOnWire(edtEndAmount));
}

int TfrmFallBankAuditingList::ReadQueryAnswer(QString &text, QString &cause)
{
    // The whole answer stays in the result set; the grid shows one page of it.
    pnlPageCtrl->SetTotalCnt(FStrQuery.RecordCount());
    if (KvGetDataQueryRecord(FStrQuery, grdList, pnlPageCtrl, cause) < 0) {
        text = KvText::GridFillError;
        return -1;
    }
    return 0;
}

void TfrmFallBankAuditingList::ExecQueryClick()
{
    TfrmDockModuleBase::ExecQueryClick();
    // When the shared query flow stops, the grid and its footer are left as they are.
    if (!QueryButtonFlow())
        return;
    if (grdList->RowCount() > 0)
        grdList->SelectRow(0);
    grdList->CalculateFooter();
}

void TfrmFallBankAuditingList::pnlPageCtrlButtonLick()
{
    // FBusy keeps a second page request out while one fills. Pages come from FStrQuery, and the
    // server is not asked again.
    if (FBusy)
        return;
    FBusy = true;
    QString cause;
    const int result = KvGetDataQueryRecord(FStrQuery, grdList, pnlPageCtrl, cause);
    FBusy = false;
    if (result < 0) {
        KvMessageError(KvText::GridFillError, cause);
        return;
    }
    if (grdList->RowCount() > 0)
        grdList->SelectRow(0);
}

// ---- company and trade codes --------------------------------------------------------------

void TfrmFallBankAuditingList::ResetTradeCodes(bool reload)
{
    // Reactions to changes in the trade code field pause until this function returns. Clearing and
    // refilling therefore set off no handler.
    KvReactionPause pause(edtTradeCode);
    edtTradeCode->Clear();
    if (reload) {
        QString text, cause;
        if (LoadTradeCodeList(text, cause) < 0)
            KvMessageError(text, cause);
        // After a reload, text that matches no loaded item is cleared, so the field holds no code
        // the company lacks.
        if (edtTradeCode->GetItemIndex() < 0)
            edtTradeCode->clear();
    }
}

void TfrmFallBankAuditingList::edtCorpNameAltBtnClick()
{
    QString code, name, organCode, organName, extra;
    // A cancelled or failed pick leaves the company, organisation and trade codes as they were.
    if (KvLoadCorprationSelect(code, name, organCode, organName, extra) < 0)
        return;
    edtCorpName->setCode(code);
    edtCorpName->setText(name);
    FOrgCode = organCode;
    ResetTradeCodes(true);
}

void TfrmFallBankAuditingList::edtCorpNameButtonClick()
{
    // All companies is an empty code with the field's caption after "所有". The organisation is
    // cleared and the trade codes are emptied without a reload.
    edtCorpName->setCode(QString());
    edtCorpName->setText(QStringLiteral("所有") + KvGetControlCaption(edtCorpName));
    FOrgCode.clear();
    ResetTradeCodes(false);
}

int TfrmFallBankAuditingList::LoadTradeCodeList(QString &text, QString &cause)
{
    KvExchangeSteps steps;
    namespace L = KvRuleContract::Lookup;
    // Only the organisation and company are sent. Each answer row adds one code with its name to
    // the field, which the caller must have cleared first.
    steps.TradeCode = L::Trades;
    steps.LookupFlags = true;
    steps.LastFlag = false;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, QLatin1String(L::OrgCode), FOrgCode);
        doc.AppendChildNode(KvSection::Body, QLatin1String(L::VltCorpNo), edtCorpName->Code().trimmed());
    };
    steps.Answer = [this](TKvXMLDoc &, TKvStrQuery &rows, QString &, QString &) {
        for (int row = 1; row <= rows.RecordCount(); ++row)
            edtTradeCode->AddItem(rows.GetFieldValue(QLatin1String(L::TrCode), row),
                                  rows.GetFieldValue(QLatin1String(L::TrName), row));
        edtTradeCode->DeleteInValidChar();
        return 0;
    };
    return KvRunLookup(nullptr, nullptr, steps, QStringLiteral("加载交易码列表出错！"), text, cause);
}

// ---- rows and the screens they open ----------------------------------------------------------

bool TfrmFallBankAuditingList::PackRow(bool deal)
{
    // The record is built in a copy and stored only after every cell has been read. A bad date or
    // time therefore leaves FDataRecord unchanged. A decision (deal true) takes its serial and
    // request number from the deal columns, and both its date and time from the deal time cell.
    const int row = grdList->SelectedRow();
    try {
        if (row < 0)
            throw std::runtime_error("没有选中的记录");
        const TNextGrid *g = grdList;
        TTradeSerialInfo packed = FDataRecord; // fields not named here stay as they are
        packed.OrderNo = g->Cell(colFlowOrderNo, row);
        packed.SubOrderNo = g->Cell(colFlowSubOrderNo, row);
        packed.CorpCode = g->Cell(colCorpCode, row);
        packed.CorpName = g->Cell(colCorpName, row);
        packed.SerialNo = g->Cell(deal ? colDealSerialNo : colSerialNo, row);
        packed.TradeDate = dateOf(g, deal ? colDealTime : colTradeDate, row);
        packed.TradeTime = timeOf(g, deal ? colDealTime : colTradeTime, row);
        packed.TradeCode = g->Cell(colTradeCode, row);
        packed.TradeName = g->Cell(colTradeName, row);
        packed.ReqNo = g->Cell(deal ? colDealReqNo : colReqNo, row);
        packed.Stat = g->Cell(colStatCode, row);
        FDataRecord = packed;
    } catch (...) {
        KvMessageError(QStringLiteral("设置当前记录数据出错！"), KvExceptionMessage(std::current_exception()));
        return false;
    }
    return true;
}

int TfrmFallBankAuditingList::PackRecord()
{
    // 0 when the task row is packed, -1 after the error has been shown.
    return PackRow(false) ? 0 : -1;
}

int TfrmFallBankAuditingList::PackDealRecord()
{
    return PackRow(true) ? 0 : -1;
}

int TfrmFallBankAuditingList::DownLoadDataFile(QString &text)
{
    // The file is named by the row's decision company and decision request number. Callers check
    // for a selected row first.
    const int row = grdList->SelectedRow();
    return KvFetchFallScreenData(grdList->Cell(colDealCorpNo, row), grdList->Cell(colDealReqNo, row), text);
}

void TfrmFallBankAuditingList::ExecAddClick()
{
    TfrmDockModuleBase::ExecAddClick();
    // The notice names the same action as the button's label.
    if (grdList->SelectedRow() < 0) {
        KvNotice(FReassigns ? QStringLiteral("请先选择需要改派的记录！") : QStringLiteral("请先选择需要落地的记录！"),
                 nullptr);
        return;
    }
    if (PackRecord() < 0)
        return;
    TModuleInfo info;
    // The task's payment, by its serial and date, as the screen opened on it names it.
    info.FuncCode = FReassigns ? KvLandingTaskContract::Reassignment : kProcessTask;
    // The address of FDataRecord is passed, so the screen opened is given this list's record for
    // the row just packed.
    info.TradeSerialInfo = &FDataRecord;
    KvLoadModule(info);
}

void TfrmFallBankAuditingList::ExecEditClick()
{
    TfrmDockModuleBase::ExecEditClick();
    if (grdList->SelectedRow() < 0) {
        KvNotice(QStringLiteral("请先选择需要查看详情的记录！"), grdList);
        return;
    }
    QString text;
    // The data file is downloaded before the row is packed, so a failed download opens nothing and
    // leaves FDataRecord as it was.
    if (DownLoadDataFile(text) < 0) {
        KvMessageError(QStringLiteral("下载界面数据文件出错！"), text);
        return;
    }
    if (PackDealRecord() < 0)
        return;
    TModuleInfo info;
    info.FuncCode = QStringLiteral("100325V");
    // The decision's date (yyyyMMdd) followed by its serial keys the instance of the view.
    info.InstanceKey = FDataRecord.TradeDate + FDataRecord.SerialNo;
    info.TradeSerialInfo = &FDataRecord;
    KvLoadModule(info);
}

void TfrmFallBankAuditingList::ExecFlowClick()
{
    tbnFlowClick();
}

void TfrmFallBankAuditingList::tbnFlowClick()
{
    // FBusy keeps a repeated click from opening the flow view twice. The task row, not its
    // decision, is packed for the view.
    if (FBusy)
        return;
    FBusy = true;
    if (grdList->SelectedRow() >= 0) {
        if (PackRecord() == 0)
            KvLoadFallFlowInfoView(FDataRecord);
    } else {
        KvNotice(QStringLiteral("请先选择需要查看流程详情的记录！"), grdList);
    }
    FBusy = false;
}

bool TfrmFallBankAuditingList::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter on the grid are consumed and act as a double click. Every other event goes
    // to the base class.
    if (watched == grdList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            grdListDblClick();
            return true;
        }
    }
    return TfrmDockModuleBase::eventFilter(watched, event);
}

void TfrmFallBankAuditingList::grdListDblClick()
{
    // With no row selected, focus only returns to the grid.
    if (grdList->SelectedRow() < 0) {
        grdList->setFocus();
        return;
    }
    // Clicking the button runs the same handler the toolbar does, including its checks.
    if (ListsWaiting())
        tbnAdd->click();
    else
        tbnEdit->click();
}

// ---- print, export, columns -----------------------------------------------------------------

void TfrmFallBankAuditingList::ExecPrintClick()
{
    TfrmDockModuleBase::ExecPrintClick();
    // An empty grid prints nothing and asks for a query first.
    if (grdList->RowCount() == 0) {
        KvMessageError(QStringLiteral("没有记录需要打印，请先进行查询！"), QString());
        return;
    }
    TModuleInfo info;
    info.FuncCode = FModuleInfo.FuncCode;
    // The report title follows the list: waiting tasks or decisions.
    info.ModuleName = ListsWaiting() ? QStringLiteral("银行待落地记录信息表")
                                     : QStringLiteral("银行落地审批记录信息表");
    info.Reserved2 = FModuleInfo.Reserved2;

    // Each condition under the caption its label shows on screen.
    const QString format = dteStartDate->DisplayFormat();
    // A range condition prints as its start, the end field's caption and its end, each date in its
    // field's display format.
    const TRepVariables variables = {
        KvControlVariable(QStringLiteral("CorpName"), edtCorpName, edtCorpName->text().trimmed()),
        KvControlVariable(QStringLiteral("SerialNo"), edtSerialNo, edtSerialNo->text().trimmed()),
        KvControlVariable(QStringLiteral("TradeDate"), dteStartDate,
                          KvFormat(QStringLiteral("%s %s %s"),
                                   {dteStartDate->Date().toString(format), KvGetControlCaption(dteEndDate),
                                    dteEndDate->Date().toString(dteEndDate->DisplayFormat())})),
        KvControlVariable(QStringLiteral("TradeCode"), edtTradeCode, edtTradeCode->text().trimmed()),
        KvControlVariable(QStringLiteral("Amount"), edtStartAmount,
                          KvFormat(QStringLiteral("%s %s %s"),
                                   {edtStartAmount->text(), KvGetControlCaption(edtEndAmount), edtEndAmount->text()})),
    };
    KvPrintSimpleReport(info, variables, grdList, 1, 1, QString(), QString(), QString());
}

void TfrmFallBankAuditingList::ExecExportClick()
{
    TfrmDockModuleBase::ExecExportClick();
    QString text, cause;
    // The whole grid is exported. A failure shows its text and cause.
    if (KvExportDataGridToFile(grdList, text, cause, QString(), QString(), true, false, nullptr) < 0)
        KvMessageError(text, cause);
}

void TfrmFallBankAuditingList::ExecDisplayClick()
{
    TfrmDockModuleBase::ExecDisplayClick();
    // The column set dialog stores the layout under the same key that showEvent loads.
    KvLoadGridColumnSet(FGridKey, kGridName, grdList);
}

// ---- the task-record message ------------------------------------------------------------------

void TfrmFallBankAuditingList::WMUpdateFallTaskRecord(const TTradeSerialInfo *record)
{
    // The rows are searched from the last upward. A row matches on serial, trade date as yyyyMMdd
    // (an invalid cell compares as empty), flow order number and sub-order number. Only the first
    // match found is deleted, and then the first row is selected and the footer is recalculated.
    if (!record)
        return;
    for (int row = grdList->RowCount() - 1; row >= 0; --row) {
        const QDate date = grdList->CellAsDate(colTradeDate, row);
        if (grdList->Cell(colSerialNo, row) != record->SerialNo
            || (date.isValid() ? date.toString(kDateWire) : QString()) != record->TradeDate
            || grdList->Cell(colFlowOrderNo, row) != record->OrderNo
            || grdList->Cell(colFlowSubOrderNo, row) != record->SubOrderNo)
            continue;
        // Only the grid row goes: the result set still holds the task, so a page filled anew
        // shows it again until the next query.
        grdList->DeleteRow(row);
        if (grdList->RowCount() > 0)
            grdList->SelectRow(0);
        grdList->CalculateFooter();
        return;
    }
}

int LoadFallBankAuditingList(const TModuleInfo &info, TActionKind kind)
{
    // The list is opened for new work or a query only: no transaction of the flow to take
    // over, no voucher to print on its own, and nothing it shows is edited.
    KvDockedLoaderOptions options;
    // No serial is copied, no voucher is printed on its own, and no read-only refresh is asked
    // for.
    options.CopySerial = false;
    options.PrintOnly = false;
    options.RefreshReadOnly = false;
    return KvLoadDockedScreen<TfrmFallBankAuditingList>(info, kind, frmFallBankAuditingList, options);
}
