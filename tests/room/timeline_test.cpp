/*
 * Drives a room's timeline through a signed-in client and a scripted homeserver, checking what is
 * listed, what is stored and which requests go out. Test events enter through a sync answer, a
 * history or context response, or a direct applyEvent call, and end up in chunk.events, which runs
 * newest first, with index 0 on top. The fixture passes callbacks that log the indexes of inserts
 * and changes and count updates, so a test can check both the list and the notices that built it.
 * Much of this arrives through the event loop, so tests wait with processEventsUntil before they
 * look.
 */
#include "room/room.h"
#include "room/timeline.h"
#include "store/tuple_key.h"
#include "support/event_json.h"
#include "support/room_test_access.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString roomId = QStringLiteral("!timeline:localhost");
// Key in an event's unsigned data that carries the sending status. The tests below use -2 for a
// failed send, -1 for one in progress and 0 for sent; an event without the key is shown as synced.
const QString marker = QStringLiteral("com.tamrisk.tamrisksdk.message_sending_status");
// The test clock's start; local echoes must be younger than the send timeout.
constexpr qint64 nowTs = 1'700'000'000'000;
// Stored messages start 1,000 seconds before the clock's start, so even 250 of them at one-second
// spacing end 751 seconds before it, and echoes stamped nowTs are newer than them.
constexpr qint64 baseTs = nowTs - 1'000'000;

QJsonObject message(const QString &eventId, qint64 ts, const QString &body = QStringLiteral("hi"),
                    const QString &sender = alice, const QJsonObject &unsignedData = {}) {
    return testing::messageJson(eventId, sender, ts, body, unsignedData);
}

// Works on its own copy of the event, and insert replaces the whole content, so the body that
// message() put there is gone afterwards.
QJsonObject withContent(QJsonObject event, const QJsonObject &content) {
    event.insert(QStringLiteral("content"), content);
    return event;
}

QJsonObject relation(const QString &relType, const QString &target) {
    return QJsonObject{{QStringLiteral("rel_type"), relType}, {QStringLiteral("event_id"), target}};
}

// Events "$e0" (oldest) ... "$e<count-1>", one second apart.
QJsonArray numberedMessages(int count, const QString &prefix = QStringLiteral("$e")) {
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        // The list is oldest first, as a sync delivers it, the reverse of the timeline's order.
        // "$e3" gets baseTs + 3000, which other tests rely on when they send the same event again.
        events.append(message(prefix + QString::number(i), baseTs + i * 1000));
    }
    return events;
}

// Keeps the timeline's order, so the first id is the newest event. Comparing whole lists checks
// order, gaps and duplicates at once.
QStringList idsOf(const Timeline &timeline) {
    QStringList ids;
    for (const Event &event : timeline.chunk.events) {
        ids.append(event.eventId);
    }
    return ids;
}

class TimelineTest : public testing::SignedInClientFixture {
protected:
    // Feeds the events through a sync rather than building a Room by hand, so the client creates
    // the room and the events reach the store as well as memory.
    std::shared_ptr<Room> roomWith(const QJsonArray &events) {
        applyTimeline(roomId, events);
        auto room = client->getRoomById(roomId);
        // An ASSERT can't be used here because the method returns a value; a null room is reported
        // and still handed back.
        EXPECT_TRUE(room);
        return room;
    }

    std::shared_ptr<Timeline> open(Room &room, int limit = 30,
                                   std::optional<QString> contextId = std::nullopt) {
        // The callbacks capture the fixture and write to its lists, so what they log adds up
        // across every timeline a test opens. With a contextId the timeline opens around that
        // event instead of at the newest one.
        auto timeline = await(room.openTimeline(
            limit, contextId, [this](int index) { changes.append(index); },
            [this](int index) { inserts.append(index); }, [this] { ++updates; }));
        EXPECT_TRUE(timeline);
        return timeline;
    }

    void routeMessages(std::function<QJsonObject(const testing::RecordedRequest &)> answer) {
        // The handler is copied into the route because requests arrive long after this method has
        // returned.
        homeserver.routeAuthed(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/messages"),
            [answer](const testing::RecordedRequest &request, const testing::FakeSession &) {
                return testing::ScriptedResponse::json(answer(request));
            });
    }

    QList<testing::RecordedRequest> messageRequests() {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                            QStringLiteral("/messages"));
    }

    // Call this after the setup steps, so that later checks see just the notices caused by the
    // step under test.
    void resetCallbacks() {
        changes.clear();
        inserts.clear();
        updates = 0;
    }

    // Indexes are logged as they were at the moment of the callback; a later insert above an item
    // moves it, and the logged number is not adjusted.
    QList<int> changes;
    QList<int> inserts;
    int updates = 0;
};

TEST_F(TimelineTest, PagesHistoryFromTheStoreThenFromTheServer) {
    auto room = roomWith(numberedMessages(250));
    // Setting the token by hand gives the server request a recognisable "from" value, checked
    // below.
    testing::RoomTestAccess::prevBatch(*room) = QStringLiteral("older");
    routeMessages([](const testing::RecordedRequest &) {
        QJsonArray chunk;
        // History pages run newest first: $old1 is one second older than $e0 and $old5 is the
        // oldest, so $old5 must end up last in the timeline.
        for (int i = 1; i <= 5; ++i) {
            chunk.append(message(QStringLiteral("$old%1").arg(i), baseTs - i * 1000));
        }
        return QJsonObject{{QStringLiteral("chunk"), chunk},
                           {QStringLiteral("start"), QStringLiteral("older")},
                           {QStringLiteral("end"), QStringLiteral("oldest")}};
    });
    auto timeline = open(*room);
    // Opening loads just the requested 30 events, which leaves 220 of the 250 in the store.
    ASSERT_EQ(timeline->chunk.events.size(), 30);
    EXPECT_EQ(timeline->chunk.events.first().eventId, "$e249");

    // The 220 stored events come in pages of at most 100, hence 100, 100 and 20, with one insert
    // notice per event and no request to the server.
    for (const int expected : {100, 100, 20}) {
        SCOPED_TRACE(expected);
        inserts.clear();
        await(timeline->requestHistory());
        EXPECT_EQ(inserts.size(), expected);
        EXPECT_TRUE(messageRequests().isEmpty());
    }
    EXPECT_EQ(timeline->chunk.events.size(), 250);
    EXPECT_EQ(timeline->chunk.events.last().eventId, "$e0");
    // A short page does not mark the store as used up. The flag is set by the next request, which
    // finds nothing left there and turns to the server.
    EXPECT_FALSE(timeline->storeHistoryExhausted);

    await(timeline->requestHistory());
    EXPECT_TRUE(timeline->storeHistoryExhausted);
    const auto requests = messageRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue("from"), "older");
    EXPECT_EQ(requests[0].queryValue("dir"), "b");
    EXPECT_EQ(requests[0].queryValue("limit"), "100");
    EXPECT_TRUE(QJsonDocument::fromJson(requests[0].queryValue("filter").toUtf8())
                    .object()
                    .value(QStringLiteral("lazy_load_members"))
                    .toBool());
    // The fetched events may reach the list after the request has finished, so the test waits for
    // 250 + 5 = 255 before it reads the last id.
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 255; }));
    EXPECT_EQ(timeline->chunk.events.last().eventId, "$old5");
    EXPECT_EQ(room->prevBatch(), "oldest");
    // The new token must be in the database as well as in memory, otherwise a restarted client
    // would ask for the same page again. The five fetched events must be stored too.
    const auto record = await(client->database().roomsBox().get(roomId));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("prev_batch")).toString(), "oldest");
    EXPECT_EQ(await(client->database().getEventIdList(room.get())).size(), 255);
}

// The homeserver leaves "end" out of its last page of history, as servers do once the room's
// first event is reached: that page is shown and stored like any other, and paging stops.
TEST_F(TimelineTest, TheLastPageOfHistoryIsShownAndStoredAndPagingStops) {
    // firstSynced is how many events the first sync may deliver, and requests is how many history
    // requests it takes to get the rest.
    struct Case {
        const char *name;
        int roomEvents;
        int firstSynced;
        int requests;
    };
    // The counts fit pages of 30. With one event synced, 45 leaves 44, so 30 and 14; 61 leaves 60,
    // two full pages, where the page size alone can't show the end. In the third case nothing is
    // left, yet one request is needed to find that out.
    const Case cases[] = {
        {"45 events, the last page short", 45, 1, 2},
        {"61 events, the last page full", 61, 1, 2},
        {"the whole room synced, the one page empty", 10, 100, 1},
    };
    homeserver.setServesHistory(true);
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new room id for each case gives a new request path, so the request counts start from
        // zero.
        const QString id = QStringLiteral("!paged%1:localhost").arg(made++);
        const QString path =
            QStringLiteral("/_matrix/client/v3/rooms/") + id + QStringLiteral("/messages");
        homeserver.setInitialTimelineLimit(c.firstSynced);
        // Sync answers are held while the room is filled, so the client meets the finished room in
        // one go, cut to firstSynced events, instead of receiving the messages one by one.
        homeserver.setSyncAnswersHeld(true);
        homeserver.createRoom(alice, {}, QStringLiteral("Paged"), id);
        // The events made by creating the room count towards the total, so the loop adds messages
        // until the room's size is right instead of sending a fixed number.
        for (int i = 0; homeserver.roomEvents(id).size() < c.roomEvents; ++i) {
            homeserver.sendTextMessage(id, alice, QStringLiteral("message %1").arg(i));
        }
        QStringList all;
        for (const QJsonObject &event : homeserver.roomEvents(id)) {
            // The server lists its events oldest first; prepending turns them into the order that
            // idsOf returns.
            all.prepend(event.value(QStringLiteral("event_id")).toString());
        }
        homeserver.setSyncAnswersHeld(false);
        ASSERT_TRUE(processEventsUntil([&] {
            const auto room = client->getRoomById(id);
            return room && room->lastEvent() && room->lastEvent()->eventId == all.first();
        }));

        {
            // The inner block ends the life of this room and timeline before the client is
            // restarted below.
            auto room = client->getRoomById(id);
            auto timeline = open(*room, 100);
            ASSERT_EQ(timeline->chunk.events.size(), std::min(c.firstSynced, c.roomEvents));
            // Pages through the room, not the timeline, so the open timeline must pick up the
            // events by itself. The bound of 5 ends the loop even if the token never clears.
            for (int i = 0; i < 5 && room->prevBatch(); ++i) {
                await(room->requestHistory());
            }
            EXPECT_EQ(homeserver.server().requests(path).size(), c.requests);
            EXPECT_TRUE(processEventsUntil([&] { return idsOf(*timeline) == all; }))
                << "shown " << timeline->chunk.events.size() << " of " << all.size();
            EXPECT_FALSE(room->prevBatch()) << "the room knows its history has no more";
            const auto record = await(client->database().roomsBox().get(id));
            ASSERT_TRUE(record);
            EXPECT_TRUE(record->value(QStringLiteral("prev_batch")).isNull());

            // With the token gone, a request from the timeline must finish without reaching the
            // server and leave the list as it was.
            await(timeline->requestHistory());
            EXPECT_EQ(homeserver.server().requests(path).size(), c.requests)
                << "the timeline asks no more";
            EXPECT_TRUE(idsOf(*timeline) == all);
            timeline->cancelSubscriptions();
        }

        // After the restart the room object is looked up again. The limit of 100 is above the
        // largest case of 61, so a single opening can show the full history, and it matches only
        // if the fetched pages were stored.
        restartClient();
        auto reopened = client->getRoomById(id);
        ASSERT_TRUE(reopened);
        EXPECT_FALSE(reopened->prevBatch());
        auto timeline = open(*reopened, 100);
        EXPECT_TRUE(idsOf(*timeline) == all)
            << "stored " << timeline->chunk.events.size() << " of " << all.size();
        timeline->cancelSubscriptions();
    }
}

TEST_F(TimelineTest, UnsentEchoesOnTopDoNotShiftTheStorePages) {
    QJsonArray events = numberedMessages(40);
    // A failed echo still has its transaction id as its event id. It is stamped 11 seconds after
    // $e39, which puts it on top.
    events.append(message(QStringLiteral("txn-failed"), baseTs + 50'000, QStringLiteral("lost"),
                          alice, {{marker, -2}, {QStringLiteral("transaction_id"), "txn-failed"}}));
    auto room = roomWith(events);
    auto timeline = open(*room, 10);
    // The limit counts stored server events and not the echo: 10 messages plus the echo make 11.
    ASSERT_EQ(timeline->chunk.events.size(), 11);
    EXPECT_EQ(timeline->chunk.events.first().status, EventStatus::error);

    // The next store page has to start after 10 events, not 11. Counting the echo would skip $e29,
    // which belongs at index 11, after the echo at 0 and $e39 to $e30 at 1 to 10.
    await(timeline->requestHistory());
    const QStringList ids = idsOf(*timeline);
    EXPECT_EQ(ids.size(), 41);
    // Turning the list into a set removes duplicates, so equal sizes prove that no event was
    // loaded twice.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 41);
    EXPECT_EQ(ids[11], "$e29");
}

TEST_F(TimelineTest, ASecondHistoryRequestWhileOneRunsDoesNothing) {
    auto room = roomWith(numberedMessages(3));
    testing::RoomTestAccess::prevBatch(*room) = QStringLiteral("older");
    // Keeping the responder leaves the first request unanswered for as long as the test needs, so
    // the second call surely falls while the first is running.
    std::optional<testing::Responder> held;
    homeserver.routeAuthedDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/messages"),
        [&](const testing::RecordedRequest &, const testing::FakeSession &,
            testing::Responder responder) { held = std::move(responder); });
    auto timeline = open(*room);
    auto first = timeline->requestHistory();
    // Waits until the request has reached the server; the three stored events are already shown,
    // so paging has to go there.
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    // This call must return by itself while the answer is still held. If it waited for the running
    // request, the test would be stuck here, since the answer is given further down.
    await(timeline->requestHistory());
    EXPECT_EQ(messageRequests().size(), 1);

    held->respond(testing::ScriptedResponse::json(
        QJsonObject{{QStringLiteral("chunk"), QJsonArray{message("$old", baseTs - 1000)}},
                    {QStringLiteral("start"), QStringLiteral("older")},
                    {QStringLiteral("end"), QStringLiteral("oldest")}}));
    // The first task is awaited only after its answer was given. It must clear
    // isRequestingHistory, or later paging would be turned away like the second call.
    await(std::move(first));
    EXPECT_FALSE(timeline->isRequestingHistory);
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 4; }));
}

TEST_F(TimelineTest, TheAnswersOfThePollsInAPageOfHistoryAreAskedForAllAtOnce) {
    auto room = roomWith(numberedMessages(3));
    testing::RoomTestAccess::prevBatch(*room) = QStringLiteral("older");
    // Turns a plain message into another event type. The content stays that of a message, since
    // just the type decides here whether answers are fetched.
    const auto ofType = [](QJsonObject event, const char *type) {
        event.insert(QStringLiteral("type"), QString::fromLatin1(type));
        return event;
    };
    routeMessages([&](const testing::RecordedRequest &) {
        return QJsonObject{
            {QStringLiteral("chunk"),
             QJsonArray{
                 ofType(message("$poll1", baseTs - 1000), "org.matrix.msc3381.poll.start"),
                 ofType(message("$answer", baseTs - 2000), "org.matrix.msc3381.poll.response"),
                 ofType(message("$end", baseTs - 3000), "org.matrix.msc3381.poll.end"),
                 ofType(message("$poll2", baseTs - 4000), "org.matrix.msc3381.poll.start")}},
            {QStringLiteral("start"), QStringLiteral("older")},
            {QStringLiteral("end"), QStringLiteral("oldest")}};
    });
    QList<testing::Responder> held;
    QStringList asked;
    homeserver.routeAuthedDeferred(
        "GET", QStringLiteral("/_matrix/client/v1/rooms/{roomId}/relations/{eventId}/{relType}"),
        [&](const testing::RecordedRequest &request, const testing::FakeSession &,
            testing::Responder responder) {
            asked.append(request.params.value(QStringLiteral("eventId")));
            held.append(responder);
        });
    auto timeline = open(*room);
    ASSERT_EQ(timeline->chunk.events.size(), 3);

    bool done = false;
    // The lambda captures nothing and takes the timeline by value, so the suspended coroutine
    // keeps the timeline alive without depending on the lambda object. The flag is a reference and
    // must outlive the task.
    auto more = [](std::shared_ptr<Timeline> paged, bool &finished) -> QCoro::Task<void> {
        co_await paged->requestHistory();
        finished = true;
    };
    QCoro::Task<void> running = more(timeline, done);
    // No answer is given during this wait. If the polls were asked for one after the other, the
    // second request would not come, the wait would run out at one held responder, and together
    // would be false.
    const bool together = processEventsUntil([&] { return held.size() == 2; }, 5000);
    // Every held answer is given, so the paging ends whatever the outcome.
    const auto answerAll = [&] {
        for (const testing::Responder &responder : std::as_const(held)) {
            responder.respond(testing::ScriptedResponse::json(
                QJsonObject{{QStringLiteral("chunk"), QJsonArray()}}));
        }
    };
    // Answers are given again on each pass, so a request that arrives late is answered too and the
    // paging can finish even when the check above has failed.
    ASSERT_TRUE(processEventsUntil([&] {
        answerAll();
        return done;
    }));
    EXPECT_TRUE(together) << "both polls were asked for before either answer";
    // Requests made together have no fixed arrival order, so the ids are sorted before they are
    // compared.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("$poll1"), QStringLiteral("$poll2")}))
        << "answers and ends start no fetch";
    // Polls, answers and ends are all listed as events: 3 stored plus 4 from the page.
    EXPECT_EQ(timeline->chunk.events.size(), 7);
}

TEST_F(TimelineTest, AFailedHistoryRequestCanBeMadeAgain) {
    auto room = roomWith(numberedMessages(3));
    testing::RoomTestAccess::prevBatch(*room) = QStringLiteral("older");
    int asked = 0;
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/messages"),
        [&](const testing::RecordedRequest &, const testing::FakeSession &) {
            // The first request fails with a 400 and the following ones succeed, so the same route
            // serves both the failure and the retry.
            if (asked++ == 0) {
                return testing::ScriptedResponse::matrixError(400, QStringLiteral("M_UNKNOWN"),
                                                              QStringLiteral("Try later"));
            }
            return testing::ScriptedResponse::json(
                QJsonObject{{QStringLiteral("chunk"), QJsonArray{message("$old", baseTs - 1000)}},
                            {QStringLiteral("start"), QStringLiteral("older")},
                            {QStringLiteral("end"), QStringLiteral("oldest")}});
        });
    auto timeline = open(*room);
    // The error must reach the caller, and the running flag must be reset on that path as well;
    // otherwise the second attempt would do nothing and asked would stay at 1.
    EXPECT_ANY_THROW(await(timeline->requestHistory()));
    EXPECT_FALSE(timeline->isRequestingHistory) << "the failure leaves no request running";

    await(timeline->requestHistory());
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 4; }));
}

TEST_F(TimelineTest, ATimelineAroundAnOldEventJoinsTheLiveEndByPagingForward) {
    auto room = roomWith(numberedMessages(40));
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/context/{event}"),
        [](const testing::RecordedRequest &, const testing::FakeSession &) {
            // events_after runs oldest first, away from the jump target, so the timeline has to
            // reverse it: $after2, $after1, $jump, $before.
            return testing::ScriptedResponse::json(QJsonObject{
                {QStringLiteral("event"), message(QStringLiteral("$jump"), baseTs - 10'000)},
                {QStringLiteral("events_before"),
                 QJsonArray{message(QStringLiteral("$before"), baseTs - 11'000)}},
                {QStringLiteral("events_after"),
                 QJsonArray{message(QStringLiteral("$after1"), baseTs - 9000),
                            message(QStringLiteral("$after2"), baseTs - 8000)}},
                {QStringLiteral("start"), QStringLiteral("c-start")},
                {QStringLiteral("end"), QStringLiteral("c-end")}});
        });
    routeMessages([](const testing::RecordedRequest &request) {
        // The first forward page moves the token from c-end to f-1. The second returns the same
        // token it was asked with, which tells the timeline that it has reached the live end.
        if (request.queryValue("from") == "c-end") {
            return QJsonObject{{QStringLiteral("chunk"),
                                QJsonArray{message(QStringLiteral("$forward"), baseTs - 7000)}},
                               {QStringLiteral("start"), QStringLiteral("c-end")},
                               {QStringLiteral("end"), QStringLiteral("f-1")}};
        }
        return QJsonObject{{QStringLiteral("chunk"),
                            QJsonArray{message(QStringLiteral("$live1"), baseTs + 100'000)}},
                           {QStringLiteral("start"), QStringLiteral("f-1")},
                           {QStringLiteral("end"), QStringLiteral("f-1")}};
    });

    auto timeline = open(*room, 10, QStringLiteral("$jump"));
    EXPECT_EQ(idsOf(*timeline), (QStringList{"$after2", "$after1", "$jump", "$before"}));
    EXPECT_TRUE(timeline->isFragmentedTimeline);
    EXPECT_FALSE(timeline->allowNewEvents);

    // Both events arrive by sync while there is still a gap between the shown fragment and the
    // present. Adding them now would hide that gap, so the list must stay at four.
    applyTimeline(roomId, QJsonArray{message(QStringLiteral("$live1"), baseTs + 100'000)});
    applyTimeline(roomId, QJsonArray{message(
                              QStringLiteral("txn-echo"), nowTs, QStringLiteral("mine"), alice,
                              {{marker, -1}, {QStringLiteral("transaction_id"), "txn-echo"}})});
    // Gives a wrongly accepted event the chance to show up before the size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(timeline->chunk.events.size(), 4);

    await(timeline->requestFuture());
    EXPECT_FALSE(timeline->allowNewEvents);
    EXPECT_EQ(timeline->chunk.events.first().eventId, "$forward");

    // Closing the gap also brings in the pending echo, which no page contained. $live1 came by
    // both sync and page and is listed once, which makes seven events.
    await(timeline->requestFuture());
    EXPECT_TRUE(timeline->allowNewEvents);
    EXPECT_EQ(idsOf(*timeline).mid(0, 3), (QStringList{"txn-echo", "$live1", "$forward"}));

    // $live2 goes above the echo, although its timestamp is 700 seconds earlier than nowTs, and
    // brings the count to eight.
    applyTimeline(roomId, QJsonArray{message(QStringLiteral("$live2"), baseTs + 300'000)});
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 8; }));
    EXPECT_EQ(timeline->chunk.events.first().eventId, "$live2");
}

TEST_F(TimelineTest, OpeningOnAStoredNewestEventGivesALiveTimeline) {
    auto room = roomWith(numberedMessages(5));
    // $e3 is one below the newest event and among the stored events that the opening loads, so no
    // context request is needed and the timeline is live from the start.
    auto timeline = open(*room, 30, QStringLiteral("$e3"));
    EXPECT_FALSE(timeline->isFragmentedTimeline);
    EXPECT_TRUE(timeline->allowNewEvents);
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/")).size(), 0);
}

TEST_F(TimelineTest, EditsShowTheirNewestVersionOnlyFromTheSender) {
    // Builds a replacement for $orig. The plain body is the fallback text, and m.new_content, when
    // given, holds the real new text.
    const auto edit = [](const QString &id, qint64 ts, const QString &sender,
                         std::optional<QString> newBody) {
        QJsonObject content{
            {QStringLiteral("msgtype"), QStringLiteral("m.text")},
            {QStringLiteral("body"), QString(QStringLiteral("* edited by ") + sender)},
            {QStringLiteral("m.relates_to"),
             relation(QStringLiteral("m.replace"), QStringLiteral("$orig"))}};
        if (newBody) {
            content.insert(QStringLiteral("m.new_content"),
                           QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                       {QStringLiteral("body"), *newBody}});
        }
        return withContent(message(id, ts, {}, sender), content);
    };
    struct Case {
        const char *name;
        QJsonArray edits;
        QString shownBody;
        QString shownId;
    };
    // Edits are listed newest first, as in a timeline. An edit counts only if its sender is the
    // sender of the original, the highest timestamp wins (30 over 20), and without m.new_content
    // the edit's own body is shown.
    const QList<Case> cases = {
        {"no edit", {}, "original", "$orig"},
        {"edit by the sender", {edit("$a", baseTs + 10, alice, "fixed")}, "fixed", "$a"},
        {"edit by another user", {edit("$b", baseTs + 10, bob, "hijacked")}, "original", "$orig"},
        {"newest of two edits",
         {edit("$late", baseTs + 30, alice, "second"), edit("$early", baseTs + 20, alice, "first")},
         "second",
         "$late"},
        {"edit without new content",
         {edit("$c", baseTs + 10, alice, std::nullopt)},
         "* edited by @alice:localhost",
         "$c"},
    };
    auto room = roomWith(QJsonArray{message("$orig", baseTs, "original")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineChunk chunk;
        for (const QJsonValue &json : c.edits) {
            chunk.events.append(Event::fromJson(json.toObject(), room.get()));
        }
        chunk.events.append(Event::fromJson(message("$orig", baseTs, "original"), room.get()));
        // The timeline is built straight from the chunk, with no store or server involved, so
        // displayVersion has just these events to choose from.
        auto timeline = std::make_shared<Timeline>(room.get(), chunk);
        const Event shown = timeline->chunk.events.last().displayVersion(*timeline);
        EXPECT_EQ(shown.content.value(QStringLiteral("body")).toString(), c.shownBody);
        EXPECT_EQ(shown.eventId, c.shownId);
    }
}

TEST_F(TimelineTest, AReactionsEchoAndItsSyncedCopyLeaveOneRelation) {
    auto room = roomWith(QJsonArray{message("$target", baseTs)});
    auto timeline = open(*room);
    const QJsonObject reaction{
        {QStringLiteral("m.relates_to"),
         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                     {QStringLiteral("event_id"), QStringLiteral("$target")},
                     {QStringLiteral("key"), QStringLiteral("👍")}}}};
    const QJsonObject echo = withContent(
        message("txn-r", nowTs, {}, alice, {{marker, -1}, {"transaction_id", "txn-r"}}), reaction);
    // The synced copy has a different event id and no status marker; the shared transaction id is
    // the one thing that ties it to the echo.
    QJsonObject synced = withContent(
        message("$reaction", nowTs, {}, alice, {{"transaction_id", "txn-r"}}), reaction);
    synced.insert(QStringLiteral("type"), QStringLiteral("m.reaction"));
    QJsonObject echoed = echo;
    echoed.insert(QStringLiteral("type"), QStringLiteral("m.reaction"));

    applyTimeline(roomId, QJsonArray{echoed});
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 2; }));
    applyTimeline(roomId, QJsonArray{synced});
    ASSERT_TRUE(processEventsUntil(
        [&] { return timeline->chunk.events.first().status == EventStatus::synced; }));

    EXPECT_EQ(idsOf(*timeline), (QStringList{"$reaction", "$target"}));
    // The relation was first recorded under txn-r. When $reaction replaces the echo, the old entry
    // must go, or the reaction would be counted twice.
    const QList<Event> reactions =
        timeline->chunk.events.last().relatedEvents(*timeline, QStringLiteral("m.annotation"));
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions[0].eventId, "$reaction");
    // Index 1 is $target. It has to be reported as changed because its reactions did, even though
    // its own event is the same.
    EXPECT_TRUE(changes.contains(1));
}

TEST_F(TimelineTest, ALocalEchoBecomesSentThenSyncedInPlace) {
    auto room = roomWith(QJsonArray{message("$older", baseTs)});
    auto timeline = open(*room);
    // The echo carries this device's time, the synced copy the server's.
    const qint64 serverTs = nowTs + 7000;
    const auto stage = [](const QString &id, int status, qint64 ts) {
        QJsonObject unsignedData{{QStringLiteral("transaction_id"), QStringLiteral("txn-1")}};
        // Status 1 is expressed by leaving the marker out, as in a copy that comes from the
        // server.
        if (status != 1) {
            unsignedData.insert(marker, status);
        }
        return message(id, ts, QStringLiteral("hello"), alice, unsignedData);
    };
    struct Step {
        QJsonObject event;
        EventStatus shown;
        QString shownId;
        qint64 shownTs;
    };
    // The second step changes the id from txn-1 to $sent, so the item has to be found by its
    // transaction id. The third brings the server's time, and the fourth must lower neither the
    // status nor put back the local time.
    const QList<Step> steps = {
        {stage("txn-1", -1, nowTs), EventStatus::sending, "txn-1", nowTs},
        {stage("$sent", 0, nowTs), EventStatus::sent, "$sent", nowTs},
        {stage("$sent", 1, serverTs), EventStatus::synced, "$sent", serverTs},
        // The send's answer came after the sync: the server's copy stays as it is.
        {stage("$sent", 0, nowTs), EventStatus::synced, "$sent", serverTs},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.event.value("event_id").toString().toStdString());
        // Counting the notices before the step gives the wait something to end on, even for the
        // last step, where the shown item does not change.
        const int before = int(changes.size() + inserts.size());
        applyTimeline(roomId, QJsonArray{step.event});
        ASSERT_TRUE(processEventsUntil([&] { return changes.size() + inserts.size() > before; }));
        ASSERT_EQ(timeline->chunk.events.size(), 2);
        EXPECT_EQ(timeline->chunk.events.first().status, step.shown);
        EXPECT_EQ(timeline->chunk.events.first().eventId, step.shownId);
        EXPECT_EQ(timeline->chunk.events.first().originServerTs.toMSecsSinceEpoch(), step.shownTs);
    }
    // One insert followed by three changes at index 0 shows that the item was updated in place and
    // not removed and added again.
    EXPECT_EQ(inserts, QList<int>{0});
    EXPECT_EQ(changes, (QList<int>{0, 0, 0}));
}

TEST_F(TimelineTest, AFailedEchoStaysAboveLaterLiveEvents) {
    auto room = roomWith(QJsonArray{message("$older", baseTs)});
    auto timeline = open(*room);
    // applyEvent is called directly, which skips sync and store and tests just the placing in the
    // list.
    timeline->applyEvent(Event::fromJson(message("txn-f", baseTs + 5, "failed", alice,
                                                 {{marker, -2}, {"transaction_id", "txn-f"}}),
                                         room.get()),
                         EventUpdateType::timeline);
    timeline->applyEvent(Event::fromJson(message("$new", baseTs + 10), room.get()),
                         EventUpdateType::timeline);
    // $new is 5 ms younger than the failed echo but is put below it, so an unsent message stays on
    // top.
    EXPECT_EQ(idsOf(*timeline), (QStringList{"txn-f", "$new", "$older"}));
}

TEST_F(TimelineTest, AHistoryEventAlreadyListedChangesNothing) {
    auto room = roomWith(QJsonArray{message("$a", baseTs)});
    auto timeline = open(*room);
    resetCallbacks();
    // The same event can come from a live sync and from a history page; the second arrival must
    // neither add an item nor cause a notice.
    timeline->applyEvent(Event::fromJson(message("$a", baseTs), room.get()),
                         EventUpdateType::history);
    EXPECT_EQ(timeline->chunk.events.size(), 1);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(inserts.isEmpty() && changes.isEmpty());
}

TEST_F(TimelineTest, RedactingAnEditChangesTheEditedMessageOnly) {
    const QJsonObject edit =
        withContent(message("$edit", baseTs + 10),
                    QJsonObject{{QStringLiteral("body"), QStringLiteral("* fixed")},
                                {QStringLiteral("m.new_content"),
                                 QJsonObject{{QStringLiteral("body"), "fixed"}}},
                                {QStringLiteral("m.relates_to"), relation("m.replace", "$orig")}});
    auto room = roomWith(QJsonArray{message("$orig", baseTs, "original"), edit});
    auto timeline = open(*room);
    ASSERT_EQ(idsOf(*timeline), (QStringList{"$edit", "$orig"}));
    EXPECT_EQ(timeline->chunk.events[1].displayVersion(*timeline).content.value("body"), "fixed");
    resetCallbacks();

    // The redaction names the edit, not the original message.
    QJsonObject redaction = testing::redactionJson(QStringLiteral("$redaction"), alice, baseTs + 20,
                                                   QStringLiteral("$edit"));
    applyTimeline(roomId, QJsonArray{redaction});
    // The redaction is listed as an event of its own, which moves $orig from index 1 to 2. It is
    // $orig that must be reported as changed, since its shown text came from the edit and now
    // falls back to "original".
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 3; }));
    EXPECT_TRUE(changes.contains(2));
    EXPECT_FALSE(timeline->chunk.events[1].isRedacted());
    EXPECT_EQ(timeline->chunk.events[2].displayVersion(*timeline).content.value("body"),
              "original");
}

TEST_F(TimelineTest, LookupsAndRemovalsOnTheEventList) {
    auto room = roomWith(QJsonArray{message("$a", baseTs)});
    auto timeline = open(*room);
    timeline->applyEvent(Event::fromJson(message("txn-x", nowTs, "x", alice,
                                                 {{marker, -1}, {"transaction_id", "txn-x"}}),
                                         room.get()),
                         EventUpdateType::timeline);
    EXPECT_EQ(timeline->indexOfEvent(QStringLiteral("txn-x")), 0);
    // The event id is unknown here, but the transaction id matches, which is how a server copy
    // finds its echo.
    EXPECT_EQ(timeline->indexOfEvent(QStringLiteral("$server"), QStringLiteral("txn-x")), 0);
    // A miss returns the size of the list, here 2, and not -1, so callers must compare the result
    // with the size before using it as an index.
    EXPECT_EQ(timeline->indexOfEvent(QStringLiteral("$unknown")), 2);

    resetCallbacks();
    timeline->removeEventById(QStringLiteral("$unknown"));
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(timeline->chunk.events.size(), 2);

    // Cancelling a send is announced by transaction id; the timeline then drops the echo by itself
    // and reports a single update.
    client->onSendCancelled.add(QStringLiteral("txn-x"));
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 1; }));
    EXPECT_EQ(updates, 1);

    // After the subscriptions are cancelled, synced events still reach the room but no longer this
    // timeline.
    timeline->cancelSubscriptions();
    applyTimeline(roomId, QJsonArray{message("$after-cancel", baseTs + 50)});
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(*timeline), QStringList{"$a"});
}

TEST_F(TimelineTest, ALimitedSyncKeepsOnlyItsOwnEvents) {
    auto room = roomWith(numberedMessages(5));
    auto timeline = open(*room);
    // A limited sync leaves a gap after the stored events, so $e0 to $e2 have to leave the
    // timeline. $e3 and $e4 are sent again and must not appear twice.
    applyJoined(roomId,
                QJsonObject{{QStringLiteral("timeline"),
                             QJsonObject{{QStringLiteral("limited"), true},
                                         {QStringLiteral("prev_batch"), QStringLiteral("gap")},
                                         {QStringLiteral("events"),
                                          QJsonArray{message("$e3", baseTs + 3000),
                                                     message("$e4", baseTs + 4000),
                                                     message("$n1", baseTs + 9000)}}}}});
    ASSERT_TRUE(processEventsUntil([&] { return timeline->chunk.events.size() == 3; }));
    const QStringList ids = idsOf(*timeline);
    // Three items whose ids form this set of three can't include a duplicate.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()), (QSet<QString>{"$e3", "$e4", "$n1"}));
}

TEST_F(TimelineTest, ForgettingARoomRemovesItEverywhere) {
    auto room = roomWith(numberedMessages(3));
    homeserver.routeAuthed("POST", QStringLiteral("/_matrix/client/v3/rooms/{room}/forget"),
                           [](const testing::RecordedRequest &, const testing::FakeSession &) {
                               return testing::ScriptedResponse::json(QJsonObject());
                           });
    // Forgetting has to clear the client's room list, the room record and the stored events, which
    // are keyed by room id and event id together.
    await(room->forget());
    EXPECT_FALSE(client->getRoomById(roomId));
    EXPECT_FALSE(await(client->database().roomsBox().get(roomId)));
    EXPECT_FALSE(await(client->database().eventsBox().get(TupleKey(roomId, "$e1"))));
    // The one request is the forget call itself; the checks above must not have caused others.
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/")).size(), 1);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST_F(TimelineTest, ASentMessageIsOneItemThatChangesThreeTimes) {
    const QString serverRoom = homeserver.createRoom(alice, {}, QStringLiteral("Chat"));
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(serverRoom) != nullptr; }));
    const auto room = client->getRoomById(serverRoom);
    // The server's copy comes with the next sync round, after the send has ended.
    await(client->abortSync());
    auto timeline = open(*room);
    // Only the sent message carries a transaction id.
    QList<EventStatus> shown;
    // The event is read inside the callback, while the index is still valid. State events from
    // creating the room have no transaction id and are skipped.
    const auto record = [&](int index) {
        const Event &event = timeline->chunk.events[index];
        if (event.transactionId()) {
            shown.append(event.status);
        }
    };
    // These replace the fixture's callbacks, so inserts and changes are not filled from here on.
    timeline->onInsert = record;
    timeline->onChange = record;

    const auto eventId = await(room->sendTextMessage(QStringLiteral("hello")));
    ASSERT_TRUE(eventId);
    // Syncing starts again only after the send has finished, and the clock is moved on by the
    // throttle time so that the next round may begin without a real wait.
    client->setBackgroundSync(true);
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil([&] { return shown.contains(EventStatus::synced); }));

    // The exact list also rules out a repeated status, which a late or doubled notice would add.
    EXPECT_EQ(shown,
              (QList<EventStatus>{EventStatus::sending, EventStatus::sent, EventStatus::synced}));
    const auto items = std::count_if(timeline->chunk.events.cbegin(), timeline->chunk.events.cend(),
                                     [](const Event &event) { return event.transactionId(); });
    // A single item with a transaction id shows that the server's copy took the place of the echo
    // instead of joining it.
    EXPECT_EQ(items, 1);
    const Event &item = timeline->chunk.events[timeline->indexOfEvent(*eventId)];
    EXPECT_EQ(item.status, EventStatus::synced);
    EXPECT_EQ(item.content.value("body"), "hello");
}

} // namespace
} // namespace zv
