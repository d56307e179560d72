/*
 * Drives the text, numeric, date, button and memo edits the way a user would, with simulated keys,
 * clipboard pastes and focus moves inside a real window. Typed input is filtered one character at
 * a time and each refusal is named in RefusalText. A paste goes in whole or not at all, and text
 * set by the program passes the filters untouched. Numeric and date edits read their text when
 * focus leaves, keeping the last accepted value and an ErrorText while the text is wrong. Form
 * supplies the shared window, lays the widgets out in a column and flushes events after each focus
 * change.
 */
#include "TRzButtonEdit.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Characters the edit and memo tests forbid for typing and pasting.
const QString kRefused = QStringLiteral("&\"<>[]|-/");

// A shown, active window so that focus and focus-out behave as on a desktop.
struct Form
{
    // Showing the window and making it active before any widget is added lets setFocus take effect
    // at once, which the focus-out reading in these tests depends on.
    Form()
    {
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    template <class T>
    T *add(const QString &name)
    {
        // Parented to the window, so each widget is deleted with the Form and belongs to the
        // window's focus chain.
        auto *w = new T(&window);
        w->setObjectName(name);
        // Each new widget sits 35 pixels below the previous one (y = 10, 45, 80, ...), so widgets
        // and their labels do not overlap.
        w->setGeometry(100, 10 + 35 * count++, 150, 25);
        w->show();
        return w;
    }
    void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        // Focus changes arrive as events; flushing them here makes the edit's leave handling run
        // before the next check.
        QApplication::processEvents();
    }
    QWidget window;
    // Number of widgets added so far, used only to place the next one.
    int count = 0;
};

} // namespace

TEST(Edit, RefusesCharactersWhenTypedOrPastedSayingWhichButKeepsProgramText)
{
    Form form;
    auto *edit = form.add<TRzEdit>(QStringLiteral("edtCorpName"));
    edit->setRefusedChars(kRefused);
    // Eight characters is the room the paste cases below run up against.
    edit->setMaxLength(8);
    QSignalSpy refused(edit, &TRzEdit::OnRefused);
    form.focus(edit);

    // Typed: each refused character is left out and named as it is refused.
    QTest::keyClicks(edit, QStringLiteral("a&b<c|d-"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcd"));
    // Four of the eight keys are refused (&, <, | and -), and the message names only the latest,
    // "-".
    EXPECT_EQ(refused.count(), 4);
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("不能输入字符：-"));
    QTest::keyClicks(edit, QStringLiteral("e"));
    EXPECT_EQ(edit->RefusalText(), QString()) << "said until the next input goes in";

    // Pasted or typed beyond the room left: refused whole, never cut or stripped.
    struct Paste
    {
        // Clipboard text, pasted onto whatever the previous cases left in the edit.
        const char *pasted;
        // Expected text after the paste; the cases run in order, so each starts from the one
        // before.
        const char *after;
        // Expected RefusalText, empty when the paste is taken.
        const char *why;
    } pastes[] = {
        {"x/y[z]\"w", "", "不能输入字符：/ [ ] \""},
        {"xy zw", "xy zw", ""},
        {"123456789", "xy zw", "最多可输入8个字符"},
        {"123", "xy zw123", ""},
    };
    // The paste cases start from an empty edit, so all eight places are free.
    edit->clear();
    for (const Paste &p : pastes) {
        SCOPED_TRACE(p.pasted);
        // The first paste holds /, [, ] and " and is dropped whole, with each listed in the order
        // met. "xy zw" then fills five of the eight places, so nine more characters are refused
        // for length, while "123" fills exactly the three left.
        QApplication::clipboard()->setText(QString::fromUtf8(p.pasted));
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(edit->text(), QString::fromUtf8(p.after));
        EXPECT_EQ(edit->RefusalText(), QString::fromUtf8(p.why));
    }
    // Typed input obeys the same limit, and the edit already holds eight characters.
    QTest::keyClicks(edit, QStringLiteral("4"));
    EXPECT_EQ(edit->text(), QStringLiteral("xy zw123")) << "maximum length holds";
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("最多可输入8个字符"));

    // setText is the program path, so the "-" that typing refuses stays in.
    edit->setText(QStringLiteral("某公司-基本户"));
    EXPECT_EQ(edit->text(), QStringLiteral("某公司-基本户")) << "server values are not filtered";
}

TEST(Edit, KeysHeldWithCtrlOrAltAreCommandsNotRefusedCharacters)
{
    // Ctrl+A must select all even where "a" may not be typed, so that typing replaces the value.
    Form form;
    auto *amount = form.add<TRzNumericEdit>(QStringLiteral("edtInPayLimit"));
    // The display format adds thousands separators and two decimals, which appear once focus has
    // left.
    amount->setDisplayFormat(QStringLiteral(",0.00"));
    amount->setMaxLength(16);
    amount->setValue(1000000);
    form.focus(amount);
    // The Control modifier makes the key a command, so it reaches selection handling instead of
    // the character filter.
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("2000000"));
    // Leaving for a new edit turns the typed digits into the formatted display checked below.
    form.focus(form.add<TRzEdit>(QStringLiteral("edtNext")));
    EXPECT_DOUBLE_EQ(amount->Value(), 2000000);
    EXPECT_EQ(amount->text(), QStringLiteral("2,000,000.00"));
}

TEST(Edit, EnterMovesFocusWhenAsked)
{
    Form form;
    auto *first = form.add<TRzEdit>(QStringLiteral("edtA"));
    auto *second = form.add<TRzEdit>(QStringLiteral("edtB"));
    form.focus(first);
    // By default Return leaves focus where it is.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(first->hasFocus());
    first->setEnterMovesFocus(true);
    // With the flag on, Return moves focus to the next widget in the window's chain, here the edit
    // added after it.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
}

TEST(BoundLabel, CaptionMarkerPlacementAndVisibilityFollowTheControl)
{
    Form form;
    auto *edit = form.add<TRzEdit>(QStringLiteral("edtCorpName"));
    // No label exists until a caption is given.
    EXPECT_EQ(KvBoundLabelOf(edit), nullptr);
    edit->setBoundLabelCaption(QStringLiteral("企业："));
    QLabel *label = KvBoundLabelOf(edit);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, edit->boundLabel());
    // The label's object name is the edit's name plus "Label" until it is renamed below.
    EXPECT_EQ(label->objectName(), QStringLiteral("edtCorpNameLabel"));
    EXPECT_EQ(edit->boundLabelCaption(), QStringLiteral("企业："));
    // The label is a sibling in the edit's parent window, not a child of the edit, so it can sit
    // outside the edit's rectangle.
    EXPECT_EQ(label->parentWidget(), &form.window);
    EXPECT_FALSE(label->text().contains(QLatin1Char('*')));

    edit->setRequiredMarker(true);
    EXPECT_TRUE(edit->requiredMarker());
    // The marker goes only into the label's text, while boundLabelCaption still returns the bare
    // caption.
    EXPECT_TRUE(label->text().contains(QLatin1Char('*')));
    EXPECT_EQ(edit->boundLabelCaption(), QStringLiteral("企业：")) << "marker is not caption";

    // For a single-line edit the label ends at or before the edit's left side on the same top
    // line, and it follows when the edit moves.
    EXPECT_LE(label->geometry().right(), edit->x());
    EXPECT_EQ(label->y(), edit->y());
    edit->move(200, 100);
    EXPECT_LE(label->geometry().right(), 200);
    EXPECT_EQ(label->y(), 100);

    EXPECT_TRUE(label->isVisible());
    // Hiding or showing the edit does the same to its label.
    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->show();
    EXPECT_TRUE(label->isVisible());

    // The name can be replaced; the lookup by this name at the end checks that the label goes with
    // the edit.
    edit->setBoundLabelName(QStringLiteral("lblCorpName"));
    EXPECT_EQ(label->objectName(), QStringLiteral("lblCorpName"));

    auto *memo = form.add<TRzMemo>(QStringLiteral("mmoMessage"));
    memo->setBoundLabelCaption(QStringLiteral("处理意见："));
    // A memo takes its label above it, aligned with its left side, instead of to its left.
    EXPECT_LE(memo->boundLabel()->geometry().bottom(), memo->y()) << "memo label sits on top";
    EXPECT_EQ(memo->boundLabel()->x(), memo->x());

    // Deleting the edit removes its label from the window as well.
    delete edit;
    EXPECT_EQ(form.window.findChild<QLabel *>(QStringLiteral("lblCorpName")), nullptr);
}

TEST(ButtonEdit, ButtonsRaiseTheirEventsOnlyWhenShownAndEnabledAndKeepTheCode)
{
    Form form;
    auto *edit = form.add<TRzButtonEdit>(QStringLiteral("edtCorpName"));
    // Alt+Down raises OnAltBtnClick, and clickButton raises OnButtonClick.
    QSignalSpy find(edit, &TRzButtonEdit::OnAltBtnClick);
    QSignalSpy clear(edit, &TRzButtonEdit::OnButtonClick);
    edit->setReadOnly(true); // the company edit changes only through its buttons
    form.focus(edit);

    // Both events still arrive while the edit is read-only.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    edit->clickButton();
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(clear.count(), 1);

    // Disabling the alt button and hiding the main one each stop that button's event, so both
    // counts stay at one.
    edit->setAltBtnEnabled(false);
    edit->setButtonVisible(false);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    edit->clickButton();
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(clear.count(), 1);

    // The code is held apart from the shown text, so setting one leaves the other as it was set.
    edit->setCode(QStringLiteral("C001"));
    edit->setText(QStringLiteral("示例企业"));
    EXPECT_EQ(edit->Code(), QStringLiteral("C001"));
    EXPECT_EQ(edit->text(), QStringLiteral("示例企业"));
}

TEST(NumericEdit, TypedTextIsReadOnLeaving)
{
    // Text that is not accepted stays as typed and marked, and the value before it stands:
    // nothing typed is changed without saying so.
    struct Case
    {
        // Text typed after the edit has been emptied.
        const char *typed;
        // Whether an empty text is accepted as blank.
        bool allowBlank;
        // Expected IsBlank after leaving.
        bool blank;
        // Expected Value after leaving; 7 means the starting value stood because the text was
        // refused.
        double value;
        // Expected Text after leaving: formatted when accepted, exactly as typed when not.
        const char *shown;
        // Expected ErrorText, which is also the expected tool tip.
        const char *error;
    };
    // Worked examples: "1,234.5" reads as 1234.5 and shows "1,234.50"; "2.675" has three decimals
    // and is refused. "-0.001" breaks both the minimum and the decimals rule and reports the
    // decimals one. "1e999" overflows and counts as not a number, and an empty text is blank only
    // with allowBlank.
    const Case cases[] = {
        {"1234.5", false, false, 1234.5, "1,234.50", ""},
        {"1,234.5", false, false, 1234.5, "1,234.50", ""},
        {"", true, true, 0, "", ""},
        {"", false, false, 7, "", "不能为空"},
        {"0", true, false, 0, "0.00", ""},
        {"1e3", false, false, 1000, "1,000.00", ""},
        {"2.675", false, false, 7, "2.675", "最多2位小数"}, // never rounded silently
        {"12.340", false, false, 12.34, "12.34", ""},       // a trailing zero loses nothing
        {"99999999999999", false, false, 7, "99999999999999", "不能大于9,999,999,999,999.99"},
        {"12345678.125", false, false, 7, "12345678.125", "最多2位小数"},
        {"-5", false, false, 7, "-5", "不能小于0.00"},
        {"-0.001", false, false, 7, "-0.001", "最多2位小数"},
        {"1e", false, false, 7, "1e", "不是有效的数字"},
        {"1..2e+-", false, false, 7, "1..2e+-", "不是有效的数字"},
        {"e", true, false, 7, "e", "不是有效的数字"},
        {"1e999", false, false, 7, "1e999", "不是有效的数字"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh Form and edit per case keep one case's error or value from reaching the next.
        Form form;
        auto *edit = form.add<TRzNumericEdit>(QStringLiteral("edtStartAmount"));
        auto *other = form.add<TRzEdit>(QStringLiteral("edtOther"));
        // This maximum produces the greater-than message; the 0.00 minimum in the messages is not
        // set here.
        edit->setMax(9999999999999.99);
        edit->setAllowBlank(c.allowBlank);
        edit->setValue(7);
        form.focus(edit);
        // While focused, the value shows without separators or padded decimals, ready to edit.
        EXPECT_EQ(edit->text(), QStringLiteral("7")) << "plain number while editing";
        edit->selectAll();
        // Deleting the selection first makes the typed text replace the value entirely, including
        // in the empty cases.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        // Leaving the edit is what reads the text.
        form.focus(other);
        EXPECT_EQ(edit->IsBlank(), c.blank);
        EXPECT_DOUBLE_EQ(edit->Value(), c.value);
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(edit->ErrorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(edit->toolTip(), QString::fromUtf8(c.error)) << "the reason shows on the edit";
    }
}

TEST(NumericEdit, AnErrorStaysUntilTheTextIsCorrectedOrAValueIsSet)
{
    Form form;
    auto *edit = form.add<TRzNumericEdit>(QStringLiteral("edtInPayLimit"));
    auto *other = form.add<TRzEdit>(QStringLiteral("edtOther"));
    edit->setMax(100);
    edit->setValue(5);
    // Background colour before any error, compared later to see the marking come and go.
    const QColor normal = edit->palette().color(QPalette::Base);
    QSignalSpy changed(edit, &TRzEdit::OnChange);

    form.focus(edit);
    edit->selectAll();
    // The minus sign and digits are number characters, so all four go in, and the text is checked
    // while typing.
    QTest::keyClicks(edit, QStringLiteral("-500"));
    EXPECT_EQ(edit->ErrorText(), QStringLiteral("不能小于0.00")) << "read while editing";
    EXPECT_DOUBLE_EQ(edit->Value(), 5) << "the last accepted value while the text is wrong";
    form.focus(other);
    ASSERT_TRUE(edit->HasError());
    // A wrong text leaves the edit marked with another base colour, and CommitText reports
    // failure.
    EXPECT_NE(edit->palette().color(QPalette::Base), normal);
    EXPECT_FALSE(edit->CommitText());

    // Back in the edit the typed text is there to correct.
    form.focus(edit);
    // Focus coming back keeps the wrong text as typed rather than restoring the last accepted
    // value.
    EXPECT_EQ(edit->text(), QStringLiteral("-500"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("50"));
    // CommitText reads the text without leaving focus; on success it clears the error and restores
    // the colour.
    EXPECT_TRUE(edit->CommitText());
    EXPECT_FALSE(edit->HasError());
    EXPECT_DOUBLE_EQ(edit->Value(), 50);
    EXPECT_EQ(edit->palette().color(QPalette::Base), normal);

    // A value set by the program outside the range is kept, but marked.
    edit->setValue(250);
    EXPECT_DOUBLE_EQ(edit->Value(), 250);
    EXPECT_EQ(edit->ErrorText(), QStringLiteral("不能大于100.00"));
    edit->setValue(1);
    EXPECT_FALSE(edit->HasError());
    // The program's setValue calls raised OnChange at least once over the test.
    EXPECT_GT(changed.count(), 0);
}

TEST(NumericEdit, AcceptsOnlyNumberCharactersAndSignalsValueChanges)
{
    Form form;
    auto *edit = form.add<TRzNumericEdit>(QStringLiteral("edtInPayLimit"));
    QSignalSpy changed(edit, &TRzEdit::OnChange);
    edit->setAllowBlank(true);
    // setBlank is used with allowBlank on, and the blank edit shows an empty Text.
    edit->setBlank();
    EXPECT_TRUE(edit->IsBlank());
    EXPECT_EQ(edit->Text(), QString());
    // Discards whatever the blank step emitted, so the next count begins at zero.
    changed.clear();

    edit->setValue(1234.5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(edit->Text(), QStringLiteral("1,234.50"));
    auto *other = form.add<TRzEdit>(QStringLiteral("edtOther"));
    // Focusing and leaving only swap between the plain and the formatted display.
    form.focus(edit);
    form.focus(other);
    EXPECT_EQ(changed.count(), 1) << "switching display forms is not a change";

    form.focus(edit);
    edit->selectAll();
    // a, b, % and x are dropped, and the message names the last one refused, x.
    QTest::keyClicks(edit, QStringLiteral("12ab%3.5x"));
    EXPECT_EQ(edit->text(), QStringLiteral("123.5"));
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("不能输入字符：x"));
    EXPECT_DOUBLE_EQ(edit->Value(), 123.5) << "read while editing";

    edit->selectAll();
    // No maximum length is set in this test, yet typing stops at 16 characters with the length
    // message.
    QTest::keyClicks(edit, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234567890123456")) << "16 characters may be typed";
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("最多可输入16个字符"));

    // An amount that takes no exponent: "1e5" is never read as 15.
    edit->setValidChars(QStringLiteral("0123456789,."));
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("1e5"));
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_EQ(edit->text(), QStringLiteral("1234567890123456")) << "the selection stays as it was";
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("不能输入字符：e"));

    // Integers-only rounds a value set by the program: 2.6 becomes 3.
    edit->setIntegersOnly(true);
    edit->setValue(2.6);
    EXPECT_DOUBLE_EQ(edit->Value(), 3) << "the program's value is rounded";
}

TEST(DateEdit, ReadsDatesKeepsEmptyApartAndKeepsWhatIsNoDateAsTyped)
{
    struct Case
    {
        const char *typed;
        // Expected Date after leaving; equal to before when the text was refused.
        QDate expected;
        // Expected text after leaving: accepted dates are rewritten as yyyy-MM-dd, refused ones
        // stay as typed.
        const char *shown;
    };
    const QDate before(2024, 1, 31);
    // Accepted forms include dashes with or without leading zeros and eight digits without
    // separators. 2024-02-29 exists in a leap year, while 2023-02-29 does not.
    const Case cases[] = {
        {"2024-02-29", QDate(2024, 2, 29), "2024-02-29"},
        {"20240301", QDate(2024, 3, 1), "2024-03-01"},
        {"2024-3-5", QDate(2024, 3, 5), "2024-03-05"},
        {"", QDate(), ""},
        // No such day: the text stays to be corrected, marked; the date before stands.
        {"2023-02-29", before, "2023-02-29"},
        {"2026-13-45", before, "2026-13-45"},
        {"12-34", before, "12-34"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form form;
        auto *edit = form.add<TRzDateEdit>(QStringLiteral("dteStartDate"));
        auto *other = form.add<TRzEdit>(QStringLiteral("edtOther"));
        edit->setDate(before);
        EXPECT_EQ(edit->text(), QStringLiteral("2024-01-31"));
        form.focus(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        form.focus(other);
        EXPECT_EQ(edit->Date(), c.expected);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        // The cases mark a refusal only by keeping before, so the expected error and CommitText
        // result follow from that.
        const bool wrong = c.expected == before;
        EXPECT_EQ(edit->ErrorText(), wrong ? QStringLiteral("不是有效的日期") : QString());
        EXPECT_EQ(edit->CommitText(), !wrong);
        // Each case ends with a valid date to show that setDate clears the error state.
        edit->setDate(QDate(2024, 6, 1));
        EXPECT_FALSE(edit->HasError()) << "a date the program sets ends the error";
    }
    Form form;
    auto *edit = form.add<TRzDateEdit>(QStringLiteral("dteEndDate"));
    form.focus(edit);
    // The slash, the dot and the letter are refused one by one, and the message names the last, a;
    // adding "1" then completes 20240501.
    QTest::keyClicks(edit, QStringLiteral("2024/05.0a"));
    EXPECT_EQ(edit->RefusalText(), QStringLiteral("不能输入字符：a"));
    QTest::keyClicks(edit, QStringLiteral("1"));
    EXPECT_EQ(edit->text(), QStringLiteral("20240501")) << "digits, hyphen and blank only";
}

TEST(Memo, LinesAndRefusedCharacters)
{
    Form form;
    auto *memo = form.add<TRzMemo>(QStringLiteral("mmoListData"));
    // Lines are given and added before any refused characters or limit are set, and Lines returns
    // each as its own entry.
    memo->setLines({QStringLiteral("acno|cur_code|acname|"), QStringLiteral("1001|01|甲|")});
    memo->AddLine(QStringLiteral("1002|14|乙|"));
    EXPECT_EQ(memo->Lines().size(), 3);
    EXPECT_EQ(memo->Lines().at(2), QStringLiteral("1002|14|乙|")) << "program text kept as is";

    // Clears the text before the filter and limit apply, so typing starts from empty.
    memo->Clear();
    memo->setRefusedChars(kRefused);
    memo->setMaxLength(12);
    form.focus(memo);
    // typeText comes from KvTestSupport; "<", ">" and "|" are refused, leaving "同意br".
    typeText(memo, QStringLiteral("同意<br>|"));
    EXPECT_EQ(memo->RefusalText(), QStringLiteral("不能输入字符：|")) << "each refusal is said";
    typeText(memo, QStringLiteral("办理"));
    // Six characters are now in, so six of the twelve remain for the pastes.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("同意br办理"));

    // A paste goes in whole or not at all.
    QApplication::clipboard()->setText(QStringLiteral("A-1 / B&C"));
    // "-", "/" and "&" are listed in the order they appear, while the spaces and letters are
    // allowed.
    QTest::keySequence(memo, QKeySequence::Paste);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("同意br办理"));
    EXPECT_EQ(memo->RefusalText(), QStringLiteral("不能输入字符：- / &"));
    QApplication::clipboard()->setText(QStringLiteral("，请尽快处理好"));
    // Seven more characters would make thirteen, one past twelve, so the whole paste is refused.
    QTest::keySequence(memo, QKeySequence::Paste);
    EXPECT_EQ(memo->RefusalText(), QStringLiteral("最多可输入12个字符"));
    QApplication::clipboard()->setText(QStringLiteral("，尽快"));
    // Three characters fit, nine in all, and the message clears.
    QTest::keySequence(memo, QKeySequence::Paste);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("同意br办理，尽快"));
    EXPECT_EQ(memo->RefusalText(), QString());
}
