#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/escrow_records.h"
#include "encryption/identity_fixture.h"
#include "encryption/libolm_peer.h"
#include "encryption/secret_storage_keys.h"
#include "room/room.h"
#include "room/timeline_display.h"
#include "support/crypto_identity_job.h"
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
        service = std::make_unique<KeyEscrowService>(
            *client, *coordinator, credentials, coordinator->makeEscrowClient(*client),
            [owner](Client &) -> QCoro::Task<bool> { co_return owner; });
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

    // Later cycles find it published and escrowed.
    await(service->refresh());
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
    const PkKeyPair olderCompany = generatePkKeyPair();
    QJsonObject unknownDevice = request("unknown-device", "GHOSTDEV");
    QJsonObject olderKey = request("older-key");
    olderKey.insert("escrow", escrowFor(olderCompany.publicKey, bobId, "BK", "k"));
    QJsonObject othersEscrow = request("others-escrow");
    othersEscrow.insert("escrow", escrowFor(companyPair.publicKey, aliceId, "BK", "k"));
    QJsonObject zeroEphemeral = request("zero-ephemeral");
    zeroEphemeral.insert("ephemeral",
                         QString::fromLatin1(QByteArray(32, '\0').toBase64(
                             QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)));
    for (const QJsonObject &bad : {unknownDevice, olderKey, othersEscrow, zeroEphemeral}) {
        send(bad);
    }
    // Worked in arrival order: once this one is answered, the others were judged.
    send(request("good"));
    ASSERT_TRUE(processEventsUntil([&] { return !answers().isEmpty(); }, 60000));

    const QList<QJsonObject> answered = answers();
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].value("request_id").toString(), "good");
    EXPECT_TRUE(homeserver.pendingToDevice(bobId, "GHOSTDEV").isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return notices.size() >= 1; }, 30000));
    EXPECT_EQ(notices.size(), 1);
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

} // namespace
} // namespace zv
