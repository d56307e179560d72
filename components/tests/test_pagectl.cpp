/*
 * Drives a KvPnlPageCtl through several totals and button clicks, checking page count, current
 * page, button states, the info label and how often OnButtonLick fires.
 */
#include "KvPnlPageCtl.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "KvTestSupport.h"

#include <gtest/gtest.h>

TEST(PageControl, PagesAndButtons)
{
    KvPnlPageCtl panel;
    EXPECT_EQ(panel.ShowCnt(), 20);
    QSignalSpy changed(&panel, &KvPnlPageCtl::OnButtonLick);

    struct Case
    {
        int total;
        int pages;
    };
    // At 20 rows a page, pages round up: 45 gives 20+20+5, three pages, and zero rows still make
    // one page.
    for (const Case &c : {Case{0, 1}, Case{20, 1}, Case{21, 2}, Case{45, 3}}) {
        panel.SetTotalCnt(c.total);
        EXPECT_EQ(panel.PageCount(), c.pages) << c.total;
        EXPECT_EQ(panel.CurrPage(), 1);
    }
    // Setting the total alone emits no signal.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("lblPageInfo"))->text(), QStringLiteral("第 1/3 页 共 45 条"));
    EXPECT_FALSE(panel.firstButton()->isEnabled());
    EXPECT_FALSE(panel.priorButton()->isEnabled());

    QTest::mouseClick(panel.nextButton(), Qt::LeftButton);
    EXPECT_EQ(panel.CurrPage(), 2);
    EXPECT_EQ(changed.count(), 1);
    // FirstRow is zero-based, so page 2 starts after page 1's 20 rows.
    EXPECT_EQ(panel.FirstRow(), 20);
    QTest::mouseClick(panel.lastButton(), Qt::LeftButton);
    EXPECT_EQ(panel.CurrPage(), 3);
    // The last page holds the remainder, 45 - 40 = 5 rows.
    EXPECT_EQ(panel.PageRows(), 5);
    EXPECT_FALSE(panel.nextButton()->isEnabled());
    EXPECT_EQ(panel.infoText(), QStringLiteral("第 3/3 页 共 45 条"));
    QTest::mouseClick(panel.priorButton(), Qt::LeftButton);
    QTest::mouseClick(panel.firstButton(), Qt::LeftButton);
    EXPECT_EQ(panel.CurrPage(), 1);
    // One signal per click, four clicks in all.
    EXPECT_EQ(changed.count(), 4);

    panel.setCurrPage(3);
    panel.SetTotalCnt(30);
    EXPECT_EQ(panel.CurrPage(), 1) << "a new total starts at the first page";
}
