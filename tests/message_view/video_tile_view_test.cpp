#include "app/qml_views.h"
#include "app/video_surface.h"
#include "media/inline_video_coordinator.h"
#include "media/mpv_player.h"
#include "message_view/message_display.h"
#include "message_view/mxc_media.h"
#include "message_view/viewer_video_controller.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "services/event_date_texts.h"
#include "support/encoded_media.h"
#include "support/language_scope.h"
#include "support/scripted_video_player.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::bob;
using testing::processEventsUntil;

QQuickItem *findShown(QQuickItem *item, const QString &name) {
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findShown(child, name)) {
            return found;
        }
    }
    return nullptr;
}

class VideoTileViewTest : public testing::SignedInRoomFixture {
protected:
    ~VideoTileViewTest() override {
        if (hadTmpDir) {
            qputenv("TMPDIR", oldTmpDir);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    // The playback files go to a folder of the test's own (the app's store reads it once).
    QTemporaryDir temp;
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTmpDir = qgetenv("TMPDIR");
    const bool tmpSet = qputenv("TMPDIR", temp.path().toLocal8Bit());
    testing::ScriptedVideoPlayers scripted;

    // Bob sends a 4 s teal video of 64 x 48, which the app's own engine plays from now on
    // (libmpv draws its frames, the video surface paints them): the room's timeline once it
    // holds it, or none when this libmpv cannot encode video.
    std::shared_ptr<Timeline> sendTealVideo(QString &eventId) {
        const QString file = temp.filePath(QStringLiteral("teal.mkv"));
        if (!testing::writeColourVideo(file, "teal", 64, 48, 4)) {
            return nullptr;
        }
        MediaPlayer::setFactory([]() -> MediaPlayer * {
            return new MpvPlayer(
                MpvPlayerOutputs{QStringLiteral("null"), QStringLiteral("libmpv")});
        });
        QFile source(file);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QString uri = homeserver.addMedia(bytes, QStringLiteral("video/x-matroska"));
        eventId = homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.message"),
            QJsonObject{{"msgtype", "m.video"},
                        {"body", QStringLiteral("teal.mkv")},
                        {"url", uri},
                        {"info", QJsonObject{{"mimetype", "video/x-matroska"},
                                             {"size", bytes.size()},
                                             {"w", 64},
                                             {"h", 48},
                                             {"duration", 4000}}}});
        initAndSync();
        std::shared_ptr<Timeline> timeline = await(room->openTimeline(60));
        EXPECT_TRUE(timeline && processEventsUntil([&] {
                        return !timeline->chunk.events.isEmpty() &&
                               timeline->chunk.events.first().eventId == eventId;
                    }));
        return timeline;
    }
};

// A root item (with `display` and `eventId`) over a timeline's video, shown in a window of its
// own; the timeline is cancelled when it goes.
class DrawnVideo {
public:
    DrawnVideo(std::shared_ptr<Timeline> timeline, QString eventId,
               std::function<Client *()> client)
        : timeline_(std::move(timeline))
        , eventId_(std::move(eventId)) {
        display_.setTimeline(timeline_);
        prepareQmlEngine(engine_);
        installMessageImageProviders(engine_, std::move(client));
    }
    ~DrawnVideo() {
        root_.reset();
        timeline_->cancelSubscriptions();
    }
    DrawnVideo(const DrawnVideo &) = delete;
    DrawnVideo &operator=(const DrawnVideo &) = delete;

    // The root, or null with the QML's errors reported.
    QQuickItem *show(const QByteArray &qml, const QSize &size) {
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/drawn_video_test.qml")));
        root_.reset(component.createWithInitialProperties(
            {{"display", QVariant::fromValue<QObject *>(&display_)}, {"eventId", eventId_}}));
        auto *item = qobject_cast<QQuickItem *>(root_.get());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            window_.resize(size);
            item->setParentItem(window_.contentItem());
            window_.show();
        }
        return item;
    }

    // Waits until the surface's player plays, then until the window shows teal (little red,
    // much green and blue) in the middle of the surface.
    void expectTealIn(VideoSurface *surface) {
        ASSERT_TRUE(surface);
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return surface->player() && surface->player()->playing() &&
                       surface->player()->position() > 0;
            },
            60000));
        EXPECT_TRUE(surface->isVisible());
        EXPECT_GT(surface->width(), 0);
        EXPECT_GT(surface->height(), 0);
        const QPoint point =
            surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2)).toPoint();
        QColor middle;
        const bool drawn = processEventsUntil(
            [&] {
                middle = window_.grabWindow().pixelColor(point);
                return middle.green() > 80 && middle.blue() > 80 && middle.red() < 60;
            },
            60000);
        EXPECT_TRUE(drawn) << middle.name().toStdString() << " surface " << surface->width() << "x"
                           << surface->height();
    }

private:
    std::shared_ptr<Timeline> timeline_;
    QString eventId_;
    MessageDisplay display_;
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QObject> root_;
};

// Two videos in a list: the one on screen plays muted in its bubble, with its picture and the
// time left; scrolled away it stops and the other, now on screen, takes its turn.
TEST_F(VideoTileViewTest, TheVideoOnScreenPlaysInItsBubbleOneAtATime) {
    const QByteArray bytes(4000, 'v');
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const QString uri = homeserver.addMedia(bytes, QStringLiteral("video/mp4"));
        ids.append(
            homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                                   QJsonObject{{"msgtype", "m.video"},
                                               {"body", QStringLiteral("clip%1.mp4").arg(i)},
                                               {"url", uri},
                                               {"info", QJsonObject{{"mimetype", "video/mp4"},
                                                                    {"size", bytes.size()},
                                                                    {"w", 640},
                                                                    {"h", 360},
                                                                    {"duration", 60000}}}}));
    }
    initAndSync();
    auto timeline = await(room->openTimeline(60));
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(processEventsUntil([&] {
        return !timeline->chunk.events.isEmpty() &&
               timeline->chunk.events.first().eventId == ids.last();
    }));
    MessageDisplay display;
    display.setTimeline(timeline);

    QQmlEngine engine;
    prepareQmlEngine(engine);
    installMessageImageProviders(engine, [this] { return client.get(); });
    // Each tile in a row of a 300 px list that scrolls: the first row's top at 0, the
    // second's at 400.
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import ZaviVari
Flickable {
    id: list
    property MessageDisplay display
    property var ids: []
    width: 400
    height: 300
    contentHeight: 1200
    Repeater {
        model: list.ids
        VideoMessageTile {
            required property string modelData
            required property int index
            y: index * 400
            display: list.display
            eventId: modelData
            video: list.display.item(modelData, {}, {}, false, "black", "blue", 400).videoTile
        }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/video_tile_view_test.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)},
         {"ids", QVariant(QStringList{ids[0], ids[1]})}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *list = qobject_cast<QQuickItem *>(root.get());
    QQuickWindow window;
    window.resize(400, 300);
    list->setParentItem(window.contentItem());
    window.show();

    const auto picture = [&](const QString &eventId) -> QQuickItem * {
        QQuickItem *tile = findShown(list, QStringLiteral("video_tile_") + eventId);
        return tile ? findShown(tile, QStringLiteral("video_inline_picture")) : nullptr;
    };
    const auto glyph = [&](const QString &eventId) -> QQuickItem * {
        QQuickItem *tile = findShown(list, QStringLiteral("video_tile_") + eventId);
        return tile ? findShown(tile, QStringLiteral("video_play_glyph")) : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return picture(ids[0]) && picture(ids[0])->isVisible(); }))
        << "the first video plays where it is";
    EXPECT_FALSE(glyph(ids[0])->isVisible());
    ASSERT_EQ(scripted.players.size(), 1);
    EXPECT_DOUBLE_EQ(scripted.players[0]->volume(), 0);
    EXPECT_TRUE(scripted.players[0]->playing());
    EXPECT_FALSE(picture(ids[1])->isVisible());
    EXPECT_TRUE(glyph(ids[1])->isVisible());
    QQuickItem *pill = findShown(findShown(list, QStringLiteral("video_tile_") + ids[0]),
                                 QStringLiteral("video_length_pill"));
    ASSERT_TRUE(pill);

    // The second row comes on screen, the first leaves it.
    list->setProperty("contentY", 400);
    ASSERT_TRUE(processEventsUntil([&] { return picture(ids[1])->isVisible(); }));
    EXPECT_FALSE(picture(ids[0])->isVisible());
    EXPECT_TRUE(glyph(ids[0])->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !scripted.players[0]; }))
        << "the first player is closed";

    // The view goes: nothing is left playing.
    root.reset();
    EXPECT_EQ(InlineVideoCoordinator::instance().currentTile(), nullptr);
    timeline->cancelSubscriptions();
}

// The texts of the shown items under `item`, in tree order.
void collectShownTexts(QQuickItem *item, QStringList &texts) {
    if (!item->isVisible()) {
        return;
    }
    const QVariant text = item->property("text");
    if (item->inherits("QQuickText") && !text.toString().isEmpty()) {
        texts.append(text.toString());
    }
    for (QQuickItem *child : item->childItems()) {
        collectShownTexts(child, texts);
    }
}

// The viewer's video page: a file that cannot play shows why, with "Save file" alone; a video
// that plays shows its controls, which hide once it has played 3 s untouched.
TEST_F(VideoTileViewTest, TheViewersVideoPageShowsItsControlsOrWhyItCannotPlay) {
    const testing::LanguageScope english(Language::english);
    const QByteArray broken(4000, 'x');
    const QByteArray playable(4000, 'v');
    QStringList ids;
    for (const QByteArray &bytes : {broken, playable}) {
        const QString uri = homeserver.addMedia(bytes, QStringLiteral("video/mp4"));
        ids.append(
            homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                                   QJsonObject{{"msgtype", "m.video"},
                                               {"body", QStringLiteral("clip.mp4")},
                                               {"url", uri},
                                               {"info", QJsonObject{{"mimetype", "video/mp4"},
                                                                    {"size", bytes.size()},
                                                                    {"w", 640},
                                                                    {"h", 360},
                                                                    {"duration", 60000}}}}));
    }
    initAndSync();
    auto timeline = await(room->openTimeline(60));
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(processEventsUntil([&] {
        return !timeline->chunk.events.isEmpty() &&
               timeline->chunk.events.first().eventId == ids.last();
    }));
    MessageDisplay display;
    display.setTimeline(timeline);
    // The viewer's bottom bar gives the time as the message's information page does.
    const Event shown = timeline->chunk.events.first();
    EXPECT_EQ(display.mediaPage(shown.eventId).time,
              messageInfoTime(shown.originServerTs, client->clock().now()));

    QQmlEngine engine;
    prepareQmlEngine(engine);
    installMessageImageProviders(engine, [this] { return client.get(); });
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import ZaviVari
Item {
    id: root
    property MessageDisplay display
    property string eventId
    width: 800
    height: 600
    ViewerVideoPage {
        anchors.fill: parent
        display: root.display
        eventId: root.eventId
        page: root.display.mediaPage(root.eventId)
        current: true
    }
}
)",
                      QUrl(QStringLiteral("qrc:/viewer_video_page_test.qml")));
    QQuickWindow window;
    window.resize(800, 600);
    const auto show = [&](const QString &eventId) {
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{"display", QVariant::fromValue<QObject *>(&display)}, {"eventId", eventId}}));
        if (auto *item = qobject_cast<QQuickItem *>(root.get())) {
            item->setParentItem(window.contentItem());
        }
        return root;
    };
    window.show();

    {
        const std::unique_ptr<QObject> root = show(ids[0]);
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto *item = qobject_cast<QQuickItem *>(root.get());
        QQuickItem *note = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            note = findShown(item, QStringLiteral("video_unplayable_note"));
            return note && note->isVisible();
        }));
        QStringList texts;
        collectShownTexts(note, texts);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("This video can't be played in the app"),
                                      QStringLiteral("Save file")}));
        EXPECT_FALSE(findShown(item, QStringLiteral("video_controls"))->isVisible());
        EXPECT_FALSE(findShown(item, QStringLiteral("video_loading"))->isVisible());
    }

    const std::unique_ptr<QObject> root = show(ids[1]);
    auto *item = qobject_cast<QQuickItem *>(root.get());
    ASSERT_TRUE(item);
    QQuickItem *controls = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        controls = findShown(item, QStringLiteral("video_controls"));
        return controls && controls->isVisible() && controls->opacity() == 1 &&
               !scripted.players.isEmpty() && scripted.players.last() &&
               scripted.players.last()->playing();
    }));
    EXPECT_FALSE(findShown(item, QStringLiteral("video_loading"))->isVisible());
    EXPECT_FALSE(findShown(item, QStringLiteral("video_unplayable_note"))->isVisible());
    EXPECT_EQ(findShown(item, QStringLiteral("video_total"))->property("text").toString(),
              QStringLiteral("01:00"));
    // Untouched while it plays, the controls fade out and stop taking the pointer.
    auto *video = item->findChild<ViewerVideoController *>();
    ASSERT_TRUE(video);
    const bool hid = processEventsUntil([&] { return controls->opacity() == 0; });
    ASSERT_TRUE(hid) << video->controlsVisible() << " " << video->player()->playing();
    EXPECT_FALSE(controls->isEnabled());
    timeline->cancelSubscriptions();
}

// With the app's own engine the viewer's picture is drawn: its surface fills the space below
// the top bar and the window shows the video's colour in its middle.
TEST_F(VideoTileViewTest, TheViewersVideoIsDrawnWithTheAppsEngine) {
    QString eventId;
    std::shared_ptr<Timeline> timeline = sendTealVideo(eventId);
    if (!timeline) {
        GTEST_SKIP() << "this libmpv cannot encode video";
    }
    DrawnVideo drawn(std::move(timeline), eventId, [this] { return client.get(); });
    QQuickItem *root = drawn.show(R"(
import QtQuick
import ZaviVari
Rectangle {
    id: root
    property MessageDisplay display
    property string eventId
    width: 800
    height: 600
    color: "black"
    ViewerVideoPage {
        anchors.fill: parent
        display: root.display
        eventId: root.eventId
        page: root.display.mediaPage(root.eventId)
        current: true
    }
}
)",
                                  QSize(800, 600));
    ASSERT_TRUE(root);
    auto *video = root->findChild<ViewerVideoController *>();
    ASSERT_TRUE(video);
    auto *surface = root->findChild<VideoSurface *>();
    drawn.expectTealIn(surface);
    EXPECT_EQ(surface->player(), video->player());
}

// And in its bubble, where the muted video plays cropped to the tile.
TEST_F(VideoTileViewTest, TheBubblesVideoIsDrawnWithTheAppsEngine) {
    QString eventId;
    std::shared_ptr<Timeline> timeline = sendTealVideo(eventId);
    if (!timeline) {
        GTEST_SKIP() << "this libmpv cannot encode video";
    }
    DrawnVideo drawn(std::move(timeline), eventId, [this] { return client.get(); });
    QQuickItem *root = drawn.show(R"(
import QtQuick
import ZaviVari
Rectangle {
    id: root
    property MessageDisplay display
    property string eventId
    width: 400
    height: 400
    color: "black"
    VideoMessageTile {
        display: root.display
        eventId: root.eventId
        video: root.display.item(root.eventId, {}, {}, false, "black", "blue", 400).videoTile
    }
}
)",
                                  QSize(400, 400));
    ASSERT_TRUE(root);
    drawn.expectTealIn(
        qobject_cast<VideoSurface *>(findShown(root, QStringLiteral("video_inline_picture"))));
}

} // namespace
} // namespace zv
