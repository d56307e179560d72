#include "TRzNumericEdit.h"

#include "KvComponents.h"

#include <QFocusEvent>

#include <cmath>

TRzNumericEdit::TRzNumericEdit(QWidget *parent)
    : TRzEdit(parent)
{
    setValidChars(QStringLiteral("0123456789,.+-Ee"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showValue();
}

TRzNumericEdit::~TRzNumericEdit() = default;

double TRzNumericEdit::clamp(double v) const
{
    if (m_integersOnly)
        v = std::round(v);
    if (m_max > m_min)
        v = std::min(std::max(v, m_min), m_max);
    return v;
}

TRzNumericEdit::Reading TRzNumericEdit::readText() const
{
    if (text().trimmed().isEmpty())
        return {m_allowBlank, m_allowBlank ? 0.0 : clamp(0)};
    double v = 0;
    if (!KvComponents::parseNumber(text(), &v))
        return {m_blank, m_value};       // not a number: the last valid value stands
    return {false, clamp(v)};
}

double TRzNumericEdit::Value() const
{
    return hasFocus() ? readText().value : m_value;
}

bool TRzNumericEdit::IsBlank() const
{
    return hasFocus() ? readText().blank : m_blank;
}

void TRzNumericEdit::commit(Reading r)
{
    const bool changed = r.blank != m_blank || r.value != m_value;
    m_blank = r.blank;
    m_value = r.value;
    showValue();
    if (changed)
        Q_EMIT OnChange();
}

void TRzNumericEdit::setValue(double value)
{
    commit({false, std::isfinite(value) ? clamp(value) : m_value});
}

void TRzNumericEdit::setBlank()
{
    commit({m_allowBlank, m_allowBlank ? 0.0 : clamp(0)});
}

void TRzNumericEdit::setIntegersOnly(bool on)
{
    m_integersOnly = on;
    setValidChars(on ? QStringLiteral("0123456789,+-") : QStringLiteral("0123456789,.+-Ee"));
    commit({m_blank, clamp(m_value)});
}

void TRzNumericEdit::setAllowBlank(bool on)
{
    m_allowBlank = on;
    if (!on && m_blank)
        commit({false, clamp(0)});
}

void TRzNumericEdit::setDisplayFormat(const QString &mask)
{
    m_format = mask;
    showValue();
}

void TRzNumericEdit::showValue()
{
    QString shown;
    if (!m_blank) {
        if (hasFocus())
            shown = QString::number(m_value, 'g', 15);
        else
            shown = KvComponents::formatNumber(m_value, m_format);
    }
    // The switch between display and edit forms is not a change of value.
    const QSignalBlocker quiet(this);
    setText(shown);
}

void TRzNumericEdit::focusInEvent(QFocusEvent *event)
{
    TRzEdit::focusInEvent(event);
    showValue();
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
}

void TRzNumericEdit::focusOutEvent(QFocusEvent *event)
{
    // Read the typed text first: once the focus is gone Value() no longer reads it.
    const Reading r = readText();
    TRzEdit::focusOutEvent(event);
    commit(r);
}
