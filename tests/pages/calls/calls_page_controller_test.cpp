#include "pages/calls/calls_page_fixture.h"
#include "support/language_scope.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

TEST(CallsPageTexts, DurationsByLayoutAndLanguage) {
    struct Case {
        const char *name;
        std::chrono::milliseconds length;
        Language language;
        const char *wide;
        const char *narrow;
    };
    const Case cases[] = {
        {"59.9 s is stored as 59 s", 59900ms, Language::english, "0:59", "59 sec"},
        {"a minute", 60s, Language::english, "1:00", "1 min"},
        {"half a second shows none", 500ms, Language::english, "", ""},
        {"minutes and seconds", 125s, Language::english, "2:05", "2 min"},
        {"over an hour in minutes", 3725s, Language::english, "62:05", "62 min"},
        {"Thai seconds", 59s, Language::thai, "0:59", "59 วินาที"},
        {"Thai minutes", 60s, Language::thai, "1:00", "1 นาที"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LanguageScope language{c.language};
        // As the log stores it: whole seconds.
        const auto stored = std::chrono::duration_cast<std::chrono::seconds>(c.length);
        EXPECT_EQ(callDurationText(stored, true), QString::fromUtf8(c.wide));
        EXPECT_EQ(callDurationText(stored, false), QString::fromUtf8(c.narrow));
    }
}

TEST(CallsPageTexts, DirectionWordsByLayoutAndLanguage) {
    struct Case {
        CallDirection direction;
        const char *wideEnglish;
        const char *narrowEnglish;
        const char *wideThai;
        const char *narrowThai;
    };
    const Case cases[] = {
        {CallDirection::incoming, "Incoming call", "Incoming", "สายเรียกเข้า", "ขาเข้า"},
        {CallDirection::outgoing, "Outgoing call", "Outgoing", "สายโทรออก", "ขาออก"},
        {CallDirection::missed, "Missed call", "Missed call", "สายที่ไม่ได้รับ", "สายที่ไม่ได้รับ"},
        {CallDirection::declined, "Declined", "Declined", "ปฏิเสธแล้ว", "ปฏิเสธแล้ว"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(callDirectionName(c.direction).toStdString());
        {
            LanguageScope language{Language::english};
            EXPECT_EQ(callDirectionText(c.direction, true), QString::fromUtf8(c.wideEnglish));
            EXPECT_EQ(callDirectionText(c.direction, false), QString::fromUtf8(c.narrowEnglish));
        }
        LanguageScope language{Language::thai};
        EXPECT_EQ(callDirectionText(c.direction, true), QString::fromUtf8(c.wideThai));
        EXPECT_EQ(callDirectionText(c.direction, false), QString::fromUtf8(c.narrowThai));
    }
}

TEST(CallsPageTexts, TheNarrowDateIsTheWeekdayWithinSixWholeDaysElseMonthAndDay) {
    LanguageScope language{Language::english};
    const QDateTime now(QDate(2026, 12, 31), QTime(12, 0), Qt::LocalTime);
    // Six days and 23 hours: still the weekday.
    EXPECT_EQ(callRowDateText(now.addDays(-7).addSecs(3600), now, false), QStringLiteral("Thu"));
    EXPECT_EQ(callRowDateText(now.addDays(-7), now, false), QStringLiteral("Dec 24"));
}

// Alice's calls page over her log.
class CallsPageControllerTest : public CallsPageFixture {
protected:
    LanguageScope english{Language::english};

    void TearDown() override {
        page.reset();
        CallsPageFixture::TearDown();
    }

    void open() { page = std::make_unique<CallsPageController>(environment()); }

    QStringList roomsShown() const {
        QStringList ids;
        for (const CallRow &row : page->rows()) {
            ids.append(row.roomId);
        }
        return ids;
    }

    std::unique_ptr<CallsPageController> page;
};

TEST_F(CallsPageControllerTest, RowsOfKnownRoomsNewestFirstWithTheirWordsAndLengths) {
    add(directId, CallDirection::incoming, 60, 125s, true);
    add(QStringLiteral("!gone:localhost"), CallDirection::outgoing, 30, 10s);
    add(roomId, CallDirection::missed, 120);
    open();
    ASSERT_EQ(roomsShown(), (QStringList{directId, roomId})) << "unknown rooms are hidden";
    const CallRow &incoming = page->rows()[0];
    EXPECT_EQ(incoming.name, QStringLiteral("Bob"));
    EXPECT_EQ(incoming.direction, QStringLiteral("incoming"));
    EXPECT_EQ(incoming.detail, QStringLiteral("Incoming (2 min)"));
    EXPECT_TRUE(incoming.video);
    EXPECT_FALSE(incoming.missed);
    const CallRow &missed = page->rows()[1];
    EXPECT_EQ(missed.name, QStringLiteral("Plans"));
    EXPECT_EQ(missed.detail, QStringLiteral("Missed call")) << "no length without one";
    EXPECT_TRUE(missed.missed);

    page->setWide(true);
    EXPECT_EQ(page->rows()[0].detail, QStringLiteral("Incoming call · 2:05"));

    // A new row shows at once.
    add(directId, CallDirection::outgoing, 1, 59s);
    ASSERT_EQ(page->rows().size(), 3);
    EXPECT_EQ(page->rows()[0].detail, QStringLiteral("Outgoing call · 0:59"));
    EXPECT_TRUE(page->rows()[0].outgoing);
}

TEST_F(CallsPageControllerTest, MissedOnlyFiltersAndShowsTheEmptyStateWithoutMissedRows) {
    add(directId, CallDirection::incoming, 60, 5s);
    add(roomId, CallDirection::declined, 30);
    open();
    EXPECT_EQ(page->rows().size(), 2);
    page->setMissedOnly(true);
    EXPECT_TRUE(page->rows().isEmpty());
    add(roomId, CallDirection::missed, 10);
    EXPECT_EQ(roomsShown(), QStringList{roomId});
    page->setMissedOnly(false);
    EXPECT_EQ(page->rows().size(), 3);
}

TEST_F(CallsPageControllerTest, ATapCallsBackNarrowAndOpensTheChatWide) {
    add(directId, CallDirection::missed, 60, 0s, true);
    add(roomId, CallDirection::outgoing, 120, 3s, false);
    open();
    page->activate(0);
    page->openChat(1);
    page->openDetails(0);
    page->startNewCall();
    page->setWide(true);
    page->activate(1);
    page->callBack(1);
    // Out of range: nothing.
    page->activate(7);
    page->callBack(-1);
    EXPECT_EQ(calls, (QList<std::pair<QString, bool>>{{directId, true}, {roomId, false}}));
    EXPECT_EQ(locations, (QStringList{"/rooms/" + roomId, "/rooms/" + directId + "/details",
                                      "/rooms/contacts", "/rooms/" + roomId}));
}

TEST_F(CallsPageControllerTest, ASyncThatChangesNoRowLeavesTheListAloneAndARenameShows) {
    add(roomId, CallDirection::missed, 60);
    open();
    int changes = 0;
    QObject::connect(page.get(), &CallsPageController::changed, [&] { ++changes; });
    client->setBackgroundSync(true);
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("hi"));
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<Event> &last = room->lastEvent();
        return last && last->content.value(QStringLiteral("body")).toString() == "hi";
    }));
    EXPECT_EQ(changes, 0) << "the list keeps its place";

    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.name"),
                           QJsonObject{{"name", "Plans B"}}, QString());
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil(
        [&] { return !page->rows().isEmpty() && page->rows()[0].name == "Plans B"; }));
    EXPECT_EQ(changes, 1);
}

TEST_F(CallsPageControllerTest, ClearingAsksFirstAndClearsTheStoredLogOnOk) {
    add(directId, CallDirection::missed, 60);
    open();
    // Cancel keeps the log.
    page->clearHistory();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.titles, QStringList{"Clear call history"});
    dialogs.current()->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !page->clearing(); }));
    EXPECT_EQ(page->rows().size(), 1);

    page->clearHistory();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    dialogs.current()->accept();
    ASSERT_TRUE(processEventsUntil([&] { return page->rows().isEmpty(); }));
    EXPECT_TRUE(history->entries().isEmpty());
    // The empty log is what the settings hold.
    ASSERT_TRUE(processEventsUntil([&] {
        return settings->getStringList(QStringLiteral("zavivari.call_history.") + alice)
            .value_or(QStringList{QStringLiteral("x")})
            .isEmpty();
    }));
}

} // namespace
} // namespace zv
