#pragma once

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace zv {

// The new favourite orders after the chat at the moved index took its place among the pinned
// chats, whose orders are given in their new sequence (some may be missing): index -> order.
// Only the moved chat changes while the others rise and leave room between its neighbours;
// otherwise every chat is renumbered evenly.
QMap<int, double> favouriteOrderUpdate(const QList<std::optional<double>> &orders, int moved);

// The whole pinned list after a move within the part of it that is shown (a filtered
// subset): the moved chat goes next to the shown chat it now stands before, else after.
QStringList mergeVisibleReorder(const QStringList &visible, const QStringList &full, int oldIndex,
                                int newIndex);

// Where a pinned row dragged by `offset` (its height `rowHeight`) from the `start` of `count`
// rows lands: the nearest place, within the section.
int pinnedDropIndex(int start, double offset, double rowHeight, int count);

} // namespace zv
