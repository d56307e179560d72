/*
 * A frame that paints its own background and a one-pixel border on any chosen set of its four
 * edges, all four by default. Each setter stores its value and calls update.
 */
#include "TRzPanel.h"

#include <QPainter>

TRzPanel::TRzPanel(QWidget *parent)
    : QFrame(parent), m_sides(Qt::TopEdge | Qt::LeftEdge | Qt::BottomEdge | Qt::RightEdge)
{ }

TRzPanel::~TRzPanel() = default;

void TRzPanel::setBorderSides(Qt::Edges sides)
{
    m_sides = sides;
    update();
}
void TRzPanel::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}
void TRzPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TRzPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An invalid colour leaves the background unfilled.
    if (m_color.isValid())
        p.fillRect(rect(), m_color);
    p.setPen(m_borderColor);
    // Shrunk by one pixel so the right and bottom lines land inside the widget: on a panel 100
    // pixels wide the right line is drawn at x = 99.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (m_sides & Qt::TopEdge)
        p.drawLine(r.topLeft(), r.topRight());
    if (m_sides & Qt::BottomEdge)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (m_sides & Qt::LeftEdge)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (m_sides & Qt::RightEdge)
        p.drawLine(r.topRight(), r.bottomRight());
}
