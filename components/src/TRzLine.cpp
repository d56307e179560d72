/*
 * A one-pixel grey line, horizontal or vertical, drawn as a plain QFrame line shape.
 */
#include "TRzLine.h"

TRzLine::TRzLine(QWidget *parent, Qt::Orientation orientation) : QFrame(parent)
{
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setOrientation(orientation);
}

TRzLine::~TRzLine() = default;

void TRzLine::setOrientation(Qt::Orientation orientation)
{
    setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    setStyleSheet(QStringLiteral("color: #a0a0a0"));
}
