#pragma once

#include "TRzEdit.h"

#include <QDate>

// A date-only edit showing "yyyy-MM-dd". It accepts digits, hyphen and blank; an empty text is
// an empty date (null QDate). Typed text is read on leaving (or by CommitText()):
// "yyyy-MM-dd", "yyyyMMdd" and "yyyy-M-d" are understood. Text that is no date
// ("2026-13-45") is not taken: it stays as typed, marked in error ("不是有效的日期"), and Date()
// answers the last date accepted until the text is corrected or the program sets a date.
class KVCOMPONENTS_EXPORT TRzDateEdit : public TRzEdit
{
    Q_OBJECT
public:
    explicit TRzDateEdit(QWidget *parent = nullptr);
    ~TRzDateEdit() override;

    QDate Date() const;
    void setDate(const QDate &date);
    QString DisplayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format);

    QString ErrorText() const override;
    bool CommitText() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool readText(QDate *date) const;
    QDate m_date;
    QString m_format = QStringLiteral("yyyy-MM-dd");
};
