#include "media/inline_video_coordinator.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

class RecordingTile : public InlineVideoTile {
public:
    void stopPlayback() override { ++stops; }
    void startPlayback() override { ++starts; }
    int stops = 0;
    int starts = 0;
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

TEST(InlineVideoCoordinator, QueuedTilesPlayInTurnInTheOrderTheyAsked) {
    InlineVideoCoordinator coordinator;
    RecordingTile first;
    RecordingTile second;
    RecordingTile third;
    coordinator.enqueue(first);
    coordinator.enqueue(second);
    coordinator.enqueue(third);
    coordinator.enqueue(first);  // playing already: ignored
    coordinator.enqueue(second); // queued already: ignored
    EXPECT_EQ(coordinator.currentTile(), &first);
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 0);

    coordinator.dequeue(second); // leaves the queue without having played
    EXPECT_EQ(second.stops, 0);
    coordinator.dequeue(first);
    EXPECT_EQ(first.stops, 1);
    EXPECT_EQ(coordinator.currentTile(), &third);
    EXPECT_EQ(third.starts, 1);
    EXPECT_EQ(second.starts, 0);
}

TEST(InlineVideoCoordinator, ReleasingTheLastPauseStartsTheFirstQueuedTile) {
    InlineVideoCoordinator coordinator;
    RecordingTile tile;
    RecordingTile waiting;
    coordinator.enqueue(tile);
    InlineVideoCoordinator::Release lower = coordinator.pauseInline();
    InlineVideoCoordinator::Release upper = coordinator.pauseInline();
    EXPECT_EQ(tile.stops, 1);
    coordinator.enqueue(waiting);
    upper();
    EXPECT_EQ(waiting.starts, 0);
    lower();
    EXPECT_EQ(coordinator.currentTile(), &waiting);
    EXPECT_EQ(waiting.starts, 1);
}

TEST(InlineVideoCoordinator, AStoppedVideoLeavesForGoodAndHandsOnItsTurn) {
    InlineVideoCoordinator coordinator;
    RecordingTile broken;
    RecordingTile next;
    coordinator.enqueue(broken);
    coordinator.enqueue(next);
    coordinator.markStopped(broken, QStringLiteral("mxc://example.org/broken"));
    EXPECT_TRUE(coordinator.isStopped(QStringLiteral("mxc://example.org/broken")));
    EXPECT_FALSE(coordinator.isStopped(QStringLiteral("mxc://example.org/other")));
    EXPECT_EQ(coordinator.currentTile(), &next);
}

// A tile that fails as it starts hands the turn on without recursing into the queue.
TEST(InlineVideoCoordinator, ATileFailingAsItStartsHandsOnTheTurn) {
    InlineVideoCoordinator coordinator;
    struct FailingTile : InlineVideoTile {
        InlineVideoCoordinator *owner = nullptr;
        void stopPlayback() override {}
        void startPlayback() override { owner->markStopped(*this, QStringLiteral("k")); }
    };
    FailingTile failing;
    failing.owner = &coordinator;
    RecordingTile playing;
    RecordingTile next;
    coordinator.enqueue(playing);
    coordinator.enqueue(failing);
    coordinator.enqueue(next);
    coordinator.dequeue(playing);
    EXPECT_EQ(coordinator.currentTile(), &next);
    EXPECT_EQ(next.starts, 1);
    EXPECT_FALSE(coordinator.isQueued(failing));
}

} // namespace
} // namespace zv
