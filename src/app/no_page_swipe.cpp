/*
 * Decides by walking from an item up through its parents; a null item allows the swipe.
 */
#include "app/no_page_swipe.h"

#include <QQuickItem>
#include <QVariant>

namespace zv {

bool pageSwipeMayStartAt(const QQuickItem *item) {
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->property("noPageSwipeRegion").toBool()) {
            return false;
        }
        // A Flickable that scrolls sideways takes the drag itself.
        const QVariant contentWidth = at->property("contentWidth");
        // Missing properties read as invalid. Content 800 wide in a 400 wide view refuses the
        // swipe; equal widths allow it.
        if (contentWidth.isValid() && at->property("flickableDirection").isValid() &&
            contentWidth.toReal() > at->width()) {
            return false;
        }
    }
    return true;
}

} // namespace zv
