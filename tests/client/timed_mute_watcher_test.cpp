/*
 * Tests a watcher that mutes a room for a limited time and lifts the mute once its end has passed.
 * A mute has two halves: a push rule that quiets the room, and an end time in milliseconds kept in
 * the room's account data. Lifting deletes the rule and then overwrites the stored end with an
 * empty object. The tests move a fake clock and count the requests the fake homeserver recorded,
 * which shows what was sent and how often. They cover the normal course, odd stored values, a
 * failed lift and an end that changes while a lift is under way.
 */
#include "client/timed_mute_watcher.h"
#include "room/push_rule_state.h"
#include "room/timed_mute.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;
using testing::ScriptedResponse;

class TimedMuteWatcherTest : public testing::SignedInClientFixture {
protected:
    // Bob creates the room with the client's user in it, and the wait lasts until sync shows that
    // user as joined. EXPECT is used because googletest's ASSERT macros need a function that
    // returns void; after a timeout the result may be null.
    std::shared_ptr<Room> joinedGroup() {
        const QString bob = QStringLiteral("@bob:localhost");
        homeserver.addUser(bob, QStringLiteral("pw"));
        const QString id = homeserver.createRoom(bob, {ownUserId()}, QStringLiteral("Noisy"));
        std::shared_ptr<Room> room;
        EXPECT_TRUE(processEventsUntil([&] {
            room = client->getRoomById(id);
            return room && room->membership() == Membership::join;
        }));
        return room;
    }
    QString accountDataPath(const Room &room) const {
        return QStringLiteral("/_matrix/client/v3/user/") + ownUserId() +
               QStringLiteral("/rooms/") + room.id() + QStringLiteral("/account_data/") +
               muteUntilType;
    }
    // Counts the writes made by storeMuteContent as well as the watcher's own, since both go to
    // this path.
    QList<testing::RecordedRequest> muteWrites(const Room &room) const {
        return homeserver.server().requests(accountDataPath(room));
    }
    QString ruleDeletePath(const Room &room) const {
        return QStringLiteral("/_matrix/client/v3/pushrules/global/room/") + room.id();
    }
    // The same path also receives the PUT that sets the rule, so requests are filtered by method.
    int ruleDeletes(const Room &room) const {
        int count = 0;
        for (const testing::RecordedRequest &request :
             homeserver.server().requests(ruleDeletePath(room))) {
            count += request.method == "DELETE" ? 1 : 0;
        }
        return count;
    }
    // Mutes through the watcher and waits for sync to bring the push rule back.
    void mute(TimedMuteWatcher &watcher, const std::shared_ptr<Room> &room,
              std::chrono::milliseconds duration) {
        await(watcher.muteFor(room, duration));
        // A failed ASSERT in a helper leaves the helper but not the test that called it.
        ASSERT_TRUE(processEventsUntil(
            [&] { return room->pushRuleState() == PushRuleState::mentionsOnly; }));
    }
    // Sets the push rule without storing an end, so the watcher has no time at which to lift it.
    void muteForEver(const std::shared_ptr<Room> &room) {
        await(room->setPushRuleState(PushRuleState::mentionsOnly));
        ASSERT_TRUE(processEventsUntil(
            [&] { return room->pushRuleState() == PushRuleState::mentionsOnly; }));
    }
    // Writes the stored content the way another device would.
    void storeMuteContent(Room &room, const QJsonObject &content) {
        await(client->setRoomAccountData(ownUserId(), room.id(), muteUntilType, content));
        room.applyRoomAccountData(BasicEvent(muteUntilType, content));
    }
};

TEST_F(TimedMuteWatcherTest, AnHourLaterTheLevelIsBackAndTheEndCleared) {
    std::shared_ptr<Room> room = joinedGroup();
    TimedMuteWatcher &watcher = TimedMuteWatcher::create(*client, clock);
    // Taken before muting, so the stored end can be compared exactly: start plus 3600 seconds.
    const QDateTime start = clock->now();
    mute(watcher, room, std::chrono::hours(1));
    ASSERT_EQ(muteWrites(*room).size(), 1);
    EXPECT_EQ(muteWrites(*room)[0].json().value(QStringLiteral("until")).toDouble(),
              double(start.addSecs(3600).toMSecsSinceEpoch()));
    EXPECT_EQ(room->pushRuleState(), PushRuleState::mentionsOnly);

    await(watcher.refresh());
    EXPECT_EQ(watcher.nextWake(), start.addSecs(3600));
    EXPECT_EQ(room->pushRuleState(), PushRuleState::mentionsOnly);

    clock->advance(std::chrono::minutes(60));
    // No refresh is called after the clock moves, so the watcher has to wake by itself. Waiting
    // for running() to turn false as well lets the pass finish before nextWake is read.
    ASSERT_TRUE(
        processEventsUntil([&] { return muteWrites(*room).size() == 2 && !watcher.running(); }));
    // The first write stored the end; the second clears it by storing an empty object.
    EXPECT_EQ(muteWrites(*room)[1].json(), QJsonObject());
    EXPECT_TRUE(processEventsUntil([&] { return room->pushRuleState() == PushRuleState::notify; }));
    EXPECT_FALSE(muteUntil(*room));
    EXPECT_FALSE(watcher.nextWake());
}

TEST_F(TimedMuteWatcherTest, StoredEndsAreReadInTheDateRange) {
    std::shared_ptr<Room> room = joinedGroup();
    struct Case {
        const char *name;
        QJsonValue until;
        std::optional<qint64> end;
    };
    // Zero is a valid end and differs from having none, and a fraction is cut off, not rounded up.
    // The largest value and the one just beyond it are both below 2^53, so a double holds them
    // exactly and the limit can be tested to the millisecond.
    const Case cases[] = {
        {"zero", 0, 0},
        {"fraction", 1'900'000'000'000.75, 1'900'000'000'000},
        {"largest", 8'640'000'000'000'000.0, 8'640'000'000'000'000},
        {"beyond", 8'640'000'000'000'001.0, std::nullopt},
        {"negative", -1, std::nullopt},
        {"text", QStringLiteral("1900000000000"), std::nullopt},
        {"none", QJsonValue(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject content;
        // A null value stands for a missing key, which gives the same empty content that a lift
        // writes.
        if (!c.until.isNull()) {
            content.insert(QStringLiteral("until"), c.until);
        }
        room->applyRoomAccountData(BasicEvent(muteUntilType, content));
        EXPECT_EQ(muteUntil(*room), c.end);
    }
}

TEST_F(TimedMuteWatcherTest, EndAtZeroIsLiftedAtTheNextPassButATextIsNoEnd) {
    std::shared_ptr<Room> room = joinedGroup();
    TimedMuteWatcher &watcher = TimedMuteWatcher::create(*client, clock);
    muteForEver(room);
    storeMuteContent(*room, QJsonObject{{QStringLiteral("until"), QStringLiteral("0")}});
    await(watcher.refresh());
    EXPECT_EQ(room->pushRuleState(), PushRuleState::mentionsOnly);
    // The single write is the test's own; the pass neither lifted the mute nor cleared the text.
    EXPECT_EQ(muteWrites(*room).size(), 1);

    storeMuteContent(*room, QJsonObject{{QStringLiteral("until"), 0}});
    await(watcher.refresh());
    EXPECT_TRUE(processEventsUntil([&] { return room->pushRuleState() == PushRuleState::notify; }));
    // Two writes come from the test and the third is the watcher clearing the end.
    ASSERT_EQ(muteWrites(*room).size(), 3);
    EXPECT_EQ(muteWrites(*room)[2].json(), QJsonObject());
}

TEST_F(TimedMuteWatcherTest, FailedLiftIsRetriedAfterAMinute) {
    std::shared_ptr<Room> room = joinedGroup();
    TimedMuteWatcher &watcher = TimedMuteWatcher::create(*client, clock);
    mute(watcher, room, std::chrono::minutes(5));
    clock->advance(std::chrono::minutes(5));
    // The queued error answers one DELETE. The retry gets the server's ordinary answer and
    // succeeds.
    homeserver.server().enqueue(
        "DELETE", ruleDeletePath(*room),
        ScriptedResponse::matrixError(500, QStringLiteral("M_UNKNOWN"), QStringLiteral("down")));
    await(watcher.refresh());
    EXPECT_TRUE(watcher.failures().contains(room->id()));
    // The server refused the delete, so the room stays muted and is listed as failed.
    EXPECT_EQ(room->pushRuleState(), PushRuleState::mentionsOnly);

    // Within the minute the room is left alone.
    clock->advance(std::chrono::seconds(59));
    await(watcher.refresh());
    EXPECT_EQ(ruleDeletes(*room), 1);

    // 59 seconds plus this one make the full minute, so the second DELETE goes out now and not
    // before.
    clock->advance(std::chrono::seconds(1));
    await(watcher.refresh());
    EXPECT_EQ(ruleDeletes(*room), 2);
    EXPECT_TRUE(processEventsUntil([&] { return room->pushRuleState() == PushRuleState::notify; }));
    EXPECT_FALSE(muteUntil(*room));
    // A successful lift also removes the room from the failures.
    EXPECT_TRUE(watcher.failures().isEmpty());
}

TEST_F(TimedMuteWatcherTest, EndExtendedWhileLiftingIsKept) {
    std::shared_ptr<Room> room = joinedGroup();
    TimedMuteWatcher &watcher = TimedMuteWatcher::create(*client, clock);
    mute(watcher, room, std::chrono::minutes(5));
    clock->advance(std::chrono::minutes(5));
    // One hour past the end that is being lifted, so the two ends cannot be confused.
    const qint64 later = clock->now().addSecs(3600).toMSecsSinceEpoch();
    // Another device mutes again while the push rule goes back.
    std::optional<testing::Responder> held;
    homeserver.server().routeDeferred(
        "DELETE", ruleDeletePath(*room),
        [&](const testing::RecordedRequest &, testing::Responder responder) { held = responder; });
    // The held delete does what the server's would: the room's rule goes.
    const auto deleteRule = [&] {
        QJsonObject rules = homeserver.accountData(ownUserId(), QStringLiteral("m.push_rules"));
        QJsonObject global = rules.value(QStringLiteral("global")).toObject();
        // JSON values are copied on reading, so the filtered list has to be put back into global,
        // and global into the rules, before they are stored.
        QJsonArray kept;
        for (const QJsonValue &rule : global.value(QStringLiteral("room")).toArray()) {
            if (rule.toObject().value(QStringLiteral("rule_id")).toString() != room->id()) {
                kept.append(rule);
            }
        }
        global.insert(QStringLiteral("room"), kept);
        rules.insert(QStringLiteral("global"), global);
        homeserver.setAccountData(ownUserId(), QStringLiteral("m.push_rules"), rules);
    };
    // Not awaited yet: the pass starts at once and stops at the held DELETE, leaving the test free
    // to change the end meanwhile.
    QCoro::Task<void> pass = watcher.refresh();
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    // Applied to the room alone and not sent to the server, so it does not count in muteWrites.
    room->applyRoomAccountData(
        BasicEvent(muteUntilType, QJsonObject{{QStringLiteral("until"), double(later)}}));
    // The rule goes before the answer is sent, so the server's state already matches the success
    // the client is told of.
    deleteRule();
    held->respond(ScriptedResponse::json(QJsonObject()));
    await(std::move(pass));
    EXPECT_EQ(muteUntil(*room), later);
    // The one write is from the first mute. A second would mean the lift had cleared the newer
    // end.
    EXPECT_EQ(muteWrites(*room).size(), 1);
    // The new mute keeps the room quiet.
    EXPECT_EQ(ruleDeletes(*room), 1);
    // The PUT after the DELETE puts the rule back, since the lift had already removed it when the
    // new end was noticed.
    EXPECT_EQ(homeserver.server().requests(ruleDeletePath(*room)).last().method, "PUT");
    EXPECT_FALSE(homeserver.accountData(ownUserId(), QStringLiteral("m.push_rules"))
                     .value(QStringLiteral("global"))
                     .toObject()
                     .value(QStringLiteral("room"))
                     .toArray()
                     .isEmpty());
    // The next wake follows the extended end, not the one that has passed.
    EXPECT_EQ(watcher.nextWake(), QDateTime::fromMSecsSinceEpoch(later, Qt::UTC));
}

} // namespace
} // namespace zv
