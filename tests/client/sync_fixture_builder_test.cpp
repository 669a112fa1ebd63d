/*
 * Tests a builder that composes sync answers from short room and user names, along both ways an
 * answer can reach a client. The first test applies a full answer straight to the client and reads
 * every part back through the room objects. The second queues answers on the fake homeserver,
 * where the client's running sync loop picks them up, and checks that the builder can be used
 * again after a push.
 */
#include "client/client.h"
#include "room/room.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

class SyncFixtureBuilderTest : public SignedInClientFixture {};

TEST_F(SyncFixtureBuilderTest, AnAppliedAnswerFillsRoomsMembersEventsReceiptsTypingAndTags) {
    SyncFixtureBuilder sync(ownUserId());
    // The builder hands back a reference to the room's part of the answer, so the receipt added
    // further down lands in the same room.
    RoomSyncBuilder &team = sync.joined(QStringLiteral("team"));
    team.create()
        .name(QStringLiteral("Team"))
        .member(QStringLiteral("alice"))
        .member(QStringLiteral("bob"), QStringLiteral("join"), QStringLiteral("Bob"))
        .message(QStringLiteral("bob"), QStringLiteral("hello"))
        .tag(QStringLiteral("m.favourite"), 0.25)
        .tag(QStringLiteral("u.Work"))
        .unreadCounts(3, 1)
        .typing({QStringLiteral("bob")});
    // Read after the message was added, because the receipt has to name that event's id. The tags,
    // counts and typing that follow the message in the chain do not change it.
    const QString lastId = team.lastEventId();
    team.receipt(lastId, QStringLiteral("bob"));
    sync.joined(QStringLiteral("dm"))
        .member(QStringLiteral("carol"))
        .message(QStringLiteral("carol"), QStringLiteral("hi"));
    // The short names stand for @carol:localhost and !dm:localhost, as the lookups below show.
    sync.direct(QStringLiteral("carol"), QStringLiteral("dm"));
    // A full id such as @dave:elsewhere is kept as given. There is no direct() call for this room,
    // so the partner checked at the end has to come from the invite itself.
    sync.invited(QStringLiteral("party"), QStringLiteral("@dave:elsewhere"), true)
        .name(QStringLiteral("Party"));
    sync.applyTo(*client);

    auto room = client->getRoomById(QStringLiteral("!team:localhost"));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->name(), QStringLiteral("Team"));
    EXPECT_EQ(room->memberOrPlaceholder(QStringLiteral("@bob:localhost")).rawDisplayName(),
              QStringLiteral("Bob"));
    ASSERT_TRUE(room->lastEvent());
    EXPECT_EQ(room->lastEvent()->eventId, lastId);
    EXPECT_EQ(room->lastEvent()->content.value(QStringLiteral("body")).toString(),
              QStringLiteral("hello"));
    // The first argument of unreadCounts is the notification count and the second the highlight
    // count.
    EXPECT_EQ(room->notificationCount(), 3);
    EXPECT_EQ(room->highlightCount(), 1);
    // 0.25 has an exact binary form, so comparing for equality is sound after the trip through
    // JSON.
    EXPECT_EQ(room->tags().value(QStringLiteral("m.favourite")).order, 0.25);
    EXPECT_TRUE(room->tags().contains(QStringLiteral("u.Work")));
    // Receipts of other users are keyed by full user id, and Bob's must point at the message sent
    // above.
    EXPECT_EQ(room->receiptState().global.others.value(QStringLiteral("@bob:localhost")).eventId,
              lastId);
    EXPECT_EQ(room->ephemerals()
                  .value(QStringLiteral("m.typing"))
                  .content.value(QStringLiteral("user_ids"))
                  .toArray(),
              QJsonArray{QStringLiteral("@bob:localhost")});

    auto dm = client->getRoomById(QStringLiteral("!dm:localhost"));
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->directChatPartnerId(), QStringLiteral("@carol:localhost"));

    auto invite = client->getRoomById(QStringLiteral("!party:localhost"));
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->membership(), Membership::invite);
    EXPECT_EQ(invite->name(), QStringLiteral("Party"));
    EXPECT_EQ(invite->directChatPartnerId(), QStringLiteral("@dave:elsewhere"));
}

TEST_F(SyncFixtureBuilderTest, APushedAnswerReachesTheRunningSyncLoop) {
    SyncFixtureBuilder sync(ownUserId());
    sync.joined(QStringLiteral("later"))
        .name(QStringLiteral("Later"))
        .message(QStringLiteral("bob"), QStringLiteral("first"));
    sync.pushTo(homeserver);
    ASSERT_TRUE(processEventsUntil(
        [&] { return client->getRoomById(QStringLiteral("!later:localhost")) != nullptr; }));

    // The next answer starts empty and continues the event ids and the time.
    sync.joined(QStringLiteral("later")).message(QStringLiteral("bob"), QStringLiteral("second"));
    // Reading the JSON leaves the pending content in place, so the push below still delivers the
    // second message. Pushing is what empties the builder.
    const QJsonObject next = sync.toJson();
    EXPECT_EQ(next.value(QStringLiteral("rooms"))
                  .toObject()
                  .value(QStringLiteral("join"))
                  .toObject()
                  .size(),
              1);
    sync.pushTo(homeserver);
    // The room has existed since the first push, so the wait has to look at the newest message's
    // text to know the second answer arrived.
    ASSERT_TRUE(processEventsUntil([&] {
        auto room = client->getRoomById(QStringLiteral("!later:localhost"));
        return room && room->lastEvent() &&
               room->lastEvent()->content.value(QStringLiteral("body")).toString() ==
                   QStringLiteral("second");
    }));
    auto room = client->getRoomById(QStringLiteral("!later:localhost"));
    // The second answer carried no name, so this one must have survived from the first.
    EXPECT_EQ(room->name(), QStringLiteral("Later"));
}

} // namespace
} // namespace zv::testing
