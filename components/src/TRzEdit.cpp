/*
 * A line edit that filters every way text comes in, whether typed keys, the paste shortcut, the
 * context menu's paste or drops, through insertFiltered. It refuses text containing characters
 * outside the allowed set, or text beyond the length limit, and reports why through refuse and
 * OnRefused. showError shows a warning icon and tooltip and tints the palette. The untinted
 * palette is kept in a dynamic property so that clearing the error restores it. OnChange is raised
 * on every change of text.
 */
#include "TRzEdit.h"

#include "KvComponents.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>

namespace {
// Dynamic property that holds the palette from before the error tint.
const char *kPaletteProperty = "kvErrorPalette";
const QColor kErrorBase(0xFF, 0xE8, 0xE8);
const QColor kErrorText(0xB0, 0x00, 0x00);
} // namespace

TRzEdit::TRzEdit(QWidget *parent) : QLineEdit(parent), KvBoundLabelHost(this)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &) { Q_EMIT OnChange(); });
}

TRzEdit::~TRzEdit() = default;

QString TRzEdit::refusedIn(const QString &text) const
{
    return KvComponents::refusedChars(text, m_refused, m_valid);
}

void TRzEdit::refuse(const QString &why)
{
    m_refusal = why;
    KvComponents::showRefusal(this, why);
    Q_EMIT OnRefused(why);
}

bool TRzEdit::insertFiltered(const QString &text)
{
    if (isReadOnly())
        return false;
    // A line break ends a pasted line: a single line takes the text without it.
    QString input = text;
    // Both CR and LF are stripped, so a line pasted with "\r\n" arrives as one line.
    input.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (const QString refused = refusedIn(input); !refused.isEmpty()) {
        refuse(KvComponents::refusalText(refused));
        return false;
    }
    int limit = maxLength();
    // The tighter of the edit's maxLength and a positive typed limit applies.
    if (const int typed = typedLengthLimit(); typed > 0)
        limit = std::min(limit, typed);
    // Selected text is replaced, so it frees room: with a limit of 10, 8 characters present and 3
    // selected, up to 5 may be inserted.
    const qsizetype room = limit - this->text().size() + selectedText().size();
    if (input.size() > room) {
        refuse(QStringLiteral("最多可输入%1个字符").arg(limit));
        return false;
    }
    m_refusal.clear();
    // Empty input, such as a pasted lone line break, is accepted without inserting anything.
    if (!input.isEmpty())
        insert(input);
    return true;
}

void TRzEdit::pasteFiltered()
{
    insertFiltered(QGuiApplication::clipboard()->text());
}

void TRzEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter moves focus only when pressed alone or on the keypad; with Shift or Ctrl it goes to
    // the line edit.
    if (m_enterMovesFocus && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        focusNextChild();
        return;
    }
    if (event == QKeySequence::Paste) {
        pasteFiltered();
        return;
    }
    // Keys held with Ctrl, Alt or Meta are commands (select all, copy, a button's Alt+letter),
    // never typed characters, so they pass the filter untouched.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = command ? QString() : event->text();
    // Non-printing keys such as Backspace, arrows and Tab pass to QLineEdit, and a read-only edit
    // lets every key through for selection and copying.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !isReadOnly()) {
        insertFiltered(typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRzEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The menu's paste goes around keyPressEvent; send it through the filter too.
    if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        // Drops the menu action's built-in paste connection, so that only the filtered paste runs.
        paste->disconnect();
        connect(paste, &QAction::triggered, this, &TRzEdit::pasteFiltered);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TRzEdit::showError(const QString &error)
{
    // Setting the same error again is a no-op, so the saved palette is never overwritten with the
    // tinted one.
    if (error == m_error)
        return;
    const bool wasShown = !m_error.isEmpty();
    m_error = error;
    if (!m_errorMark && !error.isEmpty()) {
        m_errorMark = addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::LeadingPosition);
        m_errorMark->setObjectName(QStringLiteral("actError"));
    }
    if (m_errorMark) {
        m_errorMark->setVisible(!error.isEmpty());
        m_errorMark->setToolTip(error);
    }
    setToolTip(error);
    // The palette is saved and tinted only when an error first appears, and restored only when the
    // last one clears; changing from one error to another keeps the tint.
    if (!error.isEmpty() && !wasShown) {
        setProperty(kPaletteProperty, QVariant::fromValue(palette()));
        QPalette tinted = palette();
        tinted.setColor(QPalette::Base, kErrorBase);
        tinted.setColor(QPalette::Text, kErrorText);
        setPalette(tinted);
    } else if (error.isEmpty() && wasShown) {
        setPalette(property(kPaletteProperty).value<QPalette>());
        setProperty(kPaletteProperty, QVariant());
    }
}

void TRzEdit::dropEvent(QDropEvent *event)
{
    // Dropped text is filtered like pasted text; other drops are left to QLineEdit.
    if (event->mimeData()->hasText()) {
        insertFiltered(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}
