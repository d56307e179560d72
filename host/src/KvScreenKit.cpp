/*
 * Holds the helpers screens use to build themselves in code. The placer names and positions
 * controls and fills their bound-label captions, and column specs become typed grid columns. Focus
 * and notice helpers back the entry checks. KvReactionPause switches off a code-select edit's
 * change reaction while its contents are rewritten. KvUiBreather lets long loops repaint.
 * KvPaymentRequestFields lays out the serial number, date and reason controls for a request on a
 * landed payment. It checks them and writes them to the request body and to report variables.
 */
#include "KvScreenKit.h"

#include "KvBoundLabel.h"
#include "KvLandingTaskContract.h"
#include "KvPublic.h"
#include "TKvCodeSelect.h"
#include "TKvXMLDoc.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

#include <QCoreApplication>
#include <QWidget>

// ---- captioned controls ------------------------------------------------------------------------

KvControlPlacer::KvControlPlacer(QWidget *parent, KvPlacement placement)
    : m_parent(parent), m_placement(std::move(placement))
{ }

void KvControlPlacer::place(QWidget *control, const char *name, const QString &caption, int left, int top, int width,
                            int height) const
{
    control->setObjectName(QLatin1String(name));
    // A height of zero or less takes the placement's default height.
    control->setGeometry(left, top, width, height > 0 ? height : m_placement.Height);
    // An empty caption, or a control without a bound label host, leaves any label as it is.
    if (!caption.isEmpty()) {
        if (KvBoundLabelHost *label = KvBoundLabelHostOf(control))
            label->setBoundLabelCaption(caption);
    }
}

// ---- grid columns ----------------------------------------------------------------------------

TNxCustomColumn *KvAddGridColumn(TNextGrid *grid, const KvColumnSpec &declared)
{
    using Kind = TNxCustomColumn::Kind;
    // Name, field, dictionary and footer group are read as Latin-1. Header, format and captions
    // are read as UTF-8.
    const QString name = QLatin1String(declared.Name);
    TNxCustomColumn *column = nullptr;
    switch (declared.Kind) {
    case Kind::Text:
        column = grid->AddColumn<TNxTextColumn>(name);
        break;
    case Kind::Number:
        column = grid->AddColumn<TNxNumberColumn>(name);
        break;
    case Kind::Date:
        column = grid->AddColumn<TNxDateColumn>(name);
        break;
    case Kind::Time:
        column = grid->AddColumn<TNxTimeColumn>(name);
        break;
    case Kind::Image:
        column = grid->AddColumn<TNxImageColumn>(name);
        break;
    case Kind::CheckBox:
        column = grid->AddColumn<TNxCheckBoxColumn>(name);
        break;
    }
    column->setHeader(QString::fromUtf8(declared.Header));
    column->setFieldName(QLatin1String(declared.Field));
    if (declared.Dictionary)
        column->setFieldKeyValue(QLatin1String(declared.Dictionary));
    if (declared.Format)
        column->setFormatMask(QString::fromUtf8(declared.Format));
    if (declared.Width > 0)
        column->setWidth(declared.Width);
    // An alignment of 0 keeps the column's default.
    if (declared.Align.toInt() != 0)
        column->setAlignment(declared.Align);
    // Footer settings apply only when a footer type is declared. Sum footers reuse the column's
    // format mask.
    if (declared.Footer != TNxCustomColumn::FooterType::None) {
        column->setFooter(declared.Footer);
        if (declared.FooterCaption)
            column->setFooterCaption(QString::fromUtf8(declared.FooterCaption));
        if (declared.Footer == TNxCustomColumn::FooterType::Sum && declared.Format)
            column->setFooterFormatMask(QString::fromUtf8(declared.Format));
        if (declared.FooterGroup)
            column->setFooterGroupColumn(QLatin1String(declared.FooterGroup));
    }
    column->setHideWhenEmpty(declared.HideWhenEmpty);
    // Never makes the column AlwaysHide and invisible. Yes makes it visible. Any other value makes
    // it invisible but not AlwaysHide, so the column settings still offer it.
    column->setAlwaysHide(declared.Shown == KvShown::Never);
    column->setVisible(declared.Shown == KvShown::Yes);
    return column;
}

void KvAddGridColumns(TNextGrid *grid, std::span<const KvColumnSpec> columns)
{
    for (const KvColumnSpec &column : columns)
        KvAddGridColumn(grid, column);
}

// ---- focus and notices -------------------------------------------------------------------------

bool KvCanFocus(const QWidget *control)
{
    // Uses isVisible, which requires all parents to be shown. KvIsShown only asks whether the
    // control itself was hidden.
    return control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

void KvFocusIfCan(QWidget *control)
{
    if (KvCanFocus(control))
        control->setFocus(Qt::OtherFocusReason);
}

bool KvIsShown(const QWidget *control)
{
    return control && !control->isHidden();
}

// Always returns false so a check can return its result directly. A null focus control is passed
// over by KvCanFocus.
bool KvNotice(const QString &text, QWidget *focus)
{
    KvMessageInformation(text, 0, false);
    KvFocusIfCan(focus);
    return false;
}

// ---- the code-select edit's reaction switch ----------------------------------------------------

KvReactionPause::KvReactionPause(TKvCodeSelect *edit) : m_edit(edit), m_was(edit->ReactOnChange())
{
    // The previous setting is remembered and restored by the destructor, so nested pauses restore
    // correctly.
    m_edit->setReactOnChange(false);
}

KvReactionPause::~KvReactionPause()
{
    m_edit->setReactOnChange(m_was);
}

void KvClearCodeSelect(TKvCodeSelect *edit)
{
    KvReactionPause pause(edit);
    edit->Clear();
}

void KvSetSingleItem(TKvCodeSelect *edit, const QString &code, const QString &text)
{
    KvReactionPause pause(edit);
    edit->Clear();
    edit->AddItem(code, text);
    // The first item is selected only if the list still holds an item after DeleteInValidChar.
    edit->DeleteInValidChar();
    if (edit->Count() > 0)
        edit->SetItemIndex(0);
}

void KvEmptyTextIfNone(TKvCodeSelect *edit)
{
    // Text is cleared only when no item is selected, and the pause keeps the clearing from
    // triggering a reaction.
    if (edit->GetItemIndex() >= 0)
        return;
    KvReactionPause pause(edit);
    edit->setText(QString());
}

// ---- long loops ----------------------------------------------------------------------------------

KvUiBreather::KvUiBreather()
{
    m_timer.start();
}

void KvUiBreather::breathe()
{
    // User input is excluded, so clicks and keys are not handled in the middle of a loop while
    // painting still happens. The restart makes the elapsed time count from the last breath.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_timer.restart();
}

// ---- a request on a landed payment ---------------------------------------------------------------

KvPaymentRequestFields::KvPaymentRequestFields(const KvControlPlacer &place, int left, int top, int reasonTop,
                                               const QString &reasonCaption, const TModuleInfo &info, TActionKind kind)
{
    // The serial and date fields sit 35 pixels apart. The reason memo is 420 by 60 at reasonTop.
    edtSerialNo = place.add<TRzEdit>("edtSerialNo", QStringLiteral("支付流水号："), left, top, 150);
    dteTradeDate = place.add<TRzDateEdit>("dteTradeDate", QStringLiteral("支付会计日期："), left, top + 35, 150);
    mmoReason = place.add<TRzMemo>("mmoReason", reasonCaption, left, reasonTop, 420, 60);
    edtSerialNo->setMaxLength(20);
    mmoReason->setMaxLength(200);
    // Prefilled only for new requests opened with serial information. A date string that does not
    // parse as yyyyMMdd gives an invalid date, which check() rejects.
    if (kind == KvActionKind::New && info.TradeSerialInfo) {
        edtSerialNo->setText(info.TradeSerialInfo->SerialNo);
        dteTradeDate->setDate(QDate::fromString(info.TradeSerialInfo->TradeDate, QStringLiteral("yyyyMMdd")));
    }
}

void KvPaymentRequestFields::onChange(QObject *context, const std::function<void()> &changed) const
{
    // The date edit is a TRzEdit, so it shares textChanged; the memo reports through its own
    // OnChange.
    for (TRzEdit *edit : {edtSerialNo, static_cast<TRzEdit *>(dteTradeDate)})
        QObject::connect(edit, &TRzEdit::textChanged, context, changed);
    QObject::connect(mmoReason, &TRzMemo::OnChange, context, changed);
}

void KvPaymentRequestFields::setEditable(TActionKind kind) const
{
    // Serial number and date become editable only for New, while the reason is editable for every
    // kind. Nothing is made read-only here.
    if (kind == KvActionKind::New) {
        edtSerialNo->setReadOnly(false);
        dteTradeDate->setReadOnly(false);
    }
    mmoReason->setReadOnly(false);
}

bool KvPaymentRequestFields::check() const
{
    // Stops at the first empty field, then shows the notice and focuses that field. The reason is
    // simplified before testing, so whitespace alone fails.
    if (edtSerialNo->text().trimmed().isEmpty())
        return KvNotice(KvGetControlCaption(edtSerialNo) + QStringLiteral("不能为空！"), edtSerialNo);
    if (!dteTradeDate->Date().isValid())
        return KvNotice(KvGetControlCaption(dteTradeDate) + QStringLiteral("不能为空！"), dteTradeDate);
    if (reasonLine().isEmpty())
        return KvNotice(KvGetControlCaption(mmoReason) + QStringLiteral("不能为空！"), mmoReason);
    return true;
}

void KvPaymentRequestFields::appendTo(TKvXMLDoc &doc) const
{
    namespace C = KvLandingTaskContract;
    // Each value is written in the same form check() validated: trimmed serial, yyyyMMdd date and
    // simplified reason.
    doc.AppendChildNode(KvSection::Body, C::OldSerialNo, edtSerialNo->text().trimmed());
    doc.AppendChildNode(KvSection::Body, C::OldTrAcdt, dteTradeDate->Date().toString(QStringLiteral("yyyyMMdd")));
    doc.AppendChildNode(KvSection::Body, C::Reason, reasonLine());
}

TRepVariables KvPaymentRequestFields::paymentVariables() const
{
    // TradeDate uses the edit's displayed text, not the yyyyMMdd form sent in the request.
    return {KvControlVariable(QStringLiteral("SerialNo"), edtSerialNo, edtSerialNo->text().trimmed()),
            KvControlVariable(QStringLiteral("TradeDate"), dteTradeDate, dteTradeDate->text())};
}

TRepVariable KvPaymentRequestFields::reasonVariable() const
{
    return KvControlVariable(QStringLiteral("Reason"), mmoReason, reasonLine());
}

QString KvPaymentRequestFields::reasonLine() const
{
    // simplified() trims both ends and turns each run of spaces and line breaks into one space.
    return mmoReason->toPlainText().simplified();
}
