#include "api/logger.h"
#include "app/active_call.h"
#include "app/alert_sound_player.h"
#include "app/ring_manager.h"
#include "calls/call_sounds.h"
#include "room/signed_in_room_fixture.h"
#include "services/settings_store.h"

#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Plays what it is told to open, until stopped.
class CallSoundPlayer : public MediaPlayer {
public:
    void open(const QString &path) override {
        openedPath = path;
        setDuration(1000);
        emit opened();
    }
    void play() override {
        if (failsToStart) {
            emit failed(QStringLiteral("no audio device"), false);
            return;
        }
        setPlaying(true);
    }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    QString openedPath;
    bool failsToStart = false;
};

class CallSoundsTest : public ::testing::Test {
protected:
    MediaPlayer::Factory factory() {
        return [this]() -> MediaPlayer * {
            auto *player = new CallSoundPlayer;
            player->failsToStart = failingStarts > 0;
            failingStarts = std::max(0, failingStarts - 1);
            players.append(player);
            return player;
        };
    }

    QList<CallSoundPlayer *> playing() const {
        QList<CallSoundPlayer *> found;
        for (const QPointer<CallSoundPlayer> &player : players) {
            if (player && player->playing()) {
                found.append(player.data());
            }
        }
        return found;
    }

    QTemporaryDir dir;
    QList<QPointer<CallSoundPlayer>> players;
    // How many of the next players fail to start.
    int failingStarts = 0;
};

TEST_F(CallSoundsTest, EverySoundIsAnAppResource) {
    const CallSound sounds[] = {CallSound::join, CallSound::leave,      CallSound::attention,
                                CallSound::wait, CallSound::connecting, CallSound::reconnecting};
    QStringList names;
    for (CallSound sound : sounds) {
        names.append(callSoundName(sound));
    }
    for (CallEndReason reason :
         {CallEndReason::busy, CallEndReason::ended, CallEndReason::failed, CallEndReason::left}) {
        names.append(callEndSoundName(reason));
    }
    for (const QString &name : names) {
        QFile file(AlertSoundPlayer::resourcePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_GT(file.size(), 1000) << name.toStdString();
    }
}

TEST_F(CallSoundsTest, OfTwoQuickSoundsTheSecondPlaysAndTheEndSoundOutlivesTheCall) {
    const QString folder = dir.filePath(QStringLiteral("sounds"));
    AlertSoundPlayer endPlayer(AlertSoundPlayer::Environment{folder, factory()});
    CallSounds sounds(std::make_shared<AlertCallSoundOutput>(folder, endPlayer, factory()));
    sounds.play(CallSound::join);
    sounds.play(CallSound::wait, true);
    ASSERT_TRUE(processEventsUntil([&] { return playing().size() == 1; }));
    EXPECT_TRUE(playing().at(0)->openedPath.endsWith(QStringLiteral("/call_wait.mp3")));

    sounds.playEnd(CallEndReason::busy);
    sounds.playEnd(CallEndReason::ended);
    sounds.close();
    ASSERT_TRUE(processEventsUntil([&] { return playing().size() == 1; }));
    EXPECT_TRUE(playing().at(0)->openedPath.endsWith(QStringLiteral("/call_busy.mp3")))
        << "the first end sound is the one heard, and the call's stop does not cut it";
    endPlayer.stop();
}

TEST_F(CallSoundsTest, ASoundThatFailsToStartIsStartedOnceMoreThenGivenUp) {
    QStringList warnings;
    Logger::instance().listener = [&warnings](const LogEvent &e) {
        if (e.level == LogLevel::warning) {
            warnings.append(e.message);
        }
    };
    const QString folder = dir.filePath(QStringLiteral("sounds"));
    AlertSoundPlayer endPlayer(AlertSoundPlayer::Environment{folder, factory()});
    CallSounds sounds(std::make_shared<AlertCallSoundOutput>(folder, endPlayer, factory()));
    failingStarts = 1;
    sounds.play(CallSound::wait, true);
    ASSERT_TRUE(processEventsUntil([&] { return playing().size() == 1; }));
    EXPECT_TRUE(playing().at(0)->openedPath.endsWith(QStringLiteral("/call_wait.mp3")));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Unable to start audio player. Try again...")});

    failingStarts = 2;
    sounds.play(CallSound::join);
    ASSERT_TRUE(processEventsUntil([&] { return warnings.size() == 3; }));
    EXPECT_EQ(warnings.at(1), QStringLiteral("Unable to start audio player. Try again..."));
    EXPECT_EQ(warnings.at(2), QStringLiteral("Unable to start audio player"));
    EXPECT_TRUE(playing().isEmpty());
    Logger::instance().listener = nullptr;
}

// Bob rings Alice in "Plans"; her rings that end unanswered or declined are written down.
class ActiveCallTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
        settings = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    }

    Event ring(const QString &intent) {
        Event event;
        event.type = QStringLiteral("org.matrix.msc4075.rtc.notification");
        event.eventId = QStringLiteral("$ring-") + intent;
        event.sender = bob;
        event.room = room.get();
        event.roomId = roomId;
        event.originServerTs = QDateTime::fromMSecsSinceEpoch(1'700'000'100'000, Qt::UTC);
        event.content = QJsonObject{{"m.call.intent", intent}, {"notification_type", "ring"}};
        return event;
    }

    std::unique_ptr<SettingsStore> settings;
};

TEST_F(ActiveCallTest, AMissedOrDeclinedRingIsARowAndAnAnsweredOneIsNot) {
    ActiveCall::Environment environment;
    environment.settings = settings.get();
    environment.clock = clock;
    ActiveCall calls(environment);
    CallHistoryStore *history = calls.historyOf(alice);
    ASSERT_TRUE(history);
    calls.writeRingRow(*client, ring("video"), RingEndReason::missed);
    ASSERT_TRUE(processEventsUntil([&] { return history->entries().size() == 1; }));
    const CallHistoryEntry missed = history->entries().at(0);
    EXPECT_EQ(missed.direction, CallDirection::missed);
    EXPECT_TRUE(missed.video);
    EXPECT_EQ(missed.roomId, roomId);
    EXPECT_EQ(missed.startedAt.toMSecsSinceEpoch(), 1'700'000'100'000);
    EXPECT_EQ(missed.duration, 0s);

    Event declined = ring("voice");
    declined.originServerTs = declined.originServerTs.addSecs(60);
    calls.writeRingRow(*client, declined, RingEndReason::declined);
    ASSERT_TRUE(processEventsUntil([&] { return history->entries().size() == 2; }));
    EXPECT_EQ(history->entries().at(0).direction, CallDirection::declined);
    EXPECT_FALSE(history->entries().at(0).video);

    for (RingEndReason reason :
         {RingEndReason::accepted, RingEndReason::answeredElsewhere, RingEndReason::stillActive}) {
        Event other = ring("voice");
        other.originServerTs = other.originServerTs.addSecs(120);
        calls.writeRingRow(*client, other, reason);
    }
    Event later = ring("voice");
    later.originServerTs = later.originServerTs.addSecs(180);
    calls.writeRingRow(*client, later, RingEndReason::missed);
    ASSERT_TRUE(processEventsUntil([&] { return history->entries().size() >= 3; }));
    EXPECT_EQ(history->entries().size(), 3) << "only the missed and declined rings wrote rows";
}

} // namespace
} // namespace zv
