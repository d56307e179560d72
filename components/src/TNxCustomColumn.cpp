/*
 * The base of the grid's columns keeps header, footer, format, alignment, visibility and width
 * settings, and each setter reports itself to the owning grid through changed(). m_grid links the
 * column to its grid; while it is null, Index and Position return -1 and changes are only stored.
 * The plain displayText shows the cell's text unchanged, for the typed columns to override.
 */
#include "TNxCustomColumn.h"

#include "TNextGrid.h"

TNxCustomColumn::TNxCustomColumn(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

TNxCustomColumn::~TNxCustomColumn() = default;

int TNxCustomColumn::Index() const
{
    // The grid, not the column, knows where the column sits, so both Index and Position are looked
    // up on each call.
    return m_grid ? m_grid->columnIndex(this) : -1;
}

int TNxCustomColumn::Position() const
{
    return m_grid ? m_grid->ColumnPosition(this) : -1;
}

// The single point through which every setter tells the grid to refresh; a column not yet in a
// grid just keeps the new setting.
void TNxCustomColumn::changed()
{
    if (m_grid)
        m_grid->columnChanged(this);
}

void TNxCustomColumn::setHeader(const QString &caption)
{
    m_header = caption;
    changed();
}
void TNxCustomColumn::setFormatMask(const QString &mask)
{
    m_formatMask = mask;
    changed();
}
void TNxCustomColumn::setFooter(FooterType type)
{
    m_footer = type;
    changed();
}
void TNxCustomColumn::setFooterCaption(const QString &text)
{
    m_footerCaption = text;
    changed();
}
void TNxCustomColumn::setFooterFormatMask(const QString &mask)
{
    m_footerMask = mask;
    changed();
}
void TNxCustomColumn::setFooterGroupColumn(const QString &name)
{
    m_footerGroup = name;
    changed();
}
void TNxCustomColumn::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    changed();
}
void TNxCustomColumn::setHeaderAlignment(Qt::Alignment a)
{
    m_headerAlignment = a;
    changed();
}
void TNxCustomColumn::setVisible(bool on)
{
    m_visible = on;
    changed();
}
void TNxCustomColumn::setAlwaysHide(bool on)
{
    m_alwaysHide = on;
    changed();
}
void TNxCustomColumn::setHideWhenEmpty(bool on)
{
    m_hideWhenEmpty = on;
    changed();
}

int TNxCustomColumn::Width() const
{
    return m_width;
}

void TNxCustomColumn::setWidth(int pixels)
{
    // Negative widths are stored as 0, so a width of -5 reads back as 0.
    m_width = std::max(0, pixels);
    changed();
}

QString TNxCustomColumn::displayText(QStringView cell) const
{
    return cell.toString();
}
