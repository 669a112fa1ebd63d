#include "api/logger.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/escrow_records.h"
#include "encryption/identity_fixture.h"
#include "encryption/libolm_peer.h"
#include "encryption/secret_storage_keys.h"
#include "room/room.h"
#include "room/timeline_display.h"
#include "support/crypto_identity_job.h"
#include "support/event_json.h"
#include "support/fake_company_server.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

QJsonObject parse(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

using testing::escrowFor;

class KeyEscrowServiceTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        importantStateEvents.insert(escrowType::companyKey);
        IdentityFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        const QString base = company.baseUrl().toString();
        coordinator = std::make_unique<CryptoIdentityCoordinator>(
            credentials, [base](Client &c) { return makeEscrowClient(c, base); });
    }

    void TearDown() override {
        if (service) {
            waitUntilIdle();
        }
        service.reset();
        coordinator.reset();
        IdentityFixture::TearDown();
    }

    QString accountKey() const { return cryptoAccountKey(*client); }
    CryptoIdentityState state() const { return coordinator->stateOf(accountKey()); }

    void runIdentityJob() {
        ASSERT_TRUE(testing::runCryptoIdentityJob(*coordinator, *client, *clock));
    }

    // An announcements room of the own server (or another's) where the owner has the power.
    QString announcementsRoom(const QString &owner, qint64 ownerPower,
                              const QString &server = QStringLiteral("localhost")) {
        const QString other = owner == aliceId ? bobId : aliceId;
        const QString roomId = homeserver.createRoom(owner, {other});
        EXPECT_TRUE(processEventsUntil([&] { return client->getRoomById(roomId) != nullptr; }));
        homeserver.appendEvent(roomId, owner, "m.room.power_levels",
                               {{"users", QJsonObject{{owner, ownerPower}}}}, QString());
        const QString alias = "#announcements:" + server;
        homeserver.appendEvent(roomId, owner, "m.room.canonical_alias", {{"alias", alias}},
                               QString());
        EXPECT_TRUE(processEventsUntil(
            [&] {
                const std::shared_ptr<Room> room = client->getRoomById(roomId);
                // The power levels came before; the service reads them from the store.
                return room && room->canonicalAlias() == alias;
            },
            30000));
        return roomId;
    }

    void publish(const QString &roomId, const QString &sender, const QString &publicKey) {
        homeserver.appendEvent(roomId, sender, escrowType::companyKey, {{"public_key", publicKey}},
                               QString());
        EXPECT_TRUE(processEventsUntil(
            [&] {
                const std::optional<CompanyKeyPublication> found = companyKeyPublication(*client);
                return found && found->publicKey == publicKey;
            },
            30000));
    }

    void startService(bool owner) {
        isOwner = owner;
        service = std::make_unique<KeyEscrowService>(
            *client, *coordinator, credentials, coordinator->makeEscrowClient(*client),
            [this](Client &) -> QCoro::Task<bool> { co_return isOwner; });
        service->setNoticeCallback([this](const QString &userId, const QString &device) {
            notices.append(userId + "|" + device);
        });
        service->start();
    }

    void waitUntilIdle() {
        ASSERT_TRUE(processEventsUntil([&] { return !service->busy(); }, 120000));
    }

    int companyKeyStates(const QString &roomId) {
        int count = 0;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            count += event.value("type").toString() == escrowType::companyKey ? 1 : 0;
        }
        return count;
    }

    QList<QJsonObject> messagesOf(const QString &userId, const QString &deviceId,
                                  const QString &type) {
        QList<QJsonObject> found;
        for (const QJsonObject &event : homeserver.pendingToDevice(userId, deviceId)) {
            if (event.value("type").toString() == type) {
                found.append(event.value("content").toObject());
            }
        }
        return found;
    }

    testing::FakeCompanyServer company;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
    std::unique_ptr<KeyEscrowService> service;
    // What the company server answers about Alice being an owner.
    bool isOwner = false;
    QStringList notices;
};

TEST(CompanyPublicKey, IsAValidCanonicalKeyOf32Bytes) {
    const QString valid = generatePkKeyPair().publicKey;
    EXPECT_TRUE(isValidCompanyPublicKey(valid));
    const QString zeros = QString::fromLatin1(
        QByteArray(32, '\0').toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    EXPECT_FALSE(isValidCompanyPublicKey(zeros));
    // The last character carries bits past the 32 bytes: not the canonical form.
    QString nonCanonical = zeros;
    nonCanonical[42] = QLatin1Char('B');
    EXPECT_FALSE(isValidCompanyPublicKey(nonCanonical));
    EXPECT_FALSE(isValidCompanyPublicKey(valid.left(42)));
    EXPECT_FALSE(isValidCompanyPublicKey(valid + "="));
}

TEST_F(KeyEscrowServiceTest, TheOwnersFirstReadyDevicePublishesTheCompanyKeyOnceAndEscrows) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runIdentityJob();
    ASSERT_EQ(state(), CryptoIdentityState::ready);
    const QString roomId = announcementsRoom(aliceId, 100);

    startService(true);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return homeserver.stateEvent(roomId, escrowType::companyKey).has_value() &&
                   homeserver.accountData(aliceId, escrowType::keyEscrow).contains("ciphertext");
        },
        120000));
    waitUntilIdle();

    const QString publicKey = homeserver.stateEvent(roomId, escrowType::companyKey)
                                  ->value("content")
                                  .toObject()
                                  .value("public_key")
                                  .toString();
    const std::optional<QString> privateKey = await(credentials->read(service->companyKeyEntry()));
    ASSERT_TRUE(privateKey);
    EXPECT_EQ(pkPublicKeyFromPrivateKey(*privateKey), publicKey);

    const QJsonObject escrow = homeserver.accountData(aliceId, escrowType::keyEscrow);
    const std::optional<QString> defaultKey = encryption().ssss().defaultKeyId();
    EXPECT_EQ(escrow.value("company_key").toString(), publicKey);
    EXPECT_EQ(escrow.value("key_id").toString(), defaultKey.value_or(QString()));
    const QJsonObject plain = parse(pkDecryptWithPrivateKey(*privateKey, escrow));
    EXPECT_EQ(plain.value("user_id").toString(), aliceId);
    EXPECT_EQ(plain.value("recovery_key").toString(),
              await(credentials->read(recoveryKeyStorageKey(aliceId))).value_or(QString()));

    // A later cycle finds it published and escrowed, and its own local copies of the account
    // data start no further cycle.
    const int cycles = service->refreshCycles();
    await(service->refresh());
    waitUntilIdle();
    EXPECT_EQ(service->refreshCycles(), cycles + 1);
    EXPECT_EQ(companyKeyStates(roomId), 1);
}

TEST_F(KeyEscrowServiceTest, AnOwnerWithoutTheFullPowerOrOnAnotherServerNeverPublishes) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runIdentityJob();
    ASSERT_EQ(state(), CryptoIdentityState::ready);
    const QString weak = announcementsRoom(aliceId, 99);
    const QString foreign = announcementsRoom(aliceId, 100, QStringLiteral("elsewhere.example"));

    startService(true);
    waitUntilIdle();
    await(service->refresh());

    EXPECT_FALSE(homeserver.stateEvent(weak, escrowType::companyKey));
    EXPECT_FALSE(homeserver.stateEvent(foreign, escrowType::companyKey));
    EXPECT_FALSE(await(credentials->read(service->companyKeyEntry())));
    EXPECT_FALSE(homeserver.accountData(aliceId, escrowType::keyEscrow).contains("ciphertext"));
}

// Alice holds the company key; Bob's new device asks her for his recovery key.
class KeyEscrowHolderTest : public KeyEscrowServiceTest {
protected:
    void SetUp() override {
        KeyEscrowServiceTest::SetUp();
        roomId = announcementsRoom(aliceId, 100);
        await(credentials->write(QStringLiteral("company_key_") + accountKey(),
                                 companyPair.privateKey));
        publish(roomId, aliceId, companyPair.publicKey);
        homeserver.setDeviceKeys(bobId, bobDevice.deviceId, bobDevice.deviceKeys());
        startService(true);
        waitUntilIdle();
    }

    QJsonObject request(const QString &requestId, const QString &deviceId = "BOBDEV") {
        return {{"request_id", requestId},
                {"device_id", deviceId},
                {"device_name", "Bob's laptop"},
                {"ephemeral", requestPair.publicKey},
                {"escrow", escrowFor(companyPair.publicKey, bobId, "BK", "bob recovery key")}};
    }

    void send(const QJsonObject &content) {
        homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockRequest, content);
    }

    // Answers at Bob's device, in the order sent.
    QList<QJsonObject> answers() {
        return messagesOf(bobId, bobDevice.deviceId, escrowType::unlockAnswer);
    }

    PkKeyPair companyPair = generatePkKeyPair();
    PkKeyPair requestPair = generatePkKeyPair();
    testing::LibolmPeer bobDevice{"@bob:localhost", "BOBDEV"};
    QString roomId;
};

TEST_F(KeyEscrowHolderTest, AListedDeviceGetsItsRecoveryKeyOnceAndTheHolderIsTold) {
    send(request("r1"));
    send(request("r1"));
    send(request("r2"));
    ASSERT_TRUE(processEventsUntil([&] { return answers().size() >= 2; }, 60000));
    ASSERT_TRUE(processEventsUntil([&] { return notices.size() >= 2; }, 30000));

    const QList<QJsonObject> answered = answers();
    ASSERT_EQ(answered.size(), 2);
    EXPECT_EQ(answered[0].value("request_id").toString(), "r1");
    EXPECT_EQ(answered[1].value("request_id").toString(), "r2");
    const QJsonObject plain = parse(pkDecryptWithPrivateKey(requestPair.privateKey, answered[0]));
    EXPECT_EQ(plain.value("request_id").toString(), "r1");
    EXPECT_EQ(plain.value("user_id").toString(), bobId);
    EXPECT_EQ(plain.value("key_id").toString(), "BK");
    EXPECT_EQ(plain.value("recovery_key").toString(), "bob recovery key");
    EXPECT_EQ(notices.first(), bobId + "|Bob's laptop");
}

TEST_F(KeyEscrowHolderTest, RequestsThatDoNotCheckOutGetNoAnswer) {
    // A device of Bob's that the server lists and that Alice blocked.
    const testing::LibolmPeer blocked{"@bob:localhost", "BOBOLD"};
    homeserver.setDeviceKeys(bobId, blocked.deviceId, blocked.deviceKeys());
    encryption().mutableUserDeviceKeys()[bobId].outdated = true;
    await(encryption().updateUserDeviceKeys({bobId}));
    const std::shared_ptr<DeviceKeys> blockedKeys =
        encryption().userDeviceKeys().value(bobId).deviceKeys.value(blocked.deviceId);
    ASSERT_TRUE(blockedKeys);
    blockedKeys->blocked = true;
    Logger::instance().entries.clear();

    const PkKeyPair olderCompany = generatePkKeyPair();
    QJsonObject blockedDevice = request("blocked-device", blocked.deviceId);
    QJsonObject unknownDevice = request("unknown-device", "GHOSTDEV");
    QJsonObject olderKey = request("older-key");
    olderKey.insert("escrow", escrowFor(olderCompany.publicKey, bobId, "BK", "k"));
    QJsonObject othersEscrow = request("others-escrow");
    othersEscrow.insert("escrow", escrowFor(companyPair.publicKey, aliceId, "BK", "k"));
    QJsonObject zeroEphemeral = request("zero-ephemeral");
    zeroEphemeral.insert("ephemeral",
                         QString::fromLatin1(QByteArray(32, '\0').toBase64(
                             QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)));
    for (const QJsonObject &bad :
         {blockedDevice, unknownDevice, olderKey, othersEscrow, zeroEphemeral}) {
        send(bad);
    }
    // Worked in arrival order: once this one is answered, the others were judged.
    send(request("good"));
    ASSERT_TRUE(processEventsUntil([&] { return !answers().isEmpty(); }, 60000));

    const QList<QJsonObject> answered = answers();
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].value("request_id").toString(), "good");
    EXPECT_TRUE(homeserver.pendingToDevice(bobId, "GHOSTDEV").isEmpty());
    EXPECT_TRUE(messagesOf(bobId, blocked.deviceId, escrowType::unlockAnswer).isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return notices.size() >= 1; }, 30000));
    EXPECT_EQ(notices.size(), 1);
    // Each refusal is logged with its sender; the one whose escrow is another user's as such.
    QStringList refusals;
    for (const LogEvent &entry : std::as_const(Logger::instance().entries)) {
        if (entry.message.startsWith(QStringLiteral("Key escrow request"))) {
            refusals.append(entry.message + " - " + entry.error.value_or(QString()));
        }
    }
    const QString rejected = "Key escrow request rejected - " + bobId;
    EXPECT_EQ(refusals, (QStringList{rejected, rejected, rejected,
                                     "Key escrow request identity mismatch - " + bobId, rejected}));
}

// Alice's new device cannot open her identity; Bob holds the company key.
class KeyEscrowRequesterTest : public KeyEscrowServiceTest {
protected:
    void SetUp() override {
        KeyEscrowServiceTest::SetUp();
        setUpIdentity(true);
        homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                                  {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
        runIdentityJob();
        ASSERT_EQ(state(), CryptoIdentityState::locked);
        homeserver.createSession(bobId, "BOBDEV");
        const QString roomId = announcementsRoom(bobId, 100);
        publish(roomId, bobId, companyPair.publicKey);
        setAccountData(escrowType::keyEscrow,
                       escrowFor(companyPair.publicKey, aliceId, "K", encodeRecoveryKey(ssssKey)));
    }

    QList<QJsonObject> requests() { return messagesOf(bobId, "BOBDEV", escrowType::unlockRequest); }

    // What Bob's app sends back for the request; for another user or request when given.
    QJsonObject answerTo(const QJsonObject &request, const QString &forUser = {},
                         const QString &forRequest = {}) {
        return testing::holderAnswer(
            companyPair.privateKey, request, forUser.isEmpty() ? aliceId : forUser,
            forRequest.isEmpty() ? request.value("request_id").toString() : forRequest);
    }

    PkKeyPair companyPair = generatePkKeyPair();
};

TEST_F(KeyEscrowRequesterTest, ALockedDeviceAsksTheHolderAndOpensItsOldMessagesWithTheAnswer) {
    startService(false);
    ASSERT_TRUE(processEventsUntil([&] { return !requests().isEmpty(); }, 60000));
    EXPECT_TRUE(service->needsUnlock());
    EXPECT_EQ(service->unlockState(), EscrowUnlockState::waiting);
    const QJsonObject request = requests().first();
    EXPECT_EQ(request.value("device_id").toString(), "ALICEDEV");
    EXPECT_TRUE(isValidCompanyPublicKey(request.value("ephemeral").toString()));

    homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            answerTo(request));
    ASSERT_TRUE(processEventsUntil(
        [&] { return service->unlockState() == EscrowUnlockState::restored; }, 60000));
    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_TRUE(await(encryption().crossSigning().isCached()));
    EXPECT_FALSE(await(credentials->read(service->pendingUnlockEntry())));
    EXPECT_FALSE(await(
        credentials->read(service->unlockRecordEntry(request.value("request_id").toString()))));
}

TEST_F(KeyEscrowRequesterTest, OnlyTheHoldersAnswerForThisUserAndRequestIsTaken) {
    startService(false);
    ASSERT_TRUE(processEventsUntil([&] { return !requests().isEmpty(); }, 60000));
    const QJsonObject request = requests().first();
    const QString requestId = request.value("request_id").toString();
    // A sound answer from someone who is not the holder, and the holder's for another request.
    homeserver.sendToDevice("@carol:localhost", aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            answerTo(request));
    homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            answerTo(request, QString(), "another-request"));
    // The holder's, for this request, but made out to another user.
    homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            answerTo(request, "@mallory:localhost"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return service->unlockState() == EscrowUnlockState::failed; }, 60000));
    waitUntilIdle();
    EXPECT_EQ(state(), CryptoIdentityState::locked);
    EXPECT_FALSE(await(credentials->read(service->pendingUnlockEntry())));
    EXPECT_FALSE(await(credentials->read(service->unlockRecordEntry(requestId))));
}

TEST_F(KeyEscrowRequesterTest, ADeviceRestartedWhileWaitingSendsAgainOnlyAtItsRetryTime) {
    startService(false);
    ASSERT_TRUE(processEventsUntil([&] { return !requests().isEmpty(); }, 60000));
    waitUntilIdle();
    const QString requestId = requests().first().value("request_id").toString();
    service.reset();

    startService(false);
    waitUntilIdle();
    EXPECT_EQ(service->unlockState(), EscrowUnlockState::waiting);
    EXPECT_EQ(requests().size(), 1);

    clock->advance(KeyEscrowService::unlockRetryInterval);
    ASSERT_TRUE(processEventsUntil([&] { return requests().size() == 2; }, 60000));
    // The same request, with the same one-time key.
    EXPECT_EQ(requests()[1].value("request_id").toString(), requestId);
    EXPECT_EQ(requests()[1].value("ephemeral"), requests()[0].value("ephemeral"));
}

TEST_F(KeyEscrowRequesterTest, AnEscrowOfAnOlderCompanyKeySendsNoRequest) {
    setAccountData(escrowType::keyEscrow, escrowFor(generatePkKeyPair().publicKey, aliceId, "K",
                                                    encodeRecoveryKey(ssssKey)));
    startService(false);
    waitUntilIdle();
    EXPECT_FALSE(service->needsUnlock());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(service->unlockState(), EscrowUnlockState::idle);
}

// Alice owns the company and published its key. ALICE2 is another device of hers, cross-signed
// and so trusted; ALICE3 is hers too, but not cross-signed.
class KeyEscrowCustodyTest : public KeyEscrowServiceTest {
protected:
    void SetUp() override {
        KeyEscrowServiceTest::SetUp();
        setUpIdentity(false);
        roomId = announcementsRoom(aliceId, 100);
        publish(roomId, aliceId, companyPair.publicKey);
        homeserver.setDeviceKeys(aliceId, trusted.deviceId,
                                 withSelfSigningSignature(trusted.deviceKeys()));
        homeserver.setOneTimeKeys(aliceId, trusted.deviceId, trusted.oneTimeKeys(5));
        homeserver.setDeviceKeys(aliceId, untrusted.deviceId, untrusted.deviceKeys());
        homeserver.setOneTimeKeys(aliceId, untrusted.deviceId, untrusted.oneTimeKeys(5));
        trustOwnKeys();
        ASSERT_TRUE(deviceOf(trusted) && deviceOf(trusted)->isVerified());
        ASSERT_TRUE(deviceOf(untrusted) && !deviceOf(untrusted)->isVerified());
        handledSubscription = encryption().onHandledToDeviceEvent.listen(
            &handledContext, [this](const ToDeviceEvent &event) { handled.append(event.type); });
    }

    std::shared_ptr<DeviceKeys> deviceOf(const testing::LibolmPeer &peer) {
        return encryption().userDeviceKeys().value(aliceId).deviceKeys.value(peer.deviceId);
    }

    // The messages of the type this device sent to the peer, decrypted there, in order.
    QList<QJsonObject> receivedBy(testing::LibolmPeer &peer, const QString &type) {
        QList<QJsonObject> found;
        for (const QJsonObject &event : homeserver.takeToDevice(aliceId, peer.deviceId)) {
            EXPECT_EQ(event.value("type").toString(), "m.room.encrypted");
            const QJsonObject content = event.value("content").toObject();
            const QJsonObject entry =
                content.value("ciphertext").toObject().value(peer.curve25519).toObject();
            const QJsonObject plain =
                peer.decrypt(content.value("sender_key").toString(), entry.value("type").toInt(),
                             entry.value("body").toString());
            if (plain.value("type").toString() == type) {
                found.append(plain.value("content").toObject());
            }
        }
        return found;
    }

    // The peer sends the message to this device Olm-encrypted, over a new session the first
    // time.
    void sendFrom(testing::LibolmPeer &peer, const QString &type, const QJsonObject &content) {
        const QString identityKey = *encryption().identityKey();
        if (peer.lastSessionId.isEmpty()) {
            const QMap<QString, QJsonObject> oneTime = homeserver.oneTimeKeys(aliceId, "ALICEDEV");
            for (auto it = oneTime.constBegin(); it != oneTime.constEnd(); ++it) {
                if (!usedOneTimeKeys.contains(it.key())) {
                    usedOneTimeKeys.insert(it.key());
                    peer.startSession(identityKey, it->value("key").toString());
                    break;
                }
            }
            ASSERT_FALSE(peer.lastSessionId.isEmpty());
        }
        const QJsonObject plaintext = testing::olmPlaintext(
            type, content, {aliceId, peer.ed25519}, {aliceId, *encryption().fingerprintKey()});
        homeserver.sendToDevice(aliceId, aliceId, "ALICEDEV", "m.room.encrypted",
                                peer.encrypt(identityKey, plaintext));
    }

    // Until this device has handled that many messages of the type and the service is done
    // with them.
    void waitHandled(const QString &type, qsizetype count) {
        ASSERT_TRUE(processEventsUntil([&] { return handled.count(type) >= count; }, 60000));
        await(encryption().onHandledToDeviceEvent.delivered());
        waitUntilIdle();
    }

    std::optional<QString> storedCompanyKey() {
        return await(credentials->read(service->companyKeyEntry()));
    }

    PkKeyPair companyPair = generatePkKeyPair();
    testing::LibolmPeer trusted{"@alice:localhost", "ALICE2"};
    testing::LibolmPeer untrusted{"@alice:localhost", "ALICE3"};
    QString roomId;
    QSet<QString> usedOneTimeKeys;
    QObject handledContext;
    Subscription handledSubscription;
    QStringList handled;
};

TEST_F(KeyEscrowCustodyTest, AnOwnerDeviceWithoutTheKeyAsksItsTrustedDevicesAtMostOnceAMinute) {
    startService(true);
    waitUntilIdle();
    await(service->ensureCompanyKey(std::nullopt));
    QList<QJsonObject> asked = receivedBy(trusted, escrowType::companyKeyRequest);
    ASSERT_EQ(asked.size(), 1);
    const QString requestId = asked[0].value("request_id").toString();
    EXPECT_FALSE(requestId.isEmpty());
    EXPECT_EQ(asked[0].value("public_key").toString(), companyPair.publicKey);
    EXPECT_EQ(service->pendingCompanyKeyRequestId(), requestId);
    EXPECT_TRUE(receivedBy(untrusted, escrowType::companyKeyRequest).isEmpty());

    await(service->ensureCompanyKey(std::nullopt));
    EXPECT_TRUE(receivedBy(trusted, escrowType::companyKeyRequest).isEmpty());

    clock->advance(KeyEscrowService::companyKeyRequestInterval);
    await(service->ensureCompanyKey(std::nullopt));
    asked = receivedBy(trusted, escrowType::companyKeyRequest);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("request_id").toString(), requestId);
}

TEST_F(KeyEscrowCustodyTest, OnlyATrustedDevicesAnswerWithTheMatchingKeyIsKept) {
    startService(true);
    waitUntilIdle();
    await(service->ensureCompanyKey(std::nullopt));
    const QList<QJsonObject> asked = receivedBy(trusted, escrowType::companyKeyRequest);
    ASSERT_EQ(asked.size(), 1);
    const QString requestId = asked[0].value("request_id").toString();
    const QJsonObject good{{"request_id", requestId},
                           {"public_key", companyPair.publicKey},
                           {"private_key", companyPair.privateKey}};
    QJsonObject otherKey = good;
    otherKey.insert("private_key", generatePkKeyPair().privateKey);
    QJsonObject otherRequest = good;
    otherRequest.insert("request_id", "another-request");

    // Unencrypted, from the device that is not cross-signed, a key that is not the
    // published one's half, and for a request never made.
    homeserver.sendToDevice(aliceId, aliceId, "ALICEDEV", escrowType::companyKeySend, good);
    sendFrom(untrusted, escrowType::companyKeySend, good);
    sendFrom(trusted, escrowType::companyKeySend, otherKey);
    sendFrom(trusted, escrowType::companyKeySend, otherRequest);
    waitHandled(escrowType::companyKeySend, 4);
    EXPECT_FALSE(storedCompanyKey());
    EXPECT_EQ(service->pendingCompanyKeyRequestId(), requestId);

    sendFrom(trusted, escrowType::companyKeySend, good);
    waitHandled(escrowType::companyKeySend, 5);
    EXPECT_EQ(storedCompanyKey(), companyPair.privateKey);
    EXPECT_FALSE(service->pendingCompanyKeyRequestId());
    EXPECT_EQ(await(service->companyPrivateKey()), companyPair.privateKey);
}

TEST_F(KeyEscrowCustodyTest, TheOwnerSendsTheKeyOnlyToATrustedDeviceAskingForThePublishedKey) {
    await(
        credentials->write(QStringLiteral("company_key_") + accountKey(), companyPair.privateKey));
    startService(true);
    waitUntilIdle();
    const QJsonObject current{{"request_id", "current"}, {"public_key", companyPair.publicKey}};
    const QJsonObject older{{"request_id", "older"}, {"public_key", generatePkKeyPair().publicKey}};
    homeserver.sendToDevice(aliceId, aliceId, "ALICEDEV", escrowType::companyKeyRequest, current);
    sendFrom(untrusted, escrowType::companyKeyRequest, current);
    sendFrom(trusted, escrowType::companyKeyRequest, older);
    sendFrom(trusted, escrowType::companyKeyRequest, current);
    waitHandled(escrowType::companyKeyRequest, 4);

    const QList<QJsonObject> sent = receivedBy(trusted, escrowType::companyKeySend);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QJsonObject{{"request_id", "current"},
                                    {"public_key", companyPair.publicKey},
                                    {"private_key", companyPair.privateKey}}));
    EXPECT_TRUE(receivedBy(untrusted, escrowType::companyKeySend).isEmpty());

    // The company server no longer counts Alice an owner.
    isOwner = false;
    sendFrom(trusted, escrowType::companyKeyRequest,
             {{"request_id", "later"}, {"public_key", companyPair.publicKey}});
    waitHandled(escrowType::companyKeyRequest, 5);
    EXPECT_TRUE(receivedBy(trusted, escrowType::companyKeySend).isEmpty());
}

TEST_F(KeyEscrowCustodyTest, WithTheRecoveryKeyTheKeyComesFromSecretStorageAndIsSharedFromCache) {
    startService(true);
    waitUntilIdle();
    // Nothing stored under the key yet: nothing to cache.
    const std::shared_ptr<OpenSecretStorageKey> opened = encryption().ssss().open();
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(ssssKey);
    args.postUnlock = false;
    await(opened->unlock(args));
    EXPECT_THROW(await(service->cacheCompanyKeySecret(opened, companyPair.privateKey)),
                 CryptoIdentityStateError);

    storeSecret(escrowType::companyKey, companyPair.privateKey);
    waitUntilIdle();
    await(service->ensureCompanyKey(encodeRecoveryKey(ssssKey)));
    EXPECT_EQ(storedCompanyKey(), companyPair.privateKey);
    EXPECT_EQ(await(encryption().ssss().getCached(escrowType::companyKey)), companyPair.privateKey);
    // Already published under this key.
    EXPECT_EQ(companyKeyStates(roomId), 1);

    // Another device of Alice's asks for the secret and gets it from the cache.
    sendFrom(trusted, "m.secret.request",
             {{"action", "request"},
              {"requesting_device_id", trusted.deviceId},
              {"request_id", "s1"},
              {"name", escrowType::companyKey}});
    ASSERT_TRUE(processEventsUntil(
        [&] { return !homeserver.pendingToDevice(aliceId, trusted.deviceId).isEmpty(); }, 60000));
    const QList<QJsonObject> shared = receivedBy(trusted, "m.secret.send");
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].value("secret").toString(), companyPair.privateKey);
}

} // namespace
} // namespace zv
