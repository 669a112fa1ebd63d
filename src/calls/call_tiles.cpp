#include "calls/call_tiles.h"

#include "api/logger.h"
#include "calls/call_membership.h"
#include "room/room.h"

#include <cmath>

namespace zv {

namespace {

const QString unknownIdentity = QStringLiteral("@unknown:unknown");

std::optional<CallTrackPublication> firstAudio(const CallMediaParticipant &participant) {
    for (const CallTrackPublication &publication : participant.publications) {
        if (publication.source == CallTrackSource::microphone) {
            return publication;
        }
    }
    return std::nullopt;
}

bool isVideo(const CallTrackPublication &publication) {
    return publication.source != CallTrackSource::microphone;
}

bool hasCameraVideo(const CallMediaParticipant &participant) {
    for (const CallTrackPublication &publication : participant.publications) {
        if (publication.source == CallTrackSource::camera) {
            return true;
        }
    }
    return false;
}

std::optional<CallMediaParticipant> remoteWith(const QList<CallMediaParticipant> &remote,
                                               const QString &identity) {
    for (const CallMediaParticipant &participant : remote) {
        if (participant.identity == identity) {
            return participant;
        }
    }
    return std::nullopt;
}

// The video tiles of one participant, in publication order. A screen share never carries the
// speaking flag, and the audio only on the own tiles.
void addVideoTiles(QList<CallTileInfo> &tiles, const CallMediaParticipant &participant,
                   const QString &identity, const QString &userId, bool own) {
    const std::optional<CallTrackPublication> audio = firstAudio(participant);
    for (const CallTrackPublication &publication : participant.publications) {
        if (!isVideo(publication)) {
            continue;
        }
        const bool screen = publication.source == CallTrackSource::screenShare;
        CallTileInfo tile;
        tile.key = identity + QLatin1Char('_') + callPublicationId(publication);
        tile.identity = identity;
        tile.userId = userId;
        tile.video = publication;
        tile.audio = screen && !own ? std::nullopt : audio;
        tile.connected = true;
        tile.speaking = !screen && participant.speaking;
        tile.own = own;
        tiles.append(tile);
    }
}

// The tile of a participant without camera video ("<identity>_none"); connected only while the
// participant is in the media room.
CallTileInfo tileWithoutVideo(const std::optional<CallMediaParticipant> &participant,
                              const QString &identity, const QString &userId, bool own) {
    CallTileInfo tile;
    tile.key = identity + QStringLiteral("_none");
    tile.identity = identity;
    tile.userId = userId;
    tile.audio = participant ? firstAudio(*participant) : std::nullopt;
    tile.connected = participant.has_value();
    tile.speaking = participant && participant->speaking;
    tile.own = own;
    return tile;
}

} // namespace

QString callPublicationId(const CallTrackPublication &publication) {
    switch (publication.source) {
    case CallTrackSource::microphone:
        return QStringLiteral("microphone");
    case CallTrackSource::camera:
        return QStringLiteral("camera");
    case CallTrackSource::screenShare:
        return QStringLiteral("screen_share");
    }
    return {};
}

QList<CallTileInfo> buildCallTiles(Room &room, const CallMediaRoom *mediaRoom,
                                   const std::optional<QString> &ownUserId,
                                   const std::optional<QString> &ownDeviceId,
                                   const QDateTime &now) {
    const std::optional<CallMediaParticipant> local =
        mediaRoom ? mediaRoom->localParticipant() : std::nullopt;
    const QList<CallMediaParticipant> remote =
        mediaRoom ? mediaRoom->remoteParticipants() : QList<CallMediaParticipant>();
    QList<CallTileInfo> tiles;
    for (const CallMembership &membership : getCallMemberships(room, now)) {
        const QString identity =
            callParticipantIdentity(membership.sender, membership.deviceId.value_or(QString()));
        if ((local && local->identity == identity) ||
            (ownUserId && membership.sender == *ownUserId && membership.deviceId == ownDeviceId)) {
            continue;
        }
        std::optional<CallMediaParticipant> participant = remoteWith(remote, identity);
        if (!participant && membership.membershipId) {
            participant = remoteWith(remote, *membership.membershipId);
        }
        QString userId = membership.sender;
        if (userId.isEmpty() && participant) {
            userId = splitCallParticipantIdentity(participant->identity).first;
        }
        if (userId.isEmpty()) {
            Logger::instance().wtf(QStringLiteral("No matrix ID found for this member!"));
            continue;
        }
        if (!participant || !hasCameraVideo(*participant)) {
            tiles.append(tileWithoutVideo(participant, identity, userId, false));
        }
        if (participant) {
            addVideoTiles(tiles, *participant, identity, userId, false);
        }
    }
    const QString ownIdentity = local ? local->identity : ownUserId.value_or(unknownIdentity);
    const QString ownUser = ownUserId.value_or(unknownIdentity);
    if (local) {
        addVideoTiles(tiles, *local, ownIdentity, ownUser, true);
    }
    if (!local || !hasCameraVideo(*local)) {
        tiles.append(tileWithoutVideo(local, ownIdentity, ownUser, true));
    }
    return tiles;
}

bool callTileAudioUnavailable(const CallTileInfo &tile, const QSet<QString> &undecryptable) {
    return undecryptable.contains(tile.identity);
}

std::optional<QString> featuredCallTile(const QList<CallTileInfo> &tiles,
                                        const std::optional<QString> &focusedKey) {
    if (focusedKey) {
        for (const CallTileInfo &tile : tiles) {
            if (tile.key == *focusedKey) {
                return tile.key;
            }
        }
    }
    for (const CallTileInfo &tile : tiles) {
        if (tile.isScreenShare()) {
            return tile.key;
        }
    }
    if (!tiles.isEmpty() && tiles.size() < 3) {
        return tiles.first().key;
    }
    return std::nullopt;
}

CallTileLayout layoutCallTiles(const QList<CallTileInfo> &tiles,
                               const std::optional<QString> &focusedKey, const QSizeF &area,
                               bool compact, int thumbnailSize, const QString &ownUserId) {
    CallTileLayout layout;
    layout.featuredKey = featuredCallTile(tiles, focusedKey);
    const qreal width = area.width();
    const qreal height = area.height();
    const qreal gap = callTileGap;

    if (compact) {
        CallTilePlacement placement;
        if (layout.featuredKey) {
            for (const CallTileInfo &tile : tiles) {
                if (tile.key == *layout.featuredKey) {
                    placement.tile = tile;
                }
            }
        } else if (!tiles.isEmpty()) {
            placement.tile = tiles.first();
        } else {
            placement.tile.key = ownUserId + QStringLiteral("_fallback_none");
            placement.tile.identity = ownUserId;
            placement.tile.userId = ownUserId;
            placement.tile.own = true;
        }
        placement.rect = QRectF(0, 0, width, height);
        placement.featured = true;
        layout.main.append(placement);
        return layout;
    }

    if (!layout.featuredKey) {
        const int n = int(tiles.size());
        if (n == 0) {
            return layout;
        }
        const qreal innerWidth = width - 2 * gap;
        const qreal innerHeight = height - gap - callGridBottomInset;
        const int columns = int(std::ceil(std::sqrt(double(n))));
        const int rows = (n + columns - 1) / columns;
        const qreal tileWidth = innerWidth / columns - 8.0 * columns;
        const qreal tileHeight = innerHeight / rows - 8.0 * rows;
        const qreal totalHeight = rows * tileHeight + (rows - 1) * gap;
        const qreal top = gap + (innerHeight - totalHeight) / 2;
        for (int row = 0; row < rows; ++row) {
            const int first = row * columns;
            const int inRow = std::min(columns, n - first);
            const qreal rowWidth = inRow * tileWidth + (inRow - 1) * gap;
            const qreal left = gap + (innerWidth - rowWidth) / 2;
            for (int column = 0; column < inRow; ++column) {
                CallTilePlacement placement;
                placement.tile = tiles.at(first + column);
                placement.rect = QRectF(left + column * (tileWidth + gap),
                                        top + row * (tileHeight + gap), tileWidth, tileHeight);
                layout.main.append(placement);
            }
        }
        return layout;
    }

    const bool landscape = width >= height;
    const qreal innerWidth = width - 2 * gap;
    const qreal innerHeight = height - gap - callFeaturedBottomInset;
    const qreal thumb = thumbnailSize;
    QList<CallTileInfo> others;
    CallTilePlacement featured;
    for (const CallTileInfo &tile : tiles) {
        if (tile.key == *layout.featuredKey) {
            featured.tile = tile;
        } else {
            others.append(tile);
        }
    }
    featured.contain = true;
    featured.featured = true;
    if (others.isEmpty()) {
        featured.rect = QRectF(gap, gap, innerWidth, innerHeight);
        layout.main.append(featured);
        return layout;
    }
    if (landscape) {
        featured.rect = QRectF(gap, gap, innerWidth - gap - thumb, innerHeight);
        layout.stripSide = CallStripSide::right;
        layout.stripRect = QRectF(gap + innerWidth - thumb, gap, thumb, innerHeight);
    } else {
        featured.rect = QRectF(gap, gap, innerWidth, innerHeight - gap - thumb);
        layout.stripSide = CallStripSide::bottom;
        layout.stripRect = QRectF(gap, gap + innerHeight - thumb, innerWidth, thumb);
    }
    layout.main.append(featured);
    for (int i = 0; i < others.size(); ++i) {
        CallTilePlacement placement;
        placement.tile = others.at(i);
        const qreal offset = i * (thumb + gap);
        placement.rect =
            landscape ? QRectF(0, offset, thumb, thumb) : QRectF(offset, 0, thumb, thumb);
        layout.strip.append(placement);
    }
    const qreal length = others.size() * (thumb + gap);
    layout.stripContent = landscape ? QSizeF(thumb, length) : QSizeF(length, thumb);
    return layout;
}

} // namespace zv
