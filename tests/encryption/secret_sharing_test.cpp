/*
 * Drives the client's secret sharing against a second Olm device of the same user, both ways:
 * answering that device's requests, and asking it for secrets and judging its answers. A test
 * publishes device keys on the homeserver, refreshes the client's copy of them, and mostly hands
 * ready-made events straight to handleToDeviceEvent. What the client sends is taken from the
 * homeserver's to-device queue and decrypted by the peer. The order matters: keys published after
 * a refresh are unknown to the client until the next one, and an answer counts only while its
 * request is pending.
 */
#include "encryption/identity_fixture.h"
#include "encryption/libolm_peer.h"
#include "support/event_json.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::b64;
using testing::processEventsUntil;

// Alice's identity with a second device of hers, ALICE2, made on libolm's own API.
class SecretSharingTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        setUpIdentity(false);
        // Opening an Olm session to ALICE2 uses up one of its one-time keys, so without these the
        // client could encrypt neither a request nor an answer to it.
        homeserver.setOneTimeKeys(aliceId, other.deviceId, other.oneTimeKeys(5));
    }

    // The device's keys as published: with its own signature, and with the self-signing
    // key's when signed.
    void publish(testing::LibolmPeer &device, bool crossSigned) {
        QJsonObject keys = device.deviceKeys();
        if (crossSigned) {
            keys = withSelfSigningSignature(keys);
        }
        homeserver.setDeviceKeys(device.userId, device.deviceId, keys);
    }

    // Call this after publishing keys, since device() and the client's checks read the client's
    // own copy and not the homeserver's. Users other than Alice whose devices matter to the test
    // are passed in.
    void refresh(const QStringList &users = {}) { trustOwnKeys(users); }

    // An unknown user or device gives a null pointer, so check before dereferencing. The object is
    // shared with the client: a flag set through it, such as blocked, changes what the client
    // itself sees.
    std::shared_ptr<DeviceKeys> device(const QString &userId, const QString &deviceId) {
        return encryption().userDeviceKeys().value(userId).deviceKeys.value(deviceId);
    }

    ToDeviceEvent secretRequest(const QString &sender, const QString &deviceId, const QString &name,
                                const QString &senderKey) {
        // Built as the client would see it after decryption: the content is in the clear, and the
        // last field keeps the algorithm and the sender's curve25519 key as proof of which device
        // it came over. The request id is fixed at req1, which an answer has to repeat.
        ToDeviceEvent event{
            "m.secret.request",
            {{"action", "request"},
             {"requesting_device_id", deviceId},
             {"request_id", "req1"},
             {"name", name}},
            sender,
            QJsonObject{{"algorithm", "m.olm.v1.curve25519-aes-sha2"}, {"sender_key", senderKey}}};
        return event;
    }

    // What ALICE2 reads of the to-device messages waiting for it.
    QList<QJsonObject> otherReceives() {
        QList<QJsonObject> plaintexts;
        // Taking the messages empties the queue, so a second call returns only what was sent in
        // between. The periodic request test counts on this.
        const QList<QJsonObject> events = homeserver.takeToDevice(aliceId, other.deviceId);
        for (const QJsonObject &event : events) {
            EXPECT_EQ(event.value("type").toString(), "m.room.encrypted");
            const QJsonObject content = event.value("content").toObject();
            // An Olm event holds one ciphertext per recipient, keyed by the recipient's curve25519
            // key. The type beside the body tells the peer whether the message opens a session or
            // continues one.
            const QJsonObject entry =
                content.value("ciphertext").toObject().value(other.curve25519).toObject();
            plaintexts.append(other.decrypt(content.value("sender_key").toString(),
                                            entry.value("type").toInt(),
                                            entry.value("body").toString()));
        }
        return plaintexts;
    }

    // The secret is a JSON value and not a string, so that a test can send a number. With
    // encrypted false the encrypted content stays unset, which is how an event that arrived in
    // plain text looks.
    ToDeviceEvent secretSend(const QString &requestId, const QJsonValue &secret,
                             const QString &senderKey, bool encrypted = true) {
        ToDeviceEvent event{
            "m.secret.send", {{"request_id", requestId}, {"secret", secret}}, aliceId, {}};
        if (encrypted) {
            event.encryptedContent = QJsonObject{{"algorithm", "m.olm.v1.curve25519-aes-sha2"},
                                                 {"sender_key", senderKey}};
        }
        return event;
    }

    // The id of the request this device just sent to ALICE2 for the type.
    QString requestFromOther(const QString &type) {
        await(encryption().ssss().request(type));
        const QList<QJsonObject> received = otherReceives();
        // A fatal ASSERT cannot be used in a function that returns a value. An empty id is
        // returned instead, and a caller can stop on that.
        EXPECT_EQ(received.size(), 1);
        if (received.isEmpty()) {
            return {};
        }
        const QJsonObject content = received.first().value("content").toObject();
        EXPECT_EQ(received.first().value("type").toString(), "m.secret.request");
        EXPECT_EQ(content.value("action").toString(), "request");
        EXPECT_EQ(content.value("name").toString(), type);
        EXPECT_EQ(content.value("requesting_device_id").toString(), "ALICEDEV");
        return content.value("request_id").toString();
    }

    SecretStorage &ssss() { return encryption().ssss(); }

    testing::LibolmPeer other{"@alice:localhost", "ALICE2"};
};

TEST_F(SecretSharingTest, AVerifiedOwnDeviceGetsACachedSecretOverOlm) {
    publish(other, true);
    refresh();
    ASSERT_TRUE(device(aliceId, other.deviceId)->isVerified());
    // Requests are answered from the cache, so it has to be filled before one is handled.
    await(ssss().cacheAllFor("K", ssssKey));

    await(ssss().handleToDeviceEvent(
        secretRequest(aliceId, other.deviceId, secretType::selfSigningKey, other.curve25519)));
    const QList<QJsonObject> received = otherReceives();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value("type").toString(), "m.secret.send");
    // The whole object is compared, so an extra field in the answer would fail the test too.
    EXPECT_EQ(received.first().value("content").toObject(),
              (QJsonObject{{"request_id", "req1"}, {"secret", b64(selfSigning)}}));
}

// The request sent at the end is the accepted one, and the refused cases are departures from it.
// Its answer shows that the silence before came from the refusals and not from an empty cache or a
// missing session key.
TEST_F(SecretSharingTest, RequestsThatMustNotBeAnsweredGetNothing) {
    testing::LibolmPeer bob{"@bob:localhost", "BOBDEV"};
    testing::LibolmPeer unsignedDevice{"@alice:localhost", "ALICE3"};
    testing::LibolmPeer blockedDevice{"@alice:localhost", "ALICE4"};
    publish(other, true);
    publish(unsignedDevice, false);
    publish(blockedDevice, true);
    publish(bob, false);
    refresh({bobId});
    // Cross-signed, but its own signature is another message's.
    testing::LibolmPeer forger{"@alice:localhost", "ALICE5"};
    QJsonObject forged = forger.deviceKeys();
    forged.insert("signatures",
                  QJsonObject{{aliceId, QJsonObject{{"ed25519:ALICE5", forger.sign("other")}}}});
    homeserver.setDeviceKeys(aliceId, "ALICE5", withSelfSigningSignature(forged));
    // The forged keys were published after the first refresh, so the client has to read the list
    // again to know ALICE5 at all.
    refresh();
    await(ssss().cacheAllFor("K", ssssKey));
    ASSERT_TRUE(device(aliceId, blockedDevice.deviceId));
    // The block exists only in the client. ALICE4's keys are signed just as ALICE2's are, so this
    // flag alone sets the two apart.
    device(aliceId, blockedDevice.deviceId)->blocked = true;

    struct Case {
        const char *name;
        ToDeviceEvent event;
    };
    const std::vector<Case> cases = {
        {"blocked own device", secretRequest(aliceId, blockedDevice.deviceId,
                                             secretType::selfSigningKey, blockedDevice.curve25519)},
        {"own device without a valid signature of its own",
         secretRequest(aliceId, forger.deviceId, secretType::selfSigningKey, forger.curve25519)},
        {"unsigned own device",
         secretRequest(aliceId, unsignedDevice.deviceId, secretType::selfSigningKey,
                       unsignedDevice.curve25519)},
        {"another user's device",
         secretRequest(bobId, bob.deviceId, secretType::selfSigningKey, bob.curve25519)},
        {"another user naming our device",
         secretRequest(bobId, other.deviceId, secretType::selfSigningKey, other.curve25519)},
        {"sent by another device than it names",
         secretRequest(aliceId, other.deviceId, secretType::selfSigningKey, bob.curve25519)},
        {"master key, never cached",
         secretRequest(aliceId, other.deviceId, secretType::masterKey, other.curve25519)},
        {"secret not held",
         secretRequest(aliceId, other.deviceId, "com.example.unknown", other.curve25519)},
        {"cancellation", ToDeviceEvent{"m.secret.request",
                                       {{"action", "request_cancellation"},
                                        {"requesting_device_id", other.deviceId},
                                        {"request_id", "req1"},
                                        {"name", secretType::selfSigningKey}},
                                       aliceId,
                                       std::nullopt}},
        {"name not a text", secretRequest(aliceId, other.deviceId, "", other.curve25519)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToDeviceEvent event = c.event;
        if (QString(c.name) == "name not a text") {
            // secretRequest takes the name as text, so the number is put in afterwards, on a copy
            // because the cases are const.
            event.content.insert("name", 5);
        }
        await(ssss().handleToDeviceEvent(event));
        // The device named in a request and the device that sent it can differ, as in the case
        // that names ALICE2 but carries Bob's key. The queues of all five devices are therefore
        // checked, not just that of the named one.
        EXPECT_TRUE(homeserver.pendingToDevice(aliceId, other.deviceId).isEmpty());
        EXPECT_TRUE(homeserver.pendingToDevice(aliceId, blockedDevice.deviceId).isEmpty());
        EXPECT_TRUE(homeserver.pendingToDevice(aliceId, unsignedDevice.deviceId).isEmpty());
        EXPECT_TRUE(homeserver.pendingToDevice(bobId, bob.deviceId).isEmpty());
        EXPECT_TRUE(homeserver.pendingToDevice(aliceId, forger.deviceId).isEmpty());
    }
    // The same request from the verified device is answered.
    await(ssss().handleToDeviceEvent(
        secretRequest(aliceId, other.deviceId, secretType::selfSigningKey, other.curve25519)));
    EXPECT_EQ(homeserver.pendingToDevice(aliceId, other.deviceId).size(), 1);
}

TEST_F(SecretSharingTest, OnlyAValidTimelyEncryptedAnswerFromAnAskedDeviceIsCached) {
    publish(other, true);
    refresh();
    const QString type = secretType::selfSigningKey;
    // Nothing may be cached at the start, or the checks below could not tell an accepted answer
    // from an old entry.
    ASSERT_FALSE(await(ssss().getCached(type)));
    const QString requestId = requestFromOther(type);
    ASSERT_FALSE(requestId.isEmpty());
    testing::LibolmPeer stranger{"@alice:localhost", "ALICE9"};

    struct Case {
        const char *name;
        ToDeviceEvent event;
    };
    // All of these carry or imitate an answer to the one pending request. The random bytes are
    // proper base64, so they can be told from the real key only by their value.
    const std::vector<Case> refused = {
        {"unencrypted", secretSend(requestId, b64(selfSigning), other.curve25519, false)},
        {"unknown request", secretSend("other", b64(selfSigning), other.curve25519)},
        {"from a device not asked", secretSend(requestId, b64(selfSigning), stranger.curve25519)},
        {"not a text", secretSend(requestId, 5, other.curve25519)},
        {"not the real key", secretSend(requestId, b64(secureRandomBytes(32)), other.curve25519)},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        await(ssss().handleToDeviceEvent(c.event));
        EXPECT_FALSE(await(ssss().getCached(type)));
        // A refused answer must leave the request open; otherwise a bad answer arriving first
        // would shut out the good one.
        EXPECT_TRUE(ssss().pendingRequests().contains(requestId));
    }
    ToDeviceEvent fromBob = secretSend(requestId, b64(selfSigning), other.curve25519);
    // Everything but the sender is right here. That the next answer is accepted also shows that
    // this one left the request pending.
    fromBob.sender = bobId;
    await(ssss().handleToDeviceEvent(fromBob));
    EXPECT_FALSE(await(ssss().getCached(type)));

    await(ssss().handleToDeviceEvent(secretSend(requestId, b64(selfSigning), other.curve25519)));
    EXPECT_EQ(await(ssss().getCached(type)), b64(selfSigning));
    EXPECT_FALSE(ssss().pendingRequests().contains(requestId));
    // The entry must be in the database as well, not only in memory.
    EXPECT_TRUE(await(client->database().ssssCacheBox().get(type)));
}

TEST_F(SecretSharingTest, AnAnswerSixteenMinutesLateEndsTheRequestButIsNotStored) {
    publish(other, true);
    refresh();
    const QString type = secretType::userSigningKey;
    const QString requestId = requestFromOther(type);
    clock->advance(std::chrono::minutes(16));
    // Secret, sender and request id are all right, so lateness is the only ground for dropping it.
    // Unlike the refused answers in the test above, it does close the request.
    await(ssss().handleToDeviceEvent(secretSend(requestId, b64(userSigning), other.curve25519)));
    EXPECT_FALSE(ssss().pendingRequests().contains(requestId));
    EXPECT_FALSE(await(ssss().getCached(type)));
}

TEST_F(SecretSharingTest, OnlyVerifiedOtherOwnDevicesAreAsked) {
    testing::LibolmPeer unsignedDevice{"@alice:localhost", "ALICE3"};
    publish(unsignedDevice, false);
    refresh();
    // Only this device and an unsigned one: nobody to ask.
    await(ssss().request(secretType::selfSigningKey));
    // With nobody to ask, no request may be recorded either, as no answer could ever close it.
    EXPECT_TRUE(ssss().pendingRequests().isEmpty());
    EXPECT_TRUE(homeserver.pendingToDevice(aliceId, unsignedDevice.deviceId).isEmpty());
}

TEST_F(SecretSharingTest, MissingSecretsAreAskedForAtMostOnceInFifteenMinutesByASignedDevice) {
    publish(other, true);
    refresh();
    // Unsigned, this device asks nobody.
    await(ssss().periodicallyRequestMissingCache());
    EXPECT_TRUE(homeserver.pendingToDevice(aliceId, other.deviceId).isEmpty());

    const std::optional<QJsonObject> own = homeserver.deviceKeys(aliceId, "ALICEDEV");
    ASSERT_TRUE(own);
    // The signature is added to the keys the homeserver already holds, so the device's own
    // signature stays in place.
    homeserver.setDeviceKeys(aliceId, "ALICEDEV", withSelfSigningSignature(*own));
    refresh();
    ASSERT_FALSE(encryption().isOwnDeviceUnsigned());
    await(ssss().periodicallyRequestMissingCache());
    // The clock has not moved since the first call, so this one must send nothing.
    await(ssss().periodicallyRequestMissingCache());
    // The self-signing and user-signing keys; there is no backup secret.
    QStringList asked;
    for (const QJsonObject &plaintext : otherReceives()) {
        asked.append(plaintext.value("content").toObject().value("name").toString());
    }
    // The lists are compared in order: self-signing first, then user-signing, once each although
    // the method ran twice.
    EXPECT_EQ(asked, (QStringList{secretType::selfSigningKey, secretType::userSigningKey}));

    clock->advance(std::chrono::minutes(16));
    await(ssss().periodicallyRequestMissingCache());
    // The queue was emptied above and no answer came, so these two are fresh requests for the same
    // two secrets.
    EXPECT_EQ(otherReceives().size(), 2);
}

TEST_F(SecretSharingTest, ASecretSentOverOlmIsRoutedFromTheToDeviceIntake) {
    publish(other, true);
    refresh();
    const QString type = secretType::selfSigningKey;
    const QString requestId = requestFromOther(type);
    // ALICE2 answers over the session this device's request opened.
    const QJsonObject plaintext = testing::olmPlaintext(
        "m.secret.send", {{"request_id", requestId}, {"secret", b64(selfSigning)}},
        {aliceId, other.ed25519}, {aliceId, *encryption().fingerprintKey()});
    const QJsonObject content = other.encrypt(*encryption().identityKey(), plaintext);
    const QList<BasicEventWithSender> events{
        BasicEventWithSender("m.room.encrypted", content, aliceId)};
    await(encryption().handleToDeviceEvents(events, nullptr));
    // Announced once the entry is stored.
    EXPECT_TRUE(processEventsUntil([&] { return ssss().onSecretCached.latest() == "K"; }));
    EXPECT_FALSE(ssss().pendingRequests().contains(requestId));
    EXPECT_EQ(await(ssss().getCached(type)), b64(selfSigning));
}

} // namespace
} // namespace zv
