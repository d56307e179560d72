#pragma once

// What every screen is built from, written once: the characters its edits refuse, captioned
// controls placed on a panel, a grid's columns as a table, a notice that names a control and
// takes the focus there, the code-select edit's reaction switch held off while the screen
// rewrites the edit, and the fields every request on a landed payment shows (the payment by
// serial and date, and the reason). A screen declares its controls and columns as data and
// calls these:
//
//   const KvControlPlacer place(pnlCondition, {.Height = 24});
//   edtSerialNo = place.add<TRzEdit>("edtSerialNo", QStringLiteral("流水号："), 375, 10, 140);
//
//   const KvGridColumn<TfrmList> kColumns[] = {
//       {&TfrmList::colSerialNo, "colSerialNo", K::Text, "流水号", "SERIAL_NO", KvShown::Yes, 100},
//       …
//   };
//   KvAddGridColumns(grdList, this, kColumns);

#include "KvPublicExport.h"
#include "KvTypes.h"
#include "TNxCustomColumn.h"

#include <QElapsedTimer>
#include <QString>

#include <cstddef>
#include <functional>
#include <span>
#include <utility>

class QWidget;
class TKvCodeSelect;
class TKvXMLDoc;
class TNextGrid;
class TRzDateEdit;
class TRzEdit;
class TRzMemo;

// ---- characters the edits refuse -----------------------------------------------------------

// What would break the request values, the server's bar-separated rows and the rule data file.
namespace KvRefusedChars {
// Edits, button edits and memos.
inline const QString Edit = QStringLiteral("&\"<>[]|-/");
// Code-select edits take the bar (their items join code and text with it) but not the space.
inline const QString CodeSelect = QStringLiteral("&\"<>[]-/ ");
// Fields that show a date take the hyphen between its parts.
inline const QString Date = QStringLiteral("&\"<>[]|/");
} // namespace KvRefusedChars

// ---- captioned controls ------------------------------------------------------------------------

// How a screen places its controls.
struct KvPlacement
{
    int Height = 25;              // unless a control names its own
    bool EnterMovesFocus = false; // Enter moves on to the next control
    bool ReadOnly = false;        // shown and not typed into until start-up opens it
    QString RefusedChars;         // refused by the edits and memos placed (none when empty)
};

// Places controls on one parent: each is created there, named by its objectName, put at its
// place and captioned by its bound label (no label for an empty caption); then the placement's
// settings apply to the controls that have them.
class KVPUBLIC_EXPORT KvControlPlacer
{
public:
    explicit KvControlPlacer(QWidget *parent, KvPlacement placement = {});

    template <class Control>
    Control *add(const char *name, const QString &caption, int left, int top, int width, int height = 0) const
    {
        auto *control = new Control(m_parent);
        place(control, name, caption, left, top, width, height);
        if constexpr (requires { control->setEnterMovesFocus(true); }) {
            if (m_placement.EnterMovesFocus)
                control->setEnterMovesFocus(true);
        }
        if constexpr (requires { control->setRefusedChars(QString()); }) {
            if (!m_placement.RefusedChars.isEmpty())
                control->setRefusedChars(m_placement.RefusedChars);
        }
        if constexpr (requires { control->setReadOnly(true); }) {
            if (m_placement.ReadOnly)
                control->setReadOnly(true);
        }
        return control;
    }

    QWidget *parent() const { return m_parent; }

private:
    void place(QWidget *control, const char *name, const QString &caption, int left, int top, int width,
               int height) const;

    QWidget *m_parent;
    KvPlacement m_placement;
};

// ---- grid columns ----------------------------------------------------------------------------

// How a column shows at start: shown; hidden, the user may show it through the column
// settings; never, the column settings do not offer it (AlwaysHide).
enum class KvShown : quint8 { Yes, Hidden, Never };

// One grid column as data. Texts are UTF-8.
struct KvColumnSpec
{
    const char *Name; // the column's component name ("colSerialNo")
    TNxCustomColumn::Kind Kind = TNxCustomColumn::Kind::Text;
    const char *Header = "";
    const char *Field = ""; // the result field it shows
    KvShown Shown = KvShown::Yes;
    int Width = 0;                    // 0: the grid's default
    const char *Dictionary = nullptr; // code dictionary of the text it shows
    const char *Format = nullptr;     // a number's or date's format; a sum footer's too
    Qt::Alignment Align = {};         // none: as the kind aligns
    TNxCustomColumn::FooterType Footer = TNxCustomColumn::FooterType::None;
    const char *FooterCaption = nullptr; // text before a footer's figure
    bool HideWhenEmpty = false;          // a zero or empty number, date or time shows nothing
    const char *FooterGroup = nullptr;   // a sum footer's line per text of this column ("colCurrName")
};

// A column a form keeps in a member: the member, then the declaration's fields in their order
// ({&TfrmList::colSerialNo, "colSerialNo", K::Text, "流水号", "SERIAL_NO", KvShown::Yes, 100}).
template <class Form>
struct KvGridColumn : KvColumnSpec
{
    template <class... Fields>
    constexpr KvGridColumn(TNxCustomColumn *Form::*member, Fields &&...fields)
        : KvColumnSpec{std::forward<Fields>(fields)...}, Member(member)
    { }
    TNxCustomColumn *Form::*Member;
};

// Adds the column to the grid (after those it has) as its declaration describes it.
KVPUBLIC_EXPORT TNxCustomColumn *KvAddGridColumn(TNextGrid *grid, const KvColumnSpec &declared);
// Adds the columns in table order.
KVPUBLIC_EXPORT void KvAddGridColumns(TNextGrid *grid, std::span<const KvColumnSpec> columns);

// Adds the columns in table order and keeps each in its member of `form`.
template <class Form, std::size_t N>
void KvAddGridColumns(TNextGrid *grid, Form *form, const KvGridColumn<Form> (&columns)[N])
{
    for (const KvGridColumn<Form> &column : columns)
        form->*column.Member = KvAddGridColumn(grid, column);
}

// ---- focus and notices -------------------------------------------------------------------------

// True when the control is shown, enabled and takes the keyboard focus (the Delphi CanFocus).
KVPUBLIC_EXPORT bool KvCanFocus(const QWidget *control);
// Moves the focus to the control when it can take it.
KVPUBLIC_EXPORT void KvFocusIfCan(QWidget *control);
// The control's Visible property: not hidden explicitly (its screen may not be shown yet).
KVPUBLIC_EXPORT bool KvIsShown(const QWidget *control);
// A check that stops: the information box (message kind 0) with `text`, then the focus to the
// control it names when it can take it (none when null). False, for `return KvNotice(…)`.
KVPUBLIC_EXPORT bool KvNotice(const QString &text, QWidget *focus);

// ---- the code-select edit's reaction switch ----------------------------------------------------

// Turns a code-select edit's reaction switch off for a scope and restores what it was, also
// when an exception passes: the screen rewrites the edit and nothing reacts to that.
class KVPUBLIC_EXPORT KvReactionPause
{
public:
    explicit KvReactionPause(TKvCodeSelect *edit);
    ~KvReactionPause();
    KvReactionPause(const KvReactionPause &) = delete;
    KvReactionPause &operator=(const KvReactionPause &) = delete;

private:
    TKvCodeSelect *m_edit;
    bool m_was;
};

// Rewrites of a code-select edit, each with its reaction switch held off.
// Empties its text, selection and lists.
KVPUBLIC_EXPORT void KvClearCodeSelect(TKvCodeSelect *edit);
// One item, chosen: an edit that offers exactly what it shows.
KVPUBLIC_EXPORT void KvSetSingleItem(TKvCodeSelect *edit, const QString &code, const QString &text);
// Empties its text when no item is chosen.
KVPUBLIC_EXPORT void KvEmptyTextIfNone(TKvCodeSelect *edit);

// ---- long loops ----------------------------------------------------------------------------------

// Lets the user interface paint and run its timers during a long loop, at most every few
// milliseconds so that the loop itself stays fast. User input is held back: the wait window
// is up and the loop works on the screen's own data.
class KVPUBLIC_EXPORT KvUiBreather
{
public:
    static constexpr int IntervalMs = 20;
    KvUiBreather();
    void operator()()
    {
        if ((++m_count & 0xFF) == 0 && m_timer.elapsed() >= IntervalMs)
            breathe();
    }
    // After `steps` units of work done at once.
    void operator()(unsigned steps)
    {
        const unsigned before = m_count;
        m_count += steps;
        if (((before ^ m_count) & ~0xFFu) != 0 && m_timer.elapsed() >= IntervalMs)
            breathe();
    }

private:
    void breathe();
    QElapsedTimer m_timer;
    unsigned m_count = 0;
};

// ---- a request on a landed payment ---------------------------------------------------------------

// What every request on a payment waiting at its landing organisation shows beside its own
// fields: the payment, by serial number (edtSerialNo) and accounting date (dteTradeDate), and
// the reason given (mmoReason, 420 by 60 pixels, sent as one line). Opened on a payment (a
// list's row, the payment's view), the request names that payment and nothing is retyped.
class KVPUBLIC_EXPORT KvPaymentRequestFields
{
public:
    // Places the payment's two fields at `top` and 35 pixels below, the reason at `reasonTop`
    // under `reasonCaption` ("撤回原因："); fills the payment the screen was opened on.
    KvPaymentRequestFields(const KvControlPlacer &place, int left, int top, int reasonTop, const QString &reasonCaption,
                           const TModuleInfo &info, TActionKind kind);

    TRzEdit *edtSerialNo = nullptr;
    TRzDateEdit *dteTradeDate = nullptr;
    TRzMemo *mmoReason = nullptr;

    // Calls `changed` on every change of the three fields.
    void onChange(QObject *context, const std::function<void()> &changed) const;
    // The user may type the payment of a new request (a change keeps the payment it names),
    // and the reason.
    void setEditable(TActionKind kind) const;
    // A notice naming the first empty field, false; else true.
    bool check() const;
    // old_serial_no, old_tr_acdt and the reason (message).
    void appendTo(TKvXMLDoc &doc) const;
    // The payment and the reason, each under the caption the screen shows it with.
    TRepVariables paymentVariables() const;
    TRepVariable reasonVariable() const;

private:
    QString reasonLine() const;
};
