#include "api/matrix_exception.h"
#include "room/room.h"
#include "signed_in_room_fixture.h"
#include "store/tuple_key.h"
#include "support/event_json.h"
#include "support/room_test_access.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString markedUnread = QStringLiteral("m.marked_unread");

class RoomStateOperationsTest : public SignedInRoomFixture {
protected:
    QString markedUnreadPath() const {
        return QStringLiteral("/user/") + alice + QStringLiteral("/rooms/") + roomId +
               QStringLiteral("/account_data/m.marked_unread");
    }

    std::optional<bool> storedUnread() {
        const std::optional<QJsonObject> stored =
            await(client->database().roomAccountDataBox().get(TupleKey(roomId, markedUnread)));
        if (!stored) {
            return std::nullopt;
        }
        return stored->value(QStringLiteral("content"))
            .toObject()
            .value(QStringLiteral("unread"))
            .toBool();
    }
};

TEST_F(RoomStateOperationsTest, MarkedUnreadChangesAtOnceAndOnTheServer) {
    initAndSync();
    await(room->setMarkedUnread(true));
    EXPECT_TRUE(room->isMarkedUnread());
    EXPECT_EQ(storedUnread(), true);
    const QList<RecordedRequest> puts =
        homeserver.server().requests(QStringLiteral("/_matrix/client/v3") + markedUnreadPath());
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().method, "PUT");
    EXPECT_EQ(puts.first().json(), (QJsonObject{{QStringLiteral("unread"), true}}));

    // Already unread: nothing, not even a request.
    await(room->setMarkedUnread(true));
    EXPECT_EQ(requestsTo(markedUnreadPath()), 1);
}

TEST_F(RoomStateOperationsTest, RefusedMarkedUnreadIsUndoneAndReported) {
    initAndSync();
    homeserver.server().route("PUT", QStringLiteral("/_matrix/client/v3") + markedUnreadPath(),
                              [](const RecordedRequest &) {
                                  return ScriptedResponse::matrixError(403, "M_FORBIDDEN",
                                                                       "Not allowed");
                              });
    EXPECT_THROW(await(room->setMarkedUnread(true)), MatrixException);
    EXPECT_EQ(requestsTo(markedUnreadPath()), 1);
    EXPECT_FALSE(room->isMarkedUnread());
    EXPECT_EQ(storedUnread(), false);
}

TEST_F(RoomStateOperationsTest, MarkedUnreadNeedsAJoinedRoom) {
    initAndSync();
    testing::RoomTestAccess::membership(*room) = Membership::invite;
    try {
        await(room->setMarkedUnread(true));
        ADD_FAILURE() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Can not markUnread on a room with membership Membership.invite");
    }
    EXPECT_FALSE(room->isMarkedUnread());
    EXPECT_EQ(requestsTo(markedUnreadPath()), 0);
}

TEST_F(RoomStateOperationsTest, ReadMarkersMoveThePublicReceiptUnlessAskedNotTo) {
    initAndSync();
    const QString path =
        QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/read_markers");
    homeserver.routeAuthed("POST", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/read_markers"),
                           [](const RecordedRequest &, const FakeSession &) {
                               return ScriptedResponse::json(QJsonObject());
                           });
    struct Case {
        const char *name;
        std::optional<bool> publicReceipt;
        QJsonObject expected;
    };
    const QJsonObject both{
        {"m.fully_read", "$full"}, {"m.read", "$read"}, {"m.read.private", "$read"}};
    const Case cases[] = {
        {"default", std::nullopt, both},
        {"public", true, both},
        {"private only", false, {{"m.fully_read", "$full"}, {"m.read.private", "$read"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.server().clearRequests();
        await(
            room->setReadMarker(QStringLiteral("$full"), QStringLiteral("$read"), c.publicReceipt));
        const QList<RecordedRequest> posts = homeserver.server().requests(path);
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts.first().json(), c.expected);
    }
}

TEST_F(RoomStateOperationsTest, SingleEventsFromTheStoreElseTheServer) {
    const QString stored = homeserver.sendTextMessage(roomId, bob, QStringLiteral("stored"));
    const QString serverOnly = homeserver.sendTextMessage(roomId, bob, QStringLiteral("server"));
    initAndSync();
    await(client->database().eventsBox().deleteKey(TupleKey(roomId, serverOnly)));
    const QString eventPath = QStringLiteral("/rooms/") + roomId + QStringLiteral("/event/");

    const std::optional<Event> fromStore = await(room->getEventById(stored));
    ASSERT_TRUE(fromStore);
    EXPECT_EQ(fromStore->content.value(QStringLiteral("body")).toString(), "stored");
    EXPECT_EQ(requestsTo(eventPath), 0);

    const std::optional<Event> fetched = await(room->getEventById(serverOnly));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->content.value(QStringLiteral("body")).toString(), "server");
    EXPECT_EQ(fetched->room, room.get());
    EXPECT_EQ(requestsTo(eventPath), 1);
    EXPECT_FALSE(await(client->database().getEventById(serverOnly, room.get())));

    EXPECT_FALSE(await(room->getEventById(QStringLiteral("$unknown"))));
    EXPECT_EQ(requestsTo(eventPath), 2);
}

TEST_F(RoomStateOperationsTest, RefreshedLastEvent) {
    initAndSync();
    QJsonArray chunk;
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/messages"),
        [&chunk](const RecordedRequest &, const FakeSession &) {
            return ScriptedResponse::json(QJsonObject{{"chunk", chunk}, {"start", "t1"}});
        });
    const QJsonObject message = testing::messageJson("$newest", bob, 5000, "hi");
    const Event placeholder(QJsonObject{{"body", "Refreshing last event..."}},
                            QStringLiteral("com.tamrisk.refreshing_last_event"),
                            QStringLiteral("$placeholder"), alice,
                            QDateTime::fromMSecsSinceEpoch(1, Qt::UTC), room.get());

    chunk = QJsonArray{message};
    const std::optional<Event> found = await(room->refreshLastEvent());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->eventId, "$newest");
    ASSERT_TRUE(room->lastEvent());
    EXPECT_EQ(room->lastEvent()->eventId, "$newest");
    const RecordedRequest request = homeserver.server().lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("dir")), "b");
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), "1");
    EXPECT_TRUE(QJsonDocument::fromJson(request.queryValue(QStringLiteral("filter")).toUtf8())
                    .object()
                    .contains(QStringLiteral("types")));

    // Nothing found: a real last event stays, the placeholder goes.
    chunk = QJsonArray();
    EXPECT_FALSE(await(room->refreshLastEvent()));
    ASSERT_TRUE(room->lastEvent());
    EXPECT_EQ(room->lastEvent()->eventId, "$newest");
    room->setLastEvent(placeholder);
    EXPECT_FALSE(await(room->refreshLastEvent()));
    EXPECT_FALSE(room->lastEvent());
}

TEST_F(RoomStateOperationsTest, RemainingStatesAreReadOnce) {
    // Not one of the types loaded with every room.
    const QString type = QStringLiteral("com.example.note");
    homeserver.appendEvent(roomId, alice, type, {{QStringLiteral("text"), QStringLiteral("hi")}},
                           QString());
    initAndSync();
    // Sync keeps it in the store only while the room is partial.
    testing::RoomTestAccess::states(*room).remove(type);
    testing::RoomTestAccess::partial(*room) = true;
    await(room->loadRemainingStates());
    EXPECT_TRUE(room->stateEvent(type));
    EXPECT_FALSE(room->partial());

    testing::RoomTestAccess::states(*room).remove(type);
    await(room->loadRemainingStates());
    EXPECT_FALSE(room->stateEvent(type));
}

TEST_F(RoomStateOperationsTest, WaitingForAnInviteIgnoresAJoin) {
    initAndSync();
    const auto update = [&](const char *section) {
        return SyncUpdate::fromJson(
            QJsonObject{{"next_batch", "x"},
                        {"rooms", QJsonObject{{section, QJsonObject{{roomId, QJsonObject()}}}}}});
    };
    std::optional<SyncUpdate> got;
    auto wait = [&]() -> QCoro::Task<void> {
        got = co_await client->waitForRoomInSync(roomId, false, true, false);
    };
    QCoro::Task<void> waiting = wait();
    client->onSync.add(update("join"));
    client->onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, {}, {}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(got);

    client->onSync.add(update("invite"));
    client->onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, {}, {}});
    ASSERT_TRUE(processEventsUntil([&] { return got.has_value(); }));
    await(std::move(waiting));
    ASSERT_TRUE(got->rooms && got->rooms->invite);
    EXPECT_TRUE(got->rooms->invite->contains(roomId));
}

} // namespace
} // namespace zv
