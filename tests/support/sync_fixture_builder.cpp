/*
 * Assembles the JSON of a Matrix sync response from chained calls, with one RoomSyncBuilder per
 * room below a SyncFixtureBuilder that owns what the rooms share: own user, server name, clock and
 * event counter. Room builders only collect pieces; their toJson() arranges them, and the owner's
 * toJson() sorts the rooms into join, invite and leave. take() returns the response and empties
 * the builder, while clock and counters run on, so later batches get fresh event IDs. applyTo()
 * feeds a batch to a Client within a store transaction, and pushTo() hands one to a fake
 * homeserver.
 */
#include "support/sync_fixture_builder.h"

#include "client/client.h"
#include "client/client_database.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_homeserver.h"

namespace zv::testing {

RoomSyncBuilder::RoomSyncBuilder(SyncFixtureBuilder &owner, QString roomId, Section section)
    : owner_(owner)
    , roomId_(std::move(roomId))
    , section_(section) {}

// Without ts the shared clock supplies the time, one second further on. With the clock at 5000,
// the first such event gets 6000; an event with ts 9000 keeps it, and the next automatic one gets
// 10000. An empty eventId asks the owner for a new one. The sender is used as given, so callers
// expand localparts first.
QJsonObject RoomSyncBuilder::fullEvent(const QString &type, const QString &sender,
                                       const QJsonObject &content, std::optional<QString> stateKey,
                                       std::optional<qint64> ts, const QString &eventId) {
    const qint64 timestamp = ts ? *ts : owner_.nextTimestamp();
    if (ts) {
        owner_.noteTimestamp(*ts);
    }
    const QString id = eventId.isEmpty() ? owner_.newEventId(roomId_) : eventId;
    // State events count here too, so a state() call after a message changes what lastEventId()
    // reports.
    lastEventId_ = id;
    lastTimestamp_ = timestamp;
    return roomEventJson(type, id, sender.isEmpty() ? owner_.ownUserId() : sender, timestamp,
                         content, stateKey);
}

// The sender is not expanded from a localpart here, unlike in event(), so it has to be a full user
// ID or empty for the own user.
RoomSyncBuilder &RoomSyncBuilder::state(const QString &type, const QString &stateKey,
                                        const QJsonObject &content, const QString &sender) {
    // Invites carry stripped state, built here without event ID or timestamp, so the clock, the
    // event counter and lastEventId_ stay as they are.
    if (section_ == Section::Invite) {
        state_.append(strippedStateJson(type, stateKey, content,
                                        sender.isEmpty() ? owner_.ownUserId() : sender));
        return *this;
    }
    state_.append(fullEvent(type, sender, content, stateKey, std::nullopt, {}));
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::create(const QString &creator, const QString &roomType) {
    // Resolved once, so that the creator in the content and the sender of the event agree.
    const QString who = creator.isEmpty() ? owner_.ownUserId() : creator;
    QJsonObject content{{QStringLiteral("creator"), who},
                        {QStringLiteral("room_version"), QStringLiteral("10")}};
    if (!roomType.isEmpty()) {
        content.insert(QStringLiteral("type"), roomType);
    }
    return state(QStringLiteral("m.room.create"), {}, content, who);
}

RoomSyncBuilder &RoomSyncBuilder::name(const QString &name) {
    return state(QStringLiteral("m.room.name"), {}, QJsonObject{{QStringLiteral("name"), name}});
}

RoomSyncBuilder &RoomSyncBuilder::topic(const QString &topic) {
    return state(QStringLiteral("m.room.topic"), {}, QJsonObject{{QStringLiteral("topic"), topic}});
}

RoomSyncBuilder &RoomSyncBuilder::avatar(const QString &mxcUrl) {
    return state(QStringLiteral("m.room.avatar"), {}, QJsonObject{{QStringLiteral("url"), mxcUrl}});
}

RoomSyncBuilder &RoomSyncBuilder::encrypted() {
    return state(
        QStringLiteral("m.room.encryption"), {},
        QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}});
}

RoomSyncBuilder &RoomSyncBuilder::canonicalAlias(const QString &alias) {
    return state(QStringLiteral("m.room.canonical_alias"), {},
                 QJsonObject{{QStringLiteral("alias"), alias}});
}

// The user becomes the state key, and the sender defaults to that same user, which suits a join.
// For an invite or a kick pass the acting user: on the server localhost, user "bob" with sender
// "alice" gives state key @bob:localhost and sender @alice:localhost. An empty userId means the
// own user.
RoomSyncBuilder &RoomSyncBuilder::member(const QString &userId, const QString &membership,
                                         const QString &displayName, const QString &avatarUrl,
                                         bool isDirect, const QString &sender) {
    const QString user = owner_.userIdFor(userId);
    return state(QStringLiteral("m.room.member"), user,
                 memberContent(membership, displayName, avatarUrl, isDirect),
                 sender.isEmpty() ? user : owner_.userIdFor(sender));
}

RoomSyncBuilder &RoomSyncBuilder::event(const QString &type, const QString &sender,
                                        const QJsonObject &content,
                                        std::optional<qint64> originServerTs,
                                        const QString &eventId) {
    // A missing state key is what makes this a plain event; timelineState() passes one, even if
    // empty, to make a state event.
    timeline_.append(
        fullEvent(type, owner_.userIdFor(sender), content, std::nullopt, originServerTs, eventId));
    return *this;
}

// Puts a state change into the timeline, where it takes its place among the messages, instead of
// the separate state block. The state key is used as given, so a membership change needs the full
// user ID there.
RoomSyncBuilder &RoomSyncBuilder::timelineState(const QString &type, const QString &stateKey,
                                                const QJsonObject &content, const QString &sender,
                                                std::optional<qint64> originServerTs) {
    timeline_.append(
        fullEvent(type, owner_.userIdFor(sender), content, stateKey, originServerTs, {}));
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::message(const QString &sender, const QString &body,
                                          std::optional<qint64> originServerTs,
                                          const QString &msgtype) {
    return event(QStringLiteral("m.room.message"), sender, textContent(body, msgtype),
                 originServerTs);
}

// Added untouched: neither the clock nor the last event ID takes notice of it.
RoomSyncBuilder &RoomSyncBuilder::rawState(const QJsonObject &event) {
    state_.append(event);
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::rawTimelineEvent(const QJsonObject &event) {
    timeline_.append(event);
    // Only the ID is noted; the event's own timestamp does not move the clock. An event without an
    // ID leaves the previous last ID in place.
    const QString id = event.value(QStringLiteral("event_id")).toString();
    if (!id.isEmpty()) {
        lastEventId_ = id;
    }
    return *this;
}

// Storing a token, even an empty one, is also what makes toJson() mark the timeline as limited.
RoomSyncBuilder &RoomSyncBuilder::limited(const QString &prevBatch) {
    prevBatch_ = prevBatch;
    return *this;
}

// Receipts nest as event ID, receipt type, user. A second receipt of the same user for the same
// event and type replaces the first, even with another thread ID. An explicit ts is written
// without moving the clock.
RoomSyncBuilder &RoomSyncBuilder::receipt(const QString &eventId, const QString &userId,
                                          std::optional<qint64> ts, const QString &receiptType,
                                          std::optional<QString> threadId) {
    QJsonObject info{{QStringLiteral("ts"), ts ? *ts : owner_.nextTimestamp()}};
    if (threadId) {
        info.insert(QStringLiteral("thread_id"), *threadId);
    }
    // QJsonObject hands out copies, so the inner objects are taken out, changed and put back from
    // the inside outwards; this keeps the receipts of other users and types.
    QJsonObject byType = receipts_.value(eventId).toObject();
    QJsonObject byUser = byType.value(receiptType).toObject();
    byUser.insert(owner_.userIdFor(userId), info);
    byType.insert(receiptType, byUser);
    receipts_.insert(eventId, byType);
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::typing(const QStringList &userIds) {
    QStringList users;
    for (const QString &user : userIds) {
        users.append(owner_.userIdFor(user));
    }
    // Replaces the earlier list. An empty list is still sent, as an event with no users, which
    // tells the client that nobody is typing any more.
    typing_ = users;
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::tag(const QString &tag, std::optional<double> order) {
    // Tags add up over several calls, since the event always carries the room's whole set.
    QJsonObject tags = tags_.value_or(QJsonObject());
    QJsonObject info;
    if (order) {
        info.insert(QStringLiteral("order"), *order);
    }
    tags.insert(tag, info);
    tags_ = tags;
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::noTags() {
    // An empty object differs from an unset one: toJson() then sends a tag event without tags,
    // which clears them, rather than no tag event at all. Tags added before this call are dropped.
    tags_ = QJsonObject();
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::markedUnread(bool unread) {
    return roomAccountData(QStringLiteral("m.marked_unread"),
                           QJsonObject{{QStringLiteral("unread"), unread}});
}

RoomSyncBuilder &RoomSyncBuilder::roomAccountData(const QString &type, const QJsonObject &content) {
    // Keyed by type, so a later call for the same type, including markedUnread(), replaces the
    // earlier content.
    accountData_.insert(type, content);
    return *this;
}

RoomSyncBuilder &RoomSyncBuilder::unreadCounts(int notificationCount, int highlightCount) {
    unreadCounts_ = QJsonObject{{QStringLiteral("notification_count"), notificationCount},
                                {QStringLiteral("highlight_count"), highlightCount}};
    return *this;
}

// Heroes are written as given, without expanding localparts, and appear even when the list is
// empty. A count that is not given is left out, which is not the same as sending zero.
RoomSyncBuilder &RoomSyncBuilder::summary(const QStringList &heroes,
                                          std::optional<int> joinedMemberCount,
                                          std::optional<int> invitedMemberCount) {
    QJsonObject json{{QStringLiteral("m.heroes"), QJsonArray::fromStringList(heroes)}};
    if (joinedMemberCount) {
        json.insert(QStringLiteral("m.joined_member_count"), *joinedMemberCount);
    }
    if (invitedMemberCount) {
        json.insert(QStringLiteral("m.invited_member_count"), *invitedMemberCount);
    }
    summary_ = json;
    return *this;
}

QJsonObject RoomSyncBuilder::toJson() const {
    // An invite has nothing but its stripped state; timeline events, receipts, tags and the like
    // collected on such a builder are not written.
    if (section_ == Section::Invite) {
        return QJsonObject{{QStringLiteral("invite_state"), eventList(state_)}};
    }
    QJsonObject json;
    if (!state_.isEmpty()) {
        json.insert(QStringLiteral("state"), eventList(state_));
    }
    // The timeline is written even when it has no events, unlike the other blocks, which appear
    // only when filled.
    QJsonObject timeline = eventList(timeline_);
    if (prevBatch_) {
        timeline.insert(QStringLiteral("limited"), true);
        timeline.insert(QStringLiteral("prev_batch"), *prevBatch_);
    }
    json.insert(QStringLiteral("timeline"), timeline);
    QJsonArray accountData;
    if (tags_) {
        accountData.append(
            basicEventJson(QStringLiteral("m.tag"), QJsonObject{{QStringLiteral("tags"), *tags_}}));
    }
    for (auto it = accountData_.cbegin(); it != accountData_.cend(); ++it) {
        accountData.append(basicEventJson(it.key(), it.value()));
    }
    if (!accountData.isEmpty()) {
        json.insert(QStringLiteral("account_data"), eventList(accountData));
    }
    // A left room ends here: receipts, typing, unread counts and the summary go out for joined
    // rooms only.
    if (section_ == Section::Leave) {
        return json;
    }
    QJsonArray ephemeral;
    if (!receipts_.isEmpty()) {
        ephemeral.append(basicEventJson(QStringLiteral("m.receipt"), receipts_));
    }
    if (typing_) {
        ephemeral.append(basicEventJson(
            QStringLiteral("m.typing"),
            QJsonObject{{QStringLiteral("user_ids"), QJsonArray::fromStringList(*typing_)}}));
    }
    if (!ephemeral.isEmpty()) {
        json.insert(QStringLiteral("ephemeral"), eventList(ephemeral));
    }
    if (unreadCounts_) {
        json.insert(QStringLiteral("unread_notifications"), *unreadCounts_);
    }
    if (summary_) {
        json.insert(QStringLiteral("summary"), *summary_);
    }
    return json;
}

SyncFixtureBuilder::SyncFixtureBuilder(QString ownUserId, qint64 startTimestampMs)
    : ownUserId_(std::move(ownUserId))
    , serverName_(ownUserId_.section(QLatin1Char(':'), 1))
    , now_(startTimestampMs) {
    if (serverName_.isEmpty()) {
        serverName_ = QStringLiteral("localhost");
    }
}

// Turns "den" into !den:localhost when the server is localhost; an ID that already starts with an
// exclamation mark passes unchanged.
QString SyncFixtureBuilder::roomIdFor(const QString &roomIdOrLocalpart) const {
    if (roomIdOrLocalpart.startsWith(QLatin1Char('!'))) {
        return roomIdOrLocalpart;
    }
    return QLatin1Char('!') + roomIdOrLocalpart + QLatin1Char(':') + serverName_;
}

QString SyncFixtureBuilder::userIdFor(const QString &userIdOrLocalpart) const {
    // Callers rely on this to let an empty user stand for the own one.
    if (userIdOrLocalpart.isEmpty()) {
        return ownUserId_;
    }
    if (userIdOrLocalpart.startsWith(QLatin1Char('@'))) {
        return userIdOrLocalpart;
    }
    return QLatin1Char('@') + userIdOrLocalpart + QLatin1Char(':') + serverName_;
}

// Repeated calls for a room return the same builder, so its content adds up. If the room was in
// another section, a new builder takes over: what was collected is lost, and references to the old
// builder must not be used any more.
RoomSyncBuilder &SyncFixtureBuilder::joined(const QString &roomId) {
    const QString id = roomIdFor(roomId);
    auto &slot = rooms_[id];
    if (!slot || slot->section() != RoomSyncBuilder::Section::Join) {
        // A room that only changes section is already listed, and a second entry would make
        // toJson() write it twice.
        if (!slot) {
            roomOrder_.append(id);
        }
        slot = std::make_shared<RoomSyncBuilder>(*this, id, RoomSyncBuilder::Section::Join);
    }
    return *slot;
}

RoomSyncBuilder &SyncFixtureBuilder::invited(const QString &roomId, const QString &inviter,
                                             bool isDirect) {
    const QString id = roomIdFor(roomId);
    auto &slot = rooms_[id];
    if (!slot || slot->section() != RoomSyncBuilder::Section::Invite) {
        if (!slot) {
            roomOrder_.append(id);
        }
        slot = std::make_shared<RoomSyncBuilder>(*this, id, RoomSyncBuilder::Section::Invite);
        // The own user's invite is part of every new invite builder, with the inviter as its
        // sender. On later calls for the same invite, inviter and isDirect have no effect.
        slot->member(ownUserId_, QStringLiteral("invite"), {}, {}, isDirect, inviter);
    }
    return *slot;
}

RoomSyncBuilder &SyncFixtureBuilder::left(const QString &roomId) {
    const QString id = roomIdFor(roomId);
    auto &slot = rooms_[id];
    if (!slot || slot->section() != RoomSyncBuilder::Section::Leave) {
        if (!slot) {
            roomOrder_.append(id);
        }
        slot = std::make_shared<RoomSyncBuilder>(*this, id, RoomSyncBuilder::Section::Leave);
    }
    return *slot;
}

// Knows only rooms of the batch being built, so ask before take() or clear(); otherwise the result
// is a null string. value() is used because it adds no empty entry for an unknown room.
QString SyncFixtureBuilder::lastEventId(const QString &roomId) const {
    const auto room = rooms_.value(roomIdFor(roomId));
    return room ? room->lastEventId() : QString();
}

SyncFixtureBuilder &SyncFixtureBuilder::accountData(const QString &type,
                                                    const QJsonObject &content) {
    accountData_.insert(type, content);
    return *this;
}

SyncFixtureBuilder &SyncFixtureBuilder::direct(const QString &userId, const QString &roomId) {
    QStringList &rooms = direct_[userIdFor(userId)];
    const QString id = roomIdFor(roomId);
    if (!rooms.contains(id)) {
        rooms.append(id);
    }
    // Set even when the room was already listed, so that a repeated call sends the map again.
    directChanged_ = true;
    return *this;
}

SyncFixtureBuilder &SyncFixtureBuilder::presence(const QString &userId, const QString &presence,
                                                 std::optional<qint64> lastActiveAgoMs) {
    QJsonObject content{{QStringLiteral("presence"), presence}};
    if (lastActiveAgoMs) {
        content.insert(QStringLiteral("last_active_ago"), *lastActiveAgoMs);
    }
    presence_.append(basicEventJson(QStringLiteral("m.presence"), content, userIdFor(userId)));
    return *this;
}

SyncFixtureBuilder &SyncFixtureBuilder::toDevice(const QJsonObject &event) {
    toDevice_.append(event);
    return *this;
}

SyncFixtureBuilder &SyncFixtureBuilder::nextBatch(const QString &token) {
    nextBatch_ = token;
    return *this;
}

// Changes nothing, so it can be called to look at a batch before take() returns the same content.
QJsonObject SyncFixtureBuilder::toJson() const {
    QJsonObject join;
    QJsonObject invite;
    QJsonObject leave;
    for (const QString &id : roomOrder_) {
        const auto &room = rooms_.value(id);
        switch (room->section()) {
        case RoomSyncBuilder::Section::Join:
            join.insert(id, room->toJson());
            break;
        case RoomSyncBuilder::Section::Invite:
            invite.insert(id, room->toJson());
            break;
        case RoomSyncBuilder::Section::Leave:
            leave.insert(id, room->toJson());
            break;
        }
    }
    // With batchCounter_ at 0 the default token is fixture-1. Only take() moves the counter, so a
    // preview shows the same token.
    QJsonObject json{{QStringLiteral("next_batch"),
                      nextBatch_.value_or(QStringLiteral("fixture-%1").arg(batchCounter_ + 1))}};
    const QJsonObject rooms = roomsSection(join, invite, leave);
    if (!rooms.isEmpty()) {
        json.insert(QStringLiteral("rooms"), rooms);
    }
    QJsonArray accountData;
    for (auto it = accountData_.cbegin(); it != accountData_.cend(); ++it) {
        // The map built by direct() wins over an m.direct set through accountData(), so that the
        // type is not sent twice.
        if (directChanged_ && it.key() == QLatin1String("m.direct")) {
            continue;
        }
        accountData.append(basicEventJson(it.key(), it.value()));
    }
    if (directChanged_) {
        QJsonObject content;
        // Writes all pairs gathered so far, not just those of this batch, because account data
        // replaces the client's previous content as a whole.
        for (auto it = direct_.cbegin(); it != direct_.cend(); ++it) {
            content.insert(it.key(), QJsonArray::fromStringList(it.value()));
        }
        accountData.append(basicEventJson(QStringLiteral("m.direct"), content));
    }
    if (!accountData.isEmpty()) {
        json.insert(QStringLiteral("account_data"), eventList(accountData));
    }
    if (!presence_.isEmpty()) {
        json.insert(QStringLiteral("presence"), eventList(presence_));
    }
    if (!toDevice_.isEmpty()) {
        json.insert(QStringLiteral("to_device"), eventList(toDevice_));
    }
    return json;
}

QJsonObject SyncFixtureBuilder::take() {
    QJsonObject json = toJson();
    clear();
    // Counts batches with an explicit token as well, and only after the JSON has been made with
    // the old value.
    ++batchCounter_;
    return json;
}

// Destroys the room builders, so references from joined(), invited() or left() end here. The
// direct_ map stays on purpose: the next direct() call has to send the earlier pairs again. Clock
// and counters stay too.
void SyncFixtureBuilder::clear() {
    nextBatch_.reset();
    rooms_.clear();
    roomOrder_.clear();
    accountData_.clear();
    directChanged_ = false;
    presence_ = QJsonArray();
    toDevice_ = QJsonArray();
}

void SyncFixtureBuilder::applyTo(Client &client) {
    const SyncUpdate update = takeUpdate();
    Client *target = &client;
    // The captures live in the closure and not in the coroutine's frame, so the closure is moved
    // into the call and has to last until the coroutine ends. The client is held by pointer, hence
    // the wait below before returning.
    auto work = [target, update](StoreTransaction &transaction) -> QCoro::Task<void> {
        co_await target->handleSync(update, std::nullopt, &transaction);
    };
    await(client.database().transaction(std::move(work)));
}

void SyncFixtureBuilder::pushTo(FakeHomeserver &homeserver) {
    QJsonObject json = take();
    // The fake homeserver numbers its own batches.
    json.remove(QStringLiteral("next_batch"));
    homeserver.pushSync(json, ownUserId_);
}

QString SyncFixtureBuilder::newEventId(const QString &roomId) {
    // One counter serves all rooms and survives clear(), so generated IDs do not repeat within a
    // builder. With the counter at 3, room !den:localhost gets $fx4-den.
    ++eventCounter_;
    return QStringLiteral("$fx%1-%2").arg(eventCounter_).arg(roomId.mid(1).section(':', 0, 0));
}

qint64 SyncFixtureBuilder::nextTimestamp() {
    // Advances first, so the first automatic timestamp lies one second after the start time.
    now_ += 1000;
    return now_;
}

void SyncFixtureBuilder::noteTimestamp(qint64 ts) {
    // The clock only moves forward: an event dated in the past keeps its own time without pulling
    // later ones back.
    if (ts > now_) {
        now_ = ts;
    }
}

} // namespace zv::testing
