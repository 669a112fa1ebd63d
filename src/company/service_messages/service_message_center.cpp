/*
 * Picks which service message of the attached clients to present, one at a time, and remembers
 * which were already shown. Timeline events, syncs and login state changes schedule a rescan,
 * which opens the hidden service rooms, parses their events and hands the messages to addMessage
 * to be queued, grouped or discarded. refresh then drops expired messages, moves the best queued
 * one into current_, rearms the expiry timer and emits changed. Scans outlive their callers, so
 * after a suspension they check alive_ and the client's token before touching shared state.
 * Preference writes go through one queue that keeps their order.
 */
#include "company/service_messages/service_message_center.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QTimer>
#include <qcorosignal.h>

#include <algorithm>

namespace zv {

namespace {

bool isEdit(const Event &event) {
    return event.relationType() == relType::replace;
}

// Login codes first; within each, newest first.
bool promotesBefore(const ServiceMessage &a, const ServiceMessage &b) {
    const bool aCode = a.kind == ServiceMessageKind::loginCode;
    const bool bCode = b.kind == ServiceMessageKind::loginCode;
    if (aCode != bCode) {
        return aCode;
    }
    // A notice is ranked by the sign-in time it reports, the other kinds by their server
    // timestamp. With no code waiting, a notice for 10:05 goes before an approval sent at 10:03.
    const auto time = [](const ServiceMessage &m) {
        return m.kind == ServiceMessageKind::securityNotice ? m.at : m.originServerTs();
    };
    return time(a) > time(b);
}

} // namespace

ServiceMessageCenter::ServiceMessageCenter(ServiceMessagePreferences &preferences,
                                           std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , preferences_(preferences)
    , clock_(std::move(clock))
    , markServiceChatRead_([this](Room &room) { markServiceChatRead(room); }) {}

// Moves the read marker to the room's last event once nothing from that room still waits to be
// seen. refresh calls this repeatedly, so markedReadAt_ remembers the event already sent for each
// client and room.
void ServiceMessageCenter::markServiceChatRead(Room &room) {
    Client *client = Client::of(room);
    const std::optional<Event> &newest = room.lastEvent();
    if (!client || !newest || newest->eventId.isEmpty()) {
        return;
    }
    const QString roomKey = client->clientName() + QLatin1Char('/') + room.id();
    const QString eventId = newest->eventId;
    if (markedReadAt_.value(roomKey) == eventId) {
        return;
    }
    for (const ServiceMessage &queued : std::as_const(queue_)) {
        if (queued.client() == client && queued.roomId() == room.id()) {
            return;
        }
    }
    // The current message holds the marker back too until onNoticeShown has recorded its key;
    // being chosen as current_ does not yet mean it was displayed.
    if (current_ && current_->client() == client && current_->roomId() == room.id() &&
        !displayedSinceStart_.contains(serviceMessageKey(*current_))) {
        return;
    }
    // Recorded before the request goes out, so that further calls while it is under way do not
    // send it again.
    markedReadAt_.insert(roomKey, eventId);
    std::shared_ptr<Room> target = room.shared_from_this();
    const std::weak_ptr<bool> alive = alive_;
    // Both coroutine lambdas take what they need as parameters, which are copied into the
    // coroutine frame. Captures would stay in the closure and dangle once this function has
    // returned.
    auto send = [](std::shared_ptr<Room> room, QString eventId) -> QCoro::Task<void> {
        const std::optional<bool> notPublic = false;
        co_await room->setReadMarker(eventId, eventId, notPublic);
        if (room->isMarkedUnread()) {
            co_await room->setMarkedUnread(false);
        }
    };
    QCoro::Task<void> task = [](QCoro::Task<void> work, std::weak_ptr<bool> alive,
                                ServiceMessageCenter *center, QString roomKey,
                                QString eventId) -> QCoro::Task<void> {
        try {
            co_await std::move(work);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to mark service chat read"), e);
            // A failed request gives up its entry so that a later refresh retries. If a newer
            // event was recorded meanwhile, the entry belongs to another request and stays.
            if (!alive.expired() && center->markedReadAt_.value(roomKey) == eventId) {
                center->markedReadAt_.remove(roomKey);
            }
        }
    }(send(std::move(target), eventId), alive, this, roomKey, eventId);
    QCoro::connect(std::move(task), this, [] {});
}

ServiceMessageCenter::~ServiceMessageCenter() {
    *alive_ = false;
    dispose();
}

// Null for a client that is not attached. The pointer refers into clients_ and is invalid once the
// client is detached, so coroutines look it up again after a suspension.
ServiceMessageCenter::ClientState *ServiceMessageCenter::stateOf(const Client &client) {
    const auto it = clients_.find(&client);
    return it == clients_.end() ? nullptr : &it->second;
}

bool ServiceMessageCenter::isAttached(const Client &client) const {
    return clients_.count(&client) > 0;
}

void ServiceMessageCenter::attachClient(Client &client, std::optional<QDateTime> signedInAt) {
    if (disposed_) {
        return;
    }
    // The sign-in time is noted before the first scan is scheduled, because addMessage measures
    // the grace period for notices from it.
    if (signedInAt) {
        noteSignedIn(client, signedInAt);
    }
    detachClient(client);
    ClientState &state = clients_[&client];
    state.client = &client;
    // The pointer's identity matters, not the number in it: a scan begun under an earlier
    // attachment holds a different token and stops at its next check.
    state.token = std::make_shared<int>(0);
    Client *c = &client;
    state.subscriptions.push_back(client.onTimelineEvent.listen(
        this, [this, c](const Event &event) { onTimelineEvent(*c, event); }));
    state.subscriptions.push_back(
        client.onSync.listen(this, [this, c](const SyncUpdate &) { scheduleRescan(*c); }));
    state.subscriptions.push_back(
        client.onLoginState.listen(this, [this, c](const LoginState &) { scheduleRescan(*c); }));
    scheduleRescan(client);
}

void ServiceMessageCenter::detachClient(Client &client) {
    detachClientAt(&client);
}

// Undoes attachClient and drops the client's messages. Shown marks and sign-in times stay, so
// attaching again does not bring back codes and notices already marked.
void ServiceMessageCenter::detachClientAt(const Client *client) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) {
        return;
    }
    it->second.subscriptions.clear();
    for (auto &[roomId, timeline] : it->second.timelines) {
        timeline->cancelSubscriptions();
    }
    clients_.erase(it);
    const auto ofClient = [&](const ServiceMessage &m) { return m.client() == client; };
    // Keys are collected first because removeEverywhere changes queue_ and would invalidate the
    // iterators.
    QStringList keys;
    for (auto q = queue_.cbegin(); q != queue_.cend(); ++q) {
        if (ofClient(q.value())) {
            keys.append(q.key());
        }
    }
    if (current_ && ofClient(*current_)) {
        keys.append(serviceMessageKey(*current_));
    }
    for (const QString &key : std::as_const(keys)) {
        removeEverywhere(key);
    }
    newestLoginCode_.remove(client);
    newestNoticeAt_.remove(client);
    for (auto r = newestEventRooms_.begin(); r != newestEventRooms_.end();) {
        r = r.value().first == client || !r.value().first ? newestEventRooms_.erase(r) : ++r;
    }
    refresh();
}

void ServiceMessageCenter::onTimelineEvent(Client &client, const Event &event) {
    ClientState *state = stateOf(client);
    if (!state || disposed_) {
        return;
    }
    // The server's receipt on the local clock; a wrong device clock cannot shorten codes.
    if (event.unsignedData) {
        const QJsonValue age = event.unsignedData->value(QStringLiteral("age"));
        // Accepts only a whole, non-negative number of milliseconds. An age of 2000 at local time
        // 12:30:02 records the receipt as 12:30:00, from which expiryOf counts.
        if (age.isDouble() && age.toDouble() >= 0 && age.toDouble() == qint64(age.toDouble())) {
            const QString roomId = event.room ? event.room->id() : event.roomId.value_or(QString());
            localReceiptTime_.insert(serviceMessageKey(client, roomId, event.eventId),
                                     clock_->now().addMSecs(-qint64(age.toDouble())));
        }
    }
    state->pendingEvents.append(event);
    scheduleRescan(client);
}

void ServiceMessageCenter::rescanAllClients() {
    std::vector<QPointer<Client>> clients;
    for (const auto &[key, state] : clients_) {
        clients.push_back(state.client);
    }
    for (const QPointer<Client> &client : clients) {
        if (client) {
            runDetached(rescanClient(*client));
        }
    }
}

void ServiceMessageCenter::dispose() {
    if (disposed_) {
        return;
    }
    // Set before detaching: each detachClientAt ends in refresh, which now returns at once instead
    // of promoting another message, arming a timer or emitting changed.
    disposed_ = true;
    expiryTimer_.reset();
    // Every followed client goes with its subscriptions, its pending rescan, its timelines
    // and its messages, the one on screen too.
    std::vector<const Client *> followed;
    for (const auto &[key, state] : clients_) {
        followed.push_back(key);
    }
    for (const Client *client : followed) {
        detachClientAt(client);
    }
    clients_.clear();
    current_.reset();
    queue_.clear();
    noticeGroups_.clear();
    // Nobody hears from a disposed centre.
    disconnect(this, nullptr, nullptr, nullptr);
}

// Turning display off keeps current_ and the queue, but refresh then promotes nothing and leaves
// the expiry timer unset. Turning it on catches up on both.
void ServiceMessageCenter::setDisplayAllowed(bool allowed) {
    if (allowed == displayAllowed_) {
        return;
    }
    displayAllowed_ = allowed;
    refresh();
}

// Counts the older notices folded under this one, without the notice itself: 10:00, 10:02 and
// 10:05 presented as one give 2.
int ServiceMessageCenter::noticeGroupSize(const QString &key) const {
    return int(noticeGroups_.value(key).size());
}

void ServiceMessageCenter::onNoticeShown(const QString &key) {
    if (!current_ || serviceMessageKey(*current_) != key) {
        return;
    }
    const ServiceMessage message = *current_;
    markShown(message);
    for (const ServiceMessage &grouped : noticeGroups_.value(key)) {
        markShown(grouped);
    }
    if (!displayedSinceStart_.contains(key)) {
        // The key must be in the set before the room is marked read, because markServiceChatRead
        // refuses while the current message is missing from it.
        displayedSinceStart_.insert(key);
        if (markServiceChatRead_ && message.event.room) {
            markServiceChatRead_(*message.event.room);
        }
    }
}

void ServiceMessageCenter::dismiss(const QString &key) {
    if (!current_ || serviceMessageKey(*current_) != key) {
        return;
    }
    markShown(*current_);
    for (const ServiceMessage &grouped : noticeGroups_.value(key)) {
        markShown(grouped);
    }
    noticeGroups_.remove(key);
    // Keeps a dismissed approval that is still pending from being queued by the next scan, as
    // addMessage consults this set for approvals and not the stored marks.
    displayedSinceStart_.insert(key);
    current_.reset();
    refresh();
}

// Besides removing the message, records it as shown, so that a code or notice still in the
// timeline is not queued again by the next scan.
void ServiceMessageCenter::withdraw(const ServiceMessage &message) {
    markShown(message);
    removeEverywhere(serviceMessageKey(message));
}

// Clears the key as queued message, group leader, group member and current_. Notices grouped under
// a removed leader go with it. Nothing is promoted or emitted here; that takes a refresh
// afterwards.
void ServiceMessageCenter::removeEverywhere(const QString &key) {
    queue_.remove(key);
    noticeGroups_.remove(key);
    for (auto &group : noticeGroups_) {
        group.remove(key);
    }
    if (current_ && serviceMessageKey(*current_) == key) {
        current_.reset();
    }
}

void ServiceMessageCenter::forget(const QString &key) {
    removeEverywhere(key);
}

// Decides what becomes of one parsed message: first codes are retired, then expiry and the sign-in
// grace are checked, then notices are grouped. It neither chooses a new current_ nor emits
// changed, so a refresh has to follow.
void ServiceMessageCenter::addMessage(ServiceMessage message) {
    Client *client = message.client();
    if (!client || disposed_) {
        return;
    }
    const QString key = serviceMessageKey(message);
    const QDateTime now = clock_->now();

    // Everything queued or current that is a login code of this client, other than `except`.
    const auto loginCodesOfClient = [&](const std::function<bool(const ServiceMessage &)> &match) {
        QList<ServiceMessage> found;
        for (const ServiceMessage &queued : std::as_const(queue_)) {
            if (queued.kind == ServiceMessageKind::loginCode && queued.client() == client &&
                match(queued)) {
                found.append(queued);
            }
        }
        if (current_ && current_->kind == ServiceMessageKind::loginCode &&
            current_->client() == client && match(*current_)) {
            found.append(*current_);
        }
        return found;
    };

    if (message.kind == ServiceMessageKind::securityNotice) {
        const auto newest = newestNoticeAt_.constFind(client);
        if (newest == newestNoticeAt_.constEnd() || message.at > *newest) {
            newestNoticeAt_.insert(client, message.at);
        }
        // A sign-in reported for 10:01 retires a code sent at 10:00 but not one sent at 10:02.
        // This runs before the grace check, so even a notice that is not presented itself retires
        // codes.
        const QDateTime at = message.at;
        for (const ServiceMessage &code : loginCodesOfClient(
                 [at](const ServiceMessage &m) { return m.originServerTs() < at; })) {
            withdraw(code);
        }
    } else if (message.kind == ServiceMessageKind::loginCode) {
        // The same rule for the opposite order of arrival, when the notice was processed before
        // the older code.
        const auto newestNotice = newestNoticeAt_.constFind(client);
        if (newestNotice != newestNoticeAt_.constEnd() &&
            *newestNotice > message.originServerTs()) {
            markShown(message);
            forget(key);
            return;
        }
        // A code older than the newest known one is only recorded as shown. A fresh reading of the
        // newest code has the same key and passes.
        const auto newestCode = newestLoginCode_.constFind(client);
        if (newestCode != newestLoginCode_.constEnd() && serviceMessageKey(*newestCode) != key &&
            newestCode->originServerTs() > message.originServerTs()) {
            markShown(message);
            return;
        }
        // Other codes of this client that are queued or current give way to this one; with equal
        // timestamps the code processed last wins.
        newestLoginCode_.insert(client, message);
        for (const ServiceMessage &code : loginCodesOfClient(
                 [&key](const ServiceMessage &m) { return serviceMessageKey(m) != key; })) {
            withdraw(code);
        }
    }

    const auto expiry = expiryOf(message);
    // An expiry equal to now counts as passed. An approval whose status is no longer pending
    // leaves here too, even when it is the current message.
    if ((expiry && *expiry <= now) || (message.kind == ServiceMessageKind::loginApproval &&
                                       message.request.status != LoginApprovalStatus::pending)) {
        markShown(message);
        forget(key);
        return;
    }
    if (message.kind == ServiceMessageKind::securityNotice &&
        isWithinSignInGrace(*client, message.at)) {
        markShown(message);
        return;
    }
    // A new reading of the current message replaces it in place. This precedes the shown checks,
    // which would turn away a message that onNoticeShown has already marked.
    if (current_ && serviceMessageKey(*current_) == key) {
        current_ = std::move(message);
        return;
    }
    // A key already queued skips these checks and is overwritten at the end. That keeps a
    // displayed notice in line after refresh put it back to let a code go first.
    if (!queue_.contains(key)) {
        if (message.kind == ServiceMessageKind::loginApproval) {
            // Approvals go by what was displayed in this run, not by the stored marks, so one
            // still pending after a restart is offered again.
            if (displayedSinceStart_.contains(key)) {
                return;
            }
        } else if (isShown(message)) {
            return;
        }
        if (message.kind == ServiceMessageKind::securityNotice) {
            for (const auto &group : std::as_const(noticeGroups_)) {
                if (group.contains(key)) {
                    return;
                }
            }
            QList<ServiceMessage> others;
            for (const ServiceMessage &queued : std::as_const(queue_)) {
                if (queued.kind == ServiceMessageKind::securityNotice &&
                    queued.client() == client) {
                    others.append(queued);
                }
            }
            if (current_ && current_->kind == ServiceMessageKind::securityNotice &&
                current_->client() == client) {
                others.append(*current_);
            }
            for (const ServiceMessage &other : std::as_const(others)) {
                const QString otherKey = serviceMessageKey(other);
                // The newest notice leads and older ones fold under it: with 10:05 waiting, 10:00
                // joins its group. If the leader was already displayed, the addition is marked
                // shown along with it.
                if (message.at < other.at) {
                    noticeGroups_[otherKey].insert(key, message);
                    if (displayedSinceStart_.contains(otherKey)) {
                        markShown(message);
                    }
                    return;
                }
                // A notice at the same time or later takes over as leader. The former leader and
                // its group come along only if that leader was not displayed yet, so the new group
                // does not count notices already presented.
                const QHash<QString, ServiceMessage> otherGroup = noticeGroups_.take(otherKey);
                if (!displayedSinceStart_.contains(otherKey)) {
                    QHash<QString, ServiceMessage> &group = noticeGroups_[key];
                    group.insert(otherGroup);
                    group.insert(otherKey, other);
                }
                queue_.remove(otherKey);
                if (current_ && serviceMessageKey(*current_) == otherKey) {
                    current_.reset();
                }
            }
        }
    }
    queue_.insert(key, std::move(message));
}

// Feeds the loaded events of one service room through addMessage and refreshes after the batch, so
// that events later in the list can still retire or join earlier ones before a message is
// promoted.
void ServiceMessageCenter::ingestRoomEvents(const std::shared_ptr<Timeline> &timeline,
                                            bool firstScan) {
    if (disposed_ || !timeline || !timeline->room || !timeline->room->isHiddenServiceRoom()) {
        return;
    }
    Room &room = *timeline->room;
    if (!Client::of(room)) {
        return;
    }
    Client &client = *Client::of(room);
    noteSignedIn(client);
    QList<Event> events = timeline->chunk.events;
    // Sorts a copy, leaving the timeline's own order alone. With the newest first, older codes are
    // turned away directly instead of being queued and then withdrawn.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.originServerTs > b.originServerTs;
    });
    for (const Event &event : std::as_const(events)) {
        if (isEdit(event)) {
            continue;
        }
        auto message = parseServiceMessage(event, timeline);
        if (!message) {
            // An event that does not parse as a service message, or no longer does, takes down
            // whatever was queued or current under its key.
            forget(serviceMessageKey(client, room.id(), event.eventId));
            continue;
        }
        // On a first scan, existing codes and notices are recorded as shown without being
        // presented. Approvals still go through addMessage, since they may await a decision.
        if (!firstScan || message->kind == ServiceMessageKind::loginApproval) {
            addMessage(std::move(*message));
        } else {
            markShown(*message);
            forget(serviceMessageKey(*message));
        }
    }
    if (!events.isEmpty() || room.lastEvent()) {
        newestEventRooms_.insert(client.clientName() + QLatin1Char('/') + room.id(),
                                 {QPointer<Client>(&client), room.id()});
    }
    refresh();
    if (markServiceChatRead_) {
        markServiceChatRead_(room);
    }
}

QCoro::Task<void> ServiceMessageCenter::scanClient(QPointer<Client> client,
                                                   std::shared_ptr<int> token) {
    std::weak_ptr<bool> alive = alive_;
    // The order of the tests matters: alive comes before any member is read, since the centre may
    // be gone, and the client is tested before stateOf needs it.
    const auto stillCurrent = [this, alive, client, token] {
        if (alive.expired() || disposed_ || !client || !client->isLogged()) {
            return false;
        }
        ClientState *state = stateOf(*client);
        return state && state->token == token;
    };
    try {
        if (const auto loads = client ? client->startupLoads() : nullptr) {
            co_await loads->wait();
        }
        if (!stillCurrent()) {
            co_return;
        }
        ClientState *state = stateOf(*client);
        if (!client->prevBatch()) {
            state->pendingEvents.clear();
            co_return;
        }
        noteSignedIn(*client);
        const QString historyKey = serviceMessagesHistoryKey(*client);
        // The in-memory set covers the time until the preference is written, and the preference
        // covers restarts. Only when neither knows this client is its history treated as old.
        const bool firstScan = !scannedSinceStart_.contains(historyKey) &&
                               !preferences_.getBool(historyKey).value_or(false);
        // Takes the waiting events over and leaves an empty list. Events arriving during this pass
        // gather there and make runRescan schedule another.
        const QList<Event> pending = std::exchange(state->pendingEvents, {});
        const QList<std::shared_ptr<Room>> rooms = client->rooms;
        for (const std::shared_ptr<Room> &room : rooms) {
            if (!room->isHiddenServiceRoom() || room->membership() != Membership::join) {
                continue;
            }
            std::shared_ptr<Timeline> timeline;
            if (const auto open = stateOf(*client)->timelines.find(room->id());
                open != stateOf(*client)->timelines.end()) {
                timeline = open->second;
            } else {
                Client *c = client.data();
                Timeline::UpdateCallback onUpdate = [this, alive, c] {
                    if (!alive.expired()) {
                        scheduleRescan(*c);
                    }
                };
                timeline =
                    co_await room->openTimeline(30, std::nullopt, Timeline::IndexCallback(),
                                                Timeline::IndexCallback(), std::move(onUpdate));
                // A timeline that opened too late is not in the state's map, where detachClientAt
                // would find it, so its subscriptions are ended here.
                if (!stillCurrent()) {
                    timeline->cancelSubscriptions();
                    co_return;
                }
                stateOf(*client)->timelines[room->id()] = timeline;
            }
            // A live event may not be in the opened timeline yet. It is then put at the front of
            // the chunk, and addRelation registers it so that an edit can be found when the
            // original is parsed.
            for (const Event &event : pending) {
                const QString roomId =
                    event.room ? event.room->id() : event.roomId.value_or(QString());
                if (roomId != room->id() ||
                    timeline->indexOfEvent(event.eventId) < timeline->chunk.events.size()) {
                    continue;
                }
                Event placed = event;
                placed.room = room.get();
                timeline->chunk.events.prepend(placed);
                timeline->addRelation(placed);
            }
            ingestRoomEvents(timeline, firstScan);
        }
        // Reached only after all rooms were read. If an error ends the pass earlier, the next one
        // still counts as the first scan.
        const bool newKey = !scannedSinceStart_.contains(historyKey);
        scannedSinceStart_.insert(historyKey);
        if (newKey && firstScan) {
            enqueueSave([this, historyKey]() { return preferences_.setBool(historyKey, true); });
        }
        refresh();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read service messages"),
                                   QString::fromUtf8(e.what()));
    }
}

// Callers share one running scan: until it is done, a further call waits for it instead of
// starting a second.
QCoro::Task<void> ServiceMessageCenter::rescanClient(Client &client) {
    if (disposed_) {
        co_return;
    }
    ClientState *state = stateOf(client);
    if (!state) {
        co_return;
    }
    if (!state->scan || state->scan->done()) {
        state->scan = SharedOperation::start(runRescan(QPointer<Client>(&client)));
    }
    // The local pointer keeps the operation alive during the wait, even if detaching erases the
    // state that holds it.
    std::shared_ptr<SharedOperation> scan = state->scan;
    co_await scan->wait();
}

QCoro::Task<void> ServiceMessageCenter::runRescan(QPointer<Client> client) {
    std::weak_ptr<bool> alive = alive_;
    ClientState *state = client ? stateOf(*client) : nullptr;
    if (!state) {
        co_return;
    }
    std::shared_ptr<int> token = state->token;
    co_await scanClient(client, token);
    if (alive.expired() || !client) {
        co_return;
    }
    // Events that came in during the pass need another one. The state is looked up afresh because
    // the client may have been detached or attached anew.
    state = stateOf(*client);
    if (state && (state->token != token || !state->pendingEvents.isEmpty())) {
        scheduleRescan(*client);
    }
}

// Bundles triggers into one rescan on the next turn of the event loop: ten events arriving
// together set the flag once and start one timer.
void ServiceMessageCenter::scheduleRescan(Client &client) {
    ClientState *state = stateOf(client);
    if (disposed_ || !state || state->rescanScheduled) {
        return;
    }
    state->rescanScheduled = true;
    QPointer<Client> c(&client);
    QTimer::singleShot(0, this, [this, c] {
        if (!c) {
            return;
        }
        if (ClientState *s = stateOf(*c)) {
            // Cleared before the scan starts, so that a trigger during the scan can schedule the
            // next.
            s->rescanScheduled = false;
            runDetached(rescanClient(*c));
        }
    });
}

bool ServiceMessageCenter::isStillHiddenServiceRoom(const ServiceMessage &message) const {
    Client *client = message.client();
    if (!client || !clients_.count(client)) {
        return false;
    }
    const auto room = client->getRoomById(message.roomId());
    return room && room->isHiddenServiceRoom();
}

void ServiceMessageCenter::refresh() {
    if (disposed_) {
        return;
    }
    const QDateTime now = clock_->now();
    // Works on copies, because withdraw removes entries from queue_ and may clear current_.
    QList<ServiceMessage> all = queue_.values();
    if (current_) {
        all.append(*current_);
    }
    for (const ServiceMessage &message : std::as_const(all)) {
        const auto expiry = expiryOf(message);
        if (!isStillHiddenServiceRoom(message) || (expiry && *expiry <= now)) {
            withdraw(message);
        }
    }
    if (displayAllowed_) {
        const bool codeQueued =
            std::any_of(queue_.cbegin(), queue_.cend(), [](const ServiceMessage &m) {
                return m.kind == ServiceMessageKind::loginCode;
            });
        // A waiting code displaces a current notice or approval, which goes back into the queue
        // and gets its turn again later.
        if (current_ && current_->kind != ServiceMessageKind::loginCode && codeQueued) {
            queue_.insert(serviceMessageKey(*current_), *current_);
            current_.reset();
        }
        if (!current_ && !queue_.isEmpty()) {
            QList<ServiceMessage> sorted = queue_.values();
            std::stable_sort(sorted.begin(), sorted.end(), promotesBefore);
            current_ = sorted.first();
            queue_.remove(serviceMessageKey(*current_));
        }
    }
    // One timer serves all messages: it is set to the earliest expiry, and the refresh it triggers
    // sets the next. With expiries at 10:03 and 10:05, it first fires at 10:03.
    expiryTimer_.reset();
    if (displayAllowed_) {
        std::optional<QDateTime> earliest;
        QList<ServiceMessage> waiting = queue_.values();
        if (current_) {
            waiting.append(*current_);
        }
        for (const ServiceMessage &message : std::as_const(waiting)) {
            const auto expiry = expiryOf(message);
            if (expiry && (!earliest || *expiry < *earliest)) {
                earliest = expiry;
            }
        }
        if (earliest) {
            const auto delay =
                std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*earliest)));
            std::weak_ptr<bool> alive = alive_;
            expiryTimer_ = clock_->callAfter(delay, [this, alive] {
                if (!alive.expired()) {
                    refresh();
                }
            });
        }
    }
    // The changes above may have removed the message that held a read marker back, so the known
    // rooms are tried again.
    if (markServiceChatRead_) {
        for (const auto &[client, roomId] : std::as_const(newestEventRooms_)) {
            if (!client) {
                continue;
            }
            if (const auto room = client->getRoomById(roomId)) {
                markServiceChatRead_(*room);
            }
        }
    }
    emit changed();
}

std::optional<QDateTime> ServiceMessageCenter::expiryOf(const ServiceMessage &message) const {
    std::optional<QDateTime> expiry;
    switch (message.kind) {
    case ServiceMessageKind::loginApproval:
        expiry = message.request.expiresAt;
        break;
    case ServiceMessageKind::loginCode:
        expiry = message.expiresAt;
        break;
    case ServiceMessageKind::securityNotice:
        return std::nullopt;
    }
    // With a known local receipt, the lifetime given by the server is added to it: a code sent at
    // 10:00 and expiring at 10:05, received at local 12:30, expires at 12:35. Otherwise the
    // server's expiry is used as it is.
    const auto receipt = localReceiptTime_.constFind(serviceMessageKey(message));
    if (receipt != localReceiptTime_.constEnd()) {
        return receipt->addMSecs(message.originServerTs().msecsTo(*expiry));
    }
    return expiry;
}

// Reads the stored ids once per key and then answers from memory, which markShown keeps up to
// date.
const QSet<QString> &ServiceMessageCenter::shownEventIds(const Client &client) {
    const QString key = serviceMessagesShownKey(client);
    auto it = shownSets_.find(key);
    if (it == shownSets_.end()) {
        QSet<QString> ids;
        try {
            const QStringList stored = preferences_.getStringList(key).value_or(QStringList());
            ids = QSet<QString>(stored.begin(), stored.end());
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to read service messages"),
                                       QString::fromUtf8(e.what()));
        }
        it = shownSets_.insert(key, ids);
    }
    return *it;
}

bool ServiceMessageCenter::isShown(const ServiceMessage &message) {
    const Client *client = message.client();
    return client && shownEventIds(*client).contains(message.eventId());
}

void ServiceMessageCenter::markShown(const ServiceMessage &message) {
    const Client *client = message.client();
    if (!client) {
        return;
    }
    // Loads the stored ids into shownSets_ first. Without this call, the lookup below could create
    // an empty set, and the save would replace the stored list with a single id.
    shownEventIds(*client);
    const QString key = serviceMessagesShownKey(*client);
    QSet<QString> &ids = shownSets_[key];
    if (ids.contains(message.eventId())) {
        return;
    }
    ids.insert(message.eventId());
    QStringList list(ids.begin(), ids.end());
    list.sort();
    enqueueSave([this, key, list]() { return preferences_.setStringList(key, list); });
}

void ServiceMessageCenter::enqueueSave(std::function<QCoro::Task<void>()> save) {
    saves_.push_back(std::move(save));
    if (!saving_) {
        // Set before the drain starts, because the drain clears it at its end; set afterwards, it
        // could stay true with nothing running.
        saving_ = true;
        runDetached(drainSaves());
    }
}

// Runs the writes strictly one after another, so an older list of shown ids cannot overtake a
// newer one. A failing save is logged and the next one still runs.
QCoro::Task<void> ServiceMessageCenter::drainSaves() {
    std::weak_ptr<bool> alive = alive_;
    while (!alive.expired() && !saves_.empty()) {
        std::function<QCoro::Task<void>()> save = std::move(saves_.front());
        saves_.pop_front();
        try {
            co_await save();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to save service messages"),
                                       QString::fromUtf8(e.what()));
        }
    }
    if (!alive.expired()) {
        saving_ = false;
        emit savesDrained();
    }
}

// Returns at once when nothing is being saved. Saves added during the wait are included, since the
// signal comes only when the queue is empty.
QCoro::Task<void> ServiceMessageCenter::flushSaves() {
    if (saving_) {
        co_await qCoro(this, &ServiceMessageCenter::savesDrained);
    }
}

// A given time replaces the known one. Without it, the stored value, or 0 if there is none, is
// taken over once and later calls change nothing.
void ServiceMessageCenter::noteSignedIn(const Client &client, std::optional<QDateTime> at) {
    if (!client.userID()) {
        return;
    }
    const QString key = serviceMessagesSignedInKey(client);
    if (!at && signedInTimes_.contains(key)) {
        return;
    }
    const qint64 value = at ? at->toMSecsSinceEpoch() : preferences_.getInteger(key).value_or(0);
    signedInTimes_.insert(key, value);
    enqueueSave([this, key, value]() { return preferences_.setInteger(key, value); });
}

qint64 ServiceMessageCenter::lastSignedInNotice(const Client &client) {
    const QString key = serviceMessagesSignedInKey(client);
    return signedInTimes_.contains(key) ? signedInTimes_.value(key)
                                        : preferences_.getInteger(key).value_or(0);
}

// There is no lower bound, so a notice from before the sign-in counts as within the grace period
// too, as does one exactly at the limit.
bool ServiceMessageCenter::isWithinSignInGrace(const Client &client, const QDateTime &noticeAt) {
    return noticeAt.toMSecsSinceEpoch() <= lastSignedInNotice(client) + signInGraceMs;
}

} // namespace zv
