#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The wait window: a small frameless window with the text and a busy indicator, shown over
// its owner while a trade runs. It blocks input to the application so nothing is clicked
// twice while the server works.
class KvWaitWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit KvWaitWindow(QWidget *owner);
    // Shows (or re-labels) the window and lets it paint at once: the work that follows runs
    // on this thread and would otherwise keep it blank.
    void showText(const QString &text);
    // Shows 取消 for work that may be given up; cancelled() says whether it was pressed.
    void offerCancel();
    bool cancelled() const { return m_cancelled; }

private:
    QLabel *m_text;
    QPushButton *m_cancel;
    bool m_cancelled = false;
};
