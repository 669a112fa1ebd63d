/*
 * Calculates order values and list positions for moving pinned chats, in functions that keep no
 * state and leave their arguments unchanged.
 */
#include "pages/chat_list/pinned_chat_order.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// Skips the moved chat, whose old value no longer matters. Equal values fail too, as nothing fits
// between them.
bool othersRise(const QList<std::optional<double>> &orders, int moved) {
    std::optional<double> previous;
    for (int i = 0; i < orders.size(); ++i) {
        if (i == moved) {
            continue;
        }
        const std::optional<double> &order = orders.at(i);
        if (!order || !std::isfinite(*order) || *order < 0 || *order > 1 ||
            (previous && *order <= *previous)) {
            return false;
        }
        previous = order;
    }
    return true;
}

} // namespace

QMap<int, double> favouriteOrderUpdate(const QList<std::optional<double>> &orders, int moved) {
    const int count = int(orders.size());
    QMap<int, double> result;
    if (moved >= 0 && moved < count && othersRise(orders, moved)) {
        // Both dereferences rely on othersRise() having found a value for every chat but the moved
        // one. The ends of the list use 0 and 1 as neighbours.
        const double before = moved == 0 ? 0.0 : *orders.at(moved - 1);
        const double after = moved == count - 1 ? 1.0 : *orders.at(moved + 1);
        const double mid = before + (after - before) / 2;
        // Fails when no double lies between the neighbours, as when a chat moves above one whose
        // order is already 0.
        if (before < mid && mid < after) {
            result.insert(moved, mid);
            return result;
        }
    }
    for (int i = 0; i < count; ++i) {
        // Three chats get 0.25, 0.5 and 0.75, which leaves room at both ends.
        result.insert(i, double(i + 1) / double(count + 1));
    }
    return result;
}

QStringList mergeVisibleReorder(const QStringList &visible, const QStringList &full, int oldIndex,
                                int newIndex) {
    if (oldIndex == newIndex || oldIndex < 0 || oldIndex >= visible.size() || newIndex < 0 ||
        newIndex >= visible.size()) {
        return full;
    }
    QStringList shown = visible;
    const QString moved = shown.takeAt(oldIndex);
    shown.insert(newIndex, moved);
    QStringList merged = full;
    merged.removeAll(moved);
    // With a, c shown of a, b, c, moving a to index 1 leaves nothing after it, so it goes behind
    // c: b, c, a.
    if (newIndex + 1 < shown.size() && merged.contains(shown.at(newIndex + 1))) {
        merged.insert(merged.indexOf(shown.at(newIndex + 1)), moved);
    } else if (newIndex > 0 && merged.contains(shown.at(newIndex - 1))) {
        merged.insert(merged.indexOf(shown.at(newIndex - 1)) + 1, moved);
    } else {
        merged.prepend(moved);
    }
    return merged;
}

int pinnedDropIndex(int start, double offset, double rowHeight, int count) {
    if (count <= 0) {
        return 0;
    }
    // The negated comparison also catches a NaN height.
    if (!(rowHeight > 0) || !std::isfinite(offset)) {
        return std::clamp(start, 0, count - 1);
    }
    // Rows moved, bounded first so that no far drop overflows.
    const double rows = std::clamp(offset / rowHeight, -double(count), double(count));
    // From row 1 of 4, 130 at height 50 is 2.6 rows, rounded to 3; the resulting 4 is clamped to
    // 3.
    return std::clamp(start + int(std::lround(rows)), 0, count - 1);
}

} // namespace zv
