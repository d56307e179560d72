#pragma once

#include "KvDecimal.h"
#include "TRzEdit.h"

// A number edit. It holds an exact decimal value and, when blanks are allowed, a blank state
// that is not 0. While it has the focus it shows the plain number for editing; otherwise the
// value in its display format (",0.00": 1234.5 shows "1,234.50"). The value keeps the
// display format's decimals, whole numbers when IntegersOnly; a value the program sets is
// rounded to them as decimals (2.675 becomes 2.68).
//
// It never changes what the user typed without saying so. Typed text is read when the focus
// leaves (or CommitText() is called): text that is no number, a number with more decimals
// than the value keeps, a number outside the range (when Max > Min) or an empty edit that
// allows no blank is not accepted. The edit keeps the text as typed, marks itself in error
// (ErrorText(), a warning mark, tinted) and holds on to the last value it accepted; the error
// goes once acceptable text is read or the program sets a value. A value the program sets
// outside the range is kept but marked the same way.
class KVCOMPONENTS_EXPORT TRzNumericEdit : public TRzEdit
{
    Q_OBJECT
public:
    explicit TRzNumericEdit(QWidget *parent = nullptr);
    ~TRzNumericEdit() override;

    double Value() const;
    KvDecimal DecimalValue() const;
    void setValue(double value);
    void setDecimalValue(const KvDecimal &value);
    bool IsBlank() const;
    void setBlank(); // only when AllowBlank; otherwise sets 0
    QString Text() const { return text(); }

    double Min() const { return m_min; }
    void setMin(double v);
    double Max() const { return m_max; }
    void setMax(double v);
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
    // Decimals the value keeps: 0 when IntegersOnly, else those of the display format.
    int Decimals() const;

    // Why the text is not accepted ("不能大于9,999,999,999,999.99", "最多2位小数"), empty when
    // it is. While the edit has the focus this reads the text as it stands.
    QString ErrorText() const override;
    bool CommitText() override;

    // OnChange (inherited) is raised while the user edits the text and when a set or a read
    // of the text changes the value or the blank state; not when the text merely switches
    // between its edit and display forms on focus.

protected:
    int typedLengthLimit() const override { return m_maxChars; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Reading
    {
        bool blank = false;
        KvDecimal value;
        QString error; // not accepted: why
    };
    Reading readText() const;
    QString rangeError(const KvDecimal &value) const;
    void commit(const Reading &r);
    void showValue();

    KvDecimal m_value;
    bool m_blank = false;
    double m_min = 0;
    double m_max = 0;
    bool m_integersOnly = false;
    bool m_allowBlank = false;
    QString m_format = QStringLiteral(",0.00");
    int m_maxChars = 16;
};
