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
TEST(ControlPlacer, PlacesNamedCaptionedControlsAndGivesEachWhatItTakes)
{
    QWidget panel;
    const KvControlPlacer place(&panel, {.Height = 24, .EnterMovesFocus = true, .ReadOnly = true,
                                         .RefusedChars = KvRefusedChars::Edit});
    auto *edit = place.add<TKvCodeSelect>("edtTradeCode", QStringLiteral("交易码："), 75, 10, 120);
    auto *memo = place.add<TRzMemo>("mmoComment", QStringLiteral("处理意见："), 90, 166, 470, 80);
    auto *combo = place.add<TRzComboBox>("cbbOperFlag", QString(), 90, 111, 180);

    EXPECT_EQ(panel.findChild<TKvCodeSelect *>(QStringLiteral("edtTradeCode")), edit);
    EXPECT_EQ(edit->geometry(), QRect(75, 10, 120, 24));
    EXPECT_EQ(memo->geometry(), QRect(90, 166, 470, 80));   // its own height
    EXPECT_EQ(edit->boundLabelCaption(), QStringLiteral("交易码："));
    EXPECT_EQ(KvBoundLabelOf(combo), nullptr);                // no caption, no label
    EXPECT_TRUE(edit->EnterMovesFocus() && combo->EnterMovesFocus());
    EXPECT_TRUE(edit->isReadOnly() && memo->isReadOnly() && combo->ReadOnly());
    EXPECT_EQ(edit->RefusedChars(), KvRefusedChars::Edit);
    EXPECT_EQ(memo->RefusedChars(), KvRefusedChars::Edit);

    const KvControlPlacer plain(&panel);
    auto *open = plain.add<TRzEdit>("edtSerialNo", QStringLiteral("流水号："), 0, 0, 100);
    EXPECT_EQ(open->height(), 25);
    EXPECT_FALSE(open->EnterMovesFocus() || open->isReadOnly());
    EXPECT_TRUE(open->RefusedChars().isEmpty());
}
} // namespace
