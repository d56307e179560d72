#pragma once

#include "TRzEdit.h"

class QAction;

// An edit with a find button ("AltBtn", also Alt+Down) and a clear button. It shows a name
// and keeps the matching code apart (`Code()`), as the organisation and company fields do.
// The buttons work while the edit is read-only: the screens let those fields change only
// through them.
class KVCOMPONENTS_EXPORT TRzButtonEdit : public TRzEdit
{
    Q_OBJECT
public:
    explicit TRzButtonEdit(QWidget *parent = nullptr);
    ~TRzButtonEdit() override;

    QString Code() const { return m_code; }
    void setCode(const QString &code) { m_code = code; }

    QAction *altBtn() const { return m_altBtn; }
    QAction *clearBtn() const { return m_clearBtn; }
    bool AltBtnVisible() const;
    void setAltBtnVisible(bool on);
    bool AltBtnEnabled() const;
    void setAltBtnEnabled(bool on);
    bool ButtonVisible() const;
    void setButtonVisible(bool on);
    bool ButtonEnabled() const;
    void setButtonEnabled(bool on);

    // Presses the buttons as a click would (nothing when hidden or disabled).
    void clickAltBtn();
    void clickButton();

Q_SIGNALS:
    void OnAltBtnClick();
    void OnButtonClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_code;
    QAction *m_altBtn;
    QAction *m_clearBtn;
};
