#include "pages/chat_list/last_shown_event_cache.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/sync_update.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <deque>
#include <functional>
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
    if (event.isRedacted() || !isShownInTimeline(event, settings)) {
        return false;
    }
    const QString roomId = event.roomId.value_or(event.room ? event.room->id() : QString());
    return !settings.isHidden || !settings.isHidden(roomId, event.eventId);
}

// A list of a thousand such rooms loads a few rooms at a time: each answer is decoded on the UI
// thread, and answers arriving together would hold it up for their sum. The rooms whose
// preview arrived are announced together once the loads ran out, or a second after the first
// unannounced one, so the list redraws once and not once per room.
constexpr int parallelLoads = 4;
constexpr qint64 announceAfterMs = 1000;

struct LoadQueue {
    int running = 0;
    std::deque<std::function<void()>> waiting;
    std::map<RoomHost *, std::pair<QPointer<RoomHost>, QStringList>> loaded;
    QElapsedTimer sinceFirstLoaded;
    bool announcing = false;
};

LoadQueue &loadQueue() {
    static LoadQueue queue;
    return queue;
}

void announceLoaded() {
    LoadQueue &queue = loadQueue();
    queue.announcing = false;
    auto loaded = std::exchange(queue.loaded, {});
    queue.sinceFirstLoaded.invalidate();
    for (auto &[address, entry] : loaded) {
        if (!entry.first) {
            continue;
        }
        SyncUpdate update;
        update.rooms = RoomsUpdate{};
        QMap<QString, JoinedRoomUpdate> rooms;
        for (const QString &id : std::as_const(entry.second)) {
            rooms.insert(id, JoinedRoomUpdate{});
        }
        update.rooms->join = std::move(rooms);
        entry.first->onSync.add(update);
    }
}

void startNextLoad() {
    LoadQueue &queue = loadQueue();
    while (queue.running < parallelLoads && !queue.waiting.empty()) {
        std::function<void()> start = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        ++queue.running;
        start();
    }
}

// After a load ended: its room and the others loaded so far are announced when due, on the
// next turn of the event loop, so that loads a store answers at once, while the list builds its
// rows, go out together.
void announceWhenDue() {
    LoadQueue &queue = loadQueue();
    if (queue.announcing || queue.loaded.empty()) {
        return;
    }
    if (queue.running == 0 ||
        (queue.sinceFirstLoaded.isValid() && queue.sinceFirstLoaded.elapsed() >= announceAfterMs)) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            announceLoaded();
            return;
        }
        queue.announcing = true;
        QMetaObject::invokeMethod(
            app, [] { announceLoaded(); }, Qt::QueuedConnection);
    }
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

void LastShownEventCache::startLoad(Room &room, const Key &key,
                                    const TimelineDisplaySettings &settings) {
    events_.clear();
    loaded_ = false;
    if (!room.host()) {
        return;
    }
    const std::weak_ptr<LastShownEventCache> self = of(room);
    const std::weak_ptr<Room> weakRoom = room.weak_from_this();
    loadQueue().waiting.push_back([weakRoom, self, key, settings] {
        runDetached([](std::weak_ptr<Room> weakRoom, std::weak_ptr<LastShownEventCache> self,
                       Key key, TimelineDisplaySettings settings) -> QCoro::Task<void> {
            try {
                co_await load(std::move(weakRoom), std::move(self), std::move(key),
                              std::move(settings));
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to load chat preview"), e);
            }
            --loadQueue().running;
            startNextLoad();
            announceWhenDue();
        }(weakRoom, self, key, settings));
    });
    startNextLoad();
}

std::optional<Event> LastShownEventCache::lastShownEvent(Room &room,
                                                         const TimelineDisplaySettings &settings,
                                                         const QStringList &hiddenIds) {
    const Key key{room.lastEvent() ? room.lastEvent()->eventId : QString(),
                  historyClearedBefore(room), hiddenIds};
    if (key_ != key) {
        // Newly hidden events leave the loaded ones the newest stored: an event shown among
        // them is still the newest shown, and only hiding all of them needs the store again.
        const bool keepLoaded =
            loaded_ && key_ && key_->sameRoomState(key) &&
            std::any_of(events_.cbegin(), events_.cend(),
                        [&](const Event &event) { return isShownEvent(event, settings); });
        key_ = key;
        shownIndex_ = -1;
        if (!keepLoaded) {
            startLoad(room, key, settings);
        }
    }
    if (!loaded_) {
        return std::nullopt;
    }
    const std::pair<bool, bool> flags{settings.hideRedactedEvents, settings.hideUnknownEvents};
    if (shownIndex_ >= 0 && shownIndex_ < events_.size() && shownFor_ == flags &&
        isShownEvent(events_[shownIndex_], settings)) {
        return events_[shownIndex_];
    }
    for (qsizetype i = 0; i < events_.size(); ++i) {
        if (isShownEvent(events_[i], settings)) {
            shownIndex_ = i;
            shownFor_ = flags;
            return events_[i];
        }
    }
    shownIndex_ = -1;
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
    qsizetype shownIndex = -1;
    try {
        for (int start = 0;; start += pageSize) {
            const QList<Event> page =
                co_await host->roomStore().getEventList(room.get(), start, false, pageSize);
            if (!host) {
                co_return;
            }
            const auto found = std::find_if(page.cbegin(), page.cend(), [&](const Event &event) {
                return isShownEvent(event, settings);
            });
            if (found != page.cend()) {
                shownIndex = kept.size() + (found - page.cbegin());
            }
            kept.append(page);
            if (found != page.cend() || page.size() < pageSize) {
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
                  historyClearedBefore(*room), key.hiddenIds};
    if (cache->key_ != key || !now.sameRoomState(key)) {
        // The room moved on meanwhile; the load its change started counts.
        co_return;
    }
    cache->events_ = kept;
    cache->loaded_ = true;
    cache->shownIndex_ = shownIndex;
    cache->shownFor_ = {settings.hideRedactedEvents, settings.hideUnknownEvents};
    LoadQueue &queue = loadQueue();
    auto &entry = queue.loaded[host.data()];
    if (entry.first != host) {
        entry = {host, QStringList()};
    }
    entry.second.append(roomId);
    if (!queue.sinceFirstLoaded.isValid()) {
        queue.sinceFirstLoaded.start();
    }
}

} // namespace zv
