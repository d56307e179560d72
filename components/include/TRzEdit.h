#pragma once

#include "KvBoundLabel.h"
#include "KvComponentsExport.h"

#include <QLineEdit>

class QAction;

// The single-line edit of the screens. Beside QLineEdit's own maximum length, read-only,
// enabled and visible states it has a bound label, a set of characters it refuses when typed
// or pasted (text the program sets is taken as it is: server values such as account names
// keep their hyphens), an optional set of the only characters it accepts, and the option
// that Enter moves the focus to the next control.
//
// What the user types or pastes goes in as it is or not at all, and a refusal is said at
// once beside the edit (RefusalText(), OnRefused): a character that may not be typed names
// itself; a paste or drop holding such characters, or longer than the room left, is refused
// whole rather than cut or stripped.
//
// Edits that read their text as a value (numbers, dates) keep text they cannot read as the
// user typed it and mark it in error (ErrorText(); a warning mark, tinted, the reason as
// tooltip) until it is corrected or the program sets a value.
class KVCOMPONENTS_EXPORT TRzEdit : public QLineEdit, public KvBoundLabelHost
{
    Q_OBJECT
public:
    explicit TRzEdit(QWidget *parent = nullptr);
    ~TRzEdit() override;

    QString RefusedChars() const { return m_refused; }
    void setRefusedChars(const QString &chars) { m_refused = chars; }
    // Empty: every character not refused is accepted.
    QString ValidChars() const { return m_valid; }
    void setValidChars(const QString &chars) { m_valid = chars; }

    bool EnterMovesFocus() const { return m_enterMovesFocus; }
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }

    // The characters of `text` the user may not type here, each once, in their order.
    QString refusedIn(const QString &text) const;
    // Why the last input of the user was refused ("不能输入字符：e"), empty once an input went in.
    QString RefusalText() const { return m_refusal; }

    // Why the text is not accepted as the edit's value, empty when it is (always, for an edit
    // of plain text). While the edit has the focus this reads the text as it stands.
    virtual QString ErrorText() const { return m_error; }
    bool HasError() const { return !ErrorText().isEmpty(); }
    // Reads the text now, as leaving the edit does; false when it is not accepted (the error
    // then shows on the edit).
    virtual bool CommitText() { return true; }

Q_SIGNALS:
    // Raised on every change of the text, by the user or the program (as the screens'
    // OnChange handlers expect).
    void OnChange();
    // An input of the user was refused, and why.
    void OnRefused(const QString &why);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Inserts what the user typed or pasted, or refuses it whole and says why.
    bool insertFiltered(const QString &text);
    void pasteFiltered();
    // A limit on what the user may type, beside QLineEdit's maximum length (0: none). Edits
    // whose shown text is longer than what may be typed (formatted numbers) use it.
    virtual int typedLengthLimit() const { return 0; }
    // Marks the text as not accepted, for `error` (none when empty).
    void showError(const QString &error);
    const QString &shownError() const { return m_error; }

private:
    void refuse(const QString &why);
    QString m_refused;
    QString m_valid;
    bool m_enterMovesFocus = false;
    QString m_refusal;
    QString m_error;
    QAction *m_errorMark = nullptr;
};
