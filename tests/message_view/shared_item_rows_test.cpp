#include "app/qml_views.h"
#include "message_view/mxc_media.h"
#include "message_view/shared_item_rows.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

Event message(QJsonObject content, const QString &eventId = QStringLiteral("$e")) {
    return Event(std::move(content), QStringLiteral("m.room.message"), eventId,
                 QStringLiteral("@anna:example.org"), QDateTime::currentDateTimeUtc(), nullptr);
}

const QString room = QStringLiteral("!r:example.org");

// As many square cells as fit at most 150 wide with 2 px gaps share the grid's width.
TEST(SharedItemRowsTest, TheMediaGridFitsCellsOfAtMost150) {
    struct Case {
        qreal width;
        int columns;
        qreal side;
    };
    const Case cases[] = {
        {0, 1, 0},     {100, 1, 100},       {150, 1, 150},   {151, 2, 74.5},
        {302, 2, 150}, {303, 3, 299.0 / 3}, {600, 4, 148.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(sharedMediaColumns(c.width), c.columns);
        EXPECT_DOUBLE_EQ(sharedMediaCellSide(c.width), c.side);
        EXPECT_LE(sharedMediaCellSide(c.width), sharedMediaCellLimit);
    }
}

TEST(SharedItemRowsTest, FileRowsNameTheFileAndDownloadOnTap) {
    const SharedItemRow named = sharedFileRow(message({{"msgtype", "m.file"},
                                                       {"body", "see attached"},
                                                       {"filename", "report.final.PDF"},
                                                       {"info", QJsonObject{{"size", 1'500'000}}}}),
                                              room, QStringLiteral("3 Jan"));
    EXPECT_EQ(named.title, QStringLiteral("report.final.PDF"));
    EXPECT_EQ(named.subtitle, QStringLiteral("1.5 MB · 3 Jan"));
    EXPECT_EQ(named.icon, QStringLiteral("description"));
    EXPECT_TRUE(named.tapDownloads);
    EXPECT_FALSE(named.downloadButton);

    // Without a file name the body is the title; without a size only the date shows.
    const SharedItemRow bare =
        sharedFileRow(message({{"msgtype", "m.file"}, {"body", "notes.txt"}}), room, "3 Jan");
    EXPECT_EQ(bare.title, QStringLiteral("notes.txt"));
    EXPECT_EQ(bare.subtitle, QStringLiteral("3 Jan"));
}

TEST(SharedItemRowsTest, VoiceRowsShowTheSenderAndLengthAndGoToTheMessage) {
    struct Case {
        const char *name;
        QJsonObject content;
        QString title;
        QString icon;
        QString subtitle;
    };
    const Case cases[] = {
        {"voice message",
         {{"msgtype", "m.audio"},
          {"body", "voice.ogg"},
          {"org.matrix.msc3245.voice", QJsonObject{}},
          {"info", QJsonObject{{"duration", 3'661'000}}}},
         "Anna",
         "mic",
         "1:01:01 · 3 Jan"},
        {"music",
         {{"msgtype", "m.audio"},
          {"body", "song"},
          {"filename", "song.mp3"},
          {"info", QJsonObject{{"duration", 59'600}}}},
         "song.mp3",
         "music_note",
         "1:00 · 3 Jan"},
        {"no length",
         {{"msgtype", "m.audio"}, {"body", "a.ogg"}, {"info", QJsonObject{{"duration", 0}}}},
         "a.ogg",
         "music_note",
         "3 Jan"},
        {"length as text",
         {{"msgtype", "m.audio"}, {"body", "b.ogg"}, {"info", QJsonObject{{"duration", "9"}}}},
         "b.ogg",
         "music_note",
         "3 Jan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SharedItemRow row =
            sharedVoiceRow(message(c.content, "$v"), room, QStringLiteral("Anna"), "3 Jan");
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_TRUE(row.downloadButton);
        EXPECT_FALSE(row.tapDownloads);
        EXPECT_EQ(row.messageRoute, QStringLiteral("/rooms/!r:example.org?event=$v"));
    }
}

TEST(SharedItemRowsTest, LinkRowsShowTheHostAndOpenTheLink) {
    const SharedItemRow row =
        sharedLinkRow(QUrl(QStringLiteral("https://intranet.example.com/a/b?c=1")), room, "$l");
    EXPECT_EQ(row.title, QStringLiteral("intranet.example.com"));
    EXPECT_EQ(row.subtitle, QStringLiteral("https://intranet.example.com/a/b?c=1"));
    EXPECT_EQ(row.link, row.subtitle);
    EXPECT_EQ(row.icon, QStringLiteral("link"));
    EXPECT_EQ(row.messageRoute, QStringLiteral("/rooms/!r:example.org?event=$l"));
}

TEST(SharedItemRowsTest, MediaCellsOpenTheViewerOrDownloadAVideoThatCannotPlay) {
    const Event video = message({{"msgtype", "m.video"},
                                 {"body", "clip.mp4"},
                                 {"url", "mxc://example.org/v"},
                                 {"info", QJsonObject{{"duration", 65'000}}}});
    const SharedMediaCell played = sharedMediaCell(video, room, true);
    EXPECT_TRUE(played.video);
    EXPECT_FALSE(played.hasThumbnail); // only its icon
    EXPECT_EQ(played.source, QString());
    EXPECT_EQ(played.icon, QStringLiteral("videocam"));
    EXPECT_EQ(played.durationText, QStringLiteral("1:05"));
    EXPECT_TRUE(played.opensViewer);
    EXPECT_FALSE(sharedMediaCell(video, room, false).opensViewer);

    const SharedMediaCell picture = sharedMediaCell(
        message({{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://example.org/p"}}), room,
        false);
    EXPECT_FALSE(picture.video);
    EXPECT_TRUE(picture.hasThumbnail);
    EXPECT_EQ(picture.source, eventPictureSource(room, QStringLiteral("$e"), true));
    EXPECT_EQ(picture.icon, QStringLiteral("photo"));
    EXPECT_EQ(picture.durationText, QString());
    EXPECT_TRUE(picture.opensViewer);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// The row view does what its record says: a file downloads, a link opens (and goes to its
// message on a press and hold), a voice message goes to its message and downloads from its
// button.
TEST(SharedItemRowViewTest, TapsDoWhatTheRowSays) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(
        &engine,
        QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/message_view/SharedItemRowView.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const SharedItemRow file =
        sharedFileRow(message({{"msgtype", "m.file"}, {"body", "a.pdf"}}, "$f"), room, "3 Jan");
    const SharedItemRow link =
        sharedLinkRow(QUrl(QStringLiteral("https://example.com/x")), room, QStringLiteral("$l"));
    const SharedItemRow voice =
        sharedVoiceRow(message({{"msgtype", "m.audio"},
                                {"body", "v.ogg"},
                                {"org.matrix.msc3245.voice", QJsonObject{}}},
                               "$v"),
                       room, QStringLiteral("Anna"), "3 Jan");
    struct Case {
        const char *name;
        SharedItemRow row;
        const char *gesture;
        QString download;
        QString link;
        QString route;
    };
    const Case cases[] = {
        {"file tap", file, "clicked", "$f", "", ""},
        {"link tap", link, "clicked", "", "https://example.com/x", ""},
        {"link hold", link, "pressAndHold", "", "", "/rooms/!r:example.org?event=$l"},
        {"voice tap", voice, "clicked", "", "", "/rooms/!r:example.org?event=$v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{"entry", QVariant::fromValue(c.row)}}));
        ASSERT_TRUE(view);
        QSignalSpy downloads(view.get(), SIGNAL(downloadRequested(QString)));
        QSignalSpy links(view.get(), SIGNAL(linkRequested(QString)));
        QSignalSpy routes(view.get(), SIGNAL(messageRequested(QString)));
        ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), c.gesture));
        const auto only = [](const QSignalSpy &spy) {
            return spy.isEmpty() ? QString() : spy.first().first().toString();
        };
        EXPECT_EQ(only(downloads), c.download);
        EXPECT_EQ(only(links), c.link);
        EXPECT_EQ(only(routes), c.route);
        EXPECT_LE(downloads.size() + links.size() + routes.size(), 1);
    }

    // The voice row's button downloads it.
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{"entry", QVariant::fromValue(voice)}}));
    QSignalSpy downloads(view.get(), SIGNAL(downloadRequested(QString)));
    auto *button = view->findChild<QObject *>(QStringLiteral("shared_item_download"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads.first().first().toString(), QStringLiteral("$v"));
}

} // namespace
} // namespace zv
