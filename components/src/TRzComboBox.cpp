#include "TRzComboBox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QWheelEvent>

TRzComboBox::TRzComboBox(QWidget *parent) : QComboBox(parent), KvBoundLabelHost(this)
{
    setEditable(false);
    // Only the user's choice is a change in the screens' sense (see the header).
    connect(this, &QComboBox::activated, this, [this](int) { Q_EMIT OnChange(); });
}

TRzComboBox::~TRzComboBox() = default;

QString TRzComboBox::Value() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
}

QStringList TRzComboBox::Items() const
{
    QStringList items;
    items.reserve(count());
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void TRzComboBox::setItemIndex(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

bool TRzComboBox::selectByValue(const QString &value)
{
    const int i = int(m_values.indexOf(value));
    setItemIndex(i);
    return i >= 0;
}

void TRzComboBox::ClearItemsValues()
{
    clear();
    m_values.clear();
}

void TRzComboBox::AddItemValue(const QString &text, const QString &value)
{
    // The value list grows first: an index change raised by the first addItem can read it.
    m_values.append(value);
    addItem(text);
}

void TRzComboBox::DeleteItemValue(int index)
{
    if (index < 0 || index >= count())
        return;
    // The value list shrinks first: an index change raised by removeItem can read it.
    m_values.removeAt(index);
    removeItem(index);
}

void TRzComboBox::fillFromDictionary(const QList<QPair<QString, QString>> &codeTextPairs)
{
    ClearItemsValues();
    if (m_showAll)
        AddItemValue(m_allText, QString());
    for (const auto &pair : codeTextPairs)
        AddItemValue(pair.second, pair.first);
    setItemIndex(0);
}

void TRzComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void TRzComboBox::keyPressEvent(QKeyEvent *event)
{
    if (m_enterMovesFocus && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        focusNextChild();
        return;
    }
    if (m_readOnly) {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            QComboBox::keyPressEvent(event);
            break;
        default:
            event->ignore();
            break;
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TRzComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_readOnly)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

void TRzComboBox::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    update();
}

void TRzComboBox::paintEvent(QPaintEvent *event)
{
    if (!m_readOnly) {
        QComboBox::paintEvent(event);
        return;
    }
    // Beside read-only edits a read-only combo box must not look open to a choice: it is drawn
    // as a read-only edit is (a flat panel on the window's colour), keeping its arrow so that it
    // still reads as a list.
    QStylePainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    frame.palette.setBrush(QPalette::Base, palette().window());
    painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);

    QStyleOptionComboBox option;
    initStyleOption(&option);
    QStyleOption arrow = option;
    arrow.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
