/*
 * A widget that plays a list of pixmaps as an animation, drawing the current frame at the top left
 * and advancing it on each timer tick. Start rewinds to the start frame and starts the timer, and
 * step moves to the next frame, wrapping back to the start frame rather than to frame 0. Unless
 * made transparent, each frame is drawn over the window colour.
 */
#include "TRzAnimator.h"

#include <QPainter>
#include <QTimer>

TRzAnimator::TRzAnimator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // 20 ms between frames until setInterval changes it.
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &TRzAnimator::step);
    setAttribute(Qt::WA_TranslucentBackground);
}

TRzAnimator::~TRzAnimator() = default;

void TRzAnimator::setFrames(const QList<QPixmap> &frames)
{
    m_frames = frames;
    // The current frame is clamped into the new list: with 3 frames and a start frame of 5, frame
    // 2 is shown.
    m_frame = m_frames.isEmpty() ? 0 : std::clamp(m_startFrame, 0, int(m_frames.size()) - 1);
    updateGeometry();
    update();
}

int TRzAnimator::Interval() const
{
    return m_timer->interval();
}
void TRzAnimator::setInterval(int ms)
{
    // Intervals below 1 ms are raised to 1, so 0 or a negative value never makes the timer fire
    // without pause.
    m_timer->setInterval(std::max(1, ms));
}
bool TRzAnimator::Active() const
{
    return m_timer->isActive();
}

void TRzAnimator::setStartFrame(int frame)
{
    m_startFrame = std::max(0, frame);
}

void TRzAnimator::setTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_TranslucentBackground, on);
    update();
}

void TRzAnimator::Start()
{
    // An empty list leaves the frame as it is; paintEvent then draws nothing.
    if (!m_frames.isEmpty())
        m_frame = std::clamp(m_startFrame, 0, int(m_frames.size()) - 1);
    update();
    m_timer->start();
}

void TRzAnimator::Stop()
{
    m_timer->stop();
}

void TRzAnimator::step()
{
    if (m_frames.isEmpty())
        return;
    // With 4 frames and start frame 1 the order is 1, 2, 3, 1, 2 and so on; a start frame past the
    // end wraps to the last frame.
    m_frame = m_frame + 1 < m_frames.size() ? m_frame + 1 : std::min(m_startFrame, int(m_frames.size()) - 1);
    update();
}

void TRzAnimator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // When transparent, nothing is filled, so the parent shows through any clear pixels of the
    // frame.
    if (!m_transparent)
        p.fillRect(rect(), palette().color(QPalette::Window));
    if (m_frame >= 0 && m_frame < m_frames.size())
        p.drawPixmap(0, 0, m_frames.at(m_frame));
}

QSize TRzAnimator::sizeHint() const
{
    // The first frame sets the preferred size; with no frames a 32 by 32 box is reserved.
    return m_frames.isEmpty() ? QSize(32, 32) : m_frames.first().size();
}
