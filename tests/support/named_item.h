#pragma once

#include <QQuickItem>
#include <QString>

namespace zv::testing {

// The item of that object name in the tree below `item` (itself included), depth first.
inline QQuickItem *named(QQuickItem *item, const QString &name) {
    if (!item || item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = named(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The shown item of that object name in the tree below `item` (itself included), depth first:
// of two items with one name, where only one is shown at a time, the one the user sees.
inline QQuickItem *shownNamed(QQuickItem *item, const QString &name) {
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = shownNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace zv::testing
