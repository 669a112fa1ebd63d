/*
 * Tests polls from the sending side and the counting side. The event builders make a poll with the
 * fixed id $poll and votes and ends that refer to it, and timelineOf() puts them in a timeline
 * from which the responses and the end are worked out. The sending tests await calls on the room
 * or the event and then look at the requests the test homeserver recorded, so a refusal is proven
 * by its message and by the absence of a request.
 */
#include "api/format_exception.h"
#include "room/poll.h"
#include "room/room.h"
#include "room/timeline.h"
#include "signed_in_room_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Returns the message of a std::exception thrown by run, or a null string when nothing is thrown,
// which compares equal to an empty one. The await belongs inside run, so that an error is caught
// whether the call throws at once or while it is awaited.
QString errorText(const std::function<void()> &run) {
    try {
        run();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Ids count from 1 and match the text: answers(2) gives id 1 with "Answer 1" and id 2 with "Answer
// 2".
QList<PollAnswer> answers(int count) {
    QList<PollAnswer> list;
    for (int i = 1; i <= count; ++i) {
        list.append({QString::number(i), QStringLiteral("Answer %1").arg(i)});
    }
    return list;
}

// Alice's room with Bob, who has no power to redact.
class PollTest : public SignedInRoomFixture {
protected:
    // The base set-up comes first, and the room has to be there before a test calls the event
    // builders, which pass room.get() into their events.
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    // The timelines were built on the room's raw pointer, so their subscriptions are cancelled
    // before the base class takes its set-up down. std::as_const keeps the loop from detaching the
    // list.
    void TearDown() override {
        for (const auto &timeline : std::as_const(timelines)) {
            timeline->cancelSubscriptions();
        }
        SignedInRoomFixture::TearDown();
    }

    // The time of 1000 ms is earlier than that of the votes and ends in this file, which start at
    // 2000 ms. The sender matters for endPoll(), where a poll from someone else needs the power to
    // redact.
    Event poll(qint64 maxSelections = 1, const QString &sender = alice) {
        const PollStartContent start{PollKind::disclosed,
                                     maxSelections,
                                     QStringLiteral("Lunch?"),
                                     {{"a", "Rice"}, {"b", "Noodles"}, {"c", "Soup"}}};
        return Event(PollEventContent{QStringLiteral("Lunch?"), start}.toJson(),
                     QStringLiteral("org.matrix.msc3381.poll.start"), QStringLiteral("$poll"),
                     sender, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get());
    }

    // The ids go in unchecked, so a test can pass unknown, repeated or too many ones and leave the
    // sorting out to the code that counts.
    Event vote(const QString &id, const QString &sender, QStringList ids, qint64 ts) {
        return Event(QJsonObject{{"m.relates_to",
                                  QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
                                 {"org.matrix.msc3381.poll.response",
                                  QJsonObject{{"answers", QJsonArray::fromStringList(ids)}}}},
                     QStringLiteral("org.matrix.msc3381.poll.response"), id, sender,
                     QDateTime::fromMSecsSinceEpoch(ts, Qt::UTC), room.get());
    }

    Event end(const QString &id, const QString &sender, qint64 ts) {
        return Event(QJsonObject{{"m.relates_to",
                                  QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
                                 {"org.matrix.msc3381.poll.end", QJsonObject()}},
                     QStringLiteral("org.matrix.msc3381.poll.end"), id, sender,
                     QDateTime::fromMSecsSinceEpoch(ts, Qt::UTC), room.get());
    }

    // Newest first, as a timeline holds them.
    Timeline &timelineOf(QList<Event> events) {
        // The list owns the timeline through a shared_ptr, so the returned reference stays valid
        // while more timelines are appended, until the fixture object is destroyed.
        timelines.append(std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, events}));
        return *timelines.last();
    }

    // Reads the homeserver's record anew on each call, so calls before and after an action can be
    // compared. Other methods on the same path are left out.
    QList<RecordedRequest> pollPuts() const {
        QList<RecordedRequest> puts;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/org.matrix.msc3381.poll.start/")) {
            if (request.method == "PUT") {
                puts.append(request);
            }
        }
        return puts;
    }

    QList<std::shared_ptr<Timeline>> timelines;
};

TEST_F(PollTest, TwentyAnswersAreSentAndTwentyOneRefusedBeforeAnything) {
    EXPECT_TRUE(await(room->startPoll(QStringLiteral("Which?"), answers(20), PollKind::disclosed, 1,
                                      QStringLiteral("poll-20"))));
    ASSERT_EQ(pollPuts().size(), 1);
    const PollEventContent sent =
        PollEventContent::fromJson(QJsonDocument::fromJson(pollPuts().first().body).object());
    EXPECT_EQ(sent.start.answers, answers(20));
    // The fallback text numbers the answers from 0 by position, not by id: the answer with id 1
    // appears as "0. Answer 1".
    EXPECT_TRUE(sent.fallbackText.startsWith("Which?\n0. Answer 1\n1. Answer 2\n"));

    EXPECT_EQ(
        errorText([&] {
            await(room->startPoll(QStringLiteral("Which?"), answers(21), PollKind::disclosed, 1));
        }),
        "Client must not set more than 20 answers in a poll");
    // Still the one request from the twenty answers, so the refused poll never reached the server.
    EXPECT_EQ(pollPuts().size(), 1);
}

TEST_F(PollTest, ThePollContentReadsBackAndAnUnknownKindIsNoKind) {
    const PollStartContent start{PollKind::undisclosed, 2, QStringLiteral("Q"), answers(2)};
    QJsonObject json = start.toJson();
    EXPECT_EQ(json.value("kind").toString(), "org.matrix.msc3381.poll.undisclosed");
    EXPECT_EQ(PollStartContent::fromJson(json).answers, answers(2));
    // An unknown kind is no parse error: the content is read and kind is left unset. The throw
    // expected below therefore comes from the missing max_selections, although the unknown kind is
    // still in the object.
    json.insert("kind", "org.example.other");
    EXPECT_FALSE(PollStartContent::fromJson(json).kind);
    json.remove("max_selections");
    EXPECT_THROW(PollStartContent::fromJson(json), FormatException);
}

TEST_F(PollTest, TheResponsesThatCount) {
    using Responses = QMap<QString, QSet<QString>>;
    struct Case {
        const char *name;
        qint64 maxSelections;
        QList<Event> events;
        Responses expected;
        bool ended;
    };
    // Events are listed newest first. With two selections allowed, the ids x, c, c, b, a give c
    // and b: x is not in the poll, the second c adds nothing, and a comes after the limit is
    // reached. A withdrawn vote leaves bob in the map with an empty set, while a vote that came
    // after the end leaves no entry for him. Bob's own end at 4000 has no effect, so his vote at
    // 5000 counts.
    const QList<Case> cases = {
        {"A then B counts B",
         1,
         {vote("$2", bob, {"b"}, 3000), vote("$1", bob, {"a"}, 2000)},
         {{bob, {"b"}}},
         false},
        {"a vote after the end is ignored, the earlier one counts",
         1,
         {vote("$3", bob, {"b"}, 5000), end("$end", alice, 4000), vote("$1", bob, {"a"}, 2000)},
         {{bob, {"a"}}},
         true},
        {"a vote after the end is the only one",
         1,
         {vote("$3", bob, {"b"}, 5000), end("$end", alice, 4000)},
         {},
         true},
        {"an end from below the redact level does not end it",
         1,
         {vote("$3", bob, {"b"}, 5000), end("$end", bob, 4000), vote("$1", bob, {"a"}, 2000)},
         {{bob, {"b"}}},
         false},
        {"three ids in a single-choice poll are one vote",
         1,
         {vote("$1", bob, {"a", "b", "c"}, 2000)},
         {{bob, {"a"}}},
         false},
        {"ids the poll lacks are dropped",
         2,
         {vote("$1", bob, {"x", "c", "c", "b", "a"}, 2000)},
         {{bob, {"c", "b"}}},
         false},
        {"an empty vote withdraws",
         1,
         {vote("$2", bob, {}, 3000), vote("$1", bob, {"a"}, 2000)},
         {{bob, {}}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event start = poll(c.maxSelections);
        // The poll start is the oldest event, so it goes at the end of the list.
        Timeline &timeline = timelineOf(c.events + QList<Event>{start});
        EXPECT_EQ(start.pollResponses(timeline), c.expected);
        EXPECT_EQ(start.isPollEnded(timeline), c.ended);
    }
}

TEST_F(PollTest, AnswersAndTheEndAreRefusedBeforeSending) {
    // The count covers paths under rooms/, which leaves out the client's running sync. The three
    // refused calls must add nothing to it, and the end that Alice may send for Bob's poll adds
    // the one request expected below.
    const int before = homeserver.server().requestCount("/_matrix/client/v3/rooms/");
    EXPECT_EQ(errorText([&] {
                  await(poll(1).answerPoll({"a", "b"}));
              }),
              "Selected more answers than allowed in this poll.");
    const Event notAPoll(QJsonObject{{"msgtype", "m.text"}, {"body", "hi"}},
                         QStringLiteral("m.room.message"), QStringLiteral("$text"), alice,
                         QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get());
    EXPECT_EQ(errorText([&] { await(notAPoll.answerPoll({"a"})); }), "Event is not a poll.");
    EXPECT_EQ(errorText([&] { await(notAPoll.endPoll()); }), "Event is not a poll.");
    EXPECT_EQ(errorText([&] { await(poll(1, bob).endPoll()); }), QString())
        << "Alice made the room and may redact";
    EXPECT_EQ(homeserver.server().requestCount("/_matrix/client/v3/rooms/"), before + 1);
}

TEST_F(PollTest, AVoteGoesOutAsAReference) {
    // Two selections are allowed here, so both ids pass the limit.
    const Event start = poll(2);
    EXPECT_TRUE(await(start.answerPoll({"b", "a"}, QStringLiteral("vote-1"))));
    // The client's sync goes on meanwhile: the vote is the one event sent, not the last request.
    QList<RecordedRequest> sends;
    for (const RecordedRequest &request : homeserver.server().requests()) {
        if (request.method == "PUT" && request.decodedPath.contains(QStringLiteral("/send/"))) {
            sends.append(request);
        }
    }
    ASSERT_EQ(sends.size(), 1);
    const RecordedRequest put = sends.first();
    EXPECT_TRUE(put.decodedPath.endsWith("/send/org.matrix.msc3381.poll.response/vote-1"));
    // The whole body is compared, so an extra key would fail the test too. The answers keep the
    // order they were given in, b before a, and the path above ends in the transaction id vote-1.
    EXPECT_EQ(
        QJsonDocument::fromJson(put.body).object(),
        (QJsonObject{
            {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
            {"org.matrix.msc3381.poll.response", QJsonObject{{"answers", QJsonArray{"b", "a"}}}}}));
}

} // namespace
} // namespace zv
