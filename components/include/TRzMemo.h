#pragma once

#include "KvBoundLabel.h"
#include "KvComponentsExport.h"

#include <QPlainTextEdit>
#include <QStringList>

// A multi-line edit with a vertical scroll bar, its bound label above its top-left corner and
// the same refused characters as the edits (typed or pasted; text set by the program is kept).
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

Q_SIGNALS:
    // Every change of the text, by the user or the program.
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void changeEvent(QEvent *event) override;

private:
    void insertFiltered(const QString &text);
    QString m_refused;
    int m_maxLength = 0;
};
