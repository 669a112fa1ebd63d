#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "message_view/map_view_state.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::FakeCompanyServer;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

class MapViewStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        company.route(QStringLiteral("map/session"), [this](const RecordedRequest &) {
            ++served;
            const QString tileTemplate =
                company.server().baseUrl().toString() +
                QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=t%1").arg(served);
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("template"), tileTemplate},
                                                      {QStringLiteral("expires_in"), expiresIn}},
                                          status);
        });
        ref.service = std::make_shared<MapSessionService>(
            company.baseUrl().toString(), []() -> QCoro::Task<QString> { co_return "openid"; },
            std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>()), clock,
            company.server().baseUrl());
    }
    int posts() const { return company.requestCount(QStringLiteral("map/session")); }
    void start(MapViewState &state) {
        state.setViewSize(QSizeF(320, 180));
        state.moveTo(13.7563, 100.5018);
        state.setSession(ref);
    }
    // The view builds every tile it is given and each shows its picture.
    static void showAll(MapViewState &state) {
        for (const MapTileItem &tile : state.tiles()) {
            state.tileBuilt(tile.key);
        }
        for (const MapTileItem &tile : state.tiles()) {
            state.tileShown(tile.key);
        }
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeCompanyServer company;
    MapSessionRef ref;
    int expiresIn = 600;
    int status = 200;
    int served = 0;
};

TEST_F(MapViewStateTest, TilesOfTheSessionShowOnceEveryOneLoaded) {
    MapViewState state;
    start(state);
    EXPECT_FALSE(state.showMap());
    ASSERT_TRUE(processEventsUntil([&] { return state.showMap(); }));
    ASSERT_FALSE(state.tiles().isEmpty());
    EXPECT_TRUE(state.tiles().first().address.contains(QStringLiteral("/otp/map/tiles/15/")));
    EXPECT_TRUE(state.tiles().first().address.endsWith(QStringLiteral(".png?t=t1")));
    EXPECT_FALSE(state.loaded());
    EXPECT_EQ(state.attribution(), QStringLiteral("© OpenStreetMap"));
    const QList<MapTileItem> tiles = state.tiles();
    for (const MapTileItem &tile : tiles) {
        state.tileBuilt(tile.key);
    }
    state.tileShown(tiles.first().key);
    EXPECT_FALSE(state.loaded());
    for (const MapTileItem &tile : tiles) {
        state.tileShown(tile.key);
    }
    EXPECT_TRUE(state.loaded());
    // Loaded, the 20 s fallback no longer applies.
    clock->advance(25s);
    EXPECT_FALSE(state.failed());
}

TEST_F(MapViewStateTest, ATileThatFailsOrTwentySecondsWithoutTilesFallBack) {
    {
        MapViewState state;
        QSignalSpy unavailable(&state, &MapViewState::unavailable);
        start(state);
        ASSERT_TRUE(processEventsUntil([&] { return state.showMap(); }));
        state.tileBuilt(state.tiles().first().key);
        state.tileFailed(state.tiles().first().key);
        EXPECT_TRUE(state.failed());
        EXPECT_FALSE(state.showMap());
        EXPECT_TRUE(state.tiles().isEmpty());
        EXPECT_EQ(unavailable.count(), 1);
    }
    {
        MapViewState state;
        QSignalSpy unavailable(&state, &MapViewState::unavailable);
        start(state);
        ASSERT_TRUE(processEventsUntil([&] { return state.showMap(); }));
        state.tileBuilt(state.tiles().first().key);
        clock->advance(19s);
        EXPECT_FALSE(state.failed());
        clock->advance(1s);
        EXPECT_TRUE(state.failed());
        EXPECT_EQ(unavailable.count(), 1);
    }
}

TEST_F(MapViewStateTest, ARefusedSessionFallsBackAndNoServiceShowsOnlyTheFallback) {
    status = 500;
    MapViewState state;
    QSignalSpy unavailable(&state, &MapViewState::unavailable);
    start(state);
    ASSERT_TRUE(processEventsUntil([&] { return state.failed(); }));
    EXPECT_EQ(unavailable.count(), 1);
    EXPECT_FALSE(state.showMap());

    MapViewState signedOut;
    signedOut.setViewSize(QSizeF(320, 180));
    signedOut.setSession(MapSessionRef{});
    EXPECT_FALSE(signedOut.showMap());
    EXPECT_TRUE(signedOut.tiles().isEmpty());
    EXPECT_FALSE(signedOut.session().available());
}

TEST_F(MapViewStateTest, TwoViewsSendOnePostAndTheSessionIsRenewedAMinuteBeforeItEnds) {
    expiresIn = 120;
    MapViewState first;
    MapViewState second;
    start(first);
    start(second);
    ASSERT_TRUE(processEventsUntil([&] { return first.showMap() && second.showMap(); }));
    EXPECT_EQ(posts(), 1);
    showAll(first);
    clock->advance(59s);
    QCoreApplication::processEvents();
    EXPECT_EQ(posts(), 1);
    clock->advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return posts() == 2; }));
    ASSERT_TRUE(processEventsUntil(
        [&] { return first.tiles().first().address.endsWith(QStringLiteral("?t=t2")); }));
    EXPECT_TRUE(first.loaded());
}

TEST_F(MapViewStateTest, DragsMoveTheCentreWithinTheZoomLimits) {
    MapViewState state;
    QSignalSpy moved(&state, &MapViewState::centreMoved);
    start(state);
    state.panBy(-256, 0);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_GT(state.longitude(), 100.5018);
    EXPECT_NEAR(state.latitude(), 13.7563, 1e-9);
    EXPECT_NEAR(moved.first().at(1).toDouble(), state.longitude(), 1e-12);
    for (int i = 0; i < 10; ++i) {
        state.zoomBy(1);
    }
    EXPECT_EQ(state.zoom(), 18);
    for (int i = 0; i < 20; ++i) {
        state.zoomBy(-1);
    }
    EXPECT_EQ(state.zoom(), 3);
    // The marker keeps its point while the map moves.
    state.setMarker(13.7563, 100.5018);
    state.moveTo(13.7563, 100.5018, 15);
    EXPECT_EQ(state.markerPosition(), QPointF(160, 90));
    state.panBy(10, -5);
    EXPECT_NEAR(state.markerPosition().x(), 170, 1e-6);
    EXPECT_NEAR(state.markerPosition().y(), 85, 1e-6);
}

// The view rebuilds its tiles only when they change: the same place and size again tells it
// nothing; another place gives it the new tiles once.
TEST_F(MapViewStateTest, EqualTilesAreNotHandedOutAgain) {
    MapViewState state;
    start(state);
    ASSERT_TRUE(processEventsUntil([&] { return state.showMap(); }));
    const QList<MapTileItem> before = state.tiles();
    QSignalSpy changed(&state, &MapViewState::tilesChanged);
    state.setViewSize(QSizeF(320, 180));
    state.moveTo(13.7563, 100.5018);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state.tiles(), before);

    state.moveTo(18.7883, 98.9853);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(state.tiles(), before);
}

} // namespace
} // namespace zv
