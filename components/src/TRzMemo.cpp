/*
 * A multi-line text box whose typed, pasted and dropped text goes through insertFiltered.
 * insertFiltered refuses characters in the refused set and text beyond m_maxLength, shows the
 * reason and raises OnRefused. Lines splits and joins the text on line breaks, and when read-only
 * the viewport takes the window colour.
 */
#include "TRzMemo.h"

#include "KvComponents.h"

#include <QKeyEvent>
#include <QMimeData>

TRzMemo::TRzMemo(QWidget *parent) : QPlainTextEdit(parent), KvBoundLabelHost(this, Placement::Top)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &TRzMemo::OnChange);
}

TRzMemo::~TRzMemo() = default;

QStringList TRzMemo::Lines() const
{
    const QString all = toPlainText();
    // An empty box has no lines rather than one empty line; text ending in a line break yields a
    // last empty line.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
}

void TRzMemo::setLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

void TRzMemo::AddLine(const QString &line)
{
    appendPlainText(line);
}

void TRzMemo::Clear()
{
    clear();
}

void TRzMemo::refuse(const QString &why)
{
    m_refusal = why;
    KvComponents::showRefusal(this, why);
    Q_EMIT OnRefused(why);
}

void TRzMemo::insertFiltered(const QString &text)
{
    if (isReadOnly())
        return;
    // Only the refused set applies here; there is no allowed set as in the single-line edit.
    if (const QString refused = KvComponents::refusedChars(text, m_refused, QString()); !refused.isEmpty()) {
        refuse(KvComponents::refusalText(refused));
        return;
    }
    // A limit of 0 or less means no limit; the selection counts as room, since it is replaced.
    if (m_maxLength > 0) {
        const qsizetype room = m_maxLength - toPlainText().size() + textCursor().selectedText().size();
        if (text.size() > room) {
            refuse(QStringLiteral("最多可输入%1个字符").arg(m_maxLength));
            return;
        }
    }
    m_refusal.clear();
    if (!text.isEmpty())
        insertPlainText(text);
}

void TRzMemo::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool printable = !command && !typed.isEmpty() && typed.at(0).isPrint();
    // A typed key goes through the filter only when it is refused or a limit is set; otherwise
    // QPlainTextEdit types it, and keys such as Enter, which yield no printable text, always pass.
    if (printable && (!KvComponents::refusedChars(typed, m_refused, QString()).isEmpty() || m_maxLength > 0)) {
        insertFiltered(typed);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRzMemo::insertFromMimeData(const QMimeData *source)
{
    // Non-text data is ignored rather than inserted in any other form.
    if (source && source->hasText())
        insertFiltered(source->text());
}

void TRzMemo::changeEvent(QEvent *event)
{
    // Read-only, it is drawn on the window's colour as a read-only edit is.
    if (event->type() == QEvent::ReadOnlyChange)
        viewport()->setBackgroundRole(isReadOnly() ? QPalette::Window : QPalette::Base);
    QPlainTextEdit::changeEvent(event);
}
