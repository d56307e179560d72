/*
 * A line edit with two trailing buttons, each a QAction with a small icon painted in code: a
 * magnifier for the alternate button and a cross for the other. Triggering them raises
 * OnAltBtnClick and OnButtonClick. clickAltBtn and clickButton do the same from code, but only
 * while the edit and that button are both visible and enabled. Alt+Down also clicks the alternate
 * button from the keyboard.
 */
#include "TRzButtonEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Paints a 16 by 16 icon on a transparent pixmap: a circle with a handle when find is true, a
// cross otherwise.
QIcon drawnIcon(bool find)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
    if (find) {
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pm);
}

} // namespace

TRzButtonEdit::TRzButtonEdit(QWidget *parent)
    : TRzEdit(parent), m_altBtn(new QAction(drawnIcon(true), QString(), this)),
      m_clearBtn(new QAction(drawnIcon(false), QString(), this))
{
    // The object names let tests and screens find each action with findChild.
    m_altBtn->setObjectName(QStringLiteral("AltBtn"));
    m_clearBtn->setObjectName(QStringLiteral("Button"));
    addAction(m_altBtn, QLineEdit::TrailingPosition);
    addAction(m_clearBtn, QLineEdit::TrailingPosition);
    connect(m_altBtn, &QAction::triggered, this, &TRzButtonEdit::OnAltBtnClick);
    connect(m_clearBtn, &QAction::triggered, this, &TRzButtonEdit::OnButtonClick);
}

TRzButtonEdit::~TRzButtonEdit() = default;

bool TRzButtonEdit::AltBtnVisible() const
{
    return m_altBtn->isVisible();
}
void TRzButtonEdit::setAltBtnVisible(bool on)
{
    m_altBtn->setVisible(on);
}
bool TRzButtonEdit::AltBtnEnabled() const
{
    return m_altBtn->isEnabled();
}
void TRzButtonEdit::setAltBtnEnabled(bool on)
{
    m_altBtn->setEnabled(on);
}
bool TRzButtonEdit::ButtonVisible() const
{
    return m_clearBtn->isVisible();
}
void TRzButtonEdit::setButtonVisible(bool on)
{
    m_clearBtn->setVisible(on);
}
bool TRzButtonEdit::ButtonEnabled() const
{
    return m_clearBtn->isEnabled();
}
void TRzButtonEdit::setButtonEnabled(bool on)
{
    m_clearBtn->setEnabled(on);
}

void TRzButtonEdit::clickAltBtn()
{
    // A hidden or disabled button, or a disabled edit, ignores the call, so code cannot raise a
    // click the user could not make.
    if (isEnabled() && m_altBtn->isVisible() && m_altBtn->isEnabled())
        m_altBtn->trigger();
}

void TRzButtonEdit::clickButton()
{
    if (isEnabled() && m_clearBtn->isVisible() && m_clearBtn->isEnabled())
        m_clearBtn->trigger();
}

void TRzButtonEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down is taken here and never reaches the line edit; other keys go to TRzEdit's
    // filtering.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        clickAltBtn();
        return;
    }
    TRzEdit::keyPressEvent(event);
}
