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

void TRzMemo::insertFiltered(const QString &text)
{
    if (isReadOnly())
        return;
    QString filtered = KvComponents::stripChars(text, m_refused);
    if (m_maxLength > 0) {
        const qsizetype room = m_maxLength - toPlainText().size() + textCursor().selectedText().size();
        filtered.truncate(std::max<qsizetype>(0, room));
    }
    if (!filtered.isEmpty())
        insertPlainText(filtered);
}

void TRzMemo::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    if (printable && (KvComponents::stripChars(typed, m_refused) != typed || m_maxLength > 0)) {
        insertFiltered(typed);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRzMemo::insertFromMimeData(const QMimeData *source)
{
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
