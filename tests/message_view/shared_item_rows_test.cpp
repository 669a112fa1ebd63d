#include "message_view/shared_item_rows.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

Event message(QJsonObject content, const QString &eventId = QStringLiteral("$e")) {
    return Event(std::move(content), QStringLiteral("m.room.message"), eventId,
                 QStringLiteral("@anna:example.org"), QDateTime::currentDateTimeUtc(), nullptr);
}

const QString room = QStringLiteral("!r:example.org");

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
    const SharedMediaCell played = sharedMediaCell(video, true);
    EXPECT_TRUE(played.video);
    EXPECT_FALSE(played.hasThumbnail); // only its icon
    EXPECT_EQ(played.icon, QStringLiteral("videocam"));
    EXPECT_EQ(played.durationText, QStringLiteral("1:05"));
    EXPECT_TRUE(played.opensViewer);
    EXPECT_FALSE(sharedMediaCell(video, false).opensViewer);

    const SharedMediaCell picture = sharedMediaCell(
        message({{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://example.org/p"}}),
        false);
    EXPECT_FALSE(picture.video);
    EXPECT_TRUE(picture.hasThumbnail);
    EXPECT_EQ(picture.icon, QStringLiteral("photo"));
    EXPECT_EQ(picture.durationText, QString());
    EXPECT_TRUE(picture.opensViewer);
}

} // namespace
} // namespace zv
