#include "api/canonical_json.h"
#include "api/matrix_names.h"
#include "encryption/bootstrap.h"
#include "encryption/ed25519.h"
#include "encryption/identity_fixture.h"
#include "encryption/interop_peer.h"
#include "encryption/libolm_megolm.h"
#include "encryption/pk_encryption.h"
#include "encryption/secure_random.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::b64;
using testing::processEventsUntil;

// The one public key of a published cross-signing key object.
QString publicKeyOf(const QJsonObject &key) {
    const QJsonObject keys = key.value("keys").toObject();
    return keys.isEmpty() ? QString() : keys.begin()->toString();
}

// Signed under "ed25519:" + the key id (the public key itself unless another is given).
void expectSignedBy(const QJsonObject &object, const QString &userId, const QString &signer,
                    const QString &keyId = {}) {
    const QString signature = object.value("signatures")
                                  .toObject()
                                  .value(userId)
                                  .toObject()
                                  .value("ed25519:" + (keyId.isEmpty() ? signer : keyId))
                                  .toString();
    ASSERT_FALSE(signature.isEmpty()) << "no signature by " << signer.toStdString();
    QJsonObject content = object;
    content.remove("signatures");
    content.remove("unsigned");
    EXPECT_NO_THROW(verifyEd25519(signer, canonicalJson(content), signature));
}

class BootstrapTest : public testing::IdentityFixture {
protected:
    void TearDown() override {
        // A bootstrap still waiting for the password would outlive the test.
        if (client && client->onUiaRequest.latest() &&
            (*client->onUiaRequest.latest())->state() == UiaRequestState::waitForUser) {
            (*client->onUiaRequest.latest())->cancel();
        }
        IdentityFixture::TearDown();
    }

    void addSessions(int count) {
        for (int i = 0; i < count; ++i) {
            testing::LibolmGroupSender sender;
            InboundGroupSessionOptions options;
            options.senderClaimedKeys.insert(algorithm::ed25519, QStringLiteral("bobs-ed25519"));
            await(encryption().keyManager().setInboundGroupSession(
                "!room:localhost", sender.sessionId, "c2VuZGVyIGtleQ",
                sender.roomKey("!room:localhost"), options));
        }
        // The sessions went to the queue as they arrived; the backup takes them from there.
        await(client->database().inboundGroupSessionsUploadQueueBox().clear());
    }

    int queued() {
        return int(
            await(client->database().inboundGroupSessionsUploadQueueBox().getAllKeys()).size());
    }

    int posts(const QString &endpoint) {
        int count = 0;
        for (const auto &request : homeserver.server().requests("/_matrix/client/v3/" + endpoint)) {
            count += request.method == "POST" ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<UiaRequest> waitForUiaRequest() {
        const bool asked = processEventsUntil([&] {
            const auto &latest = client->onUiaRequest.latest();
            return latest && (*latest)->state() == UiaRequestState::waitForUser;
        });
        return asked ? *client->onUiaRequest.latest() : nullptr;
    }

    void answerWithPassword(UiaRequest &request) {
        auto password = std::make_shared<UiaPasswordAuth>();
        password->type = QStringLiteral("m.login.password");
        password->session = request.session();
        password->password = QStringLiteral("pw");
        password->identifier.user = aliceId;
        const std::shared_ptr<const UiaAuthData> auth = password;
        await(request.run(auth));
    }

    // What a newly made identity must look like on the server and in secret storage.
    void expectPublishedIdentity() {
        const QJsonObject published = homeserver.crossSigningKeys(aliceId);
        const QString masterKey = publicKeyOf(published.value("master").toObject());
        const QString selfSigningKey = publicKeyOf(published.value("self_signing").toObject());
        const QString userSigningKey = publicKeyOf(published.value("user_signing").toObject());
        ASSERT_FALSE(masterKey.isEmpty());
        ASSERT_FALSE(selfSigningKey.isEmpty());
        ASSERT_FALSE(userSigningKey.isEmpty());
        EXPECT_EQ(pkSigningPublicKey(*decodeBase64Padded(storedSecret(secretType::masterKey))),
                  masterKey);
        EXPECT_EQ(pkSigningPublicKey(*decodeBase64Padded(storedSecret(secretType::selfSigningKey))),
                  selfSigningKey);
        EXPECT_EQ(pkSigningPublicKey(*decodeBase64Padded(storedSecret(secretType::userSigningKey))),
                  userSigningKey);
        expectSignedBy(published.value("self_signing").toObject(), aliceId, masterKey);
        expectSignedBy(published.value("user_signing").toObject(), aliceId, masterKey);
        const std::optional<QJsonObject> device = homeserver.deviceKeys(aliceId, "ALICEDEV");
        ASSERT_TRUE(device);
        expectSignedBy(*device, aliceId, selfSigningKey);
        // The master key carries this device's signature.
        expectSignedBy(published.value("master").toObject(), aliceId,
                       *encryption().fingerprintKey(), "ALICEDEV");
    }
};

TEST_F(BootstrapTest, ANewIdentityWaitsForThePasswordThenPublishesKeysAndABackup) {
    setDefaultKey();
    addSessions(3);
    const CryptoIdentitySetup all{true, true, true, true};
    QCoro::Task<QString> run = initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), all);

    const std::shared_ptr<UiaRequest> request = waitForUiaRequest();
    ASSERT_TRUE(request);
    // Held until the password comes: nothing is published, no backup made.
    EXPECT_EQ(posts("keys/device_signing/upload"), 1);
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());
    EXPECT_FALSE(homeserver.keyBackup(aliceId));

    answerWithPassword(*request);
    const QString recoveryKey = await(std::move(run));
    EXPECT_EQ(recoveryKey, encodeRecoveryKey(ssssKey));
    EXPECT_EQ(posts("keys/device_signing/upload"), 2);
    expectPublishedIdentity();

    const auto backup = homeserver.keyBackup(aliceId);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->authData.value("public_key").toString(),
              pkPublicKeyFromPrivateKey(storedSecret(secretType::megolmBackup)));
    // The sessions this device held went to the new backup.
    EXPECT_EQ(queued(), 0);
    int backedUp = 0;
    for (const QJsonValue &room : backup->rooms) {
        backedUp += int(room.toObject().value("sessions").toObject().size());
    }
    EXPECT_EQ(backedUp, 3);
    EXPECT_TRUE(encryption().crossSigning().enabled());
    EXPECT_TRUE(await(encryption().crossSigning().isCached()));
}

TEST_F(BootstrapTest, AServerThatTakesTheFirstUploadWithoutAuthenticationIsNotAskedForIt) {
    homeserver.setFirstCrossSigningUploadWithoutUia(true);
    setDefaultKey();
    const CryptoIdentitySetup all{true, true, true, true};
    await(initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), all));
    EXPECT_EQ(posts("keys/device_signing/upload"), 1);
    EXPECT_FALSE(client->onUiaRequest.latest());
    expectPublishedIdentity();
}

TEST_F(BootstrapTest, ReusingACompleteIdentityUploadsNothingAndSelfSigns) {
    setUpIdentity(true);
    const QString version = homeserver.keyBackup(aliceId)->version;
    const QString recoveryKey = await(initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), {}));
    EXPECT_EQ(recoveryKey, encodeRecoveryKey(ssssKey));
    EXPECT_EQ(posts("keys/device_signing/upload"), 0);
    EXPECT_EQ(posts("room_keys/version"), 0);
    EXPECT_EQ(homeserver.keyBackup(aliceId)->version, version);
    const std::optional<QJsonObject> device = homeserver.deviceKeys(aliceId, "ALICEDEV");
    ASSERT_TRUE(device);
    expectSignedBy(*device, aliceId, pkSigningPublicKey(selfSigning));
}

TEST_F(BootstrapTest, ReusingWithoutABackupMakesOneAndQueuesEverySession) {
    setUpIdentity(false);
    addSessions(2);
    CryptoIdentitySetup setup;
    setup.onlineKeyBackup = true;
    await(initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), setup));
    EXPECT_EQ(posts("keys/device_signing/upload"), 0);
    const auto backup = homeserver.keyBackup(aliceId);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->authData.value("public_key").toString(),
              pkPublicKeyFromPrivateKey(storedSecret(secretType::megolmBackup)));
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(backup->rooms.value("!room:localhost").toObject().value("sessions").toObject().size(),
              2);
}

TEST_F(BootstrapTest, ANewSelfSigningKeyIsSignedByTheStoredMasterKey) {
    setUpIdentity(true);
    // Another device dropped the self-signing secret.
    homeserver.setAccountData(aliceId, secretType::selfSigningKey, {});
    ASSERT_TRUE(processEventsUntil([&] { return !encryption().crossSigning().enabled(); }));
    CryptoIdentitySetup setup;
    setup.selfSigningKey = true;
    QCoro::Task<QString> run = initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), setup);
    const std::shared_ptr<UiaRequest> request = waitForUiaRequest();
    ASSERT_TRUE(request);
    answerWithPassword(*request);
    await(std::move(run));
    const QJsonObject published = homeserver.crossSigningKeys(aliceId);
    EXPECT_EQ(publicKeyOf(published.value("master").toObject()), pkSigningPublicKey(master));
    const QString selfSigningKey = publicKeyOf(published.value("self_signing").toObject());
    EXPECT_NE(selfSigningKey, pkSigningPublicKey(selfSigning));
    expectSignedBy(published.value("self_signing").toObject(), aliceId, pkSigningPublicKey(master));
    EXPECT_EQ(pkSigningPublicKey(*decodeBase64Padded(storedSecret(secretType::selfSigningKey))),
              selfSigningKey);
    expectSignedBy(*homeserver.deviceKeys(aliceId, "ALICEDEV"), aliceId, selfSigningKey);
}

TEST_F(BootstrapTest, ANewMasterKeyTheServerNeverPublishesFailsAfterAMinute) {
    setDefaultKey();
    // Taken, but never served to keys queries.
    homeserver.server().enqueue("POST", "/_matrix/client/v3/keys/device_signing/upload",
                                testing::ScriptedResponse::json(QJsonObject()));
    const int queriesBefore = requestCount("keys/query");
    const CryptoIdentitySetup all{true, true, true, true};
    QCoro::Task<QString> run = initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), all);
    // The wait's deadline is set before its first keys query.
    ASSERT_TRUE(processEventsUntil([&] {
        return posts("keys/device_signing/upload") == 1 &&
               requestCount("keys/query") > queriesBefore;
    }));
    clock->advance(Bootstrap::newMasterKeyTimeout + std::chrono::seconds(1));
    try {
        await(std::move(run));
        ADD_FAILURE() << "the bootstrap did not give up";
    } catch (const TimeoutException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Timed out waiting for the new master key to be published");
    }
    // Nothing was kept for keys the server does not show.
    EXPECT_FALSE(client->accountData().contains(secretType::masterKey));
    EXPECT_FALSE(homeserver.keyBackup(aliceId));
}

TEST_F(BootstrapTest, ReuseFailsClearlyWithoutAUsableKeyOrWithAWrongOne) {
    EXPECT_THROW(
        {
            try {
                await(initCryptoIdentity(*client, "anything", {}));
            } catch (const BootstrapBadStateError &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    "No usable existing secret storage key."));
                throw;
            }
        },
        BootstrapBadStateError);
    setAccountData(secretStorageKeyType("K"), {{"algorithm", "m.other"}});
    setAccountData(secretStorageDefaultKeyType, {{"key", "K"}});
    EXPECT_THROW(await(initCryptoIdentity(*client, "anything", {})), BootstrapBadStateError);

    setUpIdentity(true);
    EXPECT_THROW(await(initCryptoIdentity(*client, encodeRecoveryKey(secureRandomBytes(32)), {})),
                 InvalidSecretStorageKeyError);
    EXPECT_EQ(posts("keys/device_signing/upload"), 0);
}

// Bob's device on an independent Matrix implementation reads the identity the bootstrap
// published.
class BootstrapInteropTest : public BootstrapTest {
protected:
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        BootstrapTest::SetUp();
        const testing::FakeSession bob = homeserver.createSession(bobId, "BOBPEER");
        peer = std::make_unique<testing::InteropPeer>();
        peer->call({{"cmd", "init"},
                    {"baseUrl", homeserver.baseUrl().toString()},
                    {"userId", bobId},
                    {"deviceId", bob.deviceId},
                    {"accessToken", bob.accessToken}});
    }
    std::unique_ptr<testing::InteropPeer> peer;
};

TEST_F(BootstrapInteropTest, ThePeerSeesOurThreeKeysAndOurDeviceSignedByThem) {
    homeserver.setFirstCrossSigningUploadWithoutUia(true);
    setDefaultKey();
    const CryptoIdentitySetup all{true, true, true, true};
    await(initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), all));
    const QJsonObject identity =
        peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}});
    ASSERT_TRUE(identity.value("found").toBool());
    const QJsonObject published = homeserver.crossSigningKeys(aliceId);
    EXPECT_EQ(publicKeyOf(identity.value("masterKey").toObject()),
              publicKeyOf(published.value("master").toObject()));
    EXPECT_EQ(publicKeyOf(identity.value("selfSigningKey").toObject()),
              publicKeyOf(published.value("self_signing").toObject()));
    EXPECT_FALSE(publicKeyOf(published.value("user_signing").toObject()).isEmpty());
    EXPECT_TRUE(identity.value("deviceCrossSigned").toBool());
}

// The machine driven by hand, with a callback that only records.
class BootstrapStatesTest : public BootstrapTest {
protected:
    std::shared_ptr<Bootstrap> makeRecording() {
        return Bootstrap::make(encryption(), [this](Bootstrap &b) { states.append(b.state()); });
    }
    // Keeps the storage and opens its default key with the recovery key.
    void openExistingStorage(Bootstrap &bootstrap) {
        bootstrap.wipeSecretStorage(false);
        bootstrap.useExistingSecretStorage();
        OpenSecretStorageKey::UnlockArgs args;
        args.recoveryKey = encodeRecoveryKey(ssssKey);
        await(bootstrap.newSsssKey()->unlock(args));
        await(bootstrap.finishOpeningSecretStorage());
    }

    QList<BootstrapState> states;
};

TEST_F(BootstrapStatesTest, ReusingACompleteIdentityGoesThroughTheKeepingStates) {
    setUpIdentity(true);
    const std::shared_ptr<Bootstrap> bootstrap = makeRecording();
    openExistingStorage(*bootstrap);
    await(bootstrap->keepCrossSigning());
    bootstrap->wipeOnlineKeyBackup(false);
    using S = BootstrapState;
    EXPECT_EQ(states,
              (QList<S>{S::loading, S::askWipeSsss, S::askUseExistingSsss, S::openExistingSsss,
                        S::askWipeCrossSigning, S::askWipeOnlineKeyBackup, S::done}));
    EXPECT_EQ(bootstrap->recoveryKeyText(), encodeRecoveryKey(ssssKey));
}

TEST_F(BootstrapStatesTest, WrongStateAnswersAreRefusedAndErrorIsFinal) {
    setDefaultKey();
    const std::shared_ptr<Bootstrap> bootstrap = makeRecording();
    ASSERT_EQ(bootstrap->state(), BootstrapState::askWipeSsss);
    EXPECT_THROW(bootstrap->wipeOnlineKeyBackup(false), BootstrapBadStateError);
    EXPECT_THROW(bootstrap->useExistingSecretStorage(), BootstrapBadStateError);
    EXPECT_THROW(await(bootstrap->setupCrossSigning(true, true, true)), BootstrapBadStateError);
    EXPECT_EQ(bootstrap->state(), BootstrapState::askWipeSsss);
    states.clear();
    bootstrap->setState(BootstrapState::error);
    bootstrap->setState(BootstrapState::done);
    EXPECT_EQ(bootstrap->state(), BootstrapState::error);
    EXPECT_EQ(states.size(), 2);
    EXPECT_EQ(bootstrapStateText(BootstrapState::askNewSsss), "BootstrapState.askNewSsss");
}

TEST_F(BootstrapStatesTest, NoStorageStartsByAskingForANewKeyAndBadSecretsAreRefused) {
    EXPECT_EQ(makeRecording()->state(), BootstrapState::askNewSsss);
    // A secret under a key of another algorithm only.
    setAccountData(secretStorageKeyType("X"), {{"algorithm", "m.other"}});
    setAccountData(
        "com.example.secret",
        {{"encrypted",
          QJsonObject{{"X", QJsonObject{{"iv", "a"}, {"ciphertext", "b"}, {"mac", "c"}}}}}});
    const std::shared_ptr<Bootstrap> bootstrap = makeRecording();
    EXPECT_EQ(bootstrap->state(), BootstrapState::askWipeSsss);
    EXPECT_EQ(bootstrap->badSecrets(), QStringList{"com.example.secret"});
    bootstrap->wipeSecretStorage(false);
    EXPECT_EQ(bootstrap->state(), BootstrapState::askBadSsss);
    bootstrap->refuseBadSecrets();
    EXPECT_EQ(bootstrap->state(), BootstrapState::error);
}

TEST_F(BootstrapStatesTest, KeysToUnlockCoverEverySecretWithTheFewestKeys) {
    for (const char *id : {"A", "B", "C"}) {
        setAccountData(secretStorageKeyType(id), {{"algorithm", secretStorageAlgorithm}});
    }
    setAccountData(secretStorageDefaultKeyType, {{"key", "C"}});
    const QJsonObject entry{{"iv", "a"}, {"ciphertext", "b"}, {"mac", "c"}};
    setAccountData("com.example.one", {{"encrypted", QJsonObject{{"A", entry}}}});
    setAccountData("com.example.two", {{"encrypted", QJsonObject{{"A", entry}, {"B", entry}}}});
    setAccountData("com.example.three", {{"encrypted", QJsonObject{{"B", entry}, {"C", entry}}}});
    EXPECT_EQ(makeRecording()->keysToUnlock(), (QStringList{"C", "A"}));
}

TEST_F(BootstrapStatesTest, NoKeyToKeepThemInMakesNoKeysAndNoBackup) {
    setUpIdentity(false);
    // Cross-signing secrets missing: the machine asks to set it up.
    homeserver.setAccountData(aliceId, secretType::userSigningKey, {});
    ASSERT_TRUE(processEventsUntil([&] { return !encryption().crossSigning().enabled(); }));
    const std::shared_ptr<Bootstrap> bootstrap = makeRecording();
    openExistingStorage(*bootstrap);
    ASSERT_EQ(bootstrap->state(), BootstrapState::askSetupCrossSigning);
    bootstrap->setNewSsssKey(nullptr);
    EXPECT_THROW(await(bootstrap->setupCrossSigning(true, true, true)), BootstrapBadStateError);
    EXPECT_EQ(bootstrap->state(), BootstrapState::askSetupCrossSigning);
    EXPECT_EQ(posts("keys/device_signing/upload"), 0);
    await(bootstrap->setupCrossSigning(false, false, false));
    ASSERT_EQ(bootstrap->state(), BootstrapState::askSetupOnlineKeyBackup);
    EXPECT_THROW(await(bootstrap->setupOnlineKeyBackup(true)), BootstrapBadStateError);
    EXPECT_EQ(posts("room_keys/version"), 0);
    EXPECT_FALSE(homeserver.keyBackup(aliceId));
}

} // namespace
} // namespace zv
