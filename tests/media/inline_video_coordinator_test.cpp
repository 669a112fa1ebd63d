#include "media/inline_video_coordinator.h"
#include "support/coro.h"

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

// A full-window player waits for the chat's players to be gone, not merely told to stop.
TEST(InlineVideoCoordinator, WaitingUntilIdleEndsWhenTheLastChatPlayerIsGone) {
    InlineVideoCoordinator coordinator;
    bool done = false;
    const auto wait = [&] {
        done = false;
        runDetached([](InlineVideoCoordinator *keeper, bool *ended) -> QCoro::Task<void> {
            co_await keeper->waitUntilIdle();
            *ended = true;
        }(&coordinator, &done));
    };
    EXPECT_TRUE(coordinator.idle());
    wait();
    EXPECT_TRUE(done) << "nothing to wait for";

    std::shared_ptr<void> first = coordinator.holdPlayer();
    std::shared_ptr<void> second = coordinator.holdPlayer();
    wait();
    first.reset();
    EXPECT_FALSE(coordinator.idle());
    EXPECT_FALSE(done) << "one player is still there";
    second.reset();
    EXPECT_TRUE(coordinator.idle());
    ASSERT_TRUE(testing::processEventsUntil([&] { return done; }));

    // The next busy spell is waited for again.
    std::shared_ptr<void> third = coordinator.holdPlayer();
    wait();
    EXPECT_FALSE(done);
    third.reset();
    ASSERT_TRUE(testing::processEventsUntil([&] { return done; }));

    // A hold that outlives its coordinator lets go quietly.
    std::shared_ptr<void> orphan;
    {
        InlineVideoCoordinator gone;
        orphan = gone.holdPlayer();
    }
    orphan.reset();
}

} // namespace
} // namespace zv
