#pragma once

#include "TRzPanel.h"

// The skinned panel of the base forms. No skin engine here: the skin section names a look,
// and "PANEL_FRAME_T" (a framed hint strip) draws a top border on a light background.
class KVCOMPONENTS_EXPORT TsPanel : public TRzPanel
{
    Q_OBJECT
public:
    explicit TsPanel(QWidget *parent = nullptr);
    ~TsPanel() override;

    QString SkinSection() const { return m_skinSection; }
    void setSkinSection(const QString &section);

private:
    QString m_skinSection;
};
