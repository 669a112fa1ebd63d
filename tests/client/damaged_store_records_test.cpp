/*
 * Checks that one unreadable row in the client's database costs no more than what that row held.
 * Each case names a table, a key and a broken value. The test stops the running client, writes the
 * value with plain SQL, starts a client on the same store and looks at the rooms, at further syncs
 * and at the logged warning. Room and event ids exist only once the fake homeserver has made them,
 * so SetUp keeps them in an Account that the key and check functions of a case receive.
 */
#include "api/logger.h"
#include "room/room.h"
#include "room/timeline.h"
#include "store/tuple_key.h"
#include "support/signed_in_client_fixture.h"

#include <QRegularExpression>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString bob = QStringLiteral("@bob:localhost");

// The account before the damage: two rooms, each with messages from Bob.
struct Account {
    QString plans;
    QString other;
    QString firstInPlans;
    QString secondInPlans;
};

struct DamageCase {
    const char *name;
    // Put into the SQL text by substitution, since a table name cannot be a bound parameter.
    QString table;
    // The key of the damaged row, from the account's ids.
    std::function<QString(const Account &)> key;
    // A variant because most cases store text while one stores a blob.
    QVariant value;
    // Whether the damaged room is in the room list before a sync mentions it again.
    bool plansLoads = true;
    // What of the damaged room survives, checked after the restart.
    std::function<void(const Account &, Room &)> check = {};
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const DamageCase &c, std::ostream *out) {
    *out << c.name;
}

QStringList bodiesOf(const QList<Event> &events) {
    QStringList bodies;
    for (const Event &event : events) {
        // An event without a body adds an empty string, so the list keeps one entry per event and
        // the same order.
        bodies.append(event.content.value(QStringLiteral("body")).toString());
    }
    return bodies;
}

// A store written by the app, then one record in it damaged: the rest of the account loads,
// the record is skipped with a warning naming it, and the account keeps syncing.
class DamagedStoreRecordsTest : public testing::SignedInClientFixture,
                                public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        account.plans = homeserver.createRoom(alice(), {bob}, QStringLiteral("Plans"));
        account.other = homeserver.createRoom(alice(), {bob}, QStringLiteral("Other"));
        // Gives the room a topic, the state event that the case for state loaded with the timeline
        // damages.
        homeserver.appendEvent(account.plans, alice(), QStringLiteral("m.room.topic"),
                               {{QStringLiteral("topic"), QStringLiteral("What next")}}, QString());
        account.firstInPlans =
            homeserver.sendTextMessage(account.plans, bob, QStringLiteral("first in plans"));
        account.secondInPlans =
            homeserver.sendTextMessage(account.plans, bob, QStringLiteral("second in plans"));
        homeserver.sendTextMessage(account.other, bob, QStringLiteral("hello other"));
        // Runs after the homeserver is filled, so the client finds both rooms with their messages.
        // The test expects the Plans room to be known as soon as it starts.
        SignedInClientFixture::SetUp();
    }

    QString alice() const { return ownUserId(); }

    // Gives an empty string for an unknown room or one without a last event, so it can be polled
    // before the room has come back.
    QString lastBody(const QString &roomId) const {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent()
                   ? room->lastEvent()->content.value(QStringLiteral("body")).toString()
                   : QString();
    }

    std::optional<QString> storedPrevBatch() {
        return await(client->database().clientBox().get(QStringLiteral("prev_batch")));
    }

    Account account;
};

TEST_P(DamagedStoreRecordsTest, TheRecordIsSkippedAndTheAccountLoadsAndSyncs) {
    const DamageCase &c = GetParam();
    // Shows that the room was loaded before the damage, so that its absence later can only come
    // from the damaged row.
    ASSERT_TRUE(client->getRoomById(account.plans));
    // The client is shut down and destroyed before the store is opened a second time, so it cannot
    // write over the damage.
    await(client->dispose());
    client.reset();

    const QString key = c.key(account);
    {
        auto database = openDatabase();
        // Replaces the row if the key exists and adds it if the account has no such row, so a case
        // does not depend on what the first sync stored.
        await(database->database().execute(
            QStringLiteral("INSERT OR REPLACE INTO %1 (k, v) VALUES (?, ?)").arg(c.table),
            {key, c.value}));
        await(database->close());
    }
    // Only warnings logged from the restart on may satisfy the check at the end.
    Logger::instance().entries.clear();

    startClient();

    // The undamaged room has to be complete straight after the restart, without help from a new
    // sync.
    const auto other = client->getRoomById(account.other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->name(), QStringLiteral("Other"));
    EXPECT_EQ(lastBody(account.other), QStringLiteral("hello other"));
    const auto plans = client->getRoomById(account.plans);
    EXPECT_EQ(bool(plans), c.plansLoads);
    if (plans && c.check) {
        c.check(account, *plans);
    }

    // Sync rounds go on, in the damaged room and in the others.
    for (const QString &text : {QStringLiteral("after the damage"), QStringLiteral("and again")}) {
        homeserver.sendTextMessage(account.plans, bob, text);
        homeserver.sendTextMessage(account.other, bob, text + QStringLiteral(" in other"));
        // Waits for both rooms, so it also covers the case where the room's own row was damaged
        // and the room must come back through sync.
        ASSERT_TRUE(processEventsUntil([&] {
            return lastBody(account.plans) == text &&
                   lastBody(account.other) == text + QStringLiteral(" in other");
        })) << qPrintable(text);
        // A request held by the server means the client has moved on to its next sync. Only then
        // is the stored position compared with the one in memory.
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));
        EXPECT_EQ(storedPrevBatch(), client->prevBatch());
    }

    const auto room = client->getRoomById(account.plans);
    ASSERT_TRUE(room);
    const auto timeline = await(room->openTimeline());
    const QStringList bodies = bodiesOf(timeline->chunk.events);
    // Events are listed newest first, so index 0 is the last message sent. On an empty list
    // value(0) gives an empty string and the check fails without a crash.
    EXPECT_EQ(bodies.value(0), QStringLiteral("and again"));
    EXPECT_TRUE(bodies.contains(QStringLiteral("after the damage")));
    timeline->cancelSubscriptions();

    // Looked for only now, because some records are read no earlier than the opening of the
    // timeline. The warning has to contain the exact key, so that it tells which row was skipped.
    bool warned = false;
    for (const LogEvent &entry : Logger::instance().entries) {
        warned |= entry.message.startsWith(QStringLiteral("Skipping unreadable stored")) &&
                  entry.message.contains(key);
    }
    EXPECT_TRUE(warned) << "no warning names " << qPrintable(key);
}

// JSON that breaks off inside a key of the content object, so it cannot be parsed at all.
const QString notJson = QStringLiteral("{\"type\":\"m.room.name\",\"content\":{\"na");

// For records whose loss must show neither in the room's name nor in its last event. The last
// event is expected even in the case that damages the stored row of that very event.
void loadsWhole(const Account &account, Room &room) {
    EXPECT_EQ(room.name(), QStringLiteral("Plans"));
    ASSERT_TRUE(room.lastEvent());
    EXPECT_EQ(room.lastEvent()->eventId, account.secondInPlans);
}

// What the timeline holds at once, before any sync.
std::function<void(const Account &, Room &)> timelineHolds(QStringList expected) {
    // The list is captured by value because the returned function is kept in the table of cases
    // and runs long after this call has ended.
    return [expected](const Account &account, Room &room) {
        loadsWhole(account, room);
        const auto timeline = await(room.openTimeline());
        const QStringList bodies = bodiesOf(timeline->chunk.events);
        timeline->cancelSubscriptions();
        for (const QString &body :
             {QStringLiteral("first in plans"), QStringLiteral("second in plans")}) {
            // Checks both directions: with only "first in plans" expected, "second in plans" must
            // be absent.
            EXPECT_EQ(bodies.contains(body), expected.contains(body)) << qPrintable(body);
        }
    };
}

// The values fail at different stages: notJson does not parse, while others are valid JSON with a
// field of the wrong type, such as a number for "type" or "soon" for a timestamp. Keys follow each
// table's layout, for example room, event type and state key, where the state key may be empty.
// Only the last case, the room's own row, expects the room to be missing until the next sync.
const DamageCase damageCases[] = {
    {"a state event that is not JSON", QStringLiteral("box_preload_room_states"),
     [](const Account &a) { return TupleKey(a.plans, QStringLiteral("m.room.name"), QString()); },
     notJson, true,
     [](const Account &a, Room &room) {
         EXPECT_EQ(room.stateEvent(QStringLiteral("m.room.name")), nullptr);
         // The create event comes from the same room's state, so finding it shows that only the
         // damaged event was lost.
         EXPECT_NE(room.stateEvent(QStringLiteral("m.room.create")), nullptr);
         ASSERT_TRUE(room.lastEvent());
         EXPECT_EQ(room.lastEvent()->eventId, a.secondInPlans);
     }},
    {"a state event that does not read as an event", QStringLiteral("box_preload_room_states"),
     [](const Account &a) { return TupleKey(a.plans, QStringLiteral("m.room.name"), QString()); },
     QStringLiteral("{\"type\":5,\"content\":{\"name\":\"Plans\"},\"state_key\":\"\"}"), true,
     [](const Account &, Room &room) {
         EXPECT_EQ(room.stateEvent(QStringLiteral("m.room.name")), nullptr);
         EXPECT_NE(room.stateEvent(QStringLiteral("m.room.create")), nullptr);
     }},
    {"a state event stored as a blob", QStringLiteral("box_preload_room_states"),
     [](const Account &a) { return TupleKey(a.plans, QStringLiteral("m.room.name"), QString()); },
     QByteArray("\x01\x02", 2), true,
     [](const Account &, Room &room) {
         EXPECT_EQ(room.stateEvent(QStringLiteral("m.room.name")), nullptr);
     }},
    {"a state event loaded with the timeline", QStringLiteral("box_non_preload_room_states"),
     [](const Account &a) { return TupleKey(a.plans, QStringLiteral("m.room.topic"), QString()); },
     notJson, true, timelineHolds({"first in plans", "second in plans"})},
    {"receipts", QStringLiteral("box_read_receipts"), [](const Account &a) { return a.plans; },
     notJson, true, loadsWhole},
    {"room account data", QStringLiteral("box_room_account_data"),
     [](const Account &a) { return TupleKey(a.plans, QStringLiteral("m.tag")); }, notJson, true,
     loadsWhole},
    {"account data", QStringLiteral("box_account_data"),
     [](const Account &) { return QStringLiteral("m.direct"); }, notJson, true, loadsWhole},
    {"an event that is not JSON", QStringLiteral("box_events"),
     [](const Account &a) { return TupleKey(a.plans, a.secondInPlans); }, notJson, true,
     timelineHolds({"first in plans"})},
    {"an event that does not read as an event", QStringLiteral("box_events"),
     [](const Account &a) { return TupleKey(a.plans, a.firstInPlans); },
     QStringLiteral("{\"type\":\"m.room.message\",\"content\":{},\"origin_server_ts\":\"soon\"}"),
     true, timelineHolds({"second in plans"})},
    {"the list of the timeline", QStringLiteral("box_timeline_fragments"),
     [](const Account &a) { return TupleKey(a.plans, QString()); }, notJson, true,
     timelineHolds({})},
    {"a member", QStringLiteral("box_room_members"),
     [](const Account &a) { return TupleKey(a.plans, bob); }, notJson, true,
     timelineHolds({"first in plans", "second in plans"})},
    {"the room itself", QStringLiteral("box_rooms"), [](const Account &a) { return a.plans; },
     notJson, false},
};

INSTANTIATE_TEST_SUITE_P(Records, DamagedStoreRecordsTest, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. "a state event that is not JSON" becomes
                             // "a_state_event_that_is_not_JSON", and two cases must not end up
                             // with the same name.
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

} // namespace
} // namespace zv
