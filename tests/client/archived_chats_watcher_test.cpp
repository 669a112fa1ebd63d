#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "client/archived_chats_watcher.h"
#include "support/signed_in_client_fixture.h"

namespace zv::testing {
namespace {

// A group with Bob, archived by Alice; Bob's later events decide whether it comes back.
class ArchivedChatsWatcherTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        roomId = homeserver.createRoom(bob, {alice}, QStringLiteral("Lunch"));
        firstId = homeserver.sendTextMessage(roomId, bob, QStringLiteral("first"), firstTs);
        ASSERT_TRUE(eventually([&] {
            room = client->getRoomById(roomId);
            return room && room->lastEvent() && room->lastEvent()->eventId == firstId;
        }));
    }

    // The client has processed everything the server handed it, and polls again.
    bool caughtUp() {
        return eventually([&] {
            const QList<FakeHomeserver::HandedOutSync> handed = homeserver.handedOutSyncs(alice);
            return !handed.isEmpty() && homeserver.heldSyncCount(alice) >= 1 &&
                   client->prevBatch() ==
                       handed.last().answer.value(QStringLiteral("next_batch")).toString();
        });
    }

    // Runs the task to its end while the test's clock moves, as the client's sync rounds
    // wait on it; rethrows its failure.
    void finish(QCoro::Task<void> task) {
        bool done = false;
        std::exception_ptr failure;
        QCoro::Task<void> run = [](QCoro::Task<void> inner, bool &ended,
                                   std::exception_ptr &error) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                error = std::current_exception();
            }
            ended = true;
        }(std::move(task), done, failure);
        EXPECT_TRUE(eventually([&] { return done; }));
        await(std::move(run));
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    std::shared_ptr<Room> openSaved(ArchivedChatsWatcher &watcher) {
        std::shared_ptr<Room> room;
        finish([](ArchivedChatsWatcher &on, std::shared_ptr<Room> &out) -> QCoro::Task<void> {
            out = co_await on.openOrCreateSavedMessages(QStringLiteral("Saved Messages"));
        }(watcher, room));
        return room;
    }

    int tagRemovals() const {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            count += request.method == "DELETE" &&
                     request.decodedPath.endsWith(QStringLiteral("/tags/") + roomTag::archived);
        }
        return count;
    }

    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    const qint64 firstTs = 1'700'000'000'000;
    QString roomId;
    QString firstId;
    std::shared_ptr<Room> room;
};

TEST_F(ArchivedChatsWatcherTest, OnlyANewRealMessageFromSomebodyElseBringsTheChatBack) {
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    EXPECT_EQ(&ArchivedChatsWatcher::forClient(*client), &watcher);
    await(watcher.archive(room));
    EXPECT_EQ(homeserver.roomTags(alice, roomId).value(roomTag::archived).toObject(),
              (QJsonObject{{QStringLiteral("last_event_id"), firstId},
                           {QStringLiteral("last_event_ts"), firstTs}}));
    EXPECT_TRUE(room->tags().contains(roomTag::archived));

    // A reaction, an edit, a state change, the user's own message and a late message from
    // before the archive leave it archived.
    homeserver.appendEvent(
        roomId, bob, QStringLiteral("m.reaction"),
        {{QStringLiteral("m.relates_to"),
          QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                      {QStringLiteral("event_id"), firstId},
                      {QStringLiteral("key"), QStringLiteral("👍")}}}});
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                           {{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                            {QStringLiteral("body"), QStringLiteral("* first!")},
                            {QStringLiteral("m.relates_to"),
                             QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                                         {QStringLiteral("event_id"), firstId}}}});
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.topic"),
                           {{QStringLiteral("topic"), QStringLiteral("Fridays")}}, QString());
    homeserver.sendTextMessage(roomId, alice, QStringLiteral("mine"));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("late"), firstTs - 1000);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(room->tags().contains(roomTag::archived));
    EXPECT_EQ(tagRemovals(), 0);

    // A sticker from Bob does.
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.sticker"),
                           {{QStringLiteral("body"), QStringLiteral("cat")},
                            {QStringLiteral("url"), QStringLiteral("mxc://localhost/cat")}});
    EXPECT_TRUE(eventually([&] { return !room->tags().contains(roomTag::archived); }));
    EXPECT_FALSE(homeserver.roomTags(alice, roomId).contains(roomTag::archived));
    EXPECT_EQ(tagRemovals(), 1);
}

TEST_F(ArchivedChatsWatcherTest, AMutedChatStaysArchivedAndTwoQuickMessagesUnarchiveItOnce) {
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    await(watcher.archive(room));

    // Muted, nothing brings it back.
    finish(room->setPushRuleState(PushRuleState::dontNotify));
    ASSERT_TRUE(eventually([&] { return room->pushRuleState() == PushRuleState::dontNotify; }));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("while muted"));
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(room->tags().contains(roomTag::archived));
    EXPECT_EQ(tagRemovals(), 0);
    finish(room->setPushRuleState(PushRuleState::notify));
    ASSERT_TRUE(eventually([&] { return room->pushRuleState() == PushRuleState::notify; }));

    // An encrypted message starts the one removal; a second message in the next sync, while
    // the removal is still on its way, starts none.
    std::optional<Responder> held;
    homeserver.server().routeDeferred(
        "DELETE", QStringLiteral("/_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/{tag}"),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.encrypted"),
                           {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                            {QStringLiteral("ciphertext"), QStringLiteral("AwgAEnAC")},
                            {QStringLiteral("session_id"), QStringLiteral("unknown-session")},
                            {QStringLiteral("device_id"), QStringLiteral("BOBDEVICE")},
                            {QStringLiteral("sender_key"), QStringLiteral("c2VuZGVya2V5")}});
    ASSERT_TRUE(eventually([&] { return held && held->connected(); }));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("are you there?"));
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(tagRemovals(), 1);
    held->respond(ScriptedResponse::json(QJsonObject()));
    EXPECT_TRUE(eventually([&] { return !room->tags().contains(roomTag::archived); }));
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(tagRemovals(), 1);
}

TEST_F(ArchivedChatsWatcherTest, ATagFromAnotherDeviceNamingTheNewestMessageKeepsTheChatArchived) {
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    // Archived on another device after the newest message arrived: the tag names that
    // message, so the tag's arrival alone does not bring the chat back.
    await(client->setRoomTag(
        alice, roomId, roomTag::archived,
        {{QStringLiteral("last_event_id"), firstId}, {QStringLiteral("last_event_ts"), firstTs}}));
    ASSERT_TRUE(eventually([&] { return room->tags().contains(roomTag::archived); }));
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(room->tags().contains(roomTag::archived));
    EXPECT_EQ(tagRemovals(), 0);
    EXPECT_FALSE(watcher.shouldUnarchive(*room, *room->lastEvent()));

    // Unarchiving from the menu removes the tag on the server and at once in the room.
    await(watcher.removeArchiveTag(room));
    EXPECT_FALSE(room->tags().contains(roomTag::archived));
    EXPECT_FALSE(homeserver.roomTags(alice, roomId).contains(roomTag::archived));
}

TEST_F(ArchivedChatsWatcherTest, AColleaguesInvitationIsJoinedOnceHoweverOftenItIsAskedFor) {
    const QString invited = homeserver.createRoom(bob, {}, QStringLiteral("Project"));
    homeserver.invite(invited, bob, alice);
    std::shared_ptr<Room> invite;
    ASSERT_TRUE(eventually([&] {
        invite = client->getRoomById(invited);
        return invite && invite->membership() == Membership::invite;
    }));
    // The start-up scan starts the join; the page's tap and another scan share it.
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    EXPECT_TRUE(watcher.isJoining(invited));
    watcher.joinColleagueInvites();
    await(watcher.joinInvite(invite));
    EXPECT_EQ(invite->membership(), Membership::join);
    EXPECT_FALSE(watcher.isJoining(invited));
    int joins = 0;
    for (const RecordedRequest &request : homeserver.server().requests()) {
        joins += request.decodedPath.endsWith(QStringLiteral("/rooms/") + invited +
                                              QStringLiteral("/join"));
    }
    EXPECT_EQ(joins, 1);
}

TEST_F(ArchivedChatsWatcherTest, AColleaguesInvitationThatCouldNotBeJoinedWaitsAMinuteAndIsListed) {
    const QString invited = homeserver.createRoom(bob, {}, QStringLiteral("Project"));
    const auto joinsOf = [&] {
        int joins = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            joins += request.decodedPath.endsWith(QStringLiteral("/rooms/") + invited +
                                                  QStringLiteral("/join"));
        }
        return joins;
    };
    homeserver.setJoinRefusal(QStringLiteral("M_FORBIDDEN"));
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    homeserver.invite(invited, bob, alice);
    ASSERT_TRUE(processEventsUntil([&] { return watcher.joinFailed(invited); }));
    ASSERT_EQ(joinsOf(), 1);
    std::shared_ptr<Room> invite = client->getRoomById(invited);
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->membership(), Membership::invite);

    // Further syncs within the minute leave it alone.
    const QString before = client->prevBatch().value_or(QString());
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("ping"));
    ASSERT_TRUE(
        processEventsUntil([&] { return client->prevBatch().value_or(QString()) != before; }));
    watcher.joinColleagueInvites();
    EXPECT_EQ(joinsOf(), 1);
    EXPECT_TRUE(watcher.joinFailed(invited));

    // A sync a minute later tries once more.
    homeserver.setJoinRefusal(QString());
    clock->advance(ArchivedChatsWatcher::joinRetryPause + std::chrono::seconds(1));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("pong"));
    EXPECT_TRUE(eventually(
        [&] { return invite->membership() == Membership::join && !watcher.isJoining(invited); }));
    EXPECT_EQ(joinsOf(), 2);
    EXPECT_FALSE(watcher.joinFailed(invited));
}

TEST_F(ArchivedChatsWatcherTest, TwoOpeningsOfSavedMessagesAtOnceMakeOneTaggedRoom) {
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    // An older Saved Messages room the user left is not it.
    const QString left = homeserver.createRoom(alice, {}, QStringLiteral("Old notes"));
    await(client->setRoomTag(alice, left, roomTag::savedMessages, {}));
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> old = client->getRoomById(left);
        return old && old->tags().contains(roomTag::savedMessages);
    }));
    finish(client->getRoomById(left)->leave());
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> old = client->getRoomById(left);
        return !old || old->membership() == Membership::leave;
    }));
    EXPECT_EQ(watcher.findSavedMessagesRoom(), nullptr);

    std::shared_ptr<Room> a;
    std::shared_ptr<Room> b;
    const auto open = [&watcher](std::shared_ptr<Room> &out) -> QCoro::Task<void> {
        out = co_await watcher.openOrCreateSavedMessages(QStringLiteral("Saved Messages"));
    };
    QCoro::Task<void> first = open(a);
    QCoro::Task<void> second = open(b);
    finish(std::move(first));
    finish(std::move(second));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_NE(a->id(), left);
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/createRoom")).size(),
              1);
    EXPECT_TRUE(homeserver.roomTags(alice, a->id()).contains(roomTag::savedMessages));
    EXPECT_EQ(watcher.findSavedMessagesRoom(), a);
    // Found at once the next time.
    EXPECT_EQ(openSaved(watcher), a);
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/createRoom")).size(),
              1);
}

TEST_F(ArchivedChatsWatcherTest, ARefusedTagOfANewSavedMessagesRoomIsPutOnThatRoomNextTime) {
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    const QString tagPath =
        QStringLiteral("/_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/") +
        roomTag::savedMessages;
    homeserver.server().enqueue("PUT", tagPath,
                                ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                                              QStringLiteral("Not now")));
    EXPECT_THROW(openSaved(watcher), MatrixException);
    EXPECT_EQ(watcher.findSavedMessagesRoom(), nullptr);

    const std::shared_ptr<Room> room = openSaved(watcher);
    ASSERT_TRUE(room);
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/createRoom")).size(),
              1);
    EXPECT_TRUE(homeserver.roomTags(alice, room->id()).contains(roomTag::savedMessages));
}

} // namespace
} // namespace zv::testing
