/*
 * A date edit built on TRzEdit. Typed text is only read on commit, when the field is left or
 * CommitText is called, and a failed reading shows an error mark while the text stays as typed.
 * m_date holds the last committed date and m_format the form it is shown in. Date returns the live
 * reading while the text is readable and no error is shown, and m_date otherwise.
 */
#include "TRzDateEdit.h"

#include <QFocusEvent>
#include <QRegularExpression>

TRzDateEdit::TRzDateEdit(QWidget *parent) : TRzEdit(parent)
{
    // Typing is limited to digits, dashes and spaces, ten at most, enough for a four-digit year
    // with two separators.
    setValidChars(QStringLiteral("0123456789- "));
    setMaxLength(10);
}

TRzDateEdit::~TRzDateEdit() = default;

bool TRzDateEdit::readText(QDate *date) const
{
    const QString t = text().trimmed();
    // An empty field is a valid reading: the date becomes null and committing it clears the field.
    if (t.isEmpty()) {
        *date = QDate();
        return true;
    }
    // Three forms are tried in turn: the display format, compact "yyyyMMdd", then a four-digit
    // year with one- or two-digit month and day joined by dashes.
    QDate d = QDate::fromString(t, m_format);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    // The loose form still rejects impossible days, because QDate built from such numbers is
    // invalid.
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

namespace {
const QString kNotADate = QStringLiteral("不是有效的日期");
} // namespace

QDate TRzDateEdit::Date() const
{
    QDate d;
    // While an error is shown the typed text is ignored and the last committed date is returned.
    if (shownError().isEmpty() && readText(&d))
        return d;
    return m_date;
}

QString TRzDateEdit::ErrorText() const
{
    // While the user is typing, the error is worked out from the live text without showing it, so
    // a half-typed date reports its fault early.
    if (hasFocus() && !isReadOnly()) {
        QDate d;
        return readText(&d) ? QString() : kNotADate;
    }
    return shownError();
}

bool TRzDateEdit::CommitText()
{
    // A read-only field reads nothing; it only reports whether an error is already shown.
    if (isReadOnly())
        return shownError().isEmpty();
    QDate d;
    if (!readText(&d)) {
        showError(kNotADate);
        return false;
    }
    setDate(d);
    return true;
}

void TRzDateEdit::setDate(const QDate &date)
{
    // An invalid date is stored as a null date, and setting any date clears a shown error before
    // the text is rewritten.
    m_date = date.isValid() ? date : QDate();
    showError(QString());
    setText(m_date.isValid() ? m_date.toString(m_format) : QString());
}

void TRzDateEdit::setDisplayFormat(const QString &format)
{
    m_format = format;
    // Changing the format redisplays the committed date, unless an error is shown, in which case
    // the faulty text stays for correction.
    if (shownError().isEmpty())
        setDate(m_date);
}

void TRzDateEdit::focusOutEvent(QFocusEvent *event)
{
    // Text that is no date stays as typed, to be corrected.
    const bool editable = !isReadOnly();
    TRzEdit::focusOutEvent(event);
    if (editable)
        CommitText();
}
