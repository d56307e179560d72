/*
 * Exercises TRzComboBox's paired lists of shown items and stored values through its public calls.
 * Filling from a dictionary replaces any earlier items and may put an all entry with an empty
 * value first. Selecting by index or by value keeps ItemIndex, Value and the shown text in step.
 * Each test builds its own combo, and the OnChange test needs a shown, active window with focus so
 * that simulated key presses reach the widget.
 */
#include "KvComponents.h"
#include "TRzComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "KvTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Code and name pairs fed to fillFromDictionary: each first string becomes a value and each second
// a shown item, in this order.
const QList<QPair<QString, QString>> kFallTypes = {
    {QStringLiteral("0"), QStringLiteral("交易")},
    {QStringLiteral("1"), QStringLiteral("企业")},
    {QStringLiteral("2"), QStringLiteral("账户")},
};
}

TEST(ComboBox, DictionaryFillWithAndWithoutTheAllEntry)
{
    struct Case
    {
        bool showAll;
        QStringList items;
        QStringList values;
    };
    // With the all entry on, four items come back with an empty value in front; with it off, only
    // the three pairs. In both cases the earlier item "旧" is gone, so a fill replaces the list
    // rather than adding to it.
    const Case cases[] = {
        {true,
         {QStringLiteral("全部"), QStringLiteral("交易"), QStringLiteral("企业"), QStringLiteral("账户")},
         {QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
        {false,
         {QStringLiteral("交易"), QStringLiteral("企业"), QStringLiteral("账户")},
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.showAll);
        TRzComboBox combo;
        // A key value is set, yet the expected items come only from kFallTypes, so the fill draws
        // on the list it is given.
        combo.setItemKeyValue(QStringLiteral("2020"));
        combo.setItemShowAll(c.showAll);
        combo.AddItemValue(QStringLiteral("旧"), QStringLiteral("x"));
        combo.fillFromDictionary(kFallTypes);
        EXPECT_EQ(combo.Items(), c.items);
        EXPECT_EQ(combo.Values(), c.values);
        // After a fill the first entry is selected, so Value is empty with the all entry and "0"
        // without it.
        EXPECT_EQ(combo.ItemIndex(), 0);
        EXPECT_EQ(combo.Value(), c.values.first());
    }
}

TEST(ComboBox, ValueListFollowsTheSelection)
{
    TRzComboBox combo;
    // A new combo already has its all text but no items, so Value is simply empty.
    EXPECT_EQ(combo.ItemAllText(), QStringLiteral("全部"));
    EXPECT_EQ(combo.Value(), QString());
    combo.AddItemValue(QStringLiteral("人民币"), QStringLiteral("01"));
    combo.AddItemValue(QStringLiteral("美元"), QStringLiteral("14"));
    combo.AddItemValue(QStringLiteral("欧元"), QStringLiteral("38"));

    EXPECT_TRUE(combo.selectByValue(QStringLiteral("14")));
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("美元"));
    // A value that no item holds returns false and clears the selection to -1 instead of leaving
    // the earlier pick in place.
    EXPECT_FALSE(combo.selectByValue(QStringLiteral("99")));
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Value(), QString());
    // An index past the end (three items, index 7) is treated as no selection.
    combo.setItemIndex(7);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.setItemIndex(2);
    EXPECT_EQ(combo.Value(), QStringLiteral("38"));

    combo.ClearItemsValues();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.Values().isEmpty());
    EXPECT_EQ(combo.Value(), QString());
}

TEST(ComboBox, OnChangeOnlyForTheUsersChoiceAndNotWhileReadOnly)
{
    QWidget window;
    auto *combo = new TRzComboBox(&window);
    combo->fillFromDictionary(kFallTypes);
    window.show();
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    // The spy is attached only after the setup fill, so that fill is not counted.
    QSignalSpy changed(combo, &TRzComboBox::OnChange);

    // Three program-made changes (by index, by value, and a refill that resets to index 0) raise
    // no OnChange.
    combo->setItemIndex(1);
    combo->selectByValue(QStringLiteral("2"));
    combo->fillFromDictionary(kFallTypes);
    EXPECT_EQ(changed.count(), 0);

    // From index 0 after the refill, Down moves to 1, and this user choice is the first change
    // signalled.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changed.count(), 1);

    // While read-only, neither the key nor an explicit showPopup changes the item, and the list
    // view stays hidden.
    combo->setReadOnly(true);
    QTest::keyClick(combo, Qt::Key_Down);
    combo->showPopup();
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(changed.count(), 1);
}
