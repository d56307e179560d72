#pragma once

#include "KvComponentsExport.h"

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;
class KvBoundLabelBinding;

// A caption label bound to a control: it sits on the control's left (or above its top-left
// corner, for memos), and moves, shows and hides with it. The screens name a control by this
// caption in their messages ("企业：" gives 企业不能为空), so the caption is kept apart from the
// red required marker "*" that the label may show in front of it.
//
// Controls inherit this beside their Qt base; KvBoundLabelOf() finds it from any widget.
class KVCOMPONENTS_EXPORT KvBoundLabelHost
{
public:
    enum class Placement { Left, Top };

    KvBoundLabelHost(QWidget *control, Placement placement = Placement::Left);
    virtual ~KvBoundLabelHost();
    KvBoundLabelHost(const KvBoundLabelHost &) = delete;
    KvBoundLabelHost &operator=(const KvBoundLabelHost &) = delete;

    // The label, created by the first caption or marker set; null before.
    QLabel *boundLabel() const;
    QString boundLabelCaption() const { return m_caption; }
    void setBoundLabelCaption(const QString &caption);

    bool requiredMarker() const { return m_required; }
    void setRequiredMarker(bool on);

    // The label's objectName; by default the control's name followed by "Label".
    void setBoundLabelName(const QString &name);

    // Gap in pixels between label and control.
    int boundLabelSpacing() const { return m_spacing; }
    void setBoundLabelSpacing(int pixels);

private:
    friend class KvBoundLabelBinding;
    void ensureLabel();
    void updateText();

    QWidget *m_control;
    Placement m_placement;
    QString m_caption;
    QString m_labelName;
    bool m_required = false;
    int m_spacing = 3;
    KvBoundLabelBinding *m_binding = nullptr;
};

// The bound label of a control of this library, or null when it has none.
KVCOMPONENTS_EXPORT QLabel *KvBoundLabelOf(const QWidget *control);
KVCOMPONENTS_EXPORT KvBoundLabelHost *KvBoundLabelHostOf(QWidget *control);
