// The screen kit: controls placed from a line of data each, grid columns from a table.
#include "KvBoundLabel.h"
#include "KvScreenKit.h"

#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TRzComboBox.h"
#include "TRzMemo.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
// One placer with shared options: each control gets its object name, position, the shared height
// unless it gives its own, its caption as a bound label, and each option the control type takes.
TEST(ControlPlacer, PlacesNamedCaptionedControlsAndGivesEachWhatItTakes)
{
    QWidget panel;
    // Height 24 applies to controls given no height; the other options reach every control added
    // through this placer.
    const KvControlPlacer place(
        &panel, {.Height = 24, .EnterMovesFocus = true, .ReadOnly = true, .RefusedChars = KvRefusedChars::Edit});
    auto *edit = place.add<TKvCodeSelect>("edtTradeCode", QStringLiteral("交易码："), 75, 10, 120);
    auto *memo = place.add<TRzMemo>("mmoComment", QStringLiteral("处理意见："), 90, 166, 470, 80);
    // An empty caption: the combo is expected to get no bound label at all.
    auto *combo = place.add<TRzComboBox>("cbbOperFlag", QString(), 90, 111, 180);

    EXPECT_EQ(panel.findChild<TKvCodeSelect *>(QStringLiteral("edtTradeCode")), edit);
    EXPECT_EQ(edit->geometry(), QRect(75, 10, 120, 24));
    EXPECT_EQ(memo->geometry(), QRect(90, 166, 470, 80)); // its own height
    EXPECT_EQ(edit->boundLabelCaption(), QStringLiteral("交易码："));
    EXPECT_EQ(KvBoundLabelOf(combo), nullptr); // no caption, no label
    EXPECT_TRUE(edit->EnterMovesFocus() && combo->EnterMovesFocus());
    EXPECT_TRUE(edit->isReadOnly() && memo->isReadOnly() && combo->ReadOnly());
    EXPECT_EQ(edit->RefusedChars(), KvRefusedChars::Edit);
    EXPECT_EQ(memo->RefusedChars(), KvRefusedChars::Edit);

    // A placer given no options: the control is expected to be 25 high, not read-only, not moving
    // focus on Enter and refusing no characters.
    const KvControlPlacer plain(&panel);
    auto *open = plain.add<TRzEdit>("edtSerialNo", QStringLiteral("流水号："), 0, 0, 100);
    EXPECT_EQ(open->height(), 25);
    EXPECT_FALSE(open->EnterMovesFocus() || open->isReadOnly());
    EXPECT_TRUE(open->RefusedChars().isEmpty());
}

// The form whose column members the table fills; each starts null, so an entry that failed to fill
// its member leaves it null.
struct GridForm
{
    TNxCustomColumn *colCount = nullptr;
    TNxCustomColumn *colAmount = nullptr;
    TNxCustomColumn *colCode = nullptr;
    TNxCustomColumn *colDate = nullptr;
};

TEST(GridColumns, TheTableDescribesEachColumnAndFillsTheFormsMembers)
{
    using K = TNxCustomColumn::Kind;
    using F = TNxCustomColumn::FooterType;
    // Entries give member, object name, kind, caption, field name, shown state, width, field key
    // value, format mask, alignment, footer type, footer caption and hide-when-empty, in that
    // order; trailing values left out take their defaults.
    const KvGridColumn<GridForm> columns[] = {
        {&GridForm::colCount, "colCount", K::Text, "流水号", "SERIAL_NO", KvShown::Yes, 100, nullptr, nullptr,
         Qt::Alignment(), F::Count, "记录数："},
        {&GridForm::colAmount, "colAmount", K::Number, "金额", "AMT", KvShown::Hidden, 120, nullptr, ",0.00",
         Qt::Alignment(), F::Sum, nullptr, true},
        {&GridForm::colCode, "colCode", K::Text, "币种", "CUR_CODE", KvShown::Never, 0, "12"},
        {&GridForm::colDate, "colDate", K::Date, "日期", "TR_ACDT", KvShown::Yes, 0, nullptr, nullptr, Qt::AlignCenter},
    };
    TNextGrid grid;
    GridForm form;
    // Columns are added in table order, so column 0 is colCount.
    KvAddGridColumns(&grid, &form, columns);

    ASSERT_EQ(grid.ColumnCount(), 4);
    EXPECT_EQ(grid.Column(0), form.colCount);
    EXPECT_EQ(form.colCount->FooterCaption(), QStringLiteral("记录数："));
    EXPECT_EQ(form.colCount->Width(), 100);
    EXPECT_TRUE(form.colCount->Shown());
    EXPECT_EQ(form.colAmount->ColumnKind(), K::Number);
    EXPECT_EQ(form.colAmount->FormatMask(), QStringLiteral(",0.00"));
    // The sum footer is expected to take the cells' mask, though the entry names no footer mask.
    EXPECT_EQ(form.colAmount->FooterFormatMask(), QStringLiteral(",0.00")); // a sum as its cells
    EXPECT_TRUE(form.colAmount->HideWhenEmpty());
    EXPECT_FALSE(form.colAmount->Visible() || form.colAmount->AlwaysHide()); // the user may show it
    EXPECT_TRUE(form.colCode->AlwaysHide());
    EXPECT_EQ(form.colCode->FieldKeyValue(), QStringLiteral("12"));
    // A width of 0 leaves the default of a freshly made text column.
    EXPECT_EQ(form.colCode->Width(), TNxTextColumn(QStringLiteral("x")).Width());
    EXPECT_EQ(form.colDate->ColumnKind(), K::Date);
    EXPECT_EQ(form.colDate->Alignment(), Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(form.colDate->FieldName(), QStringLiteral("TR_ACDT"));
}
} // namespace

// Digits, once trimmed, are left-padded with zeros to ten: "80" and " 000080 " both go out as
// "0000000080". Longer text, text with a non-digit such as "8O" with a letter, and empty text go
// out as typed.
TEST(SerialNumbers, ANumberTypedShortIsTheFlowsTenDigitSerialAnythingElseAsTyped)
{
    const struct
    {
        const char *typed, *sent;
    } cases[] = {
        {"80", "0000000080"},
        {" 000080 ", "0000000080"},
        {"0000000080", "0000000080"},
        {"123456789", "0123456789"},
        {"12345678901", "12345678901"}, // longer than a serial: as typed
        {"8O", "8O"},
        {"", ""},
    };
    // The typed text is streamed so a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(KvSerialNoOnWire(QString::fromLatin1(c.typed)), QString::fromLatin1(c.sent)) << c.typed;
}
