#pragma once

#include "calls/call_media_engine.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zv {

class Room;

// One tile of the call page: a participant's camera or screen share, or the participant
// without video.
struct CallTileInfo {
    // Unique per tile: "<identity>_none", "<identity>_<publication id>", or
    // "<own user id>_fallback_none".
    QString key;
    // The participant identity the tile belongs to ("<user id>:<device id>").
    QString identity;
    QString userId;
    std::optional<CallTrackPublication> audio;
    std::optional<CallTrackPublication> video;
    bool connected = false;
    bool speaking = false;
    bool own = false;

    bool isScreenShare() const { return video && video->source == CallTrackSource::screenShare; }
    bool operator==(const CallTileInfo &) const = default;
};

// The id a tile key gives a published track.
QString callPublicationId(const CallTrackPublication &publication);

// The tiles of the room's current members (not this device) in membership order, then the
// own tiles; the list always holds at least one own tile.
QList<CallTileInfo> buildCallTiles(Room &room, const CallMediaRoom *mediaRoom,
                                   const std::optional<QString> &ownUserId,
                                   const std::optional<QString> &ownDeviceId, const QDateTime &now);

// Whether the tile's participant sends frames the own device has no key for. The tile's own
// identity is compared, so "@a:s:DEV1" never marks a tile of "@a:s:DEV10".
bool callTileAudioUnavailable(const CallTileInfo &tile, const QSet<QString> &undecryptable);

// Where one tile goes; strip tiles are placed inside the strip.
struct CallTilePlacement {
    CallTileInfo tile;
    QRectF rect;
    // Contain (letterboxed) for the featured tile, cover for every other.
    bool contain = false;
    bool featured = false;
    bool operator==(const CallTilePlacement &) const = default;
};

enum class CallStripSide { none, right, bottom };

struct CallTileLayout {
    std::optional<QString> featuredKey;
    // The grid, the featured tile, or the one tile of compact mode.
    QList<CallTilePlacement> main;
    // The other tiles beside a featured one, in list order.
    QList<CallTilePlacement> strip;
    CallStripSide stripSide = CallStripSide::none;
    // The strip's area; its tiles scroll inside it.
    QRectF stripRect;
    QSizeF stripContent;
};

inline constexpr int callTileGap = 16;
inline constexpr int callGridBottomInset = 84;
inline constexpr int callFeaturedBottomInset = 96;

// The tile the page shows large: the focused one, else the first screen share, else the first
// of fewer than three tiles; none gives the grid.
std::optional<QString> featuredCallTile(const QList<CallTileInfo> &tiles,
                                        const std::optional<QString> &focusedKey);

// Lays the tiles out in an area of the size given. Compact mode shows one tile (the own
// member's fallback tile without any); thumbnailSize is the strip's square.
CallTileLayout layoutCallTiles(const QList<CallTileInfo> &tiles,
                               const std::optional<QString> &focusedKey, const QSizeF &area,
                               bool compact, int thumbnailSize, const QString &ownUserId);

} // namespace zv
