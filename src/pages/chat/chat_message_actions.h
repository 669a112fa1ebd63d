#pragma once

#include "room/room_permissions.h"

#include <QString>
#include <QStringList>

namespace zv {

struct Event;
class Room;
class RoomMember;

// The room's pinned event ids in the order of its "m.room.pinned_events" state (the newest
// pin last); empty when the state or its "pinned" list is missing.
QStringList pinnedEventIds(const Room &room);

// The pins after pinning from the page: a single id is removed when pinned, else appended;
// several ids are appended, each once.
QStringList togglePinnedIds(QStringList pins, const QStringList &ids);

// A sent, unredacted message or sticker that is no state event and no undecryptable or
// verification-request stand-in.
bool isForwardable(const Event &event);

// Whether the event may be deleted for everyone: it is sent, and it is the user's own, or the
// user may redact others, or another of the user's signed-in accounts sent it.
bool mayRedactForEveryone(const Event &event, const Room &room, const QString &ownUserId,
                          const QStringList &accountUserIds);

// Whether the question before deleting messages offers to delete them for everyone, and how.
enum class DeleteDialogMode { hidden, group, directChat };

// The question before deleting messages: its title and its "delete for everyone" choice,
// ticked when it opens (empty in the hidden mode).
struct DeleteMessagesDialog {
    DeleteDialogMode mode = DeleteDialogMode::hidden;
    QString title;
    QString choiceLabel;
};

// The question for deleting count messages; name is the direct-chat partner's or the room's.
DeleteMessagesDialog deleteMessagesDialog(int count, bool mayDeleteForEveryone, bool directChat,
                                          const QString &name);

// The composer text that mentions the member: "@name", "@[name with blanks]", with "#tag"
// when another member shares the name, else the user id.
QString mentionTextFor(const RoomMember &member, const Room &room);

} // namespace zv
