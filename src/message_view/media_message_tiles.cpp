#include "message_view/media_message_tiles.h"

#include "media/attachment_download.h"
#include "message_view/media_tiles.h"
#include "message_view/mxc_media.h"
#include "message_view/voice_waveform.h"
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline_display.h"

namespace zv {

namespace {

// The placeholder of a video that brings no blurhash of its own.
const QString videoBlurhash = QStringLiteral("L5H2EC=PM+yV0g-mq.wG9c010J}I");

QJsonObject infoOf(const Event &event) {
    return event.content.value(QStringLiteral("info")).toObject();
}

std::optional<qint64> durationOf(const Event &event) {
    const QJsonValue value = infoOf(event).value(QStringLiteral("duration"));
    if (!value.isDouble() || value.toDouble() < 0) {
        return std::nullopt;
    }
    return qint64(value.toDouble());
}

} // namespace

MessageAudioTile audioTileOf(const Event &event) {
    MessageAudioTile tile;
    const std::optional<qint64> duration = durationOf(event);
    tile.durationText = formatMinSec(duration.value_or(0));
    if (const std::optional<VoiceWaveform> waveform = readVoiceWaveform(event.content)) {
        tile.waveform = waveform->bars;
        tile.waveformScale = waveform->scale;
    }
    tile.voice = event.content.contains(QStringLiteral("org.matrix.msc3245.voice"));
    tile.caption = fileCaption(event).value_or(QString());
    tile.sending = event.status == EventStatus::sending;
    return tile;
}

MessageVideoTile videoTileOf(const Event &event, qreal maxWidth) {
    MessageVideoTile tile;
    tile.caption = fileCaption(event).value_or(QString());
    const QSizeF size = videoTileSize(event.content, !tile.caption.isEmpty(), maxWidth);
    tile.width = size.width();
    tile.height = size.height();
    if (event.room && messageThumbnailOf(event)) {
        tile.poster = eventPictureSource(event.room->id(), event.eventId, true);
    }
    const QJsonValue blurhash = infoOf(event).value(QStringLiteral("xyz.pelvark.blurhash"));
    tile.blurhash = blurhash.isString() ? blurhash.toString() : videoBlurhash;
    if (const std::optional<qint64> duration = durationOf(event)) {
        tile.durationText = formatMediaDuration(*duration);
    }
    tile.sending = event.status == EventStatus::sending;
    return tile;
}

MessageFileTile fileTileOf(const Event &event) {
    MessageFileTile tile;
    tile.name = fileTileName(event.content, body(event));
    tile.details = fileTileSize(event.content) + QStringLiteral(" | ") +
                   fileTileKind(tile.name, event.content);
    tile.caption = fileCaption(event).value_or(QString());
    tile.sending = event.status == EventStatus::sending;
    tile.unsent = event.status == EventStatus::sending || event.status == EventStatus::error;
    return tile;
}

MessageCallTile callTileOf(const Event &event, const Timeline &timeline,
                           std::optional<QDateTime> &ringEnd) {
    const CallSummary summary = CallSummary::fromEvent(event, &timeline);
    MessageCallTile tile;
    tile.video = summary.video;
    tile.icon = summary.video ? QStringLiteral("videocam") : QStringLiteral("call");
    tile.title = callTileTitle(summary);
    tile.status = callTileStatus(summary).value_or(QString());
    tile.ongoing = summary.ongoing;
    tile.outgoing = summary.outgoing;
    tile.unanswered = summary.answered == false;
    ringEnd.reset();
    if (const std::optional<RtcNotification> notification = RtcNotification::of(event)) {
        ringEnd = notification->ringEnd(event);
    }
    return tile;
}

} // namespace zv
