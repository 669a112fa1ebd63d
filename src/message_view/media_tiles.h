#pragma once

#include "room/call_summary.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zv {

// A video tile's size in a bubble that offers `availableWidth`: the video's proportions within
// 300, at least 96 on each side (200 wide under a caption), a square without a known size.
QSizeF videoTileSize(bool hasCaption, std::optional<int> height, std::optional<int> width,
                     qreal availableWidth);
// The same from a message's content ("info"."w", "info"."h").
QSizeF videoTileSize(const QJsonObject &content, bool hasCaption, qreal availableWidth);

// A shared item's length: "" unless the value is a number above 0 (milliseconds); else
// "m:ss" below an hour and "h:mm:ss" from one.
QString sharedItemDuration(const QJsonValue &milliseconds);

// A player's time: "mm:ss" below an hour, "h:mm:ss" from one; negative counts as 0.
QString formatMediaDuration(qint64 milliseconds);

// The name a file tile shows: "filename" when it is a text, else the body.
QString fileTileName(const QJsonObject &content, const QString &body);
// Its kind: the name's extension in capitals, else the MIME type in capitals, else "UNKNOWN".
QString fileTileKind(const QString &name, const QJsonObject &content);
// Its size ("1.50 MB"), "?MB" when the content gives none.
QString fileTileSize(const QJsonObject &content);

// The two lines of a call's tile.
QString callTileTitle(const CallSummary &summary);
// None when there is nothing to say (an answered call of unknown length, an unknown answer).
std::optional<QString> callTileStatus(const CallSummary &summary);

// The direction arrow of a call tile: red for a call not answered, else green, in a lighter
// shade on a light text colour (a dark bubble) and a deeper one on a dark text colour.
QColor callArrowColor(bool unanswered, const QColor &textColor);

} // namespace zv
