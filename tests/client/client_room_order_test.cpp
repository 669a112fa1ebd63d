/*
 * Checks the order in which a client keeps its rooms: the default order, custom comparators and
 * the handling of clock reads during a sort. No server is involved; rooms are built from short
 * specs and put straight into the client's list in the order given. A test then sorts, through
 * sortRooms or by setting a comparator, and compares the room ids as one string. The clock is
 * passed in when the client is made, because invitations without a preview event are ordered by
 * the current time.
 */
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Has to match the time FakeClock shows: one case below expects an invitation that counts as "now"
// to land between startMs + 1 and startMs - 1.
const qint64 startMs = 1'700'000'000'000;

// A clock that moves by a millisecond every time it is read; backwards, as after
// the system time was set back, so that a sort relying on it reorders.
class TickingClock : public Clock {
public:
    // The first read gives startMs, the second startMs - 1, and so on. The counter is mutable
    // because now() is const in the interface.
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(ms_--, Qt::UTC); }
    // Finishes at once and leaves the time as it is; only reading the clock moves it.
    QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_return; }

private:
    mutable qint64 ms_ = startMs;
};

// One string makes a failed comparison show both orders in full. It works as long as no id
// contains a space.
std::string joined(const QStringList &ids) {
    return ids.join(QLatin1Char(' ')).toStdString();
}

struct RoomSpec {
    // Only the id is required, so {"only"} describes a joined room without tags and without a
    // preview event.
    RoomSpec(QString id, Membership membership = Membership::join, QStringList tags = {},
             std::optional<qint64> lastEventMs = std::nullopt)
        : id(std::move(id))
        , membership(membership)
        , tags(std::move(tags))
        , lastEventMs(lastEventMs) {}

    QString id;
    Membership membership;
    QStringList tags;
    // Origin time of the preview event; none: no preview event.
    std::optional<qint64> lastEventMs;
};

class ClientRoomOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        makeClient(std::make_shared<testing::FakeClock>());
    }

    void TearDown() override {
        // A test may replace the client, so the pointer can be null here if it stopped between
        // dropping the old one and making the new one.
        if (client) {
            await(client->dispose());
        }
    }

    // Opens the database of the same name each time. A test that wants another clock therefore
    // disposes of the old client and releases it first.
    void makeClient(std::shared_ptr<Clock> clock) {
        ClientOptions options;
        // Never used: nothing here talks to a server.
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = std::move(clock);
        client = std::make_unique<Client>(
            QStringLiteral("alice"),
            await(openClientDatabase(QStringLiteral("alice"), environment)), options);
    }

    std::shared_ptr<Room> makeRoom(const RoomSpec &spec) {
        std::optional<Event> lastEvent;
        // Without a time the room gets no preview event at all, which is a case of its own in the
        // default order and not the same as time 0.
        if (spec.lastEventMs) {
            lastEvent = Event(QJsonObject{{QStringLiteral("body"), QStringLiteral("hi")}},
                              QStringLiteral("m.room.message"), QStringLiteral("$") + spec.id,
                              QStringLiteral("@bob:localhost"),
                              QDateTime::fromMSecsSinceEpoch(*spec.lastEventMs, Qt::UTC), nullptr);
        }
        auto room = std::make_shared<Room>(client.get(), spec.id, spec.membership, 0, 0,
                                           std::nullopt, RoomSummary(), lastEvent);
        if (!spec.tags.isEmpty()) {
            QJsonObject tags;
            for (const QString &tag : spec.tags) {
                tags.insert(tag, QJsonObject());
            }
            // Tags reach the room as m.tag account data, in which each tag is a key with an empty
            // object as its value.
            room->applyRoomAccountData(
                BasicEvent(QStringLiteral("m.tag"), QJsonObject{{QStringLiteral("tags"), tags}}));
        }
        return room;
    }

    // Fills the list without sorting it, so the order of the specs is the order the sort starts
    // from. The cases with equal times depend on that.
    void setRooms(const QList<RoomSpec> &specs) {
        client->rooms.clear();
        for (const RoomSpec &spec : specs) {
            client->rooms.append(makeRoom(spec));
        }
    }

    QStringList roomIds() const {
        QStringList ids;
        for (const auto &room : client->rooms) {
            ids.append(room->id());
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the client goes first and the directory holding
    // its database files last.
    QTemporaryDir dir;
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
};

const QString fav = QStringLiteral("m.favourite");
const QString low = QStringLiteral("m.lowpriority");

// The group decides first: invitations, favourites, other rooms, low priority. Time counts only
// within a group, newest first, so a favourite that is 1000 ms older still comes before a plain
// room.
TEST_F(ClientRoomOrderTest, DefaultOrderPutsInvitesFavouritesOthersLowPriority) {
    const Membership invite = Membership::invite;
    const Membership join = Membership::join;
    struct Case {
        const char *name;
        QList<RoomSpec> rooms;
        QStringList expected;
    };
    // A room tagged both favourite and low priority counts as a favourite. A left room belongs to
    // the plain group, so "left" at startMs - 5 comes before "plain" at startMs - 1000, and both
    // before "low", although that is the newest. With times 200, 200, 300, 200 the order is c, a,
    // b, d: c is newest and the equal ones keep their places. A joined room with no time at all
    // follows even one with time 1.
    const QList<Case> cases = {
        {"invites first, ordered by time",
         {{"fav", join, {fav}, startMs - 1},
          {"old", invite, {}, startMs - 900},
          {"new", invite, {}, startMs - 300}},
         {"new", "old", "fav"}},
        {"invite without preview counts as now",
         {{"past", invite, {}, startMs - 1},
          {"bare", invite, {}, {}},
          {"future", invite, {}, startMs + 1}},
         {"future", "bare", "past"}},
        {"favourite before newer plain room",
         {{"plain", join, {}, startMs}, {"fav", join, {fav}, startMs - 1000}},
         {"fav", "plain"}},
        {"favourite low priority before plain room",
         {{"plain", join, {}, startMs}, {"favlow", join, {fav, low}, startMs - 1000}},
         {"favlow", "plain"}},
        {"low priority after older plain room",
         {{"low", join, {low}, startMs},
          {"plain", join, {}, startMs - 1000},
          {"left", Membership::leave, {}, startMs - 5}},
         {"left", "plain", "low"}},
        {"newest first within a group",
         {{"a", join, {}, 100},
          {"b", join, {}, 300},
          {"c", join, {}, 200},
          {"d", join, {low}, 50},
          {"e", join, {low}, 60}},
         {"b", "c", "a", "e", "d"}},
        {"equal times keep their order",
         {{"a", join, {}, 200}, {"b", join, {}, 200}, {"c", join, {}, 300}, {"d", join, {}, 200}},
         {"c", "a", "b", "d"}},
        {"room without preview or create event last",
         {{"none", join, {}, {}}, {"a", join, {}, 1}},
         {"a", "none"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setRooms(c.rooms);
        client->sortRooms();
        EXPECT_EQ(joined(roomIds()), joined(c.expected));
    }
}

TEST_F(ClientRoomOrderTest, InvitesWithoutPreviewKeepOrderWhileTheClockMoves) {
    // A clock read in every comparison would let the same two invites compare
    // differently from one comparison to the next.
    await(client->dispose());
    // The old client has to be gone before makeClient opens the same database again.
    client.reset();
    makeClient(std::make_shared<TickingClock>());
    // The joined room starts at the front and is newer than any time the clock can give, so it can
    // only end up last because invitations come first.
    QList<RoomSpec> specs{{"joined", Membership::join, {}, startMs + 1'000'000}};
    QStringList expected;
    // All of these count as "now" and therefore tie, so the sort must leave them from invite0 to
    // invite39.
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("invite%1").arg(i);
        specs.append({id, Membership::invite, {}, {}});
        expected.append(id);
    }
    expected.append("joined");
    setRooms(specs);
    client->sortRooms();
    EXPECT_EQ(joined(roomIds()), joined(expected));

    Room &first = *client->rooms.at(0);
    Room &second = *client->rooms.at(1);
    // Compared outside a sort, two such invitations must be equal in both directions. If the clock
    // were read once per room, one would get startMs - n and the other startMs - n - 1, and the
    // result would not be 0.
    EXPECT_EQ(defaultRoomOrder(first, second), 0);
    EXPECT_EQ(defaultRoomOrder(second, first), 0);
}

TEST_F(ClientRoomOrderTest, SettingComparatorSortsAtOnceAndEmptyOneRestoresDefault) {
    setRooms({{"b", Membership::join, {}, 300},
              {"a", Membership::join, {}, 100},
              {"c", Membership::join, {}, 200}});
    // No sortRooms call follows: setting the comparator has to sort the list by itself.
    client->setSortRoomsBy([](const Room &a, const Room &b) { return a.id().compare(b.id()); });
    EXPECT_EQ(joined(roomIds()), joined({"a", "b", "c"}));

    // A sort that the comparator itself starts does nothing.
    int calls = 0;
    // The inner sortRooms runs while the list is being sorted. If it were not ignored, it would
    // call the comparator again, which would sort again, without end.
    client->setSortRoomsBy([&](const Room &a, const Room &b) {
        ++calls;
        client->sortRooms();
        return b.id().compare(a.id());
    });
    // Shows that the comparator really ran, and with it the nested sortRooms call.
    EXPECT_GT(calls, 0);
    EXPECT_EQ(joined(roomIds()), joined({"c", "b", "a"}));

    // An empty function stands for the default order. All three rooms are plain, so the times
    // decide: 300, 200, 100 gives b, c, a.
    client->setSortRoomsBy({});
    EXPECT_EQ(joined(roomIds()), joined({"b", "c", "a"}));
}

TEST_F(ClientRoomOrderTest, SingleRoomIsLeftAloneWithoutComparing) {
    int calls = 0;
    const auto counting = [&](const Room &, const Room &) {
        ++calls;
        return 0;
    };
    // Covers the empty list and a list of one. The counter is not reset in between, so it must
    // stay 0 through both rounds, when the comparator is set as well as when sortRooms is called.
    for (const QList<RoomSpec> &specs : {QList<RoomSpec>{}, QList<RoomSpec>{{"only"}}}) {
        SCOPED_TRACE(specs.size());
        setRooms(specs);
        client->setSortRoomsBy(counting);
        client->sortRooms();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(roomIds().size(), specs.size());
    }
}

} // namespace
} // namespace zv
