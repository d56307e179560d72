/*
 * A code-and-text picker built on the edit. Items are parallel lists of codes and texts, m_index
 * is the chosen item, and the text shows either the code or the text of that item, as the show
 * mode says. Typing that equals a shown value sets m_index and opens a popup list filtered by the
 * typed text; a pick from the popup, by click or Enter, sets the item and emits OnMatchClick. A
 * choice made by typing alone is remembered in m_typedChoice and reported with OnMatchClick when
 * the focus leaves, followed by OnExit. Text set by the program goes through setTextQuietly, so
 * onTextChanged does not match it again.
 */
#include "TKvCodeSelect.h"

#include "KvComponents.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

// The popup list. Like a completer's popup it takes the keyboard while open: navigation keys
// move in the list, Enter picks, Escape closes, and every other key goes on to the edit so
// the user keeps typing (and filtering).
class KvCodeSelectPopup : public QListWidget
{
public:
    explicit KvCodeSelectPopup(TKvCodeSelect *edit) : QListWidget(edit), m_edit(edit)
    {
        // A popup window that never takes the focus, so the edit keeps the focus and its cursor
        // while the list is open.
        setWindowFlags(Qt::Popup);
        setFocusPolicy(Qt::NoFocus);
        setUniformItemSizes(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Each row keeps its item's index in UserRole, because filtering makes row numbers differ
        // from item indexes.
        connect(this, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { m_edit->pick(item->data(Qt::UserRole).toInt()); });
    }

    void fill(const QString &filter)
    {
        clear();
        // The chosen item becomes the current row when it passes the filter, otherwise the first
        // row does; the filter is a case-insensitive substring test on the caption, so part of the
        // code or of the text finds an item.
        int current = 0;
        for (int i = 0; i < m_edit->Count(); ++i) {
            const QString caption = m_edit->itemCaption(i);
            if (!filter.isEmpty() && !caption.contains(filter, Qt::CaseInsensitive))
                continue;
            auto *item = new QListWidgetItem(caption, this);
            item->setData(Qt::UserRole, i);
            if (i == m_edit->GetItemIndex())
                current = count() - 1;
        }
        if (count() > 0)
            setCurrentRow(current);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Alt+Up or Alt+Down closes the list, the counterpart of Alt+Down opening it from the
            // edit.
            if (event->modifiers() & Qt::AltModifier) {
                hide();
                return;
            }
            [[fallthrough]];
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QListWidget::keyPressEvent(event);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QListWidgetItem *item = currentItem())
                m_edit->pick(item->data(Qt::UserRole).toInt());
            else
                hide();
            return;
        case Qt::Key_Escape:
            hide();
            return;
        default:
            // Other keys, letters and Backspace among them, are typed into the edit, whose edit
            // handler refills the list.
            QApplication::sendEvent(m_edit, event);
            return;
        }
    }

private:
    TKvCodeSelect *m_edit;
};

TKvCodeSelect::TKvCodeSelect(QWidget *parent) : TRzEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TKvCodeSelect::onTextChanged);
    connect(this, &QLineEdit::textEdited, this, &TKvCodeSelect::onTextEdited);
}

TKvCodeSelect::~TKvCodeSelect() = default;

void TKvCodeSelect::AddItem(const QString &code, const QString &text)
{
    m_codes.append(code);
    m_texts.append(text);
}

void TKvCodeSelect::ClearItems()
{
    m_codes.clear();
    m_texts.clear();
    // The choice goes with the items, since its index would point at nothing.
    m_index = -1;
    m_typedChoice = false;
    hidePopup();
}

void TKvCodeSelect::Clear()
{
    ClearItems();
    // Set quietly: the choice is already cleared and no matching is wanted.
    setTextQuietly(QString());
}

int TKvCodeSelect::IndexOfCode(const QString &code) const
{
    return int(m_codes.indexOf(code));
}

void TKvCodeSelect::SetItemIndex(int index)
{
    m_typedChoice = false;
    // An out-of-range index clears the choice but leaves the text as it stands.
    if (index < 0 || index >= Count()) {
        m_index = -1;
        return;
    }
    m_index = index;
    setTextQuietly(shownValue(index));
}

QString TKvCodeSelect::GetValue() const
{
    return m_index >= 0 && m_index < Count() ? m_texts.at(m_index) : QString();
}

QString TKvCodeSelect::GetCode() const
{
    return m_index >= 0 && m_index < Count() ? m_codes.at(m_index) : QString();
}

void TKvCodeSelect::DeleteInValidChar()
{
    for (QString &code : m_codes)
        code = KvComponents::stripChars(code, RefusedChars());
    if (m_index >= Count())
        m_index = -1;
}

QString TKvCodeSelect::itemCaption(int index) const
{
    const QString &code = m_codes.at(index);
    const QString &text = m_texts.at(index);
    // An item with neither code nor text gets an empty caption rather than the separator alone.
    if (code.isEmpty() && text.isEmpty())
        return QString();
    return code + m_separator + text;
}

QString TKvCodeSelect::shownValue(int index) const
{
    return m_showMode == ShowMode::Code ? m_codes.at(index) : m_texts.at(index);
}

void TKvCodeSelect::setTextQuietly(const QString &text)
{
    // The previous flag is restored, not cleared, so nested quiet sets do not switch matching back
    // on too early.
    const bool was = m_quiet;
    m_quiet = true;
    setText(text);
    m_quiet = was;
}

void TKvCodeSelect::onTextChanged(const QString &text)
{
    // While m_quiet is set or m_react is off, the choice is left as it stands.
    if (m_quiet || !m_react)
        return;
    // An empty text chooses nothing, even though lists start with an empty item: that item is
    // chosen only by picking it.
    const QString wanted = text.trimmed();
    int found = -1;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < Count(); ++i) {
            // The trimmed text must equal the shown value exactly; when shown values repeat, the
            // first equal item wins.
            if (shownValue(i) == wanted) {
                found = i;
                break;
            }
        }
    }
    m_index = found;
}

void TKvCodeSelect::onTextEdited(const QString &text)
{
    if (!m_react || isReadOnly())
        return;
    // QLineEdit reports the edit before the change: match here first, so the flag below
    // sees the choice this very keystroke made.
    onTextChanged(text);
    // Only a keystroke that lands on an item counts as a typed choice; a later keystroke that
    // leaves no match clears it again.
    m_typedChoice = m_index >= 0;
    // Empty text opens the whole list, any other text filters it.
    if (hasFocus() || isPopupVisible())
        showPopup(!text.trimmed().isEmpty());
}

void TKvCodeSelect::pick(int index)
{
    // The popup closes even when the index is out of range.
    hidePopup();
    if (index < 0 || index >= Count())
        return;
    m_index = index;
    m_typedChoice = false;
    // Set quietly, so onTextChanged does not match by value again and, with repeated shown values,
    // choose an earlier item than the one picked.
    setTextQuietly(shownValue(index));
    Q_EMIT OnMatchClick();
}

bool TKvCodeSelect::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void TKvCodeSelect::showPopup(bool filtered)
{
    if (!isEnabled() || isReadOnly())
        return;
    if (!m_popup)
        m_popup = new KvCodeSelectPopup(this);
    m_popup->fill(filtered ? text().trimmed() : QString());
    if (m_popup->count() == 0) {
        m_popup->hide();
        return;
    }
    // At least 16 pixels per row and at most 10 rows: 25 items of 18 pixels with a frame of 1 give
    // a height of 10 * 18 + 2 + 2 = 184.
    const int rowHeight = std::max(m_popup->sizeHintForRow(0), 16);
    const int rows = std::min(m_popup->count(), 10);
    const int width = m_popupWidth > 0 ? m_popupWidth : this->width();
    const int height = rows * rowHeight + 2 * m_popup->frameWidth() + 2;
    QPoint pos = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // A list that would pass the bottom of the screen opens above the edit instead, its bottom
        // at the edit's top.
        if (pos.y() + height > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    }
    m_popup->setGeometry(QRect(pos, QSize(width, height)));
    if (!m_popup->isVisible())
        m_popup->show();
}

void TKvCodeSelect::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

QStringList TKvCodeSelect::popupItems() const
{
    QStringList items;
    // Empty unless the popup is showing; the rows are those the filter left, by caption.
    if (!isPopupVisible())
        return items;
    for (int row = 0; row < m_popup->count(); ++row)
        items.append(m_popup->item(row)->text());
    return items;
}

bool TKvCodeSelect::pickPopupRow(int row)
{
    // Row numbers are the popup's and are turned into item indexes through UserRole.
    if (!isPopupVisible() || row < 0 || row >= m_popup->count())
        return false;
    pick(m_popup->item(row)->data(Qt::UserRole).toInt());
    return true;
}

void TKvCodeSelect::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down opens the whole list, unfiltered, and is never passed on to the edit.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        if (m_react)
            showPopup(false);
        return;
    }
    if (isPopupVisible()) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Keys that reach the edit while its popup is open belong to the popup.
            QApplication::sendEvent(m_popup, event);
            return;
        default:
            break;
        }
    }
    TRzEdit::keyPressEvent(event);
}

void TKvCodeSelect::focusOutEvent(QFocusEvent *event)
{
    TRzEdit::focusOutEvent(event);
    // Losing the focus because a popup opened is not an exit, so nothing is reported.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    hidePopup();
    // A choice made by typing is reported once on leaving, as a pick would have been; the flag is
    // cleared in every case before OnExit.
    if (m_typedChoice && m_index >= 0) {
        m_typedChoice = false;
        Q_EMIT OnMatchClick();
    }
    m_typedChoice = false;
    Q_EMIT OnExit();
}
