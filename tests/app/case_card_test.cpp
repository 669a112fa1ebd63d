#include "api/matrix_names.h"
#include "app/case_card.h"
#include "company/cases/case_records.h"
#include "message_view/media_tile_records.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "support/language_scope.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString caseBot = QStringLiteral("@casebot:localhost");

class CaseCardTest : public SignedInRoomFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInRoomFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        options.importantStateEvents.insert(msgType::companyCase);
        return options;
    }

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.canonical_alias"),
                               {{"alias", "#developers:localhost"}}, QString());
        const QString news = homeserver.createRoom(alice, {}, QStringLiteral("News"));
        homeserver.appendEvent(news, alice, QStringLiteral("m.room.canonical_alias"),
                               {{"alias", "#announcements:localhost"}}, QString());
        homeserver.appendEvent(news, alice, eventType::companyRoles,
                               {{"developer", QJsonArray{alice}}}, QString());
        caseId = homeserver.appendEvent(
            roomId, bob, eventType::roomMessage,
            caseMessageContent(QStringLiteral("Printer on fire"), CasePriority::normal),
            std::nullopt, clock->now().toMSecsSinceEpoch());
        initAndSync();
        await(room->loadRemainingStates());
    }

    void showCard() {
        std::optional<Event> event;
        for (int i = 0; i < 3 && !event; ++i) {
            event = await(room->getEventById(caseId));
        }
        ASSERT_TRUE(event);
        card = std::make_unique<CaseCard>();
        card->setSource(*event, nullptr);
    }

    LanguageScope english{Language::english};
    QString caseId;
    std::unique_ptr<CaseCard> card;
};

TEST_F(CaseCardTest, AClaimShowsAtOnceUntilTheBotsStateArrives) {
    showCard();
    EXPECT_EQ(card->title(), QStringLiteral("Report a case"));
    EXPECT_TRUE(card->status().startsWith(QStringLiteral("Unclaimed · ")));
    ASSERT_TRUE(card->canClaim());
    EXPECT_FALSE(card->canClose());

    clock->advance(std::chrono::seconds(65));
    bool done = false;
    runDetached([](CaseCard *c, bool *d) -> QCoro::Task<void> {
        co_await c->claimOrClose(CaseStatus::claimed);
        *d = true;
    }(card.get(), &done));
    EXPECT_TRUE(card->busy());
    EXPECT_TRUE(card->status().startsWith(QStringLiteral("alice claimed it in ")))
        << card->status().toStdString();
    EXPECT_FALSE(card->canClaim());
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 30000));
    EXPECT_FALSE(card->busy());
    EXPECT_TRUE(homeserver.stateEvent(roomId, caseEventType::claim, caseId));
    EXPECT_TRUE(card->status().startsWith(QStringLiteral("alice claimed it in ")))
        << "shown until the bot answers";

    const qint64 created = clock->now().toMSecsSinceEpoch() - 187'000;
    homeserver.appendEvent(roomId, caseBot, msgType::companyCase,
                           {{"number", 12},
                            {"status", "claimed"},
                            {"priority", "critical"},
                            {"created_at", double(created)},
                            {"claimed_by", bob},
                            {"claimed_at", double(created + 187'000)}},
                           caseId);
    ASSERT_TRUE(processEventsUntil(
        [&] { return card->status() == QStringLiteral("Bob claimed it in 03:07"); }, 30000))
        << card->status().toStdString();
    EXPECT_EQ(card->title(), QStringLiteral("Case #12"));
    EXPECT_TRUE(card->critical());
}

// A file sent with the case shows as the chat's file tile; an edit that changed only its caption
// keeps the file.
TEST_F(CaseCardTest, FilesShowAsFileTilesWithTheirCaptionAsLastEdited) {
    const qint64 now = clock->now().toMSecsSinceEpoch();
    const QString file = homeserver.appendEvent(
        roomId, bob, eventType::roomMessage,
        {{"msgtype", "m.file"},
         {"body", "log.txt"},
         {"filename", "log.txt"},
         {"url", "mxc://localhost/log"},
         {"info", QJsonObject{{"size", 2048}}},
         {"com.zavivari.case.attachment", true},
         {"m.relates_to", QJsonObject{{"rel_type", "m.thread"}, {"event_id", caseId}}}},
        std::nullopt, now + 1000);
    homeserver.appendEvent(
        roomId, bob, eventType::roomMessage,
        {{"msgtype", "m.file"},
         {"body", "* It crashed at 10:02"},
         {"m.new_content", QJsonObject{{"msgtype", "m.file"}, {"body", "It crashed at 10:02"}}},
         {"m.relates_to", QJsonObject{{"rel_type", "m.replace"}, {"event_id", file}}}},
        std::nullopt, now + 2000);
    const std::shared_ptr<Timeline> timeline = await(room->openTimeline(30));
    const auto holds = [&](const QString &eventId) {
        return std::any_of(timeline->chunk.events.cbegin(), timeline->chunk.events.cend(),
                           [&](const Event &e) { return e.eventId == eventId; });
    };
    ASSERT_TRUE(processEventsUntil([&] { return holds(file); }, 30000));
    ASSERT_TRUE(processEventsUntil(
        [&] { return timeline->relations.value(file).contains(QStringLiteral("m.replace")); },
        30000));
    const auto caseEvent =
        std::find_if(timeline->chunk.events.cbegin(), timeline->chunk.events.cend(),
                     [&](const Event &e) { return e.eventId == caseId; });
    ASSERT_NE(caseEvent, timeline->chunk.events.cend());
    card = std::make_unique<CaseCard>();
    card->setSource(*caseEvent, timeline);

    const QVariantList tiles = card->fileTiles();
    ASSERT_EQ(tiles.size(), 1);
    const QVariantMap entry = tiles.first().toMap();
    EXPECT_EQ(entry.value(QStringLiteral("eventId")).toString(), file);
    const MessageFileTile tile = entry.value(QStringLiteral("tile")).value<MessageFileTile>();
    EXPECT_EQ(tile.name, QStringLiteral("log.txt"));
    EXPECT_EQ(tile.caption, QStringLiteral("It crashed at 10:02"));
    EXPECT_TRUE(card->mediaEventIds().isEmpty());
}

TEST_F(CaseCardTest, AFailedClaimGoesBackToUnclaimedWithTheErrorForFourSeconds) {
    showCard();
    homeserver.setAway(FakeHomeserver::Away::badGateway);
    bool done = false;
    runDetached([](CaseCard *c, bool *d) -> QCoro::Task<void> {
        co_await c->claimOrClose(CaseStatus::claimed);
        *d = true;
    }(card.get(), &done));
    EXPECT_TRUE(card->status().startsWith(QStringLiteral("alice claimed it in ")));
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 60000));
    homeserver.setAway(FakeHomeserver::Away::none);
    EXPECT_TRUE(card->status().startsWith(QStringLiteral("Unclaimed · ")));
    EXPECT_FALSE(card->errorText().isEmpty());
    EXPECT_TRUE(card->canClaim());
    ASSERT_TRUE(processEventsUntil([&] { return card->errorText().isEmpty(); }, 10000));
}

TEST_F(CaseCardTest, TheTickerRunsOnlyOnScreenAndCatchesUp) {
    showCard();
    EXPECT_FALSE(card->ticking());
    card->setOnScreen(true);
    EXPECT_TRUE(card->ticking());
    const QString before = card->status();
    card->setOnScreen(false);
    EXPECT_FALSE(card->ticking());
    clock->advance(std::chrono::seconds(3725));
    EXPECT_EQ(card->status(), before) << "off screen nothing moves";
    card->setOnScreen(true);
    EXPECT_NE(card->status(), before) << "back on screen it shows the time now";

    // In the background the time stands still; back in front it shows the time now.
    card->onLifecycleChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(card->ticking());
    const QString hidden = card->status();
    clock->advance(std::chrono::seconds(7200));
    EXPECT_EQ(card->status(), hidden);
    card->onLifecycleChanged(Qt::ApplicationActive);
    EXPECT_TRUE(card->ticking());
    EXPECT_NE(card->status(), hidden);
    card->setOnScreen(false);
}

TEST(CaseCardAgeTest, WholeDaysElseHoursElseMinutes) {
    const LanguageScope english(Language::english);
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(formatCaseAge(created, created.addSecs(2 * 86400 + 5)), QStringLiteral("2 days ago"));
    EXPECT_EQ(formatCaseAge(created, created.addSecs(3 * 3600 + 59)),
              QStringLiteral("3 hours ago"));
    EXPECT_EQ(formatCaseAge(created, created.addSecs(119)), QStringLiteral("1 minutes ago"));
    EXPECT_EQ(formatCaseAge(created, created.addSecs(-300)), QStringLiteral("0 minutes ago"));
}

} // namespace
} // namespace zv
