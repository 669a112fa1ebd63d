#pragma once

#include "room/event.h"

#include <QObject>
#include <QPainterPath>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

// A bubble's four corner radii, in screen order.
struct BubbleRadii {
    Q_GADGET
    QML_VALUE_TYPE(bubbleRadii)
    Q_PROPERTY(qreal topLeft MEMBER topLeft)
    Q_PROPERTY(qreal topRight MEMBER topRight)
    Q_PROPERTY(qreal bottomRight MEMBER bottomRight)
    Q_PROPERTY(qreal bottomLeft MEMBER bottomLeft)

public:
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;

    bool operator==(const BubbleRadii &) const = default;
};

// Whether the neighbour shown next to the event continues its sender's run: a message or
// sticker of the same sender less than five minutes away on the same calendar day.
bool joinsRun(const std::optional<Event> &neighbour, const Event &event);

// compactLight: the narrow window in the light theme.
BubbleRadii bubbleRadii(bool own, bool joinedAbove, bool joinedBelow, bool compactLight);

// The tail at the sender-side bottom corner of a bubble of the given size.
QPainterPath bubbleTailPath(qreal width, qreal height, bool own);

qreal bubbleMaxWidth(qreal windowWidth, bool compactLight);

} // namespace zv
