#include "message_view/message_display.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "support/language_scope.h"
#include "support/test_json.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Alice's room with Bob, who rang and whose summary the loaded events do not hold.
class CallTileRelationsTest : public SignedInRoomFixture {
protected:
    LanguageScope english{Language::english};

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    QJsonObject ringContent() const {
        return {{"notification_type", "ring"},
                {"sender_ts", QDateTime::currentMSecsSinceEpoch() - 600000},
                {"lifetime", 30000},
                {"m.mentions", QJsonObject{{"user_ids", QJsonArray{alice}}}}};
    }

    QString relationsPath(const QString &eventId) const {
        return QStringLiteral("/_matrix/client/v1/rooms/") + roomId +
               QStringLiteral("/relations/") + eventId;
    }
};

TEST_F(CallTileRelationsTest, ACallWithoutItsSummaryAsksTheServerOnceAndShowsTheAnswer) {
    const QJsonObject content = ringContent();
    const QString ringId = homeserver.appendEvent(
        roomId, bob, QStringLiteral("org.matrix.msc4075.rtc.notification"), content);
    homeserver.appendEvent(roomId, bob, QStringLiteral("com.zavivari.call.summary"),
                           QJsonObject{{"answered", true},
                                       {"duration_ms", 125000},
                                       {"m.relates_to", QJsonObject{{"rel_type", "m.reference"},
                                                                    {"event_id", ringId}}}});
    const Event ring(content, QStringLiteral("org.matrix.msc4075.rtc.notification"), ringId, bob,
                     QDateTime::currentDateTimeUtc().addSecs(-600), room.get());
    // A timeline that holds the ring alone and follows nothing more.
    auto timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, {ring}});
    timeline->cancelSubscriptions();
    MessageDisplay display;
    display.setTimeline(timeline);
    const auto tile = [&] { return display.item(ringId, {}, {}, false, {}, {}, 400).callTile; };
    ASSERT_TRUE(processEventsUntil([&] { return tile().status == QStringLiteral("2 min"); }));
    EXPECT_FALSE(tile().unanswered);
    // Asked again while shown: no second request.
    tile();
    EXPECT_EQ(homeserver.server().requestCount(relationsPath(ringId)), 1);
}

// The server refuses the relations: the failure is logged once, the tile shows the ring as it
// has it, and the same timeline does not ask again.
TEST_F(CallTileRelationsTest, ASummaryThatCannotBeLoadedIsLoggedAndNotAskedForAgain) {
    const QJsonObject content = ringContent();
    const QString ringId = homeserver.appendEvent(
        roomId, bob, QStringLiteral("org.matrix.msc4075.rtc.notification"), content);
    homeserver.server().enqueue(
        "GET", relationsPath(ringId) + QStringLiteral("/*"),
        ScriptedResponse::json(QJsonObject{{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403));
    const Event ring(content, QStringLiteral("org.matrix.msc4075.rtc.notification"), ringId, bob,
                     QDateTime::currentDateTimeUtc().addSecs(-600), room.get());
    auto timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, {ring}});
    timeline->cancelSubscriptions();
    MessageDisplay display;
    display.setTimeline(timeline);
    const auto tile = [&] { return display.item(ringId, {}, {}, false, {}, {}, 400).callTile; };
    const QString shownFirst = tile().status;
    const QString failure = QStringLiteral("Unable to load call summary");
    ASSERT_TRUE(
        processEventsUntil([&] { return loggedMessages(LogLevel::warning).contains(failure); }));
    EXPECT_EQ(tile().status, shownFirst);
    EXPECT_EQ(homeserver.server().requestCount(relationsPath(ringId)), 1);
    EXPECT_EQ(loggedMessages(LogLevel::warning).count(failure), 1);
}

} // namespace
} // namespace zv
