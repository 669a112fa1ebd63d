#include "api/matrix_exception.h"
#include "room/room.h"
#include "signed_in_room_fixture.h"
#include "store/tuple_key.h"
#include "support/room_test_access.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString memberType = QStringLiteral("m.room.member");
const QString nobody = QStringLiteral("@nobody:localhost");

class RoomMembersTest : public SignedInRoomFixture {
protected:
    QString statePath(const QString &userId) const {
        return QStringLiteral("/rooms/") + roomId + QStringLiteral("/state/m.room.member/") +
               userId;
    }
    QString profilePath(const QString &userId) const {
        return QStringLiteral("/profile/") + userId;
    }

    void forgetInMemory(const QString &userId) {
        testing::RoomTestAccess::states(*room)[memberType].remove(userId);
    }

    int updatesDuring(const std::function<void()> &action) {
        int updates = 0;
        QObject context;
        const auto subscription =
            room->onUpdate.listen(&context, [&](const QString &) { ++updates; });
        action();
        QCoreApplication::processEvents();
        return updates;
    }
};

TEST_F(RoomMembersTest, ConcurrentLookupsOfOneUserShareOneRequest) {
    initAndSync();
    testing::RoomTestAccess::partial(*room) = false;
    QCoro::Task<std::optional<RoomMember>> first = room->requestMember(carol);
    QCoro::Task<std::optional<RoomMember>> second = room->requestMember(carol);
    const std::optional<RoomMember> a = await(std::move(first));
    const std::optional<RoomMember> b = await(std::move(second));

    // Carol never was in the room: the state request finds nothing, the profile names her.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rawDisplayName(), QStringLiteral("Carol"));
    EXPECT_EQ(a->membership(), Membership::leave);
    EXPECT_EQ(b->rawDisplayName(), a->rawDisplayName());
    EXPECT_EQ(requestsTo(statePath(carol)), 1);
    EXPECT_EQ(requestsTo(profilePath(carol)), 1);
    EXPECT_TRUE(testing::RoomTestAccess::memberLookupsDone(*room));
    EXPECT_EQ(room->memberOrPlaceholder(carol).rawDisplayName(), QStringLiteral("Carol"));

    // A later call looks up again; the profile now comes from the store.
    forgetInMemory(carol);
    EXPECT_TRUE(await(room->requestMember(carol)));
    EXPECT_EQ(requestsTo(statePath(carol)), 2);
    EXPECT_EQ(requestsTo(profilePath(carol)), 1);
}

TEST_F(RoomMembersTest, LoadHeroesGivesTheSummarysHeroesInOrderWithPlaceholdersForTheUnknown) {
    initAndSync();
    testing::RoomTestAccess::partial(*room) = false;
    forgetInMemory(bob);
    testing::RoomTestAccess::summary(*room).heroes = QStringList{carol, nobody, bob};
    const QList<RoomMember> heroes = await(room->loadHeroes());
    ASSERT_EQ(heroes.size(), 3);
    EXPECT_EQ(heroes[0].userId(), carol);
    EXPECT_EQ(heroes[0].rawDisplayName(), QStringLiteral("Carol"));
    // Nobody is known to the server: a placeholder from the id.
    EXPECT_EQ(heroes[1].userId(), nobody);
    EXPECT_FALSE(heroes[1].rawDisplayName().has_value());
    EXPECT_EQ(heroes[2].rawDisplayName(), QStringLiteral("Bob"));
    // Bob's name is the room's to show from now on.
    EXPECT_EQ(room->memberOrPlaceholder(bob).rawDisplayName(), QStringLiteral("Bob"));

    // Without heroes, nothing to load.
    testing::RoomTestAccess::summary(*room).heroes = QStringList();
    EXPECT_TRUE(await(room->loadHeroes()).isEmpty());
}

TEST_F(RoomMembersTest, ADirectInvitationWithoutHeroesShowsTheInviter) {
    const QString invitation = homeserver.createRoom(bob, {}, QString());
    homeserver.invite(invitation, bob, alice, true);
    initAndSync();
    const std::shared_ptr<Room> invited = client->getRoomById(invitation);
    ASSERT_TRUE(invited);
    ASSERT_EQ(invited->membership(), Membership::invite);
    ASSERT_FALSE(testing::RoomTestAccess::summary(*invited).heroes.has_value());
    const QList<RoomMember> heroes = await(invited->loadHeroes());
    ASSERT_EQ(heroes.size(), 1);
    EXPECT_EQ(heroes.first().userId(), bob);
}

TEST_F(RoomMembersTest, LookupCases) {
    // Members as a sync with all members would have left them: Bob joined, Dan left
    // without a name, Erin left keeping her name in the previous content.
    const QString dan = QStringLiteral("@dan:localhost");
    const QString erin = QStringLiteral("@erin:localhost");
    homeserver.addUser(FakeUser{dan, QStringLiteral("pw"), QStringLiteral("Dan"), {}});
    initAndSync();
    testing::RoomTestAccess::partial(*room) = false;
    const auto putMember = [&](const QString &userId, const QJsonObject &content,
                               const QJsonObject &previous = {}) {
        room->storeStateEvent(
            Event(content, memberType, QStringLiteral("$") + userId, userId,
                  QDateTime::fromMSecsSinceEpoch(1, Qt::UTC), room.get(), EventStatus::synced,
                  QJsonObject{{QStringLiteral("prev_content"), previous}}, userId));
    };
    putMember(bob, {{"membership", "join"}, {"displayname", "Bob"}});
    putMember(dan, {{"membership", "leave"}}, {{"membership", "join"}});
    putMember(erin, {{"membership", "leave"}}, {{"membership", "join"}, {"displayname", "Erin"}});
    Logger::instance().level = LogLevel::verbose;
    Logger::instance().entries.clear();

    struct Case {
        const char *name;
        QString userId;
        bool ignoreErrors;
        std::optional<QString> displayName;
        std::optional<Membership> membership;
        int serverRequests;
        int roomUpdates;
    };
    const Case cases[] = {
        {"joined member from the state", bob, false, QStringLiteral("Bob"), Membership::join, 0, 0},
        {"left without a name: the profile names him", dan, false, QStringLiteral("Dan"),
         Membership::leave, 1, 1},
        {"left with a previous name: unchanged", erin, false, QStringLiteral("Erin"),
         Membership::leave, 0, 0},
        {"unknown user, errors ignored", nobody, true, std::nullopt, std::nullopt, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = homeserver.server().requestCount();
        std::optional<RoomMember> found;
        const int updates =
            updatesDuring([&] { found = await(room->requestMember(c.userId, c.ignoreErrors)); });
        EXPECT_EQ(found.has_value(), c.membership.has_value());
        if (found) {
            EXPECT_EQ(found->rawDisplayName(), c.displayName);
            EXPECT_EQ(found->membership(), *c.membership);
        }
        EXPECT_EQ(homeserver.server().requestCount() - before, c.serverRequests);
        EXPECT_EQ(updates, c.roomUpdates);
    }
    bool notFoundLogged = false;
    for (const LogEvent &entry : Logger::instance().entries) {
        if (entry.message.startsWith(QStringLiteral("Unable to request"))) {
            EXPECT_EQ(entry.level, LogLevel::verbose) << entry.message.toStdString();
        }
        notFoundLogged |= entry.level == LogLevel::verbose &&
                          entry.message == QStringLiteral("Unable to request the profile ") +
                                               nobody +
                                               QStringLiteral(" from the server (user not found)");
    }
    EXPECT_TRUE(notFoundLogged);
    Logger::instance().level = LogLevel::info;

    // Asked without ignoring errors, the profile's refusal reaches the caller and the
    // request map is cleaned up all the same.
    EXPECT_THROW(await(room->requestMember(nobody)), MatrixException);
    EXPECT_TRUE(testing::RoomTestAccess::memberLookupsDone(*room));
}

TEST_F(RoomMembersTest, MissingMemberIsStoredButNotPutInMemory) {
    initAndSync();
    forgetInMemory(bob);
    await(client->database().roomMembersBox().deleteKey(TupleKey(roomId, bob)));
    const std::optional<RoomMember> found = await(room->requestMissingMember(bob, false));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->membership(), Membership::join);
    EXPECT_FALSE(room->stateEvent(memberType, bob));
    const std::optional<RoomMember> stored = await(client->database().getUser(bob, room.get()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->membership(), Membership::join);
}

TEST_F(RoomMembersTest, LoadMembersStoresAllAndReturnsTheFilter) {
    homeserver.invite(roomId, alice, carol);
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.encryption"),
                           {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}},
                           QString());
    initAndSync();
    const QString members = QStringLiteral("/rooms/") + roomId + QStringLiteral("/members");
    forgetInMemory(carol);
    testing::RoomTestAccess::summary(*room).joinedMemberCount = 2;
    testing::RoomTestAccess::summary(*room).invitedMemberCount = 1;
    testing::RoomTestAccess::partial(*room) = false;
    await(client->database().roomMembersBox().deleteKey(TupleKey(roomId, carol)));

    // Not complete: asks the server, keeps everyone, gives only the filter.
    const QList<RoomMember> loaded =
        await(room->loadMembers({Membership::join, Membership::leave}));
    QStringList ids;
    for (const RoomMember &member : loaded) {
        ids.append(member.userId());
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{alice, bob}));
    EXPECT_EQ(requestsTo(members), 1);
    ASSERT_TRUE(room->stateEvent(memberType, carol));
    EXPECT_TRUE(await(client->database().getUser(carol, room.get())));

    // Complete now: from memory, unless a refresh is asked for.
    EXPECT_EQ(await(room->loadMembers()).size(), 3);
    EXPECT_EQ(requestsTo(members), 1);
    EXPECT_EQ(await(room->loadMembers({Membership::invite}, false, std::nullopt, true)).size(), 1);
    EXPECT_EQ(requestsTo(members), 2);

    EXPECT_EQ(await(client->encryptedRoomParticipants()), (QSet<QString>{alice, bob, carol}));
}

TEST_F(RoomMembersTest, DisposingTheClientEndsTheLoadsAndWaitsUnderWay) {
    initAndSync();
    std::optional<Responder> held;
    homeserver.routeAuthedDeferred("GET",
                                   QStringLiteral("/_matrix/client/v3/rooms/{roomId}/members"),
                                   [&](const RecordedRequest &, const FakeSession &,
                                       Responder responder) { held = responder; });
    QCoro::Task<QList<RoomMember>> loading =
        room->loadMembers({Membership::join}, true, std::nullopt, true);
    QCoro::Task<SyncUpdate> waitingForSync = client->waitForRoomInSync(roomId);
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));

    await(client->dispose());
    // Both end, though the server never answered and no sync comes any more.
    ASSERT_TRUE(processEventsUntil([&] { return loading.isReady() && waitingForSync.isReady(); }));
    EXPECT_FALSE(held->responded());
    EXPECT_THROW(await(std::move(loading)), HttpException);
    EXPECT_THROW(await(std::move(waitingForSync)), Exception);
    const QString members = QStringLiteral("/rooms/") + roomId + QStringLiteral("/members");
    EXPECT_THROW(await(client->getMembersByRoom(roomId)), HttpException);
    EXPECT_EQ(requestsTo(members), 1) << "a disposed client sends nothing";
}

TEST_F(RoomMembersTest, StoredMembersOfOneRoomOnly) {
    const QString other = homeserver.createRoom(carol, {alice}, QStringLiteral("Other"));
    initAndSync();
    QStringList ids;
    for (const RoomMember &member : await(client->database().getRoomMembers(room.get()))) {
        ids.append(member.userId());
        EXPECT_EQ(member.room, room.get());
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{alice, bob}));
    EXPECT_EQ(await(client->database().getRoomMembers(client->getRoomById(other).get())).size(), 2);
}

TEST_F(RoomMembersTest, StoredMembersAndOneUserOfSeveralRoomsAtOnce) {
    const QString other = homeserver.createRoom(carol, {alice}, QStringLiteral("Other"));
    initAndSync();
    Room *second = client->getRoomById(other).get();
    // One list per room, in the order asked, each the room's own (as one room at a time).
    const QList<QList<RoomMember>> lists =
        await(client->database().getMembersOfRooms({second, room.get()}));
    ASSERT_EQ(lists.size(), 2);
    const auto idsOf = [](const QList<RoomMember> &members, const Room *expected) {
        QStringList ids;
        for (const RoomMember &member : members) {
            ids.append(member.userId());
            EXPECT_EQ(member.room, expected);
        }
        ids.sort();
        return ids;
    };
    EXPECT_EQ(idsOf(lists[0], second), (QStringList{alice, carol}));
    EXPECT_EQ(idsOf(lists[1], room.get()), (QStringList{alice, bob}));
    // Bob's record: in the first room, not in the other.
    const QList<std::optional<RoomMember>> bobs =
        await(client->database().getUserInRooms(bob, {room.get(), second}));
    ASSERT_EQ(bobs.size(), 2);
    ASSERT_TRUE(bobs[0].has_value());
    EXPECT_EQ(bobs[0]->userId(), bob);
    EXPECT_FALSE(bobs[1].has_value());
}

TEST_F(RoomMembersTest, StoredMembershipsOfSeveralRoomsTellWhoIsInAndHow) {
    const QString other = homeserver.createRoom(carol, {alice}, QStringLiteral("Other"));
    initAndSync();
    Room *second = client->getRoomById(other).get();
    Box<QJsonObject> &members = client->database().roomMembersBox();
    const auto record = [&](const QString &inRoom, const QString &userId,
                            const QJsonObject &content) {
        const QJsonObject json{{QStringLiteral("type"), memberType},
                               {QStringLiteral("state_key"), userId},
                               {QStringLiteral("sender"), userId},
                               {QStringLiteral("event_id"), QString(QStringLiteral("$") + userId)},
                               {QStringLiteral("content"), content}};
        await(members.put(TupleKey(inRoom, userId), json));
    };
    const auto membership = [](const QString &text) {
        return QJsonObject{{QStringLiteral("membership"), text}};
    };
    const QString dave = QStringLiteral("@dave:localhost");
    const QString erin = QStringLiteral("@erin:localhost");
    const QString frank = QStringLiteral("@frank:localhost");
    const QString gina = QStringLiteral("@gina:localhost");
    record(roomId, dave, membership(QStringLiteral("invite")));
    record(roomId, erin, membership(QStringLiteral("leave")));
    record(roomId, QStringLiteral("@kim:localhost"), membership(QStringLiteral("knock")));
    // What a member event's reader takes for a join: no membership, or one it does not know.
    record(roomId, frank, {});
    record(roomId, QStringLiteral("@hal:localhost"), membership(QStringLiteral("Joined")));
    // A room whose id begins with this one's keeps its own records.
    record(roomId + QStringLiteral("x"), gina, membership(QStringLiteral("join")));
    // A record that is no JSON is left out.
    const QList<QVariant> broken{TupleKey(roomId, QStringLiteral("@ivy:localhost")).toString(),
                                 QStringLiteral("{not json")};
    await(client->database().collection().database().execute(
        QStringLiteral("INSERT INTO %1 (k, v) VALUES (?, ?)").arg(members.name()), broken));

    const QList<QList<StoredMembership>> lists =
        await(client->database().getMembershipsOfRooms({second, room.get()}));
    ASSERT_EQ(lists.size(), 2);
    const auto sorted = [](QList<StoredMembership> list) {
        std::sort(list.begin(), list.end(),
                  [](const StoredMembership &a, const StoredMembership &b) {
                      return a.userId < b.userId;
                  });
        return list;
    };
    EXPECT_EQ(sorted(lists[0]),
              (QList<StoredMembership>{{alice, Membership::join}, {carol, Membership::join}}));
    EXPECT_EQ(sorted(lists[1]),
              (QList<StoredMembership>{{alice, Membership::join},
                                       {bob, Membership::join},
                                       {dave, Membership::invite},
                                       {erin, Membership::leave},
                                       {frank, Membership::join},
                                       {QStringLiteral("@hal:localhost"), Membership::join},
                                       {QStringLiteral("@kim:localhost"), Membership::knock}}));
    EXPECT_TRUE(await(client->database().getMembershipsOfRooms({})).isEmpty());
}

} // namespace
} // namespace zv
