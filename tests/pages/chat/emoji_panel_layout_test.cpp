#include "pages/chat/emoji_panel_layout.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(EmojiPanelLayout, FloatingPanelSitsAboveTheButtonInsideTheWindow) {
    struct Case {
        const char *name;
        QSizeF window;
        QRectF button;
        EmojiPanelPlacement expected;
    };
    const Case cases[] = {
        // Right edge on the button's right edge, bottom 8 above its top.
        {"roomy window", {1200, 900}, {900, 800, 44, 44}, {584, 372, 360, 420}},
        {"low window", {1200, 300}, {900, 200, 44, 44}, {584, 8, 360, 184}},
        {"button near the left edge", {1200, 900}, {20, 800, 44, 44}, {8, 372, 360, 420}},
        {"narrow window", {300, 900}, {200, 800, 44, 44}, {8, 372, 284, 420}},
        {"button at the very top", {1200, 900}, {900, 10, 44, 44}, {584, 2, 360, 0}},
        {"button past the right edge", {1000, 900}, {980, 800, 44, 44}, {632, 372, 360, 420}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EmojiPanelPlacement placement = floatingEmojiPanelPlacement(c.window, c.button);
        EXPECT_EQ(placement.x, c.expected.x);
        EXPECT_EQ(placement.y, c.expected.y);
        EXPECT_EQ(placement.width, c.expected.width);
        EXPECT_EQ(placement.height, c.expected.height);
    }
}

TEST(EmojiPanelLayout, DockedPanelTakesAShareOfTheWindowUpTo360) {
    EXPECT_DOUBLE_EQ(dockedEmojiPanelHeight(500), 210);
    EXPECT_DOUBLE_EQ(dockedEmojiPanelHeight(1000), 360);
    EXPECT_DOUBLE_EQ(dockedEmojiPanelHeight(0), 0);
}

} // namespace
} // namespace zv
