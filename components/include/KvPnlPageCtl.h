#pragma once

#include "KvComponentsExport.h"

#include <QFrame>
#include <QIcon>
#include <QList>

class QLabel;
class QToolButton;

// The paging panel above a paged grid: first, previous, next and last buttons and the label
// "第 x/y 页 共 n 条". `ShowCnt` rows make a page (20 unless set); pages count from 1, and an
// empty list still has its one (empty) page. OnButtonLick is raised after a button changed
// the page; the screen then fills the grid with `CurrPage`.
class KVCOMPONENTS_EXPORT KvPnlPageCtl : public QFrame
{
    Q_OBJECT
public:
    explicit KvPnlPageCtl(QWidget *parent = nullptr);
    ~KvPnlPageCtl() override;

    int ShowCnt() const { return m_showCnt; }
    void setShowCnt(int rows);
    int TotalCnt() const { return m_totalCnt; }
    void SetTotalCnt(int rows); // and back to page 1; raises nothing
    int CurrPage() const { return m_currPage; }
    void setCurrPage(int page); // kept in 1..PageCount(); raises nothing
    int PageCount() const;
    int FirstRow() const; // 0-based first row of the current page
    int PageRows() const; // rows on the current page

    // Pictures of first, previous, next and last (12 by 12); drawn arrows unless replaced.
    void setImages(const QList<QIcon> &images);
    static QList<QIcon> defaultImages();

    QToolButton *firstButton() const { return m_buttons[0]; }
    QToolButton *priorButton() const { return m_buttons[1]; }
    QToolButton *nextButton() const { return m_buttons[2]; }
    QToolButton *lastButton() const { return m_buttons[3]; }
    QString infoText() const;

Q_SIGNALS:
    void OnButtonLick();

private:
    void go(int page);
    void refresh();

    int m_showCnt = 20;
    int m_totalCnt = 0;
    int m_currPage = 1;
    QToolButton *m_buttons[4];
    QLabel *m_info;
};
