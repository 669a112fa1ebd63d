#include "app/alert_dialog.h"
#include "app/app_lock_state.h"
#include "client/in_memory_credential_store.h"
#include "pages/settings/app_lock_screen_controller.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString rightPin = QStringLiteral("123456");
const QString wrongPin = QStringLiteral("000000");

class AppLockScreenControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        lock = makeLock({});
        await(lock->setPin(rightPin));
        lock->lockNow();
        screen = makeScreen();
    }
    void TearDown() override {
        screen.reset();
        lock.reset();
    }

    std::unique_ptr<AppLockState> makeLock(AppLockStartState start) {
        AppLockState::Environment environment;
        environment.credentials = &credentials;
        environment.clock = clock;
        environment.anyClientSignedIn = [] { return true; };
        environment.signOutAll = [this]() -> QCoro::Task<void> {
            ++signOuts;
            if (failSignOut) {
                throw Exception(QStringLiteral("The server is down"));
            }
            co_return;
        };
        return std::make_unique<AppLockState>(std::move(environment), std::move(start));
    }
    std::unique_ptr<AppLockScreenController> makeScreen() {
        return std::make_unique<AppLockScreenController>(lock.get(), clock);
    }
    QString failures() const { return credentials.entries().value(app_lock_keys::failures); }

    const LanguageScope english{Language::english};
    InMemoryCredentialStore credentials;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int signOuts = 0;
    bool failSignOut = false;
    std::unique_ptr<AppLockState> lock;
    std::unique_ptr<AppLockScreenController> screen;
};

TEST_F(AppLockScreenControllerTest, EveryWrongPinBlocksLongerAndTheFieldRests) {
    struct Case {
        int earlierFailures;
        QString text;
    };
    const QList<Case> cases = {
        {0, QStringLiteral("Wrong PIN. Try again in 5 seconds")},
        {1, QStringLiteral("Wrong PIN. Try again in 10 seconds")},
        {10, QStringLiteral("Wrong PIN. Try again in 3600 seconds")},
    };
    for (const Case &c : cases) {
        credentials.setEntry(app_lock_keys::failures, QString::number(c.earlierFailures));
        await(screen->submitTask(wrongPin));
        EXPECT_EQ(screen->errorText(), c.text);
        EXPECT_TRUE(screen->blocked());
        EXPECT_FALSE(screen->inputEnabled());
        EXPECT_EQ(failures(), QString::number(c.earlierFailures + 1));
        // Typing is not taken meanwhile.
        screen->setPinText(QStringLiteral("12"));
        EXPECT_TRUE(screen->pinText().isEmpty());
        clock->advance(3600s);
        EXPECT_FALSE(screen->blocked());
        EXPECT_TRUE(screen->errorText().isEmpty());
    }
    // The end of the block is kept in milliseconds.
    const qint64 until = credentials.entries().value(app_lock_keys::blockedUntil).toLongLong();
    EXPECT_EQ(until, clock->nowMs());
}

TEST_F(AppLockScreenControllerTest, TheRightPinWaitsForTheBlockThenClearsTheCount) {
    await(screen->submitTask(wrongPin));
    ASSERT_TRUE(screen->blocked());
    await(screen->submitTask(rightPin));
    EXPECT_TRUE(lock->locked());
    clock->advance(5s);
    // Typing the last digit submits.
    screen->setPinText(rightPin);
    ASSERT_TRUE(processEventsUntil([&] { return !lock->locked(); }));
    EXPECT_TRUE(screen->pinText().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] {
        return !credentials.entries().contains(app_lock_keys::failures) &&
               !credentials.entries().contains(app_lock_keys::blockedUntil);
    }));
}

TEST_F(AppLockScreenControllerTest, AnEntryThatIsNoNumberCountsNoFailure) {
    await(screen->submitTask(QStringLiteral("12a4")));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Invalid input!"));
    EXPECT_FALSE(screen->blocked());
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_TRUE(lock->locked());
}

TEST_F(AppLockScreenControllerTest, ARestartDuringABlockShowsTheTimeLeft) {
    await(screen->submitTask(wrongPin));
    clock->advance(2s);
    screen.reset();
    lock = makeLock({false, credentials.entries().value(app_lock_keys::pin), false});
    screen = makeScreen();
    await(screen->startTask());
    EXPECT_EQ(screen->errorText(), QStringLiteral("Wrong PIN. Try again in 3 seconds"));
    EXPECT_TRUE(screen->blocked());
}

TEST_F(AppLockScreenControllerTest, AnOlderBlockInSecondsStillBlocks) {
    credentials.setEntry(app_lock_keys::blockedUntil, QString::number(clock->nowMs() / 1000 + 20));
    await(screen->startTask());
    EXPECT_EQ(screen->errorText(), QStringLiteral("Wrong PIN. Try again in 20 seconds"));
}

TEST_F(AppLockScreenControllerTest, AnUnreadablePinCountsNoFailureAndIsReadAgain) {
    const QString stored = credentials.entries().value(app_lock_keys::pin);
    screen.reset();
    lock = makeLock({true, std::nullopt, false});
    screen = makeScreen();
    ASSERT_TRUE(lock->locked());
    credentials.setReadFailure(InMemoryCredentialStore::Failure::error);
    for (int i = 0; i < 3; ++i) {
        await(screen->submitTask(rightPin));
        EXPECT_FALSE(screen->blocked());
    }
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_EQ(screen->errorText(), QStringLiteral("Oops, something went wrong…"));
    // The store answers again: the same entry unlocks.
    credentials.setReadFailure(InMemoryCredentialStore::Failure::none);
    await(screen->submitTask(rightPin));
    EXPECT_FALSE(lock->locked());
    EXPECT_EQ(credentials.entries().value(app_lock_keys::pin), stored);
}

TEST_F(AppLockScreenControllerTest, ForgotPinSignsEveryAccountOutAndForgetsThePin) {
    await(lock->setUseBiometrics(true));
    screen->forgotPin();
    ASSERT_TRUE(processEventsUntil([&] { return screen->question() != nullptr; }));
    EXPECT_EQ(screen->question()->title(), QStringLiteral("Sign out on this device?"));
    EXPECT_EQ(screen->question()->okLabel(), QStringLiteral("Logout"));
    screen->question()->accept();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->signingOut(); }));
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(lock->locked());
    EXPECT_FALSE(credentials.entries().contains(app_lock_keys::pin));
    EXPECT_EQ(credentials.entries().value(app_lock_keys::useBiometrics), QStringLiteral("false"));
}

TEST_F(AppLockScreenControllerTest, AFailedSignOutKeepsTheAppLocked) {
    failSignOut = true;
    screen->forgotPin();
    ASSERT_TRUE(processEventsUntil([&] { return screen->question() != nullptr; }));
    screen->question()->accept();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->signingOut(); }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Oops, something went wrong…"));
    EXPECT_TRUE(lock->locked());
    EXPECT_TRUE(credentials.entries().contains(app_lock_keys::pin));
}

TEST_F(AppLockScreenControllerTest, CancellingForgotPinChangesNothing) {
    screen->forgotPin();
    ASSERT_TRUE(processEventsUntil([&] { return screen->question() != nullptr; }));
    screen->question()->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->signingOut(); }));
    EXPECT_EQ(signOuts, 0);
    EXPECT_TRUE(screen->inputEnabled());
    EXPECT_TRUE(lock->locked());
}

} // namespace
} // namespace zv::testing
