#pragma once

#include "TRzEdit.h"

#include <QDate>

// A date-only edit showing "yyyy-MM-dd". It accepts digits, hyphen and blank; an empty text is
// an empty date (null QDate). Typed text is read on leaving: "yyyy-MM-dd", "yyyyMMdd" and
// "yyyy-M-d" are understood; anything else falls back to the last valid date.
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

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool readText(QDate *date) const;
    QDate m_date;
    QString m_format = QStringLiteral("yyyy-MM-dd");
};
