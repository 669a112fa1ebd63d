#pragma once

class QQuickItem;

namespace zv {

// Whether a page swipe may start on the item: not inside a NoPageSwipeRegion, nor inside
// a view that scrolls sideways.
bool pageSwipeMayStartAt(const QQuickItem *item);

} // namespace zv
