/*
 * A pager bar: a page-information label followed by four arrow buttons for the first, previous,
 * next and last page, pushed right by a leading stretch. It keeps the page size, the total row
 * count and the current page, and derives the page count and the current page's row range from
 * them. refresh() sets the buttons' enabled state and the label after every change. Only a button
 * click that reaches a different page emits OnButtonLick; the setters stay silent.
 */
#include "KvPnlPageCtl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// 12 by 12 arrows: first |◀, previous ◀, next ▶, last ▶|.
QIcon arrow(bool right, bool bar)
{
    // Drawn at run time into a transparent pixmap; the bar is a thin rectangle on the outer side
    // of the triangle.
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x50, 0x90));
    QPainterPath path;
    if (right) {
        path.moveTo(3, 2);
        path.lineTo(9, 6);
        path.lineTo(3, 10);
    } else {
        path.moveTo(9, 2);
        path.lineTo(3, 6);
        path.lineTo(9, 10);
    }
    path.closeSubpath();
    p.drawPath(path);
    if (bar)
        p.drawRect(right ? QRectF(9.5, 2, 1.5, 8) : QRectF(1, 2, 1.5, 8));
    return QIcon(pm);
}

} // namespace

KvPnlPageCtl::KvPnlPageCtl(QWidget *parent) : QFrame(parent), m_info(new QLabel(this))
{
    // Names in the order of m_buttons, which the click handlers and refresh() index by position.
    static const char *const names[4] = {"btnFirst", "btnPrior", "btnNext", "btnLast"};
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addStretch(1);
    layout->addWidget(m_info);
    layout->addSpacing(8);
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setObjectName(QLatin1String(names[i]));
        m_buttons[i]->setIconSize(QSize(12, 12));
        m_buttons[i]->setAutoRaise(true);
        layout->addWidget(m_buttons[i]);
    }
    m_info->setObjectName(QStringLiteral("lblPageInfo"));
    setImages(defaultImages());
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { go(1); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { go(m_currPage - 1); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { go(m_currPage + 1); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { go(PageCount()); });
    refresh();
}

KvPnlPageCtl::~KvPnlPageCtl() = default;

QList<QIcon> KvPnlPageCtl::defaultImages()
{
    return {arrow(false, true), arrow(false, false), arrow(true, false), arrow(true, true)};
}

void KvPnlPageCtl::setImages(const QList<QIcon> &images)
{
    // A missing icon leaves its button without one, so fewer than four images are accepted.
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setIcon(i < images.size() ? images.at(i) : QIcon());
}

void KvPnlPageCtl::setShowCnt(int rows)
{
    // At least one row per page, which keeps PageCount() from dividing by zero; the current page
    // is then clamped to the new page count.
    m_showCnt = std::max(1, rows);
    setCurrPage(m_currPage);
}

void KvPnlPageCtl::SetTotalCnt(int rows)
{
    // A new total starts over at page 1 without emitting.
    m_totalCnt = std::max(0, rows);
    m_currPage = 1;
    refresh();
}

void KvPnlPageCtl::setCurrPage(int page)
{
    m_currPage = std::clamp(page, 1, PageCount());
    refresh();
}

int KvPnlPageCtl::PageCount() const
{
    // Rounds up and never reports fewer than one page: 25 rows at 10 per page gives 3, 0 rows
    // gives 1.
    return std::max(1, (m_totalCnt + m_showCnt - 1) / m_showCnt);
}

int KvPnlPageCtl::FirstRow() const
{
    return (m_currPage - 1) * m_showCnt;
}

int KvPnlPageCtl::PageRows() const
{
    // Rows on the current page: with 25 rows at 10 per page, page 3 starts at row 20 and holds 5.
    return std::clamp(m_totalCnt - FirstRow(), 0, m_showCnt);
}

QString KvPnlPageCtl::infoText() const
{
    return QStringLiteral("第 %1/%2 页 共 %3 条").arg(m_currPage).arg(PageCount()).arg(m_totalCnt);
}

void KvPnlPageCtl::go(int page)
{
    // Clicks past either end are clamped, and a click that stays on the same page emits nothing.
    page = std::clamp(page, 1, PageCount());
    if (page == m_currPage)
        return;
    m_currPage = page;
    refresh();
    Q_EMIT OnButtonLick();
}

void KvPnlPageCtl::refresh()
{
    const bool first = m_currPage <= 1;
    const bool last = m_currPage >= PageCount();
    m_buttons[0]->setEnabled(!first);
    m_buttons[1]->setEnabled(!first);
    m_buttons[2]->setEnabled(!last);
    m_buttons[3]->setEnabled(!last);
    m_info->setText(infoText());
}
