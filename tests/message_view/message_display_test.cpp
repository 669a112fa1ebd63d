/*
 * Checks how a room's events become drawn message items, and what the display asks of the server
 * when a user acts on them. The display tests share one path: events and routes are set up on a
 * fake homeserver, open() syncs and hands the timeline to the display, and the test then reads
 * items back by event id. Drawing, sending and syncing finish later on the event loop, so the
 * tests poll a condition instead of reading a result straight after an action. Later changes
 * arrive as extra syncs pushed to the homeserver. The link preview cache and the preview data are
 * tested directly, on a fake clock and without a room.
 */
#include "api/matrix_permalink.h"
#include "client/client.h"
#include "media/media_download_coordinator.h"
#include "media/media_test_support.h"
#include "message_view/code_highlighter.h"
#include "message_view/formatted_message_cache.h"
#include "message_view/inline_video_state.h"
#include "message_view/message_display.h"
#include "message_view/mxc_media.h"
#include "message_view/url_preview_cache.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "support/event_json.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"
#include "support/scripted_video_player.h"
#include "support/sync_fixture_builder.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QMutex>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::alice;
using testing::await;
using testing::bob;
using testing::carol;
using testing::processEventsUntil;

// Joined both with route patterns holding placeholders such as {roomId} and with concrete room
// paths when recorded requests are counted, so the two stay in step.
const QString clientPrefix = QStringLiteral("/_matrix/client/v3");

// Used in both directions: as the content of reactions seeded on the server and as the exact body
// expected from the client. As whole objects are compared, an extra field in a sent reaction would
// fail the test.
QJsonObject reactionContent(const QString &eventId, const QString &key) {
    return {{"m.relates_to",
             QJsonObject{{"rel_type", "m.annotation"}, {"event_id", eventId}, {"key", key}}}};
}

// Routes that the client reaches during a test must be installed before the action that calls
// them, and events meant for the first sync must be appended before open(). Events added
// afterwards arrive by a later sync and have to be waited for with loaded() or a polled condition.
class MessageDisplayTest : public testing::SignedInRoomFixture {
protected:
    // The page speaks English in these tests.
    testing::LanguageScope english{Language::english};

    // The assertion needs a function returning void, and a failure in it leaves open() alone, not
    // the test that called it. A caller that must stop as well wraps the call, as the tests do
    // around failedSend().
    void open() {
        initAndSync();
        timeline = await(room->openTimeline(30));
        ASSERT_TRUE(timeline);
        display.setTimeline(timeline);
    }

    // The item as the display shows it at once, drawn or not.
    MessageItem itemAtOnce(const QString &eventId) {
        // The two empty ids are the neighbours above and below, so an item fetched this way is
        // never joined to a run of the same sender. Tests about runs call display.item()
        // themselves with real neighbours.
        return display.item(eventId, {}, {}, false, Qt::black, Qt::blue, 570);
    }

    // The item once its text is drawn.
    MessageItem itemOf(const QString &eventId) {
        // Declared outside the predicate so that the last item fetched survives it. On a timeout
        // the failure is recorded and that item, possibly still undrawn, is returned for the
        // caller's own checks.
        MessageItem item;
        // The item is fetched before drawing() is asked, so the one returned comes from a pass
        // that left nothing pending. Asking in the other order could return a plain body whose
        // drawing had just begun.
        EXPECT_TRUE(processEventsUntil([&] {
            item = itemAtOnce(eventId);
            return !display.drawing(eventId);
        }));
        return item;
    }

    // Opens the timeline and sends a message that the server refuses until it shows as failed;
    // `key` is its event key.
    void failedSend(const QString &body, QString &key) {
        // The refusing route has to stand before the message is sent, or the homeserver's ordinary
        // answer would let the send succeed.
        homeserver.routeAuthed("PUT", clientPrefix + "/rooms/{roomId}/send/{eventType}/{txnId}",
                               [](const testing::RecordedRequest &, const testing::FakeSession &) {
                                   return testing::ScriptedResponse::matrixError(500, "M_UNKNOWN",
                                                                                 "down");
                               });
        open();
        // The lambda captures nothing and takes the room and the body as parameters. Parameters
        // are copied into the coroutine's frame, while captures would live in the temporary
        // lambda, which is gone before the send finishes.
        runDetached([](std::shared_ptr<Room> room, QString body) -> QCoro::Task<void> {
            co_await room->sendTextMessage(body);
        }(room, body));
        // Waits for the local echo: an event at the front of the chunk whose status is not yet
        // synced. Without it there would be no event to take a key from.
        ASSERT_TRUE(processEventsUntil([&] {
            return !timeline->chunk.events.isEmpty() &&
                   timeline->chunk.events.first().status != EventStatus::synced;
        }));
        // Taken while the message is still an echo. The key goes on naming the same message after
        // its status changes, which lets callers follow it through failure, resending and success.
        key = eventKey(timeline->chunk.events.first());
        // A server error is final: the send is not tried again. The clock stays, so no
        // request times out and is tried again behind the test's back.
        ASSERT_TRUE(processEventsUntil([&] { return iconOf(key) == "error_outline"; }))
            << iconOf(key).toStdString();
    }

    // Goes through itemOf(), so it runs the event loop itself until the text is drawn. Used inside
    // a polled condition it therefore nests one wait in another.
    QString iconOf(const QString &eventId) { return itemOf(eventId).badge.icon; }

    // Runs the event loop until an event with this id is in the timeline's chunk, and returns
    // false if the wait runs out. A local echo is found by its transaction id, which stands as its
    // event id until the server gives one.
    bool loaded(const QString &eventId) {
        return processEventsUntil([&] {
            for (const Event &event : timeline->chunk.events) {
                if (event.eventId == eventId) {
                    return true;
                }
            }
            return false;
        });
    }

    // The redactions the client asks for, answered with a new event id each.
    void routeRedactions() {
        // The route only records and answers. It puts no redaction in the room, so the display
        // changes when a test follows up with syncRedaction() or not at all.
        homeserver.routeAuthed(
            "PUT", clientPrefix + "/rooms/{roomId}/redact/{eventId}/{txnId}",
            [this](const testing::RecordedRequest &request, const testing::FakeSession &) {
                // Appended before the answer is built, so the size already counts this request:
                // the first redaction is answered with $redaction1, the second with $redaction2.
                redacted.append(request.params.value("eventId"));
                return testing::ScriptedResponse::json(QJsonObject{
                    {"event_id", QString("$redaction" + QString::number(redacted.size()))}});
            });
    }

    // A redaction of the event arriving by sync, sent by alice.
    void syncRedaction(const QString &eventId) {
        // The redaction needs an id of its own. The leading $ of the target is cut off and a
        // prefix put in its place, so redacting $abc arrives as $r_abc.
        testing::SyncFixtureBuilder sync(alice);
        sync.joined(roomId).rawTimelineEvent(testing::redactionJson(
            "$r_" + eventId.mid(1), alice, QDateTime::currentMSecsSinceEpoch(), eventId));
        sync.pushTo(homeserver);
    }

    // Collects the bodies of the reaction requests recorded so far, matched by the start of the
    // path because a transaction id follows it. Nothing is cleared between calls, so the counts
    // add up over a test. Task ticks show up here too, since they are sent as the same event type.
    QList<QJsonObject> sentReactions() {
        QList<QJsonObject> bodies;
        for (const testing::RecordedRequest &request :
             homeserver.server().requests(clientPrefix + "/rooms/" + roomId + "/send/m.reaction")) {
            bodies.append(request.json());
        }
        return bodies;
    }

    // Shared with the display after open(); the tests read its chunk directly to learn event ids
    // and keys.
    std::shared_ptr<Timeline> timeline;
    // Declared after the timeline, so it is destroyed first.
    MessageDisplay display;
    // Target event ids of the redaction requests in order of arrival. It stays empty unless
    // routeRedactions() was called.
    QStringList redacted;
};

// Follows one message through its three marks: schedule while the request is unanswered, done once
// the server has given an event id, done_all once the partner's receipt names that id.
TEST_F(MessageDisplayTest, TicksFollowTheServerAnswerAndThePartnersReceipt) {
    // The send's answer waits for the test; the server keeps nothing, so only the answer
    // and the receipt move the ticks.
    std::optional<testing::Responder> held;
    // A deferred route hands the responder out instead of answering, which holds the message in
    // its waiting state for as long as the test wants.
    homeserver.routeAuthedDeferred("PUT", clientPrefix + "/rooms/{roomId}/send/{eventType}/{txnId}",
                                   [&](const testing::RecordedRequest &,
                                       const testing::FakeSession &,
                                       testing::Responder responder) { held = responder; });
    open();
    runDetached([](std::shared_ptr<Room> room) -> QCoro::Task<void> {
        co_await room->sendTextMessage(QStringLiteral("hello"));
    }(room));
    // Both conditions are needed: the echo gives the key, and the responder must have arrived
    // before it can be used below.
    ASSERT_TRUE(processEventsUntil([&] { return !timeline->chunk.events.isEmpty() && held; }));
    const QString key = eventKey(timeline->chunk.events.first());
    EXPECT_EQ(iconOf(key), "schedule");

    held->respond(testing::ScriptedResponse::json(QJsonObject{{"event_id", "$sent1"}}));
    // The key taken from the echo still finds the message although it now has the server's event
    // id.
    ASSERT_TRUE(processEventsUntil([&] { return iconOf(key) == "done"; }));

    int changes = 0;
    // The counter goes before the display does: the connection ends with the test.
    QObject connection;
    // Connected only now, so the changes from sending and from the server's answer are not counted
    // and a count above zero stems from what follows.
    QObject::connect(&display, &MessageDisplay::changed, &connection, [&] { ++changes; });
    testing::SyncFixtureBuilder sync(alice);
    // The receipt names the server's id, the form in which other users know the message. The check
    // below looks the item up by that id as well, and it leads to the same message as the key.
    sync.joined(roomId).receipt("$sent1", bob);
    sync.pushTo(homeserver);
    ASSERT_TRUE(processEventsUntil([&] { return iconOf("$sent1") == "done_all"; }));
    // The view hears of it.
    EXPECT_TRUE(processEventsUntil([&] { return changes > 0; }));
}

// A custom message type picks the tile by itself here: the event is an ordinary room message from
// another member. The bare flag tells the view to leave out the bubble.
TEST_F(MessageDisplayTest, ACaseMessageIsDrawnAsItsCardWithoutABubble) {
    const QString caseId =
        homeserver.appendEvent(roomId, bob, "m.room.message",
                               {{"msgtype", "com.zavivari.case"},
                                {"body", "🚨 Printer on fire"},
                                {"com.zavivari.case", QJsonObject{{"priority", "critical"},
                                                                  {"text", "Printer on fire"}}}});
    open();
    ASSERT_TRUE(loaded(caseId));
    const MessageItem item = itemOf(caseId);
    EXPECT_EQ(item.tile, MessageTile::Case);
    EXPECT_TRUE(item.bare);
}

// An event's type picks its tile before its message type does: a call notification, a poll or a
// call invite carrying a case's or the bot's message type keeps its own tile. A message that says
// it is a sticker is drawn as one.
TEST_F(MessageDisplayTest, OddEventsGetTheTileOfTheFirstTestTheyPass) {
    // The sender is part of the test for a sign-in request. The same content gives the approval
    // tile from this user and plain text from bob, so another member cannot make the card appear.
    const QString companyBot = QStringLiteral("@zavivari:localhost");
    const QString caseType = QStringLiteral("com.zavivari.case");
    const QString approvalType = QStringLiteral("com.zavivari.login_approval");
    struct Case {
        const char *name;
        QString sender;
        QString type;
        QJsonObject content;
        // The tile expected when the event's type is tested first. The call invites come out as
        // IconText, not as Case or LoginApproval, though their message type names one of those.
        MessageTile::Value tile;
    };
    const QList<Case> cases{
        {"a call notification carrying a case's message type",
         bob,
         "org.matrix.msc4075.rtc.notification",
         {{"msgtype", caseType}, {"body", "🚨 Call"}, {"notification_type", "notification"}},
         MessageTile::Call},
        {"a call notification carrying the bot's sign-in request",
         companyBot,
         "org.matrix.msc4075.rtc.notification",
         {{"msgtype", approvalType}, {"body", "Sign-in"}, {"notification_type", "notification"}},
         MessageTile::Call},
        {"a poll carrying a case's message type",
         bob,
         "org.matrix.msc3381.poll.start",
         {{"msgtype", caseType},
          {"body", "Lunch?"},
          {"org.matrix.msc3381.poll.start",
           QJsonObject{{"question", QJsonObject{{"org.matrix.msc1767.text", "Lunch?"}}},
                       {"answers", QJsonArray{QJsonObject{{"id", "a"},
                                                          {"org.matrix.msc1767.text", "Yes"}}}}}}},
         MessageTile::Poll},
        {"a call invite carrying a case's message type",
         bob,
         "m.call.invite",
         {{"msgtype", caseType}, {"body", "🚨 Call"}, {"call_id", "c1"}},
         MessageTile::IconText},
        {"a call invite carrying the bot's sign-in request",
         companyBot,
         "m.call.invite",
         {{"msgtype", approvalType}, {"body", "Sign-in"}, {"call_id", "c2"}},
         MessageTile::IconText},
        {"a message typed as a sticker",
         bob,
         "m.room.message",
         {{"msgtype", "m.sticker"},
          {"body", "cat"},
          {"url", "mxc://localhost/cat"},
          {"info", QJsonObject{{"w", 200}, {"h", 200}, {"mimetype", "image/png"}}}},
         MessageTile::Sticker},
        {"the bot's sign-in request",
         companyBot,
         "m.room.message",
         {{"msgtype", approvalType}, {"body", "Sign-in"}},
         MessageTile::LoginApproval},
        {"a sign-in request from someone else",
         bob,
         "m.room.message",
         {{"msgtype", approvalType}, {"body", "Sign-in"}},
         MessageTile::Text},
        {"a case",
         bob,
         "m.room.message",
         {{"msgtype", caseType}, {"body", "🚨 Printer"}},
         MessageTile::Case},
    };
    // Runs parallel to the cases: ids[i] is the event made from cases[i]. All are appended before
    // open(), so they come with the first syncs.
    QStringList ids;
    for (const Case &c : cases) {
        ids.append(homeserver.appendEvent(roomId, c.sender, c.type, c.content));
    }
    open();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Names the row in a failure message, since the checks below are the same for each row.
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(loaded(ids[i]));
        EXPECT_EQ(itemOf(ids[i]).tile, cases[i].tile);
    }
}

TEST_F(MessageDisplayTest, ACasesMediaGridFillsTheWidthWithinItsLimits) {
    // The grid is worked out from the width and height given in the event's info, so no picture
    // data has to exist behind the address.
    const auto image = [&](int w, int h) {
        return homeserver.appendEvent(
            roomId, bob, "m.room.message",
            {{"msgtype", "m.image"},
             {"body", "photo.png"},
             {"url", "mxc://localhost/photo"},
             {"info", QJsonObject{{"w", w}, {"h", h}, {"mimetype", "image/png"}}}});
    };
    const QString wide = image(400, 100);
    // Sent between the other two, and the third is the one waited for: once the last event has
    // arrived, the earlier ones are there as well.
    const QString tall = image(100, 1000);
    const QString third = image(300, 300);
    open();
    ASSERT_TRUE(loaded(third));
    struct Case {
        const char *name;
        QStringList ids;
        qreal width;
        qreal height;
        qsizetype cells;
        // The one picture is shown whole inside its box; an album's are cropped to theirs.
        bool whole;
    };
    // At a width of 300 the 400 by 100 picture would be 75 high and is raised to 120. The 100 by
    // 1000 one would be 3000 high and is held to 420. Three pictures share a block of 300 by 300,
    // and an empty list gives a grid of no size.
    const Case cases[] = {
        {"a wide picture is raised to the least height", {wide}, 300, 120, 1, true},
        {"a tall picture is held to the greatest height", {tall}, 300, 420, 1, true},
        {"three make an album of the whole width", {wide, tall, third}, 300, 300, 3, false},
        {"none", {}, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AlbumGrid grid = display.caseMedia(c.ids, 300);
        EXPECT_EQ(grid.width, c.width);
        EXPECT_EQ(grid.height, c.height);
        EXPECT_EQ(grid.cells.size(), c.cells);
        for (const AlbumCell &cell : grid.cells) {
            EXPECT_EQ(cell.contain, c.whole);
        }
    }
    // The same event id eleven times is enough, since a repeated id still takes a cell of its own.
    // The list is one longer than the limit, so a missing limit would show as 11 cells.
    QStringList eleven;
    for (int i = 0; i < 11; ++i) {
        eleven.append(third);
    }
    EXPECT_EQ(display.caseMedia(eleven, 300).cells.size(), 10) << "at most the first ten";
}

TEST_F(MessageDisplayTest, AFailedSendOffersToSendAgain) {
    QString key;
    // A fatal assertion inside the helper only returns from the helper. This wrapper turns it into
    // a stop of the test, so nothing below runs with an empty key.
    ASSERT_NO_FATAL_FAILURE(failedSend(QStringLiteral("hello"), key));
    const MessageBadge badge = itemOf(key).badge;
    EXPECT_TRUE(badge.failed);
    EXPECT_TRUE(badge.text.endsWith(" Could not be sent"));

    // Taken after the failure, so the refused attempt is already counted and a higher number can
    // only mean a new request.
    const int putsBefore =
        homeserver.server().requestCount(clientPrefix + "/rooms/" + roomId + "/send/");
    // Set on the same pattern as the refusing route, and it answers from now on: the resend below
    // meets a server that accepts the message.
    homeserver.routeAuthed(
        "PUT", clientPrefix + "/rooms/{roomId}/send/{eventType}/{txnId}",
        [](const testing::RecordedRequest &, const testing::FakeSession &) {
            return testing::ScriptedResponse::json(QJsonObject{{"event_id", "$again"}});
        });
    display.resend(key);
    ASSERT_TRUE(processEventsUntil([&] {
        return homeserver.server().requestCount(clientPrefix + "/rooms/" + roomId + "/send/") >
               putsBefore;
    }));
    // The original key still names the message after the resend was accepted under the id $again,
    // so the view keeps one item and does not gain a second.
    ASSERT_TRUE(processEventsUntil([&] { return iconOf(key) == "done"; }));
}

TEST_F(MessageDisplayTest, AFailedSendCanBeDeletedButASentOneCannot) {
    QString key;
    ASSERT_NO_FATAL_FAILURE(failedSend(QStringLiteral("draft"), key));
    // The baseline for showing that cancelling is a local matter: the count must be the same once
    // the message is gone.
    const int putsBefore =
        homeserver.server().requestCount(clientPrefix + "/rooms/" + roomId + "/send/");

    QString failure;
    QObject connection;
    QObject::connect(&display, &MessageDisplay::actionFailed, &connection,
                     [&](const QString &message) { failure = message; });
    display.cancelSend(key);
    // An id that is no longer in the timeline gives an item of kind Nothing, which is how the
    // deletion shows. The texts behind the assertion tell a refused deletion from a key that
    // stopped matching.
    ASSERT_TRUE(processEventsUntil([&] { return itemOf(key).kind == MessageItemKind::Nothing; }))
        << failure.toStdString() << " " << key.toStdString() << " "
        << timeline->chunk.events.first().eventId.toStdString();
    for (const Event &event : timeline->chunk.events) {
        EXPECT_NE(eventKey(event), key);
    }
    // Gone from the store too: a timeline opened afresh does not bring it back.
    const std::shared_ptr<Timeline> reopened = await(room->openTimeline(30));
    ASSERT_TRUE(reopened);
    for (const Event &event : reopened->chunk.events) {
        EXPECT_NE(eventKey(event), key);
    }
    EXPECT_EQ(homeserver.server().requestCount(clientPrefix + "/rooms/" + roomId + "/send/"),
              putsBefore);

    // A message that went out is not deleted this way.
    testing::SyncFixtureBuilder sync(alice);
    // A message by alice that arrives by sync has the synced status from the start, unlike the
    // failed echo above.
    sync.joined(roomId).rawTimelineEvent(
        testing::messageJson("$out", alice, clock->now().toMSecsSinceEpoch(), "sent"));
    sync.pushTo(homeserver);
    ASSERT_TRUE(loaded("$out"));
    display.cancelSend("$out");
    // The predicate is never true, so this just runs the event loop until its limit. A deletion
    // that was wrongly started gets time to take effect before the check that the message is still
    // there.
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(loaded("$out"));
}

// Two rules meet here. An answer by the partner counts as having read the messages before it,
// unless a bridge bot has sent a receipt within the last week; then the bot's receipt decides.
TEST_F(MessageDisplayTest, ARecentReceiptOfALinkedSystemBotKeepsAnAnsweredMessageUnread) {
    open();
    const qint64 now = clock->now().toMSecsSinceEpoch();
    testing::SyncFixtureBuilder sync(alice);
    const auto event = [](const QString &id, const QString &sender, const QString &body,
                          qint64 ts) { return testing::messageJson(id, sender, ts, body); };
    const QString bot = QStringLiteral("@telegrambot:localhost");
    // The order matters: the receipt sits on the event before alice's question and bob's answer
    // comes after it. The answer says the question was read, the bot's receipt says it was not.
    sync.joined(roomId)
        .rawTimelineEvent(event("$before", bob, "earlier", now - 3000))
        .rawTimelineEvent(event("$mine", alice, "question", now - 2000))
        .rawTimelineEvent(event("$answer", bob, "answer", now - 1000))
        .receipt("$before", bot, now - 8LL * 24 * 3600 * 1000);
    sync.pushTo(homeserver);
    ASSERT_TRUE(loaded("$answer"));
    // An answer counts as reading; a bot receipt older than a week changes nothing.
    ASSERT_TRUE(processEventsUntil([&] { return iconOf("$mine") == "done_all"; }));

    testing::SyncFixtureBuilder later(alice);
    // The same receipt on the same event, now one hour old. Only its time differs from the first,
    // so the change of the mark must come from the receipt's age.
    later.joined(roomId).receipt("$before", bot, now - 3600 * 1000);
    later.pushTo(homeserver);
    // The bridge reports reading itself, and it has not read this one.
    ASSERT_TRUE(processEventsUntil([&] { return iconOf("$mine") == "done"; }));
}

TEST_F(MessageDisplayTest, ReactionChipsCountAndToggleTheOwnReaction) {
    const QString message = homeserver.sendTextMessage(roomId, bob, "lunch?");
    // The id is kept because toggling must redact exactly this event, not the equal reactions of
    // bob and carol.
    const QString own =
        homeserver.appendEvent(roomId, alice, "m.reaction", reactionContent(message, "👍"));
    homeserver.appendEvent(roomId, bob, "m.reaction", reactionContent(message, "👍"));
    homeserver.appendEvent(roomId, carol, "m.reaction", reactionContent(message, "👍"));
    homeserver.appendEvent(roomId, carol, "m.reaction", reactionContent(message, "🎉"));
    // Sent last as a marker: when it is loaded, the reactions before it have arrived too.
    const QString later = homeserver.sendTextMessage(roomId, bob, "or dinner?");
    routeRedactions();
    open();
    ASSERT_TRUE(loaded(later));

    const QList<MessageReaction> chips = itemOf(message).reactions;
    // Four reactions make two chips: three of the first key, alice's own among them, and one of
    // the second, which is carol's.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].key, "👍");
    EXPECT_EQ(chips[0].count, 3);
    EXPECT_TRUE(chips[0].reactedByMe);
    EXPECT_EQ(chips[1].count, 1);
    EXPECT_FALSE(chips[1].reactedByMe);

    // As alice has already reacted with this key, toggling takes the reaction back and sends no
    // new one.
    display.toggleReaction(message, "👍");
    ASSERT_TRUE(processEventsUntil([&] { return !redacted.isEmpty(); }));
    EXPECT_EQ(redacted, QStringList{own});
    EXPECT_TRUE(sentReactions().isEmpty());

    // The redaction request was merely answered, so the removal reaches the room through this
    // sync. The count then falls from 3 to 2.
    syncRedaction(own);
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<MessageReaction> now = itemOf(message).reactions;
        return !now.isEmpty() && now[0].count == 2;
    }));
    EXPECT_FALSE(itemOf(message).reactions[0].reactedByMe);

    // With alice's reaction gone the same call goes the other way and sends one. The number of
    // redactions stays at one.
    display.toggleReaction(message, "👍");
    ASSERT_TRUE(processEventsUntil([&] { return sentReactions().size() == 1; }));
    EXPECT_EQ(sentReactions()[0], reactionContent(message, "👍"));
    EXPECT_EQ(redacted.size(), 1);
}

TEST_F(MessageDisplayTest, TickingATaskRelatesToItAndUntickingRedactsTheRelation) {
    // Tasks are numbered from 1 in the order of the list. The second is already ticked in the
    // message body itself.
    const QString list = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "- [ ] one\n- [x] two\n- [ ] three"},
            {"format", "org.matrix.custom.html"},
            {"formatted_body",
             "<ul><li class=\"task-list-item\"><input type=\"checkbox\"> one</li>"
             "<li class=\"task-list-item\"><input type=\"checkbox\" checked=\"true\"> two</li>"
             "<li class=\"task-list-item\"><input type=\"checkbox\"> three</li></ul>"}});
    routeRedactions();
    open();
    ASSERT_TRUE(loaded(list));
    const QString richText = itemOf(list).textTile.text;
    // An open task carries a link with its number. The one ticked by the author has no relation
    // that could be redacted, so it gets no link.
    EXPECT_TRUE(richText.contains("zv:task/3"));
    EXPECT_FALSE(richText.contains("zv:task/2"));

    // Called although the text offers no such link, to show that the request for a task ticked in
    // the body is ignored by the display and not merely hidden. A relation sent for it would
    // appear in the list of sent bodies checked next.
    display.activateLink(list, "zv:task/2");
    display.activateLink(list, "zv:task/3");
    ASSERT_TRUE(processEventsUntil([&] { return sentReactions().size() == 1; }));
    // The relation carries the task's number as a number, not as the text taken from the link.
    EXPECT_EQ(sentReactions()[0],
              (QJsonObject{{"m.relates_to", QJsonObject{{"event_id", list},
                                                        {"checkbox_id", 3},
                                                        {"rel_type", "im.zavivari.checkboxes"}}}}));

    // The relation comes back by sync and ticks the box; a second tap takes it back.
    ASSERT_TRUE(
        processEventsUntil([&] { return itemAtOnce(list).textTile.text.contains("☑</a>"); }));
    display.activateLink(list, "zv:task/3");
    ASSERT_TRUE(processEventsUntil([&] { return redacted.size() == 1; }));
    // A leading $ marks an event id given by the server. The echo's transaction id would have no
    // meaning to the server in a redaction.
    EXPECT_TRUE(redacted[0].startsWith('$')) << redacted[0].toStdString();
    EXPECT_EQ(sentReactions().size(), 1);
}

TEST_F(MessageDisplayTest, LinkPreviewsAreAskedOncePerUrlAndLoadNoWebPictures) {
    int previewRequests = 0;
    homeserver.routeAuthed(
        "GET", "/_matrix/client/v1/media/preview_url",
        [&](const testing::RecordedRequest &request, const testing::FakeSession &) {
            // Counts requests over the whole test. Two messages share one address, so the final
            // value shows whether the preview was shared.
            ++previewRequests;
            // The address travels percent-encoded inside the query and has to be decoded fully
            // before it can be compared.
            EXPECT_EQ(request.query.queryItemValue("url", QUrl::FullyDecoded),
                      "https://example.com/page");
            // The title has spaces around it to show that they are trimmed, and the picture lies
            // on the web, not on the homeserver, so it must not reach the card.
            return testing::ScriptedResponse::json(
                QJsonObject{{"og:title", " Example page "},
                            {"og:site_name", "Example"},
                            {"og:image", "https://example.com/picture.png"},
                            {"og:image:width", 800},
                            {"og:image:height", 400}});
        });
    // The full stop that ends the sentence is not part of the address. The next message does the
    // same with the brackets around it, and both must come down to one identical address or the
    // preview would be fetched twice.
    const QString first = homeserver.sendTextMessage(roomId, bob, "look https://example.com/page.");
    const QString second = homeserver.sendTextMessage(roomId, bob, "(https://example.com/page)");
    // Neither a link to a user nor an address on the homeserver itself gets a preview, so both
    // must give an empty preview address.
    const QString permalink = homeserver.sendTextMessage(
        roomId, bob, "me: " + matrixPermalinkPrefix() + "@bob:localhost");
    const QString ownServer =
        homeserver.sendTextMessage(roomId, bob, "see " + homeserver.baseUrl().toString() + "/x");
    open();
    ASSERT_TRUE(loaded(ownServer));

    auto urlOf = [&](const QString &eventId) { return itemOf(eventId).textTile.linkPreviewUrl; };
    EXPECT_EQ(urlOf(first), "https://example.com/page");
    EXPECT_EQ(urlOf(second), "https://example.com/page");
    EXPECT_EQ(urlOf(permalink), "");
    EXPECT_EQ(urlOf(ownServer), "");

    // The first call finds nothing and returns an empty preview while the fetch runs. The second
    // call, made before the answer, must join that fetch and not start another.
    EXPECT_EQ(display.linkPreview(urlOf(first)), LinkPreview{});
    EXPECT_EQ(display.linkPreview(urlOf(second)), LinkPreview{});
    // Asks again on each pass, as the view would, until the card has something to show.
    ASSERT_TRUE(processEventsUntil([&] { return display.linkPreview(urlOf(first)).shown(); }));
    const LinkPreview card = display.linkPreview(urlOf(second));
    EXPECT_EQ(previewRequests, 1);
    EXPECT_EQ(card.title, "Example page");
    EXPECT_EQ(card.siteName, "Example");
    EXPECT_EQ(card.image, "");
    // Dropping the web picture from the card is one half; these two counts show that it was not
    // fetched by way of the homeserver either.
    EXPECT_EQ(homeserver.server().requestCount("/_matrix/client/v1/media/download"), 0);
    EXPECT_EQ(homeserver.server().requestCount("/_matrix/client/v1/media/thumbnail"), 0);
}

// Two effects of one setting: a message whose body is listed grows if it is plain text, and loses
// its link preview whether it is formatted or not.
TEST_F(MessageDisplayTest, EnlargedBodiesGrowUnlessFormattedAndNeverGetAPreview) {
    const QString body = QStringLiteral("party https://example.com/a");
    const QString plain = homeserver.sendTextMessage(roomId, bob, body);
    const QString formatted = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", body},
         {"format", "org.matrix.custom.html"},
         {"formatted_body", "party <a href=\"https://example.com/a\">link</a>"}});
    const QString other = homeserver.sendTextMessage(roomId, bob, "other https://example.com/a");
    open();
    ASSERT_TRUE(loaded(other));
    // Set after the messages have loaded, so the setting has to apply to events the timeline
    // already holds.
    display.setEnlargedBodies({body});

    struct Case {
        QString eventId;
        double fontScale;
        QString preview;
    };
    // The formatted message has the same body as the plain one, so it keeps scale 1.0 but still
    // shows no preview. The third has a different body and behaves as usual.
    const Case cases[] = {
        {plain, 2.5, ""},
        {formatted, 1.0, ""},
        {other, 1.0, "https://example.com/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eventId.toStdString());
        const MessageTextTile content = itemOf(c.eventId).textTile;
        EXPECT_EQ(content.fontScale, c.fontScale);
        EXPECT_EQ(content.linkPreviewUrl, c.preview);
    }
}

TEST_F(MessageDisplayTest, AForwardedMessageNamesWhereItCameFrom) {
    // The marker carries both a user id and a name, and the name is whatever it was when the
    // message was passed on.
    auto forwarded = [&](const QJsonObject &marker) {
        return homeserver.appendEvent(
            roomId, alice, "m.room.message",
            {{"msgtype", "m.text"}, {"body", "passed on"}, {"com.zavivari.forward", marker}});
    };
    // Bob is a member of this room, so his present name wins over the one in the marker. The
    // stranger below is not, and the marker's name is all there is to show.
    const QString member = forwarded({{"user_id", bob}, {"name", "Robert (old name)"}});
    const QString stranger = forwarded({{"user_id", "@x:elsewhere"}, {"name", "Xavier"}});
    const QString plain = homeserver.sendTextMessage(roomId, alice, "mine");
    open();
    ASSERT_TRUE(loaded(plain));
    struct Case {
        QString eventId;
        QString name;
    };
    const Case cases[] = {
        {member, displayName(room->memberOrPlaceholder(bob))},
        {stranger, "Xavier"},
        {plain, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eventId.toStdString());
        EXPECT_EQ(itemOf(c.eventId).forwardedFrom.name, c.name);
    }
    // Guards the test itself: if bob's present name equalled the one in the marker, the first case
    // would pass without showing which of them was used.
    EXPECT_NE(cases[0].name, "Robert (old name)");
}

// A picture's caption draws its addresses as links that open through the link opening path,
// and an image without a caption has none.
TEST_F(MessageDisplayTest, CaptionLinksOpenLikeMessageLinks) {
    // With a separate filename the body counts as a caption. The second picture has a body alone,
    // which is then the name of the file and gives no caption.
    const QString captioned =
        homeserver.appendEvent(roomId, bob, "m.room.message",
                               {{"msgtype", "m.image"},
                                {"body", "whiteboard <b>at</b> https://example.com/board"},
                                {"filename", "board.png"},
                                {"url", "mxc://localhost/board"}});
    const QString bare = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.image"}, {"body", "board.png"}, {"url", "mxc://localhost/board"}});
    open();
    ASSERT_TRUE(loaded(bare));
    EXPECT_TRUE(itemOf(bare).imageTile.captionText.isEmpty());
    const MessageImageTile tile = itemOf(captioned).imageTile;
    // The tile keeps two forms: the caption as it was sent, and the rich text for drawing, in
    // which markup is escaped and addresses become links.
    EXPECT_EQ(tile.caption, "whiteboard <b>at</b> https://example.com/board");
    // The sender's markup is shown as written, the address is a link of the item.
    EXPECT_FALSE(tile.captionText.contains("<b>"));
    EXPECT_TRUE(tile.captionText.contains("&lt;b&gt;"));
    // Links are numbered from 0 within the item, and the number is what activateLink() resolves
    // back to the real address.
    EXPECT_TRUE(tile.captionText.contains("zv:link/0"));
    QList<QString> opened;
    QObject::connect(&display, &MessageDisplay::openLinkRequested,
                     [&](const QString &url, const QString &) { opened.append(url); });
    display.activateLink(captioned, "zv:link/0");
    // Checked without running the event loop, so the request to open must be emitted within the
    // call itself.
    EXPECT_EQ(opened, QList<QString>{"https://example.com/board"});
}

// An edit that changes only a file's caption keeps the file: its name and size stay, the caption
// is the new one.
TEST_F(MessageDisplayTest, ACaptionOnlyEditKeepsTheFileItCaptions) {
    // Has a filename equal to its body, so it starts without a caption and any caption seen later
    // comes from the edit.
    const QString file = homeserver.appendEvent(roomId, bob, "m.room.message",
                                                {{"msgtype", "m.file"},
                                                 {"body", "report.pdf"},
                                                 {"filename", "report.pdf"},
                                                 {"info", QJsonObject{{"size", 2048}}},
                                                 {"url", "mxc://localhost/report"}});
    // The new content holds no address, filename or size. Taken as a full replacement it would
    // leave a tile with nothing to download, so those parts must come from the original event.
    const QString edit = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.file"},
         {"body", "* Figures for March"},
         {"m.new_content", QJsonObject{{"msgtype", "m.file"}, {"body", "Figures for March"}}},
         {"m.relates_to", QJsonObject{{"rel_type", "m.replace"}, {"event_id", file}}}});
    open();
    ASSERT_TRUE(loaded(edit));
    // The edit being in the timeline is not taken to mean that it has already been applied to the
    // file's item, so the caption itself is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return itemOf(file).fileTile.caption != ""; }));
    const MessageFileTile tile = itemOf(file).fileTile;
    EXPECT_EQ(tile.name, "report.pdf");
    EXPECT_EQ(tile.caption, "Figures for March");
    // The size of 2048 bytes from the original must still be shown. Only the leading digit is
    // checked, which leaves the unit and spacing free to change.
    EXPECT_TRUE(tile.details.startsWith("2")) << tile.details.toStdString();
}

// A plain picture comes from its mxc address; an encrypted one, which has none, from its event,
// whose keys decrypt it.
TEST_F(MessageDisplayTest, AnEncryptedPictureIsShownFromItsEvent) {
    const QString plain = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.image"}, {"body", "board.png"}, {"url", "mxc://localhost/board"}});
    // The address sits inside the file object and there is no url field at the top level, which is
    // what sets an encrypted picture apart from a plain one.
    const QString encrypted = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.image"},
         {"body", "board.png"},
         {"file", QJsonObject{{"url", "mxc://localhost/sealed"}, {"v", "v2"}}}});
    open();
    ASSERT_TRUE(loaded(encrypted));
    // Compared by its beginning, since the source may carry more behind the media address.
    EXPECT_TRUE(itemOf(plain).imageTile.source.startsWith("image://mxc/localhost/board"));
    EXPECT_EQ(itemOf(encrypted).imageTile.source, eventPictureSource(roomId, encrypted, true));
}

// A picture being compressed before it goes says so over its sending overlay; once it is
// on its way the note goes.
TEST_F(MessageDisplayTest, APictureBeingCompressedSaysSo) {
    open();
    // The length is given explicitly: the eight bytes of the PNG signature and four of filler.
    // That is no picture that could be decoded, so the dimensions are set by hand on the next
    // line.
    MatrixFile picture =
        MatrixFile::create(QByteArray("\x89PNG\r\n\x1a\nrest", 12), QStringLiteral("photo.png"));
    picture.setDimensionsIfMissing(40, 30);
    SendFileOptions options;
    options.shrinkImageMaxDimension = 1600;
    // The transaction ids differ, so the second round adds an echo of its own and does not read
    // the item left by the first.
    for (const bool compressing : {true, false}) {
        SCOPED_TRACE(compressing);
        const QString txid = compressing ? QStringLiteral("squeezing") : QStringLiteral("plain");
        // Places the echo in the room as a sync would, without sending anything. Nothing can
        // therefore finish or fail behind the test, and the item stays in its sending state.
        await(room->applySyntheticSyncUpdate(
            room->fileEchoUpdate(picture, options, txid, compressing)));
        ASSERT_TRUE(loaded(txid));
        const MessageImageTile tile = itemOf(txid).imageTile;
        // Holds in both rounds: compressing is an addition to the sending state, not a replacement
        // for it.
        EXPECT_TRUE(tile.sending);
        EXPECT_EQ(tile.compressing, compressing);
    }
}

// Code is drawn at once without colours, and again in its colours once the highlighter,
// which works off the UI thread, reports.
TEST_F(MessageDisplayTest, CodeBlocksAreDrawnAgainOnceHighlighted) {
    const QString code = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "```cpp\nreturn 0;\n```"},
         {"format", "org.matrix.custom.html"},
         {"formatted_body", "<pre><code class=\"language-cpp\">return 0;\n</code></pre>"}});
    // Lives shorter than the display, which belongs to the fixture. That is why the display is
    // told to let go of it at the end of the test.
    CodeHighlighter highlighter;
    display.setCodeHighlighter(&highlighter);
    open();
    ASSERT_TRUE(loaded(code));
    const QString keyword = QStringLiteral("color:#C678DD");
    EXPECT_FALSE(itemOf(code).textTile.text.contains(keyword));
    EXPECT_TRUE(itemOf(code).textTile.text.contains("return"));
    // Fetches the item afresh on each pass. The colours arrive after an uncoloured drawing that
    // already counted as finished, so waiting for the drawing alone would not be enough.
    EXPECT_TRUE(
        processEventsUntil([&] { return itemAtOnce(code).textTile.text.contains(keyword); }));
    // The display must drop its pointer here, because the highlighter is destroyed at the end of
    // this function and the display only later.
    display.setCodeHighlighter(nullptr);
}

TEST_F(MessageDisplayTest, PicturesOfFormattedBodiesComeAsThumbnailsFromTheHomeserver) {
    QList<testing::RecordedRequest> fetched;
    homeserver.routeAuthed(
        "GET", "/_matrix/client/v1/media/thumbnail/{server}/{mediaId}",
        [&](const testing::RecordedRequest &request, const testing::FakeSession &) {
            fetched.append(request);
            // A real PNG is encoded so that the provider has something it can decode; otherwise
            // the response would end with an error and the check for an empty error text would
            // fail.
            QImage image(300, 300, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return testing::ScriptedResponse::raw(png, "image/png");
        });
    // Two pictures, one on the homeserver and one on the web. The first becomes a picture in the
    // text, the second leaves just its alternative text.
    const QString message = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        QJsonObject{{"msgtype", "m.text"},
                    {"body", "pic"},
                    {"format", "org.matrix.custom.html"},
                    {"formatted_body", "<img src=\"mxc://localhost/pic1\" width=\"300\" alt=\"p\">"
                                       "<img src=\"https://example.com/x.png\" alt=\"web\">"}});
    open();
    ASSERT_TRUE(loaded(message));
    const QString richText = itemOf(message).textTile.text;
    const QString prefix = QStringLiteral("src=\"image://mxc/");
    const qsizetype at = richText.indexOf(prefix);
    ASSERT_GE(at, 0) << richText.toStdString();
    // Exactly one, so the web picture has not been turned into a source for the provider as well.
    EXPECT_EQ(richText.count(prefix), 1);
    EXPECT_TRUE(richText.contains("web"));
    // Cuts out the id the way the view would see it: everything after the prefix up to the closing
    // quote, with the escaped ampersands of the markup turned back into plain ones. Left escaped,
    // the parameters after the first would not be read.
    const QString id = richText.mid(at + prefix.size()).section('"', 0, 0).replace("&amp;", "&");

    // The provider is called directly, with the id taken from the drawn text, so the test covers
    // both ends: what the text asks for and what the provider makes of it.
    MxcImageProvider provider([this] { return client.get(); });
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
    bool finished = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    ASSERT_TRUE(processEventsUntil([&] { return finished; }));
    EXPECT_EQ(response->errorString(), "");
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].path, "/_matrix/client/v1/media/thumbnail/localhost/pic1");
    // The width comes from the markup. The height is asked for at the same 300 although the markup
    // gives none.
    EXPECT_EQ(fetched[0].query.queryItemValue("width"), "300");
    EXPECT_EQ(fetched[0].query.queryItemValue("height"), "300");
    EXPECT_EQ(homeserver.server().requestCount("/_matrix/client/v1/media/download"), 0);
}

TEST_F(MessageDisplayTest, RepliesQuoteTheirTargetAndGroupRunsOfOneSender) {
    // The three messages are stamped 10 s apart with explicit times, since whether neighbours form
    // a run depends on how close they are.
    const QString target = homeserver.sendTextMessage(roomId, bob, "first line", 1'700'000'000'000);
    // The body repeats the quoted line in front of the answer, for clients that cannot show
    // replies. Here the quote is drawn separately, so that part must not appear in the text again.
    const QString answer = homeserver.appendEvent(
        roomId, alice, "m.room.message",
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "> <@bob:localhost> first line\n\nmy answer"},
            {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", target}}}}}},
        std::nullopt, 1'700'000'010'000);
    // Replies to an event the room does not have, to show what the quote falls back to.
    const QString lost = homeserver.appendEvent(
        roomId, alice, "m.room.message",
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "what?"},
            {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", "$gone"}}}}}},
        std::nullopt, 1'700'000'020'000);
    open();
    ASSERT_TRUE(loaded(lost));

    // The quote is filled from the target event itself: its id, the sender's name and its text.
    EXPECT_EQ(itemOf(answer).reply, (MessageReply{target, "Bob", "first line"}));
    const QString richText = itemOf(answer).textTile.text;
    EXPECT_TRUE(richText.contains("my answer"));
    EXPECT_FALSE(richText.contains("first line")) << richText.toStdString();

    // With no target to read, the quote shows dots for the text and the name of the one who
    // replied, not of an unknown author. The id is kept.
    EXPECT_EQ(itemOf(lost).reply, (MessageReply{"$gone", "Alice", "..."}));

    // Alice's two messages 10 s apart form a run: the first has no tail, the second does.
    const MessageItem top = display.item(answer, target, lost, false, Qt::black, Qt::blue, 570);
    const MessageItem last = display.item(lost, answer, {}, false, Qt::black, Qt::blue, 570);
    // The message above is bob's, so the run starts here. The one below is alice's, and that join
    // takes the tail away from this bubble.
    EXPECT_FALSE(top.joinedAbove);
    EXPECT_TRUE(top.joinedBelow);
    EXPECT_FALSE(top.tail);
    EXPECT_TRUE(last.joinedAbove);
    EXPECT_TRUE(last.tail);
    // Three corners keep the full radius of 18 and one is drawn at 6.
    EXPECT_EQ(last.radii, (BubbleRadii{18, 18, 6, 18}));
    EXPECT_TRUE(last.own);
    EXPECT_EQ(last.badge.icon, "done");
    // The marks for sent and read belong to own messages, so bob's has none.
    EXPECT_EQ(itemOf(target).badge.icon, "");
}

TEST_F(MessageDisplayTest, AQuotedPictureReadsAsItsEventText) {
    // The quote must come from the event's type and sender. Neither the file name in the body nor
    // the fallback line in the reply below may show up in it.
    const QString picture = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        QJsonObject{{"msgtype", "m.image"}, {"body", "IMG_0042.jpg"}, {"url", "mxc://localhost/p"}},
        std::nullopt, 1'700'000'000'000);
    const QString answer = homeserver.appendEvent(
        roomId, alice, "m.room.message",
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "> <@bob:localhost> sent an image.\n\nNice"},
            {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", picture}}}}}},
        std::nullopt, 1'700'000'010'000);
    open();
    ASSERT_TRUE(loaded(answer));
    EXPECT_EQ(itemOf(answer).reply, (MessageReply{picture, "Bob", "🖼️ Bob sent a picture"}));
}

// Builds the content of a formatted text message. It serves both as a whole message and as the new
// content inside an edit.
QJsonObject formatted(const QString &body, const QString &html) {
    return {{"msgtype", "m.text"},
            {"body", body},
            {"format", "org.matrix.custom.html"},
            {"formatted_body", html}};
}

// Each content of an event is drawn once, on the pool, whoever shows it how often; an edit
// is drawn anew.
TEST_F(MessageDisplayTest, EachContentIsDrawnOnceOffTheUiThreadAndAnEditAnew) {
    // A cache of the test's own, so that the number of drawings starts at zero and counts nothing
    // else.
    FormattedMessageCache cache;
    // Shared with the drawing threads, which may outlive a failed test.
    struct Threads {
        QMutex mutex;
        QList<QThread *> seen;
    };
    // The observer holds its own reference to the record, so a drawing that finishes late still
    // writes to living memory.
    const auto threads = std::make_shared<Threads>();
    cache.setRenderObserver([threads](QThread *thread) {
        const QMutexLocker lock(&threads->mutex);
        threads->seen.append(thread);
    });
    // Set before any item is asked for, so that the first drawing is already counted and observed.
    display.setFormattedMessageCache(&cache);
    const QString message =
        homeserver.appendEvent(roomId, bob, "m.room.message",
                               formatted("first at https://example.com/a",
                                         "<strong>first</strong> at https://example.com/a"));
    open();
    ASSERT_TRUE(loaded(message));
    EXPECT_TRUE(itemOf(message).textTile.text.contains("zv:link/0"));
    EXPECT_TRUE(itemOf(message).textTile.text.contains("font-weight:700"));
    // A second view of the same chat finds the drawing kept.
    MessageDisplay other;
    other.setFormattedMessageCache(&cache);
    other.setTimeline(timeline);
    const MessageItem again = other.item(message, {}, {}, false, Qt::black, Qt::blue, 570);
    EXPECT_FALSE(other.drawing(message));
    EXPECT_EQ(again.textTile.text, itemOf(message).textTile.text);
    // One drawing has served several requests from two displays.
    EXPECT_EQ(cache.renderCount(), 1);

    // The edit puts the new body and markup into the new content and relates to the message, so
    // the message keeps its id while its content changes.
    homeserver.appendEvent(
        roomId, bob, "m.room.message",
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "* second"},
            {"m.new_content", formatted("second at https://example.com/b",
                                        "<i>second</i> at https://example.com/b")},
            {"m.relates_to", QJsonObject{{"rel_type", "m.replace"}, {"event_id", message}}}});
    // Must not wait with itemOf(): that would run on until the edit was drawn, and the plain state
    // checked next would be missed.
    ASSERT_TRUE(
        processEventsUntil([&] { return itemAtOnce(message).textTile.text.contains("second"); }));
    // The new content shows as its plain body until its drawing is ready.
    EXPECT_FALSE(itemAtOnce(message).textTile.text.contains("font-style:italic"));
    EXPECT_TRUE(itemOf(message).textTile.text.contains("font-style:italic"));
    // One drawing for each of the two contents.
    EXPECT_EQ(cache.renderCount(), 2);
    // The edit's links open from the item of the message.
    QList<QString> opened;
    QObject::connect(&display, &MessageDisplay::openLinkRequested,
                     [&](const QString &url, const QString &) { opened.append(url); });
    // The same link number as before the edit now leads to the address in the new content, so
    // links are resolved against what is currently shown.
    display.activateLink(message, "zv:link/0");
    EXPECT_EQ(opened, QList<QString>{"https://example.com/b"});
    const QMutexLocker lock(&threads->mutex);
    // As many threads reported as there were drawings, and none of them is the one running this
    // test, which stands for the UI thread.
    ASSERT_EQ(threads->seen.size(), 2);
    for (QThread *thread : threads->seen) {
        EXPECT_NE(thread, QThread::currentThread());
    }
}

// A mention is drawn with the member's name: the first drawing finds who it names, and the
// item shows the plain body until the drawing with the name is ready.
TEST_F(MessageDisplayTest, AMentionShowsTheMembersNameOnceDrawn) {
    FormattedMessageCache cache;
    display.setFormattedMessageCache(&cache);
    const QString message = homeserver.appendEvent(
        roomId, alice, "m.room.message",
        formatted("Bob: hi", "<a href=\"https://matrix.to/#/@bob:localhost\">Bob</a>: hi"));
    open();
    ASSERT_TRUE(loaded(message));
    // Read before any waiting, so it shows the plain body, which has no link for the user yet.
    EXPECT_FALSE(itemAtOnce(message).textTile.text.contains("zv:user/0"));
    const QString drawn = itemOf(message).textTile.text;
    EXPECT_TRUE(drawn.contains("zv:user/0"));
    EXPECT_FALSE(drawn.contains("@bob:localhost")) << drawn.toStdString();
    // Two drawings for one content: the first finds out who is mentioned, the second writes the
    // name. itemOf() waits for both, since the item counts as drawing in between.
    EXPECT_EQ(cache.renderCount(), 2);
    // Asking again must not start the pair over, which the unchanged count below confirms.
    EXPECT_EQ(itemOf(message).textTile.text, drawn);
    EXPECT_EQ(cache.renderCount(), 2);
}

// The kept drawings stay within their bound, the least recently used going first.
TEST_F(MessageDisplayTest, TheKeptDrawingsAreBounded) {
    // The bound is in characters, not in drawings. Eight bodies of over 3000 characters come to
    // more than 24,000, so they cannot all be kept under 20,000.
    FormattedMessageCache cache(20'000);
    display.setFormattedMessageCache(&cache);
    QStringList messages;
    for (int i = 0; i < 8; ++i) {
        // The running number makes the bodies differ from one another.
        messages.append(homeserver.appendEvent(
            roomId, bob, "m.room.message",
            formatted("long", QString("<p>%1 %2</p>").arg(i).arg(QString(3000, 'x')))));
    }
    open();
    ASSERT_TRUE(loaded(messages.last()));
    for (const QString &message : messages) {
        EXPECT_TRUE(itemOf(message).textTile.text.contains("xxxx"));
        // Checked after each drawing, not just at the end, so the bound may not be exceeded for a
        // while and corrected later.
        EXPECT_LE(cache.keptCharacters(), 20'000);
    }
    EXPECT_EQ(cache.renderCount(), 8);
    // At over 3000 characters each, some of the eight must have been dropped by now.
    EXPECT_LT(cache.keptCount(), 8);
    // The newest is kept, the first is drawn again.
    itemOf(messages.last());
    EXPECT_EQ(cache.renderCount(), 8);
    itemOf(messages.first());
    // The first message was used longest ago and so has been dropped; showing it again costs a
    // ninth drawing.
    EXPECT_EQ(cache.renderCount(), 9);
    // One drawing over the whole bound is kept alone, and shown.
    FormattedMessageCache tiny(100);
    // Changing the cache leaves the drawings of the old one behind, so the tiny cache has to draw
    // the message itself. If it refused what exceeds its bound, the message would never be
    // finished.
    display.setFormattedMessageCache(&tiny);
    EXPECT_TRUE(itemOf(messages.first()).textTile.text.contains("xxxx"));
    EXPECT_EQ(tiny.keptCount(), 1);
    EXPECT_EQ(tiny.renderCount(), 1);
}

// The numbers below are traced through the count of fetches: an answer from the cache leaves it as
// it is, a fetch raises it by one.
TEST(UrlPreviewCacheTest, KeepsTheNewest128AndForgetsAMissingPreviewAfterFiveMinutes) {
    auto clock = std::make_shared<testing::FakeClock>();
    QStringList fetched;
    // The fetch is passed in as a function, so no server is needed. It records each address and
    // uses it as the title, except for one ending that gives empty data, which the cache treats as
    // having no preview.
    UrlPreviewCache cache(clock, [&](QString url) -> QCoro::Task<LinkPreviewData> {
        fetched.append(url);
        LinkPreviewData data;
        if (!url.endsWith("/none")) {
            data.title = url;
        }
        co_return data;
    });
    auto get = [&](const QString &url) { return await(cache.get(url)); };
    // Fills the cache exactly to its limit with the addresses 0 to 127.
    for (int i = 0; i < 128; ++i) {
        get(QStringLiteral("https://e.com/%1").arg(i));
    }
    EXPECT_EQ(cache.size(), 128);
    get("https://e.com/0");
    // Answered from the cache, so the count stays at 128. The use also makes 0 the most recent
    // entry, which decides what is dropped next.
    EXPECT_EQ(fetched.size(), 128);
    // The 129th pushes out the least recently used: 1, since 0 was just used.
    get("https://e.com/128");
    EXPECT_EQ(cache.size(), 128);
    get("https://e.com/0");
    // The count is 129 from address 128 alone: 0 was still kept.
    EXPECT_EQ(fetched.size(), 129);
    // Address 1 had been dropped, so this is fetch number 130, and the result is as good as the
    // first time.
    EXPECT_EQ(get("https://e.com/1")->title, "https://e.com/1");
    EXPECT_EQ(fetched.size(), 130);

    // Having no preview is remembered too: the two calls together cost one fetch, number 131.
    EXPECT_FALSE(get("https://e.com/none"));
    EXPECT_FALSE(get("https://e.com/none"));
    EXPECT_EQ(fetched.size(), 131);
    // One second past the five minutes, so the remembered absence has run out and the next call
    // fetches again, number 132.
    clock->advance(std::chrono::minutes(5) + std::chrono::seconds(1));
    get("https://e.com/none");
    EXPECT_EQ(fetched.size(), 132);
}

TEST(UrlPreviewCacheTest, TwoCardsAskingAtOnceShareOneFetchAndBothGetThePreview) {
    auto clock = std::make_shared<testing::FakeClock>();
    int fetches = 0;
    UrlPreviewCache cache(clock, [&](QString url) -> QCoro::Task<LinkPreviewData> {
        ++fetches;
        // Holds the fetch open until the clock moves, so that the second request surely comes
        // while the first is still running.
        co_await testing::nextSignal(clock.get(), &testing::FakeClock::advanced);
        LinkPreviewData data;
        data.title = url;
        co_return data;
    });
    const QString url = QStringLiteral("https://e.com/shared");
    // Starts the request without waiting for it. Awaiting the first would finish it before the
    // second began, and there would be nothing to share.
    const auto first = testing::start(cache.get(url));
    const auto second = testing::start(cache.get(url));
    // The length does not matter; the step is there to emit the signal the fetch is waiting for.
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::processEventsUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(fetches, 1);
    // Two layers are checked before the title is read: that the task delivered a value, and that
    // the value holds a preview.
    ASSERT_TRUE(first->value && *first->value);
    ASSERT_TRUE(second->value && *second->value);
    EXPECT_EQ((*first->value)->title, url);
    EXPECT_EQ((*second->value)->title, url);
}

// Cleaning happens when the response is turned into preview data: texts are trimmed, one that was
// only spaces counts as absent, and a picture is kept only with an mxc address.
TEST(LinkPreviewDataTest, KeepsOnlyTextsAndHomeserverPictures) {
    const LinkPreviewData web = LinkPreviewData::fromResponse(UrlPreviewResponse::fromJson(
        QJsonObject{{"og:title", "   "}, {"og:image", "http://example.com/a.png"}}));
    EXPECT_FALSE(web.title);
    EXPECT_FALSE(web.imageMxcUri);
    const LinkPreviewData own = LinkPreviewData::fromResponse(
        UrlPreviewResponse::fromJson(QJsonObject{{"og:description", " d "},
                                                 {"og:image", "mxc://localhost/abc"},
                                                 {"matrix:image:size", 123}}));
    EXPECT_EQ(own.description, "d");
    EXPECT_EQ(own.imageMxcUri, "mxc://localhost/abc");
    // Reading and writing the response again must give the same object, with its field names
    // unchanged.
    EXPECT_EQ(UrlPreviewResponse::fromJson(QJsonObject{{"og:image", "mxc://localhost/abc"},
                                                       {"matrix:image:size", 123},
                                                       {"og:title", "t"}})
                  .toJson(),
              (QJsonObject{{"og:image", "mxc://localhost/abc"},
                           {"matrix:image:size", 123},
                           {"og:title", "t"}}));
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// A location message with a readable point is a card named by its description, else by a
// body that is no URI, else "Location"; one without a point in range is shown as its text.
TEST_F(MessageDisplayTest, LocationsInRangeAreCardsAndOthersTheirText) {
    struct Case {
        const char *name;
        QJsonObject content;
        // Set when a card is expected; empty when the event should be shown as its text.
        std::optional<QString> cardName;
        QString coordinates;
    };
    // The first body is itself a geo URI and so does not serve as a name. The description is
    // trimmed and goes before the body. The last three have no usable point: one number instead of
    // two, another scheme, and a latitude beyond 90.
    const QList<Case> cases = {
        {"with an uncertainty",
         {{"msgtype", "m.location"},
          {"body", "geo:13.7563,100.5018;u=5"},
          {"geo_uri", "geo:13.7563,100.5018;u=5"}},
         QStringLiteral("Location"),
         "13.75630, 100.50180"},
        {"a description",
         {{"msgtype", "m.location"},
          {"body", "Lunch"},
          {"geo_uri", "geo:13.7563,100.5018"},
          {"m.location", QJsonObject{{"description", "  Office  "}}}},
         QStringLiteral("Office"),
         "13.75630, 100.50180"},
        {"a body",
         {{"msgtype", "m.location"}, {"body", " Lunch place "}, {"geo_uri", "geo:1,2"}},
         QStringLiteral("Lunch place"),
         "1.00000, 2.00000"},
        {"one number",
         {{"msgtype", "m.location"}, {"body", "here"}, {"geo_uri", "geo:13.7563"}},
         std::nullopt,
         {}},
        {"a web link",
         {{"msgtype", "m.location"},
          {"body", "here"},
          {"geo_uri", "https://maps.example/?q=13.7,100.5"}},
         std::nullopt,
         {}},
        {"latitude 91",
         {{"msgtype", "m.location"}, {"body", "here"}, {"geo_uri", "geo:91,100"}},
         std::nullopt,
         {}},
    };
    QStringList ids;
    for (const Case &c : cases) {
        ids.append(homeserver.appendEvent(roomId, bob, "m.room.message", c.content));
    }
    open();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loaded(ids[i]));
        const MessageItem item = itemOf(ids[i]);
        // Holds for the whole table, for the cards as well as for the locations shown as text.
        EXPECT_TRUE(item.badgeBelow);
        if (c.cardName) {
            EXPECT_EQ(item.tile, MessageTile::Location);
            EXPECT_EQ(item.locationTile.name, *c.cardName);
            EXPECT_EQ(item.locationTile.coordinates, c.coordinates);
        } else {
            EXPECT_EQ(item.tile, MessageTile::Text);
            EXPECT_TRUE(item.textTile.text.contains(QStringLiteral("here")));
        }
    }
    QSignalSpy opened(&display, &MessageDisplay::locationViewRequested);
    // The second event is the card named Office. The fourth has a single number and no point to
    // open, so the two calls give one signal.
    display.openLocation(ids[1]);
    display.openLocation(ids[3]);
    ASSERT_EQ(opened.count(), 1);
    // The first argument is the latitude and the third the name, the trimmed one from the card.
    EXPECT_EQ(opened[0][0].toDouble(), 13.7563);
    EXPECT_EQ(opened[0][2].toString(), QStringLiteral("Office"));
    // The signed-in account has a map session service; it is the same for every card.
    EXPECT_TRUE(display.mapSession().available());
    EXPECT_EQ(display.mapSession(), display.mapSession());
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// A download of the file found nothing: the coordinator keeps its address as missing.
void markFileMissing(Client &client, const QString &uri) {
    MediaDownloadCoordinator::Download missing = []() -> QCoro::Task<QByteArray> {
        throw MediaNotFound();
        // Never reached, but it makes the lambda a coroutine. Without it the exception would be
        // thrown when the lambda is called, not out of the task that the coordinator awaits.
        co_return QByteArray();
    };
    // The exception still reaches the caller of the download. The coordinator belonging to this
    // client is used because the display must learn from it that the file is missing.
    EXPECT_THROW(
        testing::await(MediaDownloadCoordinator::of(client).run(true, std::move(missing), uri)),
        MediaNotFound);
}

// Adds what the missing file tests need: posting media by address and marking the room as bridged.
// Both must happen before open() for the first sync to bring them.
class TelegramFileGoneTest : public MessageDisplayTest {
protected:
    QString post(const QString &msgtype, const QString &uri, bool encrypted = false) {
        QJsonObject content{{"msgtype", msgtype}, {"body", "report.pdf"}};
        // An encrypted file has its address inside the file object, a plain one in the url field.
        // The display has to look in both places to match a missing address.
        if (encrypted) {
            content.insert("file", QJsonObject{{"url", uri}, {"v", "v2"}});
        } else {
            content.insert("url", uri);
        }
        return homeserver.appendEvent(roomId, bob, "m.room.message", content);
    }
    // A state event that names the bridge's protocol; its last argument is the state key. This is
    // what makes isTelegramChat() true for the room.
    void bridgeToTelegram() {
        homeserver.appendEvent(roomId, QStringLiteral("@telegrambot:localhost"), "m.bridge",
                               {{"protocol", QJsonObject{{"id", "telegram"}}}},
                               QStringLiteral("telegram-bridge"));
    }
};

TEST_F(TelegramFileGoneTest, TheTilesOfAFileTheBridgeNoLongerKeepsShowTheNotice) {
    bridgeToTelegram();
    const QString file = post("m.file", "mxc://localhost/report");
    const QString video = post("m.video", "mxc://localhost/clip", true);
    const QString audio = post("m.audio", "mxc://localhost/voice");
    const QString picture = post("m.image", "mxc://localhost/kept");
    // A text that merely contains the missing address. It has no file, so it must never show the
    // notice.
    const QString text = homeserver.sendTextMessage(roomId, bob, "mxc://localhost/report");
    open();
    ASSERT_TRUE(loaded(text));
    // A precondition: without the bridge being recognised, the checks below would fail for a
    // reason that has nothing to do with the files.
    ASSERT_TRUE(isTelegramChat(*room));
    EXPECT_FALSE(itemOf(file).fileGone);

    // Installed before the files go missing, so the signals they cause are counted.
    QSignalSpy changes(&display, &MessageDisplay::changed);
    markFileMissing(*client, "mxc://localhost/report");
    markFileMissing(*client, "mxc://localhost/clip");
    markFileMissing(*client, "mxc://localhost/voice");
    EXPECT_GE(changes.size(), 3) << "the tiles are drawn again";
    // The plain file, the encrypted video and the voice message were marked. The picture was not,
    // which shows that the notice follows the address and not the room.
    const struct {
        QString eventId;
        bool gone;
    } cases[] = {{file, true}, {video, true}, {audio, true}, {picture, false}, {text, false}};
    for (const auto &entry : cases) {
        const MessageItem item = itemOf(entry.eventId);
        EXPECT_EQ(item.fileGone, entry.gone) << entry.eventId.toStdString();
        if (entry.gone) {
            EXPECT_TRUE(item.badgeBelow) << "the time stays under the notice";
        }
    }
}

// A video whose file the bridge no longer keeps does not play in place: nothing is fetched
// for it and it does not wait for a turn.
TEST_F(TelegramFileGoneTest, AVideoWhoseFileIsGoneDoesNotPlayInPlace) {
    // Declared first, so it outlives the video states that are created below.
    testing::ScriptedVideoPlayers players;
    bridgeToTelegram();
    const QString clip = homeserver.appendEvent(
        roomId, bob, "m.room.message",
        {{"msgtype", "m.video"},
         {"body", "clip.mp4"},
         {"url", "mxc://localhost/clip"},
         {"info", QJsonObject{{"mimetype", "video/mp4"}, {"size", 100}, {"duration", 1000}}}});
    open();
    ASSERT_TRUE(loaded(clip));
    ASSERT_TRUE(isTelegramChat(*room));
    QTemporaryDir temp;
    int downloads = 0;
    // Counts the downloads and delivers 100 bytes, the size that the event's info gives for the
    // clip.
    PlaybackFileStore store(
        temp.path(), [&downloads](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> {
            ++downloads;
            co_return QByteArray(100, 'v');
        });
    InlineVideoCoordinator coordinator;
    {
        // A first tile while the file is still there. It shows that the same setup does play, so
        // the refusal further down cannot be put down to the setup. The block ends its life before
        // the second tile is tried.
        InlineVideoState kept;
        kept.setFileStore(&store);
        kept.setCoordinator(&coordinator);
        kept.setDisplay(&display);
        kept.setEventId(clip);
        kept.setInView(true);
        EXPECT_TRUE(kept.mayPlay()) << "the file is still there";
        // Waits until the file has been fetched and the player has opened it, so the single
        // download is complete when it is counted.
        ASSERT_TRUE(processEventsUntil([&] { return kept.opened(); }));
    }
    EXPECT_EQ(downloads, 1);

    markFileMissing(*client, "mxc://localhost/clip");
    // Set up by the same calls in the same order as the first tile. The one thing that has changed
    // is that the file is now marked as missing.
    InlineVideoState gone;
    gone.setFileStore(&store);
    gone.setCoordinator(&coordinator);
    gone.setDisplay(&display);
    gone.setEventId(clip);
    gone.setInView(true);
    EXPECT_FALSE(gone.mayPlay());
    // A tile that cannot play must not hold a place either in the queue or as the current one,
    // where it would keep other videos waiting.
    EXPECT_FALSE(coordinator.isQueued(gone));
    EXPECT_NE(coordinator.currentTile(), &gone);
    EXPECT_EQ(downloads, 1) << "nothing is fetched for it";
}

// The same missing file without the bridge event. The notice speaks of a file the bridge no longer
// keeps, so in an ordinary room the tile stays as it was.
TEST_F(TelegramFileGoneTest, OutsideATelegramChatAMissingFileKeepsItsTile) {
    const QString file = post("m.file", "mxc://localhost/report");
    open();
    ASSERT_TRUE(loaded(file));
    markFileMissing(*client, "mxc://localhost/report");
    EXPECT_FALSE(itemOf(file).fileGone);
}

} // namespace
} // namespace zv
