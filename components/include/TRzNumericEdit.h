#pragma once

#include "TRzEdit.h"

// A number edit. It holds a value (double) and, when blanks are allowed, a blank state that
// is not 0. While it has the focus it shows the plain number for editing; otherwise the value
// in its display format (",0.00": 1234.5 shows "1,234.50"). Typed text is read when the focus
// leaves or Value() is asked: text that is not a number never raises and leaves the last
// valid value; values are kept inside the range when the range is set (Max > Min).
class KVCOMPONENTS_EXPORT TRzNumericEdit : public TRzEdit
{
    Q_OBJECT
public:
    explicit TRzNumericEdit(QWidget *parent = nullptr);
    ~TRzNumericEdit() override;

    double Value() const;
    void setValue(double value);
    bool IsBlank() const;
    void setBlank();                 // only when AllowBlank; otherwise sets 0
    QString Text() const { return text(); }

    double Min() const { return m_min; }
    void setMin(double v) { m_min = v; }
    double Max() const { return m_max; }
    void setMax(double v) { m_max = v; }
    bool IntegersOnly() const { return m_integersOnly; }
    void setIntegersOnly(bool on);
    bool AllowBlank() const { return m_allowBlank; }
    void setAllowBlank(bool on);
    QString DisplayFormat() const { return m_format; }
    void setDisplayFormat(const QString &mask);
    // Characters the user may type (16 unless set). Kept apart from QLineEdit's maximum
    // length, which would cut the longer display form ("9,999,999,999,999.99").
    int maxLength() const { return m_maxChars; }
    void setMaxLength(int chars) { m_maxChars = chars; }

    // OnChange (inherited) is raised while the user edits the text and when a set or a read
    // of the text changes the value or the blank state; not when the text merely switches
    // between its edit and display forms on focus.

protected:
    int typedLengthLimit() const override { return m_maxChars; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Reading { bool blank; double value; };
    Reading readText() const;
    void commit(Reading r);
    void showValue();
    double clamp(double v) const;

    double m_value = 0;
    bool m_blank = false;
    double m_min = 0;
    double m_max = 0;
    bool m_integersOnly = false;
    bool m_allowBlank = false;
    QString m_format = QStringLiteral(",0.00");
    int m_maxChars = 16;
};
