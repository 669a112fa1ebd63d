#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Where the composer's emoji panel goes. In the wide layout it floats above the emoji button
// (window coordinates, given the button's rectangle); in the narrow layout it lies under the
// composer bar, as high as dockedEmojiPanelHeight.
struct EmojiPanelPlacement {
    Q_GADGET
    QML_VALUE_TYPE(emojiPanelPlacement)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)

public:
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
    bool operator==(const EmojiPanelPlacement &) const = default;
};

EmojiPanelPlacement floatingEmojiPanelPlacement(QSizeF window, QRectF button);
qreal dockedEmojiPanelHeight(qreal windowHeight);

} // namespace zv
