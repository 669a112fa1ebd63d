#include "room/timeline_display.h"

#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_kinds.h"

#include <QJsonArray>

#include <algorithm>

namespace zv {

namespace {

const QString albumKey = QStringLiteral("com.zavivari.album");

std::optional<QString> aliasLocalpart(const Room &room) {
    const QString alias = room.canonicalAlias();
    if (alias.isEmpty()) {
        return std::nullopt;
    }
    return matrixIdLocalpart(alias);
}

qint64 originMs(const Event &event) {
    return event.originServerTs.toMSecsSinceEpoch();
}

bool isRedacted(const Event &event) {
    return event.isRedacted();
}

bool sameOptional(const std::optional<QString> &a, const std::optional<QString> &b) {
    return a == b;
}

} // namespace

bool isDevelopersRoom(const Room &room) {
    return aliasLocalpart(room) == QStringLiteral("developers");
}

bool isAnnouncementsRoom(const Room &room) {
    if (aliasLocalpart(room) != QStringLiteral("announcements")) {
        return false;
    }
    // Ownership, roles and the company key rest on this room: one of the same name on
    // another server is not the company's.
    const RoomHost *host = room.host();
    if (!host || !host->userID()) {
        return false;
    }
    const std::optional<QString> server = matrixIdServer(room.canonicalAlias());
    return server && server == matrixIdServer(*host->userID());
}

std::optional<QString> linkedSystemOf(const Room &room) {
    if (const LinkedSystem *system = roomLinkedSystem(room)) {
        return system->id;
    }
    return std::nullopt;
}

bool isValidHistoryClear(const Room &room, const Event &event) {
    if (event.type != eventType::companyHistoryCleared || event.stateKey != QString() ||
        !isDevelopersRoom(room)) {
        return false;
    }
    if (room.powerLevelOf(event.sender) < 100) {
        return false;
    }
    const QJsonValue before = event.content.value(QStringLiteral("before"));
    return before.isDouble() && before.toDouble() == double(before.toInteger());
}

std::optional<qint64> historyClearedBefore(const Room &room) {
    const RoomEvent *state = room.stateEvent(eventType::companyHistoryCleared);
    if (!state || !state->full() || !isValidHistoryClear(room, *state->full())) {
        return std::nullopt;
    }
    return state->content().value(QStringLiteral("before")).toInteger();
}

bool isHiddenByHistoryClear(const Event &event) {
    if (!event.room) {
        return false;
    }
    const std::optional<qint64> before = historyClearedBefore(*event.room);
    if (!before || originMs(event) >= *before) {
        return false;
    }
    // The clearing event itself stays.
    return !(isValidHistoryClear(*event.room, event) &&
             event.content.value(QStringLiteral("before")).toInteger() == *before);
}

bool isProfileChangeOnly(const Event &event) {
    if (event.type != eventType::roomMember || isRedacted(event)) {
        return false;
    }
    const std::optional<QJsonObject> previous = event.prevContent();
    if (!previous || !event.content.contains(QStringLiteral("membership")) ||
        event.content.value(QStringLiteral("membership")) !=
            previous->value(QStringLiteral("membership"))) {
        return false;
    }
    QJsonObject now = event.content;
    QJsonObject before = *previous;
    for (const QString &key : {QStringLiteral("avatar_url"), QStringLiteral("displayname")}) {
        now.remove(key);
        before.remove(key);
    }
    if (now != before) {
        return false;
    }
    return event.content.value(QStringLiteral("avatar_url")) !=
               previous->value(QStringLiteral("avatar_url")) ||
           event.content.value(QStringLiteral("displayname")) !=
               previous->value(QStringLiteral("displayname"));
}

bool isRtcNotification(const Event &event) {
    return event.type == eventType::rtcNotification;
}

bool isNonMessageEvent(const Event &event) {
    return !isRtcNotification(event) && event.type != eventType::roomMessage &&
           event.type != eventType::sticker;
}

namespace {

bool isRingOfStartedCall(const Event &event) {
    return isRtcNotification(event) &&
           event.content.value(QStringLiteral("com.zavivari.call.start_event_id")).isString();
}

bool isValidHistoryClearEvent(const Event &event) {
    return event.room && isValidHistoryClear(*event.room, event);
}

bool isHiddenStateChange(const Event &event) {
    if (!event.stateKey || isRtcNotification(event) || isValidHistoryClearEvent(event) ||
        !event.room) {
        return false;
    }
    Room &room = *event.room;
    if (linkedSystemOf(room)) {
        return true;
    }
    return (room.directChatPartnerId() || isAnnouncementsRoom(room)) &&
           event.type != eventType::roomPinnedEvents;
}

bool isRoomSetupState(const Event &event) {
    if (!event.stateKey || isRtcNotification(event) || isValidHistoryClearEvent(event) ||
        !event.room) {
        return false;
    }
    const RoomEvent *create = event.room->stateEvent(eventType::roomCreate);
    if (!create || !create->full() || !create->full()->originServerTs.isValid()) {
        return false;
    }
    const qint64 start = originMs(*create->full());
    const qint64 at = originMs(event);
    if (at < start || at > start + 10'000) {
        return false;
    }
    const RoomHost *host = event.room->host();
    if (event.type == eventType::roomMember && host && host->userID() &&
        event.stateKey == *host->userID()) {
        return event.content.value(QStringLiteral("membership")).toString() !=
               QStringLiteral("join");
    }
    return true;
}

bool isHiddenServiceType(const Event &event) {
    static const QStringList types{
        QStringLiteral("org.matrix.msc3381.poll.response"), eventType::companyCallSummary,
        QStringLiteral("com.zavivari.call.decline"), eventType::callMember};
    return types.contains(event.type) || event.type.startsWith(eventType::keyVerificationPrefix);
}

} // namespace

bool isShownInTimeline(const Event &event, const TimelineDisplaySettings &settings) {
    if (isHiddenByHistoryClear(event) || isProfileChangeOnly(event) || isRingOfStartedCall(event) ||
        isDeveloperAlert(event) || isHiddenStateChange(event) || isRoomSetupState(event)) {
        return false;
    }
    const std::optional<QString> relation = event.relationType();
    if (relation == relType::replace || relation == relType::annotation) {
        return false;
    }
    if (isHiddenServiceType(event) || event.type == eventType::reaction ||
        event.type == eventType::roomRedaction) {
        return false;
    }
    if (settings.hideRedactedEvents && isRedacted(event)) {
        return false;
    }
    if (!settings.hideUnknownEvents) {
        return true;
    }
    return isKnownEventType(event) || isValidHistoryClearEvent(event) || isRtcNotification(event);
}

QList<Event> visibleEvents(const QList<Event> &events, const TimelineDisplaySettings &settings,
                           const std::optional<QString> &aroundEventId) {
    // Polls are no messages either, but the chat shows them with their answers.
    static const QStringList shownNonMessageTypes{eventType::roomMember,
                                                  eventType::roomName,
                                                  eventType::roomAvatar,
                                                  eventType::roomTopic,
                                                  eventType::companyHistoryCleared,
                                                  eventType::pollStart};
    QList<Event> result;
    for (const Event &event : events) {
        if (isProfileChangeOnly(event) || isHiddenByHistoryClear(event)) {
            continue;
        }
        const QString roomId = event.roomId.value_or(event.room ? event.room->id() : QString());
        if (settings.isHidden && settings.isHidden(roomId, event.eventId)) {
            continue;
        }
        if (event.messageType() == msgType::keyVerificationRequest) {
            continue;
        }
        if (event.type != eventType::roomEncrypted && isNonMessageEvent(event) &&
            !shownNonMessageTypes.contains(event.type)) {
            continue;
        }
        if (isShownInTimeline(event, settings) || event.eventId == aroundEventId) {
            result.append(event);
        }
    }
    return result;
}

bool isMediaMessage(const Event &event) {
    if (event.type != eventType::roomMessage || isRedacted(event)) {
        return false;
    }
    const QString msgtype = event.messageType();
    return msgtype == msgType::image || msgtype == msgType::video;
}

bool isCaptionedMedia(const Event &event) {
    if (event.type != eventType::roomMessage || isRedacted(event)) {
        return false;
    }
    const QString msgtype = event.messageType();
    return msgtype == msgType::image || msgtype == msgType::video || msgtype == msgType::file ||
           msgtype == msgType::audio;
}

Event mediaWithEditedCaption(const Event &event, const Timeline &timeline) {
    return mediaWithEditedCaption(event, event.displayVersion(timeline));
}

Event mediaWithEditedCaption(const Event &event, const Event &shown) {
    if (shown.content == event.content || !isCaptionedMedia(event)) {
        return shown;
    }
    const QString shownType = shown.messageType();
    if (shownType != msgType::image && shownType != msgType::video && shownType != msgType::file &&
        shownType != msgType::audio) {
        return shown;
    }
    Event merged = event;
    for (const QString &key : {QStringLiteral("body"), QStringLiteral("format"),
                               QStringLiteral("formatted_body"), contentKey::mentions}) {
        merged.content.remove(key);
    }
    for (auto it = shown.content.constBegin(); it != shown.content.constEnd(); ++it) {
        if (it.key() != contentKey::relatesTo) {
            merged.content.insert(it.key(), it.value());
        }
    }
    return merged;
}

std::optional<QString> albumIdOf(const Event &event) {
    const QJsonValue id = event.content.value(albumKey).toObject().value(QStringLiteral("id"));
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

QList<AlbumGroup> groupAlbums(const QList<Event> &events) {
    QList<AlbumGroup> groups;
    for (const Event &event : events) {
        if (!groups.isEmpty()) {
            AlbumGroup &last = groups.last();
            const Event &previous = last.events.last();
            bool joins = last.events.size() < 10 && isMediaMessage(event) &&
                         isMediaMessage(previous) && event.sender == previous.sender &&
                         event.roomId == previous.roomId &&
                         sameOptional(event.relationType(), previous.relationType()) &&
                         sameOptional(event.relatesToEventId(), previous.relatesToEventId());
            if (joins) {
                const std::optional<QString> a = albumIdOf(event);
                const std::optional<QString> b = albumIdOf(previous);
                joins = (a || b) ? a == b : std::abs(originMs(event) - originMs(previous)) <= 2000;
            }
            if (joins) {
                last.events.append(event);
                continue;
            }
        }
        groups.append(AlbumGroup{{event}});
    }
    return groups;
}

QList<Event> albumDisplayOrder(const AlbumGroup &group) {
    QList<Event> ordered = group.events;
    if (ordered.isEmpty() || !albumIdOf(ordered.first())) {
        return ordered;
    }
    const auto indexOf = [](const Event &event) {
        return event.content.value(albumKey).toObject().value(QStringLiteral("index"));
    };
    const bool allIndexed = std::all_of(ordered.cbegin(), ordered.cend(), [&](const Event &e) {
        const QJsonValue index = indexOf(e);
        return index.isDouble() && index.toDouble() == double(index.toInteger());
    });
    if (allIndexed) {
        std::stable_sort(ordered.begin(), ordered.end(), [&](const Event &a, const Event &b) {
            return indexOf(a).toInteger() < indexOf(b).toInteger();
        });
    }
    return ordered;
}

bool isCaseAttachmentOf(const Event &event, const Event &caseEvent) {
    static const QStringList mediaTypes{msgType::image, msgType::video, msgType::file,
                                        msgType::audio};
    if (event.type != eventType::roomMessage || isRedacted(event) ||
        !mediaTypes.contains(event.messageType()) || event.sender != caseEvent.sender ||
        event.relationType() != relType::thread || event.relatesToEventId() != caseEvent.eventId) {
        return false;
    }
    if (event.content.value(QStringLiteral("com.zavivari.case.attachment")).toBool(false)) {
        return true;
    }
    const qint64 delta = originMs(event) - originMs(caseEvent);
    return !fileCaption(event) && delta >= 0 && delta <= 900'000;
}

QMap<QString, QList<Event>> caseAttachments(const QList<Event> &events) {
    QMap<QString, Event> cases;
    for (const Event &event : events) {
        if (event.type == eventType::roomMessage && !isRedacted(event) &&
            event.messageType() == msgType::companyCase) {
            cases.insert(event.eventId, event);
        }
    }
    QMap<QString, QList<Event>> result;
    if (cases.isEmpty()) {
        return result;
    }
    for (const Event &event : events) {
        const QString target = event.content.value(contentKey::relatesTo)
                                   .toObject()
                                   .value(QStringLiteral("event_id"))
                                   .toString();
        const auto found = cases.constFind(target);
        if (found != cases.constEnd() && isCaseAttachmentOf(event, *found)) {
            result[target].prepend(event);
        }
    }
    return result;
}

std::optional<QString> fileCaption(const Event &event) {
    static const QStringList types{msgType::file, msgType::image, eventType::sticker,
                                   msgType::video, msgType::audio};
    if (!types.contains(event.messageType())) {
        return std::nullopt;
    }
    const QJsonValue filename = event.content.value(QStringLiteral("filename"));
    const QJsonValue bodyValue = event.content.value(QStringLiteral("body"));
    if (!filename.isString() || !bodyValue.isString() || bodyValue.toString().isEmpty()) {
        return std::nullopt;
    }
    const QString text = bodyText(event, {.hideReply = true, .plaintextBody = true});
    if (text == filename.toString()) {
        return std::nullopt;
    }
    return text;
}

bool isCollapsibleEvent(const Event &event) {
    if (isRtcNotification(event) || isValidHistoryClearEvent(event)) {
        return false;
    }
    return event.type != eventType::roomMessage && event.type != eventType::sticker &&
           event.type != eventType::roomCreate && event.type != eventType::roomTombstone;
}

QString eventKey(const Event &event) {
    const QJsonValue txid =
        event.unsignedData.value_or(QJsonObject()).value(QStringLiteral("transaction_id"));
    return txid.isString() ? txid.toString() : event.eventId;
}

} // namespace zv
