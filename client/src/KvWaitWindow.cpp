/*
 * Builds a frameless, stay-on-top tool window that is application-modal, holding a wrapped label,
 * a bar with no end and a hidden cancel button. showText sets the label, resizes and centres the
 * window, shows it and lets it paint. offerCancel clears the cancelled flag and reveals the
 * button. A click sets the flag, which stays set until offerCancel is called again; callers read
 * it through cancelled().
 */
#include "KvWaitWindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

KvWaitWindow::KvWaitWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("KvWaitWindow"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    // The top level has no frame of its own, so this frame supplies the border and the window
    // background.
    frame->setStyleSheet(QStringLiteral("QFrame { background: palette(window); }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 14, 18, 14);
    m_text = new QLabel(frame);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    auto *busy = new QProgressBar(frame);
    busy->setRange(0, 0); // no known end: the bar keeps moving
    busy->setTextVisible(false);
    busy->setFixedHeight(10);
    m_cancel = new QPushButton(QStringLiteral("取消"), frame);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->hide();
    // Pressing only records the wish; disabling the button keeps a second press from doing
    // anything.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_text->setText(QStringLiteral("正在取消, 请稍候..."));
    });
    layout->addWidget(m_text);
    layout->addWidget(busy);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    // Width is fixed; adjustSize after each text change sets only the height.
    setFixedWidth(320);
}

void KvWaitWindow::offerCancel()
{
    // Cleared here so that a press during earlier work does not count for the new work.
    m_cancelled = false;
    m_cancel->setEnabled(true);
    m_cancel->show();
    adjustSize();
    repaint();
}

void KvWaitWindow::showText(const QString &text)
{
    m_text->setText(text);
    adjustSize();
    // Centres on the owner's top window while the owner is visible, else on the screen, else on
    // 800x600: a 320x100 window there moves to (240,250).
    const QWidget *owner = parentWidget() && parentWidget()->isVisible() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry()
                             : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    move(area.center() - rect().center());
    show();
    raise();
    // Paint now: the caller blocks this thread until the trade returns.
    repaint();
    // User input is left queued, so no click reaches the application while the window waits.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
