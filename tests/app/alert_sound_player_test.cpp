#include "api/logger.h"
#include "app/alert_sound_player.h"
#include "company/case_service.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Records what it is asked to open and plays when told.
class RecordingPlayer : public MediaPlayer {
public:
    void open(const QString &path) override {
        openedPath = path;
        setDuration(2640);
        emit opened();
    }
    void play() override {
        ++plays;
        setPlaying(true);
    }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    void fail(const QString &error) { emit failed(error, false); }
    void finish() {
        setPosition(2640);
        setPlaying(false);
        emit completed();
    }
    QString openedPath;
    int plays = 0;
};

class AlertSoundPlayerTest : public ::testing::Test {
protected:
    AlertSoundPlayer::Environment environment() {
        return {dir.filePath(QStringLiteral("sounds")), [this]() -> MediaPlayer * {
                    auto *player = new RecordingPlayer;
                    players.append(player);
                    return player;
                }};
    }

    static QByteArray resource(const QString &name) {
        QFile file(AlertSoundPlayer::resourcePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray fileBytes(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QList<QPointer<RecordingPlayer>> players;
};

TEST_F(AlertSoundPlayerTest, TheCaseRingPlaysTheCopyOfTheRingSoundInALoopUntilStopped) {
    AlertSoundPlayer sounds(environment());
    sounds.play(CaseService::ringSound, true);
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1 && players[0]->playing(); }));
    RecordingPlayer &player = *players[0];
    const QString expected =
        QDir(dir.filePath(QStringLiteral("sounds"))).filePath(QStringLiteral("call_ring.mp3"));
    EXPECT_EQ(player.openedPath, expected);
    const QByteArray bytes = resource(QStringLiteral("call_ring"));
    ASSERT_GT(bytes.size(), 1000) << "the ring is one of the app's resources";
    EXPECT_TRUE(bytes.startsWith("ID3") || bytes.startsWith("\xff\xfb")) << "an MP3 file";
    EXPECT_EQ(fileBytes(expected), bytes);

    // At its end the ring starts again from the beginning.
    player.finish();
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(player.plays, 2);

    sounds.stop();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(sounds.player(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(players[0].isNull()) << "the stopped player is released";
}

TEST_F(AlertSoundPlayerTest, TheAttentionSoundPlaysOnceAndANewerSoundReplacesTheOneAskedBefore) {
    AlertSoundPlayer sounds(environment());
    // Asked twice before the first copy is written: only the newer sound plays.
    sounds.play(CaseService::ringSound, true);
    sounds.play(CaseService::attentionSound, false);
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1 && players[0]->playing(); }));
    EXPECT_TRUE(players[0]->openedPath.endsWith(QStringLiteral("/call_attention.mp3")));
    EXPECT_EQ(fileBytes(players[0]->openedPath), resource(QStringLiteral("call_attention")));
    EXPECT_FALSE(resource(QStringLiteral("call_attention")).isEmpty());

    players[0]->finish();
    EXPECT_EQ(players[0]->plays, 1);
    EXPECT_EQ(sounds.player(), nullptr);
}

// A sound that fails is logged with the player's own words: a ring as "Unable to play
// ringtone", a sound played once as its owner names it.
TEST_F(AlertSoundPlayerTest, AFailedSoundIsLoggedAsItsOwnerNamesIt) {
    QList<LogEvent> warnings;
    Logger::instance().listener = [&](const LogEvent &e) {
        if (e.level == LogLevel::warning) {
            warnings.append(e);
        }
    };
    AlertSoundPlayer::Environment env = environment();
    env.onceWarning = QStringLiteral("Unable to play case alert sound");
    AlertSoundPlayer sounds(env);
    sounds.play(CaseService::attentionSound, false);
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1 && players[0]->playing(); }));
    players[0]->fail(QStringLiteral("no audio device"));
    sounds.play(CaseService::ringSound, true);
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 2 && players[1]->playing(); }));
    players[1]->fail(QStringLiteral("no audio device"));
    Logger::instance().listener = nullptr;

    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].message, QStringLiteral("Unable to play case alert sound"));
    EXPECT_EQ(warnings[0].error, QStringLiteral("no audio device"));
    EXPECT_EQ(warnings[1].message, QStringLiteral("Unable to play ringtone"));
    EXPECT_EQ(sounds.player(), nullptr) << "a failed sound lets its player go";
}

TEST_F(AlertSoundPlayerTest, AStaleCopyIsWrittenAgainAndAnUnknownSoundHasNoCopy) {
    const QString folder = dir.filePath(QStringLiteral("sounds"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("call_ring.mp3"));
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an older build's ring");
    }
    EXPECT_EQ(AlertSoundPlayer::copySound(folder, QStringLiteral("call_ring")), path);
    EXPECT_EQ(fileBytes(path), resource(QStringLiteral("call_ring")));
    EXPECT_EQ(AlertSoundPlayer::copySound(folder, QStringLiteral("no_such_sound")), QString());
    EXPECT_EQ(AlertSoundPlayer::copySound(folder, QStringLiteral("../call_ring")), QString());
    EXPECT_EQ(AlertSoundPlayer::copySound(QString(), QStringLiteral("call_ring")), QString());

    AlertSoundPlayer sounds(environment());
    bool started = false;
    QObject::connect(&sounds, &AlertSoundPlayer::started, [&] { started = true; });
    sounds.play(CaseService::ringSound, true);
    ASSERT_TRUE(processEventsUntil([&] { return started; }));
    EXPECT_EQ(players.size(), 1);
    EXPECT_EQ(players[0]->openedPath, path);
    sounds.stop();
}

} // namespace
} // namespace zv
