#pragma once

#include <QWidget>

class QLabel;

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

private:
    QLabel *m_text;
};
