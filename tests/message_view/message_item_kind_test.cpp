#include "message_view/bubble_geometry.h"
#include "message_view/message_item_kind.h"
#include "support/event_json.h"
#include "support/matrix_spec_fixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString examples = testing::specDataDir() + "event-schemas/examples/";

Event exampleEvent(const QString &file) {
    return Event::fromJson(testing::loadSpecJson(examples + file).toObject(), nullptr);
}

Event madeEvent(const QString &type, const QJsonObject &content,
                const QJsonObject &unsignedData = {}) {
    return Event::fromJson(
        testing::roomEventJson(type, QStringLiteral("$made"), QStringLiteral("@bob:localhost"),
                               1'700'000'000'000, content, std::nullopt, unsignedData),
        nullptr);
}

TEST(MessageItemKindTest, FixtureTimelineGivesTheKindOfEveryEvent) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    using K = MessageItemKind;
    struct Case {
        QString file;
        K kind;
    };
    const QList<Case> fromMatrixExamples{
        {"m.room.message$m.text.yaml", K::bubble},
        {"m.room.message$m.emote.yaml", K::bubble},
        {"m.room.message$m.notice.yaml", K::bubble},
        {"m.room.message$m.image.yaml", K::bubble},
        {"m.room.message$m.video.yaml", K::bubble},
        {"m.room.message$m.audio.yaml", K::bubble},
        {"m.room.message$m.file.yaml", K::bubble},
        {"m.room.message$m.location.yaml", K::bubble},
        {"m.room.message$m.server_notice.yaml", K::bubble},
        {"m.room.message$m.key.verification.request.yaml", K::infoRow},
        {"m.sticker.yaml", K::bubble},
        {"m.room.encrypted$megolm.yaml", K::bubble},
        {"m.call.invite.yaml", K::bubble},
        {"m.call.hangup.yaml", K::nothing},
        {"m.call.answer.yaml", K::nothing},
        {"m.call.candidates.yaml", K::nothing},
        {"m.call.negotiate.yaml", K::nothing},
        {"m.call.reject.yaml", K::nothing},
        {"m.call.select_answer.yaml", K::nothing},
        {"m.call.sdp_stream_metadata_changed.yaml", K::nothing},
        {"m.reaction.yaml", K::infoRow},
        {"m.room.redaction.yaml", K::infoRow},
        {"m.room.member.yaml", K::infoRow},
        {"m.room.member$third_party_invite.yaml", K::infoRow},
        {"m.room.name.yaml", K::infoRow},
        {"m.room.topic.yaml", K::infoRow},
        {"m.room.avatar.yaml", K::infoRow},
        {"m.room.create.yaml", K::infoRow},
        {"m.room.power_levels.yaml", K::infoRow},
        {"m.room.join_rules.yaml", K::infoRow},
        {"m.room.history_visibility.yaml", K::infoRow},
        {"m.room.guest_access.yaml", K::infoRow},
        {"m.room.encryption.yaml", K::infoRow},
        {"m.room.canonical_alias.yaml", K::infoRow},
        {"m.room.pinned_events.yaml", K::infoRow},
        {"m.room.tombstone.yaml", K::infoRow},
        {"m.room.server_acl.yaml", K::infoRow},
    };
    int checked = 0;
    for (const Case &c : fromMatrixExamples) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(messageItemKind(exampleEvent(c.file)), c.kind);
        ++checked;
    }
    const QJsonObject text{{"msgtype", "m.text"}, {"body", "hi"}};
    const QJsonObject redactedBy{
        {"redacted_because", QJsonObject{{"type", "m.room.redaction"},
                                         {"event_id", "$r"},
                                         {"sender", "@bob:localhost"},
                                         {"origin_server_ts", qint64(1'700'000'000'001)},
                                         {"content", QJsonObject{}}}}};
    struct Made {
        const char *name;
        Event event;
        K kind;
    };
    const QList<Made> made{
        {"redacted message", madeEvent("m.room.message", {}, redactedBy), K::nothing},
        {"redacted sticker", madeEvent("m.sticker", {}, redactedBy), K::nothing},
        {"poll start", madeEvent("org.matrix.msc3381.poll.start", {}), K::bubble},
        {"call notification", madeEvent("org.matrix.msc4075.rtc.notification", {}), K::bubble},
        {"message without msgtype", madeEvent("m.room.message", {{"body", "x"}}), K::bubble},
        {"unknown type", madeEvent("com.example.unknown", text), K::infoRow},
        {"call member state", madeEvent("m.call.member", {}), K::nothing},
    };
    for (const Made &c : made) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageItemKind(c.event), c.kind);
        ++checked;
    }
    EXPECT_GE(checked, 40);
}

Event messageAt(const QDateTime &time, const QString &sender = QStringLiteral("@bob:localhost"),
                const QString &type = QStringLiteral("m.room.message")) {
    return Event::fromJson(
        testing::roomEventJson(type, "$" + QString::number(time.toMSecsSinceEpoch()), sender,
                               time.toMSecsSinceEpoch(), testing::textContent("x")),
        nullptr);
}

TEST(BubbleGeometryTest, RunsJoinWithinFiveMinutesOnTheSameDay) {
    const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::systemTimeZone());
    const QDateTime lateNight(QDate(2026, 3, 4), QTime(23, 59, 30), QTimeZone::systemTimeZone());
    struct Case {
        const char *name;
        std::optional<Event> neighbour;
        Event event;
        bool joins;
    };
    const QList<Case> cases{
        {"4:59 apart", messageAt(noon), messageAt(noon.addSecs(299)), true},
        {"5:00 apart", messageAt(noon), messageAt(noon.addSecs(300)), false},
        {"4:59 apart, newer neighbour", messageAt(noon.addSecs(299)), messageAt(noon), true},
        {"one minute across midnight", messageAt(lateNight), messageAt(lateNight.addSecs(60)),
         false},
        {"other sender", messageAt(noon, "@carol:localhost"), messageAt(noon.addSecs(10)), false},
        {"sticker above", messageAt(noon, "@bob:localhost", "m.sticker"),
         messageAt(noon.addSecs(10)), true},
        {"poll above", messageAt(noon, "@bob:localhost", "org.matrix.msc3381.poll.start"),
         messageAt(noon.addSecs(10)), false},
        {"no neighbour", std::nullopt, messageAt(noon), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinsRun(c.neighbour, c.event), c.joins);
    }
}

TEST(BubbleGeometryTest, ThreeMessagesInARowGetTheirCornersInBothStyles) {
    // Own messages sit on the right: the sender-side corners are the right ones.
    struct Case {
        const char *name;
        bool compactLight;
        bool joinedAbove;
        bool joinedBelow;
        BubbleRadii own;
        BubbleRadii other;
    };
    const QList<Case> cases{
        {"default top", false, false, true, {18, 18, 18, 18}, {18, 18, 18, 18}},
        {"default middle", false, true, true, {18, 18, 18, 18}, {18, 18, 18, 18}},
        {"default last", false, true, false, {18, 18, 6, 18}, {18, 18, 18, 6}},
        {"compact top", true, false, true, {14, 14, 14, 14}, {14, 14, 14, 14}},
        {"compact middle", true, true, true, {14, 5, 14, 14}, {5, 14, 14, 14}},
        {"compact last", true, true, false, {14, 5, 5, 14}, {5, 14, 14, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bubbleRadii(true, c.joinedAbove, c.joinedBelow, c.compactLight), c.own);
        EXPECT_EQ(bubbleRadii(false, c.joinedAbove, c.joinedBelow, c.compactLight), c.other);
    }
}

TEST(BubbleGeometryTest, TailAndWidthFollowTheWindow) {
    const QPainterPath own = bubbleTailPath(100, 40, true);
    EXPECT_EQ(own.elementAt(0).x, 92);
    EXPECT_EQ(own.elementAt(0).y, 26);
    const QPainterPath other = bubbleTailPath(100, 40, false);
    EXPECT_EQ(other.elementAt(0).x, 8);
    EXPECT_EQ(bubbleMaxWidth(1000, false), 570);
    EXPECT_EQ(bubbleMaxWidth(600, false), 450);
    EXPECT_NEAR(bubbleMaxWidth(500, true), 410, 1e-9);
    EXPECT_TRUE(isWideLayout(841));
    EXPECT_FALSE(isWideLayout(840));
}

} // namespace
} // namespace zv
