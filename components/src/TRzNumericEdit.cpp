/*
 * A numeric edit that keeps its value as a KvDecimal, showing the plain number while focused for
 * typing and the number formatted with the display mask otherwise. readText turns the text into a
 * Reading of blank flag, value and error. Leaving the field or calling CommitText commits a clean
 * Reading through commit, which stores it, clears the error, redisplays and raises OnChange when
 * the value or blank flag changed. A faulty Reading shows its error and keeps the text. While that
 * error is shown, Value, DecimalValue and IsBlank return the last committed value.
 */
#include "TRzNumericEdit.h"

#include "KvComponents.h"

#include <QFocusEvent>

#include <cmath>

TRzNumericEdit::TRzNumericEdit(QWidget *parent) : TRzEdit(parent)
{
    setValidChars(QStringLiteral("0123456789,.+-Ee"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showValue();
}

TRzNumericEdit::~TRzNumericEdit() = default;

int TRzNumericEdit::Decimals() const
{
    // The number of decimals kept comes from the display mask unless only integers are allowed.
    return m_integersOnly ? 0 : KvComponents::maskDecimals(m_format);
}

QString TRzNumericEdit::rangeError(const KvDecimal &value) const
{
    // The range applies only when the maximum is above the minimum, so equal bounds such as 0 and
    // 0 turn the check off.
    if (!(m_max > m_min))
        return QString();
    const KvDecimal min = KvDecimal::fromDouble(m_min), max = KvDecimal::fromDouble(m_max);
    if (value < min)
        return QStringLiteral("不能小于%1").arg(KvComponents::formatDecimal(min, m_format));
    if (value > max)
        return QStringLiteral("不能大于%1").arg(KvComponents::formatDecimal(max, m_format));
    return QString();
}

TRzNumericEdit::Reading TRzNumericEdit::readText() const
{
    Reading r;
    if (text().trimmed().isEmpty()) {
        if (m_allowBlank)
            r.blank = true;
        else
            r.error = QStringLiteral("不能为空");
        return r;
    }
    KvDecimal typed;
    if (!KvDecimal::parse(text(), &typed)) {
        r.error = QStringLiteral("不是有效的数字");
        return r;
    }
    // Typed decimals beyond those kept are refused, not rounded away.
    r.value = typed.rounded(Decimals());
    if (r.value != typed)
        r.error = Decimals() == 0 ? QStringLiteral("应为整数") : QStringLiteral("最多%1位小数").arg(Decimals());
    else
        r.error = rangeError(r.value);
    return r;
}

double TRzNumericEdit::Value() const
{
    return DecimalValue().toDouble();
}

KvDecimal TRzNumericEdit::DecimalValue() const
{
    // While focused and free of a shown error, a clean reading of the text being typed is
    // returned; otherwise the committed value.
    if (hasFocus() && shownError().isEmpty()) {
        const Reading r = readText();
        if (r.error.isEmpty())
            return r.value;
    }
    return m_value;
}

bool TRzNumericEdit::IsBlank() const
{
    if (hasFocus() && shownError().isEmpty()) {
        const Reading r = readText();
        if (r.error.isEmpty())
            return r.blank;
    }
    return m_blank;
}

QString TRzNumericEdit::ErrorText() const
{
    if (hasFocus() && !isReadOnly())
        return readText().error;
    return shownError();
}

bool TRzNumericEdit::CommitText()
{
    if (isReadOnly())
        return shownError().isEmpty();
    const Reading r = readText();
    if (!r.error.isEmpty()) {
        showError(r.error);
        return false;
    }
    commit(r);
    return true;
}

void TRzNumericEdit::commit(const Reading &r)
{
    // Only a real difference raises OnChange; the text is still redisplayed either way.
    const bool changed = r.blank != m_blank || r.value != m_value;
    m_blank = r.blank;
    m_value = r.value;
    showError(QString());
    showValue();
    if (changed)
        Q_EMIT OnChange();
}

void TRzNumericEdit::setValue(double value)
{
    // NaN and infinities are ignored.
    if (!std::isfinite(value))
        return; // no number at all: the value stands
    setDecimalValue(KvDecimal::fromDouble(value));
}

void TRzNumericEdit::setDecimalValue(const KvDecimal &value)
{
    Reading r;
    // A value set by the program is rounded to the kept decimals rather than refused, unlike typed
    // text.
    r.value = value.rounded(Decimals());
    commit(r);
    // Kept as the program set it, but not passed over in silence.
    const QString outside = rangeError(m_value);
    if (!outside.isEmpty())
        showError(outside);
}

void TRzNumericEdit::setBlank()
{
    Reading r;
    // When blanks are not allowed, setBlank commits a default, non-blank Reading instead.
    r.blank = m_allowBlank;
    commit(r);
}

void TRzNumericEdit::setMin(double v)
{
    m_min = v;
}

void TRzNumericEdit::setMax(double v)
{
    m_max = v;
}

void TRzNumericEdit::setIntegersOnly(bool on)
{
    m_integersOnly = on;
    // The allowed characters follow the mode, so a decimal point or exponent cannot be typed when
    // only integers are allowed.
    setValidChars(on ? QStringLiteral("0123456789,+-") : QStringLiteral("0123456789,.+-Ee"));
    // Recommits the value rounded to the new number of decimals unless faulty text is awaiting
    // correction.
    if (shownError().isEmpty())
        commit({m_blank, m_value.rounded(Decimals()), QString()});
}

void TRzNumericEdit::setAllowBlank(bool on)
{
    m_allowBlank = on;
    // Turning blanks off while blank commits a default, non-blank Reading.
    if (!on && m_blank)
        commit({});
}

void TRzNumericEdit::setDisplayFormat(const QString &mask)
{
    m_format = mask;
    if (shownError().isEmpty())
        commit({m_blank, m_value.rounded(Decimals()), QString()});
}

void TRzNumericEdit::showValue()
{
    QString shown;
    // A blank value shows as empty text; focus decides between the plain form for typing and the
    // masked form for display.
    if (!m_blank)
        shown = hasFocus() ? m_value.toPlainString() : KvComponents::formatDecimal(m_value, m_format);
    // The switch between display and edit forms is not a change of value.
    const QSignalBlocker quiet(this);
    setText(shown);
}

void TRzNumericEdit::focusInEvent(QFocusEvent *event)
{
    TRzEdit::focusInEvent(event);
    // Text that was not accepted stays as typed, to be corrected.
    if (shownError().isEmpty())
        showValue();
    // Entering by Tab or Backtab selects everything so that typing replaces the value; a mouse
    // click keeps the caret where it landed.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
}

void TRzNumericEdit::focusOutEvent(QFocusEvent *event)
{
    // Read the typed text first: once the focus is gone the text is no longer read.
    const bool editable = !isReadOnly();
    TRzEdit::focusOutEvent(event);
    if (!editable) {
        if (shownError().isEmpty())
            showValue();
        return;
    }
    // A clean reading is committed; a faulty one is shown as an error and its text kept.
    const Reading r = readText();
    if (r.error.isEmpty())
        commit(r);
    else
        showError(r.error);
}
