// Looking up and loading the members of a room.

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QPointer>

namespace zv {

namespace {

constexpr qint64 manyParticipants = 100;

std::optional<QString> textOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Keeps what the member carries beyond its content, so a stored former member still
// shows the name it left with.
RoomEvent stateEventOf(const RoomMember &member, Room *room) {
    if (!member.prevContent && !member.originServerTs) {
        return StrippedStateEvent(member);
    }
    std::optional<QJsonObject> unsignedData;
    if (member.prevContent) {
        unsignedData = QJsonObject{{QStringLiteral("prev_content"), *member.prevContent}};
    }
    return Event(member.content, member.type, QString(), member.sender,
                 member.originServerTs.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), room,
                 EventStatus::synced, unsignedData, member.stateKey);
}

bool isGone(Membership membership) {
    return membership == Membership::ban || membership == Membership::leave;
}

QCoro::Task<void> requestMemberInBackground(QPointer<RoomHost> owner, QString roomId,
                                            QString userId) {
    if (const std::shared_ptr<Room> room = owner ? owner->getRoomById(roomId) : nullptr) {
        co_await room->requestMember(userId, true);
    }
}

QCoro::Task<void> storeMemberState(RoomHost &host, QString roomId, RoomEvent event) {
    auto store = [&host, &roomId, &event](StoreTransaction &transaction) -> QCoro::Task<void> {
        co_await host.roomStore().storeEventUpdate(roomId, event, EventUpdateType::state, host,
                                                   &transaction);
    };
    co_await host.roomStore().transaction(std::move(store));
}

} // namespace

RoomMember Room::memberOrPlaceholder(const QString &userId) {
    if (const RoomEvent *event = stateEvent(eventType::roomMember, userId)) {
        return RoomMember::fromStateEvent(*event, this);
    }
    if (isValidMatrixId(userId) && host_) {
        runDetached(requestMemberInBackground(QPointer<RoomHost>(host_), id_, userId));
    }
    return RoomMember::fromProfile(userId, this);
}

QCoro::Task<std::optional<RoomMember>> Room::requestMember(QString userId, bool ignoreErrors,
                                                           bool requestProfile) {
    const QString key = userId + QLatin1Char('|') + QString::number(ignoreErrors) +
                        QLatin1Char('|') + QString::number(requestProfile);
    auto &entry = memberRequests_[key];
    if (!entry) {
        entry = std::make_shared<OnceFuture<std::optional<RoomMember>>>();
    }
    const auto future = entry;
    // Holds the room while the lookup runs, when the client lists it.
    const std::shared_ptr<Room> keepAlive = host_ ? host_->getRoomById(id_) : nullptr;
    std::optional<RoomMember> member;
    std::exception_ptr failure;
    try {
        // Named first: GCC 12 destroys a capturing lambda built inside co_await twice.
        std::function<QCoro::Task<std::optional<RoomMember>>()> lookUp =
            [this, userId, ignoreErrors, requestProfile]() {
                return lookUpMember(userId, ignoreErrors, requestProfile);
            };
        member = co_await future->run(std::move(lookUp));
    } catch (...) {
        failure = std::current_exception();
    }
    if (memberRequests_.value(key) == future && !future->running()) {
        memberRequests_.remove(key);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return member;
}

QCoro::Task<QList<RoomMember>> Room::loadHeroes() {
    const std::shared_ptr<Room> keepAlive = host_ ? host_->getRoomById(id_) : nullptr;
    const std::optional<QString> ownId = host_ ? host_->userID() : std::nullopt;
    if (membership_ == Membership::invite && ownId) {
        const std::optional<RoomMember> own = co_await requestMember(*ownId, true);
        if (own) {
            if (const RoomEvent *event = stateEvent(eventType::roomMember, *ownId);
                event && event->sender() != *ownId) {
                co_await requestMember(event->sender(), true);
            }
        }
    }
    QStringList heroes = summary_.heroes.value_or(QStringList());
    if (!summary_.heroes) {
        if (const std::optional<QString> partner = directChatPartnerId()) {
            heroes = {*partner};
        }
    }
    // Every lookup starts at once; the list keeps the heroes' order.
    std::vector<QCoro::Task<std::optional<RoomMember>>> lookups;
    lookups.reserve(heroes.size());
    for (const QString &hero : std::as_const(heroes)) {
        lookups.push_back(requestMember(hero, true));
    }
    QList<RoomMember> members;
    for (qsizetype i = 0; i < heroes.size(); ++i) {
        std::optional<RoomMember> found;
        try {
            found = co_await std::move(lookups[size_t(i)]);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to load the member ") + heroes[i], e);
        }
        members.append(found ? *found : RoomMember::fromProfile(heroes[i], this));
    }
    co_return members;
}

QCoro::Task<std::optional<RoomMember>> Room::lookUpMember(QString userId, bool ignoreErrors,
                                                          bool requestProfile) {
    const QPointer<RoomHost> owner(host_);
    std::optional<RoomMember> found;
    if (const RoomEvent *event = stateEvent(eventType::roomMember, userId)) {
        found = RoomMember::fromStateEvent(*event, this);
    }
    if (partial_ && owner) {
        if (std::optional<RoomMember> stored = co_await owner->roomStore().getUser(userId, this)) {
            found = std::move(stored);
        }
    }
    if (!found && owner) {
        found = co_await requestMissingMember(userId, ignoreErrors);
    }
    if (requestProfile && owner &&
        (!found || (isGone(found->membership()) && !found->rawDisplayName()))) {
        std::optional<StoredProfile> profile;
        try {
            profile = co_await owner->fetchProfile(userId);
        } catch (const MatrixException &e) {
            if (!ignoreErrors) {
                throw;
            }
            if (e.error() == MatrixError::M_NOT_FOUND) {
                Logger::instance().verbose(QStringLiteral("Unable to request the profile ") +
                                           userId +
                                           QStringLiteral(" from the server (user not found)"));
            } else {
                Logger::instance().warning(QStringLiteral("Unable to request the profile ") +
                                               userId + QStringLiteral(" from the server"),
                                           e);
            }
        } catch (const std::exception &e) {
            if (!ignoreErrors) {
                throw;
            }
            Logger::instance().warning(QStringLiteral("Unable to request the profile ") + userId +
                                           QStringLiteral(" from the server"),
                                       e);
        }
        if (profile) {
            found = RoomMember::fromProfile(
                userId, this, found ? toText(found->membership()) : QStringLiteral("leave"),
                profile->avatarUrl ? std::optional(profile->avatarUrl->toString()) : std::nullopt,
                profile->displayname);
        }
    }
    if (!found) {
        co_return std::nullopt;
    }
    if (const RoomEvent *held = stateEvent(eventType::roomMember, userId)) {
        const RoomMember current = RoomMember::fromStateEvent(*held, this);
        if (current.rawDisplayName() == found->rawDisplayName() &&
            current.avatarUrl() == found->avatarUrl()) {
            co_return found;
        }
    }
    storeStateEvent(stateEventOf(*found, this));
    onUpdate.add(id_);
    co_return found;
}

QCoro::Task<std::optional<RoomMember>> Room::requestMissingMember(QString userId,
                                                                  bool ignoreErrors) {
    if (!host_) {
        co_return std::nullopt;
    }
    const QPointer<RoomHost> owner(host_);
    const QString roomId = id_;
    Logger::instance().verbose(QStringLiteral("Request missing user ") + userId +
                               QStringLiteral(" in room ") + roomId +
                               QStringLiteral(" from the server..."));
    std::optional<QJsonObject> content;
    try {
        content = co_await host_->api().getRoomStateWithKey(roomId, eventType::roomMember, userId);
    } catch (const MatrixException &) {
        // Never a member, or not visible to us: the profile decides.
    } catch (const std::exception &e) {
        if (!ignoreErrors) {
            throw;
        }
        Logger::instance().warning(QStringLiteral("Unable to request the user ") + userId +
                                       QStringLiteral(" from the server"),
                                   e);
    }
    if (!content || !owner) {
        co_return std::nullopt;
    }
    const RoomMember member =
        RoomMember::fromProfile(userId, this, textOf(*content, QStringLiteral("membership")),
                                textOf(*content, QStringLiteral("avatar_url")),
                                textOf(*content, QStringLiteral("displayname")));
    co_await storeMemberState(*owner, roomId, StrippedStateEvent(member));
    co_return member;
}

QCoro::Task<QList<RoomMember>> Room::loadMembers(QSet<Membership> membershipFilter,
                                                 bool suppressWarning, std::optional<bool> cache,
                                                 bool refresh) {
    if (!host_) {
        co_return members(membershipFilter);
    }
    const QPointer<RoomHost> owner(host_);
    const std::shared_ptr<Room> keepAlive = host_->getRoomById(id_);
    if (!participantListComplete() || partial_) {
        const QList<RoomMember> stored = co_await host_->roomStore().getRoomMembers(this);
        for (const RoomMember &member : stored) {
            storeStateEvent(stateEventOf(member, this));
        }
    }
    if (participantListComplete() && !refresh) {
        co_return members(membershipFilter);
    }
    const bool caching = cache.value_or(encryptionAlgorithm().has_value());
    const qint64 joined = summary_.joinedMemberCount.value_or(0);
    if (!suppressWarning && caching && joined > manyParticipants) {
        const QString indent(8, QLatin1Char(' '));
        Logger::instance().warning(
            indent + QStringLiteral("Loading a list of ") + QString::number(joined) +
            QStringLiteral(" participants for the room ") + id_ + QStringLiteral(".\n") + indent +
            QStringLiteral(
                "This may affect the performance. Please make sure to not unnecessary\n") +
            indent + QStringLiteral("request so many participants or suppress this warning.\n") +
            QString(6, QLatin1Char(' ')));
    }
    const std::optional<QList<MatrixEvent>> chunk = co_await host_->api().getMembersByRoom(id_);
    QList<RoomMember> fetched;
    for (const MatrixEvent &event : chunk.value_or(QList<MatrixEvent>())) {
        if (event.stateKey) {
            fetched.append(RoomMember::fromEvent(Event::fromMatrixEvent(event, this)));
        }
    }
    if (caching && owner) {
        for (const RoomMember &member : std::as_const(fetched)) {
            const RoomEvent state = stateEventOf(member, this);
            storeStateEvent(state);
            co_await storeMemberState(*owner, id_, state);
        }
    }
    QList<RoomMember> result;
    for (const RoomMember &member : std::as_const(fetched)) {
        if (membershipFilter.contains(member.membership())) {
            result.append(member);
        }
    }
    co_return result;
}

void Event::fetchSender() const {
    if (room && room->host()) {
        runDetached(
            requestMemberInBackground(QPointer<RoomHost>(room->host()), room->id(), sender));
    }
}

} // namespace zv
