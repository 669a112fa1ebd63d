/*
 * Drives AppLockState through its public calls with an in-memory credential store and a fake
 * clock, so the idle waits and the wrong-PIN waits pass without real time. makeLock builds a lock
 * from a given start state, and unlockedWithPin sets a PIN on top of that. The tests then advance
 * the clock, send key events to a plain QObject or read the stored entries. Store and clock belong
 * to the fixture, so a second lock made in the same test meets the entries the first one left.
 */
#include "app/app_lock_state.h"
#include "app/app_lock_suspended.h"
#include "client/in_memory_credential_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

class AppLockStateTest : public ::testing::Test {
protected:
    // The lock gets a plain pointer to the fixture's store, so it must be gone before the fixture
    // is. A lock held in a local of the test body meets that.
    std::unique_ptr<AppLockState> makeLock(AppLockStartState start) {
        AppLockState::Environment environment;
        environment.credentials = &credentials;
        environment.clock = clock;
        environment.desktop = true;
        environment.anyClientSignedIn = [] { return true; };
        return std::make_unique<AppLockState>(std::move(environment), std::move(start));
    }
    std::unique_ptr<AppLockState> unlockedWithPin(const QString &pin) {
        auto lock = makeLock({});
        await(lock->setPin(pin));
        return lock;
    }
    // The suspended value is not part of the fixture, so a true left by the "during a call" row
    // would reach the next test.
    void TearDown() override { appLockSuspended().setValue(false); }

    InMemoryCredentialStore credentials;
    // Held as a replaceable pointer: a test may put in a clock of its own, as long as it does so
    // before makeLock copies it into the environment.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    QObject keyTarget;
};

TEST_F(AppLockStateTest, OnlyAPinOfFourDigitsOrMoreLocks) {
    struct Case {
        QString pin;
        bool enabled;
    };
    // "12a4" has the length but not the digits, "123" the digits but not the length; 1234 is the
    // shortest PIN that passes.
    const Case cases[] = {{"123", false}, {"12a4", false}, {"1234", true}, {"123456", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.pin));
        // An entry kept from before hashing.
        EXPECT_EQ(makeLock({false, c.pin, false})->isLockEnabled(), c.enabled);
        // The same PIN by the other way in: a start state with an unusable PIN merely leaves the
        // lock off, while setPin has to throw.
        auto lock = makeLock({});
        if (c.enabled) {
            await(lock->setPin(c.pin));
            EXPECT_TRUE(lock->isLockEnabled());
        } else {
            EXPECT_THROW(await(lock->setPin(c.pin)), InvalidPinException);
            EXPECT_FALSE(lock->isLockEnabled());
        }
    }
}

TEST_F(AppLockStateTest, ThePinIsKeptHashedAndChecked) {
    auto lock = unlockedWithPin(QStringLiteral("1234"));
    const QString stored = credentials.entries().value(app_lock_keys::pin);
    EXPECT_FALSE(stored.contains(QStringLiteral("1234")));
    EXPECT_TRUE(StoredPin::fromText(stored).has_value());
    EXPECT_EQ(lock->pinLength(), 4);

    lock->lockNow();
    // A failed tryUnlock brings no wait by itself, so the right PIN is taken straight after it;
    // the wait comes from recordWrongPin.
    EXPECT_FALSE(await(lock->tryUnlock(QStringLiteral("4321"))));
    EXPECT_TRUE(lock->locked());
    EXPECT_TRUE(await(lock->tryUnlock(QStringLiteral("1234"))));
    EXPECT_FALSE(lock->locked());
}

TEST_F(AppLockStateTest, AnOlderPinEntryMovesToTheNewKeyHashed) {
    struct Case {
        const char *name;
        QString key;
        bool readFailedAtStart;
    };
    const Case cases[] = {
        {"older key, read again after a failed start", "chat.dolbex.app_lock", true},
        {"current key, plain, read at start", "chat.zavivari.app_lock", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        credentials.setEntry(c.key, QStringLiteral("2468"));
        AppLockStartState start;
        // In the first row the start state carries no PIN, just the news that reading it failed;
        // the entry itself waits in the store under the older key.
        start.pinReadFailed = c.readFailedAtStart;
        if (!c.readFailedAtStart) {
            start.pin = QStringLiteral("2468");
        }
        auto lock = makeLock(start);
        // Locked before start() has run: a failed read must keep the app closed even though no PIN
        // is known yet.
        EXPECT_TRUE(lock->locked());
        await(lock->start());

        EXPECT_FALSE(credentials.entries().contains(QStringLiteral("chat.dolbex.app_lock")));
        const auto stored = StoredPin::fromText(credentials.entries().value(app_lock_keys::pin));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->matches(QStringLiteral("2468")));
        EXPECT_TRUE(lock->locked());
        EXPECT_TRUE(await(lock->tryUnlock(QStringLiteral("2468"))));
    }
}

TEST_F(AppLockStateTest, IdleLocksAfterFiveMinutesAndActivityRestartsTheWait) {
    struct Case {
        const char *name;
        bool keyAt299;
        bool duringCall;
        std::chrono::seconds idle;
        bool locked;
    };
    // The wait is 300 s from the last activity. With a key at 299 s, 300 s of total time is 1 s of
    // idling, and the lock is due at 299 + 300 = 599 s.
    const Case cases[] = {
        {"idle", false, false, 300s, true},
        {"key press at 299 s", true, false, 300s, false},
        {"key press at 299 s, then idle", true, false, 599s, true},
        {"during a call", false, true, 900s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appLockSuspended().setValue(c.duringCall);
        auto lock = unlockedWithPin(QStringLiteral("1234"));
        clock->advance(299s);
        if (c.keyAt299) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(&keyTarget, &press);
        }
        clock->advance(c.idle - 299s);
        EXPECT_EQ(lock->locked(), c.locked);
        if (c.duringCall) {
            // Hiding the app during a call must not lock it either.
            lock->onLifecycleChanged(Qt::ApplicationHidden);
            EXPECT_FALSE(lock->locked());
            // The wait starts again when the call ends.
            lock->onLifecycleChanged(Qt::ApplicationActive);
            appLockSuspended().setValue(false);
            // The 900 s spent in the call count for nothing: a full 300 s from its end is needed.
            clock->advance(300s);
            EXPECT_TRUE(lock->locked());
        }
    }
}

// Counts the timers asked for.
class CountingClock final : public testing::FakeClock {
public:
    std::shared_ptr<void> callAfter(std::chrono::milliseconds duration,
                                    std::function<void()> callback) override {
        ++made;
        return FakeClock::callAfter(duration, std::move(callback));
    }
    int made = 0;
};

TEST_F(AppLockStateTest, InputMakesNoTimerOfItsOwnAndTheIdleTimeCountsFromTheLastEvent) {
    // Put in place before the lock is made. The typed pointer stays at hand because the fixture's
    // clock does not offer the count.
    auto counting = std::make_shared<CountingClock>();
    clock = counting;
    auto lock = unlockedWithPin(QStringLiteral("1234"));
    // Read after the PIN is set, so that timers made on the way there are left out.
    const int before = counting->made;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // 1000 events 100 ms apart take 100 s, well inside the first wait of 300 s.
    for (int i = 0; i < 1000; ++i) {
        clock->advance(100ms);
        QCoreApplication::sendEvent(&keyTarget, &press);
    }
    EXPECT_EQ(counting->made, before) << "a thousand events within the first wait";
    EXPECT_EQ(counting->pendingTimers(), 1);
    // The last event came at 100 s: locked 300 s after it, not before.
    clock->advance(299s);
    EXPECT_FALSE(lock->locked());
    // That makes 100 + 299 + 1 = 400 s. The first wait runs out at 300 s, when the last event is
    // 200 s old, and must not lock then.
    clock->advance(1s);
    EXPECT_TRUE(lock->locked());
    EXPECT_EQ(counting->pendingTimers(), 0);
}

TEST_F(AppLockStateTest, WrongPinsBlockFromTheCredentialStore) {
    auto lock = unlockedWithPin(QStringLiteral("1234"));
    lock->lockNow();
    EXPECT_EQ(await(lock->recordWrongPin()), 5s);
    EXPECT_EQ(await(lock->recordWrongPin()), 10s);
    EXPECT_EQ(credentials.entries().value(app_lock_keys::failures), QStringLiteral("2"));
    // Blocked: even the right PIN is refused until the time is up.
    EXPECT_GT(await(lock->wrongPinBlockedFor()).count(), 0);
    EXPECT_FALSE(await(lock->tryUnlock(QStringLiteral("1234"))));
    // Past the 10 s that the second wrong PIN brought.
    clock->advance(11s);
    EXPECT_TRUE(await(lock->tryUnlock(QStringLiteral("1234"))));
    // The entries are checked after a turn of the event loop, not straight after tryUnlock
    // returns.
    QCoreApplication::processEvents();
    EXPECT_FALSE(credentials.entries().contains(app_lock_keys::failures));
    EXPECT_FALSE(credentials.entries().contains(app_lock_keys::blockedUntil));
    // The wait doubles from 5 s: the tenth gives 5 * 2^9 = 2560 s, the eleventh would give 5120 s
    // and is held at an hour.
    EXPECT_EQ(AppLockState::wrongPinDelay(11), 3600s);
    EXPECT_EQ(AppLockState::wrongPinDelay(10), 2560s);
}

} // namespace
} // namespace zv
