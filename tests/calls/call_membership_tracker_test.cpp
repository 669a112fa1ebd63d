#include "calls/call_membership_tracker.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "store/tuple_key.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const QString bobKey = QStringLiteral("_@bob:localhost_B_m.call");

// Alice in "Plans" with Bob, whose call membership arrives out of order.
class CallMembershipTrackerTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
        tracker = &CallMembershipTracker::forClient(*client);
    }

    Event member(const QString &eventId, std::chrono::milliseconds age, qint64 expires) {
        Event event(QJsonObject{{"expires", expires}}, "org.matrix.msc3401.call.member", eventId,
                    bob, clock->now().addMSecs(-age.count()), room.get(), EventStatus::synced,
                    std::nullopt, bobKey);
        event.roomId = roomId;
        return event;
    }

    QString presentId() const {
        const RoomEvent *present = room->stateEvent("org.matrix.msc3401.call.member", bobKey);
        return present && present->full() ? present->full()->eventId : QString();
    }

    // The event id of Bob's membership in the client's store.
    QString storedId() const {
        const TupleKey key(roomId, "org.matrix.msc3401.call.member", bobKey);
        for (Box<QJsonObject> *box : {&client->database().preloadRoomStatesBox(),
                                      &client->database().nonPreloadRoomStatesBox()}) {
            if (const std::optional<QJsonObject> stored = await(box->get(key))) {
                return stored->value("event_id").toString();
            }
        }
        return {};
    }

    CallMembershipTracker *tracker = nullptr;
};

TEST_F(CallMembershipTrackerTest, OneTrackerPerClient) {
    EXPECT_EQ(&CallMembershipTracker::forClient(*client), tracker);
}

TEST_F(CallMembershipTrackerTest, AnOlderEventIsReplacedByTheKeptOneWhenTheServerHasNeither) {
    room->storeStateEvent(member("$later", 0ms, 120000));
    ASSERT_TRUE(processEventsUntil([&] { return tracker->kept(roomId, bobKey); }));
    room->storeStateEvent(member("$older", 10s, 0));
    ASSERT_TRUE(processEventsUntil([&] {
        return homeserver.server().requestCount("/_matrix/client/v3/rooms/" + roomId +
                                                "/state/org.matrix.msc3401.call.member") == 1;
    }));
    EXPECT_EQ(presentId(), "$later");
    const RecordedRequest asked = homeserver.server().requests("/_matrix/client/v3/rooms/").last();
    EXPECT_EQ(asked.queryValue("format"), "event");
    EXPECT_EQ(tracker->kept(roomId, bobKey)->eventId, "$later");
    // Once the next sync has ended, the store keeps the later event as the room's state.
    homeserver.appendEvent(roomId, bob, "m.room.message", {{"msgtype", "m.text"}, {"body", "hi"}});
    EXPECT_TRUE(processEventsUntil([&] { return storedId() == "$later"; }));
}

TEST_F(CallMembershipTrackerTest, TheServersPresentOlderEventWins) {
    const QString serverId =
        homeserver.appendEvent(roomId, bob, "org.matrix.msc3401.call.member", {}, bobKey);
    room->storeStateEvent(member("$later", 0ms, 120000));
    ASSERT_TRUE(processEventsUntil([&] { return tracker->kept(roomId, bobKey); }));
    room->storeStateEvent(member(serverId, 10s, 0));
    ASSERT_TRUE(
        processEventsUntil([&] { return tracker->kept(roomId, bobKey)->eventId == serverId; }));
    ASSERT_TRUE(processEventsUntil([&] { return presentId() == serverId; }));
}

} // namespace
} // namespace zv
