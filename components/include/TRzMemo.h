#pragma once

#include "KvBoundLabel.h"
#include "KvComponentsExport.h"

#include <QPlainTextEdit>
#include <QStringList>

// A multi-line edit with a vertical scroll bar, its bound label above its top-left corner and
// the same refused characters as the edits (typed or pasted; text set by the program is kept).
// As in the edits, a refused input is said at once (RefusalText(), OnRefused), and a paste
// that holds refused characters or does not fit the maximum length is refused whole.
class KVCOMPONENTS_EXPORT TRzMemo : public QPlainTextEdit, public KvBoundLabelHost
{
    Q_OBJECT
public:
    explicit TRzMemo(QWidget *parent = nullptr);
    ~TRzMemo() override;

    QStringList Lines() const;
    void setLines(const QStringList &lines);
    void AddLine(const QString &line);
    void Clear();

    QString RefusedChars() const { return m_refused; }
    void setRefusedChars(const QString &chars) { m_refused = chars; }
    int MaxLength() const { return m_maxLength; } // 0: no limit
    void setMaxLength(int chars) { m_maxLength = chars; }
    // Why the last input of the user was refused, empty once an input went in.
    QString RefusalText() const { return m_refusal; }

Q_SIGNALS:
    // Every change of the text, by the user or the program.
    void OnChange();
    // An input of the user was refused, and why.
    void OnRefused(const QString &why);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void changeEvent(QEvent *event) override;

private:
    void insertFiltered(const QString &text);
    void refuse(const QString &why);
    QString m_refused;
    int m_maxLength = 0;
    QString m_refusal;
};
