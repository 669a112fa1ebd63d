#include "api/logger.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/identity_checks.h"
#include "encryption/identity_fixture.h"
#include "encryption/key_manager.h"
#include "encryption/libolm_megolm.h"
#include "encryption/outbound_group_sessions.h"
#include "room/room.h"
#include "support/crypto_identity_job.h"
#include "support/fake_company_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class CryptoIdentityCoordinatorTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        makeCoordinator();
        Logger::instance().entries.clear();
    }

    // As the app makes it at start.
    void makeCoordinator() {
        const QString base = company.baseUrl().toString();
        coordinator = std::make_unique<CryptoIdentityCoordinator>(
            credentials, [base](Client &c) { return makeEscrowClient(c, base); });
    }

    void TearDown() override {
        coordinator.reset();
        IdentityFixture::TearDown();
    }

    QString accountKey() const { return cryptoAccountKey(*client); }
    CryptoIdentityState state() const { return coordinator->stateOf(accountKey()); }

    void runJob(int calls = 1) {
        ASSERT_TRUE(testing::runCryptoIdentityJob(*coordinator, *client, *clock, calls));
    }

    std::optional<QString> stored(const QString &key) { return await(credentials->read(key)); }

    // The retry that the fake clock set off, run until the account is ready.
    bool retriedUntilReady() {
        return processEventsUntil(
            [&] {
                testing::advanceCryptoIdentityWaits(*coordinator, *client, *clock);
                return state() == CryptoIdentityState::ready;
            },
            60000);
    }

    QJsonObject serverAccountData(const QString &type) {
        return await(client->getAccountData(aliceId, type));
    }

    // The published cross-signing keys without their signatures, which signing this device
    // in adds to.
    QJsonObject publishedKeys() const {
        QJsonObject keys;
        const QJsonObject published = homeserver.crossSigningKeys(aliceId);
        for (auto it = published.constBegin(); it != published.constEnd(); ++it) {
            keys.insert(it.key(), it->toObject().value("keys"));
        }
        return keys;
    }

    // Why the account's attempts failed, in order, as the job logged it.
    static QStringList jobFailures() {
        QStringList failures;
        for (const LogEvent &entry : std::as_const(Logger::instance().entries)) {
            if (entry.message == QStringLiteral("Crypto identity job failed")) {
                failures.append(entry.error.value_or(QString()));
            }
        }
        return failures;
    }

    // The account-data writes the homeserver has received since its requests were cleared.
    int accountDataWrites() const {
        int writes = 0;
        for (const testing::RecordedRequest &request : homeserver.server().requests()) {
            writes += request.method == "PUT" &&
                      request.decodedPath.contains(QStringLiteral("/account_data/"));
        }
        return writes;
    }

    // After a failed attempt: the retry the fake clock sets off has failed too.
    bool failedAgain() {
        const std::shared_ptr<CryptoIdentityJob> job = coordinator->jobOf(accountKey());
        if (!job || job->attempts != 1) {
            return false;
        }
        clock->advance(CryptoIdentityCoordinator::retryDelay(0));
        return processEventsUntil(
                   [&] {
                       testing::advanceCryptoIdentityWaits(*coordinator, *client, *clock);
                       return job->attempts == 2;
                   },
                   60000) &&
               jobFailures().size() == 2;
    }

    // A room of Alice's with encryption on, once the client has it; empty when it did not come.
    QString encryptedRoom() {
        const QString roomId = homeserver.createRoom(aliceId, {});
        homeserver.appendEvent(roomId, aliceId, QStringLiteral("m.room.encryption"),
                               {{"algorithm", "m.megolm.v1.aes-sha2"}}, QString());
        const bool arrived = processEventsUntil([&] {
            const std::shared_ptr<Room> room = client->getRoomById(roomId);
            return room && room->encryptionAlgorithm();
        });
        return arrived ? roomId : QString();
    }

    // The automatic job; done is set once it has ended.
    QCoro::Task<void> ensureIdentity(bool &done) {
        co_await coordinator->ensureCryptoIdentity(*client);
        done = true;
    }

    // Plays the job's waits on the fake clock until it ended; false when it did not in time.
    bool playedToItsEnd(QCoro::Task<void> job, const bool &done) {
        const bool ended = processEventsUntil(
            [&] {
                testing::advanceCryptoIdentityWaits(*coordinator, *client, *clock);
                return done;
            },
            60000);
        if (ended) {
            await(std::move(job));
        }
        return ended;
    }

    bool waitsForSyncUpdate() const {
        const std::shared_ptr<CryptoIdentityJob> job = coordinator->jobOf(accountKey());
        return job && job->waitingForSyncUpdate;
    }

    // This device holds the session from its current index, already uploaded; the backup lists
    // it from the first message with a copy exported from that same index.
    void holdAndBackUp(const QString &roomId, testing::LibolmGroupSender &session,
                       const QString &senderUserId = {}) {
        InboundGroupSessionOptions uploaded;
        uploaded.uploaded = true;
        uploaded.senderUserId = senderUserId;
        await(encryption().keyManager().setInboundGroupSession(roomId, session.sessionId, senderKey,
                                                               session.roomKey(roomId), uploaded));
        const QJsonObject payload{{"algorithm", "m.megolm.v1.aes-sha2"},
                                  {"forwarding_curve25519_key_chain", QJsonArray()},
                                  {"sender_key", senderKey},
                                  {"sender_claimed_keys", QJsonObject()},
                                  {"session_key", session.exportedKey()}};
        const QString backupKey =
            homeserver.keyBackup(aliceId)->authData.value("public_key").toString();
        homeserver.putBackedUpKey(
            aliceId, roomId, session.sessionId,
            {{"first_message_index", 0},
             {"forwarded_count", 0},
             {"is_verified", false},
             {"session_data", pkEncryptToPublicKey(
                                  backupKey, QString::fromUtf8(QJsonDocument(payload).toJson()))}});
    }

    const QString senderKey = QStringLiteral("c2VuZGVyIGN1cnZlMjU1MTkga2V5IG9mIGJvYiEhISE");
    testing::FakeCompanyServer company;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
};

TEST_F(CryptoIdentityCoordinatorTest, AFreshAccountGetsADeviceOnlyIdentityAndItsKeyIsStored) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 1);
    const std::optional<QString> recoveryKey = stored(recoveryKeyStorageKey(aliceId));
    ASSERT_TRUE(recoveryKey);
    EXPECT_TRUE(looksLikeRecoveryKey(*recoveryKey));
    EXPECT_FALSE(stored(cryptoCreationStorageKey(accountKey())));

    SecretStorage &ssss = encryption().ssss();
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    ASSERT_TRUE(defaultKey);
    EXPECT_EQ(ssss.getKey(*defaultKey)->name, QStringLiteral("ZaviVari device-only"));
    EXPECT_TRUE(isDeviceOnlyIdentityComplete(*client));
    EXPECT_TRUE(await(unlockWithKey(*client, *recoveryKey)));
    EXPECT_FALSE(homeserver.crossSigningKeys(aliceId).isEmpty());

    const QJsonObject retired = serverAccountData(QStringLiteral("com.zavivari.escrow_retired"));
    EXPECT_TRUE(retired.value(QStringLiteral("retired_at")).isString());
    EXPECT_EQ(retired.value(QStringLiteral("key_id")).toString(), *defaultKey);
}

// The first run lets one more sync land before it looks at the identity; a quiet server
// holds it up for at most twenty seconds on the client's clock, and later runs do not wait.
TEST_F(CryptoIdentityCoordinatorTest, TheFirstRunWaitsForTheNextSyncUpdateAtMostTwentySeconds) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    bool done = false;
    QCoro::Task<void> first = ensureIdentity(done);
    ASSERT_TRUE(processEventsUntil([&] { return waitsForSyncUpdate(); }));
    const std::shared_ptr<CryptoIdentityJob> job = coordinator->jobOf(accountKey());
    clock->advance(CryptoIdentityCoordinator::firstSyncUpdateTimeout - std::chrono::seconds(1));
    EXPECT_TRUE(job->waitingForSyncUpdate);
    EXPECT_EQ(state(), CryptoIdentityState::checking);
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 0);
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return !job->waitingForSyncUpdate; }));
    ASSERT_TRUE(playedToItsEnd(std::move(first), done));
    ASSERT_EQ(state(), CryptoIdentityState::ready);

    // The session is prepared now: the next run goes straight on.
    done = false;
    bool waited = false;
    QCoro::Task<void> second = ensureIdentity(done);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            waited = waited || waitsForSyncUpdate();
            if (clock->sleepers() > 0) {
                clock->advance(CryptoIdentityCoordinator::leaseSettleTime);
            }
            return done;
        },
        60000));
    await(std::move(second));
    EXPECT_FALSE(waited);
    EXPECT_EQ(state(), CryptoIdentityState::ready);
}

TEST_F(CryptoIdentityCoordinatorTest, ASyncUpdateEndsTheFirstRunsWaitAtOnce) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    bool done = false;
    QCoro::Task<void> job = ensureIdentity(done);
    ASSERT_TRUE(processEventsUntil([&] { return waitsForSyncUpdate(); }));
    homeserver.pushSync({});
    // The clock stands still while the update comes.
    ASSERT_TRUE(processEventsUntil([&] { return !waitsForSyncUpdate(); }, 20000));
    ASSERT_TRUE(playedToItsEnd(std::move(job), done));
    EXPECT_EQ(state(), CryptoIdentityState::ready);
}

TEST_F(CryptoIdentityCoordinatorTest, ARetiredIdentityRotatesTheRoomSessionsOnce) {
    const QString roomId = encryptedRoom();
    ASSERT_FALSE(roomId.isEmpty());
    OutboundGroupSessions &sessions = encryption().outboundGroupSessions();
    await(sessions.newOutboundGroupSession(roomId));
    ASSERT_TRUE(sessions.getOutboundGroupSession(roomId));

    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::ready);
    // The session shared under the old identity goes; the next message starts another.
    EXPECT_FALSE(sessions.getOutboundGroupSession(roomId));

    // A later job of the same retirement keeps the new one.
    await(sessions.newOutboundGroupSession(roomId));
    const QString retiredAt = serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                                  .value(QStringLiteral("retired_at"))
                                  .toString();
    ASSERT_TRUE(processEventsUntil([&] {
        return client->accountData()
                   .value(QStringLiteral("com.zavivari.escrow_retired"))
                   .content.value(QStringLiteral("retired_at"))
                   .toString() == retiredAt;
    }));
    runJob();
    EXPECT_TRUE(sessions.getOutboundGroupSession(roomId));
}

TEST_F(CryptoIdentityCoordinatorTest, SecretsSyncHasNotBroughtAreReadFromTheServer) {
    await(client->abortSync());
    const EncryptedSecret secret =
        encryptSecret(testing::b64(secureRandomBytes(32)), ssssKey, secretType::megolmBackup);
    homeserver.setAccountData(
        aliceId, secretType::megolmBackup,
        {{"encrypted", QJsonObject{{"K", QJsonObject{{"iv", secret.iv},
                                                     {"ciphertext", secret.ciphertext},
                                                     {"mac", secret.mac}}}}}});
    ASSERT_FALSE(client->accountData().contains(secretType::megolmBackup));

    const IdentityCheck check = await(checkIdentity(*client));
    EXPECT_TRUE(check.backupSecretExists);
    EXPECT_TRUE(client->accountData().contains(secretType::megolmBackup));
}

TEST_F(CryptoIdentityCoordinatorTest, TwoAutomaticCallsShareOneRun) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob(2);

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 1);
}

TEST_F(CryptoIdentityCoordinatorTest, AnIdentityNoKnownKeyOpensIsLocked) {
    setUpIdentity(true);
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::locked);
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 0);
    EXPECT_EQ(encryption().ssss().defaultKeyId(), QStringLiteral("K"));
}

TEST_F(CryptoIdentityCoordinatorTest, AStoredKeyRestoresTheExistingIdentity) {
    setUpIdentity(true);
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
    await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 0);
    // The identity is kept, and this device now holds its secrets.
    EXPECT_EQ(encryption().ssss().defaultKeyId(), QStringLiteral("K"));
    EXPECT_TRUE(await(encryption().crossSigning().isCached()));
    EXPECT_TRUE(await(encryption().onlineKeyBackup().isBackupUsable()));
}

TEST_F(CryptoIdentityCoordinatorTest, AnIdentityMadeElsewhereIsReplacedUntilTheEscrowIsRetired) {
    setUpIdentity(true);
    await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    const std::optional<QString> defaultKey = encryption().ssss().defaultKeyId();
    ASSERT_TRUE(defaultKey);
    EXPECT_NE(*defaultKey, QStringLiteral("K"));
    EXPECT_TRUE(isDeviceOnlyIdentityComplete(*client));
    const std::optional<QString> recoveryKey = stored(recoveryKeyStorageKey(aliceId));
    ASSERT_TRUE(recoveryKey);
    EXPECT_NE(*recoveryKey, encodeRecoveryKey(ssssKey));
    EXPECT_EQ(serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                  .value(QStringLiteral("key_id"))
                  .toString(),
              *defaultKey);
}

TEST_F(CryptoIdentityCoordinatorTest, AnIdentityIsNotReplacedWhileTheBackupHasOlderMessages) {
    setUpIdentity(true);
    await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    // This device holds the session only from its sixth message; the backup lists it from the
    // first, with a copy that starts at the sixth too.
    const QString roomId = QStringLiteral("!old:localhost");
    testing::LibolmGroupSender session;
    for (int i = 0; i < 5; ++i) {
        session.encrypt("message");
    }
    // Already in the backup as this device has it: not sent again.
    holdAndBackUp(roomId, session);
    const QJsonObject before = publishedKeys();
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::retrying);
    EXPECT_EQ(encryption().ssss().defaultKeyId(), QStringLiteral("K"));
    EXPECT_EQ(publishedKeys(), before);
    EXPECT_EQ(stored(recoveryKeyStorageKey(aliceId)), encodeRecoveryKey(ssssKey));
}

TEST_F(CryptoIdentityCoordinatorTest, TheHistoryCheckRetriesPreviewsWhoseSessionWasAlreadyHere) {
    setUpIdentity(true);
    const QString roomId = encryptedRoom();
    ASSERT_FALSE(roomId.isEmpty());
    testing::LibolmGroupSender session;
    // Held here as the backup has it, so the restore leaves it alone.
    holdAndBackUp(roomId, session, bobId);
    // The room's preview was kept from before this device had the session.
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    const QJsonObject encrypted = session.encryptedContent(
        roomId, QStringLiteral("m.room.message"), {{"msgtype", "m.text"}, {"body", "see you at 9"}},
        senderKey, QStringLiteral("BOBDEV"));
    const Event preview(encrypted, QStringLiteral("m.room.encrypted"), QStringLiteral("$preview"),
                        bobId, clock->now(), room.get());
    room->setLastEvent(preview);
    ASSERT_EQ(room->lastEvent()->type, QStringLiteral("m.room.encrypted"));

    await(checkHistoryBackup(*client));

    ASSERT_TRUE(processEventsUntil(
        [&] { return room->lastEvent()->type == QStringLiteral("m.room.message"); }));
    EXPECT_EQ(room->lastEvent()->content.value("body").toString(), QStringLiteral("see you at 9"));
}

TEST_F(CryptoIdentityCoordinatorTest, ACompanyServerWithoutPasswordLeavesTheJobRetrying) {
    company.allowIdentityReset(aliceId, QString());
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::retrying);
    EXPECT_EQ(jobFailures(), QStringList{QStringLiteral("UIA unavailable")});
    EXPECT_EQ(coordinator->jobOf(accountKey())->attempts, 1);
    EXPECT_TRUE(coordinator->jobOf(accountKey())->retryTimer);
    // Nothing was replaced on the server.
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());
}

TEST_F(CryptoIdentityCoordinatorTest, TheRetryComesFiveSecondsAfterTheFirstFailure) {
    company.allowIdentityReset(aliceId, QString());
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::retrying);
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));

    clock->advance(std::chrono::milliseconds(4900));
    QCoreApplication::processEvents();
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 1);
    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(retriedUntilReady());
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")), 2);
    EXPECT_EQ(coordinator->jobOf(accountKey())->attempts, 0);
}

TEST_F(CryptoIdentityCoordinatorTest, RetriesWhileTheCompanyServerIsUnreachableWriteTheLeaseOnce) {
    company.route(
        QStringLiteral("keys/recovery/allow-reset"),
        [](const testing::RecordedRequest &) { return testing::ScriptedResponse::drop(); });
    homeserver.server().clearRequests();
    runJob();
    const int firstAttempt = accountDataWrites();
    ASSERT_TRUE(failedAgain());

    EXPECT_EQ(firstAttempt, 1);
    EXPECT_EQ(accountDataWrites(), 1);
    EXPECT_EQ(serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                  .value(QStringLiteral("rotating_by"))
                  .toString(),
              QStringLiteral("ALICEDEV"));
}

TEST_F(CryptoIdentityCoordinatorTest, TheRetryOfAnInterruptedCreationWritesNoAccountDataAgain) {
    // The homeserver refuses this password: the creation stops after its key was made.
    company.allowIdentityReset(aliceId, QStringLiteral("not the password"));
    runJob();
    const std::optional<QString> keyId = encryption().ssss().defaultKeyId();
    ASSERT_TRUE(keyId);
    homeserver.server().clearRequests();
    ASSERT_TRUE(failedAgain());

    EXPECT_EQ(accountDataWrites(), 0);
    EXPECT_EQ(encryption().ssss().defaultKeyId(), keyId);
}

TEST_F(CryptoIdentityCoordinatorTest, ALeaseOfAnotherDeviceStopsTheChange) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    const qint64 later = clock->nowMs() + 60'000;
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"rotating_by", "OTHERDEV"}, {"expires_at", later}});
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::retrying);
    EXPECT_EQ(jobFailures(), QStringList{QStringLiteral("Identity change in progress")});
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());
    EXPECT_EQ(serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                  .value(QStringLiteral("rotating_by"))
                  .toString(),
              QStringLiteral("OTHERDEV"));
}

TEST_F(CryptoIdentityCoordinatorTest, OfTwoDevicesClaimingTogetherOnlyTheOneReadBackGoesOn) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    const QString retiredType = QStringLiteral("com.zavivari.escrow_retired");
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await coordinator->ensureCryptoIdentity(*client);
        done = true;
    };
    QCoro::Task<void> job = run();
    // This device wrote its lease and waits to read it back ...
    ASSERT_TRUE(processEventsUntil(
        [&] {
            testing::endFirstSyncUpdateWait(*coordinator, *client, *clock);
            return homeserver.accountData(aliceId, retiredType).value("rotating_by").toString() ==
                   QStringLiteral("ALICEDEV");
        },
        60000));
    // ... when another device writes its own.
    homeserver.setAccountData(
        aliceId, retiredType,
        {{"rotating_by", "OTHERDEV"}, {"expires_at", clock->nowMs() + 60'000}});
    ASSERT_TRUE(playedToItsEnd(std::move(job), done));

    EXPECT_EQ(state(), CryptoIdentityState::retrying);
    EXPECT_EQ(jobFailures(), QStringList{QStringLiteral("Identity change in progress")});
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());
    EXPECT_EQ(serverAccountData(retiredType).value(QStringLiteral("rotating_by")).toString(),
              QStringLiteral("OTHERDEV"));
}

TEST_F(CryptoIdentityCoordinatorTest, ThePasswordAnswersOnePromptAndALaterOneIsCancelled) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    homeserver.setUiaFlows(
        {{QStringLiteral("m.login.password"), QStringLiteral("m.login.email.identity")}});
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::retrying);
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());
    int passwords = 0;
    for (const testing::RecordedRequest &request :
         homeserver.server().requests("/_matrix/client/v3/keys/device_signing/upload")) {
        const QJsonObject auth =
            QJsonDocument::fromJson(request.body).object().value("auth").toObject();
        if (auth.value("type").toString() == QStringLiteral("m.login.password")) {
            ++passwords;
            EXPECT_EQ(auth.value("password").toString(), QStringLiteral("pw"));
        }
        EXPECT_NE(auth.value("type").toString(), QStringLiteral("m.login.email.identity"));
    }
    EXPECT_EQ(passwords, 1);
}

TEST_F(CryptoIdentityCoordinatorTest, AnExpiredLeaseIsTakenOver) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    const qint64 earlier = clock->nowMs() - 1;
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"rotating_by", "OTHERDEV"}, {"expires_at", earlier}});
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_FALSE(homeserver.crossSigningKeys(aliceId).isEmpty());
}

TEST_F(CryptoIdentityCoordinatorTest, ACreationOvertakenByANewerResetIsDropped) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    await(credentials->write(cryptoCreationStorageKey(accountKey()),
                             R"({"id":"OLD","key":"stale"})"));
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "NEWER"}});
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_FALSE(stored(cryptoCreationStorageKey(accountKey())));
    const std::optional<QString> defaultKey = encryption().ssss().defaultKeyId();
    ASSERT_TRUE(defaultKey);
    EXPECT_NE(*defaultKey, QStringLiteral("OLD"));
    // The new retirement names the key that replaced both.
    EXPECT_EQ(serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                  .value(QStringLiteral("key_id"))
                  .toString(),
              *defaultKey);
}

TEST_F(CryptoIdentityCoordinatorTest, AnInterruptedCreationResumesWithTheKeyItMade) {
    // The homeserver refuses this password: the creation stops after its key was made.
    company.allowIdentityReset(aliceId, QStringLiteral("not the password"));
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::retrying);
    const std::optional<QString> record = stored(cryptoCreationStorageKey(accountKey()));
    ASSERT_TRUE(record);
    const QJsonObject pending = QJsonDocument::fromJson(record->toUtf8()).object();
    const QString keyId = pending.value(QStringLiteral("id")).toString();
    const QString recoveryKey = pending.value(QStringLiteral("key")).toString();
    ASSERT_FALSE(keyId.isEmpty());
    ASSERT_TRUE(looksLikeRecoveryKey(recoveryKey));
    EXPECT_EQ(encryption().ssss().defaultKeyId(), keyId);
    EXPECT_TRUE(homeserver.crossSigningKeys(aliceId).isEmpty());

    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    clock->advance(CryptoIdentityCoordinator::retryDelay(0));
    ASSERT_TRUE(retriedUntilReady());

    EXPECT_EQ(encryption().ssss().defaultKeyId(), keyId);
    EXPECT_EQ(stored(recoveryKeyStorageKey(aliceId)), recoveryKey);
    EXPECT_TRUE(await(unlockWithKey(*client, recoveryKey)));
    EXPECT_TRUE(isDeviceOnlyIdentityComplete(*client));
    EXPECT_FALSE(homeserver.crossSigningKeys(aliceId).isEmpty());
    EXPECT_FALSE(stored(cryptoCreationStorageKey(accountKey())));
    EXPECT_EQ(serverAccountData(QStringLiteral("com.zavivari.escrow_retired"))
                  .value(QStringLiteral("key_id"))
                  .toString(),
              keyId);
}

TEST_F(CryptoIdentityCoordinatorTest, ACreationStoppedOnceItsIdentityWasCompleteOnlyGivesItsKey) {
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::ready);
    const std::optional<QString> keyId = encryption().ssss().defaultKeyId();
    const std::optional<QString> recoveryKey = stored(recoveryKeyStorageKey(aliceId));
    ASSERT_TRUE(keyId && recoveryKey);
    const QJsonObject published = homeserver.crossSigningKeys(aliceId);

    // The app stopped after the identity was made and before its job finished.
    const QJsonObject pending{{QStringLiteral("id"), *keyId},
                              {QStringLiteral("key"), *recoveryKey}};
    await(credentials->write(cryptoCreationStorageKey(accountKey()),
                             QString::fromUtf8(QJsonDocument(pending).toJson())));
    coordinator.reset();
    makeCoordinator();
    runJob();

    EXPECT_EQ(state(), CryptoIdentityState::ready);
    EXPECT_EQ(encryption().ssss().defaultKeyId(), keyId);
    EXPECT_EQ(stored(recoveryKeyStorageKey(aliceId)), recoveryKey);
    EXPECT_EQ(homeserver.crossSigningKeys(aliceId), published);
    EXPECT_FALSE(stored(cryptoCreationStorageKey(accountKey())));
}

TEST_F(CryptoIdentityCoordinatorTest, TheLeaseKeepsTheRetiredKeyId) {
    company.allowIdentityReset(aliceId, QString());
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K0"}});
    runJob();

    const QJsonObject lease = serverAccountData(QStringLiteral("com.zavivari.escrow_retired"));
    EXPECT_EQ(lease.value(QStringLiteral("rotating_by")).toString(), QStringLiteral("ALICEDEV"));
    EXPECT_EQ(lease.value(QStringLiteral("retired_at")).toString(),
              QStringLiteral("2026-12-01T00:00:00.000Z"));
    EXPECT_EQ(lease.value(QStringLiteral("key_id")).toString(), QStringLiteral("K0"));
}

TEST_F(CryptoIdentityCoordinatorTest, AJobFromANewDeviceOfTheAccountCancelsTheOldOne) {
    company.allowIdentityReset(aliceId, QString());
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::retrying);
    const std::shared_ptr<CryptoIdentityJob> old = coordinator->jobOf(accountKey());
    ASSERT_TRUE(old && old->retryTimer);

    // The account signed in again in the same slot, as a new device.
    const testing::FakeSession second = homeserver.createSession(aliceId, "ALICEDEV2");
    auto database = await(openClientDatabase(QStringLiteral("alice-again"), environment));
    await(database->insertClient(storedSession(homeserver, second)));
    auto again =
        std::make_unique<Client>(QStringLiteral("alice"), std::move(database), clientOptions());
    await(again->init());
    ASSERT_EQ(cryptoAccountKey(*again), accountKey());
    EXPECT_TRUE(testing::runCryptoIdentityJob(*coordinator, *again, *clock));

    EXPECT_TRUE(old->cancelled);
    EXPECT_FALSE(old->retryTimer);
    const std::shared_ptr<CryptoIdentityJob> current = coordinator->jobOf(accountKey());
    ASSERT_TRUE(current);
    EXPECT_NE(current, old);
    EXPECT_EQ(current->deviceId, QStringLiteral("ALICEDEV2"));
    coordinator->forget(accountKey());
    await(again->dispose());
}

TEST_F(CryptoIdentityCoordinatorTest, SignOutForgetsTheAccount) {
    company.allowIdentityReset(aliceId, QString());
    runJob();
    ASSERT_EQ(state(), CryptoIdentityState::retrying);
    coordinator->forget(accountKey());
    EXPECT_EQ(state(), CryptoIdentityState::checking);
    EXPECT_FALSE(coordinator->jobOf(accountKey())->retryTimer);
}

class CryptoIdentityEdgeCaseTest;

// How one account's automatic job ends when its identity is in an unusual state.
struct IdentityEdgeCase {
    const char *name;
    // The server and this device before the job.
    void (CryptoIdentityEdgeCaseTest::*arrange)();
    // What happens after the job, if anything.
    void (CryptoIdentityEdgeCaseTest::*then)();
    CryptoIdentityState state;
    // Why attempts failed, in order; empty when none did.
    QStringList failures;
    // The identity on the server (default key and published cross-signing keys) is the one
    // it was before the job.
    bool identityKept;
    // com.zavivari.escrow_retired has a retired_at, with the current default key's id.
    bool retired;
    int passwordRequests;
};

void PrintTo(const IdentityEdgeCase &c, std::ostream *out) {
    *out << c.name;
}

class CryptoIdentityEdgeCaseTest : public CryptoIdentityCoordinatorTest,
                                   public ::testing::WithParamInterface<IdentityEdgeCase> {
public:
    // The steps the table names.

    // An identity made elsewhere that no key of this device opens.
    void unopenableIdentity() {
        setUpIdentity(true);
        company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    }

    void wrongKeyTypedTwice() {
        ASSERT_EQ(state(), CryptoIdentityState::locked);
        for (int i = 0; i < 2; ++i) {
            const QString wrong = encodeRecoveryKey(secureRandomBytes(32));
            EXPECT_THROW(await(coordinator->runJobWithRecoveryKey(*client, wrong)),
                         InvalidRecoveryKeyError);
            EXPECT_EQ(state(), CryptoIdentityState::locked);
            // And the automatic job again.
            runJob();
        }
    }

    // The app's own device-only identity, whose creation ended before the escrow was
    // retired: the record holds only this device's lapsed lease. A room key of this device
    // counts as backed up already.
    void deviceOnlyIdentityNotRetired() {
        company.allowIdentityReset(aliceId, QStringLiteral("pw"));
        runJob();
        ASSERT_EQ(state(), CryptoIdentityState::ready);
        homeserver.setAccountData(
            aliceId, QStringLiteral("com.zavivari.escrow_retired"),
            {{"rotating_by", "ALICEDEV"}, {"expires_at", clock->nowMs() - 1}});
        InboundGroupSessionOptions uploaded;
        uploaded.uploaded = true;
        await(encryption().keyManager().setInboundGroupSession(
            roomKeyRoom, roomKey.sessionId, senderKey, roomKey.roomKey(roomKeyRoom), uploaded));
        ASSERT_FALSE(roomKeyQueuedForUpload());
    }

    void roomKeyQueuedForBackup() { EXPECT_TRUE(roomKeyQueuedForUpload()); }

    // An identity made elsewhere that the stored key opens, its escrow not retired; while
    // the company server hands out the reset password, another device retires it.
    void foreignIdentityRetiredMeanwhile() {
        setUpIdentity(true);
        await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
        company.routeWithOpenId(
            QStringLiteral("keys/recovery/allow-reset"),
            [this](const testing::RecordedRequest &, const QString &) {
                homeserver.setAccountData(
                    aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                    {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
                return testing::ScriptedResponse::json(QJsonObject{{"password", "pw"}});
            });
    }

    // The company server answers, but with an empty password.
    void emptyResetPassword() {
        company.routeWithOpenId(
            QStringLiteral("keys/recovery/allow-reset"),
            [](const testing::RecordedRequest &, const QString &) {
                return testing::ScriptedResponse::json(QJsonObject{{"password", ""}});
            });
    }

protected:
    bool roomKeyQueuedForUpload() {
        return await(client->database().inboundGroupSessionsUploadQueueBox().getAllKeys())
            .contains(roomKey.sessionId);
    }

    const QString roomKeyRoom = QStringLiteral("!kept:localhost");
    testing::LibolmGroupSender roomKey;
};

TEST_P(CryptoIdentityEdgeCaseTest, EndsAsTheIdentityAllows) {
    const IdentityEdgeCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE((this->*c.arrange)());
    Logger::instance().entries.clear();
    const std::optional<QString> keyBefore = encryption().ssss().defaultKeyId();
    const QJsonObject publishedBefore = publishedKeys();

    runJob();
    if (c.then) {
        ASSERT_NO_FATAL_FAILURE((this->*c.then)());
    }

    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(jobFailures(), c.failures);
    const std::optional<QString> keyAfter = encryption().ssss().defaultKeyId();
    EXPECT_EQ(keyAfter == keyBefore && publishedKeys() == publishedBefore, c.identityKept);
    const QJsonObject retired =
        homeserver.accountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"));
    EXPECT_EQ(retired.value(QStringLiteral("retired_at")).isString(), c.retired);
    if (c.retired) {
        EXPECT_EQ(retired.value(QStringLiteral("key_id")).toString(), keyAfter.value_or(QString()));
    }
    EXPECT_EQ(company.requestCount(QStringLiteral("keys/recovery/allow-reset")),
              c.passwordRequests);
}

const IdentityEdgeCase identityEdgeCases[] = {
    {"LockedStaysLockedWhenLaterAttemptsFail", &CryptoIdentityEdgeCaseTest::unopenableIdentity,
     &CryptoIdentityEdgeCaseTest::wrongKeyTypedTwice, CryptoIdentityState::locked,
     QStringList{QStringLiteral("This key does not unlock the current identity"),
                 QStringLiteral("This key does not unlock the current identity")},
     true, false, 0},
    {"ADeviceOnlyIdentityIsRetiredWithItsRoomKeysQueuedForTheBackup",
     &CryptoIdentityEdgeCaseTest::deviceOnlyIdentityNotRetired,
     &CryptoIdentityEdgeCaseTest::roomKeyQueuedForBackup, CryptoIdentityState::ready, QStringList(),
     true, true, 1},
    {"AForeignIdentityIsNotReplacedOnceTheEscrowIsRetired",
     &CryptoIdentityEdgeCaseTest::foreignIdentityRetiredMeanwhile, nullptr,
     CryptoIdentityState::locked, QStringList(), true, true, 1},
    {"AnEmptyResetPasswordIsUiaUnavailable", &CryptoIdentityEdgeCaseTest::emptyResetPassword,
     nullptr, CryptoIdentityState::retrying, QStringList{QStringLiteral("UIA unavailable")}, true,
     false, 1},
};

INSTANTIATE_TEST_SUITE_P(IdentityStates, CryptoIdentityEdgeCaseTest,
                         ::testing::ValuesIn(identityEdgeCases),
                         [](const ::testing::TestParamInfo<IdentityEdgeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(CryptoIdentityRetryDelay, DoublesFromFiveSecondsUpTo320) {
    const int expected[] = {5, 10, 20, 40, 80, 160, 320, 320, 320};
    for (int attempts = 0; attempts < int(std::size(expected)); ++attempts) {
        SCOPED_TRACE(attempts);
        EXPECT_EQ(CryptoIdentityCoordinator::retryDelay(attempts).count(), expected[attempts]);
    }
}

} // namespace
} // namespace zv
