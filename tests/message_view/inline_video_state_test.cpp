#include "../support/coro.h"
#include "../support/fake_clock.h"
#include "../support/scripted_video_player.h"
#include "api/logger.h"
#include "message_view/inline_video_state.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;
using testing::ScriptedVideoPlayer;
using testing::ScriptedVideoPlayers;

Event video(const QString &eventId, qint64 size = 100, EventStatus status = EventStatus::synced) {
    QJsonObject info{{"mimetype", "video/mp4"}, {"duration", 60000}};
    if (size >= 0) {
        info.insert("size", size);
    }
    return Event(QJsonObject{{"msgtype", "m.video"},
                             {"body", "clip.mp4"},
                             {"url", QString("mxc://example.org/" + eventId.mid(1))},
                             {"info", info}},
                 QStringLiteral("m.room.message"), eventId, QStringLiteral("@a:example.org"),
                 QDateTime::currentDateTimeUtc(), nullptr, status);
}

TEST(InlineVideoHalfVisible, HalfOfTheTileOnScreenIsEnough) {
    const QRectF area(0, 0, 400, 600);
    struct Case {
        QRectF tile;
        bool shown;
    };
    const Case cases[] = {
        {{0, 100, 300, 200}, true},    // wholly inside
        {{0, 500, 300, 200}, true},    // exactly half below the bottom
        {{0, 501, 300, 200}, false},   // a pixel less than half
        {{0, -100, 300, 200}, true},   // half above the top
        {{0, 600, 300, 200}, false},   // touching the edge only
        {{251, 100, 300, 200}, false}, // less than half beside the right edge
        {{0, 100, 0, 0}, false},       // nothing to show
    };
    for (const Case &c : cases) {
        EXPECT_EQ(inlineVideoHalfVisible(c.tile, area), c.shown) << c.tile.x() << "," << c.tile.y();
    }
}

class InlineVideoStateTest : public ::testing::Test {
protected:
    std::unique_ptr<InlineVideoState> tileFor(Event event) {
        auto tile = std::make_unique<InlineVideoState>();
        tile->setFileStore(&store);
        tile->setCoordinator(&coordinator);
        tile->setEvent(std::move(event));
        return tile;
    }
    static bool playing(const InlineVideoState &tile) {
        return tile.opened() && tile.player() && tile.player()->playing();
    }
    int filesOnDisk() const { return int(QDir(store.folder()).entryList(QDir::Files).size()); }

    QTemporaryDir temp;
    QByteArray bytes = QByteArray(100, 'v');
    ScriptedVideoPlayers scripted;
    bool &neverOpens = scripted.neverOpens;
    QList<QPointer<ScriptedVideoPlayer>> &players = scripted.players;
    int downloads = 0;
    InlineVideoCoordinator coordinator;
    PlaybackFileStore store{temp.path(),
                            [this](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> {
                                ++downloads;
                                // A copy: GCC moves a member named in co_return.
                                const QByteArray copy = bytes;
                                co_return copy;
                            }};
};

TEST_F(InlineVideoStateTest, AVideoOnScreenPlaysMutedAndStopsWhenItScrollsAway) {
    auto tile = tileFor(video("$a"));
    EXPECT_EQ(tile->player(), nullptr); // not on screen yet
    tile->setInView(true);
    ASSERT_TRUE(processEventsUntil([&] { return playing(*tile); }));
    EXPECT_DOUBLE_EQ(tile->player()->volume(), 0);
    EXPECT_EQ(tile->remainingText(), QStringLiteral("01:00"));
    tile->player()->seek(15000);
    EXPECT_EQ(tile->remainingText(), QStringLiteral("00:45"));
    EXPECT_DOUBLE_EQ(tile->progress(), 0.25);
    EXPECT_EQ(filesOnDisk(), 1);

    tile->setInView(false);
    EXPECT_EQ(tile->player(), nullptr);
    EXPECT_FALSE(tile->opened());
    EXPECT_EQ(coordinator.currentTile(), nullptr);
    // The playback file goes with the player.
    ASSERT_TRUE(processEventsUntil([&] { return filesOnDisk() == 0; }));
}

TEST_F(InlineVideoStateTest, OneVideoPlaysAtATimeAndTheNextQueuedTakesOver) {
    auto first = tileFor(video("$a"));
    auto second = tileFor(video("$b"));
    first->setInView(true);
    second->setInView(true);
    ASSERT_TRUE(processEventsUntil([&] { return playing(*first); }));
    EXPECT_EQ(second->player(), nullptr);
    EXPECT_TRUE(coordinator.isQueued(*second));

    first->setInView(false);
    ASSERT_TRUE(processEventsUntil([&] { return playing(*second); }));
    EXPECT_EQ(first->player(), nullptr);

    // Back on screen, the first waits its turn again.
    first->setInView(true);
    EXPECT_TRUE(coordinator.isQueued(*first));
    second.reset();
    ASSERT_TRUE(processEventsUntil([&] { return playing(*first); }));
}

TEST_F(InlineVideoStateTest, AFullWindowViewerStopsInlineVideosUntilItCloses) {
    auto tile = tileFor(video("$a"));
    tile->setInView(true);
    ASSERT_TRUE(processEventsUntil([&] { return playing(*tile); }));
    InlineVideoCoordinator::Release release = coordinator.pauseInline();
    EXPECT_EQ(tile->player(), nullptr);
    // Still on screen: it waits, and nothing plays while the viewer is open.
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.isQueued(*tile); }));
    EXPECT_EQ(tile->player(), nullptr);
    release();
    ASSERT_TRUE(processEventsUntil([&] { return playing(*tile); }));
}

TEST_F(InlineVideoStateTest, AVideoThatFailsNeverPlaysInPlaceAgain) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool neverOpens;
    };
    const Case cases[] = {
        {"unplayable", QByteArray(100, 'x'), false},
        {"does not open in time", QByteArray(100, 'v'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bytes = c.bytes;
        neverOpens = c.neverOpens;
        const QString eventId = QStringLiteral("$") + QString::fromLatin1(c.name).remove(' ');
        auto tile = tileFor(video(eventId));
        tile->setOpenLimit(200);
        auto next = tileFor(video(eventId + QStringLiteral("next")));
        bytes = c.bytes;
        tile->setInView(true);
        next->setInView(true);
        ASSERT_TRUE(
            processEventsUntil([&] { return !players.isEmpty() && players[0] == nullptr; }));
        EXPECT_EQ(tile->player(), nullptr);
        EXPECT_FALSE(tile->mayPlay());
        // The next one gets its turn (and fails the same way).
        ASSERT_TRUE(processEventsUntil([&] { return players.size() >= 2; }));
        next.reset();

        // Scrolled away and back, the failed one stays a picture; so does another tile of it.
        tile->setInView(false);
        tile->setInView(true);
        auto again = tileFor(video(eventId));
        again->setInView(true);
        EXPECT_FALSE(coordinator.isQueued(*tile));
        EXPECT_FALSE(coordinator.isQueued(*again));
        EXPECT_EQ(store.entryCount(), 0);
        players.clear();
    }
}

// Two tiles of one video that cannot play: the one waiting its turn never opens a player
// once the first has failed.
TEST_F(InlineVideoStateTest, AVideoThatFailedInOneTileDoesNotStartInAnotherWaitingTile) {
    bytes = QByteArray(100, 'x');
    auto first = tileFor(video("$broken"));
    auto second = tileFor(video("$broken"));
    auto other = tileFor(video("$other"));
    first->setInView(true);
    second->setInView(true);
    ASSERT_TRUE(coordinator.isQueued(*second));
    bytes = QByteArray(100, 'v');
    other->setInView(true);
    // The queue goes on to the next video, past the second tile of the broken one.
    ASSERT_TRUE(processEventsUntil([&] { return playing(*other); }));
    EXPECT_EQ(players.size(), 2);
    EXPECT_EQ(second->player(), nullptr);
    EXPECT_FALSE(second->mayPlay());
}

// The open limit runs on the app's clock: 20 s of a player that never opens end the start
// with "Video did not open", a moment less does not.
TEST_F(InlineVideoStateTest, AnOpenThatTakesTwentySecondsFailsWithVideoDidNotOpen) {
    using namespace std::chrono_literals;
    neverOpens = true;
    auto clock = std::make_shared<testing::FakeClock>();
    auto tile = tileFor(video("$slow"));
    tile->setClock(clock);
    Logger::instance().entries.clear();
    const auto didNotOpen = [] {
        return std::any_of(Logger::instance().entries.begin(), Logger::instance().entries.end(),
                           [](const LogEvent &entry) {
                               return entry.level == LogLevel::warning &&
                                      entry.message ==
                                          QStringLiteral("Video could not be played in the chat") &&
                                      entry.error == QStringLiteral("Video did not open");
                           });
    };
    tile->setInView(true);
    ASSERT_TRUE(processEventsUntil([&] { return clock->pendingTimers() == 1; }));
    ASSERT_EQ(players.size(), 1);
    EXPECT_FALSE(players[0]->openedPath.isEmpty());

    clock->advance(19999ms);
    EXPECT_FALSE(didNotOpen());
    EXPECT_EQ(tile->player(), players[0].data()) << "still opening";
    EXPECT_FALSE(tile->opened());

    clock->advance(1ms);
    EXPECT_TRUE(didNotOpen());
    EXPECT_EQ(tile->player(), nullptr);
    EXPECT_FALSE(tile->mayPlay()) << "it stays a picture";
    EXPECT_EQ(coordinator.currentTile(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return store.entryCount() == 0 && !players[0]; }));
}

TEST_F(InlineVideoStateTest, OnlySentVideosOfAKnownCacheableSizePlayInPlace) {
    struct Case {
        const char *name;
        Event event;
        bool plays;
    };
    const Case cases[] = {
        {"sent", video("$a"), true},
        {"being sent", video("$b", 100, EventStatus::sending), false},
        {"no size", video("$c", -1), false},
        {"empty", video("$d", 0), false},
        {"too big to cache", video("$e", 50'000'000), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = tileFor(c.event);
        tile->setInView(true);
        EXPECT_EQ(tile->mayPlay(), c.plays);
        tile->setActive(false); // animations off
        EXPECT_FALSE(tile->mayPlay());
        // A start under way ends before the next case (its file goes with it).
        tile.reset();
        ASSERT_TRUE(processEventsUntil([&] { return store.entryCount() == 0; }));
    }
    MediaPlayer::setVideoPlaybackAvailable(false);
    auto tile = tileFor(video("$f"));
    tile->setInView(true);
    EXPECT_FALSE(tile->mayPlay());
    EXPECT_TRUE(players.isEmpty());
}

TEST_F(InlineVideoStateTest, TwoTilesOfOneVideoShareOneDownloadAndOneFile) {
    // The viewer and a tile of the same message: one file, deleted after both let go.
    auto tile = tileFor(video("$a"));
    tile->setInView(true);
    ASSERT_TRUE(processEventsUntil([&] { return playing(*tile); }));
    std::shared_ptr<PlaybackFileHandle> viewer;
    bool acquired = false;
    runDetached([](PlaybackFileStore *store, std::shared_ptr<PlaybackFileHandle> *out,
                   bool *done) -> QCoro::Task<void> {
        const Event event = video("$a");
        *out = co_await store->acquire(event);
        *done = true;
    }(&store, &viewer, &acquired));
    ASSERT_TRUE(processEventsUntil([&] { return acquired; }));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(viewer->path(), players[0]->openedPath);
    tile.reset();
    EXPECT_TRUE(QFile::exists(viewer->path()));
    const QString path = viewer->path();
    viewer->release();
    ASSERT_TRUE(processEventsUntil([&] { return !QFile::exists(path); }));
}

} // namespace
} // namespace zv
