#pragma once

#include "KvBoundLabel.h"
#include "KvComponentsExport.h"

#include <QLineEdit>

// The single-line edit of the screens. Beside QLineEdit's own maximum length, read-only,
// enabled and visible states it has a bound label, a set of characters it refuses when typed
// or pasted (text the program sets is taken as it is: server values such as account names
// keep their hyphens), an optional set of the only characters it accepts, and the option
// that Enter moves the focus to the next control.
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

    // What a user's typing or pasting of `text` would insert.
    QString filterInput(const QString &text) const;

Q_SIGNALS:
    // Raised on every change of the text, by the user or the program (as the screens'
    // OnChange handlers expect).
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void insertFiltered(const QString &text);
    void pasteFiltered();
    // A limit on what the user may type, beside QLineEdit's maximum length (0: none). Edits
    // whose shown text is longer than what may be typed (formatted numbers) use it.
    virtual int typedLengthLimit() const { return 0; }

private:
    QString m_refused;
    QString m_valid;
    bool m_enterMovesFocus = false;
};
