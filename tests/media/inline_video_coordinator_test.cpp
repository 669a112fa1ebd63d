#include "media/inline_video_coordinator.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

class RecordingTile : public InlineVideoTile {
public:
    void stopPlayback() override { ++stops; }
    int stops = 0;
};

TEST(InlineVideoCoordinator, OneTilePlaysAtATime) {
    InlineVideoCoordinator coordinator;
    RecordingTile first;
    RecordingTile second;
    coordinator.registerTile(first);
    coordinator.registerTile(second);
    EXPECT_TRUE(coordinator.requestPlayback(first));
    EXPECT_TRUE(coordinator.requestPlayback(second));
    EXPECT_EQ(first.stops, 1);
    EXPECT_EQ(second.stops, 0);
    EXPECT_EQ(coordinator.currentTile(), &second);
}

TEST(InlineVideoCoordinator, AViewerStopsThePlayingTileAndBlocksPlaybackUntilReleased) {
    InlineVideoCoordinator coordinator;
    RecordingTile tile;
    coordinator.registerTile(tile);
    ASSERT_TRUE(coordinator.requestPlayback(tile));

    InlineVideoCoordinator::Release release = coordinator.pauseInline();
    EXPECT_EQ(tile.stops, 1);
    EXPECT_EQ(coordinator.currentTile(), nullptr);
    EXPECT_FALSE(coordinator.requestPlayback(tile));

    release();
    EXPECT_TRUE(coordinator.requestPlayback(tile));
    EXPECT_EQ(tile.stops, 1);
}

TEST(InlineVideoCoordinator, TwoStackedViewersPauseUntilBothCloseAndAReleaseCountsOnce) {
    InlineVideoCoordinator coordinator;
    RecordingTile tile;
    InlineVideoCoordinator::Release lower = coordinator.pauseInline();
    InlineVideoCoordinator::Release upper = coordinator.pauseInline();
    EXPECT_EQ(coordinator.pauseCount(), 2);

    upper();
    upper();
    EXPECT_EQ(coordinator.pauseCount(), 1);
    EXPECT_FALSE(coordinator.requestPlayback(tile));

    lower();
    EXPECT_EQ(coordinator.pauseCount(), 0);
    EXPECT_TRUE(coordinator.requestPlayback(tile));
}

TEST(InlineVideoCoordinator, AnUnregisteredTileStopsOnlyWhenPlaying) {
    InlineVideoCoordinator coordinator;
    RecordingTile playing;
    RecordingTile idle;
    coordinator.registerTile(idle);
    ASSERT_TRUE(coordinator.requestPlayback(playing));
    coordinator.unregister(idle);
    EXPECT_EQ(idle.stops, 0);
    coordinator.unregister(playing);
    EXPECT_EQ(playing.stops, 1);
    EXPECT_EQ(coordinator.currentTile(), nullptr);
    EXPECT_EQ(coordinator.registeredCount(), 0);
}

TEST(InlineVideoCoordinator, AReleaseOutlivingItsCoordinatorDoesNothing) {
    InlineVideoCoordinator::Release release;
    {
        InlineVideoCoordinator coordinator;
        release = coordinator.pauseInline();
    }
    EXPECT_NO_FATAL_FAILURE(release());
}

} // namespace
} // namespace zv
