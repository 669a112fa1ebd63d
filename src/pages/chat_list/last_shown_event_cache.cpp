#include "pages/chat_list/last_shown_event_cache.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/sync_update.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace zv {

namespace {

constexpr int pageSize = 100;

struct Entry {
    std::weak_ptr<Room> room;
    std::shared_ptr<LastShownEventCache> cache;
};

// Keyed by the room's address; an entry whose room has gone is dropped, also when a new room
// took its address.
std::map<const Room *, Entry> &caches() {
    static std::map<const Room *, Entry> all;
    return all;
}

bool isShownEvent(const Event &event, const TimelineDisplaySettings &settings) {
    return !event.isRedacted() && isShownInTimeline(event, settings);
}

} // namespace

std::shared_ptr<LastShownEventCache> LastShownEventCache::of(Room &room) {
    auto &all = caches();
    std::erase_if(all, [](const auto &entry) { return entry.second.room.expired(); });
    const std::weak_ptr<Room> weak = room.weak_from_this();
    if (weak.expired()) {
        // A room that no shared owner holds cannot be followed; it gets a cache of its own.
        return std::make_shared<LastShownEventCache>();
    }
    Entry &entry = all[&room];
    if (!entry.cache) {
        entry = Entry{weak, std::make_shared<LastShownEventCache>()};
    }
    return entry.cache;
}

std::optional<Event> LastShownEventCache::lastShownEvent(Room &room,
                                                         const TimelineDisplaySettings &settings) {
    const Key key{room.lastEvent() ? room.lastEvent()->eventId : QString(),
                  historyClearedBefore(room)};
    if (key_ != key) {
        key_ = key;
        events_.clear();
        loaded_ = false;
        if (room.host()) {
            const std::shared_ptr<LastShownEventCache> self = of(room);
            runDetached(load(room.weak_from_this(), self, key, settings));
        }
    }
    if (!loaded_) {
        return std::nullopt;
    }
    for (const Event &event : std::as_const(events_)) {
        if (isShownEvent(event, settings)) {
            return event;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> LastShownEventCache::load(std::weak_ptr<Room> weakRoom,
                                            std::weak_ptr<LastShownEventCache> weakCache, Key key,
                                            TimelineDisplaySettings settings) {
    std::shared_ptr<Room> room = weakRoom.lock();
    if (!room || !room->host()) {
        co_return;
    }
    const QPointer<RoomHost> host(room->host());
    const QString roomId = room->id();
    QList<Event> kept;
    try {
        for (int start = 0;; start += pageSize) {
            const QList<Event> page =
                co_await host->roomStore().getEventList(room.get(), start, false, pageSize);
            if (!host) {
                co_return;
            }
            kept.append(page);
            const bool found = std::any_of(page.cbegin(), page.cend(), [&](const Event &event) {
                return isShownEvent(event, settings);
            });
            if (found || page.size() < pageSize) {
                break;
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load chat preview"), e);
        co_return;
    }
    const std::shared_ptr<LastShownEventCache> cache = weakCache.lock();
    if (!cache || !host || host->getRoomById(roomId) != room) {
        co_return;
    }
    const Key now{room->lastEvent() ? room->lastEvent()->eventId : QString(),
                  historyClearedBefore(*room)};
    if (cache->key_ != key || now != key) {
        // The room moved on meanwhile; the load its change started counts.
        co_return;
    }
    cache->events_ = kept;
    cache->loaded_ = true;
    SyncUpdate update;
    update.rooms = RoomsUpdate{};
    update.rooms->join = QMap<QString, JoinedRoomUpdate>{{roomId, JoinedRoomUpdate{}}};
    host->onSync.add(update);
}

} // namespace zv
