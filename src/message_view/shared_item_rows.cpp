#include "message_view/shared_item_rows.h"

#include "media/attachment_download.h"
#include "message_view/media_tiles.h"
#include "message_view/mxc_media.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

QString joined(const QString &first, const QString &second) {
    QStringList parts;
    for (const QString &part : {first, second}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

QJsonValue infoDuration(const Event &event) {
    return event.content.value(QStringLiteral("info")).toObject().value(QStringLiteral("duration"));
}

QString bodyOf(const Event &event) {
    return event.content.value(QStringLiteral("body")).toString();
}

} // namespace

int sharedMediaColumns(qreal width) {
    if (width <= 0) {
        return 1;
    }
    return std::max(1, int(std::ceil((width + sharedMediaCellGap) /
                                     (sharedMediaCellLimit + sharedMediaCellGap))));
}

qreal sharedMediaCellSide(qreal width) {
    if (width <= 0) {
        return 0;
    }
    const int columns = sharedMediaColumns(width);
    return (width - sharedMediaCellGap * (columns - 1)) / columns;
}

QString sharedMessageRoute(const QString &roomId, const QString &eventId) {
    return QStringLiteral("/rooms/") + roomId + QStringLiteral("?event=") + eventId;
}

SharedItemRow sharedFileRow(const Event &event, const QString &roomId, const QString &dateText) {
    SharedItemRow row;
    row.icon = QStringLiteral("description");
    row.title = fileTileName(event.content, bodyOf(event));
    const QString size = fileTileSize(event.content);
    // A file without a known size shows only its date.
    row.subtitle = joined(size == QStringLiteral("?MB") ? QString() : size, dateText);
    row.eventId = event.eventId;
    row.tapDownloads = true;
    row.messageRoute = sharedMessageRoute(roomId, event.eventId);
    return row;
}

SharedItemRow sharedLinkRow(const QUrl &link, const QString &roomId, const QString &eventId) {
    SharedItemRow row;
    row.icon = QStringLiteral("link");
    row.title = link.host();
    row.subtitle = link.toString();
    row.eventId = eventId;
    row.link = link.toString();
    row.messageRoute = sharedMessageRoute(roomId, eventId);
    return row;
}

SharedItemRow sharedVoiceRow(const Event &event, const QString &roomId, const QString &senderName,
                             const QString &dateText) {
    SharedItemRow row;
    const bool voice = event.content.contains(QStringLiteral("org.matrix.msc3245.voice"));
    row.icon = voice ? QStringLiteral("mic") : QStringLiteral("music_note");
    row.title = voice ? senderName : fileTileName(event.content, bodyOf(event));
    row.subtitle = joined(sharedItemDuration(infoDuration(event)), dateText);
    row.eventId = event.eventId;
    row.messageRoute = sharedMessageRoute(roomId, event.eventId);
    row.downloadButton = true;
    return row;
}

SharedMediaCell sharedMediaCell(const Event &event, const QString &roomId,
                                bool videoPlaybackAvailable) {
    SharedMediaCell cell;
    cell.eventId = event.eventId;
    cell.video =
        event.content.value(QStringLiteral("msgtype")).toString() == QStringLiteral("m.video");
    // A picture's own file can be shrunk to its cell; a video needs the sender's thumbnail.
    cell.hasThumbnail = messageThumbnailOf(event).has_value() ||
                        (!cell.video && messageAttachmentOf(event).has_value());
    cell.source = cell.hasThumbnail ? eventPictureSource(roomId, event.eventId, true) : QString();
    cell.icon = cell.video ? QStringLiteral("videocam") : QStringLiteral("photo");
    cell.durationText = cell.video ? sharedItemDuration(infoDuration(event)) : QString();
    cell.opensViewer = !cell.video || videoPlaybackAvailable;
    return cell;
}

} // namespace zv
