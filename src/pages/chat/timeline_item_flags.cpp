#include "pages/chat/timeline_item_flags.h"

#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"

namespace zv {

namespace {

bool isMessageKind(TimelineItemKind kind) {
    switch (kind) {
    case TimelineItemKind::text:
    case TimelineItemKind::emote:
    case TimelineItemKind::notice:
    case TimelineItemKind::image:
    case TimelineItemKind::video:
    case TimelineItemKind::file:
    case TimelineItemKind::audio:
    case TimelineItemKind::album:
    case TimelineItemKind::sticker:
    case TimelineItemKind::call:
        return true;
    case TimelineItemKind::state:
    case TimelineItemKind::encrypted:
    case TimelineItemKind::redacted:
    case TimelineItemKind::historyClear:
    case TimelineItemKind::other:
        break;
    }
    return false;
}

bool hasFile(TimelineItemKind kind) {
    switch (kind) {
    case TimelineItemKind::image:
    case TimelineItemKind::video:
    case TimelineItemKind::file:
    case TimelineItemKind::audio:
    case TimelineItemKind::sticker:
        return true;
    default:
        break;
    }
    return false;
}

bool hasText(TimelineItemKind kind) {
    return kind == TimelineItemKind::text || kind == TimelineItemKind::emote ||
           kind == TimelineItemKind::notice;
}

// The kind, with the message type of an "m.room.message" already read.
TimelineItemKind kindOf(const Event &event, qsizetype groupSize, const QString &msgtype) {
    if (event.isRedacted()) {
        return TimelineItemKind::redacted;
    }
    if (event.type == eventType::roomEncrypted) {
        return TimelineItemKind::encrypted;
    }
    if (event.type == eventType::companyHistoryCleared) {
        return TimelineItemKind::historyClear;
    }
    if (isRtcNotification(event)) {
        return TimelineItemKind::call;
    }
    if (event.type == eventType::sticker) {
        return TimelineItemKind::sticker;
    }
    if (event.type == eventType::roomMessage) {
        if (groupSize > 1) {
            return TimelineItemKind::album;
        }
        if (msgtype == msgType::emote) {
            return TimelineItemKind::emote;
        }
        if (msgtype == msgType::notice) {
            return TimelineItemKind::notice;
        }
        if (msgtype == msgType::image) {
            return TimelineItemKind::image;
        }
        if (msgtype == msgType::video) {
            return TimelineItemKind::video;
        }
        if (msgtype == msgType::file) {
            return TimelineItemKind::file;
        }
        if (msgtype == msgType::audio) {
            return TimelineItemKind::audio;
        }
        // Any other message type is drawn as its text.
        return TimelineItemKind::text;
    }
    return event.stateKey ? TimelineItemKind::state : TimelineItemKind::other;
}

QString messageTypeOf(const Event &event) {
    return event.type == eventType::roomMessage ? event.messageType() : QString();
}

bool isTextOrMediaType(const QString &msgtype) {
    return msgtype == msgType::text || msgtype == msgType::image || msgtype == msgType::video ||
           msgtype == msgType::file || msgtype == msgType::audio;
}

} // namespace

TimelineItemKind timelineItemKind(const Event &event, qsizetype groupSize) {
    return kindOf(event, groupSize, messageTypeOf(event));
}

QString timelineItemKindName(TimelineItemKind kind) {
    switch (kind) {
    case TimelineItemKind::text:
        return QStringLiteral("text");
    case TimelineItemKind::emote:
        return QStringLiteral("emote");
    case TimelineItemKind::notice:
        return QStringLiteral("notice");
    case TimelineItemKind::image:
        return QStringLiteral("image");
    case TimelineItemKind::video:
        return QStringLiteral("video");
    case TimelineItemKind::file:
        return QStringLiteral("file");
    case TimelineItemKind::audio:
        return QStringLiteral("audio");
    case TimelineItemKind::album:
        return QStringLiteral("album");
    case TimelineItemKind::sticker:
        return QStringLiteral("sticker");
    case TimelineItemKind::state:
        return QStringLiteral("state");
    case TimelineItemKind::encrypted:
        return QStringLiteral("encrypted");
    case TimelineItemKind::redacted:
        return QStringLiteral("redacted");
    case TimelineItemKind::historyClear:
        return QStringLiteral("historyClear");
    case TimelineItemKind::call:
        return QStringLiteral("call");
    case TimelineItemKind::other:
        break;
    }
    return QStringLiteral("other");
}

bool isTextOrMediaMessage(const Event &event) {
    return event.type == eventType::roomMessage && !event.isRedacted() &&
           isTextOrMediaType(event.messageType());
}

TimelineItemFlags TimelineItemFlags::forEvent(const Event &event, Room &room, bool hasLeftRoom,
                                              const QStringList &accountUserIds,
                                              qsizetype groupSize) {
    const QString msgtype = messageTypeOf(event);
    const TimelineItemKind kind = kindOf(event, groupSize, msgtype);
    const bool message = isMessageKind(kind);
    TimelineItemFlags flags;
    flags.sent = isSent(event.status);
    flags.canEdit = !hasLeftRoom && flags.sent && accountUserIds.contains(event.sender) &&
                    !event.isRedacted() && isTextOrMediaType(msgtype);
    flags.canPin = !hasLeftRoom && flags.sent && room.hasPowerFor(eventType::roomPinnedEvents);
    flags.notRedacted = !event.isRedacted();
    flags.canSend = !hasLeftRoom && canSendMessages(room);

    flags.menuReply = message && flags.sent && flags.canSend;
    flags.menuCopy = message && hasText(kind);
    flags.menuEdit = message && flags.canEdit;
    flags.menuPin = message && flags.canPin;
    flags.menuForward = message && flags.sent && kind != TimelineItemKind::call;
    flags.menuSave = hasFile(kind);
    flags.menuRetry = event.status == EventStatus::error;
    flags.menuDelete = flags.notRedacted || event.status == EventStatus::error ||
                       event.status == EventStatus::sending;
    return flags;
}

} // namespace zv
