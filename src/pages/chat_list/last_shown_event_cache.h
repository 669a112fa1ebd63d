#pragma once

#include "room/event.h"
#include "room/timeline_display.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    // Tells the cache the room's present last event, history-clear time and the ids the user
    // hid in it (settings.isHidden tests them); a change of the first two starts a new load,
    // as does one of the hidden ids that hides everything loaded so far. Gives the newest kept
    // event that is not redacted, not hidden and that the timeline shows, or none while the
    // load runs.
    std::optional<Event> lastShownEvent(Room &room, const TimelineDisplaySettings &settings,
                                        const QStringList &hiddenIds = {});

private:
    struct Key {
        QString lastEventId;
        std::optional<qint64> historyClearedBefore;
        QStringList hiddenIds;
        bool operator==(const Key &) const = default;
        bool sameRoomState(const Key &other) const {
            return lastEventId == other.lastEventId &&
                   historyClearedBefore == other.historyClearedBefore;
        }
    };

    void startLoad(Room &room, const Key &key, const TimelineDisplaySettings &settings);
    static QCoro::Task<void> load(std::weak_ptr<Room> room,
                                  std::weak_ptr<LastShownEventCache> cache, Key key,
                                  TimelineDisplaySettings settings);

    std::optional<Key> key_;
    QList<Event> events_;
    bool loaded_ = false;
    // The index of the event last given and the display flags it was given for: the events
    // before it stay hidden while the hidden ids are unchanged, so a list redrawing a thousand
    // rows does not test them again.
    qsizetype shownIndex_ = -1;
    std::pair<bool, bool> shownFor_{false, false};
};

} // namespace zv
