#include "calls/call_membership.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const QJsonObject livekit{{"type", "livekit"}, {"focus_selection", "oldest_membership"}};

// Alice signed in as device DEV, in "Plans" with Bob.
class CallMembershipTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    // A call-member state event written `age` ago.
    Event memberEvent(const QString &sender, const QString &stateKey, QJsonObject content,
                      std::chrono::milliseconds age = 0ms) {
        return Event(std::move(content), "org.matrix.msc3401.call.member", "$" + stateKey, sender,
                     clock->now().addMSecs(-age.count()), room.get(), EventStatus::synced,
                     std::nullopt, stateKey);
    }
};

TEST_F(CallMembershipTest, CurrentMembershipTable) {
    const qint64 now = clock->nowMs();
    struct Case {
        const char *name;
        QJsonObject content;
        std::chrono::milliseconds age;
        bool current;
    };
    const Case cases[] = {
        {"empty content", {}, 0ms, false},
        {"no expires", {{"focus_active", livekit}}, 0ms, false},
        {"fresh", {{"focus_active", livekit}, {"expires", 120000}}, 1000ms, true},
        {"aged from origin time",
         {{"focus_active", livekit}, {"expires", 120000}},
         120000ms,
         false},
        {"created_at wins over origin time",
         {{"focus_active", livekit}, {"expires", 120000}, {"created_at", now - 1000}},
         200000ms,
         true},
        {"created_at long ago",
         {{"focus_active", livekit}, {"expires", 120000}, {"created_at", now - 120000}},
         0ms,
         false},
        {"created_at out of range",
         {{"focus_active", livekit}, {"expires", 120000}, {"created_at", 9e15}},
         0ms,
         false},
        {"no active focus", {{"expires", 120000}}, 0ms, false},
        {"other focus type",
         {{"focus_active", QJsonObject{{"type", "full_mesh"}}}, {"expires", 120000}},
         0ms,
         false},
        {"focus not an object", {{"focus_active", "livekit"}, {"expires", 120000}}, 0ms, false},
        {"foci_preferred not a list",
         {{"focus_active", livekit}, {"expires", 120000}, {"foci_preferred", "x"}},
         0ms,
         false},
        {"foci_preferred with a non-object",
         {{"focus_active", livekit}, {"expires", 120000}, {"foci_preferred", QJsonArray{1}}},
         0ms,
         false},
    };
    for (const Case &c : cases) {
        const Event event = memberEvent(bob, "_@bob:localhost_B_m.call", c.content, c.age);
        EXPECT_EQ(CallMembership::isCurrent(RoomEvent(event), clock->now()), c.current) << c.name;
    }
    // A stripped state event of an invitation never counts.
    StrippedStateEvent stripped;
    stripped.type = "org.matrix.msc3401.call.member";
    stripped.sender = bob;
    stripped.stateKey = "_@bob:localhost_B_m.call";
    stripped.content = {{"focus_active", livekit}, {"expires", 120000}, {"created_at", now}};
    EXPECT_FALSE(CallMembership::isCurrent(RoomEvent(stripped), clock->now()));
}

TEST_F(CallMembershipTest, IntentReadsLeniently) {
    const std::pair<QJsonValue, CallIntent> cases[] = {
        {"voice", CallIntent::voice}, {"video", CallIntent::video},
        {"audio", CallIntent::video}, {QJsonValue(), CallIntent::video},
        {3, CallIntent::video},
    };
    for (const auto &[value, intent] : cases) {
        QJsonObject content;
        if (!value.isNull()) {
            content.insert("m.call.intent", value);
        }
        EXPECT_EQ(CallMembership::fromJson(content, bob).intent, intent)
            << value.toString().toStdString();
    }
    const CallMembership bare = CallMembership::fromJson({}, bob);
    EXPECT_EQ(bare.scope, "m.room");
    EXPECT_EQ(bare.expires, 0ms);
    EXPECT_TRUE(bare.fociPreferred.isEmpty());
    EXPECT_FALSE(bare.focusActive);
}

TEST_F(CallMembershipTest, WrittenFullyAndReadBack) {
    CallMembership membership;
    membership.callSessionId = "s1";
    membership.application = "m.call";
    membership.deviceId = "DEV";
    membership.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    membership.expires = 120000ms;
    membership.fociPreferred = {LiveKitFocus{"livekit", "https://rtc.example/", "!r:localhost"}};
    membership.focusActive = CallFocus{"livekit", "oldest_membership"};
    membership.intent = CallIntent::voice;
    membership.membershipId = "@alice:localhost:DEV";
    const QJsonObject json = membership.toJson();
    EXPECT_EQ(json.keys().join(",").toStdString(),
              "application,call_id,com.zavivari.call.session_id,created_at,device_id,expires,"
              "foci_preferred,focus_active,m.call.intent,membershipID,scope");
    EXPECT_EQ(json["m.call.intent"], "voice");
    EXPECT_EQ(json["expires"].toInteger(), 120000);
    const CallMembership read = CallMembership::fromJson(json, alice);
    EXPECT_EQ(read.toJson(), json);
    EXPECT_EQ(read.sender, alice);
}

TEST_F(CallMembershipTest, TwoDevicesOfOneUserAreTwoMembershipsAndOnlyOneIsOwn) {
    const qint64 now = clock->nowMs();
    const QJsonObject base{{"focus_active", livekit}, {"expires", 120000}, {"created_at", now}};
    QJsonObject own = base;
    own.insert("device_id", "DEV");
    QJsonObject byMembershipId = base;
    byMembershipId.insert("membershipID", "@alice:localhost:DEV");
    QJsonObject other = base;
    other.insert("device_id", "PHONE");
    room->storeStateEvent(memberEvent(alice, callMembershipStateKey(alice, "DEV"), own));
    room->storeStateEvent(memberEvent(alice, callMembershipStateKey(alice, "PHONE"), other));
    const QList<CallMembership> memberships = getCallMemberships(*room, clock->now());
    ASSERT_EQ(memberships.size(), 2);
    EXPECT_EQ(std::count_if(memberships.cbegin(), memberships.cend(),
                            [&](const CallMembership &m) { return m.isOwnDevice(*client); }),
              1);
    EXPECT_TRUE(CallMembership::fromJson(byMembershipId, alice).isOwnDevice(*client));
    EXPECT_FALSE(CallMembership::fromJson(byMembershipId, bob).isOwnDevice(*client));
    // The other device of the same user is someone else in the call.
    EXPECT_TRUE(hasActiveCallMembership(*room, *client, clock->now()));
    ASSERT_TRUE(ownCallMembership(*room, *client));
    EXPECT_EQ(ownCallMembership(*room, *client)->deviceId, "DEV");

    room->storeStateEvent(memberEvent(alice, callMembershipStateKey(alice, "PHONE"), {}));
    EXPECT_FALSE(hasActiveCallMembership(*room, *client, clock->now()));
    room->storeStateEvent(memberEvent(alice, callMembershipStateKey(alice, "DEV"), {}));
    EXPECT_FALSE(ownCallMembership(*room, *client));
}

TEST(CallParticipantIdentity, SplitsAtTheLastColon) {
    EXPECT_EQ(callParticipantIdentity("@a:example.org", "DEV"), "@a:example.org:DEV");
    EXPECT_EQ(splitCallParticipantIdentity("@a:example.org:8448:DEV"),
              (std::pair<QString, QString>{"@a:example.org:8448", "DEV"}));
    EXPECT_EQ(callMembershipStateKey("@a:x", "D"), "_@a:x_D_m.call");
}

} // namespace
} // namespace zv
