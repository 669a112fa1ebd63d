#include "api/format_exception.h"
#include "api/logger.h"
#include "api/sync_update.h"
#include "support/event_json.h"
#include "support/matrix_spec_fixtures.h"
#include "support/sync_fixture_builder.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString alice = QStringLiteral("@alice:example.org");
const QString bob = QStringLiteral("@bob:example.org");

QJsonObject message(const QString &eventId, const QString &body) {
    return testing::messageJson(eventId, alice, 1'700'000'000'000, body, {{"age", 100}});
}

class SyncUpdateTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::instance().entries.clear(); }
    void TearDown() override { Logger::instance().entries.clear(); }

    static QStringList warnings() { return testing::loggedTexts(LogLevel::warning); }
};

QStringList eventIds(const QList<MatrixEvent> &events) {
    QStringList ids;
    for (const MatrixEvent &event : events) {
        ids.append(event.eventId);
    }
    return ids;
}

TEST_F(SyncUpdateTest, SkipsOnlyTheUnreadableEventAndKeepsItsRoom) {
    QJsonObject noEventId = message("unused", "lost");
    noEventId.remove("event_id");

    testing::SyncFixtureBuilder builder(QStringLiteral("@me:example.org"));
    builder.nextBatch("s42");
    // Joined rooms as a homeserver lays them out, with every section of a room.
    const auto joinedRoom = [&](const QString &roomId, const QJsonArray &state,
                                const QJsonArray &timeline) {
        testing::RoomSyncBuilder &room = builder.joined(roomId);
        for (const QJsonValue &event : state) {
            room.rawState(event.toObject());
        }
        for (const QJsonValue &event : timeline) {
            room.rawTimelineEvent(event.toObject());
        }
        room.summary({bob}, 2)
            .limited("p_" + roomId)
            .typing({})
            .roomAccountData("m.fully_read", {{"event_id", "$x"}})
            .unreadCounts(1, 0);
    };
    joinedRoom("!a:example.org",
               {testing::roomEventJson("m.room.member", "$m1", alice, 1'700'000'000'000,
                                       testing::memberContent("join"), alice)},
               {message("$a1", "one"), message("$a2", "two")});
    joinedRoom("!b:example.org", {}, {message("$b1", "one"), noEventId, message("$b2", "two")});
    joinedRoom("!c:example.org", {}, {message("$c1", "one")});
    builder.invited("!i:example.org", bob).name("Invite");
    builder.left("!l:example.org").rawTimelineEvent(message("$l1", "bye"));
    builder.toDevice(testing::basicEventJson("m.room_key_request", {{"action", "request"}}, bob))
        .presence(bob, "unavailable")
        .accountData("m.direct", {});
    const QJsonObject answer = builder.toJson();

    const SyncUpdate update = SyncUpdate::fromJson(answer);

    EXPECT_EQ(update.nextBatch, "s42");
    ASSERT_TRUE(update.rooms && update.rooms->join);
    const auto &join = *update.rooms->join;
    EXPECT_EQ(join.keys(), QStringList({"!a:example.org", "!b:example.org", "!c:example.org"}));
    EXPECT_EQ(eventIds(*join["!a:example.org"].timeline->events), QStringList({"$a1", "$a2"}));
    EXPECT_EQ(eventIds(*join["!b:example.org"].timeline->events), QStringList({"$b1", "$b2"}));
    EXPECT_EQ(eventIds(*join["!c:example.org"].timeline->events), QStringList({"$c1"}));
    EXPECT_EQ(join["!b:example.org"].timeline->prevBatch, "p_!b:example.org");
    EXPECT_EQ(eventIds(*join["!a:example.org"].state), QStringList({"$m1"}));
    EXPECT_EQ(join["!a:example.org"].summary->joinedMemberCount, 2);
    EXPECT_EQ(join["!a:example.org"].unreadNotifications->notificationCount, 1);
    EXPECT_EQ(join["!a:example.org"].ephemeral->at(0).type, "m.typing");

    ASSERT_TRUE(update.rooms->invite);
    const auto &invite = update.rooms->invite->value("!i:example.org");
    ASSERT_EQ(invite.inviteState->size(), 2);
    EXPECT_EQ(invite.inviteState->at(0).stateKey, "@me:example.org");
    EXPECT_EQ(invite.inviteState->at(1).type, "m.room.name");
    ASSERT_TRUE(update.rooms->leave);
    EXPECT_EQ(eventIds(*update.rooms->leave->value("!l:example.org").timeline->events),
              QStringList({"$l1"}));
    EXPECT_FALSE(update.rooms->knock);

    ASSERT_EQ(update.toDevice->size(), 1);
    EXPECT_EQ(update.toDevice->at(0).sender, bob);
    ASSERT_EQ(update.presence->size(), 1);
    EXPECT_EQ(update.presence->at(0).presence.presence, PresenceType::unavailable);
    EXPECT_EQ(update.accountData->at(0).type, "m.direct");
    EXPECT_FALSE(update.deviceLists);

    const QStringList logged = warnings();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("!b:example.org")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("\"event_id\"")) << logged[0].toStdString();

    QJsonObject expected = answer;
    QJsonObject rooms = expected["rooms"].toObject();
    QJsonObject joined = rooms["join"].toObject();
    QJsonObject roomB = joined["!b:example.org"].toObject();
    QJsonObject timelineB = roomB["timeline"].toObject();
    timelineB["events"] = QJsonArray{message("$b1", "one"), message("$b2", "two")};
    roomB["timeline"] = timelineB;
    joined["!b:example.org"] = roomB;
    rooms["join"] = joined;
    expected["rooms"] = rooms;
    EXPECT_EQ(testing::compactJson(update.toJson()), testing::compactJson(expected));
}

TEST_F(SyncUpdateTest, ReadsAndWritesEdgeCases) {
    struct Case {
        const char *name;
        const char *input;
        const char *written;
    };
    const Case cases[] = {
        {"only next batch", R"({"next_batch":"s1"})", R"({"next_batch":"s1"})"},
        {"no next batch", R"({})", R"({"next_batch":""})"},
        {"next batch of another type", R"({"next_batch":7})", R"({"next_batch":""})"},
        {"room entry not an object", R"({"next_batch":"s","rooms":{"join":{"!a:x":{},"!b:x":5}}})",
         R"({"next_batch":"s","rooms":{"join":{"!a:x":{}}}})"},
        {"timeline element not an object",
         R"({"next_batch":"s","rooms":{"join":{"!a:x":{"timeline":{"events":[3],"limited":true}}}}})",
         R"({"next_batch":"s","rooms":{"join":{"!a:x":{"timeline":{"events":[],"limited":true}}}}})"},
        {"unreadable summary keeps the room",
         R"({"next_batch":"s","rooms":{"join":{"!a:x":{"summary":{"m.heroes":[1]},"timeline":{"events":[]}}}}})",
         R"({"next_batch":"s","rooms":{"join":{"!a:x":{"timeline":{"events":[]}}}}})"},
        {"one-time key counts with a text value",
         R"({"next_batch":"s","device_one_time_keys_count":{"a":1,"b":"2"}})",
         R"({"next_batch":"s"})"},
        {"one-time key counts",
         R"({"next_batch":"s","device_one_time_keys_count":{"signed_curve25519":50}})",
         R"({"next_batch":"s","device_one_time_keys_count":{"signed_curve25519":50}})"},
        {"unstable fallback key types",
         R"({"next_batch":"s","org.matrix.msc2732.device_unused_fallback_key_types":["signed_curve25519"]})",
         R"({"device_unused_fallback_key_types":["signed_curve25519"],"next_batch":"s",)"
         R"("org.matrix.msc2732.device_unused_fallback_key_types":["signed_curve25519"]})"},
        {"empty device lists", R"({"next_batch":"s","device_lists":{}})",
         R"({"device_lists":{"changed":[],"left":[]},"next_batch":"s"})"},
        {"invite without state", R"({"next_batch":"s","rooms":{"invite":{"!i:x":{"x":1}}}})",
         R"({"next_batch":"s","rooms":{"invite":{"!i:x":{}}}})"},
        {"knock state",
         R"({"next_batch":"s","rooms":{"knock":{"!k:x":{"knock_state":{"events":[{"type":"t","content":{},"sender":"@a:x"}]}}}}})",
         R"({"next_batch":"s","rooms":{"knock":{"!k:x":{"knock_state":{"events":[{"content":{},"sender":"@a:x","state_key":null,"type":"t"}]}}}}})"},
        {"wrapper without events", R"({"next_batch":"s","to_device":{}})", R"({"next_batch":"s"})"},
        {"presence with unknown state",
         R"({"next_batch":"s","presence":{"events":[{"type":"m.presence","sender":"@a:x","content":{"presence":"away"}}]}})",
         R"({"next_batch":"s","presence":{"events":[{"content":{"presence":"away"},"sender":"@a:x","type":"m.presence"}]}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing::compactJson(SyncUpdate::fromJson(testing::jsonObject(c.input)).toJson()),
                  testing::compactJson(testing::jsonObject(c.written)));
    }
    const SyncUpdate unknownPresence = SyncUpdate::fromJson(testing::jsonObject(
        R"({"presence":{"events":[{"type":"m.presence","sender":"@a:x","content":{"presence":"away"}}]}})"));
    EXPECT_EQ(unknownPresence.presence->at(0).presence.presence, PresenceType::offline);
}

TEST_F(SyncUpdateTest, UnreadableTopLevelEventIsSkippedAlone) {
    struct Case {
        const char *name;
        const char *input;
        const char *written;
    };
    const Case cases[] = {
        {"to-device without sender",
         R"({"next_batch":"s","to_device":{"events":[{"type":"t","content":{}},{"type":"u","sender":"@a:x","content":{}}]}})",
         R"({"next_batch":"s","to_device":{"events":[{"type":"u","sender":"@a:x","content":{}}]}})"},
        {"account data not an object", R"({"next_batch":"s","account_data":{"events":[5]}})",
         R"({"next_batch":"s","account_data":{"events":[]}})"},
        {"presence content not an object",
         R"({"next_batch":"s","presence":{"events":[{"type":"m.presence","sender":"@a:x","content":1}]}})",
         R"({"next_batch":"s","presence":{"events":[]}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        EXPECT_EQ(testing::compactJson(SyncUpdate::fromJson(testing::jsonObject(c.input)).toJson()),
                  testing::compactJson(testing::jsonObject(c.written)));
        ASSERT_EQ(Logger::instance().entries.size(), 1);
        EXPECT_TRUE(Logger::instance().entries[0].message.contains("of the sync answer"));
    }
}

// What a walk over all rooms is spared: answers naming no room, as an idle account's are; and
// which answers bring anything a page may show at all.
TEST_F(SyncUpdateTest, TellsWhetherAnAnswerNamesRoomsOrCarriesAccountData) {
    struct Case {
        const char *json;
        bool changesRooms;
        bool carriesDirect;
        bool hasUpdates;
    };
    const Case cases[] = {
        {R"({"next_batch":"s1"})", false, false, false},
        {R"({"next_batch":"s1","rooms":{}})", false, false, false},
        {R"({"next_batch":"s1","rooms":{"join":{},"invite":{},"leave":{},"knock":{}}})", false,
         false, false},
        {R"({"next_batch":"s1","account_data":{"events":[]},"to_device":{"events":[]}})", false,
         false, false},
        {R"({"next_batch":"s1","account_data":{"events":[
            {"type":"com.zavivari.escrow_retired","content":{}}]}})",
         false, false, true},
        {R"({"next_batch":"s1","account_data":{"events":[{"type":"m.direct","content":{}}]}})",
         false, true, true},
        {R"({"next_batch":"s1","to_device":{"events":[
            {"type":"m.dummy","sender":"@a:x","content":{}}]}})",
         false, false, true},
        {R"({"next_batch":"s1","presence":{"events":[
            {"type":"m.presence","sender":"@a:x","content":{"presence":"online"}}]}})",
         false, false, false},
        {R"({"next_batch":"s1","device_lists":{"changed":["@a:x"]}})", false, false, false},
        {R"({"next_batch":"s1","rooms":{"join":{"!a:x":{}}}})", true, false, true},
        {R"({"next_batch":"s1","rooms":{"invite":{"!a:x":{}}}})", true, false, true},
        {R"({"next_batch":"s1","rooms":{"leave":{"!a:x":{}}}})", true, false, true},
        {R"({"next_batch":"s1","rooms":{"knock":{"!a:x":{}}}})", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const SyncUpdate update = SyncUpdate::fromJson(testing::jsonObject(c.json));
        EXPECT_EQ(changesRooms(update), c.changesRooms);
        EXPECT_EQ(carriesAccountData(update, QStringLiteral("m.direct")), c.carriesDirect);
        EXPECT_EQ(hasUpdates(update), c.hasUpdates);
    }
}

const QString clientServerDir = testing::specDataDir() + "api/client-server/";

QJsonObject onlyExample(const QString &file) {
    const QList<QJsonValue> examples = testing::specYamlExamples(clientServerDir + file);
    EXPECT_EQ(examples.size(), 1);
    return examples.value(0).toObject();
}

TEST_F(SyncUpdateTest, SpecSyncExampleReadsAndWritesBack) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    QJsonObject example = onlyExample("sync.yaml");
    ASSERT_FALSE(example.isEmpty());
    const SyncUpdate update = SyncUpdate::fromJson(example);
    EXPECT_EQ(update.rooms->join->size(), 1);
    EXPECT_EQ(update.rooms->invite->size(), 1);
    EXPECT_EQ(update.rooms->knock->size(), 1);
    EXPECT_EQ(update.presence->at(0).presence.presence, PresenceType::online);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();

    // Thread notification counts are not part of the model.
    QJsonObject rooms = example["rooms"].toObject();
    QJsonObject join = rooms["join"].toObject();
    QJsonObject room = join["!726s6s6q:example.com"].toObject();
    room.remove("unread_thread_notifications");
    join["!726s6s6q:example.com"] = room;
    rooms["join"] = join;
    example["rooms"] = rooms;
    EXPECT_EQ(testing::compactJson(update.toJson()), testing::compactJson(example));
}

} // namespace
} // namespace zv
