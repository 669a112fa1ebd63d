/*
 * Exercises the signing of Alice's own device and master key against a fake homeserver that holds
 * her published keys and her encrypted secrets. Tests first publish an identity through
 * setUpIdentity(), then act through the client and check both what the server serves and what the
 * client's own key list says. The two can differ: keys and signatures put on the server show up in
 * the client's list only after refreshOwnKeys(), so several tests refresh before they look.
 */
#include "api/canonical_json.h"
#include "encryption/cross_signing.h"
#include "encryption/ed25519.h"
#include "encryption/identity_fixture.h"
#include "encryption/pk_encryption.h"
#include "encryption/secure_random.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::b64;
using testing::processEventsUntil;

class CrossSigningTest : public testing::IdentityFixture {
protected:
    CrossSigning &crossSigning() { return encryption().crossSigning(); }

    // Takes the raw seed and hands its base64 text to the base fixture, since secrets are kept as
    // text and the validators below compare that form.
    void storeSecret(const QString &type, const QByteArray &seed) {
        IdentityFixture::storeSecret(type, b64(seed));
    }

    // Alice's published identity and its secrets in secret storage; the self-signing and
    // user-signing ones cached when asked.
    void setUpIdentity(bool cache = true) {
        // The master key carries no signer, while the other two are signed by it, which makes the
        // chain a client follows from the master key downwards.
        homeserver.setCrossSigningKeys(aliceId, crossSigningKey(master, "master", std::nullopt),
                                       crossSigningKey(selfSigning, "self_signing", master),
                                       crossSigningKey(userSigning, "user_signing", master));
        const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(ssssKey);
        // The iv and mac of the check describe key K without revealing it, so that an entered key
        // can be tested against them.
        setAccountData(
            secretStorageKeyType("K"),
            {{"algorithm", secretStorageAlgorithm}, {"iv", check.iv}, {"mac", check.mac}});
        storeSecret(secretType::masterKey, master);
        storeSecret(secretType::selfSigningKey, selfSigning);
        storeSecret(secretType::userSigningKey, userSigning);
        if (cache) {
            // With cache false the secrets stay in secret storage only, so a test can watch them
            // become cached one by one.
            await(encryption().ssss().cacheAllFor("K", ssssKey));
        }
        // The keys went straight to the server, so without this query the client would not know of
        // an identity yet.
        refreshOwnKeys();
    }

    void refreshOwnKeys() {
        // No user is named in the query below; the outdated mark is what makes Alice's list be
        // fetched again.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
    }

    // Gives null when the list has no such device, which is why tests assert on it before using
    // it.
    std::shared_ptr<SignableKey> ownDevice() {
        return encryption().userDeviceKeys().value(aliceId).deviceKeys.value("ALICEDEV");
    }
    // Cross-signing keys are filed under their public key, so it is derived from the master seed
    // here for the lookup.
    std::shared_ptr<SignableKey> ownMaster() {
        return encryption().userDeviceKeys().value(aliceId).crossSigningKeys.value(
            pkSigningPublicKey(master));
    }
};

// An identity counts as enabled once it is published, but as cached only when both the
// self-signing and the user-signing secrets are there; after the first of them isCached() is still
// false.
TEST_F(CrossSigningTest, EnabledAndCachedFollowSecretStorage) {
    EXPECT_FALSE(crossSigning().enabled());
    setUpIdentity(false);
    EXPECT_TRUE(crossSigning().enabled());
    EXPECT_FALSE(await(crossSigning().isCached()));
    await(encryption().ssss().getStored(secretType::selfSigningKey, "K", ssssKey));
    EXPECT_FALSE(await(crossSigning().isCached()));
    await(encryption().ssss().getStored(secretType::userSigningKey, "K", ssssKey));
    EXPECT_TRUE(await(crossSigning().isCached()));
}

// A secret is valid when it belongs to the published key of that kind, so the self-signing seed
// fails as a user-signing one. Missing base64 padding is accepted, while text that is no seed
// gives false rather than an exception.
TEST_F(CrossSigningTest, ValidatorsCompareWithThePublishedKeys) {
    setUpIdentity(false);
    struct Case {
        const char *name;
        QString secret;
        bool selfSigningValid;
        bool userSigningValid;
    };
    const std::vector<Case> cases = {
        {"self-signing seed", b64(selfSigning), true, false},
        {"user-signing seed", b64(userSigning), false, true},
        {"unpadded", b64(selfSigning).remove('='), true, false},
        {"another seed", b64(secureRandomBytes(32)), false, false},
        {"not base64", "!!!", false, false},
        {"empty", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crossSigning().validateSelfSigningSecret(c.secret), c.selfSigningValid);
        EXPECT_EQ(crossSigning().validateUserSigningSecret(c.secret), c.userSigningValid);
        EXPECT_EQ(encryption().ssss().hasValidator(secretType::selfSigningKey), true);
    }
}

TEST_F(CrossSigningTest, SignsTheOwnDeviceAndMasterKeyAndTheServerServesTheSignatures) {
    setUpIdentity();
    ASSERT_TRUE(ownDevice());
    ASSERT_TRUE(ownMaster());
    EXPECT_TRUE(crossSigning().signable({ownMaster()}));
    // The own device is not reported as signable, yet sign() below still signs it when it is
    // passed in.
    EXPECT_FALSE(crossSigning().signable({ownDevice()}));
    // The two keys get different signers: the device is signed by the self-signing key, the master
    // key by this device's fingerprint key.
    await(crossSigning().sign({ownDevice(), ownMaster()}));

    // What another client's keys query now shows.
    const QJsonObject device = *homeserver.deviceKeys(aliceId, "ALICEDEV");
    const QString selfSigningId = "ed25519:" + pkSigningPublicKey(selfSigning);
    const QString signature = device.value("signatures")
                                  .toObject()
                                  .value(aliceId)
                                  .toObject()
                                  .value(selfSigningId)
                                  .toString();
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_NO_THROW(
        verifyEd25519(pkSigningPublicKey(selfSigning), ownDevice()->signingContent(), signature));
    // The master key's new signature is read from the client's list, so the list has to be fetched
    // again first.
    refreshOwnKeys();
    const auto master = ownMaster();
    const QString byDevice = master->key.signatures.value(aliceId).value("ed25519:ALICEDEV");
    ASSERT_FALSE(byDevice.isEmpty());
    EXPECT_NO_THROW(
        verifyEd25519(*encryption().fingerprintKey(), master->signingContent(), byDevice));
}

// The upload can succeed as a whole and still list refused keys under "failures", by user and key
// id. A refusal of a key id that was not being signed does not throw; one naming the device or the
// master key does.
TEST_F(CrossSigningTest, ARefusedSignatureOfThisDeviceFailsOthersAreOnlyLogged) {
    setUpIdentity();
    const QString path = "/_matrix/client/v3/keys/signatures/upload";
    const auto refusing = [&](const QString &keyId) {
        return testing::ScriptedResponse::json(QJsonObject{
            {"failures",
             QJsonObject{
                 {aliceId, QJsonObject{{keyId, QJsonObject{{"errcode", "M_INVALID_SIGNATURE"},
                                                           {"error", "no"}}}}}}}});
    };
    // Each scripted answer serves one upload, so it is queued right before the call it is meant
    // for.
    homeserver.server().enqueue("POST", path, refusing("SOMEONEELSE"));
    EXPECT_NO_THROW(await(crossSigning().sign({ownDevice()})));
    homeserver.server().enqueue("POST", path, refusing("ALICEDEV"));
    EXPECT_THROW(await(crossSigning().sign({ownDevice()})), Exception);
    homeserver.server().enqueue("POST", path, refusing(pkSigningPublicKey(master)));
    EXPECT_THROW(await(crossSigning().sign({ownMaster()})), Exception);
}

TEST_F(CrossSigningTest, UnlockingWithTheRecoveryKeySelfSignsThisDevice) {
    setUpIdentity(false);
    EXPECT_TRUE(encryption().isOwnDeviceUnsigned());
    auto open = encryption().ssss().open(secretType::masterKey);
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(ssssKey);
    // Unlocking alone is enough here: its follow-up steps cache the secrets, mark the master key
    // verified and upload the device's signature.
    await(open->unlock(args));
    EXPECT_TRUE(await(crossSigning().isCached()));
    EXPECT_TRUE(ownMaster()->verified.value_or(false));
    const QJsonObject device = *homeserver.deviceKeys(aliceId, "ALICEDEV");
    EXPECT_TRUE(device.value("signatures")
                    .toObject()
                    .value(aliceId)
                    .toObject()
                    .contains("ed25519:" + pkSigningPublicKey(selfSigning)));
    refreshOwnKeys();
    EXPECT_FALSE(encryption().isOwnDeviceUnsigned());
}

TEST_F(CrossSigningTest, AMasterSecretOfAnotherIdentityIsNotSelfSigned) {
    setUpIdentity();
    // Replaces the stored master secret with a random seed, whose public key differs from the
    // published master key.
    storeSecret(secretType::masterKey, secureRandomBytes(32));
    auto open = encryption().ssss().open(secretType::masterKey);
    // Sets the key directly instead of unlocking, so that selfSign() is called only by the test
    // itself.
    open->setPrivateKey(ssssKey);
    try {
        await(crossSigning().selfSign(*open));
        ADD_FAILURE() << "self-signed with another master key";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Master pubkey key doesn't match");
    }
    EXPECT_FALSE(ownMaster()->verified.value_or(false));
    // The mismatch is found before anything is uploaded, so the server must have seen no signature
    // request.
    EXPECT_EQ(requestCount("keys/signatures/upload"), 0);
}

TEST_F(CrossSigningTest, WithoutTheOwnKeyListSignFails) {
    encryption().mutableUserDeviceKeys().remove(aliceId);
    try {
        // Even an empty list of keys throws, because the own key list is looked up before there is
        // anything to sign.
        await(crossSigning().sign({}));
        ADD_FAILURE() << "signed without keys";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "[sign] keys are not in cache but sign was called");
    }
}

} // namespace
} // namespace zv
