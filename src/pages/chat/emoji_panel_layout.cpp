#include "pages/chat/emoji_panel_layout.h"

#include <algorithm>

namespace zv {

namespace {

constexpr qreal windowMargin = 8;
constexpr qreal floatingMaxWidth = 360;
constexpr qreal floatingMaxHeight = 420;
constexpr qreal dockedMaxHeight = 360;

} // namespace

EmojiPanelPlacement floatingEmojiPanelPlacement(QSizeF window, QRectF button) {
    EmojiPanelPlacement placement;
    placement.width =
        std::max<qreal>(0, std::min(window.width() - 2 * windowMargin, floatingMaxWidth));
    placement.height = std::clamp<qreal>(button.top() - 2 * windowMargin, 0, floatingMaxHeight);
    // Right-aligned with the button, but never past either side of the window.
    const qreal rightmost = std::max(windowMargin, window.width() - placement.width - windowMargin);
    placement.x = std::clamp(button.right() - placement.width, windowMargin, rightmost);
    placement.y = button.top() - windowMargin - placement.height;
    return placement;
}

qreal dockedEmojiPanelHeight(qreal windowHeight) {
    return std::max<qreal>(0, std::min(0.42 * windowHeight, dockedMaxHeight));
}

} // namespace zv
