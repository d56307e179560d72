#include "TRzEdit.h"

#include "KvComponents.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

TRzEdit::TRzEdit(QWidget *parent) : QLineEdit(parent), KvBoundLabelHost(this)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &) { Q_EMIT OnChange(); });
}

TRzEdit::~TRzEdit() = default;

QString TRzEdit::filterInput(const QString &text) const
{
    return KvComponents::keepChars(KvComponents::stripChars(text, m_refused), m_valid);
}

void TRzEdit::insertFiltered(const QString &text)
{
    if (isReadOnly())
        return;
    QString filtered = filterInput(text);
    filtered.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (const int limit = typedLengthLimit(); limit > 0) {
        const qsizetype room = limit - this->text().size() + selectedText().size();
        filtered.truncate(std::max<qsizetype>(0, room));
    }
    if (!filtered.isEmpty())
        insert(filtered);
}

void TRzEdit::pasteFiltered()
{
    insertFiltered(QGuiApplication::clipboard()->text());
}

void TRzEdit::keyPressEvent(QKeyEvent *event)
{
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
    if (!typed.isEmpty() && typed.at(0).isPrint() && (filterInput(typed) != typed || typedLengthLimit() > 0)) {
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
        paste->disconnect();
        connect(paste, &QAction::triggered, this, &TRzEdit::pasteFiltered);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TRzEdit::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasText()) {
        insertFiltered(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}
