/*
 * Keeps a caption label beside a control. KvBoundLabelHost holds the caption, the required marker,
 * the name, the placement and the spacing, and its KvBoundLabelBinding, a QObject child of the
 * control, creates the QLabel on first need and keeps it in step. The label is made only once a
 * caption or the marker is set, as a sibling in the control's parent. After that the binding's
 * event filter moves it on Move and Resize, and reparents, shows or hides it on show, hide and
 * parent changes. The host's setters store the value first and then call the binding, which reads
 * the host's fields back.
 */
#include "KvBoundLabel.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

// Follows the control: keeps the label beside it, in the same parent, shown and hidden with it.
class KvBoundLabelBinding : public QObject
{
public:
    // The event filter lets the binding see the control's events before the control does, and the
    // name connection keeps a default label name following the control's object name.
    KvBoundLabelBinding(KvBoundLabelHost *host, QWidget *control) : QObject(control), m_host(host), m_control(control)
    {
        control->installEventFilter(this);
        QObject::connect(control, &QObject::objectNameChanged, this, [this](const QString &) { syncName(); });
    }
    // The label is a sibling, not a child, so the binding deletes it itself; the QPointer reads
    // null if the parent widget already deleted it, and deleting null does nothing.
    ~KvBoundLabelBinding() override { delete m_label.data(); }

    QLabel *label() const { return m_label.data(); }

    // Only the first call makes a label; later captions and markers reuse it.
    void create()
    {
        if (m_label)
            return;
        m_label = new QLabel(m_control->parentWidget());
        m_label->setTextFormat(Qt::RichText);
        // Placement is read once here: a left-placed label aligns right against the control, a
        // top-placed one sits on its bottom edge.
        m_label->setAlignment(m_host->m_placement == KvBoundLabelHost::Placement::Left
                                  ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignLeft | Qt::AlignBottom);
        syncName();
        syncVisibility();
    }

    void syncName()
    {
        if (!m_label)
            return;
        // With no name set, a control named "edtCode" gets the label name "edtCodeLabel"; an
        // explicit name wins.
        m_label->setObjectName(m_host->m_labelName.isEmpty() ? m_control->objectName() + QStringLiteral("Label")
                                                             : m_host->m_labelName);
    }

    void syncVisibility()
    {
        if (!m_label)
            return;
        // Follows a control that was moved to another parent.
        if (m_label->parentWidget() != m_control->parentWidget())
            m_label->setParent(m_control->parentWidget());
        // A label without a parent would become a window of its own.
        const bool hidden = !m_label->parentWidget()
            || (m_control->isHidden() && m_control->testAttribute(Qt::WA_WState_ExplicitShowHide));
        // A control hidden only because it was never shown on its own keeps the label unhidden, so
        // the label appears with the parent; only an explicit hide of the control hides the label.
        m_label->setHidden(hidden);
        syncGeometry();
    }

    void syncGeometry()
    {
        if (!m_label)
            return;
        const QRect r = m_control->geometry();
        const QSize hint = m_label->sizeHint();
        if (m_host->m_placement == KvBoundLabelHost::Placement::Left) {
            // The label ends m_spacing pixels before the control and spans its height; with
            // control x 100, hint width 40 and spacing 4 it starts at x 56.
            m_label->setGeometry(r.x() - hint.width() - m_host->m_spacing, r.y(), hint.width(), r.height());
        } else {
            // Above the control, left edges aligned, its bottom m_spacing pixels above the
            // control's top.
            m_label->setGeometry(r.x(), r.y() - hint.height() - m_host->m_spacing, hint.width(), hint.height());
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && m_label) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                syncGeometry();
                break;
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ParentChange:
                syncVisibility();
                break;
            default:
                break;
            }
        }
        // Never consumes the event, so the control handles it as usual.
        return false;
    }

private:
    KvBoundLabelHost *m_host;
    QWidget *m_control;
    QPointer<QLabel> m_label;
};

KvBoundLabelHost::KvBoundLabelHost(QWidget *control, Placement placement)
    : m_control(control), m_placement(placement), m_binding(new KvBoundLabelBinding(this, control))
{ }

KvBoundLabelHost::~KvBoundLabelHost()
{
    // Gone before the control's QWidget part, so no event reaches a half-destroyed host.
    delete m_binding;
}

QLabel *KvBoundLabelHost::boundLabel() const
{
    return m_binding->label();
}

// Setting a caption or the marker is what creates the label; the name and spacing setters only
// adjust a label that already exists.
void KvBoundLabelHost::setBoundLabelCaption(const QString &caption)
{
    m_caption = caption;
    ensureLabel();
    updateText();
}

void KvBoundLabelHost::setRequiredMarker(bool on)
{
    m_required = on;
    ensureLabel();
    updateText();
}

void KvBoundLabelHost::setBoundLabelName(const QString &name)
{
    m_labelName = name;
    m_binding->syncName();
}

void KvBoundLabelHost::setBoundLabelSpacing(int pixels)
{
    m_spacing = pixels;
    m_binding->syncGeometry();
}

void KvBoundLabelHost::ensureLabel()
{
    m_binding->create();
}

void KvBoundLabelHost::updateText()
{
    QLabel *label = m_binding->label();
    // The caption is escaped because the label reads rich text; only the marker is markup, a red
    // asterisk before the caption.
    const QString caption = m_caption.toHtmlEscaped();
    label->setText(m_required ? QStringLiteral("<span style=\"color:#ff0000\">*</span>") + caption : caption);
    // The size hint changes with the text, so the geometry is recomputed.
    m_binding->syncGeometry();
}

QLabel *KvBoundLabelOf(const QWidget *control)
{
    // A dynamic_cast, so any widget may be passed; a widget that is not a host gives null.
    const auto *host = dynamic_cast<const KvBoundLabelHost *>(control);
    return host ? host->boundLabel() : nullptr;
}

KvBoundLabelHost *KvBoundLabelHostOf(QWidget *control)
{
    return dynamic_cast<KvBoundLabelHost *>(control);
}
