#pragma once

#include "TRzEdit.h"

#include <QStringList>

class KvCodeSelectPopup;

// The code-select edit: an edit with a popup list of items, each a code with a text, kept as
// two parallel lists. The selected item is an index into both (negative for none); the edit
// shows the selected item's code or its text (`ShowMode`).
//
// Reaction switch (`ReactOnChange`, off by default). While it is on:
//  - a change of the text selects the first item whose shown value (code or text, as
//    `ShowMode` says) equals the trimmed text, or no item (-1) when none does;
//  - the user's typing filters the popup and opens it; Alt+Down opens it with every item;
//  - picking an item in the popup (click, or Enter on the highlighted one) selects it, sets
//    the text and raises OnMatchClick.
// A choice the user made by typing an exact value counts as a pick too: OnMatchClick is raised
// for it when the focus leaves, just before OnExit, so that the screens' follow-ups run once
// and not at every keystroke.
// While the switch is off, nothing reacts: changing the text never changes the selection nor
// raises anything. The screens turn it off while they rewrite lists, text or selection.
// OnExit is raised whenever the focus leaves the edit (not when it moves into the popup).
class KVCOMPONENTS_EXPORT TKvCodeSelect : public TRzEdit
{
    Q_OBJECT
public:
    enum class ShowMode { Code, Text };

    explicit TKvCodeSelect(QWidget *parent = nullptr);
    ~TKvCodeSelect() override;

    const QStringList &Codes() const { return m_codes; }
    const QStringList &Texts() const { return m_texts; }
    int Count() const { return int(m_codes.size()); }
    void AddItem(const QString &code, const QString &text);
    void ClearItems();                          // both lists and the selection; the text stays
    void Clear();                               // text, selection and both lists
    int IndexOfCode(const QString &code) const; // first item with that code, or -1

    int GetItemIndex() const { return m_index; }
    // Selects the item and shows its code or text; an index out of range selects nothing and
    // leaves the text as it is. Raises nothing.
    void SetItemIndex(int index);
    QString GetValue() const; // text-list entry of the selected item, or empty
    QString GetCode() const;  // code-list entry of the selected item, or empty

    // Tidies the lists after a fill: removes the refused characters from every code (the
    // edit's filter applies to the codes it takes). Items are kept even when their code
    // becomes empty (every list starts with an empty item), so codes and texts stay parallel.
    void DeleteInValidChar();

    bool ReactOnChange() const { return m_react; }
    void setReactOnChange(bool on) { m_react = on; }
    ShowMode GetShowMode() const { return m_showMode; }
    void setShowMode(ShowMode mode) { m_showMode = mode; }
    QString ItemSeparator() const { return m_separator; }
    void setItemSeparator(const QString &separator) { m_separator = separator; }
    int PopupWidth() const { return m_popupWidth; } // 0: as wide as the edit
    void setPopupWidth(int pixels) { m_popupWidth = pixels; }

    // The line the popup shows for an item: code, separator, text.
    QString itemCaption(int index) const;

    // Popup access, for the keyboard and for tests.
    bool isPopupVisible() const;
    void showPopup(bool filtered);
    void hidePopup();
    QStringList popupItems() const; // captions of the listed items, in order
    bool pickPopupRow(int row);     // picks the row-th listed item, as a click does

Q_SIGNALS:
    void OnMatchClick();
    void OnExit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class KvCodeSelectPopup;
    void onTextChanged(const QString &text);
    void onTextEdited(const QString &text);
    void pick(int index);
    QString shownValue(int index) const;
    void setTextQuietly(const QString &text);

    QStringList m_codes;
    QStringList m_texts;
    int m_index = -1;
    bool m_react = false;
    bool m_quiet = false;
    bool m_typedChoice = false;
    ShowMode m_showMode = ShowMode::Code;
    QString m_separator = QStringLiteral(" | ");
    int m_popupWidth = 0;
    KvCodeSelectPopup *m_popup = nullptr;
};
