#include "message_view/message_display.h"
#include "message_view/poll_tile.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "support/language_scope.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

TEST(PollTileSelection, ATapAddsUpToTheLimitThenStandsAlone) {
    struct Case {
        const char *name;
        QStringList current;
        QString tapped;
        qint64 maxSelections;
        QStringList expected;
    };
    const Case cases[] = {
        {"first tap", {}, "A", 2, {"A"}},
        {"second answer joins", {"A"}, "B", 2, {"A", "B"}},
        {"past the limit the tapped one stands alone", {"A", "B"}, "C", 2, {"C"}},
        {"a single-choice poll switches", {"A"}, "B", 1, {"B"}},
        {"a chosen answer stays chosen", {"A", "B"}, "A", 2, {"A", "B"}},
        {"a poll without selections keeps the tapped one", {}, "A", 0, {"A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextPollSelection(c.current, c.tapped, c.maxSelections), c.expected);
    }
}

// Alice's room with Bob; Carol votes without being a member.
class PollTileTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }
    void TearDown() override {
        for (const auto &timeline : std::as_const(timelines)) {
            timeline->cancelSubscriptions();
        }
        SignedInRoomFixture::TearDown();
    }

    Event poll(const QString &sender, PollKind kind, qint64 maxSelections = 1) {
        const PollStartContent start{
            kind, maxSelections, QStringLiteral("Lunch?"), {{"a", "Rice"}, {"b", "Noodles"}}};
        return Event(PollEventContent{QStringLiteral("Lunch?"), start}.toJson(),
                     QStringLiteral("org.matrix.msc3381.poll.start"), QStringLiteral("$poll"),
                     sender, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get());
    }

    Event related(const QString &id, const QString &sender, const QString &type, QJsonObject body,
                  qint64 ts) {
        body.insert("m.relates_to",
                    QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}});
        return Event(body, type, id, sender, QDateTime::fromMSecsSinceEpoch(ts, Qt::UTC),
                     room.get());
    }

    Event vote(const QString &id, const QString &sender, QStringList ids, qint64 ts) {
        return related(id, sender, "org.matrix.msc3381.poll.response",
                       {{"org.matrix.msc3381.poll.response",
                         QJsonObject{{"answers", QJsonArray::fromStringList(ids)}}}},
                       ts);
    }

    Timeline &timelineOf(QList<Event> events) {
        timelines.append(std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, events}));
        return *timelines.last();
    }

    QList<std::shared_ptr<Timeline>> timelines;
};

TEST_F(PollTileTest, AnUndisclosedOpenPollHidesItsCountsFromAllButItsCreator) {
    const LanguageScope english(Language::english);
    const Event bobsPoll = poll(bob, PollKind::undisclosed);
    const PollTileState seen =
        pollTileState(bobsPoll, timelineOf({vote("$v", bob, {"a"}, 2000), bobsPoll}));
    EXPECT_FALSE(seen.showResults);
    EXPECT_TRUE(seen.canVote);
    EXPECT_EQ(seen.footer, PollFooter::AnswersHidden);
    EXPECT_EQ(seen.footerText, "Answers will be visible when poll has ended");
    EXPECT_EQ(inLanguage(Language::thai,
                         [&] { return pollTileState(bobsPoll, *timelines.last()).footerText; }),
              "จะเห็นคำตอบเมื่อปิดโพลแล้ว");

    const Event ownPoll = poll(alice, PollKind::undisclosed);
    const PollTileState own = pollTileState(ownPoll, timelineOf({ownPoll}));
    EXPECT_EQ(own.footer, PollFooter::EndButton);
    EXPECT_EQ(own.footerText, "End poll");
}

TEST_F(PollTileTest, CountsSharesAndVotersOfADisclosedPoll) {
    const LanguageScope english(Language::english);
    const Event start = poll(bob, PollKind::disclosed, 2);
    const PollTileState state = pollTileState(
        start, timelineOf({vote("$3", carol, {"a"}, 4000), vote("$2", bob, {"a", "b"}, 3000),
                           vote("$1", alice, {"b"}, 2000), start}));
    ASSERT_EQ(state.answers.size(), 2);
    EXPECT_EQ(state.answers[0].votes, 2);
    EXPECT_EQ(state.answers[0].voteLabel, "2 votes");
    EXPECT_DOUBLE_EQ(state.answers[0].share, 2.0 / 3.0);
    EXPECT_FALSE(state.answers[0].chosen);
    EXPECT_TRUE(state.answers[1].chosen);
    EXPECT_EQ(state.answers[1].votes, 2);
    // Carol has no member state here: her id's localpart names her.
    EXPECT_TRUE(state.answers[0].voterNames.contains("carol"));
    EXPECT_EQ(state.footer, PollFooter::Nothing);

    const PollTileState one =
        pollTileState(start, timelineOf({vote("$4", bob, {"a"}, 3000), start}));
    EXPECT_EQ(one.answers[0].voteLabel, "One vote");
    EXPECT_EQ(one.answers[1].voteLabel, "0 votes");
    EXPECT_DOUBLE_EQ(one.answers[1].share, 0);
}

TEST_F(PollTileTest, AnEndedPollShowsResultsToEveryoneAndTakesNoVotes) {
    const LanguageScope english(Language::english);
    const Event start = poll(alice, PollKind::undisclosed);
    const PollTileState state = pollTileState(
        start, timelineOf({related("$end", alice, "org.matrix.msc3381.poll.end",
                                   {{"org.matrix.msc3381.poll.end", QJsonObject()}}, 5000),
                           vote("$1", bob, {"a"}, 2000), start}));
    EXPECT_TRUE(state.ended);
    EXPECT_TRUE(state.showResults);
    EXPECT_FALSE(state.canVote);
    EXPECT_EQ(state.footer, PollFooter::Ended);
    EXPECT_EQ(state.footerText, "Poll has been ended");
}

TEST_F(PollTileTest, VotesTheLoadedEventsLackAreAskedOfTheServerOnce) {
    const PollStartContent content{
        PollKind::disclosed, 1, QStringLiteral("Lunch?"), {{"a", "Rice"}, {"b", "Noodles"}}};
    const QString pollId =
        homeserver.appendEvent(roomId, bob, QStringLiteral("org.matrix.msc3381.poll.start"),
                               PollEventContent{QStringLiteral("Lunch?"), content}.toJson());
    homeserver.appendEvent(
        roomId, bob, QStringLiteral("org.matrix.msc3381.poll.response"),
        QJsonObject{
            {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", pollId}}},
            {"org.matrix.msc3381.poll.response", QJsonObject{{"answers", QJsonArray{"b"}}}}});
    const Event start(PollEventContent{QStringLiteral("Lunch?"), content}.toJson(),
                      QStringLiteral("org.matrix.msc3381.poll.start"), pollId, bob,
                      QDateTime::currentDateTimeUtc(), room.get());
    // A timeline that holds the poll alone and follows nothing more.
    auto timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, {start}});
    timeline->cancelSubscriptions();
    MessageDisplay display;
    display.setTimeline(timeline);
    EXPECT_EQ(display.pollTile(pollId).answers.value(1).votes, 0);
    ASSERT_TRUE(
        processEventsUntil([&] { return display.pollTile(pollId).answers.value(1).votes == 1; }));
    const QString relations = QStringLiteral("/_matrix/client/v1/rooms/") + roomId +
                              QStringLiteral("/relations/") + pollId;
    EXPECT_EQ(homeserver.server().requestCount(relations), 1);
}

TEST_F(PollTileTest, VotersShowWithTheirPictureOrByTheirLocalpart) {
    homeserver.appendEvent(
        roomId, bob, QStringLiteral("m.room.member"),
        {{"membership", "join"}, {"displayname", "Bob"}, {"avatar_url", "mxc://localhost/bob"}},
        bob);
    ASSERT_TRUE(
        processEventsUntil([&] { return room->memberOrPlaceholder(bob).avatarUrl().has_value(); }));
    const Event start = poll(bob, PollKind::disclosed, 2);
    const PollTileState state = pollTileState(
        start, timelineOf({vote("$2", carol, {"a"}, 3000), vote("$1", bob, {"a"}, 2000), start}));
    ASSERT_EQ(state.answers.size(), 2);
    const PollAnswerRow &rice = state.answers[0];
    ASSERT_EQ(rice.voterNames.size(), 2);
    ASSERT_EQ(rice.voterAvatarUris.size(), 2);
    const qsizetype bobAt = rice.voterNames.indexOf("Bob");
    const qsizetype carolAt = rice.voterNames.indexOf("carol");
    ASSERT_NE(bobAt, -1) << rice.voterNames.join(", ").toStdString();
    ASSERT_NE(carolAt, -1) << "no member state: the localpart names her";
    EXPECT_EQ(rice.voterAvatarUris[bobAt], "mxc://localhost/bob");
    EXPECT_EQ(rice.voterAvatarUris[carolAt], "") << "and she has no picture";
    EXPECT_TRUE(state.answers[1].voterAvatarUris.isEmpty());
}

TEST_F(PollTileTest, AddressesInTheQuestionAreLinksOfTheItemAndMarkupStaysText) {
    const QString question = QStringLiteral("<b>Lunch</b> at https://example.com/menu ?");
    const PollStartContent start{PollKind::disclosed, 1, question, {{"a", "Yes"}, {"b", "No"}}};
    const Event event(PollEventContent{question, start}.toJson(),
                      QStringLiteral("org.matrix.msc3381.poll.start"), QStringLiteral("$poll"), bob,
                      QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get(),
                      EventStatus::sending);
    auto timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, {event}});
    timeline->cancelSubscriptions();
    MessageDisplay display;
    display.setTimeline(timeline);
    const auto linked = [&] {
        return display.pollTile(event.eventId, Qt::black, Qt::blue)
            .questionText.contains(QStringLiteral("zv:link/0"));
    };
    ASSERT_TRUE(processEventsUntil(linked));
    const QString rich = display.pollTile(event.eventId, Qt::black, Qt::blue).questionText;
    EXPECT_FALSE(rich.contains(QStringLiteral("<b>"))) << rich.toStdString();
    EXPECT_TRUE(rich.contains(QStringLiteral("&lt;b&gt;"))) << rich.toStdString();

    QString opened;
    QObject::connect(&display, &MessageDisplay::openLinkRequested,
                     [&](const QString &url, const QString &) { opened = url; });
    display.activateLink(event.eventId, QStringLiteral("zv:link/0"));
    EXPECT_EQ(opened, "https://example.com/menu");
}

TEST_F(PollTileTest, AnUnreadablePollShowsItsNotice) {
    const LanguageScope english(Language::english);
    const Event broken(QJsonObject{{"org.matrix.msc3381.poll.start", QJsonObject()}},
                       QStringLiteral("org.matrix.msc3381.poll.start"), QStringLiteral("$poll"),
                       bob, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get());
    const PollTileState state = pollTileState(broken, timelineOf({broken}));
    EXPECT_TRUE(state.invalid);
    EXPECT_EQ(state.footerText, "Unable to parse poll event...");
}

} // namespace
} // namespace zv
