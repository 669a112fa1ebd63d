#include "client/archived_chats_watcher.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace zv {

ArchivedChatsWatcher &ArchivedChatsWatcher::forClient(Client &client) {
    for (ArchivedChatsWatcher *watcher :
         client.findChildren<ArchivedChatsWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!watcher->disposed_) {
            return *watcher;
        }
    }
    // A child of the client: it never keeps the client alive and goes with it.
    auto *watcher = new ArchivedChatsWatcher(client);
    runDetached(watcher->startupScan());
    return *watcher;
}

ArchivedChatsWatcher::ArchivedChatsWatcher(Client &client)
    : QObject(&client)
    , client_(client) {
    syncSubscription_ =
        client_.onSync.listen(this, [this](const SyncUpdate &update) { onSync(update); });
    loginSubscription_ = client_.onLoginState.listen(this, [this](LoginState state) {
        if (state == LoginState::loggedOut) {
            dispose();
        }
    });
}

void ArchivedChatsWatcher::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    syncSubscription_.cancel();
    loginSubscription_.cancel();
    deleteLater();
}

QCoro::Task<void> ArchivedChatsWatcher::startupScan() {
    const QPointer<ArchivedChatsWatcher> self(this);
    if (const std::shared_ptr<SharedOperation> loads = client_.startupLoads()) {
        try {
            co_await loads->wait();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("The stored rooms did not load"), e);
        }
    }
    if (!self || disposed_) {
        co_return;
    }
    joinColleagueInvites();
    // A chat archived without a time limit comes back only with a message that arrives.
    const QList<std::shared_ptr<Room>> rooms = client_.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        const Tag tag = room->tags().value(roomTag::archived);
        if (room->lastEvent() && room->tags().contains(roomTag::archived) &&
            tag.content.value(QStringLiteral("last_event_ts")).isDouble() &&
            shouldUnarchive(*room, *room->lastEvent())) {
            runDetached(unarchive(room));
        }
    }
}

void ArchivedChatsWatcher::onSync(const SyncUpdate &update) {
    if (disposed_) {
        return;
    }
    joinColleagueInvites();
    if (!update.rooms || !update.rooms->join) {
        return;
    }
    for (auto it = update.rooms->join->cbegin(); it != update.rooms->join->cend(); ++it) {
        const std::shared_ptr<Room> room = client_.getRoomById(it.key());
        if (!room || !room->tags().contains(roomTag::archived)) {
            continue;
        }
        bool newMessage = false;
        if (it->timeline && it->timeline->events) {
            for (const MatrixEvent &event : *it->timeline->events) {
                newMessage = newMessage || shouldUnarchive(*room, event);
            }
        }
        bool tagChanged = false;
        for (const BasicEvent &event : it->accountData.value_or(QList<BasicEvent>())) {
            tagChanged = tagChanged || event.type == eventType::tag;
        }
        // A chat archived on another device after its newest message arrived stays archived:
        // the tag names that message.
        const bool newerThanTag = tagChanged && room->lastEvent() &&
                                  room->tags()
                                      .value(roomTag::archived)
                                      .content.value(QStringLiteral("last_event_ts"))
                                      .isDouble() &&
                                  shouldUnarchive(*room, *room->lastEvent());
        if (newMessage || newerThanTag) {
            runDetached(unarchive(room));
        }
    }
}

bool ArchivedChatsWatcher::shouldUnarchive(Room &room, const MatrixEvent &event) const {
    const QMap<QString, Tag> tags = room.tags();
    const auto tag = tags.constFind(roomTag::archived);
    if (tag == tags.constEnd() || room.pushRuleState() != PushRuleState::notify) {
        return false;
    }
    static const QSet<QString> messageTypes{eventType::roomMessage, eventType::roomEncrypted,
                                            eventType::sticker};
    if (event.sender == client_.userID() || event.stateKey || !messageTypes.contains(event.type)) {
        return false;
    }
    const QString relation = event.content.value(QStringLiteral("m.relates_to"))
                                 .toObject()
                                 .value(QStringLiteral("rel_type"))
                                 .toString();
    if (relation == relType::replace || relation == relType::annotation) {
        return false;
    }
    const QJsonValue lastId = tag->content.value(QStringLiteral("last_event_id"));
    if (lastId.isString() && lastId.toString() == event.eventId) {
        return false;
    }
    const QJsonValue lastTs = tag->content.value(QStringLiteral("last_event_ts"));
    return !lastTs.isDouble() ||
           event.originServerTs.toMSecsSinceEpoch() >= qint64(std::trunc(lastTs.toDouble()));
}

QCoro::Task<void> ArchivedChatsWatcher::archive(std::shared_ptr<Room> room) {
    const QPointer<ArchivedChatsWatcher> self(this);
    QJsonObject content;
    if (const std::optional<Event> &last = room->lastEvent()) {
        content.insert(QStringLiteral("last_event_id"), last->eventId);
        content.insert(QStringLiteral("last_event_ts"), last->originServerTs.toMSecsSinceEpoch());
    } else {
        content.insert(QStringLiteral("last_event_ts"), client_.clock().now().toMSecsSinceEpoch());
    }
    if (!client_.userID()) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    co_await client_.setRoomTag(*client_.userID(), room->id(), roomTag::archived, content);
    if (!self) {
        co_return;
    }
    setTagLocally(*room, roomTag::archived, content);
    // A message that arrived while the request ran brings the chat back at once.
    if (room->lastEvent() && shouldUnarchive(*room, *room->lastEvent())) {
        co_await unarchive(room);
    }
}

QCoro::Task<QString> ArchivedChatsWatcher::startDirectChat(QString userId) {
    // The client outlives this call's use of it; the watcher may not.
    Client *client = &client_;
    const QString roomId = co_await client->startDirectChat(userId);
    if (std::shared_ptr<Room> room = client->getRoomById(roomId)) {
        co_await reinviteDirectPartnerOf(client, room);
    }
    co_return roomId;
}

QCoro::Task<void> ArchivedChatsWatcher::reinviteDirectPartner(std::shared_ptr<Room> room) {
    co_await reinviteDirectPartnerOf(&client_, std::move(room));
}

QCoro::Task<void> ArchivedChatsWatcher::reinviteDirectPartnerOf(Client *client,
                                                                std::shared_ptr<Room> room) {
    const std::optional<QString> partner = room->directChatPartnerId();
    if (!partner || *partner == client->userID() || isBridgedUser(*partner)) {
        co_return;
    }
    const std::optional<RoomMember> member = co_await room->requestMember(*partner);
    if (member && member->membership() == Membership::leave) {
        co_await room->inviteUser(*partner);
    }
}

QCoro::Task<void> ArchivedChatsWatcher::unarchive(std::shared_ptr<Room> room) {
    const QString roomId = room->id();
    if (unarchiving_.contains(roomId)) {
        co_return;
    }
    const QPointer<ArchivedChatsWatcher> self(this);
    unarchiving_.insert(roomId);
    try {
        co_await removeArchiveTag(room);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to unarchive chat"), e);
    }
    if (self) {
        unarchiving_.remove(roomId);
    }
}

QCoro::Task<void> ArchivedChatsWatcher::removeArchiveTag(std::shared_ptr<Room> room) {
    const QPointer<ArchivedChatsWatcher> self(this);
    if (!client_.userID()) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    co_await client_.removeRoomTag(*client_.userID(), room->id(), roomTag::archived);
    if (self) {
        setTagLocally(*room, roomTag::archived, std::nullopt);
    }
}

void ArchivedChatsWatcher::setTagLocally(Room &room, const QString &tag,
                                         std::optional<QJsonObject> content) {
    if (disposed_) {
        return;
    }
    QJsonObject tags;
    const QMap<QString, Tag> current = room.tags();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        tags.insert(it.key(), it->toJson());
    }
    if (content) {
        tags.insert(tag, *content);
    } else {
        tags.remove(tag);
    }
    BasicEvent event;
    event.type = eventType::tag;
    event.content = QJsonObject{{QStringLiteral("tags"), tags}};
    room.applyRoomAccountData(event);
    JoinedRoomUpdate joined;
    joined.accountData = QList<BasicEvent>{event};
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{room.id(), joined}};
    SyncUpdate update;
    update.nextBatch = client_.prevBatch().value_or(QString());
    update.rooms = rooms;
    client_.onSync.add(update);
}

void ArchivedChatsWatcher::joinColleagueInvites() {
    const QList<std::shared_ptr<Room>> rooms = client_.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!isColleagueInvite(*room) || joining_.contains(room->id())) {
            continue;
        }
        const auto failed = joinFailedAt_.constFind(room->id());
        if (failed != joinFailedAt_.constEnd() &&
            failed->msecsTo(client_.clock().now()) < joinRetryPause.count()) {
            continue;
        }
        runDetached(joinLogged(room));
    }
}

QCoro::Task<void> ArchivedChatsWatcher::joinLogged(std::shared_ptr<Room> room) {
    try {
        co_await joinInvite(room);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to join company chat"), e);
    }
}

QCoro::Task<void> ArchivedChatsWatcher::joinInvite(std::shared_ptr<Room> room) {
    const QString roomId = room->id();
    std::shared_ptr<SharedOperation> join = joining_.value(roomId);
    if (!join) {
        join = SharedOperation::start(runJoin(room));
        // A join that failed before it waited for anything is over already.
        if (!join->done()) {
            joining_.insert(roomId, join);
            emit joiningChanged(roomId);
        }
    }
    co_await join->wait();
}

QCoro::Task<void> ArchivedChatsWatcher::runJoin(std::shared_ptr<Room> room) {
    const QPointer<ArchivedChatsWatcher> self(this);
    const QPointer<Client> client(&client_);
    const QString roomId = room->id();
    std::exception_ptr failure;
    try {
        // Listening before the join, as the sync that brings the room may come first.
        QCoro::Task<SyncUpdate> joinedInSync = client_.waitForRoomInSync(roomId, true);
        co_await room->join();
        if (client && room->membership() != Membership::join) {
            co_await std::move(joinedInSync);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (failure) {
            joinFailedAt_.insert(roomId, client_.clock().now());
        } else {
            joinFailedAt_.remove(roomId);
        }
    }
    if (self && joining_.remove(roomId) > 0) {
        emit joiningChanged(roomId);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::shared_ptr<Room> ArchivedChatsWatcher::findSavedMessagesRoom() const {
    for (const std::shared_ptr<Room> &room : client_.rooms) {
        if (room->membership() == Membership::join &&
            room->tags().contains(roomTag::savedMessages)) {
            return room;
        }
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<Room>> ArchivedChatsWatcher::openOrCreateSavedMessages(QString name) {
    if (std::shared_ptr<Room> found = findSavedMessagesRoom()) {
        co_return found;
    }
    const QPointer<ArchivedChatsWatcher> self(this);
    std::shared_ptr<SharedOperation> creation = savedMessagesCreation_;
    if (!creation) {
        creation = SharedOperation::start(createSavedMessages(name));
        if (!creation->done()) {
            savedMessagesCreation_ = creation;
        }
    }
    co_await creation->wait();
    if (!self) {
        co_return std::shared_ptr<Room>();
    }
    co_return findSavedMessagesRoom();
}

QCoro::Task<void> ArchivedChatsWatcher::createSavedMessages(QString name) {
    const QPointer<ArchivedChatsWatcher> self(this);
    std::exception_ptr failure;
    try {
        if (!client_.userID()) {
            throw Exception(QStringLiteral("The account has no user id"));
        }
        const QString userId = *client_.userID();
        QString roomId = untaggedSavedMessagesId_;
        const std::shared_ptr<Room> earlier =
            roomId.isEmpty() ? nullptr : client_.getRoomById(roomId);
        if (!earlier || earlier->membership() != Membership::join) {
            GroupChatOptions options;
            options.groupName = name;
            roomId = co_await client_.createGroupChat(options);
            if (!self) {
                co_return;
            }
            untaggedSavedMessagesId_ = roomId;
        }
        const QJsonObject content;
        co_await client_.setRoomTag(userId, roomId, roomTag::savedMessages, content);
        if (!self) {
            co_return;
        }
        untaggedSavedMessagesId_.clear();
        if (const std::shared_ptr<Room> room = client_.getRoomById(roomId)) {
            setTagLocally(*room, roomTag::savedMessages, content);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        savedMessagesCreation_.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
