#include "../support/coro.h"
#include "../support/event_json.h"
#include "../support/scripted_video_player.h"
#include "message_view/media_viewer_state.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

Event media(const QString &eventId, const QString &msgtype, qint64 ts,
            const QJsonObject &unsignedData = {}) {
    return Event::fromJson(
        testing::roomEventJson("m.room.message", eventId, "@a:example.org", ts,
                               QJsonObject{{"msgtype", msgtype},
                                           {"body", "x"},
                                           {"url", QString("mxc://example.org/" + eventId.mid(1))}},
                               std::nullopt, unsignedData),
        nullptr);
}

// Newest first, as a timeline holds them.
QList<Event> timelineEvents() {
    const QJsonObject redacted{
        {"redacted_because", testing::redactionJson("$r", "@a:example.org", 9, "$redacted")}};
    return {media("$video", "m.video", 8),
            Event::fromJson(testing::messageJson("$text", "@a:example.org", 7, "hello"), nullptr),
            media("$hidden", "m.image", 6),
            media("$redacted", "m.image", 5, redacted),
            media("$second", "m.image", 4),
            media("$file", "m.file", 3),
            media("$first", "m.image", 2)};
}

TimelineDisplaySettings settings() {
    TimelineDisplaySettings s;
    s.isHidden = [](const QString &roomId, const QString &eventId) {
        return roomId == QLatin1String("!room:example.org") && eventId == QLatin1String("$hidden");
    };
    return s;
}

TEST(MediaViewerStateTest, TheGalleryHoldsTheShownPicturesAndVideosOldestFirst) {
    EXPECT_EQ(
        mediaViewerGallery(timelineEvents(), settings(), "!room:example.org", "$second", true),
        (QStringList{"$first", "$second", "$video"}));
    EXPECT_EQ(
        mediaViewerGallery(timelineEvents(), settings(), "!room:example.org", "$second", false),
        (QStringList{"$first", "$second"}));
    // A video this computer cannot play, or an event outside the timeline, stands alone.
    EXPECT_EQ(
        mediaViewerGallery(timelineEvents(), settings(), "!room:example.org", "$video", false),
        QStringList{"$video"});
    EXPECT_EQ(mediaViewerGallery({}, settings(), "!room:example.org", "$elsewhere", true),
              QStringList{"$elsewhere"});
}

TEST(MediaViewerStateTest, KeysPageAndLeaveFullWindowBeforeClosing) {
    MediaViewerState state;
    state.open({"$first", "$second", "$video"}, "$second");
    EXPECT_EQ(state.index(), 1);
    EXPECT_TRUE(state.hasNext());
    EXPECT_TRUE(state.hasPrevious());

    EXPECT_TRUE(state.handleKey(Qt::Key_Right));
    EXPECT_EQ(state.currentEventId(), "$video");
    EXPECT_TRUE(state.handleKey(Qt::Key_Right)); // handled at the end too
    EXPECT_EQ(state.currentEventId(), "$video");
    EXPECT_FALSE(state.handleKey(Qt::Key_Left, false)); // key-up events do nothing
    EXPECT_EQ(state.currentEventId(), "$video");

    state.toggleFullWindow();
    EXPECT_TRUE(state.fullWindow());
    EXPECT_TRUE(state.handleKey(Qt::Key_Escape));
    EXPECT_FALSE(state.fullWindow());
    // The second Escape is left to the route, which closes the viewer.
    EXPECT_FALSE(state.handleKey(Qt::Key_Escape));

    state.toggleFullWindow();
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_EQ(state.currentEventId(), "$second");
    EXPECT_FALSE(state.fullWindow()); // paging ends full-window mode
    EXPECT_FALSE(state.handleKey(Qt::Key_Space));

    // A swipe that springs back to its page, or paging past an end, changes no page: the
    // video stays full-window.
    state.toggleFullWindow();
    state.setIndex(state.index());
    EXPECT_TRUE(state.fullWindow());
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_EQ(state.currentEventId(), "$first");
    EXPECT_FALSE(state.fullWindow());
    state.toggleFullWindow();
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_TRUE(state.fullWindow());
    state.setIndex(1);
    EXPECT_FALSE(state.fullWindow());
}

// The keys go first to the video page of the event shown, and only to it: a video page
// still kept beside the shown picture takes none.
TEST(MediaViewerStateTest, TheShownVideoTakesTheKeysFirst) {
    const QTemporaryDir temp;
    testing::ScriptedVideoPlayers scripted;
    PlaybackFileStore store(temp.path(),
                            [](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> {
                                co_return QByteArray(100, 'v');
                            });
    InlineVideoCoordinator coordinator;
    ViewerVideoController video;
    video.setFileStore(&store);
    video.setCoordinator(&coordinator);
    video.setEvent(media("$video", "m.video", 8));
    video.setCurrent(true);
    video.load();
    ASSERT_TRUE(testing::processEventsUntil([&] { return video.player() && !video.loading(); }));
    video.player()->seek(20000);

    MediaViewerState state;
    state.open({"$first", "$video"}, "$video");
    state.addVideo("$video", &video);
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_EQ(state.currentEventId(), "$video") << "the video seeks instead of paging";
    EXPECT_EQ(video.player()->position(), 15000);
    EXPECT_TRUE(state.handleKey(Qt::Key_Space, true, true)); // a held Space is the video's too
    EXPECT_TRUE(video.player()->playing());

    state.showPrevious();
    EXPECT_TRUE(state.handleKey(Qt::Key_Right));
    EXPECT_EQ(state.currentEventId(), "$video") << "the picture's page pages";
    EXPECT_EQ(video.player()->position(), 15000);

    // Another page's removal leaves the entry; the video's own takes it out.
    ViewerVideoController other;
    state.removeVideo("$video", &other);
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_EQ(state.currentEventId(), "$video");
    state.removeVideo("$video", &video);
    EXPECT_TRUE(state.handleKey(Qt::Key_Left));
    EXPECT_EQ(state.currentEventId(), "$first");
}

TEST(MediaViewerStateTest, ASinglePageDoesNotPage) {
    MediaViewerState state;
    state.open({"$other"}, "$alone");
    EXPECT_EQ(state.gallery(), QStringList{"$alone"});
    EXPECT_FALSE(state.hasNext());
    EXPECT_FALSE(state.hasPrevious());
    EXPECT_TRUE(state.handleKey(Qt::Key_Right));
    EXPECT_EQ(state.currentEventId(), "$alone");
}

// The opened picture starts over its bubble's picture: a 100 x 50 tile at (20, 300) and the
// viewer's 800 x 400 picture centred at (500, 400) give a tenth of its size per side (an
// eighth across) and a move of its centre onto the tile's.
TEST(MediaViewerStateTest, TheHeroFlightStartsOverTheBubblesPicture) {
    struct Case {
        const char *name;
        QRectF from;
        QRectF shown;
        HeroStart start;
    };
    const Case cases[] = {
        {"a tile", QRectF(20, 300, 100, 50), QRectF(100, 200, 800, 400), {0.125, 0.125, -430, -75}},
        {"not from a tile", QRectF(), QRectF(100, 200, 800, 400), {}},
        {"not yet shown", QRectF(20, 300, 100, 50), QRectF(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heroStart(c.from, c.shown), c.start);
    }
    // The flight draws the picture over the tile at 0 and at its place at 1.
    HeroFlight flight;
    ASSERT_TRUE(flight.start(QStringLiteral("$a"), cases[0].from, cases[0].shown, 0));
    EXPECT_EQ(flight.xScale(), 0.125);
    EXPECT_EQ(flight.dx(), -430);
}

// A picture is shown at its own size over the device pixel ratio, brought down to fit and
// never enlarged; without a size it takes the room it has.
TEST(MediaViewerStateTest, PicturesAreShownAtMostAtTheirOwnSize) {
    struct Case {
        int width;
        int height;
        qreal ratio;
        QSizeF available;
        QSizeF shown;
    };
    for (const Case &c :
         {Case{300, 200, 1, {1000, 800}, {300, 200}}, Case{300, 200, 2, {1000, 800}, {150, 100}},
          Case{4000, 2000, 1, {1000, 800}, {1000, 500}},
          Case{1000, 4000, 1, {1000, 800}, {200, 800}}, Case{0, 200, 1, {1000, 800}, {1000, 800}},
          Case{300, 200, 0, {1000, 800}, {300, 200}}, Case{300, 200, 1, {-5, 800}, {0, 0}}}) {
        EXPECT_EQ(viewerPictureSize(c.width, c.height, c.ratio, c.available), c.shown)
            << c.width << "x" << c.height << " @" << c.ratio;
    }
}

// Pictures are asked for at the window's longer side in device pixels, rounded up, so that a
// zoomed picture keeps its detail without decoding more than the window can show.
TEST(MediaViewerStateTest, PicturesAreAskedForAtTheWindowsLongerSide) {
    struct Case {
        QSizeF window;
        qreal ratio;
        int pixels;
    };
    for (const Case &c :
         {Case{{1280, 720}, 1, 1280}, Case{{720, 1280}, 1, 1280}, Case{{1280, 720}, 1.5, 1920},
          Case{{1000.2, 600}, 1, 1001}, Case{{3000, 2000}, 2, 4096}, Case{{0, 0}, 1, 1},
          Case{{800, 600}, 0, 800}, Case{{-10, -20}, 2, 1}}) {
        EXPECT_EQ(viewerRequestedPixels(c.window, c.ratio), c.pixels)
            << c.window.width() << "x" << c.window.height() << " @" << c.ratio;
    }
    EXPECT_EQ(viewerRequestedPixels({qInf(), 10}, 1), 4096);
    EXPECT_EQ(viewerRequestedPixels({qQNaN(), qQNaN()}, 1), 1);
}

} // namespace
} // namespace zv
