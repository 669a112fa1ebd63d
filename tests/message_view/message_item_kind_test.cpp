/*
 * Pins down how timeline events are classified and how message bubbles are joined and shaped.
 * Small builders turn JSON, either read from specification example files or put together in place,
 * into events, and the tests pass those to messageItemKind and joinsRun. The remaining tests feed
 * plain flags and sizes to the geometry functions. Apart from the last test, cases sit in tables
 * walked by a loop, so covering a new case usually means adding a row.
 */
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

// Ends in a slash so that a bare file name can be appended. As a namespace-level constant it is
// set up outside any test body, so specDataDir has to work without test setup.
const QString examples = testing::specDataDir() + "event-schemas/examples/";

// Qt's toObject gives an empty object for JSON of another shape, so such a file would reach
// fromJson as an event with no fields rather than stop here.
Event exampleEvent(const QString &file) {
    return Event::fromJson(testing::loadSpecJson(examples + file).toObject(), nullptr);
}

// Id, sender and timestamp are fixed, so two events made here differ only in type, content and
// unsigned data. They all share the id $made and can't be told apart by it.
Event madeEvent(const QString &type, const QJsonObject &content,
                const QJsonObject &unsignedData = {}) {
    return Event::fromJson(
        testing::roomEventJson(type, QStringLiteral("$made"), QStringLiteral("@bob:localhost"),
                               1'700'000'000'000, content, std::nullopt, unsignedData),
        nullptr);
}

TEST(MessageItemKindTest, FixtureTimelineGivesTheKindOfEveryEvent) {
    // Stands ahead of the first exampleEvent call, because the table below is read from fixture
    // files.
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    using K = MessageItemKind::Value;
    struct Case {
        QString file;
        K kind;
    };
    // The type alone doesn't settle the kind: nine m.room.message rows expect a bubble, while the
    // verification request, also an m.room.message, expects an info row. Among the call events
    // here, only the invite is drawn.
    const QList<Case> fromMatrixExamples{
        {"m.room.message$m.text.yaml", K::Bubble},
        {"m.room.message$m.emote.yaml", K::Bubble},
        {"m.room.message$m.notice.yaml", K::Bubble},
        {"m.room.message$m.image.yaml", K::Bubble},
        {"m.room.message$m.video.yaml", K::Bubble},
        {"m.room.message$m.audio.yaml", K::Bubble},
        {"m.room.message$m.file.yaml", K::Bubble},
        {"m.room.message$m.location.yaml", K::Bubble},
        {"m.room.message$m.server_notice.yaml", K::Bubble},
        {"m.room.message$m.key.verification.request.yaml", K::InfoRow},
        {"m.sticker.yaml", K::Bubble},
        {"m.room.encrypted$megolm.yaml", K::Bubble},
        {"m.call.invite.yaml", K::Bubble},
        {"m.call.hangup.yaml", K::Nothing},
        {"m.call.answer.yaml", K::Nothing},
        {"m.call.candidates.yaml", K::Nothing},
        {"m.call.negotiate.yaml", K::Nothing},
        {"m.call.reject.yaml", K::Nothing},
        {"m.call.select_answer.yaml", K::Nothing},
        {"m.call.sdp_stream_metadata_changed.yaml", K::Nothing},
        {"m.reaction.yaml", K::InfoRow},
        {"m.room.redaction.yaml", K::InfoRow},
        {"m.room.member.yaml", K::InfoRow},
        {"m.room.member$third_party_invite.yaml", K::InfoRow},
        {"m.room.name.yaml", K::InfoRow},
        {"m.room.topic.yaml", K::InfoRow},
        {"m.room.avatar.yaml", K::InfoRow},
        {"m.room.create.yaml", K::InfoRow},
        {"m.room.power_levels.yaml", K::InfoRow},
        {"m.room.join_rules.yaml", K::InfoRow},
        {"m.room.history_visibility.yaml", K::InfoRow},
        {"m.room.guest_access.yaml", K::InfoRow},
        {"m.room.encryption.yaml", K::InfoRow},
        {"m.room.canonical_alias.yaml", K::InfoRow},
        {"m.room.pinned_events.yaml", K::InfoRow},
        {"m.room.tombstone.yaml", K::InfoRow},
        {"m.room.server_acl.yaml", K::InfoRow},
    };
    int checked = 0;
    for (const Case &c : fromMatrixExamples) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what ties a failure to
        // its row.
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(messageItemKind(exampleEvent(c.file)), c.kind);
        ++checked;
    }
    const QJsonObject text{{"msgtype", "m.text"}, {"body", "hi"}};
    // The redaction is stamped one millisecond after the events from madeEvent. The qint64 cast
    // selects one QJsonValue constructor where the bare literal, being a long on some platforms,
    // would be ambiguous.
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
    // The unknown type carries a complete text body and still expects an info row, whereas a
    // message lacking msgtype stays a bubble. Redaction turns a message or sticker from a bubble
    // into nothing.
    const QList<Made> made{
        {"redacted message", madeEvent("m.room.message", {}, redactedBy), K::Nothing},
        {"redacted sticker", madeEvent("m.sticker", {}, redactedBy), K::Nothing},
        {"poll start", madeEvent("org.matrix.msc3381.poll.start", {}), K::Bubble},
        {"call notification", madeEvent("org.matrix.msc4075.rtc.notification", {}), K::Bubble},
        {"message without msgtype", madeEvent("m.room.message", {{"body", "x"}}), K::Bubble},
        {"unknown type", madeEvent("com.example.unknown", text), K::InfoRow},
        {"call member state", madeEvent("m.call.member", {}), K::Nothing},
    };
    for (const Made &c : made) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageItemKind(c.event), c.kind);
        ++checked;
    }
    // The tables hold 37 and 7 rows, 44 in total, so up to four can go before this fails.
    EXPECT_GE(checked, 40);
}

// The id comes from the timestamp, so events built for the same millisecond share an id. The two
// events within each row below have different times.
Event messageAt(const QDateTime &time, const QString &sender = QStringLiteral("@bob:localhost"),
                const QString &type = QStringLiteral("m.room.message")) {
    return Event::fromJson(
        testing::roomEventJson(type, "$" + QString::number(time.toMSecsSinceEpoch()), sender,
                               time.toMSecsSinceEpoch(), testing::textContent("x")),
        nullptr);
}

TEST(BubbleGeometryTest, RunsJoinWithinFiveMinutesOnTheSameDay) {
    const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::systemTimeZone());
    // Sixty seconds later it is 00:00:30 on the next local day. That gap is far below five
    // minutes, so only the change of date can break the run.
    const QDateTime lateNight(QDate(2026, 3, 4), QTime(23, 59, 30), QTimeZone::systemTimeZone());
    struct Case {
        const char *name;
        std::optional<Event> neighbour;
        Event event;
        bool joins;
    };
    // The limit is exclusive: 299 seconds joins and 300 does not, and the neighbour may be older
    // or newer. A sticker joins a message but a poll start doesn't, although messageItemKind gives
    // a bubble for both.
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
    // Own bubbles change only their second and third radii, other people's only the first and
    // fourth. In the compact style a join above cuts the first of that pair to 5, and the last
    // bubble of a run cuts both. The default style ignores joins above and below until the last
    // bubble, where one corner drops to 6.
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
    // Element 0 is the point where the path starts. For a 100 by 40 bubble it lies 8 in from the
    // sender's side, at x 92 or 8, and 14 above the bottom, 40 - 14 = 26.
    EXPECT_EQ(own.elementAt(0).x, 92);
    EXPECT_EQ(own.elementAt(0).y, 26);
    const QPainterPath other = bubbleTailPath(100, 40, false);
    EXPECT_EQ(other.elementAt(0).x, 8);
    // The share of the window depends on its width: 570 of 1000 is 57%, 450 of 600 is 75%. With
    // the flag set, 410 of 500 is 82%, compared with a tolerance because floating-point rounding
    // may miss the exact value.
    EXPECT_EQ(bubbleMaxWidth(1000, false), 570);
    EXPECT_EQ(bubbleMaxWidth(600, false), 450);
    EXPECT_NEAR(bubbleMaxWidth(500, true), 410, 1e-9);
}

} // namespace
} // namespace zv
