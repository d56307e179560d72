#pragma once

#include "KvComponentsExport.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QTimer;

// Shows the frames of an image list one after the other: `Interval` milliseconds per frame,
// starting at `StartFrame`, again from the start after the last frame. Transparent: only the
// frame's own pixels are painted.
class KVCOMPONENTS_EXPORT TRzAnimator : public QWidget
{
    Q_OBJECT
public:
    explicit TRzAnimator(QWidget *parent = nullptr);
    ~TRzAnimator() override;

    QList<QPixmap> Frames() const { return m_frames; }
    void setFrames(const QList<QPixmap> &frames);
    int Interval() const;
    void setInterval(int ms);
    int StartFrame() const { return m_startFrame; }
    void setStartFrame(int frame);
    int Frame() const { return m_frame; }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

    void Start();
    void Stop();
    bool Active() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    void step();
    QList<QPixmap> m_frames;
    int m_startFrame = 0;
    int m_frame = 0;
    bool m_transparent = true;
    QTimer *m_timer;
};
