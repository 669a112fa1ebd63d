#pragma once

#include <QStringList>

namespace zv {

class Event;
class Room;

// What the user may do with one event of the open timeline.
struct TimelineItemFlags {
    bool canEdit = false;
    bool canPin = false;
    bool notRedacted = true;
    bool canSend = false;

    bool operator==(const TimelineItemFlags &) const = default;

    // `hasLeftRoom`: the own membership is leave or ban. `accountUserIds`: the user ids of the
    // signed-in accounts that are in the room (the page's own first).
    static TimelineItemFlags forEvent(const Event &event, Room &room, bool hasLeftRoom,
                                      const QStringList &accountUserIds);
};

// A text, image, video, file or audio message that is not redacted.
bool isTextOrMediaMessage(const Event &event);

} // namespace zv
