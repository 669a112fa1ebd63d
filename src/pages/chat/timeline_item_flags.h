#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zv {

struct Event;
class Room;

// What an event (or an album of `groupSize` events) is as an item of the timeline.
enum class TimelineItemKind {
    text,
    emote,
    notice,
    image,
    video,
    file,
    audio,
    album,
    sticker,
    state,
    encrypted,
    redacted,
    historyClear,
    call,
    other,
};
TimelineItemKind timelineItemKind(const Event &event, qsizetype groupSize = 1);
// "text", "emote", ..., "historyClear", "call", "other".
QString timelineItemKindName(TimelineItemKind kind);

// What the user may do with one event of the open timeline, and so what its action menu
// offers.
struct TimelineItemFlags {
    Q_GADGET
    QML_VALUE_TYPE(timelineItemFlags)
    Q_PROPERTY(bool canEdit MEMBER canEdit)
    Q_PROPERTY(bool canPin MEMBER canPin)
    Q_PROPERTY(bool notRedacted MEMBER notRedacted)
    Q_PROPERTY(bool canSend MEMBER canSend)
    Q_PROPERTY(bool sent MEMBER sent)
    Q_PROPERTY(bool menuReply MEMBER menuReply)
    Q_PROPERTY(bool menuCopy MEMBER menuCopy)
    Q_PROPERTY(bool menuEdit MEMBER menuEdit)
    Q_PROPERTY(bool menuPin MEMBER menuPin)
    Q_PROPERTY(bool menuForward MEMBER menuForward)
    Q_PROPERTY(bool menuSave MEMBER menuSave)
    Q_PROPERTY(bool menuRetry MEMBER menuRetry)
    Q_PROPERTY(bool menuDelete MEMBER menuDelete)

public:
    // A sent text or media message of one of the signed-in accounts, while in the room.
    bool canEdit = false;
    // Sent, while in the room, with the power to change the pinned events.
    bool canPin = false;
    bool notRedacted = true;
    // The user may write in the room.
    bool canSend = false;
    // The event's status is sent or synced.
    bool sent = false;

    // The entries of the action menu ("Select" is always there): reply to a sent message
    // where the user may write; copy the text of a text, emote or notice; edit and pin as
    // above, for messages only; forward a sent message that is no call; save the file of an
    // image, video, file, audio or sticker; send a failed event again; delete an event that
    // is not redacted, or one that failed or is still being sent.
    bool menuReply = false;
    bool menuCopy = false;
    bool menuEdit = false;
    bool menuPin = false;
    bool menuForward = false;
    bool menuSave = false;
    bool menuRetry = false;
    bool menuDelete = false;

    bool operator==(const TimelineItemFlags &) const = default;

    // `hasLeftRoom`: the own membership is leave or ban. `accountUserIds`: the user ids of the
    // signed-in accounts that are in the room (the page's own first).
    static TimelineItemFlags forEvent(const Event &event, Room &room, bool hasLeftRoom,
                                      const QStringList &accountUserIds, qsizetype groupSize = 1);
};

// A text, image, video, file or audio message that is not redacted.
bool isTextOrMediaMessage(const Event &event);

} // namespace zv
