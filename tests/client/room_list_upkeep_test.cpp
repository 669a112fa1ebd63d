/*
 * Checks how hand-built sync updates change a client's room list and the rooms in it. The fixture
 * stores a session in a database, lets the client load one room from a fake homeserver and then
 * stops the client's own sync loop, so the state changes through the updates a test passes in.
 * Those go through the client's sync handler and are awaited, which lets a test read the list
 * right after. One test follows rooms through invite, join and leave; the other runs a series of
 * updates on the known room, where each row builds on the state left by the rows before it.
 */
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/room_test_access.h"
#include "support/stored_session.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");

// The client's room list as sync room updates of each membership reach it.
class RoomListUpkeepTest : public ::testing::Test {
protected:
    // The order matters: the room must exist on the server before init so the client can learn of
    // it, and the session must be inserted before the database is moved into the client.
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        known = homeserver.createRoom(alice, {}, QStringLiteral("Known"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        await(database->insertClient(storedSession(homeserver, session)));
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock;
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
        await(client->init());
        // A failure here ends SetUp and skips the test body, but googletest still runs TearDown.
        ASSERT_TRUE(client->getRoomById(known));
        // The test hands the client its room updates; no round of its own interferes.
        await(client->abortSync());
        // Every room compares equal, so the list shows where each update put its room.
        client->setSortRoomsBy([](const Room &, const Room &) { return 0; });
    }

    // The client is still null if SetUp threw before building it, and TearDown runs in that case
    // too.
    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    // Wraps one room's update as rooms, then membership, then room id, the nesting of a sync
    // answer. Since the handling is awaited, the room list can be checked as soon as this returns.
    void sync(const QString &membership, const QString &roomId, const QJsonObject &update) {
        await(client->handleSync(SyncUpdate::fromJson(QJsonObject{
            {QStringLiteral("next_batch"), QString()},
            {QStringLiteral("rooms"), QJsonObject{{membership, QJsonObject{{roomId, update}}}}}})));
    }

    // The event list stays empty, so a test sees the effect of the token and the limited flag
    // alone. With nullopt the prev_batch key is left out altogether.
    static QJsonObject timeline(std::optional<QString> prevBatch, bool limited = false) {
        QJsonObject json{{QStringLiteral("events"), QJsonArray()},
                         {QStringLiteral("limited"), limited}};
        if (prevBatch) {
            json.insert(QStringLiteral("prev_batch"), *prevBatch);
        }
        return {{QStringLiteral("timeline"), json}};
    }

    // Keeps the order of the client's list, because the tests compare positions as well as
    // contents.
    QStringList roomIds() const {
        QStringList ids;
        for (const auto &room : client->rooms) {
            ids.append(room->id());
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the client goes before the homeserver it talks to
    // and the directory given to its database.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    QString known;
};

TEST_F(RoomListUpkeepTest, NewRoomsTakeTheirPlaceAndMembershipChangesMoveThem) {
    const QString invited = QStringLiteral("!invited:localhost");
    const QString joined = QStringLiteral("!joined:localhost");
    sync(QStringLiteral("invite"), invited, QJsonObject());
    sync(QStringLiteral("join"), joined, timeline(QStringLiteral("p-new")));
    // The list starts as just the known room. The invite goes in front of it and the joined room
    // behind it, giving invited, known, joined.
    EXPECT_EQ(roomIds(), (QStringList{invited, known, joined}));
    EXPECT_EQ(client->getRoomById(invited)->membership(), Membership::invite);
    EXPECT_EQ(client->getRoomById(joined)->prevBatch(), QStringLiteral("p-new"));

    // The invite accepted: paging history starts from the join.
    sync(QStringLiteral("join"), invited, timeline(QStringLiteral("p-join")));
    const auto accepted = client->getRoomById(invited);
    EXPECT_EQ(accepted->membership(), Membership::join);
    EXPECT_EQ(accepted->prevBatch(), QStringLiteral("p-join"));

    // Leaving removes a listed room; a leave for an unknown one adds nothing.
    sync(QStringLiteral("leave"), joined, timeline(QStringLiteral("p-left")));
    sync(QStringLiteral("leave"), QStringLiteral("!never:localhost"), timeline(std::nullopt));
    EXPECT_EQ(roomIds(), (QStringList{invited, known}));
}

TEST_F(RoomListUpkeepTest, JoinedUpdatesRefreshCountsSummaryAndPagingToken) {
    const auto room = client->getRoomById(known);
    // Sets a fixed starting token, so that a kept token can be told from a replaced one.
    testing::RoomTestAccess::prevBatch(*room) = QStringLiteral("p-old");
    // One update with the state expected once it has been handled; published says whether the
    // room's onUpdate must fire.
    struct Case {
        const char *name;
        QJsonObject update;
        std::optional<QString> prevBatch;
        int notifications;
        std::optional<int> joinedMembers;
        bool published;
    };
    // This timeline is not limited, so its token must not replace the p-3 set by the row before.
    QJsonObject counts = timeline(QStringLiteral("p-ignored"));
    counts.insert(QStringLiteral("unread_notifications"),
                  QJsonObject{{QStringLiteral("notification_count"), 4}});
    QJsonObject summary;
    summary.insert(QStringLiteral("summary"),
                   QJsonObject{{QStringLiteral("m.joined_member_count"), 7}});
    // The object is present but has no count, which turns the earlier 4 into 0. The summary row
    // leaves the whole object out and keeps the 4.
    QJsonObject zeroed;
    zeroed.insert(QStringLiteral("unread_notifications"), QJsonObject());
    // The rows share one room and depend on their order: the count of 4 and the token p-3 carry
    // over into the summary row, and its 7 members into the last.
    const Case cases[] = {
        {"nothing new", QJsonObject(), QStringLiteral("p-old"), 0, 1, false},
        {"an unlimited timeline keeps the token", timeline(QStringLiteral("p-2")),
         QStringLiteral("p-old"), 0, 1, true},
        {"a limited timeline resets it", timeline(QStringLiteral("p-3"), true),
         QStringLiteral("p-3"), 0, 1, true},
        {"counts come from unread_notifications", counts, QStringLiteral("p-3"), 4, 1, true},
        {"a summary is merged in", summary, QStringLiteral("p-3"), 4, 7, true},
        {"a missing count is 0", zeroed, QStringLiteral("p-3"), 0, 7, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int updates = 0;
        auto subscription =
            room->onUpdate.listen(client.get(), [&](const QString &) { ++updates; });
        sync(QStringLiteral("join"), known, c.update);
        // The wait ends at the first signal. Where none is expected it runs to its limit, hence
        // the smaller 50.
        processEventsUntil([&] { return updates > 0; }, c.published ? 1000 : 50);
        EXPECT_EQ(updates > 0, c.published);
        EXPECT_EQ(room->prevBatch(), c.prevBatch);
        EXPECT_EQ(room->notificationCount(), c.notifications);
        EXPECT_EQ(room->summary().joinedMemberCount, c.joinedMembers);
        // Compares pointers: the update must change the existing room, not put a new object in its
        // place.
        EXPECT_EQ(client->getRoomById(known), room);
    }
}

} // namespace
} // namespace zv
