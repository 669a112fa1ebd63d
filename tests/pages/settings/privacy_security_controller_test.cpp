/*
 * Covers the two halves of the privacy page. The message and call audiences are written to the
 * account data on the homeserver, shown before the write ends and put back if it fails. The app
 * lock half works on AppLockState: changing an existing lock locks the app first, waits for
 * tryUnlock() with the current PIN and then goes on to a dialog. Tests play the user by answering
 * dialogs through OpenDialogHost and the biometric check through ScriptedAuthenticator, and run
 * the event loop so that the page can move on between steps.
 */
#include "app/app_lock_state.h"
#include "client/in_memory_credential_store.h"
#include "company/privacy/privacy_settings.h"
#include "pages/settings/privacy_security_controller.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"
#include "support/open_dialog_host.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString privacyPath =
    QStringLiteral("/_matrix/client/v3/user/@alice:localhost/account_data/com.zavivari.privacy");

// A biometric check that the test answers.
class ScriptedAuthenticator : public BiometricAuthenticator {
public:
    QCoro::Task<bool> authenticate(QString reason) override {
        // Recorded before the outcome is chosen, so a cancelled check counts as asked too. The
        // exception is kept in the task and comes out where the caller awaits it.
        reasons.append(reason);
        if (cancelled) {
            throw BiometricErrorException(QStringLiteral("Not completed"));
        }
        co_return succeeds;
    }
    bool succeeds = true;
    bool cancelled = false;
    QStringList reasons;
};

class PrivacySecurityControllerTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        AppLockState::Environment environment;
        environment.credentials = &credentials;
        environment.clock = lockClock;
        environment.anyClientSignedIn = [] { return true; };
        environment.biometrics = &authenticator;
        lock = std::make_unique<AppLockState>(std::move(environment), AppLockStartState());
    }
    void TearDown() override {
        // The page is given a raw pointer to the lock, so the lock goes after it.
        page.reset();
        lock.reset();
        SignedInClientFixture::TearDown();
    }

    void openPage() {
        page = std::make_unique<PrivacySecurityController>(
            lock.get(), &dialogs, [this](const QString &location) { visited.append(location); });
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    }

    QStringList privacyPuts() const {
        QStringList bodies;
        for (const RecordedRequest &request : homeserver.server().requests(privacyPath)) {
            // Other requests to the path, such as reads, are left out, so the list has one body
            // per write.
            if (request.method == "PUT") {
                bodies.append(QString::fromUtf8(
                    QJsonDocument(request.json()).toJson(QJsonDocument::Compact)));
            }
        }
        return bodies;
    }

    // Waits for the next dialog and answers it with the text; gives the dialog's error text
    // when it stayed open, empty when it closed.
    QString answer(const QString &title, const QString &text) {
        // Matching the title keeps the PIN steps apart: an answer meant for Confirm PIN can't land
        // in a Set PIN dialog that is still open.
        const bool shown = processEventsUntil(
            [&] { return dialogs.current() && dialogs.current()->title() == title; });
        // An EXPECT and a return, because ASSERT can't be used in a function that returns a value.
        // The text returned then also fails the caller's comparison.
        EXPECT_TRUE(shown) << title.toStdString();
        if (!shown) {
            return QStringLiteral("(not shown)");
        }
        AlertDialog *dialog = dialogs.current();
        // A refused text leaves the dialog open with an error, so the same dialog can be answered
        // again.
        dialog->accept(text);
        return dialog->isClosed() ? QString() : dialog->errorText();
    }

    const LanguageScope english{Language::english};
    InMemoryCredentialStore credentials;
    std::shared_ptr<FakeClock> lockClock = std::make_shared<FakeClock>();
    ScriptedAuthenticator authenticator;
    OpenDialogHost dialogs;
    QStringList visited;
    std::unique_ptr<AppLockState> lock;
    std::unique_ptr<PrivacySecurityController> page;
};

TEST_F(PrivacySecurityControllerTest, NothingStoredIsEveryoneAndAChoiceIsWrittenOnce) {
    openPage();
    EXPECT_EQ(page->messages(), QStringLiteral("everyone"));
    EXPECT_EQ(page->calls(), QStringLiteral("everyone"));
    // The choice shows at once while the PUT still runs, and further taps are ignored until it
    // ends.
    page->choose(QStringLiteral("calls"), QStringLiteral("contacts"));
    EXPECT_TRUE(page->saving());
    EXPECT_EQ(page->calls(), QStringLiteral("contacts"));
    // Taps while the write runs change nothing.
    page->choose(QStringLiteral("messages"), QStringLiteral("contacts"));
    EXPECT_EQ(page->messages(), QStringLiteral("everyone"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    // The write carries both settings, the untouched one included. There is one PUT, so the tap on
    // messages was dropped and not queued.
    EXPECT_EQ(privacyPuts(),
              QStringList{QStringLiteral("{\"calls\":\"contacts\",\"messages\":\"everyone\"}")});
    // The account has the choice at once, before any sync.
    EXPECT_EQ(PrivacySettings::ofClient(*client).calls, PrivacyAudience::contacts);
    EXPECT_EQ(page->calls(), QStringLiteral("contacts"));
}

TEST_F(PrivacySecurityControllerTest, AFailedWritePutsTheRadiosBack) {
    homeserver.routeAuthed("PUT", privacyPath, [](const RecordedRequest &, const FakeSession &) {
        return ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Nope"}},
                                      500);
    });
    openPage();
    const auto messages = recordSignal(page.get(), &PrivacySecurityController::messageShown);
    page->choose(QStringLiteral("messages"), QStringLiteral("contacts"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(page->messages(), QStringLiteral("everyone"));
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(),
              QStringLiteral("Couldn't complete this. Try again."));
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
    // The failed write must not leave the new choice in the client's copy of the settings either.
    EXPECT_EQ(PrivacySettings::ofClient(*client), PrivacySettings());
}

TEST_F(PrivacySecurityControllerTest, BlockedUsersAreCountedAndReachable) {
    homeserver.setAccountData(
        session.userId, QStringLiteral("m.ignored_user_list"),
        QJsonObject{{"ignored_users", QJsonObject{{"@bob:localhost", QJsonObject()},
                                                  {"@carol:localhost", QJsonObject()}}}});
    openPage();
    // The list comes through sync, so the count may still be below 2 when the page opens.
    ASSERT_TRUE(eventually([&] { return page->blockedCount() == 2; }));
    page->openBlockedUsers();
    EXPECT_EQ(visited, QStringList{QStringLiteral("/rooms/settings/security/ignorelist")});
}

TEST_F(PrivacySecurityControllerTest, SettingThePinTakesSixDigitsTwice) {
    // Switched on beforehand so that the test can see a new PIN switch it off again.
    await(lock->setUseBiometrics(true));
    openPage();
    EXPECT_FALSE(page->lockEnabled());
    page->setLockEnabled(true);
    // The first PIN asks for no current one: the app stays unlocked.
    EXPECT_FALSE(lock->locked());
    // Five digits, seven digits and six characters with a letter are refused, and the dialog stays
    // open for the next try.
    for (const QString &bad :
         {QStringLiteral("12345"), QStringLiteral("1234567"), QStringLiteral("12a456")}) {
        EXPECT_EQ(answer(QStringLiteral("Set PIN"), bad), QStringLiteral("Use 6 digits"));
    }
    EXPECT_EQ(answer(QStringLiteral("Set PIN"), QStringLiteral("246810")), QString());
    // One digit off keeps the Confirm PIN dialog open; the first entry isn't asked for again.
    EXPECT_EQ(answer(QStringLiteral("Confirm PIN"), QStringLiteral("246811")),
              QStringLiteral("PINs do not match"));
    EXPECT_EQ(answer(QStringLiteral("Confirm PIN"), QStringLiteral("246810")), QString());
    ASSERT_TRUE(eventually([&] { return page->lockEnabled() && !lock->useBiometrics(); }));
    // Kept hashed, never as typed.
    EXPECT_NE(credentials.entries().value(app_lock_keys::pin), QStringLiteral("246810"));
    EXPECT_EQ(credentials.entries().value(app_lock_keys::useBiometrics), QStringLiteral("false"));
    EXPECT_TRUE(await(lock->tryUnlock(QStringLiteral("246810"))));
}

TEST_F(PrivacySecurityControllerTest, ResetPinWithTheLockOnAsksForTheCurrentPinFirst) {
    await(lock->setPin(QStringLiteral("111111")));
    openPage();
    page->setUpAppLockPin();
    EXPECT_TRUE(lock->locked());
    // Gives the page a chance to go on too early: no dialog may appear while the app is locked.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.current(), nullptr);
    ASSERT_TRUE(await(lock->tryUnlock(QStringLiteral("111111"))));
    EXPECT_EQ(answer(QStringLiteral("Set PIN"), QStringLiteral("222222")), QString());
    EXPECT_EQ(answer(QStringLiteral("Confirm PIN"), QStringLiteral("222222")), QString());
    // lockEnabled() was already true with the old PIN, so it can't mark the end. The biometrics
    // entry turning to false does.
    ASSERT_TRUE(eventually([&] {
        return !dialogs.current() &&
               credentials.entries().value(app_lock_keys::useBiometrics) == QStringLiteral("false");
    }));
    EXPECT_TRUE(await(lock->tryUnlock(QStringLiteral("222222"))));
}

TEST_F(PrivacySecurityControllerTest, DisablingLocksAsksAndRemovesThePin) {
    await(lock->setPin(QStringLiteral("111111")));
    openPage();
    // Turning the lock off asks for the current PIN first, and the PIN entry is removed after the
    // dialog is accepted.
    page->setLockEnabled(false);
    EXPECT_TRUE(lock->locked());
    ASSERT_TRUE(await(lock->tryUnlock(QStringLiteral("111111"))));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->title(), QStringLiteral("Disable app lock"));
    EXPECT_EQ(dialogs.current()->message(),
              QStringLiteral("Are you sure you want to disable the app lock?"));
    EXPECT_TRUE(dialogs.current()->destructive());
    dialogs.current()->accept();
    ASSERT_TRUE(eventually([&] { return !page->lockEnabled(); }));
    EXPECT_FALSE(credentials.entries().contains(app_lock_keys::pin));
    EXPECT_FALSE(lock->locked());
}

TEST_F(PrivacySecurityControllerTest, BiometricUnlockIsSwitchedOnAfterACheck) {
    await(lock->setPin(QStringLiteral("111111")));
    openPage();
    EXPECT_TRUE(page->biometricsAvailable());
    // In the first round the check is cancelled, so the setting must stay off even after the right
    // PIN and an accepted dialog.
    authenticator.cancelled = true;
    page->toggleBiometricUnlock();
    ASSERT_TRUE(await(lock->tryUnlock(QStringLiteral("111111"))));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->title(), QStringLiteral("Enable biometric authentication"));
    dialogs.current()->accept();
    ASSERT_TRUE(eventually([&] { return authenticator.reasons.size() == 1; }));
    // The reason is recorded before the exception is handled, so events are processed once more
    // before the setting is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->useBiometrics());
    authenticator.cancelled = false;
    // The first run may still be ending; the second starts once it has.
    ASSERT_TRUE(eventually([&] {
        // A tap that comes while the first run is still ending starts nothing, so it is repeated
        // until the lock shows that a new run has begun.
        page->toggleBiometricUnlock();
        return lock->locked();
    }));
    ASSERT_TRUE(await(lock->tryUnlock(QStringLiteral("111111"))));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    dialogs.current()->accept();
    ASSERT_TRUE(eventually([&] { return page->useBiometrics(); }));
    EXPECT_EQ(authenticator.reasons.last(), QStringLiteral("Enable biometric authentication"));
}

} // namespace
} // namespace zv::testing
