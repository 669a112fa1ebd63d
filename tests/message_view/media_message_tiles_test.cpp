#include "message_view/media_player.h"
#include "message_view/message_display.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "support/language_scope.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace zv {
namespace {

using namespace testing;

const QString sessionId = QStringLiteral("session-1");

// Alice in a direct chat with Bob, with the events of each test in an open timeline.
class MediaMessageTilesTest : public SignedInRoomFixture {
protected:
    LanguageScope english{Language::english};

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        roomId = homeserver.createDirectChat(alice, bob);
        initAndSync();
    }

    void TearDown() override {
        if (timeline) {
            timeline->cancelSubscriptions();
        }
        SignedInRoomFixture::TearDown();
    }

    Event event(const QString &id, const QString &type, const QString &sender, QJsonObject content,
                EventStatus status = EventStatus::synced,
                std::optional<QString> stateKey = std::nullopt) {
        return Event(std::move(content), type, id, sender, clock->now().addMSecs(-10), room.get(),
                     status, std::nullopt, std::move(stateKey));
    }

    Event message(const QString &id, QJsonObject content,
                  EventStatus status = EventStatus::synced) {
        return event(id, QStringLiteral("m.room.message"), bob, std::move(content), status);
    }

    void show(QList<Event> events) {
        timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, events});
        display.setTimeline(timeline);
    }

    MessageItem item(const QString &eventId) {
        return display.item(eventId, {}, {}, false, Qt::black, Qt::blue, 400);
    }

    void joinCall(const QString &userId) {
        const QJsonObject content{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                  {"expires", 120000},
                                  {"created_at", clock->now().toMSecsSinceEpoch()},
                                  {"com.zavivari.call.session_id", sessionId}};
        room->storeStateEvent(event(QStringLiteral("$member") + userId,
                                    QStringLiteral("org.matrix.msc3401.call.member"), userId,
                                    content, EventStatus::synced,
                                    QStringLiteral("_") + userId + QStringLiteral("_DEVICE")));
    }

    std::shared_ptr<Timeline> timeline;
    MessageDisplay display;
};

TEST_F(MediaMessageTilesTest, AudioVideoAndFileMessagesGetTheirTiles) {
    QJsonArray waveform;
    for (int i = 0; i < 600; ++i) {
        waveform.append(i);
    }
    show({message("$voice", {{"msgtype", "m.audio"},
                             {"body", "Voice message.ogg"},
                             {"url", "mxc://example.org/voice"},
                             {"info", QJsonObject{{"duration", 65900}, {"mimetype", "audio/ogg"}}},
                             {"org.matrix.msc1767.audio", QJsonObject{{"waveform", waveform}}},
                             {"org.matrix.msc3245.voice", QJsonObject()}}),
          message("$video",
                  {{"msgtype", "m.video"},
                   {"body", "clip.mp4"},
                   {"url", "mxc://example.org/clip"},
                   {"info", QJsonObject{{"w", 1920}, {"h", 1080}, {"duration", 3723000}}}}),
          message("$file", {{"msgtype", "m.file"},
                            {"body", "report"},
                            {"filename", "report.final.PDF"},
                            {"url", "mxc://example.org/report"},
                            {"info", QJsonObject{{"size", 1500000}}}}),
          message("$unsent",
                  {{"msgtype", "m.file"}, {"body", "notes"}, {"url", "mxc://example.org/notes"}},
                  EventStatus::sending)});

    const MessageItem voice = item("$voice");
    EXPECT_EQ(voice.tile, MessageTile::Audio);
    EXPECT_TRUE(voice.audioTile.voice);
    EXPECT_EQ(voice.audioTile.durationText, "01:05");
    EXPECT_EQ(voice.audioTile.waveform.size(), 40);
    EXPECT_EQ(voice.audioTile.waveform.last(), 599);
    EXPECT_TRUE(voice.badgeBelow);

    const MessageItem video = item("$video");
    EXPECT_EQ(video.tile, MessageTile::Video);
    EXPECT_EQ(video.videoTile.width, 300);
    EXPECT_EQ(video.videoTile.height, 168.75);
    EXPECT_EQ(video.videoTile.durationText, "1:02:03");
    EXPECT_EQ(video.videoTile.poster, ""); // no thumbnail: the placeholder
    EXPECT_EQ(video.videoTile.blurhash, "L5H2EC=PM+yV0g-mq.wG9c010J}I");
    EXPECT_FALSE(video.badgeBelow);

    const MessageItem file = item("$file");
    EXPECT_EQ(file.tile, MessageTile::File);
    EXPECT_EQ(file.fileTile.name, "report.final.PDF");
    EXPECT_EQ(file.fileTile.details, "1.5 MB | PDF");
    EXPECT_FALSE(file.fileTile.unsent);
    EXPECT_TRUE(file.badgeBelow);

    const MessageItem unsent = item("$unsent");
    EXPECT_EQ(unsent.fileTile.details, "?MB | UNKNOWN");
    EXPECT_TRUE(unsent.fileTile.unsent);

    // Saving an unsent file does nothing; a sent one asks the page where to save it.
    QStringList saves;
    QObject::connect(&display, &MessageDisplay::saveRequested,
                     [&](const QString &eventId) { saves.append(eventId); });
    display.requestSave("$unsent");
    display.requestSave("$file");
    EXPECT_EQ(saves, QStringList{"$file"});
}

// A tap on a picture or video opens the media viewer; a video this computer cannot play is
// saved instead; nothing opens for a message without a file or one still being sent.
TEST_F(MediaMessageTilesTest, ATapOpensTheMediaViewerOrSavesAVideoThatCannotPlay) {
    show(
        {message("$picture",
                 {{"msgtype", "m.image"}, {"body", "p.png"}, {"url", "mxc://example.org/p"}}),
         message("$video",
                 {{"msgtype", "m.video"}, {"body", "clip.mp4"}, {"url", "mxc://example.org/clip"}}),
         message("$nofile", {{"msgtype", "m.image"}, {"body", "lost.png"}}),
         message("$sending",
                 {{"msgtype", "m.image"}, {"body", "s.png"}, {"url", "mxc://example.org/s"}},
                 EventStatus::sending)});
    QStringList viewed;
    QStringList saved;
    QObject::connect(&display, &MessageDisplay::mediaViewRequested,
                     [&](const QString &id) { viewed.append(id); });
    QObject::connect(&display, &MessageDisplay::saveRequested,
                     [&](const QString &id) { saved.append(id); });
    struct Case {
        bool playback;
        QStringList viewed;
        QStringList saved;
    };
    const Case cases[] = {{true, {"$picture", "$video"}, {}}, {false, {"$picture"}, {"$video"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.playback);
        viewed.clear();
        saved.clear();
        MediaPlayer::setVideoPlaybackAvailable(c.playback);
        for (const char *id : {"$picture", "$video", "$nofile", "$sending"}) {
            display.openMedia(QString::fromLatin1(id));
        }
        EXPECT_EQ(viewed, c.viewed);
        EXPECT_EQ(saved, c.saved);
    }
    MediaPlayer::setVideoPlaybackAvailable(false);
}

TEST_F(MediaMessageTilesTest, ARingingCallTurnsAtTheRingsEndWithoutASync) {
    const Event ring = event("$ring", QStringLiteral("org.matrix.msc4075.rtc.notification"), alice,
                             {{"notification_type", "ring"},
                              {"sender_ts", clock->now().toMSecsSinceEpoch()},
                              {"lifetime", 30000},
                              {"m.call.intent", "audio"},
                              {"com.zavivari.call.session_id", sessionId}});
    joinCall(alice);
    show({ring});
    const MessageItem ringing = item("$ring");
    ASSERT_EQ(ringing.tile, MessageTile::Call);
    EXPECT_EQ(ringing.callTile.title, "Outgoing call");
    EXPECT_EQ(ringing.callTile.status, "Calling…");
    EXPECT_TRUE(ringing.callTile.ongoing);
    EXPECT_FALSE(ringing.badgeBelow);

    int changes = 0;
    QObject::connect(&display, &MessageDisplay::changed, [&] { ++changes; });
    clock->advance(29s);
    EXPECT_EQ(changes, 0);
    clock->advance(2s);
    EXPECT_EQ(changes, 1);
    const MessageItem ended = item("$ring");
    EXPECT_FALSE(ended.callTile.ongoing);
    EXPECT_NE(ended.callTile.status, "Calling…");
    EXPECT_TRUE(ended.callTile.outgoing);
}

TEST_F(MediaMessageTilesTest, AnAnsweredCallShowsItsLength) {
    const Event ring = event("$ring", QStringLiteral("org.matrix.msc4075.rtc.notification"), bob,
                             {{"notification_type", "ring"},
                              {"sender_ts", clock->now().toMSecsSinceEpoch()},
                              {"lifetime", 30000},
                              {"m.call.intent", "video"},
                              {"com.zavivari.call.session_id", sessionId}});
    const Event summary =
        event("$summary", QStringLiteral("com.zavivari.call.summary"), bob,
              {{"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$ring"}}},
               {"answered", true},
               {"duration_ms", 59000},
               {"com.zavivari.call.session_id", sessionId}});
    show({summary, ring});
    const MessageItem call = item("$ring");
    EXPECT_EQ(call.callTile.title, "Incoming video call");
    EXPECT_EQ(call.callTile.status, "59 sec");
    EXPECT_EQ(call.callTile.icon, "videocam");
    EXPECT_FALSE(call.callTile.unanswered);
}

} // namespace
} // namespace zv
