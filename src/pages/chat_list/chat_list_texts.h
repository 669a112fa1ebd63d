#pragma once

#include "room/event.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zv {

class Room;
class SettingsStore;

// The typing line of a room: "" when nobody but the user types.
QString typingIndicatorText(Room &room);
// The end of the room's timed mute, when it holds a sane time.
std::optional<QDateTime> roomMuteUntil(const Room &room);
// "Muted until …" while the room is muted and the mute has not ended yet.
std::optional<QString> muteStatusLabel(Room &room, const QDateTime &now);
// The account's stored composer draft of the room on one line, or none.
std::optional<QString> readDraftPreview(const SettingsStore *store, const QString &userId,
                                        const QString &roomId);

// The second line of a row when no typing or draft covers it.
struct ChatPreview {
    QString text;
    // The sender's name for the prefix; empty when the row shows none.
    QString senderName;
    bool redacted = false;
    bool thread = false;
    // The room has nothing to show yet.
    bool empty = false;
    // The prefix's sender when the room lacks his member: named from his user id until the
    // drawn row has him looked up (Event::fetchSender).
    QString missingSender;
};
ChatPreview chatPreview(Room &room);
// The same for the room's event that lastDisplayableEvent gave.
ChatPreview chatPreview(Room &room, const std::optional<Event> &last);
// The event a room's preview describes: its last event, else, when the timeline hides that
// one, the newest stored event it shows, loaded in the background (none meanwhile).
std::optional<Event> lastDisplayableEvent(Room &room);

} // namespace zv
