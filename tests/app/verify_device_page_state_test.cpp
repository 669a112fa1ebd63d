/*
 * Exercises the page on which a new device gets hold of the account's encryption identity: by a
 * typed recovery key, by comparing emoji with another device, or by starting over. The page hands
 * its work to the coordinator, which is built per test on the fixture's client, fake homeserver
 * and credentials, and the tests watch the page's flags, the coordinator's state and what reached
 * the server or the other device. Work runs on the event loop, while waits inside jobs hang on a
 * fake clock that the test itself must advance. The last test runs the whole path against an
 * independent Matrix client.
 */
#include "app/alert_dialog.h"
#include "app/run_with_loading_dialog.h"
#include "app/verify_device_page_state.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "encryption/identity_fixture.h"
#include "encryption/interop_peer.h"
#include "encryption/libolm_peer.h"
#include "encryption/secret_storage_keys.h"
#include "encryption/secure_random.h"
#include "services/l10n.h"
#include "support/held_dialog_host.h"
#include "support/language_scope.h"

#include <QJsonDocument>
#include <QPointer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Sets up a second device of Alice's, ALICE2, whose private keys the test holds, together with the
// coordinator and a dialog host that keeps a dialog open until the test answers it.
class VerifyDevicePageStateTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        homeserver.setDeviceKeys(aliceId, other.deviceId, other.deviceKeys());
        // One-time keys let this device start an encrypted session with ALICE2; the verification
        // steps sent to it are encrypted.
        homeserver.setOneTimeKeys(aliceId, other.deviceId, other.oneTimeKeys(5));
        coordinator = std::make_unique<CryptoIdentityCoordinator>(credentials, nullptr);
    }

    // The page holds plain pointers to the coordinator and the client, so it goes first, then the
    // coordinator, and the fixture with the client last.
    void TearDown() override {
        page.reset();
        coordinator.reset();
        IdentityFixture::TearDown();
    }

    // An identity with a backup that an earlier device retired the escrow of: a key that
    // opens it restores it as it is.
    void setUpRetiredIdentity() {
        setUpIdentity(true);
        homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                                  {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
    }

    // Call it after the identity is set up. The environment holds plain pointers to members of the
    // fixture, which stay the owners.
    void openPage() {
        VerifyDevicePageState::Environment env;
        env.client = client.get();
        env.coordinator = coordinator.get();
        env.dialogs = &dialogs;
        // The second device itself, so that its steps can be read here.
        env.makeVerification = [](Client &c) {
            return std::make_shared<KeyVerification>(static_cast<Encryption &>(*c.encryption()),
                                                     QStringLiteral("@alice:localhost"),
                                                     QStringLiteral("ALICE2"));
        };
        page = std::make_unique<VerifyDevicePageState>(std::move(env));
    }

    // A failed wait ends this helper but not the test that called it, so the checks after it still
    // run.
    void waitIdle() {
        ASSERT_TRUE(processEventsUntil([&] { return !page->busy(); }, 60000));
    }

    // Takes the waiting messages from ALICE2's inbox and decrypts them. The ciphertext is filed
    // under the receiver's curve25519 key, and the step's real type is inside the decrypted text,
    // not on the outer event. Each message can be read once. Unlike the returned list, which is
    // new each time, steps is appended to, so a caller that reuses it must clear it.
    QStringList stepsReceivedByOther(QList<QJsonObject> *steps = nullptr) {
        QStringList types;
        for (const QJsonObject &event : homeserver.takeToDevice(aliceId, other.deviceId)) {
            const QJsonObject content = event.value("content").toObject();
            const QJsonObject entry =
                content.value("ciphertext").toObject().value(other.curve25519).toObject();
            const QJsonObject plain =
                other.decrypt(content.value("sender_key").toString(), entry.value("type").toInt(),
                              entry.value("body").toString());
            types.append(plain.value("type").toString());
            if (steps) {
                steps->append(plain);
            }
        }
        return types;
    }

    // What the coordinator has recorded for this account, which can differ from what the page
    // shows.
    CryptoIdentityState state() const { return coordinator->stateOf(cryptoAccountKey(*client)); }

    testing::LibolmPeer other{"@alice:localhost", "ALICE2"};
    testing::HeldDialogHost dialogs;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
    std::unique_ptr<VerifyDevicePageState> page;
};

TEST_F(VerifyDevicePageStateTest, ATypedKeyIsUsedWithoutSurroundingSpacesAndBreaks) {
    setUpRetiredIdentity();
    openPage();
    // Keys pasted from a note often bring spaces or line breaks along; these must not make a good
    // key wrong.
    page->setRecoveryKey(QStringLiteral("  \n") + encodeRecoveryKey(ssssKey) +
                         QStringLiteral(" \t\n"));
    page->enterRecoveryKey();
    // Busy is set within the call itself, before the event loop runs, so a second click finds it
    // set.
    EXPECT_TRUE(page->busy());
    waitIdle();

    EXPECT_FALSE(page->wrongKey());
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_TRUE(page->verified());
    // After success the key is gone from the field and is kept in the credentials instead, where
    // the next check reads it.
    EXPECT_TRUE(page->recoveryKey().isEmpty());
    EXPECT_TRUE(await(encryption().crossSigning().isCached()));
    EXPECT_EQ(await(credentials->read(recoveryKeyStorageKey(aliceId))), encodeRecoveryKey(ssssKey));
}

TEST_F(VerifyDevicePageStateTest, AKeyThatOpensNothingShowsTheFieldErrorOnly) {
    setUpRetiredIdentity();
    openPage();
    // 32 random bytes in the proper encoding: the key is well formed, so it is turned down because
    // it does not open the storage and not because of a typing error.
    const QString wrong = encodeRecoveryKey(secureRandomBytes(32));
    page->setRecoveryKey(wrong);
    page->enterRecoveryKey();
    waitIdle();

    EXPECT_TRUE(page->wrongKey());
    EXPECT_FALSE(page->failed());
    EXPECT_FALSE(page->verified());
    EXPECT_NE(state(), CryptoIdentityState::ready);
    EXPECT_FALSE(await(encryption().crossSigning().isCached()));
    // Nothing else of the page changed: the typed text stays for another look.
    EXPECT_EQ(page->recoveryKey(), wrong);
    // A key that was not proven must not be stored, or a later start would try it again as if it
    // were good.
    EXPECT_FALSE(await(credentials->read(recoveryKeyStorageKey(aliceId))));
}

TEST_F(VerifyDevicePageStateTest, EnteringTheKeyDuringAVerificationCancelsItWithUserFirst) {
    setUpRetiredIdentity();
    openPage();
    page->verifyWithOtherDevice();
    ASSERT_NE(page->verification(), nullptr);
    QStringList received;
    // Reads are added up, because the request may arrive in one round and busy end in a later one;
    // the second read would then be empty.
    ASSERT_TRUE(processEventsUntil([&] {
        received += stepsReceivedByOther();
        return !received.isEmpty() && !page->verification()->busy();
    }));
    ASSERT_EQ(received, QStringList{"m.key.verification.request"});

    page->setRecoveryKey(encodeRecoveryKey(ssssKey));
    page->enterRecoveryKey();
    waitIdle();

    QList<QJsonObject> steps;
    // Read at once, without waiting: by the time the unlock is over, the cancel must already have
    // been delivered. The other device is thus not left with an open request.
    ASSERT_EQ(stepsReceivedByOther(&steps), QStringList{"m.key.verification.cancel"});
    EXPECT_EQ(steps.first().value("content").toObject().value("code").toString(), "m.user");
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_FALSE(page->failed());
}

TEST_F(VerifyDevicePageStateTest, TryAgainDropsTheVerificationAndLeavingCancelsIt) {
    setUpRetiredIdentity();
    openPage();
    page->verifyWithOtherDevice();
    QStringList received;
    ASSERT_TRUE(processEventsUntil([&] {
        received += stepsReceivedByOther();
        return !received.isEmpty() && !page->verification()->busy();
    }));
    page->tryAgain();
    // The page lets go of the verification at once, while the cancel goes out afterwards and has
    // to be waited for.
    EXPECT_EQ(page->verification(), nullptr);
    QList<QJsonObject> steps;
    ASSERT_TRUE(processEventsUntil([&] {
        // The returned types are not needed here; the full events pile up in steps until there is
        // one.
        stepsReceivedByOther(&steps);
        return !steps.isEmpty();
    }));
    EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.cancel");
    EXPECT_EQ(steps.first().value("content").toObject().value("code").toString(), "m.user");
    // The button is back: a new attempt starts a new request.
    page->verifyWithOtherDevice();
    ASSERT_NE(page->verification(), nullptr);
    // Emptied so that the request of the first attempt cannot satisfy the wait for the second.
    received.clear();
    ASSERT_TRUE(processEventsUntil([&] {
        received += stepsReceivedByOther();
        return !received.isEmpty() && !page->verification()->busy();
    }));
    EXPECT_EQ(received, QStringList{"m.key.verification.request"});
    // Destroying the page stands for leaving it, and must cancel the running verification just as
    // trying again does.
    page.reset();
    steps.clear();
    ASSERT_TRUE(processEventsUntil([&] {
        stepsReceivedByOther(&steps);
        return !steps.isEmpty();
    }));
    EXPECT_EQ(steps.first().value("content").toObject().value("code").toString(), "m.user");
}

TEST_F(VerifyDevicePageStateTest, StartOverAnsweredWithCancelChangesNothing) {
    const testing::LanguageScope english(Language::english);
    setUpRetiredIdentity();
    openPage();
    // Counted beforehand and compared afterwards, so uploads made while setting up the identity do
    // not matter.
    const int uploads = requestCount(QStringLiteral("keys/device_signing/upload"));
    page->startOver();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.open != nullptr; }));
    EXPECT_EQ(dialogs.open->title(), "Start over");
    EXPECT_EQ(dialogs.open->cancelLabel(), "Cancel");
    EXPECT_EQ(dialogs.open->okLabel(), "Start over");
    // While the question is open nothing has begun yet, so the page must not look busy.
    EXPECT_FALSE(page->busy());
    dialogs.open->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.open == nullptr; }));

    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->failed());
    // After the cancel everything is as before: no job was created, no signing keys were uploaded
    // and the default storage key is still K.
    EXPECT_EQ(state(), CryptoIdentityState::checking);
    EXPECT_EQ(coordinator->jobOf(cryptoAccountKey(*client)), nullptr);
    EXPECT_EQ(requestCount(QStringLiteral("keys/device_signing/upload")), uploads);
    EXPECT_EQ(encryption().ssss().defaultKeyId(), QStringLiteral("K"));
}

TEST_F(VerifyDevicePageStateTest, StartOverConfirmedRunsTheJobAndShowsItsFailure) {
    setUpRetiredIdentity();
    openPage();
    page->startOver();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.open != nullptr; }));
    dialogs.open->accept();
    // The identity change holds a lease for a moment, played on the fake clock.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // The clock is moved just when something sleeps on it. An advance before the job
            // reaches its wait would pass without waking it.
            if (clock->sleepers() > 0) {
                clock->advance(CryptoIdentityCoordinator::leaseSettleTime);
            }
            // Both conditions are needed: right after the accept the page may not be busy yet, so
            // an idle page alone does not show that the job has ended.
            return !page->busy() && (page->failed() || page->verified());
        },
        60000));
    // Without the company server no new identity can be made: the old one stays.
    EXPECT_TRUE(page->failed());
    EXPECT_FALSE(page->verified());
    EXPECT_EQ(encryption().ssss().defaultKeyId(), QStringLiteral("K"));
}

TEST_F(VerifyDevicePageStateTest, WhileAnActionRunsTheOtherButtonsDoNothing) {
    setUpRetiredIdentity();
    openPage();
    page->setRecoveryKey(encodeRecoveryKey(ssssKey));
    page->enterRecoveryKey();
    // Fatal if it fails, because the calls below prove something just while the unlock is running.
    ASSERT_TRUE(page->busy());
    page->verifyWithOtherDevice();
    page->startOver();
    page->tryAgain();
    page->enterRecoveryKey();
    EXPECT_EQ(page->verification(), nullptr);
    waitIdle();
    // A start over that got through would have opened its question, so a count of zero shows that
    // the call was dropped and not merely delayed.
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(page->verification(), nullptr);
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    // One unlock ran: the one job left no other behind it.
    EXPECT_EQ(coordinator->jobOf(cryptoAccountKey(*client))->attempts, 0);
}

TEST_F(VerifyDevicePageStateTest, WithoutEncryptionVerifyingFailsAtOnce) {
    // Neither a client nor a way to make a verification is given, so there is nothing to verify
    // with. The failure must show within the call, without any turn of the event loop.
    VerifyDevicePageState::Environment env;
    env.coordinator = coordinator.get();
    env.dialogs = &dialogs;
    page = std::make_unique<VerifyDevicePageState>(std::move(env));
    page->verifyWithOtherDevice();
    EXPECT_TRUE(page->failed());
    EXPECT_EQ(page->verification(), nullptr);
}

// Covers the coordinator's job that follows a successful comparison, called directly and without a
// page. It needs the identity's secrets on this device as well as a master key marked as verified.
class AfterVerificationTest : public VerifyDevicePageStateTest {
protected:
    // Runs the job after a verification to its end on the fake clock.
    std::exception_ptr runAfterVerification() {
        // Returns null if the job succeeded, otherwise its exception. The coroutine gets
        // references to these locals as parameters, so they must live until the task is awaited at
        // the end. The done flag is set after the exception is stored, so a reader that sees it
        // also sees the failure.
        bool done = false;
        std::exception_ptr failure;
        auto run = [](CryptoIdentityCoordinator &c, Client &cl, bool &finished,
                      std::exception_ptr &error) -> QCoro::Task<void> {
            try {
                co_await c.runJobAfterVerification(cl);
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        };
        QCoro::Task<void> task = run(*coordinator, *client, done, failure);
        const bool finished = processEventsUntil(
            [&] {
                if (clock->sleepers() > 0) {
                    clock->advance(CryptoIdentityCoordinator::deviceSecretsPollInterval);
                }
                return done;
            },
            60000);
        // Not fatal on purpose: the function returns a value, and the task still has to be awaited
        // while the locals it refers to exist.
        EXPECT_TRUE(finished);
        await(std::move(task));
        return failure;
    }

    // This device holds the identity's secrets: the stored key restored it.
    void restoreWithStoredKey() {
        setUpRetiredIdentity();
        // Written before the coordinator runs, which finds it there and restores the identity
        // without asking the user.
        await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
        await(coordinator->ensureCryptoIdentity(*client));
        ASSERT_EQ(state(), CryptoIdentityState::ready);
    }

    // What the comparison with the other device decided of the own master key.
    void setMasterVerified(bool verified) {
        // The looked-up entry is a copy, but the keys in it are shared pointers, so the mark is
        // set on the very key objects that the client uses.
        for (const std::shared_ptr<CrossSigningKey> &key :
             encryption().userDeviceKeys().value(aliceId).crossSigningKeys) {
            if (key->usage.contains(QStringLiteral("master"))) {
                key->verified = verified;
            }
        }
    }

    // Needs a non-null exception, since rethrowing a null one is undefined; callers check that
    // first. An exception of a foreign type gives "?", which matches none of the expected
    // messages.
    static QString messageOf(const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            return e.message();
        } catch (...) {
            return QStringLiteral("?");
        }
    }
};

TEST_F(AfterVerificationTest, SecretsThatNeverComeFailAfterThirtySecondsAskingEveryFive) {
    setUpRetiredIdentity();
    // Taken after the setup, so just the job's own waits are measured. Each advance is one poll
    // interval of 5 s: six of them make 30000 ms, and a seventh would give 35000 and break the
    // upper bound.
    const QDateTime start = clock->now();
    const std::exception_ptr failure = runAfterVerification();
    ASSERT_TRUE(failure);
    EXPECT_EQ(messageOf(failure), "Device secrets unavailable");
    EXPECT_GE(start.msecsTo(clock->now()), 30000);
    EXPECT_LT(start.msecsTo(clock->now()), 31000);
    EXPECT_NE(state(), CryptoIdentityState::ready);
}

TEST_F(AfterVerificationTest, CachedSecretsWithAnUnverifiedMasterKeyAreIncomplete) {
    ASSERT_NO_FATAL_FAILURE(restoreWithStoredKey());
    // The secrets are present here, so the failure comes from the mark alone and not from the wait
    // for secrets.
    setMasterVerified(false);
    const std::exception_ptr failure = runAfterVerification();
    ASSERT_TRUE(failure);
    EXPECT_EQ(messageOf(failure), "Verification incomplete");
}

TEST_F(AfterVerificationTest, CachedSecretsAndAVerifiedMasterKeySignThisDeviceAndEndReady) {
    ASSERT_NO_FATAL_FAILURE(restoreWithStoredKey());
    setMasterVerified(true);
    const std::exception_ptr failure = runAfterVerification();
    // The message after << is evaluated only if the check fails, so messageOf does not get a null
    // exception here.
    EXPECT_FALSE(failure) << messageOf(failure).toStdString();
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    // The server holds this device signed by the self-signing key as well as by itself.
    const std::optional<QJsonObject> keys = homeserver.deviceKeys(aliceId, *client->deviceID());
    ASSERT_TRUE(keys);
    const QJsonObject signatures = keys->value("signatures").toObject().value(aliceId).toObject();
    // One signature is the device's own, the other that of the self-signing key. A size of 1 would
    // mean that the job ended without signing the device.
    EXPECT_EQ(signatures.size(), 2) << QJsonDocument(signatures).toJson().toStdString();
}

// The page against another device of Alice's on an independent Matrix implementation that
// holds her cross-signing and backup keys: the emoji agree, both confirm, the other device sends
// the secrets and this one ends verified.
class VerifyDevicePageInteropTest : public VerifyDevicePageStateTest {
protected:
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        // The peer judges the age of a request by its own clock.
        clock->advance(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() -
                                                 clock->now().toMSecsSinceEpoch()));
        VerifyDevicePageStateTest::SetUp();
        setUpRetiredIdentity();
        // A further session, ALICE4, for the peer; ALICE2 stays with the fixture, which holds its
        // keys.
        const testing::FakeSession tablet = homeserver.createSession(aliceId, "ALICE4");
        peer = std::make_unique<testing::InteropPeer>();
        peer->call({{"cmd", "init"},
                    {"baseUrl", homeserver.baseUrl().toString()},
                    {"userId", aliceId},
                    {"deviceId", "ALICE4"},
                    {"accessToken", tablet.accessToken}});
        peer->call({{"cmd", "sync"}});
        // The peer has to know Alice's public identity before her private keys are handed to it
        // below; if it finds none, the setup stops here.
        ASSERT_TRUE(
            peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICE4"}})
                .value("found")
                .toBool());
        // The peer is given its keys as base64 without the trailing "=", so a 32-byte seed becomes
        // 43 characters instead of 44.
        const auto unpadded = [](const QByteArray &seed) {
            return QString::fromLatin1(seed.toBase64(QByteArray::OmitTrailingEquals));
        };
        const QJsonObject status = peer->call({{"cmd", "importCrossSigning"},
                                               {"master", unpadded(master)},
                                               {"selfSigning", unpadded(selfSigning)},
                                               {"userSigning", unpadded(userSigning)}});
        ASSERT_TRUE(status.value("hasSelfSigning").toBool());
        // Key and version belong together: the version is read from the server's current backup,
        // the one this key opens.
        peer->call({{"cmd", "importBackupKey"},
                    {"privateKey", storedSecret(secretType::megolmBackup)},
                    {"version", homeserver.keyBackup(aliceId)->version}});
        // The client fetched Alice's devices before ALICE4 had uploaded its keys. Marking the list
        // as outdated makes the update ask the server again; otherwise the new device would stay
        // unknown here.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
        ASSERT_TRUE(encryption().userDeviceKeys().value(aliceId).deviceKeys.contains("ALICE4"));
    }

    void TearDown() override {
        // The page goes before the peer, and both before the homeserver they talk to is taken down
        // by the base class.
        page.reset();
        peer.reset();
        VerifyDevicePageStateTest::TearDown();
    }

    // Syncs the peer before asking it, so every poll also carries its side of the exchange
    // forward; without that, waiting would not get anywhere.
    QJsonObject peerState(const QString &flowId) {
        peer->call({{"cmd", "sync"}});
        return peer->call(
            {{"cmd", "verifyState"}, {"userId", aliceId}, {"flowId", flowId}, {"acceptSas", true}});
    }

    std::unique_ptr<testing::InteropPeer> peer;
};

TEST_F(VerifyDevicePageInteropTest, TheEmojiAgreeAndTheSecretsFromTheOtherDeviceEndItVerified) {
    VerifyDevicePageState::Environment env;
    env.client = client.get();
    env.coordinator = coordinator.get();
    env.dialogs = &dialogs;
    // Addresses ALICE4 instead of ALICE2, since that is the device the peer plays.
    env.makeVerification = [](Client &c) {
        return std::make_shared<KeyVerification>(static_cast<Encryption &>(*c.encryption()),
                                                 QStringLiteral("@alice:localhost"),
                                                 QStringLiteral("ALICE4"));
    };
    page = std::make_unique<VerifyDevicePageState>(std::move(env));
    page->verifyWithOtherDevice();
    ASSERT_NE(page->verification(), nullptr);
    // Shared with the page, which may drop its verification later; the test can then still read
    // the final state and the cancel code.
    const std::shared_ptr<KeyVerification> ours = page->verification()->request();
    // The transaction id is empty until the request has been sent, and the peer knows the exchange
    // by that same id.
    ASSERT_TRUE(processEventsUntil([&] { return ours->transactionId.has_value(); }));
    const QString flowId = *ours->transactionId;
    ASSERT_TRUE(
        processEventsUntil([&] { return peerState(flowId).value("found").toBool(); }, 30000));
    peer->call({{"cmd", "verifyAccept"}, {"userId", aliceId}, {"flowId", flowId}});

    QJsonObject theirs;
    // Waits until both sides show their emoji. An exchange that ends early stops the wait too, so
    // the next check can report the cancel code at once and not after a long timeout.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            theirs = peerState(flowId);
            return (page->verification()->emojis().size() == 7 &&
                    theirs.value("emoji").isArray()) ||
                   ours->isDone();
        },
        30000));
    ASSERT_FALSE(ours->isDone()) << ours->cancelCode.value_or("").toStdString();
    QStringList shown, peerEmoji;
    for (const QVariant &emoji : page->verification()->emojis()) {
        shown.append(emoji.toMap().value("emoji").toString());
    }
    for (const QJsonValue &emoji : theirs.value("emoji").toArray()) {
        peerEmoji.append(emoji["symbol"].toString());
    }
    // Compared as ordered lists, since the users compare the emoji one after another.
    EXPECT_EQ(shown, peerEmoji);

    // Both sides have to confirm; one alone leaves the verification unfinished.
    page->verification()->match();
    peer->call({{"cmd", "verifyConfirm"}, {"userId", aliceId}, {"flowId", flowId}});
    // The other device answers the requests for the secrets; the job asks again every 5 s.
    const bool verified = processEventsUntil(
        [&] {
            // The peer handles the requests for the secrets while it syncs, so it must be driven
            // in the same loop that advances the clock for the job.
            peer->call({{"cmd", "sync"}});
            if (clock->sleepers() > 0) {
                clock->advance(CryptoIdentityCoordinator::deviceSecretsPollInterval);
            }
            // Any outcome ends the wait, good or bad. The variable therefore says that the
            // exchange came to an end, and the checks after it tell whether it ended well.
            return page->verified() || page->failed() ||
                   (page->verification() && page->verification()->showsFailure()) ||
                   ours->state == KeyVerificationState::error;
        },
        60000);
    ASSERT_TRUE(verified);
    EXPECT_TRUE(page->verified()) << ours->cancelCode.value_or("").toStdString();
    EXPECT_EQ(ours->state, KeyVerificationState::done);
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    // This device now carries the self-signing key's signature for the other one too.
    EXPECT_TRUE(
        peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}})
            .value("deviceCrossSigned")
            .toBool());
    // Lets the page finish its work before the teardown destroys it and the peer.
    waitIdle();
}

} // namespace
} // namespace zv
