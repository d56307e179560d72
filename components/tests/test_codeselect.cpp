/*
 * Google Test cases that drive TKvCodeSelect through real key and mouse events on an offscreen
 * window. CodeSelectForm builds the edit with five items, adds a second line edit for focus to
 * move to, and gives focus to the code select. The tests check matching while typing with the
 * react-on-change switch on and off, and picking from the popup by keyboard and mouse. They also
 * check the match-then-exit order on leaving, SetItemIndex in both show modes, and Clear,
 * DeleteInValidChar and separators.
 */
#include "TKvCodeSelect.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A trade-code select as the screens set it up: an empty item, the all item, then trades.
struct CodeSelectForm
{
    // The window is shown before focus is set, since an unshown widget cannot take focus.
    CodeSelectForm()
    {
        window.resize(600, 300);
        edit = new TKvCodeSelect(&window);
        edit->setObjectName(QStringLiteral("edtTradeCode"));
        edit->setGeometry(100, 10, 200, 25);
        // The space and the dash are among the refused characters, which is what the last test's
        // typing relies on.
        edit->setRefusedChars(QStringLiteral("&\"<>[]-/ "));
        other = new QLineEdit(&window);
        other->setGeometry(100, 50, 200, 25);
        // Items are added as code then text, giving indexes 0 empty, 1 the all item, 2 code 100, 3
        // code 1001 and 4 code 200.
        edit->AddItem(QString(), QString());
        edit->AddItem(QStringLiteral("全部"), QStringLiteral("全部"));
        edit->AddItem(QStringLiteral("100"), QStringLiteral("对公转账"));
        edit->AddItem(QStringLiteral("1001"), QStringLiteral("对私转账"));
        edit->AddItem(QStringLiteral("200"), QStringLiteral("代发工资"));
        window.show();
        enter();
    }
    // Gives the code select focus again, for tests that leave and come back.
    void enter()
    {
        // The headless platform leaves no window active once a popup has closed.
        QApplication::setActiveWindow(&window);
        edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Moving focus to the other edit is what makes the code select raise its leaving events.
    void leave()
    {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QWidget window;
    TKvCodeSelect *edit;
    QLineEdit *other;
};

} // namespace

TEST(CodeSelect, TypingWithTheSwitchOnSelectsAndDeselects)
{
    CodeSelectForm f;
    f.edit->setReactOnChange(true);
    QSignalSpy match(f.edit, &TKvCodeSelect::OnMatchClick);

    struct Step
    {
        const char *keys;
        int backspaces;
        int index;
        const char *value;
    };
    // Each step types keys, after any backspaces, then checks the match: "10" is only a prefix of
    // 100 and 1001, so nothing is selected, and "100" and "1001" select indexes 2 and 3. Two
    // backspaces take the text back to "10" and clear the selection.
    const Step steps[] = {
        {"10", 0, -1, ""}, {"0", 0, 2, "对公转账"}, {"1", 0, 3, "对私转账"}, {"", 2, -1, ""}, {"0", 0, 2, "对公转账"},
    };
    for (const Step &s : steps) {
        for (int i = 0; i < s.backspaces; ++i)
            QTest::keyClick(f.edit, Qt::Key_Backspace);
        QTest::keyClicks(f.edit, QString::fromUtf8(s.keys));
        SCOPED_TRACE(f.edit->text().toStdString());
        EXPECT_EQ(f.edit->GetItemIndex(), s.index);
        EXPECT_EQ(f.edit->GetValue(), QString::fromUtf8(s.value));
    }
    // Selection by typing raises no OnMatchClick.
    EXPECT_EQ(match.count(), 0) << "no pick while typing";
    // With the text at "100" the popup still lists both codes that begin with it.
    EXPECT_TRUE(f.edit->isPopupVisible());
    EXPECT_EQ(f.edit->popupItems(), QStringList({QStringLiteral("100 | 对公转账"), QStringLiteral("1001 | 对私转账")}));
}

TEST(CodeSelect, TypedChoiceCountsAsPickWhenLeavingThenExit)
{
    CodeSelectForm f;
    f.edit->setReactOnChange(true);
    QStringList events;
    QObject::connect(f.edit, &TKvCodeSelect::OnMatchClick, [&] { events << QStringLiteral("match"); });
    QObject::connect(f.edit, &TKvCodeSelect::OnExit, [&] { events << QStringLiteral("exit"); });

    // Leaving with "200" typed, an exact code, raises a match before the exit.
    QTest::keyClicks(f.edit, QStringLiteral("200"));
    f.leave();
    EXPECT_EQ(events, QStringList({QStringLiteral("match"), QStringLiteral("exit")}));
    EXPECT_FALSE(f.edit->isPopupVisible());

    events.clear();
    f.enter();
    // Backspace leaves "20", which matches no code, so leaving raises only the exit and the
    // selection is cleared.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    f.leave();
    EXPECT_EQ(f.edit->GetItemIndex(), -1);
    EXPECT_EQ(events, QStringList({QStringLiteral("exit")}));
}

TEST(CodeSelect, PickingFromThePopupByKeyboardAndMouse)
{
    CodeSelectForm f;
    f.edit->setReactOnChange(true);
    f.edit->setPopupWidth(500);
    QSignalSpy match(f.edit, &TKvCodeSelect::OnMatchClick);

    // Alt+Down opens the popup with every item, even the empty and all items, at the width set
    // above.
    QTest::keyClick(f.edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.edit->isPopupVisible());
    auto *popup = f.edit->findChild<QListWidget *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->width(), 500);
    EXPECT_EQ(popup->count(), 5) << "Alt+Down lists every item";
    // Two Down presses and Return pick index 2, whose code fills the edit and raises one match.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(f.edit->isPopupVisible());
    EXPECT_EQ(f.edit->GetItemIndex(), 2);
    EXPECT_EQ(f.edit->text(), QStringLiteral("100"));
    EXPECT_EQ(match.count(), 1);

    QTest::keyClick(f.edit, Qt::Key_Down, Qt::AltModifier);
    // Escape closes the popup without picking, so the match count stays at 1.
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(f.edit->isPopupVisible());
    EXPECT_EQ(match.count(), 1);

    f.edit->selectAll();
    // Typing a name, not a code, filters the popup to the one item whose text contains it;
    // typeText is needed because QTest::keyClicks cannot send these characters.
    typeText(f.edit, QStringLiteral("代发"));
    ASSERT_EQ(f.edit->popupItems(), QStringList({QStringLiteral("200 | 代发工资")}));
    const QRect row = popup->visualItemRect(popup->item(0));
    // Clicking the row's centre picks it just as Return does.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(f.edit->GetItemIndex(), 4);
    EXPECT_EQ(f.edit->text(), QStringLiteral("200"));
    EXPECT_EQ(match.count(), 2);

    // Keys typed while the popup holds the keyboard still reach the edit.
    QTest::keyClick(f.edit, Qt::Key_Down, Qt::AltModifier);
    // The popup holds the keyboard here, yet the digit lands in the edit after "200".
    QTest::keyClick(popup, Qt::Key_1);
    EXPECT_EQ(f.edit->text(), QStringLiteral("2001"));
}

TEST(CodeSelect, WithTheSwitchOffNothingReacts)
{
    CodeSelectForm f;
    f.edit->setReactOnChange(false);
    f.edit->SetItemIndex(3);
    QSignalSpy match(f.edit, &TKvCodeSelect::OnMatchClick);

    // With the switch off, neither text set by the program nor typed text changes the selection,
    // and Alt+Down opens no popup.
    f.edit->setText(QStringLiteral("200"));
    EXPECT_EQ(f.edit->GetItemIndex(), 3);
    f.edit->setText(QStringLiteral("nothing"));
    EXPECT_EQ(f.edit->GetItemIndex(), 3);
    QTest::keyClicks(f.edit, QStringLiteral("1"));
    QTest::keyClick(f.edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(f.edit->isPopupVisible());
    EXPECT_EQ(f.edit->GetItemIndex(), 3);
    f.leave();
    EXPECT_EQ(match.count(), 0);

    // Switched on again, a text set by the program is matched.
    f.edit->setReactOnChange(true);
    // With the switch on, text set by the program selects the matching item but is no pick, so
    // OnMatchClick stays silent.
    f.edit->setText(QStringLiteral("200"));
    EXPECT_EQ(f.edit->GetItemIndex(), 4);
    EXPECT_EQ(match.count(), 0);
}

TEST(CodeSelect, SetItemIndexShowsCodeOrTextAndRaisesNothing)
{
    struct Case
    {
        TKvCodeSelect::ShowMode mode;
        int index;
        const char *text;
        int expected;
    };
    // The code or the text of the item is shown according to the mode; an index of -1 or one past
    // the end selects nothing and leaves the text as it was.
    const Case cases[] = {
        {TKvCodeSelect::ShowMode::Code, 2, "100", 2},
        {TKvCodeSelect::ShowMode::Text, 3, "对私转账", 3},
        {TKvCodeSelect::ShowMode::Code, 9, "kept", -1}, // out of range: text stays
        {TKvCodeSelect::ShowMode::Code, -1, "kept", -1},
    };
    for (const Case &c : cases) {
        CodeSelectForm f;
        f.edit->setReactOnChange(true);
        f.edit->setShowMode(c.mode);
        f.edit->setText(QStringLiteral("kept"));
        QSignalSpy match(f.edit, &TKvCodeSelect::OnMatchClick);
        f.edit->SetItemIndex(c.index);
        EXPECT_EQ(f.edit->GetItemIndex(), c.expected);
        EXPECT_EQ(f.edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(match.count(), 0);
    }
}

TEST(CodeSelect, ClearTidyAndSeparators)
{
    CodeSelectForm f;
    f.edit->setReactOnChange(false);
    f.edit->SetItemIndex(2);
    // Clear removes all items and empties the selection, text and value.
    f.edit->Clear();
    EXPECT_EQ(f.edit->Count(), 0);
    EXPECT_EQ(f.edit->GetItemIndex(), -1);
    EXPECT_EQ(f.edit->text(), QString());
    EXPECT_EQ(f.edit->GetValue(), QString());

    f.edit->AddItem(QString(), QString());
    f.edit->AddItem(QStringLiteral("6222-0001 02"), QStringLiteral("甲公司-基本户"));
    f.edit->AddItem(QStringLiteral("--"), QStringLiteral("无效"));
    // Refused characters are stripped from codes only: "6222-0001 02" becomes "6222000102" and
    // "--" becomes empty, while the texts keep their dashes.
    f.edit->DeleteInValidChar();
    EXPECT_EQ(f.edit->Codes(), QStringList({QString(), QStringLiteral("6222000102"), QString()}));
    EXPECT_EQ(f.edit->Texts(), QStringList({QString(), QStringLiteral("甲公司-基本户"), QStringLiteral("无效")}))
        << "texts are names and keep their characters";

    // A caption joins the code, the separator and the text.
    f.edit->setItemSeparator(QStringLiteral(" - "));
    EXPECT_EQ(f.edit->itemCaption(1), QStringLiteral("6222000102 - 甲公司-基本户"));

    f.edit->setFocus();
    // The refused space and dash are dropped as typed, while the bar, not in the refused set,
    // stays.
    QTest::keyClicks(f.edit, QStringLiteral("a b-c|d"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("abc|d")) << "the bar is allowed, the space is not";
}
