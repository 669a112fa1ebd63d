/*
 * Checks when a shown dialog rings and what becomes of its player, with a player double that makes
 * no sound. The environment given to the scope holds yes-or-no callbacks and a factory, and every
 * player the factory makes is also recorded as a QPointer, so a test can drive it and see when it
 * is destroyed. Playback and clean-up go through the event loop, so the tests show or hide the
 * dialog and then pump events until the player reaches the expected state.
 */
#include "app/ringtone_scope.h"
#include "support/coro.h"

#include <QDir>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using zv::testing::processEventsUntil;

class RingPlayer : public MediaPlayer {
public:
    // The duration is set before opened goes out, so a listener on that signal already finds it.
    void open(const QString &path) override {
        openedPath = path;
        setDuration(2640);
        emit opened();
    }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    // Plays the part of the track reaching its end. Playing is false before completed goes out, so
    // a player found playing afterwards has been started again by the scope.
    void finish() {
        setPlaying(false);
        emit completed();
    }
    QString openedPath;
};

struct RingCase {
    const char *name;
    bool developer;
    bool ringtoneSetting;
    bool rings;
};

class RingtoneScopeTest : public ::testing::TestWithParam<RingCase> {
protected:
    // The flags are copied into the callbacks, but the factory captures the fixture, so a scope
    // must not outlive it.
    RingtoneScope::Environment environment(bool developer, bool setting) {
        RingtoneScope::Environment environment;
        environment.ringsAlways = [developer] { return developer; };
        environment.ringtoneOn = [setting] { return setting; };
        environment.sound = {dir.filePath(QStringLiteral("sounds")), [this]() -> MediaPlayer * {
                                 auto *player = new RingPlayer;
                                 players.append(player);
                                 return player;
                             }};
        return environment;
    }

    QTemporaryDir dir;
    QList<QPointer<RingPlayer>> players;
};

TEST_P(RingtoneScopeTest, AShownDialogRingsForADeveloperOrWithTheRingtoneOn) {
    const RingCase c = GetParam();
    RingtoneScope scope(environment(c.developer, c.ringtoneSetting));
    EXPECT_FALSE(scope.playing());
    scope.setShown(true);
    EXPECT_EQ(scope.playing(), c.rings);
    if (!c.rings) {
        // Nothing is opened for a dialog that stays quiet.
        QCoreApplication::processEvents();
        EXPECT_TRUE(players.isEmpty());
        EXPECT_EQ(scope.player(), nullptr);
        return;
    }
    // The size is tested first, so players[0] is not read from an empty list.
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1 && players[0]->playing(); }));
    EXPECT_EQ(players[0]->openedPath,
              QDir(dir.filePath(QStringLiteral("sounds"))).filePath("call_ring.mp3"));
    // The ring goes round again at its end.
    players[0]->finish();
    EXPECT_TRUE(players[0]->playing());
    // The dialog goes away: its player goes too.
    scope.setShown(false);
    EXPECT_FALSE(scope.playing());
    ASSERT_TRUE(processEventsUntil([&] { return players[0].isNull(); }));
}

// The third argument turns each row's name into the test's suffix, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Roles, RingtoneScopeTest,
                         ::testing::Values(RingCase{"Developer", true, false, true},
                                           RingCase{"RingtoneOn", false, true, true},
                                           RingCase{"Quiet", false, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RingtoneScope, ADialogShownAgainRingsWithAFreshPlayerAndTheScopeStopsItWhenItGoes) {
    QTemporaryDir dir;
    QList<QPointer<RingPlayer>> players;
    RingtoneScope::Environment environment;
    environment.ringtoneOn = [] { return true; };
    environment.sound = {dir.filePath(QStringLiteral("sounds")), [&players]() -> MediaPlayer * {
                             auto *player = new RingPlayer;
                             players.append(player);
                             return player;
                         }};
    {
        RingtoneScope scope(environment);
        scope.setShown(true);
        ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1; }));
        // Hidden and shown again with no events processed in between, so the second showing may
        // begin while the first player still exists.
        scope.setShown(false);
        scope.setShown(true);
        ASSERT_TRUE(
            processEventsUntil([&] { return players.size() == 2 && players[1]->playing(); }));
        // The old player may be waiting for its deletion; being silent is enough.
        EXPECT_TRUE(players[0].isNull() || !players[0]->playing());
    }
    // The scope ended with the block above, and its player goes through the event loop, so the
    // list must outlive the scope.
    ASSERT_TRUE(processEventsUntil([&] { return players[1].isNull(); }));
}

} // namespace
} // namespace zv
