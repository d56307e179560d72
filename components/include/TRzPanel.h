#pragma once

#include "KvComponentsExport.h"

#include <QColor>
#include <QFrame>

// A plain panel: a background colour and a one-pixel border on the chosen sides.
class KVCOMPONENTS_EXPORT TRzPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TRzPanel(QWidget *parent = nullptr);
    ~TRzPanel() override;

    Qt::Edges BorderSides() const { return m_sides; }
    void setBorderSides(Qt::Edges sides);
    QColor BorderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor Color() const { return m_color; } // invalid: the parent's background
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Edges m_sides;
    QColor m_borderColor = QColor(0xA0, 0xA0, 0xA0);
    QColor m_color;
};
