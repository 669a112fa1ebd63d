#pragma once

#include "room/event.h"
#include "room/timeline_display.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zv {

class Room;

// The newest stored event of a room that its timeline shows, for a preview whose room's last
// event is one the timeline hides (a profile change, a developer alert, history that a clear
// hid). The events are read from the store in the background; when they arrive the room's
// change is announced on its account's sync stream, so the chat list redraws the row. One per
// room, going with the room.
class LastShownEventCache {
public:
    // The room's cache, made on first use.
    static std::shared_ptr<LastShownEventCache> of(Room &room);

    // Tells the cache the room's present last event and history-clear time; a change of
    // either starts a new load. Gives the newest kept event that is not redacted and that the
    // timeline shows, or none while the load runs.
    std::optional<Event> lastShownEvent(Room &room, const TimelineDisplaySettings &settings);

private:
    struct Key {
        QString lastEventId;
        std::optional<qint64> historyClearedBefore;
        bool operator==(const Key &) const = default;
    };

    static QCoro::Task<void> load(std::weak_ptr<Room> room,
                                  std::weak_ptr<LastShownEventCache> cache, Key key,
                                  TimelineDisplaySettings settings);

    std::optional<Key> key_;
    QList<Event> events_;
    bool loaded_ = false;
    // The index of the event last given and the display flags it was given for: the events
    // before it stay hidden, so a list redrawing a thousand rows does not test them again.
    qsizetype shownIndex_ = -1;
    std::pair<bool, bool> shownFor_{false, false};
};

} // namespace zv
