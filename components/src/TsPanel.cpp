/*
 * A borderless panel whose skin section, for the one name it knows, turns on a top border and a
 * light background.
 */
#include "TsPanel.h"

TsPanel::TsPanel(QWidget *parent) : TRzPanel(parent)
{
    setBorderSides({});
}

TsPanel::~TsPanel() = default;

void TsPanel::setSkinSection(const QString &section)
{
    m_skinSection = section;
    // Any other section name is only stored and changes nothing drawn.
    if (section == QLatin1String("PANEL_FRAME_T")) {
        setBorderSides(Qt::TopEdge);
        setColor(QColor(0xF4, 0xF7, 0xFC));
    }
}
