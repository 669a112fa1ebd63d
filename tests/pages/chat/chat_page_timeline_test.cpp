#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat_list/chat_list_texts.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"
#include "support/event_json.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <QLocale>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPageTimelineTest : public ChatPageFixture {
protected:
    // Local midnight `daysAgo` days before the clock's day, plus the hours.
    qint64 at(int daysAgo, double hours) const {
        const QDate day = clock->now().toLocalTime().date().addDays(-daysAgo);
        return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch() + qint64(hours * 3'600'000);
    }

    // 120 timeline events over three days in the developers room: ten messages and then a
    // valid history clear two days ago, five joins in a row and one profile-only change
    // yesterday, an album of three images sent with indexes 2, 0, 1 today.
    void buildRoom() {
        RoomSyncBuilder &room = sync.joined(roomId);
        room.canonicalAlias(QStringLiteral("#developers:localhost"))
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .state(QStringLiteral("m.room.power_levels"), QString(),
                   QJsonObject{
                       {QStringLiteral("users"), QJsonObject{{sync.ownUserId(), 100}, {bob, 50}}}})
            .limited(QStringLiteral("older"));
        int n = 0;
        const auto next = [&](int day) { return at(day, 8 + 0.1 * (n++ % 40)); };
        for (int i = 0; i < 10; ++i) {
            room.message(bob, QStringLiteral("old %1").arg(i), next(2));
            clearedIds.append(room.lastEventId());
        }
        const qint64 clearAt = next(2);
        room.timelineState(QStringLiteral("com.zavivari.history_cleared"), QString(),
                           QJsonObject{{QStringLiteral("before"), clearAt}}, sync.ownUserId(),
                           clearAt);
        clearId = room.lastEventId();
        while (n < 40) {
            room.message(bob, QStringLiteral("day before yesterday %1").arg(n), next(2));
        }
        for (int i = 0; i < 10; ++i) {
            room.message(bob, QStringLiteral("yesterday %1").arg(i), next(1));
        }
        for (const char *user : {"carol", "dave", "erin", "frank", "grace"}) {
            const QString id = QStringLiteral("@%1:localhost").arg(QLatin1String(user));
            room.timelineState(QStringLiteral("m.room.member"), id,
                               QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}},
                               id, next(1));
            joinIds.append(room.lastEventId());
        }
        room.message(bob, QStringLiteral("welcome"), next(1));
        const qint64 profileAt = next(1);
        profileId = QStringLiteral("$profile");
        room.rawTimelineEvent(roomEventJson(
            QStringLiteral("m.room.member"), profileId, bob, profileAt,
            memberContent(QStringLiteral("join"), QStringLiteral("Bobby")), bob,
            QJsonObject{{QStringLiteral("prev_content"),
                         memberContent(QStringLiteral("join"), QStringLiteral("Bob"))}}));
        while (n < 80) {
            room.message(bob, QStringLiteral("yesterday %1").arg(n), next(1));
        }
        for (int i = 0; i < 10; ++i) {
            room.message(bob, QStringLiteral("today %1").arg(i), next(0));
        }
        for (const int index : {2, 0, 1}) {
            room.event(
                QStringLiteral("m.room.message"), bob,
                QJsonObject{
                    {QStringLiteral("msgtype"), QStringLiteral("m.image")},
                    {QStringLiteral("body"), QStringLiteral("image%1.png").arg(index)},
                    {QStringLiteral("url"), QStringLiteral("mxc://localhost/i%1").arg(index)},
                    {QStringLiteral("com.zavivari.album"),
                     QJsonObject{{QStringLiteral("id"), QStringLiteral("album1")},
                                 {QStringLiteral("index"), index},
                                 {QStringLiteral("count"), 3}}}},
                at(0, 8 + 0.1 * (n++ % 40)));
        }
        while (n < 120) {
            room.message(bob, QStringLiteral("today %1").arg(n), next(0));
        }
        sync.applyTo(*client);
    }

    // Pages back until the store is used up and the homeserver was asked.
    void loadAllHistory() {
        for (int round = 0; round < 6 && requests(QStringLiteral("/messages"), "GET").isEmpty();
             ++round) {
            page->requestHistory();
            ASSERT_TRUE(settle([&] { return !page->model().requestingHistory(); }));
        }
    }

    QStringList clearedIds;
    QString clearId;
    QStringList joinIds;
    QString profileId;
};

TEST_F(ChatPageTimelineTest, ShowsThreeDaysWithSeparatorsAlbumFoldsAndHistoryClear) {
    buildRoom();
    openPage(roomId);
    loadAllHistory();
    const TimelineModel &model = page->model();
    ASSERT_FALSE(requests(QStringLiteral("/messages"), "GET").isEmpty())
        << "reaching the top asks the homeserver for older events";

    QStringList labels;
    for (const TimelineModel::Row &row : model.rows()) {
        if (row.showDateSeparator) {
            labels.append(row.dateLabel);
        }
    }
    const QString weekday =
        QLocale(QLocale::English)
            .toString(QDateTime::fromMSecsSinceEpoch(at(2, 12)).date(), QStringLiteral("dddd"));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday"), weekday}));

    int albums = 0;
    for (const TimelineModel::Row &row : model.rows()) {
        if (row.kind == QLatin1String("album")) {
            ++albums;
            QList<int> order;
            for (const QVariant &event : row.albumEvents) {
                order.append(event.toMap()
                                 .value(QStringLiteral("content"))
                                 .toMap()
                                 .value(QStringLiteral("com.zavivari.album"))
                                 .toMap()
                                 .value(QStringLiteral("index"))
                                 .toInt());
            }
            EXPECT_EQ(order, (QList<int>{0, 1, 2}));
        }
    }
    EXPECT_EQ(albums, 1);

    const auto foldedCount = [&] {
        return std::count_if(model.rows().cbegin(), model.rows().cend(),
                             [](const TimelineModel::Row &row) { return row.folded; });
    };
    QString toggleId;
    for (const TimelineModel::Row &row : model.rows()) {
        if (row.foldToggle) {
            EXPECT_TRUE(toggleId.isEmpty()) << "one folded line";
            toggleId = row.eventId;
            EXPECT_EQ(row.foldCount, 5);
            EXPECT_FALSE(row.foldExpanded);
        }
    }
    EXPECT_EQ(toggleId, joinIds.last());
    EXPECT_EQ(foldedCount(), 4);
    page->toggleEventRun(toggleId, true);
    EXPECT_EQ(foldedCount(), 0);
    EXPECT_TRUE(model.rows()[model.rowOfEvent(toggleId)].foldExpanded);
    for (const QString &id : joinIds) {
        EXPECT_GE(model.rowOfEvent(id), 0);
    }

    EXPECT_EQ(model.rowOfEvent(profileId), -1) << "a profile-only change gets no line";
    for (const QString &id : clearedIds) {
        EXPECT_EQ(model.rowOfEvent(id), -1) << "cleared " << id.toStdString();
    }
    const int clearRow = model.rowOfEvent(clearId);
    ASSERT_GE(clearRow, 0);
    EXPECT_EQ(model.rows()[clearRow].kind, QStringLiteral("historyClear"));
    EXPECT_EQ(clearRow, model.count() - 1) << "the clear is the oldest line";
}

class ChatPageReadMarkerTest : public ChatPageFixture {
protected:
    // Bob's five messages after the one Alice has fully read.
    void buildUnreadRoom() {
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
        for (int i = 0; i < 10; ++i) {
            room.message(bob, QStringLiteral("read %1").arg(i));
        }
        readId = room.lastEventId();
        for (int i = 0; i < 5; ++i) {
            room.message(bob, QStringLiteral("unread %1").arg(i));
            unreadIds.append(room.lastEventId());
        }
        room.roomAccountData(QStringLiteral("m.fully_read"),
                             QJsonObject{{QStringLiteral("event_id"), readId}})
            .unreadCounts(5);
        sync.applyTo(*client);
    }

    QList<RecordedRequest> readMarkers() const {
        return requests(QStringLiteral("/read_markers"), "POST");
    }

    QString readId;
    QStringList unreadIds;
};

TEST_F(ChatPageReadMarkerTest, OpensAtTheMarkerAndMarksReadOnceWhenTheNewestIsSeen) {
    buildUnreadRoom();
    ChatPageEnvironment environment = pageEnvironment();
    environment.publicReadReceipts = false;
    page = std::make_unique<ChatPageController>(environment, roomId);
    QList<int> scrolls;
    QObject::connect(page.get(), &ChatPageController::scrollToRowRequested,
                     [&](int row) { scrolls.append(row); });
    await(page->waitUntilLoaded());
    settleBriefly();
    EXPECT_EQ(page->unreadMarkerEventId(), unreadIds.first());
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.first(), page->model().rowOfEvent(unreadIds.first()));
    EXPECT_TRUE(readMarkers().isEmpty()) << "nothing is marked before it is seen";

    page->reportVisibleRows({page->model().rowOfEvent(unreadIds.first())});
    settleBriefly();
    EXPECT_TRUE(readMarkers().isEmpty()) << "rows passing during the scroll are not read";
    page->scrollSettled();
    page->reportVisibleRows({page->model().rowOfEvent(unreadIds.first())});
    settleBriefly();
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1; }));
    EXPECT_EQ(readMarkers().first().json().value(QStringLiteral("m.fully_read")).toString(),
              unreadIds.first());

    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 2; }));
    const QJsonObject body = readMarkers().last().json();
    EXPECT_EQ(body.value(QStringLiteral("m.fully_read")).toString(), unreadIds.last());
    EXPECT_EQ(body.value(QStringLiteral("m.read.private")).toString(), unreadIds.last());
    EXPECT_FALSE(body.contains(QStringLiteral("m.read"))) << "public receipts are off";
    page->reportVisibleRows({0});
    settleBriefly();
    EXPECT_EQ(readMarkers().size(), 2) << "the same event is not sent twice";
    EXPECT_EQ(page->unreadBelowCount(), 0);
}

TEST_F(ChatPageReadMarkerTest, AScrollThatNeverEndsHoldsReadingForTenSecondsAtMost) {
    buildUnreadRoom();
    page = std::make_unique<ChatPageController>(pageEnvironment(), roomId);
    int scrolls = 0;
    QObject::connect(page.get(), &ChatPageController::scrollToRowRequested, [&] { ++scrolls; });
    await(page->waitUntilLoaded());
    settleBriefly();
    ASSERT_EQ(scrolls, 1);

    page->reportVisibleRows({0});
    settleBriefly();
    clock->advance(std::chrono::milliseconds(9'900));
    page->reportVisibleRows({0});
    settleBriefly();
    EXPECT_TRUE(readMarkers().isEmpty()) << "held while the view has not ended its scroll";

    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1; }))
        << "the guard lets reading go on";
    EXPECT_EQ(readMarkers().first().json().value(QStringLiteral("m.fully_read")).toString(),
              unreadIds.last());
}

// An event the page cannot load leaves it at the newest messages with an offer to jump back;
// what shows meanwhile is not where the user stopped, so nothing is marked read until the
// offer is closed. Its "Jump" tries the event again.
// A jump to an event the server cannot give says so and goes back to the newest messages;
// reading holds still only until the newest message is read, or until the next jump.
TEST_F(ChatPageReadMarkerTest, AJumpThatCouldNotLoadItsEventHoldsTheMarkerUntilTheNewestIsRead) {
    buildUnreadRoom();
    page = std::make_unique<ChatPageController>(pageEnvironment(), roomId);
    // The view ends each scroll it is asked for.
    QObject::connect(page.get(), &ChatPageController::scrollToRowRequested, page.get(), [this] {
        QTimer::singleShot(0, page.get(), [this] { page->scrollSettled(); });
    });
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    await(page->waitUntilLoaded());
    settleBriefly();
    ASSERT_TRUE(readMarkers().isEmpty());

    const QString missing = QStringLiteral("$missing:localhost");
    page->scrollToEventId(missing);
    ASSERT_TRUE(settle([&] { return !errors->isEmpty() && page->timeline(); }));
    EXPECT_EQ(errors->first().value(0).toString(), qtTrId("chatNothingFound"));
    EXPECT_FALSE(page->lastReadJumpOffered()) << "only the event the page opened at is offered";
    EXPECT_EQ(page->notFoundEventId(), missing);
    settleBriefly();
    ASSERT_EQ(page->model().eventIdAt(0), unreadIds.last()) << "back at the newest messages";
    page->markReadUpTo(unreadIds.first());
    settleBriefly();
    EXPECT_TRUE(readMarkers().isEmpty()) << "held while the jump's event is not found";

    // The next jump ends the hold too.
    page->scrollToEventId(unreadIds.last());
    EXPECT_TRUE(page->notFoundEventId().isEmpty());
    page->scrollToEventId(missing);
    ASSERT_TRUE(settle([&] { return errors->size() == 2 && page->timeline(); }));
    EXPECT_EQ(page->notFoundEventId(), missing);

    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1; })) << "the newest is read";
    EXPECT_EQ(readMarkers().first().json().value(QStringLiteral("m.fully_read")).toString(),
              unreadIds.last());
    EXPECT_TRUE(page->notFoundEventId().isEmpty());
}

TEST_F(ChatPageTimelineTest, LoadsHistoryByItselfUnlessFortyNineEventsLieBeyondTheOldestMessage) {
    struct Case {
        int joinsBeyond;
        bool loadsByItself;
    };
    const Case cases[] = {{0, true}, {46, true}, {47, false}, {70, false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.joinsBeyond);
        const QString id = QStringLiteral("!paging%1:localhost").arg(n++);
        RoomSyncBuilder &room = sync.joined(id);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .limited();
        room.timelineState(QStringLiteral("m.room.member"), sync.ownUserId(),
                           QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}});
        room.timelineState(QStringLiteral("m.room.member"), bob,
                           QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}},
                           bob);
        for (int i = 0; i < c.joinsBeyond; ++i) {
            const QString user = QStringLiteral("@u%1:localhost").arg(i);
            room.timelineState(QStringLiteral("m.room.member"), user,
                               QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}},
                               user);
        }
        room.message(bob, QStringLiteral("the only message"));
        sync.applyTo(*client);
        openPage(id);
        ASSERT_TRUE(page->model().canRequestHistory());
        // The rest of the stored events, as pressing "Load more…" would bring them.
        const qsizetype stored = c.joinsBeyond + 3;
        for (int i = 0; i < 4 && page->timeline()->chunk.events.size() < stored; ++i) {
            page->requestHistory();
            ASSERT_TRUE(settle([&] { return !page->timeline()->isRequestingHistory; }));
        }
        ASSERT_EQ(page->timeline()->chunk.events.size(), stored)
            << "events beyond the message: joins + 2";
        EXPECT_EQ(page->model().loadsHistoryByItself(), c.loadsByItself);
        closePage();
    }
}

TEST_F(ChatPageTimelineTest, NamesWhoReadTheNewestMessageAndWhoIsTyping) {
    const QString own = sync.ownUserId();
    const auto user = [](const char *name) {
        return QStringLiteral("@%1:localhost").arg(QLatin1String(name));
    };
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(own, QStringLiteral("join"), QStringLiteral("Alice"));
    for (const char *name : {"bob", "carol", "dave", "erin", "frank"}) {
        QString display = QString::fromLatin1(name);
        display[0] = display[0].toUpper();
        room.member(user(name), QStringLiteral("join"), display);
    }
    room.message(user("bob"), QStringLiteral("one"));
    room.message(own, QStringLiteral("two"));
    const QString newest = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    const TimelineModel &model = page->model();
    EXPECT_EQ(model.seenByText(), QString());
    EXPECT_EQ(model.typingText(), QString());

    struct Step {
        const char *what;
        std::function<void(RoomSyncBuilder &)> apply;
        QString seenBy;
        QString typing;
        // Shown with the typing row: the first of them.
        QString typingName;
    };
    const Step steps[] = {
        {"two read it, and the own receipt is not named",
         [&](RoomSyncBuilder &r) {
             r.receipt(newest, user("bob")).receipt(newest, user("carol")).receipt(newest, own);
         },
         QStringLiteral("Seen by Bob, Carol"), QString(), QString()},
        {"the own user typing is not named",
         [&](RoomSyncBuilder &r) {
             r.typing({user("bob"), own});
         },
         QStringLiteral("Seen by Bob, Carol"), QStringLiteral("Bob is typing…"),
         QStringLiteral("Bob")},
        {"two typing",
         [&](RoomSyncBuilder &r) {
             r.typing({user("carol"), user("bob")});
         },
         QStringLiteral("Seen by Bob, Carol"), QStringLiteral("Carol and Bob are typing…"),
         QStringLiteral("Carol")},
        {"three others typing",
         [&](RoomSyncBuilder &r) {
             r.typing({user("dave"), user("carol"), user("bob"), own});
         },
         QStringLiteral("Seen by Bob, Carol"), QStringLiteral("Dave and 2 others are typing…"),
         QStringLiteral("Dave")},
        {"five readers: three named, the rest counted",
         [&](RoomSyncBuilder &r) {
             r.receipt(newest, user("dave"))
                 .receipt(newest, user("erin"))
                 .receipt(newest, user("frank"));
         },
         QStringLiteral("Seen by Bob, Carol, Dave, +2"),
         QStringLiteral("Dave and 2 others are typing…"), QStringLiteral("Dave")},
        {"a newer message nobody read yet, typing ended",
         [&](RoomSyncBuilder &r) {
             r.message(user("bob"), QStringLiteral("three"));
             r.typing({});
         },
         QString(), QString(), QString()},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(sync.joined(roomId));
        sync.applyTo(*client);
        settleBriefly();
        EXPECT_EQ(model.seenByText(), step.seenBy);
        EXPECT_EQ(model.typingText(), step.typing);
        EXPECT_EQ(model.typingName(), step.typingName);
    }
}

// The line under a direct chat's name follows the partner: typing, then presence.
TEST_F(ChatPageTimelineTest, TheHeaderLineFollowsTheTypingAndThePresenceOfThePartner) {
    const testing::LanguageScope language(Language::english);
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("hi"));
    sync.direct(bob, roomId);
    sync.applyTo(*client);
    openPage(roomId);
    EXPECT_EQ(page->subtitle(), QStringLiteral("last seen recently"));
    EXPECT_FALSE(page->subtitleActive());

    struct Step {
        const char *what;
        std::function<void()> apply;
        QString subtitle;
        bool active;
    };
    const Step steps[] = {
        {"online", [&] { sync.presence(bob, QStringLiteral("online")); }, "Online", true},
        {"typing", [&] { sync.joined(roomId).typing({bob}); }, QStringLiteral("Bob is typing…"),
         true},
        {"typing ended, offline since a while",
         [&] {
             sync.joined(roomId).typing({});
             sync.presence(bob, QStringLiteral("offline"), 3 * 24 * 3'600'000);
         },
         QStringLiteral("Last active: ") +
             formatEventDate(clock->now().addMSecs(-3 * 24 * 3'600'000), clock->now()),
         false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        sync.applyTo(*client);
        EXPECT_TRUE(settle([&] { return page->subtitle() == step.subtitle; }))
            << page->subtitle().toStdString();
        EXPECT_EQ(page->subtitleActive(), step.active);
    }
}

TEST_F(ChatPageReadMarkerTest, SendsPublicReceiptByDefault) {
    buildUnreadRoom();
    openPage(roomId);
    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1; }));
    EXPECT_EQ(readMarkers().first().json().value(QStringLiteral("m.read")).toString(),
              unreadIds.last());
}

TEST_F(ChatPageReadMarkerTest, MarksNothingWhileTheAppIsInactive) {
    buildUnreadRoom();
    openPage(roomId);
    page->setAppActive(false);
    page->reportVisibleRows({0});
    settleBriefly();
    EXPECT_TRUE(readMarkers().isEmpty());
    page->setAppActive(true);
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1; }))
        << "coming back marks what is on screen";
}

TEST_F(ChatPageReadMarkerTest, RepeatsAFailedRequest) {
    buildUnreadRoom();
    openPage(roomId);
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/read_markers"),
        ScriptedResponse::matrixError(400, QStringLiteral("M_UNKNOWN"), QStringLiteral("no")));
    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 1 && !page->readMarkerInFlight(); }));
    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers().size() == 2; }));
    EXPECT_EQ(readMarkers().last().json().value(QStringLiteral("m.fully_read")).toString(),
              unreadIds.last());
}

TEST_F(ChatPageReadMarkerTest, RoomMentionsCountWhenTheSenderMayNotifyTheRoom) {
    const QString carol = QStringLiteral("@carol:localhost");
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(carol, QStringLiteral("join"), QStringLiteral("Carol"))
        .state(QStringLiteral("m.room.power_levels"), QString(),
               QJsonObject{
                   {QStringLiteral("users"), QJsonObject{{bob, 50}}},
                   {QStringLiteral("notifications"), QJsonObject{{QStringLiteral("room"), 50}}}});
    room.message(bob, QStringLiteral("read"));
    const QString read = room.lastEventId();
    const QJsonObject everyone{{QStringLiteral("room"), true}};
    room.event(QStringLiteral("m.room.message"), bob,
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                           {QStringLiteral("body"), QStringLiteral("@room lunch")},
                           {QStringLiteral("m.mentions"), everyone}});
    room.event(QStringLiteral("m.room.message"), carol,
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                           {QStringLiteral("body"), QStringLiteral("@room me too")},
                           {QStringLiteral("m.mentions"), everyone}});
    room.message(carol, QStringLiteral("plain"));
    room.roomAccountData(QStringLiteral("m.fully_read"),
                         QJsonObject{{QStringLiteral("event_id"), read}})
        .unreadCounts(3);
    sync.applyTo(*client);
    openPage(roomId);
    EXPECT_EQ(page->mentionCount(), 1) << "only the sender allowed to notify the room counts";
}

} // namespace
} // namespace zv::testing
