/*
 * Answers the sync requests of a fake homeserver from its stored rooms, tags, account data, read
 * marks and scripted responses. A request is answered at once when takeSyncAnswer finds something
 * to report, or when its timeout is zero; otherwise it is parked in the user's heldSyncs. Parked
 * requests end through wake, their timer, setSyncAnswersHeld(false) or an outage set with setAway.
 * Tokens handed out by takeSyncAnswer are remembered with the stream position they reached, and a
 * later "since" is turned back into that position to decide what is new. Changes to stored data
 * reach parked requests when wake runs for the user.
 */
#include "event_json.h"
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

// Limit per user. A token pushed out of the list counts as unknown, so a sync that still uses it
// starts again from position 0.
constexpr qsizetype maxRememberedBatches = 1000;

// Objects merge key by key, lists are joined, anything else the extra side wins.
QJsonObject mergeJson(QJsonObject base, const QJsonObject &extra) {
    // For example, {"a":{"x":[1]}} merged with {"a":{"x":[2],"y":3}} gives
    // {"a":{"x":[1,2],"y":3}}. Only the by-value base is changed, so the iterators over extra stay
    // valid.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        const QJsonValue current = base.value(it.key());
        if (current.isObject() && it.value().isObject()) {
            base.insert(it.key(), mergeJson(current.toObject(), it.value().toObject()));
        } else if (current.isArray() && it.value().isArray()) {
            QJsonArray joined = current.toArray();
            for (const QJsonValue &value : it.value().toArray()) {
                joined.append(value);
            }
            base.insert(it.key(), joined);
        } else {
            base.insert(it.key(), it.value());
        }
    }
    return base;
}

// The null character keeps the two parts apart: without it, type "ab" with key "c" and type "a"
// with key "bc" would share one key.
QString stateKeyOf(const QJsonObject &event) {
    return event.value(QStringLiteral("type")).toString() + QChar(0) +
           event.value(QStringLiteral("state_key")).toString();
}

} // namespace

// An empty userId means the users known at this moment; a user added later does not get the
// response. Each queued response is used up by one sync answer.
void FakeHomeserver::pushSync(const QJsonObject &response, const QString &userId) {
    const QStringList targets = userId.isEmpty() ? users_.keys() : QStringList{userId};
    for (const QString &target : targets) {
        userState(target).queuedSyncs.append(response);
    }
    // Waking starts only after the queues of all targets are filled, so no answer goes out while
    // another target still lacks the response.
    for (const QString &target : targets) {
        wake(target);
    }
}

// Looks the user up without adding one; an unknown user gives an empty list.
QList<FakeHomeserver::HandedOutSync> FakeHomeserver::handedOutSyncs(const QString &userId) const {
    const auto found = users_.constFind(userId);
    return found != users_.constEnd() ? found->handedOut : QList<HandedOutSync>();
}

// An empty userId counts over all users. Requests whose client has gone can linger in heldSyncs
// until something removes them, so only connected ones count.
int FakeHomeserver::heldSyncCount(const QString &userId) const {
    int count = 0;
    for (auto it = users_.cbegin(); it != users_.cend(); ++it) {
        if (userId.isEmpty() || it.key() == userId) {
            for (const HeldSync &held : it->heldSyncs) {
                count += held.responder.connected() ? 1 : 0;
            }
        }
    }
    return count;
}

// The list is emptied before the first answer goes out, so a send that gets held while these are
// answered waits for the next release.
void FakeHomeserver::releaseSendAnswers() {
    const auto held = std::exchange(heldSendAnswers_, {});
    for (const auto &[responder, answer] : held) {
        responder.respond(answer);
    }
}

void FakeHomeserver::releaseJoinAnswers() {
    const auto held = std::exchange(heldJoinAnswers_, {});
    for (const auto &[responder, answer] : held) {
        responder.respond(answer);
    }
}

void FakeHomeserver::sync(const RecordedRequest &request, const FakeSession &session,
                          Responder responder) {
    const QString since = request.queryValue(QStringLiteral("since"));
    // A missing or non-numeric timeout becomes 0, which means an immediate answer.
    const int timeout = request.queryValue(QStringLiteral("timeout")).toInt();
    const bool fullState =
        request.queryValue(QStringLiteral("full_state")) == QStringLiteral("true");
    // Parked without a timer and without calling takeSyncAnswer, so no scripted response is used
    // up and no token is created until the hold ends.
    if (syncAnswersHeld_) {
        userState(session.userId)
            .heldSyncs.append({responder, session.accessToken, since, ++heldSerial_});
        return;
    }
    if (std::optional<QJsonObject> answer =
            takeSyncAnswer(session.userId, since, session.accessToken, fullState)) {
        responder.respond(ScriptedResponse::json(*answer));
        return;
    }
    // Reached only with a non-empty since, because takeSyncAnswer answers every initial sync. The
    // client gets its own token back; nothing is added to handedOut or the remembered batches.
    const QJsonObject unchanged{{QStringLiteral("next_batch"), since}};
    if (timeout <= 0) {
        responder.respond(ScriptedResponse::json(unchanged));
        return;
    }
    // The serial is how the timer finds its request again. List indexes shift as other requests
    // are answered, and this one may be gone by then, in which case the timer does nothing.
    const int serial = ++heldSerial_;
    userState(session.userId).heldSyncs.append({responder, session.accessToken, since, serial});
    QTimer::singleShot(timeout, this, [this, userId = session.userId, serial, unchanged] {
        // A timeout that runs out during a hold is dropped; the request stays parked and
        // setSyncAnswersHeld(false) answers it.
        if (syncAnswersHeld_) {
            return;
        }
        QList<HeldSync> &held = userState(userId).heldSyncs;
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held[i].serial == serial) {
                const Responder responder = held.takeAt(i).responder;
                responder.respond(ScriptedResponse::json(unchanged));
                return;
            }
        }
    });
}

// Turning the hold on leaves requests that are already parked where they are. Turning it off
// answers each parked request, whatever is left of its timeout.
void FakeHomeserver::setSyncAnswersHeld(bool held) {
    syncAnswersHeld_ = held;
    if (held) {
        return;
    }
    for (auto user = users_.begin(); user != users_.end(); ++user) {
        // Taking the whole list first means a request parked while these are answered is not part
        // of this round.
        const QList<HeldSync> waiting = std::exchange(user->heldSyncs, {});
        for (const HeldSync &sync : waiting) {
            // With nothing new to report, the request's own since is echoed, as on a timeout.
            const std::optional<QJsonObject> answer =
                takeSyncAnswer(user.key(), sync.since, sync.accessToken, false);
            sync.responder.respond(ScriptedResponse::json(
                answer.value_or(QJsonObject{{QStringLiteral("next_batch"), sync.since}})));
        }
    }
}

// Away::none leaves the optional empty, which is passed on to the server, and parked requests stay
// parked. The other values also end the requests that are waiting at that moment.
void FakeHomeserver::setAway(Away away) {
    std::optional<ScriptedResponse> answer;
    switch (away) {
    case Away::none:
        break;
    case Away::connectionRefused:
        answer = ScriptedResponse::drop();
        break;
    case Away::badGateway:
        answer = ScriptedResponse::raw("<html><body><h1>502 Bad Gateway</h1></body></html>",
                                       "text/html", 502);
        break;
    case Away::serviceUnavailable:
        answer = ScriptedResponse::raw(
            "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>", "text/html",
            503);
        break;
    }
    // Set before the waiting requests are answered, so a client that retries as soon as it gets
    // its answer already meets the new state.
    server_.setOutage(answer);
    if (!answer) {
        return;
    }
    for (auto user = users_.begin(); user != users_.end(); ++user) {
        for (const HeldSync &sync : std::exchange(user->heldSyncs, {})) {
            sync.responder.respond(*answer);
        }
    }
    // The prepared send and join answers are thrown away with the list; the client sees the outage
    // in their place.
    for (const auto &held : std::exchange(heldSendAnswers_, {})) {
        held.first.respond(*answer);
    }
    for (const auto &held : std::exchange(heldJoinAnswers_, {})) {
        held.first.respond(*answer);
    }
    for (const HeldDelayedEventUpdate &held : std::exchange(heldDelayedEventUpdates_, {})) {
        held.responder.respond(*answer);
    }
}

// Rechecks the parked requests of one user. Does nothing for an unknown user or during a hold,
// when requests must stay parked.
void FakeHomeserver::wake(const QString &userId) {
    const auto found = users_.find(userId);
    if (found == users_.end() || syncAnswersHeld_) {
        return;
    }
    // Iterates over a copy, because remove changes the real list inside the loop.
    const QList<HeldSync> held = found->heldSyncs;
    for (const HeldSync &sync : held) {
        const auto remove = [this, &userId, serial = sync.serial] {
            userState(userId).heldSyncs.removeIf(
                [serial](const HeldSync &h) { return h.serial == serial; });
        };
        // Must come before takeSyncAnswer, which uses up a queued response and advances the
        // remembered batches. A closed connection would otherwise swallow an answer meant for a
        // live request.
        if (!sync.responder.connected()) {
            remove();
            continue;
        }
        // No answer means nothing is new for this since, and the request stays parked for a later
        // wake or its timer.
        if (std::optional<QJsonObject> answer =
                takeSyncAnswer(userId, sync.since, sync.accessToken, false)) {
            remove();
            sync.responder.respond(ScriptedResponse::json(*answer));
        }
    }
}

// Takes everyone with a member event in the room, whatever the membership, so a user who has just
// left or been removed is woken too and can receive the leave section. Each user is woken once.
void FakeHomeserver::wakeMembers(const QString &roomId) {
    QStringList members;
    for (const StoredEvent &stored : rooms_.value(roomId).events) {
        if (stored.event.value(QStringLiteral("type")).toString() ==
            QStringLiteral("m.room.member")) {
            const QString member = stored.event.value(QStringLiteral("state_key")).toString();
            if (!members.contains(member)) {
                members.append(member);
            }
        }
    }
    for (const QString &member : members) {
        wake(member);
    }
}

std::optional<qint64> FakeHomeserver::positionOf(const UserState &state,
                                                 const QString &since) const {
    // Searches from the newest entry, since clients normally send a recent token. rememberBatch
    // keeps tokens unique, so at most one entry matches.
    for (auto it = state.batchPositions.crbegin(); it != state.batchPositions.crend(); ++it) {
        if (it->first == since) {
            return it->second;
        }
    }
    return std::nullopt;
}

// Ties the token to the current stream position, so the next sync with it reports only what is
// stored later. A token used again, as a scripted next_batch can be, loses its old position and
// moves to the end; the 1001st token drops the oldest.
void FakeHomeserver::rememberBatch(UserState &state, const QString &token) {
    state.batchPositions.removeIf([&token](const auto &entry) { return entry.first == token; });
    state.batchPositions.append({token, streamPosition_});
    while (state.batchPositions.size() > maxRememberedBatches) {
        state.batchPositions.removeFirst();
    }
}

QJsonObject FakeHomeserver::deliverable(const StoredEvent &stored,
                                        const QString &accessToken) const {
    QJsonObject event = stored.event;
    // The transaction id goes only to the session whose access token sent the event; another
    // session of the same user gets the event without it. Other unsigned fields are kept, and the
    // stored event is not changed.
    if (!stored.transactionId.isEmpty() && stored.senderAccessToken == accessToken) {
        QJsonObject unsignedData = event.value(QStringLiteral("unsigned")).toObject();
        unsignedData.insert(QStringLiteral("transaction_id"), stored.transactionId);
        event.insert(QStringLiteral("unsigned"), unsignedData);
    }
    return event;
}

QJsonObject FakeHomeserver::joinedRoomFull(const Room &room, const QString &userId,
                                           const QString &accessToken) const {
    // With 25 events and a limit of 10, start is 15: events 0 to 14 feed the state part and 15 to
    // 24 form the timeline. With 10 events or fewer, start is 0 and the state part is empty.
    const qsizetype start = std::max<qsizetype>(0, room.events.size() - initialTimelineLimit_);
    // The state part is the state as it stood where the timeline begins.
    QMap<QString, QJsonObject> stateBefore;
    // The map sorts by key, so this list keeps the order in which each state key first appeared.
    // The map itself holds the latest event per key.
    QStringList order;
    for (qsizetype i = 0; i < start; ++i) {
        const QJsonObject &event = room.events[i].event;
        if (isState(event)) {
            const QString key = stateKeyOf(event);
            if (!stateBefore.contains(key)) {
                order.append(key);
            }
            stateBefore.insert(key, deliverable(room.events[i], accessToken));
        }
    }
    QJsonArray state;
    for (const QString &key : order) {
        state.append(stateBefore.value(key));
    }
    QJsonArray timeline;
    for (qsizetype i = start; i < room.events.size(); ++i) {
        timeline.append(deliverable(room.events[i], accessToken));
    }

    int joined = 0;
    int invited = 0;
    QJsonArray heroes;
    QStringList seen;
    // Runs from newest to oldest, so the first member event met for a user is the current one and
    // older ones are skipped through seen.
    for (auto it = room.events.crbegin(); it != room.events.crend(); ++it) {
        const QJsonObject &event = it->event;
        if (event.value(QStringLiteral("type")).toString() != QStringLiteral("m.room.member")) {
            continue;
        }
        const QString member = event.value(QStringLiteral("state_key")).toString();
        if (seen.contains(member)) {
            continue;
        }
        seen.append(member);
        const QString membership = event.value(QStringLiteral("content"))
                                       .toObject()
                                       .value(QStringLiteral("membership"))
                                       .toString();
        const bool present =
            membership == QStringLiteral("join") || membership == QStringLiteral("invite");
        joined += membership == QStringLiteral("join") ? 1 : 0;
        invited += membership == QStringLiteral("invite") ? 1 : 0;
        // Heroes are up to five other joined or invited members, those with the latest member
        // event first.
        if (present && member != userId && heroes.size() < 5) {
            heroes.append(member);
        }
    }
    QJsonObject summary{{QStringLiteral("m.joined_member_count"), joined},
                        {QStringLiteral("m.invited_member_count"), invited}};
    if (!stateEvent(room.roomId, QStringLiteral("m.room.name")) &&
        !stateEvent(room.roomId, QStringLiteral("m.room.canonical_alias"))) {
        summary.insert(QStringLiteral("m.heroes"), heroes);
    }

    QJsonObject timelineObject = eventList(timeline);
    timelineObject.insert(QStringLiteral("limited"), start > 0);
    // The token points just before the first timeline event: if that event has position 16,
    // prev_batch is "t15". An empty room gives "t0".
    timelineObject.insert(
        QStringLiteral("prev_batch"),
        QStringLiteral("t%1").arg(room.events.isEmpty() ? 0 : room.events[start].position - 1));
    return {{QStringLiteral("state"), eventList(state)},
            {QStringLiteral("timeline"), timelineObject},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("ephemeral"), ownReceipts(room, userId)},
            {QStringLiteral("account_data"), eventList({})},
            {QStringLiteral("unread_notifications"), unreadNotifications(room, userId)}};
}

// Reports only this user's own receipt, nested as event id, receipt type, user id, timestamp. The
// event list is empty when unread counting is off, the user is unknown or no receipt is stored.
QJsonObject FakeHomeserver::ownReceipts(const Room &room, const QString &userId) const {
    const auto user = users_.constFind(userId);
    if (!countsUnread_ || user == users_.constEnd()) {
        return eventList({});
    }
    const ReadMark mark = user->readMarks.value(room.roomId);
    if (mark.receiptEventId.isEmpty()) {
        return eventList({});
    }
    const QJsonObject readers{{userId, QJsonObject{{QStringLiteral("ts"), mark.receiptTs}}}};
    const QJsonObject content{{mark.receiptEventId, QJsonObject{{mark.receiptType, readers}}}};
    return eventList({basicEventJson(QStringLiteral("m.receipt"), content)});
}

QJsonObject FakeHomeserver::unreadNotifications(const Room &room, const QString &userId) const {
    int count = 0;
    int highlights = 0;
    if (countsUnread_) {
        const auto user = users_.constFind(userId);
        qint64 readUpTo = 0;
        if (user != users_.constEnd()) {
            readUpTo = user->readMarks.value(room.roomId).eventPosition;
        }
        // An event the user sent counts as reading everything before it. With a read mark at 4, an
        // own event at 7 and others' messages at 8 and 9, readUpTo is 7 and the count is 2. The
        // loop must finish before counting starts, as a later own event also covers earlier
        // messages.
        for (const StoredEvent &stored : room.events) {
            if (stored.event.value(QStringLiteral("sender")).toString() == userId) {
                readUpTo = std::max(readUpTo, stored.position);
            }
        }
        for (const StoredEvent &stored : room.events) {
            const QString type = stored.event.value(QStringLiteral("type")).toString();
            if (stored.position <= readUpTo || isState(stored.event) ||
                (type != QStringLiteral("m.room.message") &&
                 type != QStringLiteral("m.room.encrypted"))) {
                continue;
            }
            ++count;
            // A message naming the user in "m.mentions" highlights, as the default push rule
            // for user mentions makes it.
            const QJsonArray mentioned = stored.event.value(QStringLiteral("content"))
                                             .toObject()
                                             .value(QStringLiteral("m.mentions"))
                                             .toObject()
                                             .value(QStringLiteral("user_ids"))
                                             .toArray();
            highlights += mentioned.contains(QJsonValue(userId)) ? 1 : 0;
        }
    }
    return {{QStringLiteral("notification_count"), count},
            {QStringLiteral("highlight_count"), highlights}};
}

QJsonObject FakeHomeserver::strippedInviteState(const Room &room) const {
    static const QStringList types{
        QStringLiteral("m.room.create"),          QStringLiteral("m.room.name"),
        QStringLiteral("m.room.avatar"),          QStringLiteral("m.room.join_rules"),
        QStringLiteral("m.room.canonical_alias"), QStringLiteral("m.room.encryption"),
        QStringLiteral("m.room.member")};
    // Keeps the latest event per type and state key, in order of first appearance. Member events
    // have one key per user, so all members with such an event are listed.
    QMap<QString, QJsonObject> latest;
    QStringList order;
    for (const StoredEvent &stored : room.events) {
        const QJsonObject &event = stored.event;
        if (!isState(event) || !types.contains(event.value(QStringLiteral("type")).toString())) {
            continue;
        }
        const QString key = stateKeyOf(event);
        if (!latest.contains(key)) {
            order.append(key);
        }
        latest.insert(key, strippedStateJson(event.value(QStringLiteral("type")).toString(),
                                             event.value(QStringLiteral("state_key")).toString(),
                                             event.value(QStringLiteral("content")).toObject(),
                                             event.value(QStringLiteral("sender")).toString()));
    }
    QJsonArray events;
    for (const QString &key : order) {
        events.append(latest.value(key));
    }
    return {{QStringLiteral("invite_state"), eventList(events)}};
}

// Builds the next answer, or returns nothing when an incremental sync has no news. A returned
// answer has side effects: it takes a queued response, remembers a token and is logged in
// handedOut. Call it only when the result will be sent.
std::optional<QJsonObject> FakeHomeserver::takeSyncAnswer(const QString &userId,
                                                          const QString &since,
                                                          const QString &accessToken,
                                                          bool fullState) {
    UserState &state = userState(userId);
    const bool initial = since.isEmpty() || fullState;
    // A token this server never gave (say, from before a restart) starts from the beginning.
    const qint64 from = initial ? 0 : positionOf(state, since).value_or(0);

    QJsonObject join;
    QJsonObject invite;
    QJsonObject leave;
    for (const Room &room : std::as_const(rooms_)) {
        const QString now = membershipAt(room, userId, streamPosition_);
        // An initial sync treats the user as having been nowhere before, so joined rooms take the
        // full path and invites are listed.
        const QString before = initial ? QString() : membershipAt(room, userId, from);
        const auto tags = state.roomTags.constFind(room.roomId);
        const auto withTags = [&](QJsonObject joined, bool all) {
            // A full room carries its tags regardless of age; an incremental one only when they
            // changed after from. The insert replaces the empty account_data set by
            // joinedRoomFull.
            if (tags != state.roomTags.constEnd() && (all || tags->position > from)) {
                joined.insert(
                    QStringLiteral("account_data"),
                    eventList(QJsonArray{basicEventJson(QStringLiteral("m.tag"), tags->content)}));
            }
            return joined;
        };
        if (now == QStringLiteral("join")) {
            if (before != QStringLiteral("join")) {
                join.insert(room.roomId, withTags(joinedRoomFull(room, userId, accessToken), true));
                continue;
            }
            QJsonArray timeline;
            for (const StoredEvent &stored : room.events) {
                if (stored.position > from) {
                    timeline.append(deliverable(stored, accessToken));
                }
            }
            QJsonObject joined;
            if (!timeline.isEmpty()) {
                QJsonObject timelineObject = eventList(timeline);
                // All events after from are included, however many there are, so there is no gap
                // to announce.
                timelineObject.insert(QStringLiteral("limited"), false);
                timelineObject.insert(QStringLiteral("prev_batch"),
                                      QStringLiteral("t%1").arg(from));
                joined.insert(QStringLiteral("timeline"), timelineObject);
            }
            joined = withTags(joined, false);
            // A read mark's position says when the mark was set, while its eventPosition says how
            // far the user has read. Moving the mark alone therefore sends new counts even without
            // new events.
            if (countsUnread_ &&
                (!timeline.isEmpty() || state.readMarks.value(room.roomId).position > from)) {
                joined.insert(QStringLiteral("unread_notifications"),
                              unreadNotifications(room, userId));
            }
            if (state.readMarks.value(room.roomId).position > from) {
                const QJsonObject receipts = ownReceipts(room, userId);
                if (!receipts.value(QStringLiteral("events")).toArray().isEmpty()) {
                    joined.insert(QStringLiteral("ephemeral"), receipts);
                }
            }
            // A room without news is left out. An empty entry would make generated non-empty and
            // end a sync that should wait.
            if (!joined.isEmpty()) {
                join.insert(room.roomId, joined);
            }
        } else if (now == QStringLiteral("invite")) {
            if (before != QStringLiteral("invite")) {
                invite.insert(room.roomId, strippedInviteState(room));
            }
        } else if (!now.isEmpty() && !initial &&
                   (before == QStringLiteral("join") || before == QStringLiteral("invite"))) {
            QJsonArray timeline;
            for (const StoredEvent &stored : room.events) {
                if (stored.position > from) {
                    timeline.append(deliverable(stored, accessToken));
                }
            }
            leave.insert(room.roomId,
                         QJsonObject{{QStringLiteral("timeline"), eventList(timeline)}});
        }
    }

    QJsonObject generated;
    const QJsonObject rooms = roomsSection(join, invite, leave);
    if (!rooms.isEmpty()) {
        generated.insert(QStringLiteral("rooms"), rooms);
    }
    QJsonArray accountData;
    for (auto it = state.accountData.cbegin(); it != state.accountData.cend(); ++it) {
        if (it->position > from) {
            accountData.append(basicEventJson(it.key(), it->content));
        }
    }
    if (!accountData.isEmpty()) {
        generated.insert(QStringLiteral("account_data"), eventList(accountData));
    }

    // Has to run before the emptiness check, so that messages it adds are enough to answer a
    // waiting sync.
    addToDeviceMessages(generated, accessToken);
    const bool scripted = !state.queuedSyncs.isEmpty();
    if (!initial && generated.isEmpty() && !scripted) {
        return std::nullopt;
    }
    // The scripted response is merged over the generated one: its timeline events follow the
    // generated ones, and its plain values win.
    QJsonObject answer = scripted ? mergeJson(generated, state.queuedSyncs.takeFirst()) : generated;
    QString nextBatch = answer.value(QStringLiteral("next_batch")).toString();
    // A scripted next_batch is kept. Otherwise the user's own counter gives "s1", "s2" and so on;
    // two users can hold the same token because positions are looked up per user.
    if (nextBatch.isEmpty()) {
        nextBatch = QStringLiteral("s%1").arg(++state.batchCounter);
        answer.insert(QStringLiteral("next_batch"), nextBatch);
    }
    // Added after the emptiness check, so key counts alone do not end a waiting sync.
    addKeyCounts(answer, accessToken);
    rememberBatch(state, nextBatch);
    state.handedOut.append({since, answer});
    return answer;
}

} // namespace zv::testing
