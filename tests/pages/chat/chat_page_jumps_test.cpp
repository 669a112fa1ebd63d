#include "app/alert_dialog.h"
#include "app/run_with_loading_dialog.h"
#include "client/native_implementations.h"
#include "encryption/attachment_cipher.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/scripted_voice_recorder.h"
#include "room/room.h"
#include "room/timeline.h"
#include "support/event_json.h"
#include "support/language_scope.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPageJumpsTest : public ChatPageFixture {
protected:
    // Local midnight `daysAgo` days before the clock's day, plus the hours.
    qint64 at(int daysAgo, double hours = 0) const {
        const QDate day = clock->now().toLocalTime().date().addDays(-daysAgo);
        return day.startOfDay().toMSecsSinceEpoch() + qint64(hours * 3'600'000);
    }

    // Every scroll the page asks for, by row, and the ones to a row's start apart.
    void recordScrolls() {
        QObject::connect(page.get(), &ChatPageController::scrollToRowRequested, page.get(),
                         [this](int row) { scrolls.append(row); });
        QObject::connect(page.get(), &ChatPageController::scrollToRowAtStartRequested, page.get(),
                         [this](int row) {
                             startScrolls.append(row);
                             page->scrollSettled();
                         });
        QObject::connect(page.get(), &ChatPageController::errorReported, page.get(),
                         [this](const QString &text) { errors.append(text); });
        QObject::connect(page.get(), &ChatPageController::jumpToDateDialogRequested, page.get(),
                         [this](qint64 first, qint64 initial, qint64 last) {
                             dialogs.append({first, initial, last});
                         });
    }

    bool highlighted(const QString &eventId) const {
        const int row = page->model().rowOfEvent(eventId);
        return row >= 0 && page->model().get(row).value(QStringLiteral("highlighted")).toBool();
    }

    // A room with five recent messages whose history never ends and never mentions anyone:
    // each request for older events gets three more of Bob's messages. Once holdFirstPage is
    // set, the next request waits for releaseFirstPage(), which answers it with `firstPage` when
    // set.
    void joinRoomWithEndlessHistory(const QString &roomId, const QString &readMarker) {
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .limited(QStringLiteral("t0"));
        for (int i = 0; i < 5; ++i) {
            room.message(bob, QStringLiteral("recent %1").arg(i));
        }
        room.roomAccountData(QStringLiteral("m.fully_read"),
                             QJsonObject{{QStringLiteral("event_id"), readMarker}})
            .unreadCounts(40, 1);
        sync.applyTo(*client);
        homeserver.routeAuthedDeferred(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/messages"),
            [this](const RecordedRequest &, const FakeSession &, Responder responder) {
                if (holdFirstPage && !heldPage) {
                    heldPage = responder;
                    return;
                }
                responder.respond(nextHistoryPage(oldMessages()));
            });
    }

    void releaseFirstPage() {
        ASSERT_TRUE(heldPage);
        heldPage->respond(nextHistoryPage(firstPage.isEmpty() ? oldMessages() : firstPage));
    }

    // Three messages of Bob's older than the ones served before.
    QJsonArray oldMessages() const {
        QJsonArray chunk;
        for (int i = 0; i < 3; ++i) {
            const int n = servedPages * 3 + i;
            chunk.append(message(QStringLiteral("$old%1:localhost").arg(n), at(1) - n * 60'000,
                                 QStringLiteral("old %1").arg(n)));
        }
        return chunk;
    }

    static QJsonObject message(const QString &eventId, qint64 originServerTs, const QString &body,
                               const QStringList &mentioned = {}) {
        QJsonObject content = textContent(body);
        if (!mentioned.isEmpty()) {
            content.insert(
                QStringLiteral("m.mentions"),
                QJsonObject{{QStringLiteral("user_ids"), QJsonArray::fromStringList(mentioned)}});
        }
        return roomEventJson(QStringLiteral("m.room.message"), eventId, bob, originServerTs,
                             content);
    }

    int historyRequestCount() const {
        return int(requests(QStringLiteral("/messages"), "GET").size());
    }

    QList<int> scrolls;
    QList<int> startScrolls;
    QStringList errors;
    // The day picker's first, initial and last days, each time it was asked for.
    QList<QList<qint64>> dialogs;
    int servedPages = 0;
    bool holdFirstPage = false;
    QJsonArray firstPage;
    std::optional<Responder> heldPage;

private:
    ScriptedResponse nextHistoryPage(const QJsonArray &chunk) {
        ++servedPages;
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("chunk"), chunk},
                        {QStringLiteral("start"), QStringLiteral("t%1").arg(servedPages - 1)},
                        {QStringLiteral("end"), QStringLiteral("t%1").arg(servedPages)}});
    }
};

// A room that lives on the homeserver: eight messages a day from five days ago to today,
// of which a new client's first sync brings only the newest ten.
class ChatPageServerRoomTest : public ChatPageJumpsTest {
protected:
    void SetUp() override {
        homeserver.setServerName(QStringLiteral("localhost"));
        homeserver.setInitialTimelineLimit(10);
        // Made before the client's first sync, so that it arrives as one limited answer.
        roomId = QStringLiteral("!history:localhost");
        const qint64 created = at(5, 7);
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.create"),
                               QJsonObject{{QStringLiteral("room_version"), QStringLiteral("10")}},
                               QString(), created);
        for (const QString &user : {bob, alice}) {
            homeserver.appendEvent(
                roomId, user, QStringLiteral("m.room.member"),
                QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, user, created);
        }
        for (int day = 5; day >= 0; --day) {
            for (int i = 0; i < 8; ++i) {
                const QString id = homeserver.sendTextMessage(
                    roomId, bob, QStringLiteral("day %1 message %2").arg(day).arg(i),
                    at(day, 8 + i));
                firstOfDay.insert(day, firstOfDay.value(day, id));
            }
        }
        ChatPageJumpsTest::SetUp();
    }

    // Older and newer events of the homeserver's room for "t<n>" tokens: n events lie before
    // the token (the tokens of the room's syncs and event contexts).
    void serveMessages() {
        homeserver.routeAuthed(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/messages"),
            [this](const RecordedRequest &request, const FakeSession &) {
                const QList<QJsonObject> events = homeserver.roomEvents(roomId);
                const qsizetype from =
                    request.queryValue(QStringLiteral("from")).mid(1).toLongLong();
                const qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt();
                const bool back = request.queryValue(QStringLiteral("dir")) == QLatin1String("b");
                QJsonArray chunk;
                qsizetype end = from;
                if (back) {
                    for (; end > 0 && from - end < limit; --end) {
                        chunk.append(events[end - 1]);
                    }
                } else {
                    for (; end < events.size() && end - from < limit; ++end) {
                        chunk.append(events[end]);
                    }
                }
                QJsonObject answer{{QStringLiteral("chunk"), chunk},
                                   {QStringLiteral("start"), QStringLiteral("t%1").arg(from)}};
                if (!chunk.isEmpty()) {
                    answer.insert(QStringLiteral("end"), QStringLiteral("t%1").arg(end));
                }
                return ScriptedResponse::json(answer);
            });
    }

    QString roomId;
    QMap<int, QString> firstOfDay;
};

TEST_F(ChatPageServerRoomTest, APickedDayIsLoadedAroundItsFirstEventAndScrolledTo) {
    openPage(roomId);
    recordScrolls();
    ASSERT_LT(page->model().rowOfEvent(firstOfDay.value(3)), 0) << "not in the first load";

    page->jumpToDate(at(3, 12));
    ASSERT_TRUE(settle([&] { return dialogs.size() == 1; }));
    EXPECT_TRUE(page->jumpToDateRunning());
    EXPECT_EQ(dialogs.first().value(0), at(5)) << "the day the room was made";
    EXPECT_EQ(dialogs.first().value(1), at(3));
    EXPECT_EQ(dialogs.first().value(2), at(0));
    page->jumpToDate();
    settleBriefly();
    EXPECT_EQ(dialogs.size(), 1) << "ignored while the first runs";

    page->jumpToDatePicked(at(3, 15));
    ASSERT_TRUE(settle([&] { return !page->jumpToDateRunning(); }));
    const QList<RecordedRequest> lookups = requests(QStringLiteral("/timestamp_to_event"), "GET");
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups.first().queryValue(QStringLiteral("ts")), QString::number(at(3)));
    EXPECT_EQ(lookups.first().queryValue(QStringLiteral("dir")), QStringLiteral("f"));
    EXPECT_EQ(requests(QStringLiteral("/context/"), "GET").size(), 1);
    ASSERT_TRUE(page->timeline());
    EXPECT_FALSE(page->timeline()->allowNewEvents) << "a window away from the live end";
    const int row = page->model().rowOfEvent(firstOfDay.value(3));
    ASSERT_GE(row, 0);
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.last(), row);
    EXPECT_TRUE(highlighted(firstOfDay.value(3)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    clock->advance(std::chrono::milliseconds(1200));
    EXPECT_TRUE(settle([&] { return !highlighted(firstOfDay.value(3)); }))
        << "the highlight lasts 1.2 s";
}

TEST_F(ChatPageServerRoomTest, AnEventThatCannotBeShownLeavesTheLiveTimeline) {
    struct Case {
        const char *name;
        QString eventId;
        // The jump could not load it: reading waits for the newest message or the next jump.
        bool notFound;
        QStringList errors;
    };
    const Case cases[] = {
        {"unknown to the server",
         QStringLiteral("$unknown:localhost"),
         true,
         {QStringLiteral("Nothing found")}},
        {"not an event id",
         QStringLiteral("@bob:localhost"),
         false,
         {QStringLiteral("Nothing found")}},
    };
    openPage(roomId);
    recordScrolls();
    const QString newest = page->model().eventIdAt(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const int contexts = int(requests(QStringLiteral("/context/"), "GET").size());
        page->scrollToEventId(c.eventId);
        ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
        // The live timeline opens again after the failed load.
        ASSERT_TRUE(settle([&] { return page->model().eventIdAt(0) == newest; }))
            << "the newest messages are shown";
        settleBriefly();
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(page->notFoundEventId() == c.eventId, c.notFound);
        EXPECT_FALSE(page->lastReadJumpOffered()) << "only the event opened at is offered";
        EXPECT_EQ(requests(QStringLiteral("/context/"), "GET").size(), contexts + int(c.notFound));
    }
}

// After a jump that found nothing the user reads on at the newest messages: the read marker
// follows again.
TEST_F(ChatPageServerRoomTest, ReadingAfterAJumpThatFoundNothingMovesTheReadMarkerAgain) {
    openPage(roomId);
    recordScrolls();
    const QString newest = page->model().eventIdAt(0);
    page->scrollToEventId(QStringLiteral("$unknown:localhost"));
    ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
    ASSERT_TRUE(settle([&] { return page->model().eventIdAt(0) == newest; }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nothing found")});
    EXPECT_EQ(page->notFoundEventId(), QStringLiteral("$unknown:localhost"));

    const QString arrived = homeserver.sendTextMessage(roomId, bob, QStringLiteral("new"));
    ASSERT_TRUE(settle([&] { return page->model().eventIdAt(0) == arrived; }));
    const qsizetype markersBefore = requests(QStringLiteral("/read_markers"), "POST").size();
    page->reportVisibleRows({0, 1});
    page->scrolled(true);
    ASSERT_TRUE(settle([&] {
        const QList<RecordedRequest> markers = requests(QStringLiteral("/read_markers"), "POST");
        return markers.size() > markersBefore &&
               markers.last().json().value(QStringLiteral("m.fully_read")).toString() == arrived;
    })) << "the newest message is marked read";
    EXPECT_TRUE(page->notFoundEventId().isEmpty());
}

// The latest button from a window that ends before the newest messages: the timeline opens
// again at the newest messages, and the list is sent to them.
TEST_F(ChatPageServerRoomTest, TheLatestButtonReachesTheNewestMessageBeyondTheLoadedPart) {
    serveMessages();
    openPage(roomId, firstOfDay.value(3));
    recordScrolls();
    int newestScrolls = 0;
    QObject::connect(page.get(), &ChatPageController::scrollToNewestRequested, page.get(),
                     [&] { ++newestScrolls; });
    ASSERT_TRUE(page->timeline());
    ASSERT_FALSE(page->timeline()->allowNewEvents);
    const QString newest = client->getRoomById(roomId)->lastEvent()->eventId;
    ASSERT_LT(page->model().rowOfEvent(newest), 0) << "not loaded yet";
    const qsizetype scrollsBefore = scrolls.size();

    page->jumpToLatest();
    ASSERT_TRUE(settle([&] { return newestScrolls == 1; }));
    ASSERT_TRUE(page->timeline());
    EXPECT_TRUE(page->timeline()->allowNewEvents);
    EXPECT_EQ(page->model().eventIdAt(0), newest);
    EXPECT_EQ(scrolls.size(), scrollsBefore) << "no scroll back to the event opened at";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The list at its newest end: the newest message is marked read.
    page->reportVisibleRows({0, 1});
    page->scrolled(true);
    EXPECT_TRUE(settle([&] {
        const QList<RecordedRequest> markers = requests(QStringLiteral("/read_markers"), "POST");
        return !markers.isEmpty() &&
               markers.last().json().value(QStringLiteral("m.fully_read")).toString() == newest;
    }));

    page->jumpToLatest();
    ASSERT_TRUE(settle([&] { return newestScrolls == 2; })) << "at the live end: only the scroll";
    EXPECT_EQ(page->model().eventIdAt(0), newest);
}

TEST_F(ChatPageServerRoomTest, LoadingNewerEventsKeepsTheOneReadBeforeAtTheStart) {
    serveMessages();
    openPage(roomId, firstOfDay.value(3));
    recordScrolls();
    ASSERT_TRUE(page->timeline());
    ASSERT_FALSE(page->timeline()->allowNewEvents);
    const QString newest = page->model().eventIdAt(0);
    ASSERT_FALSE(newest.isEmpty());

    page->requestFuture();
    ASSERT_TRUE(settle([&] { return !startScrolls.isEmpty(); }));
    const int row = page->model().rowOfEvent(newest);
    EXPECT_GT(row, 0) << "newer events came in under it";
    EXPECT_EQ(startScrolls, QList<int>{row});
    const QList<RecordedRequest> pages = requests(QStringLiteral("/messages"), "GET");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().queryValue(QStringLiteral("dir")), QStringLiteral("f"));
}

TEST_F(ChatPageServerRoomTest, AJumpThatFindsNothingSaysSo) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
        QString text;
    };
    const Case cases[] = {
        {"no event from that day on",
         ScriptedResponse::matrixError(404, QStringLiteral("M_NOT_FOUND"), QStringLiteral("None")),
         QStringLiteral("No messages from this date")},
        {"refused", ScriptedResponse::matrixError(400, QStringLiteral("M_INVALID_PARAM"), {}),
         QStringLiteral("Couldn't jump to date. Try again")},
        {"server failure", ScriptedResponse::empty(502),
         QStringLiteral("Couldn't jump to date. Try again")},
    };
    openPage(roomId);
    recordScrolls();
    const QString newest = page->model().eventIdAt(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        dialogs.clear();
        page->jumpToDate();
        ASSERT_TRUE(settle([&] { return dialogs.size() == 1; }));
        homeserver.server().enqueue(
            "GET", QStringLiteral("/_matrix/client/v1/rooms/{roomId}/timestamp_to_event"),
            c.answer);
        page->jumpToDatePicked(at(0));
        ASSERT_TRUE(settle([&] { return !page->jumpToDateRunning(); }));
        EXPECT_EQ(errors, QStringList{c.text});
        EXPECT_EQ(page->model().eventIdAt(0), newest) << "the timeline stays";
    }
}

// A room that only the client's store knows (the homeserver refuses the time-0 lookup), its
// creation unknown.
TEST_F(ChatPageJumpsTest, WithoutTheCreationTheFirstDayIsTheEarliestLoadedOne) {
    const QString roomId = QStringLiteral("!nocreate:localhost");
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .limited();
    for (int day = 4; day >= 2; --day) {
        room.message(bob, QStringLiteral("day %1").arg(day), at(day, 9));
    }
    sync.applyTo(*client);
    openPage(roomId);
    recordScrolls();
    struct Case {
        const char *name;
        qint64 preset;
        qint64 initial;
    };
    const Case cases[] = {
        {"no preset opens at today", -1, at(0)},
        {"a preset before the first day opens at it", at(30), at(4)},
        {"a preset in the future opens at today", at(-3), at(0)},
        {"a preset inside opens at its day", at(3, 20), at(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        page->jumpToDate(c.preset);
        ASSERT_TRUE(settle([&] { return dialogs.size() == 1; }));
        EXPECT_EQ(dialogs.first().value(0), at(4));
        EXPECT_EQ(dialogs.first().value(1), c.initial);
        EXPECT_EQ(dialogs.first().value(2), at(0));
        page->jumpToDateCancelled();
        EXPECT_FALSE(page->jumpToDateRunning());
    }
    const QList<RecordedRequest> lookups = requests(QStringLiteral("/timestamp_to_event"), "GET");
    ASSERT_EQ(lookups.size(), 1) << "the first day is kept";
    EXPECT_EQ(lookups.first().queryValue(QStringLiteral("ts")), QStringLiteral("0"));
    EXPECT_EQ(lookups.first().queryValue(QStringLiteral("dir")), QStringLiteral("f"));
}

TEST_F(ChatPageJumpsTest, TheNextMentionIsFoundInTheStoreBehindTheLoadedEvents) {
    const QString roomId = QStringLiteral("!mentions:localhost");
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
    QString marker;
    QString mention;
    // Beyond the first load and the page back towards the read marker the page opens with.
    for (int i = 0; i < 300; ++i) {
        if (i == 50) {
            room.event(QStringLiteral("m.room.message"), bob,
                       QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                   {QStringLiteral("body"), QStringLiteral("Alice, look")},
                                   {QStringLiteral("m.mentions"),
                                    QJsonObject{{QStringLiteral("user_ids"), QJsonArray{alice}}}}});
            mention = room.lastEventId();
            continue;
        }
        room.message(bob, QStringLiteral("message %1").arg(i));
        if (i == 10) {
            marker = room.lastEventId();
        }
    }
    room.roomAccountData(QStringLiteral("m.fully_read"),
                         QJsonObject{{QStringLiteral("event_id"), marker}})
        .unreadCounts(289);
    sync.applyTo(*client);
    openPage(roomId);
    recordScrolls();
    ASSERT_LT(page->model().rowOfEvent(mention), 0) << "beyond the first load";
    ASSERT_TRUE(settle([&] { return page->mentionCount() == 1; }))
        << "found in the store, the server counting no highlight";

    page->jumpToNextMention();
    ASSERT_TRUE(settle([&] { return highlighted(mention); }));
    EXPECT_EQ(scrolls.last(), page->model().rowOfEvent(mention));
    EXPECT_GE(page->model().rowOfEvent(marker), 0) << "stored pages back to the read marker";
    EXPECT_TRUE(requests(QStringLiteral("/messages"), "GET").isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A chat opened with its read marker beyond the first loaded events: one page of older events,
// and when the marker is not among them, the timeline around it from the server; the first
// unread message is brought into view either way. A marker the server does not know leaves
// the newest messages with the offer to jump to it.
TEST_F(ChatPageJumpsTest, OpensAtAReadMarkerBeyondTheFirstLoadedEvents) {
    const QString far = QStringLiteral("$far:localhost");
    const QString afterFar = QStringLiteral("$afterFar:localhost");
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/context/{eventId}"),
        [this, far, afterFar](const RecordedRequest &request, const FakeSession &) {
            if (request.params.value(QStringLiteral("eventId")) != far) {
                return ScriptedResponse::matrixError(404, QStringLiteral("M_NOT_FOUND"),
                                                     QStringLiteral("Event not found."));
            }
            return ScriptedResponse::json(QJsonObject{
                {QStringLiteral("event"), message(far, at(3), QStringLiteral("read up to here"))},
                {QStringLiteral("events_before"),
                 QJsonArray{message(QStringLiteral("$beforeFar:localhost"), at(3) - 60'000,
                                    QStringLiteral("before"))}},
                {QStringLiteral("events_after"),
                 QJsonArray{message(afterFar, at(3) + 60'000, QStringLiteral("first unread"))}},
                {QStringLiteral("start"), QStringLiteral("c0")},
                {QStringLiteral("end"), QStringLiteral("c1")},
                {QStringLiteral("state"), QJsonArray()}});
        });
    struct Case {
        const char *name;
        QString marker;
        // The first unread message in view, or none: the marker could not be loaded.
        QString firstUnread;
        int contexts;
    };
    // Each page of older events brings $old<n> for the next three n, newest first.
    const Case cases[] = {
        {"within one page", QStringLiteral("$old1:localhost"), QStringLiteral("$old0:localhost"),
         0},
        {"beyond one page", far, afterFar, 1},
        {"unknown to the server", QStringLiteral("$gone:localhost"), QString(), 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        servedPages = 0;
        const QString roomId = QStringLiteral("!opening%1:localhost").arg(n++);
        joinRoomWithEndlessHistory(roomId, c.marker);
        const int contextsBefore = int(requests(QStringLiteral("/context/"), "GET").size());
        page = std::make_unique<ChatPageController>(pageEnvironment(), roomId);
        scrolls.clear();
        errors.clear();
        recordScrolls();
        QObject::connect(
            page.get(), &ChatPageController::scrollToRowRequested, page.get(),
            [this] { page->scrollSettled(); }, Qt::QueuedConnection);
        await(page->waitUntilLoaded());
        settleBriefly();
        EXPECT_EQ(servedPages, 1) << "one page of older events";
        EXPECT_EQ(int(requests(QStringLiteral("/context/"), "GET").size()) - contextsBefore,
                  c.contexts);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        if (!c.firstUnread.isEmpty()) {
            EXPECT_EQ(page->unreadMarkerEventId(), c.firstUnread);
            ASSERT_GE(page->model().rowOfEvent(c.firstUnread), 0);
            ASSERT_EQ(scrolls.size(), 1);
            EXPECT_EQ(scrolls.first(), page->model().rowOfEvent(c.firstUnread));
            EXPECT_FALSE(page->lastReadJumpOffered());
        } else {
            EXPECT_TRUE(scrolls.isEmpty());
            EXPECT_EQ(page->model().eventIdAt(0), client->getRoomById(roomId)->lastEvent()->eventId)
                << "the newest messages";
            EXPECT_TRUE(page->lastReadJumpOffered());
            EXPECT_EQ(page->unloadableEventId(), c.marker);
        }
        closePage();
    }
}

TEST_F(ChatPageJumpsTest, TenPagesWithoutAMentionFindNothing) {
    const QString roomId = QStringLiteral("!endless:localhost");
    joinRoomWithEndlessHistory(roomId, QStringLiteral("$long:gone"));
    openPage(roomId);
    recordScrolls();
    EXPECT_EQ(page->mentionCount(), 1) << "the server counts one";
    // The page opened with one page back towards its read marker.
    ASSERT_EQ(servedPages, 1);
    ASSERT_EQ(historyRequestCount(), 1);

    page->jumpToNextMention();
    ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nothing found")});
    EXPECT_EQ(servedPages, 1 + 10);
    EXPECT_EQ(historyRequestCount(), 1 + 10);
    EXPECT_EQ(page->mentionCount(), 0) << "the server's count is no longer used";
    EXPECT_TRUE(scrolls.isEmpty());
}

// Shows nothing but records each error dialog, presses its "Copy details" and closes it.
class CopyingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        labels.append(QStringList{dialog.cancelLabel(), dialog.okLabel()});
        dialog.accept();
        copied = QGuiApplication::clipboard()->text();
        dialog.cancel();
        co_return;
    }
    QStringList titles;
    QList<QStringList> labels;
    QString copied;
};

// A failed search for the next mention is reported in the error dialog, whose details can be
// copied; it does not go to the message bar.
TEST_F(ChatPageJumpsTest, AFailedMentionSearchShowsTheErrorDialog) {
    const testing::LanguageScope language(Language::english);
    const QString roomId = QStringLiteral("!endless:localhost");
    joinRoomWithEndlessHistory(roomId, QStringLiteral("$long:gone"));
    CopyingDialogHost host;
    ChatPageEnvironment environment = pageEnvironment();
    environment.dialogs = &host;
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());
    settleBriefly();
    recordScrolls();
    for (int i = 0; i < 3; ++i) {
        homeserver.server().enqueue("GET",
                                    QStringLiteral("/_matrix/client/v3/rooms/{roomId}/messages"),
                                    ScriptedResponse::matrixError(400, QStringLiteral("M_UNKNOWN"),
                                                                  QStringLiteral("broken")));
    }

    page->jumpToNextMention();
    ASSERT_TRUE(settle([&] { return !host.titles.isEmpty(); }));
    EXPECT_EQ(host.titles, QStringList{QStringLiteral("Something went wrong")});
    EXPECT_EQ(host.labels.first(), (QStringList{"Close", "Copy details"}));
    EXPECT_TRUE(host.copied.startsWith(QStringLiteral("ZaviVari: "))) << host.copied.toStdString();
    EXPECT_TRUE(host.copied.contains(QStringLiteral("broken"))) << host.copied.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(settle([&] { return !page->jumpButtons().mentionSearchRunning; }));
}

TEST_F(ChatPageJumpsTest, AWalkStartedDuringAPagingOfThePageWaitsForItAndMakesItsTenPages) {
    const QString roomId = QStringLiteral("!endless:localhost");
    joinRoomWithEndlessHistory(roomId, QStringLiteral("$long:gone"));
    openPage(roomId);
    // The page opened with one page back towards its read marker.
    ASSERT_EQ(historyRequestCount(), 1);
    holdFirstPage = true;
    recordScrolls();
    int requestsAtTheError = -1;
    QObject::connect(page.get(), &ChatPageController::errorReported, page.get(),
                     [&] { requestsAtTheError = historyRequestCount(); });
    // The view scrolled to the top: the page's own paging waits on the server.
    page->requestHistory();
    ASSERT_TRUE(settle([&] { return heldPage.has_value(); }));

    page->jumpToNextMention();
    settleBriefly();
    EXPECT_TRUE(errors.isEmpty()) << "the walk waits for the running paging";
    EXPECT_EQ(historyRequestCount(), 1 + 1);

    releaseFirstPage();
    ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nothing found")});
    EXPECT_EQ(requestsAtTheError, 1 + 11) << "the page's paging and the walk's ten";
    EXPECT_EQ(historyRequestCount(), 1 + 11) << "and none after the walk gave up";
    EXPECT_TRUE(scrolls.isEmpty());
}

TEST_F(ChatPageJumpsTest, AMentionThatTheRunningPagingBringsIsJumpedTo) {
    const QString roomId = QStringLiteral("!endless:localhost");
    const QString marker = QStringLiteral("$marker:localhost");
    const QString mention = QStringLiteral("$mention:localhost");
    // Newest first, as an answer for older events gives them.
    firstPage = QJsonArray{message(mention, at(1), QStringLiteral("Alice, look"), {alice}),
                           message(marker, at(1) - 60'000, QStringLiteral("read up to here"))};
    joinRoomWithEndlessHistory(roomId, marker);
    openPage(roomId);
    // The page opened with one page back towards its read marker, which did not bring it.
    ASSERT_EQ(historyRequestCount(), 1);
    ASSERT_LT(page->model().rowOfEvent(marker), 0);
    holdFirstPage = true;
    recordScrolls();
    page->requestHistory();
    ASSERT_TRUE(settle([&] { return heldPage.has_value(); }));

    page->jumpToNextMention();
    settleBriefly();
    releaseFirstPage();
    ASSERT_TRUE(settle([&] { return highlighted(mention); }));
    EXPECT_EQ(scrolls.last(), page->model().rowOfEvent(mention));
    EXPECT_EQ(historyRequestCount(), 1 + 1) << "only the page's own paging, none of the walk's";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChatPageJumpsTest, AttachingAsksForTheUploadLimitAhead) {
    const QString roomId = QStringLiteral("!files:localhost");
    sync.joined(roomId)
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .message(alice, QStringLiteral("a file follows"));
    sync.applyTo(*client);
    openPage(roomId);
    QList<AttachAction::Value> actions;
    QObject listening;
    QObject::connect(page.get(), &ChatPageController::attachActionRequested, &listening,
                     [&](AttachAction::Value action) { actions.append(action); });
    page->runAttachAction(AttachAction::file);
    EXPECT_EQ(actions, QList<AttachAction::Value>{AttachAction::file})
        << "the picker does not wait for it";
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/media/config"), "GET").isEmpty(); }));
    page->runAttachAction(AttachAction::media);
    settleBriefly();
    EXPECT_EQ(requests(QStringLiteral("/media/config"), "GET").size(), 1);
    EXPECT_EQ(await(client->maxUploadSize()), 50'000'000);
}

// Alice's client with encryption, in an encrypted room with Bob.
class ChatPageEncryptedSendTest : public ChatPageJumpsTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageJumpsTest::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        return options;
    }
    Encryption &encryption() { return static_cast<Encryption &>(*client->encryption()); }
};

TEST_F(ChatPageEncryptedSendTest, SendingPinsTheUnverifiedIdentitiesOfTheOthersFirst) {
    const QString carol = QStringLiteral("@carol:localhost");
    ASSERT_TRUE(client->encryption());
    // Bob's identity is new; Carol's was pinned yesterday.
    const auto masterKey = [](const QString &userId, const QString &key) {
        return QJsonObject{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("usage"), QJsonArray{QStringLiteral("master")}},
            {QStringLiteral("keys"), QJsonObject{{QStringLiteral("ed25519:") + key, key}}}};
    };
    const QString bobKey = QStringLiteral("BobMasterKeyBobMasterKeyBobMasterKeyBobMas");
    const QString carolKey = QStringLiteral("CarolMasterKeyCarolMasterKeyCarolMasterKey");
    homeserver.setCrossSigningKeys(bob, masterKey(bob, bobKey), {}, {});
    homeserver.setCrossSigningKeys(carol, masterKey(carol, carolKey), {}, {});
    await(encryption().updateUserDeviceKeys(QStringList{bob, carol}));
    const auto keyOf = [&](const QString &userId, const QString &key) {
        return encryption().userDeviceKeys().value(userId).crossSigningKeys.value(key);
    };
    ASSERT_TRUE(keyOf(bob, bobKey));
    ASSERT_TRUE(keyOf(carol, carolKey));
    const QDateTime yesterday = clock->now().addDays(-1);
    await(keyOf(carol, carolKey)->setTofu(yesterday));

    const QString roomId = QStringLiteral("!secret:localhost");
    sync.joined(roomId)
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(carol, QStringLiteral("join"), QStringLiteral("Carol"))
        .encrypted()
        .message(bob, QStringLiteral("hello"));
    sync.applyTo(*client);
    // The homeserver's side of the room answers the member list.
    homeserver.createRoom(bob, {carol}, QStringLiteral("Secret"), roomId);
    openPage(roomId);
    // Blanks only: nothing is sent, but the identities are pinned first all the same.
    page->composerEdited(QStringLiteral("  "), 2);
    page->send();
    const auto storedTofu = [&] {
        const auto stored = await(client->database().deviceKeysListBox().get(bob));
        return stored ? stored->value(QStringLiteral("cross_signing_keys"))
                            .toObject()
                            .value(bobKey)
                            .toObject()
                            .value(QStringLiteral("tofu"))
                            .toInteger()
                      : 0;
    };
    ASSERT_TRUE(settle([&] { return keyOf(bob, bobKey)->tofu.has_value(); }));
    // The store writes on its own thread.
    ASSERT_TRUE(settle([&] { return storedTofu() != 0; }));
    EXPECT_EQ(storedTofu(), clock->now().toMSecsSinceEpoch());
    EXPECT_EQ(keyOf(bob, bobKey)->tofu, clock->now());
    EXPECT_EQ(keyOf(carol, carolKey)->tofu, yesterday) << "a pinned identity stays as it was";
    EXPECT_EQ(page->composer().text(), QStringLiteral("  "));
    EXPECT_TRUE(requests(QStringLiteral("/send/"), "PUT").isEmpty());
    // Typing started the room's session in the background: the test ends after it has.
    EXPECT_TRUE(settle([&] {
        return encryption().outboundGroupSessions().getOutboundGroupSession(roomId) != nullptr;
    }));
}

TEST_F(ChatPageEncryptedSendTest, WhenTheMembersCannotBeLoadedNothingIsSent) {
    const QString roomId = QStringLiteral("!unknown:localhost");
    sync.joined(roomId)
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .encrypted()
        .message(bob, QStringLiteral("hello"));
    sync.applyTo(*client);
    openPage(roomId);
    recordScrolls();
    page->composerEdited(QStringLiteral("hi"), 2);
    page->send();
    ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Couldn't complete this. Try again.")});
    EXPECT_EQ(page->composer().text(), QStringLiteral("hi")) << "the message stays to be sent";
    EXPECT_TRUE(requests(QStringLiteral("/send/"), "PUT").isEmpty());
}

// The same, able to encrypt the files it sends.
class ChatPageEncryptedVoiceTest : public ChatPageEncryptedSendTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageEncryptedSendTest::clientOptions();
        NativeComputations computations = NativeComputations::builtIn();
        computations.encryptFile = encryptFileBlob;
        options.nativeImplementations =
            std::make_shared<NativeImplementationsInPlace>(std::move(computations));
        return options;
    }
};

// A voice message waits for the same pinning of new identities as a text: Bob's identity is
// pinned before the message goes; when the members cannot be loaded nothing is uploaded or
// sent, and the page says so.
TEST_F(ChatPageEncryptedVoiceTest, AVoiceMessagePinsTheUnverifiedIdentitiesFirst) {
    voiceRecorders = [] {
        return std::make_unique<ScriptedVoiceRecorder>(ScriptedVoiceRecorder::Script{});
    };
    ASSERT_TRUE(client->encryption());
    const QString bobKey = QStringLiteral("BobMasterKeyBobMasterKeyBobMasterKeyBobMas");
    homeserver.setCrossSigningKeys(
        bob,
        QJsonObject{
            {QStringLiteral("user_id"), bob},
            {QStringLiteral("usage"), QJsonArray{QStringLiteral("master")}},
            {QStringLiteral("keys"), QJsonObject{{QStringLiteral("ed25519:") + bobKey, bobKey}}}},
        {}, {});
    await(encryption().updateUserDeviceKeys(QStringList{bob}));
    const auto bobsKey = [&] {
        return encryption().userDeviceKeys().value(bob).crossSigningKeys.value(bobKey);
    };
    ASSERT_TRUE(bobsKey());
    ASSERT_FALSE(bobsKey()->tofu);
    struct Case {
        const char *name;
        QString roomId;
        // The homeserver knows the room and answers its member list.
        bool known;
    };
    for (const Case &c : {Case{"members unknown", QStringLiteral("!unknownvoice:localhost"), false},
                          Case{"members known", QStringLiteral("!voice:localhost"), true}}) {
        SCOPED_TRACE(c.name);
        sync.joined(c.roomId)
            .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .encrypted()
            .message(bob, QStringLiteral("say it"));
        sync.applyTo(*client);
        if (c.known) {
            homeserver.createRoom(alice, {bob}, QStringLiteral("Voice"), c.roomId);
        }
        openPage(c.roomId);
        recordScrolls();
        errors.clear();
        VoiceRecorder *voice = page->voiceRecorder();
        voice->setTicking(false);
        voice->start();
        ASSERT_TRUE(voice->active());
        for (int i = 0; i < 20; ++i) {
            voice->tick();
        }
        await(voice->finish());
        if (!c.known) {
            ASSERT_TRUE(settle([&] { return !errors.isEmpty(); }));
            EXPECT_EQ(errors, QStringList{QStringLiteral("Couldn't complete this. Try again.")});
            EXPECT_FALSE(bobsKey()->tofu);
            EXPECT_TRUE(requests(QStringLiteral("/_matrix/media/v3/upload"), "POST").isEmpty());
            EXPECT_TRUE(requests(QStringLiteral("/send/"), "PUT").isEmpty());
        } else {
            ASSERT_TRUE(
                settle([&] { return !requests(QStringLiteral("/send/"), "PUT").isEmpty(); }));
            EXPECT_EQ(bobsKey()->tofu, clock->now()) << "pinned before the message went";
            EXPECT_EQ(requests(QStringLiteral("/_matrix/media/v3/upload"), "POST").size(), 1);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
        }
        closePage();
    }
}

} // namespace
} // namespace zv::testing
