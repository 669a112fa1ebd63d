/*
 * Runs AudioPlayback with a scripted player, an in-memory download and a temporary folder, and
 * checks what AudioMessageTile draws from it. A tap goes to toggle(), which calls the fetch
 * callback, puts the bytes in a file below "tmp" and opens that file in a player from the factory.
 * Rig holds these parts together, and a fresh one is built for each test or case. Tests that look
 * at a download in progress close the gate before toggle() and open it afterwards; the others find
 * it open. Playback may go on after toggle() returns, so the tests process events until the state
 * they need appears.
 */
#include "../support/coro.h"
#include "../support/gate.h"
#include "../support/language_scope.h"
#include "api/async.h"
#include "app/exception_to_user_text.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "media/mpv_player.h"
#include "message_view/audio_playback.h"
#include "message_view/message_display.h"
#include "services/settings_store.h"
#include "support/encoded_media.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// A player that opens at once with a length of 10 s and plays when told.
class ScriptedPlayer : public MediaPlayer {
public:
    explicit ScriptedPlayer(bool openable = true)
        : openable_(openable) {}
    // Reports its result inside the call, so the signals reach only handlers connected before
    // open(). The path is kept even when the file is refused.
    void open(const QString &path) override {
        openedPath = path;
        if (!openable_) {
            emit failed(QStringLiteral("unrecognized file format"), true);
            return;
        }
        // The length is set before opened() goes out, so a handler of opened() can already read
        // the 10 s.
        setDuration(10000);
        emit opened();
    }
    // No clock runs behind this: the position stays where it is until a test calls seek() or
    // finish(), which keeps times such as "00:00 / 00:10" exact.
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    // Ends the message as if it had played through: position 10000, stopped, then completed(). The
    // signal comes last because its handler makes the playback let go of this player.
    void finish() {
        setPosition(duration());
        setPlaying(false);
        emit completed();
    }
    QString openedPath;

private:
    // Fixed at construction from Rig::openable; changing the rig's flag later leaves existing
    // players as they are.
    bool openable_;
};

Event voiceEvent(const QString &eventId, const QString &fileName = QStringLiteral("voice.ogg"),
                 qint64 size = 200) {
    return Event(QJsonObject{{"msgtype", "m.audio"},
                             {"body", fileName},
                             {"filename", fileName},
                             {"url", QString("mxc://example.org/" + eventId.mid(1))},
                             {"info", QJsonObject{{"mimetype", "audio/ogg"}, {"size", size}}},
                             {"org.matrix.msc3245.voice", QJsonObject{}}},
                 QStringLiteral("m.room.message"), eventId, QStringLiteral("@a:example.org"),
                 QDateTime::currentDateTimeUtc(), nullptr);
}

// Members are destroyed in reverse order, so playback goes first, while the gate, the store and
// the folder its callbacks and pointer refer to still exist. Keep playback last. The callbacks
// capture this, so a Rig has to stay where it was built.
struct Rig {
    QTemporaryDir folder;
    // One entry for each scripted player, in the order made. An entry stays in the list and turns
    // null when its player is deleted, so size() counts the players ever made and isNull() tells
    // whether one was freed. Players from appPlayers are not listed.
    QList<QPointer<ScriptedPlayer>> players;
    // Read when the factory runs, so a test sets it before the tap.
    bool openable = true;
    // The download fails with this text, when set.
    QString fetchError;
    // Bytes reported received before the download waits at the gate, when set.
    std::optional<qint64> earlyProgress;
    // Calls of the fetch callback, so a test can tell a reused file from a second download.
    int fetches = 0;
    // The file downloaded, and the app's players in place of scripted ones, when set.
    QByteArray file = QByteArray(200, 'a');
    AudioPlayback::PlayerFactory appPlayers;
    testing::Gate gate;
    // Passed to the playback as a plain pointer; the rig keeps the ownership.
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<AudioPlayback> playback;

    Rig() {
        // Downloads pass straight through unless a test sets gate.opened to false before the tap.
        gate.open();
        store = testing::await(SettingsStore::open(folder.filePath("settings.json")));
        playback = std::make_unique<AudioPlayback>(
            [this]() -> MediaPlayer * {
                if (appPlayers) {
                    return appPlayers();
                }
                // Made without a parent and handed to the playback, which frees it; the rig only
                // watches it through a QPointer.
                auto *player = new ScriptedPlayer(openable);
                players.append(player);
                return player;
            },
            [this](Event, std::function<void(qint64)> onProgress) -> QCoro::Task<QByteArray> {
                // Counted before the gate, so a test sees the fetch while the download is still
                // held.
                ++fetches;
                if (earlyProgress) {
                    onProgress(*earlyProgress);
                }
                // The failure is thrown only after the gate, so a test could also hold a download
                // that is going to fail. Progress reported before this point is what the tile can
                // show while the gate is closed.
                co_await gate.wait();
                if (!fetchError.isEmpty()) {
                    throw UserTextException(fetchError);
                }
                // Half of the default 200 bytes. The download ends with co_return, not by reaching
                // a certain count.
                onProgress(100);
                co_return file;
            },
            folder.filePath("tmp"));
        QDir(folder.path()).mkpath("tmp");
        playback->setSettingsStore(store.get());
    }
    // What the playback left in the temporary folder: its files, each in a "voice_message_"
    // folder of its own; a folder left empty counts too.
    QStringList tempFiles() const {
        const QDir tmp(folder.filePath("tmp"));
        // Files lying directly in "tmp" are counted too, so one written outside a folder of its
        // own shows up in the result.
        QStringList files = tmp.entryList(QDir::Files);
        for (const QString &sub : tmp.entryList({QStringLiteral("voice_message_*")},
                                                QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QStringList inside = QDir(tmp.filePath(sub)).entryList(QDir::Files);
            // An empty folder is listed by its name with a slash, so isEmpty() on the result also
            // proves that the folders were removed. A folder with one file adds one entry, the
            // file.
            files += inside.isEmpty() ? QStringList{sub + QLatin1Char('/')} : inside;
        }
        return files;
    }
};

TEST(AudioPlaybackTest, ATapPlaysPausesAndResumes) {
    Rig s;
    s.gate.opened = false;
    // Run detached because this same function opens the gate further down; the checks in between
    // see the download in progress.
    runDetached(s.playback->toggle(voiceEvent("$a"), "Anna"));
    EXPECT_TRUE(s.playback->downloading());
    EXPECT_EQ(s.playback->playingEventId(), "$a");
    // A tap while downloading does nothing.
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    // Still one: the second tap neither started another fetch nor cancelled the first, which goes
    // on to play below.
    EXPECT_EQ(s.fetches, 1);
    s.gate.open();
    ASSERT_TRUE(processEventsUntil(
        [&] { return s.playback->player() && s.playback->player()->playing(); }));
    EXPECT_FALSE(s.playback->downloading());

    // With the message loaded, the same event ID switches its player between pause and play. The
    // count of fetches at the end shows that the file was not downloaded again.
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    EXPECT_FALSE(s.playback->player()->playing());
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    EXPECT_TRUE(s.playback->player()->playing());
    EXPECT_EQ(s.fetches, 1);
}

TEST(AudioPlaybackTest, ASecondMessageFreesTheFirst) {
    Rig s;
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(
        processEventsUntil([&] { return s.players.size() == 1 && s.players[0]->playing(); }));
    // Copied now, because the first player is deleted once the second message takes over.
    const QString firstFile = s.players[0]->openedPath;
    testing::await(s.playback->toggle(voiceEvent("$b"), "Ben"));
    ASSERT_TRUE(
        processEventsUntil([&] { return s.players.size() == 2 && s.players[1]->playing(); }));
    EXPECT_EQ(s.playback->playingEventId(), "$b");
    // The player may be deleted from the event loop rather than inside toggle(), hence the wait.
    // By then its file has to be gone as well, leaving only the one for "$b".
    EXPECT_TRUE(processEventsUntil([&] { return s.players[0].isNull(); }));
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_EQ(s.tempFiles().size(), 1);
}

TEST(AudioPlaybackTest, PlayingToTheEndUnloadsTheMessage) {
    Rig s;
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(
        processEventsUntil([&] { return !s.players.isEmpty() && s.players[0]->playing(); }));
    // No events are processed between finish() and the checks, so the playback has to unload the
    // message and delete its file inside the handler of completed().
    s.players[0]->finish();
    EXPECT_EQ(s.playback->playingEventId(), "");
    EXPECT_EQ(s.playback->player(), nullptr);
    EXPECT_TRUE(s.tempFiles().isEmpty());
}

TEST(AudioPlaybackTest, SpeedsCycleAndAreStored) {
    Rig s;
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(processEventsUntil([&] { return s.playback->player() != nullptr; }));
    QList<double> stored;
    // Five steps go once round: 1.25, 1.5, 2, 0.5 and back to 1. The stored value is read right
    // after each step, so cycleSpeed() must have set it in the store before it returns.
    for (int i = 0; i < 5; ++i) {
        s.playback->cycleSpeed();
        stored.append(*s.store->getDouble(voicePlaybackSpeedKey));
        EXPECT_EQ(s.playback->player()->speed(), stored.last());
    }
    // A sixth step leaves 1.25 instead of the usual 1, so the speed of the next player shows that
    // the stored value was used.
    s.playback->cycleSpeed();
    EXPECT_EQ(stored, (QList<double>{1.25, 1.5, 2, 0.5, 1}));
    EXPECT_EQ(*s.store->getDouble(voicePlaybackSpeedKey), 1.25);
    // The next message starts at the stored speed.
    testing::await(s.playback->toggle(voiceEvent("$b"), "Ben"));
    ASSERT_TRUE(
        processEventsUntil([&] { return s.players.size() == 2 && s.players[1]->playing(); }));
    EXPECT_EQ(s.players[1]->speed(), 1.25);
}

TEST(AudioPlaybackTest, AnUnplayableFileSaysSo) {
    const testing::LanguageScope english(Language::english);
    Rig s;
    // Set before the tap, as the factory copies it into the player. The download itself succeeds
    // here; it is open() that refuses the file.
    s.openable = false;
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(processEventsUntil([&] { return !s.playback->errorText().isEmpty(); }));
    EXPECT_EQ(s.playback->errorText(), "This audio cannot be played on this computer.");
    EXPECT_EQ(s.playback->player(), nullptr);
    EXPECT_EQ(s.playback->playingEventId(), "");
    // Checked without a further wait: once the error text is there, the file and its folder must
    // already be deleted.
    EXPECT_TRUE(s.tempFiles().isEmpty());
}

// On a computer whose sound device does not open, libmpv opens the message and then ends it:
// the user is told that it cannot be played here, and the message goes back to its idle face.
TEST(AudioPlaybackTest, AMessageWithNowhereToSoundSaysItCannotBePlayed) {
    // The expected text is English, so the language is held for the whole test.
    const testing::LanguageScope english(Language::english);
    Rig s;
    const QString tone = s.folder.filePath("tone.wav");
    if (!testing::writeToneAudio(tone, 2)) {
        GTEST_SKIP() << "this libmpv cannot encode audio";
    }
    QFile written(tone);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Real audio replaces the 200 filler bytes, since libmpv has to recognise the file before it
    // can fail on the sound device.
    s.file = written.readAll();
    // A real MpvPlayer is pointed at a made-up device name, so the sound output fails to open even
    // on a computer that has one.
    s.appPlayers = [] {
        return new MpvPlayer(MpvPlayerOutputs{QStringLiteral("alsa"), QStringLiteral("null"),
                                              QStringLiteral("alsa/zv-no-such-device")});
    };
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    // This wait has a limit of its own, because a real player is at work here instead of one that
    // answers at once.
    ASSERT_TRUE(processEventsUntil([&] { return !s.playback->errorText().isEmpty(); }, 60000));
    EXPECT_EQ(s.playback->errorText(), "This audio cannot be played on this computer.");
    EXPECT_EQ(s.playback->player(), nullptr);
    EXPECT_EQ(s.playback->playingEventId(), "");
    EXPECT_TRUE(s.tempFiles().isEmpty());
}

// A download that fails says why in the message bar, in the app's words for the error; without
// the app's describer it says that something went wrong.
TEST(AudioPlaybackTest, AFailedDownloadSaysWhy) {
    const testing::LanguageScope english(Language::english);
    struct Case {
        const char *name;
        bool describer;
        QString shown;
    };
    // qtTrId() is evaluated while this list is built, so the English scope above must already be
    // in force.
    for (const Case &c : {Case{"described", true, QStringLiteral("The file is gone.")},
                          Case{"not described", false, qtTrId("somethingWentWrong")}}) {
        SCOPED_TRACE(c.name);
        Rig s;
        s.fetchError = QStringLiteral("The file is gone.");
        // The describer gets the exception itself and turns it into text. Without it, the fetch
        // error's own words must not appear, only the general message.
        if (c.describer) {
            s.playback->setErrorDescriber(
                [](std::exception_ptr error) { return exceptionToUserText(error); });
        }
        testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
        ASSERT_TRUE(processEventsUntil([&] { return !s.playback->errorText().isEmpty(); }));
        EXPECT_EQ(s.playback->errorText(), c.shown);
        EXPECT_EQ(s.playback->playingEventId(), "");
        // The fetch fails before there is a file to open, so the factory is never asked for a
        // player.
        EXPECT_TRUE(s.players.isEmpty());
        EXPECT_TRUE(s.tempFiles().isEmpty());
    }
}

// While the message downloads, its button draws the share received as the arc of its circle;
// without a share yet the arc keeps turning.
TEST(AudioTileViewTest, TheButtonShowsTheShareDownloaded) {
    Rig s;
    s.gate.opened = false;
    // 50 of the event's 200 bytes, the 0.25 expected below. It is reported before the closed gate,
    // so the share stays put while the tile is examined.
    s.earlyProgress = 50;
    MessageDisplay display;
    display.setAudioPlayback(s.playback.get());
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The tile finds its state by event ID, so this "$a" must match the event that is tapped
    // below.
    component.setData("import QtQuick\nimport ZaviVari\nAudioMessageTile { eventId: \"$a\" }\n",
                      QUrl(QStringLiteral("qrc:/audio_tile_progress_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The display is passed at creation, so the tile's bindings find it when they are first
    // evaluated.
    std::unique_ptr<QObject> tile(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)}}));
    ASSERT_TRUE(tile) << component.errorString().toStdString();
    auto *progress = tile->findChild<QQuickItem *>(QStringLiteral("audio_progress"));
    auto *indicator = tile->findChild<QQuickItem *>(QStringLiteral("progress_box_indicator"));
    ASSERT_TRUE(progress);
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(progress->isVisible());

    runDetached(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(processEventsUntil([&] { return progress->isVisible(); }));
    EXPECT_DOUBLE_EQ(progress->property("progress").toDouble(), 0.25);
    EXPECT_FALSE(indicator->property("spinning").toBool()) << "the share, not a turning arc";

    s.gate.open();
    ASSERT_TRUE(
        processEventsUntil([&] { return s.players.size() == 1 && s.players[0]->playing(); }));
    EXPECT_FALSE(progress->isVisible());
    // Stopped while the tile, the engine and the display still exist; they are destroyed before
    // the rig, which was declared first.
    s.playback->stopPlayback();
}

// The seek slider's thumb is a round dot in the theme's colour for the bubble, one for one's own
// messages and another for others': it lies on the waveform's strip, at its start while the
// message is idle and halfway along it halfway through playback. The corners of its box show
// what lies under it.
TEST(AudioTileViewTest, TheSeekThumbIsARoundDotOnTheStrip) {
    struct Case {
        const char *name;
        bool own;
    };
    for (const Case &c : {Case{"another's message", false}, Case{"one's own message", true}}) {
        SCOPED_TRACE(c.name);
        Rig s;
        MessageDisplay display;
        display.setAudioPlayback(s.playback.get());
        prepareQmlViews();
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(import QtQuick
import ZaviVari
Rectangle {
    id: root
    property MessageDisplay display
    property bool own
    property messageAudioTile audio
    width: 400
    height: 60
    color: "white"
    AudioMessageTile {
        width: 380
        height: implicitHeight
        display: root.display
        eventId: "$a"
        audio: root.audio
        own: root.own
    }
}
)",
                          QUrl(QStringLiteral("qrc:/audio_tile_thumb_test.qml")));
        MessageAudioTile audio;
        audio.durationText = QStringLiteral("00:10");
        // Forty bars that alternate between 900 and 300, so the strip has a waveform for the thumb
        // to lie on.
        for (int i = 0; i < 40; ++i) {
            audio.waveform.append(i % 2 ? 300 : 900);
        }
        const std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{"display", QVariant::fromValue<QObject *>(&display)},
             {"own", c.own},
             {"audio", QVariant::fromValue(audio)}}));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        ASSERT_TRUE(item) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(400, 60);
        // This sets only the visual parent; root keeps the ownership and outlives the window,
        // which is declared after it.
        item->setParentItem(window.contentItem());
        window.show();
        auto *seek = item->findChild<QQuickItem *>(QStringLiteral("audio_seek"));
        ASSERT_TRUE(seek);
        auto *thumb = seek->property("handle").value<QQuickItem *>();
        ASSERT_TRUE(thumb);
        Theme *theme = Theme::of(engine);
        const QColor expected = c.own ? theme->ownBubbleMeta() : theme->accent();
        // Maps an item's box to scene coordinates. Thumb and strip can then be compared, and the
        // same numbers are used as pixel positions in the grabbed picture.
        const auto drawn = [](const QQuickItem *shown) {
            return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        };
        // Allows a difference of up to 8 in each channel: 100 against 108 matches, 100 against 109
        // does not.
        const auto near = [](const QColor &seen, const QColor &colour) {
            return std::abs(seen.red() - colour.red()) <= 8 &&
                   std::abs(seen.green() - colour.green()) <= 8 &&
                   std::abs(seen.blue() - colour.blue()) <= 8;
        };
        // Drawn where the strip is, round: its middle in its colour, its box's corners not.
        const auto expectRoundOnTheStrip = [&](qreal along) {
            // A failed ASSERT leaves only this lambda, so callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to end the test as well.
            ASSERT_TRUE(
                processEventsUntil([&] { return thumb->isVisible() && thumb->width() > 0; }));
            const QRectF strip = drawn(seek);
            const QRectF dot = drawn(thumb);
            EXPECT_EQ(dot.width(), dot.height());
            EXPECT_GE(dot.width(), 8);
            EXPECT_LE(dot.height(), strip.height());
            EXPECT_TRUE(strip.contains(dot))
                << dot.x() << "," << dot.y() << " " << dot.width() << "x" << dot.height();
            EXPECT_NEAR(dot.center().y(), strip.center().y(), 0.5);
            // Half the dot's width is allowed because the dot stays inside the strip at its ends.
            // With a strip from x = 50 and a dot 12 wide, the centre at the start is 56, which is
            // 6 away from 50.
            EXPECT_NEAR(dot.center().x(), strip.left() + along * strip.width(), dot.width() / 2);
            const QImage shot = window.grabWindow();
            const QPoint middle = dot.center().toPoint();
            EXPECT_TRUE(near(shot.pixelColor(middle), expected))
                << shot.pixelColor(middle).name().toStdString();
            // The box's corner pixels, one in from its edges: inside a square with a small
            // radius, outside the round dot.
            const QRect box = dot.toAlignedRect().adjusted(1, 1, -1, -1);
            for (const QPoint corner :
                 {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                EXPECT_FALSE(near(shot.pixelColor(corner), expected))
                    << "corner " << corner.x() << "," << corner.y() << " is "
                    << shot.pixelColor(corner).name().toStdString();
            }
        };
        ASSERT_NO_FATAL_FAILURE(expectRoundOnTheStrip(0));

        testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
        ASSERT_TRUE(
            processEventsUntil([&] { return s.players.size() == 1 && s.players[0]->playing(); }));
        s.players[0]->pause();
        // 5000 of the player's 10000 ms, the 0.5 passed to the check below.
        s.players[0]->seek(5000);
        // The thumb follows the position through the event loop, so wait until it is near the
        // middle before grabbing the window.
        ASSERT_TRUE(processEventsUntil(
            [&] { return std::abs(drawn(thumb).center().x() - drawn(seek).center().x()) < 4; }));
        ASSERT_NO_FATAL_FAILURE(expectRoundOnTheStrip(0.5));
        s.playback->stopPlayback();
    }
}

TEST(AudioPlaybackTest, SendersFileNamesNeverLeaveTheFolder) {
    // Names with parent folders in both slash styles and one with a drive letter. A backslash is
    // an ordinary character in a Linux file name but separates folders on Windows, so it is
    // checked for on its own below.
    for (const QString &name : {QStringLiteral("..\\..\\x.bat"), QStringLiteral("C:\\evil.ogg"),
                                QStringLiteral("../../../evil.ogg")}) {
        SCOPED_TRACE(name.toStdString());
        Rig s;
        testing::await(s.playback->toggle(voiceEvent("$a", name), "Anna"));
        ASSERT_TRUE(processEventsUntil([&] { return !s.players.isEmpty(); }));
        const QFileInfo written(s.players[0]->openedPath);
        // The file must lie exactly two levels down: for "tmp/voice_message_x/f" the first
        // absolutePath() gives "tmp/voice_message_x" and the second gives "tmp".
        EXPECT_EQ(QFileInfo(written.absolutePath()).absolutePath(),
                  QDir(s.folder.filePath("tmp")).absolutePath());
        EXPECT_TRUE(written.dir().dirName().startsWith(QStringLiteral("voice_message_")));
        EXPECT_FALSE(written.fileName().contains(QLatin1Char('\\')));
        EXPECT_FALSE(written.fileName().contains(QStringLiteral("evil")));
        EXPECT_EQ(s.tempFiles().size(), 1);
        // Looks one level above "tmp", where a name starting with "../" could have put a file;
        // only the rig's own settings belong there.
        EXPECT_EQ(QDir(s.folder.path()).entryList(QDir::Files), QStringList{"settings.json"});
    }
}

// A bubble that leaves the screen while its file downloads takes the message with it: nothing
// would show what plays. One that comes back meanwhile plays as asked.
TEST(AudioPlaybackTest, AMessageWhoseBubbleLeftWhileDownloadingDoesNotPlay) {
    struct Case {
        const char *name;
        bool comesBack;
    };
    for (const Case &c : {Case{"gone", false}, Case{"back again", true}}) {
        SCOPED_TRACE(c.name);
        Rig s;
        s.gate.opened = false;
        // The bubble is announced first, so that tileHidden() has a shown tile to take away.
        s.playback->tileShown("$a");
        runDetached(s.playback->toggle(voiceEvent("$a"), "Anna"));
        ASSERT_TRUE(processEventsUntil([&] { return s.fetches == 1; }));
        ASSERT_TRUE(s.playback->downloading());
        // Hidden while the gate is closed, so whether to play is settled only by what is on screen
        // when the download ends.
        s.playback->tileHidden("$a");
        if (c.comesBack) {
            s.playback->tileShown("$a");
        }
        s.gate.open();
        if (c.comesBack) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return !s.players.isEmpty() && s.players[0]->playing(); }));
            s.playback->stopPlayback();
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return !s.playback->downloading(); }));
        // No player was even made: the finished download is dropped before the factory is called,
        // and no file stays behind.
        EXPECT_TRUE(s.players.isEmpty());
        EXPECT_EQ(s.playback->playingEventId(), "");
        EXPECT_FALSE(s.playback->bannerShown());
        EXPECT_TRUE(s.tempFiles().isEmpty());
    }
}

TEST(AudioPlaybackTest, TheBannerKeepsAPlayingMessageOffScreen) {
    Rig s;
    testing::await(s.playback->toggle(voiceEvent("$a"), "Anna"));
    ASSERT_TRUE(
        processEventsUntil([&] { return !s.players.isEmpty() && s.players[0]->playing(); }));
    // Hiding a bubble whose message plays keeps the player and raises the banner; showing it again
    // takes the banner down.
    s.playback->tileHidden("$a");
    EXPECT_TRUE(s.playback->bannerShown());
    // Position 0 and length 10000 ms give "00:00 / 00:10"; the name is the second argument of
    // toggle().
    EXPECT_EQ(s.playback->bannerText(), QStringLiteral("🎙️ 00:00 / 00:10 - Anna"));
    s.playback->tileShown("$a");
    EXPECT_FALSE(s.playback->bannerShown());

    // A paused message that leaves the screen is unloaded.
    s.players[0]->pause();
    // The same call as above, but with the player paused it unloads the message at once instead of
    // raising the banner.
    s.playback->tileHidden("$a");
    EXPECT_FALSE(s.playback->bannerShown());
    EXPECT_EQ(s.playback->player(), nullptr);
}

} // namespace
} // namespace zv
