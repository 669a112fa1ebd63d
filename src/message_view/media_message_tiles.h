#pragma once

#include "message_view/media_tile_records.h"
#include "room/event.h"

#include <QDateTime>

#include <optional>

namespace zv {

class Timeline;

MessageAudioTile audioTileOf(const Event &event);
MessageVideoTile videoTileOf(const Event &event, qreal maxWidth);
MessageFileTile fileTileOf(const Event &event);
// `ringEnd` gets the moment a ringing call's tile changes by itself, when it does.
MessageCallTile callTileOf(const Event &event, const Timeline &timeline,
                           std::optional<QDateTime> &ringEnd);

} // namespace zv
