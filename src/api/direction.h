#pragma once

#include <QString>

namespace zv {

// Paging direction of the room history endpoints: b towards older events, f towards newer.
enum class Direction { b, f };

inline QString directionName(Direction direction) {
    return direction == Direction::b ? QStringLiteral("b") : QStringLiteral("f");
}

} // namespace zv
