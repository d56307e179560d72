#include "TRzDateEdit.h"

#include <QFocusEvent>
#include <QRegularExpression>

TRzDateEdit::TRzDateEdit(QWidget *parent) : TRzEdit(parent)
{
    setValidChars(QStringLiteral("0123456789- "));
    setMaxLength(10);
}

TRzDateEdit::~TRzDateEdit() = default;

bool TRzDateEdit::readText(QDate *date) const
{
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        *date = QDate();
        return true;
    }
    QDate d = QDate::fromString(t, m_format);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) {
        static const QRegularExpression loose(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
        const auto m = loose.match(t);
        if (m.hasMatch())
            d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

QDate TRzDateEdit::Date() const
{
    QDate d;
    return readText(&d) ? d : m_date;
}

void TRzDateEdit::setDate(const QDate &date)
{
    m_date = date.isValid() ? date : QDate();
    setText(m_date.isValid() ? m_date.toString(m_format) : QString());
}

void TRzDateEdit::setDisplayFormat(const QString &format)
{
    m_format = format;
    setDate(m_date);
}

void TRzDateEdit::focusOutEvent(QFocusEvent *event)
{
    TRzEdit::focusOutEvent(event);
    QDate d;
    setDate(readText(&d) ? d : m_date);
}
