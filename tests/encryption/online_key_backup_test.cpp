/*
 * Tests the server-side backup of Megolm room keys, from the upload queue to the restore, against
 * a test homeserver. Setting up creates a backup version from a public key, puts the private key
 * into secret storage and has the client cache it; only then can keys be uploaded or read back.
 * Sessions given to the key manager land in a queue in the database, which a sync or a direct call
 * empties in batches. The second fixture repeats the trip with a separate implementation, which
 * decrypts what the client uploads and writes entries for the client to restore.
 */
#include "api/logger.h"
#include "api/matrix_names.h"
#include "encryption/encryption_fixture.h"
#include "encryption/interop_peer.h"
#include "encryption/libolm_megolm.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString roomId = QStringLiteral("!room:localhost");
// Used for the stored sessions as well as in the backup payloads, so what comes back from a backup
// can be compared with it.
const QString senderKey = QStringLiteral("c2VuZGVyIGN1cnZlMjU1MTkga2V5IG9mIGJvYiEhISE");

class OnlineKeyBackupTest : public testing::EncryptionFixture {
protected:
    // The base fixture comes first, as the client is started on what it prepares. Each test in
    // this group thus begins with a running client.
    void SetUp() override {
        EncryptionFixture::SetUp();
        startClient();
    }

    OnlineKeyBackup &backup() { return encryption().onlineKeyBackup(); }

    // Waits until the client has received the value through a sync, since the steps that follow
    // read the client's own copy. A failed assertion here ends this helper, not the test that
    // called it.
    void setAccountData(const QString &type, const QJsonObject &content) {
        homeserver.setAccountData(aliceId, type, content);
        ASSERT_TRUE(processEventsUntil(
            [&] { return client->accountData().value(type).content == content; }));
    }

    // A backup version for the private key, the key kept in secret storage and cached here.
    void setUpBackup(const QString &privateKey) {
        // The server is given the public half alone, which is enough to encrypt to the backup but
        // not to read it.
        homeserver.createKeyBackup(aliceId, algorithm::megolmBackup,
                                   {{"public_key", pkPublicKeyFromPrivateKey(privateKey)}});
        // The stored IV and MAC let a client test whether a given storage key is the right one
        // without holding any secret.
        const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(ssssKey);
        setAccountData(
            secretStorageKeyType("K"),
            {{"algorithm", secretStorageAlgorithm}, {"iv", check.iv}, {"mac", check.mac}});
        // The secret is filed under the id K, the same id its key description was stored under, so
        // that the lookup below can match the two.
        const EncryptedSecret secret = encryptSecret(privateKey, ssssKey, secretName::megolmBackup);
        setAccountData(
            secretName::megolmBackup,
            {{"encrypted", QJsonObject{{"K", QJsonObject{{"iv", secret.iv},
                                                         {"ciphertext", secret.ciphertext},
                                                         {"mac", secret.mac}}}}}});
        // Opening the secret once is what puts the private key into the cache. Without it the
        // client would have a backup version but no key for it, and the next check would fail.
        await(encryption().ssss().getStored(secretName::megolmBackup, "K", ssssKey));
        ASSERT_TRUE(await(backup().isBackupUsable()));
    }

    // Room keys from Bob's device, queued for the backup.
    std::vector<std::unique_ptr<testing::LibolmGroupSender>> addSessions(int count) {
        // The senders are handed back so that a test can look up their session ids and exported
        // keys later. They are held by pointer, so they stay in place while the vector grows.
        std::vector<std::unique_ptr<testing::LibolmGroupSender>> sessions;
        for (int i = 0; i < count; ++i) {
            auto session = std::make_unique<testing::LibolmGroupSender>();
            InboundGroupSessionOptions options;
            // Travels with the session into the backup payload, where the interop test looks for
            // it again.
            options.senderClaimedKeys.insert(algorithm::ed25519, QStringLiteral("bobs-ed25519"));
            await(encryption().keyManager().setInboundGroupSession(
                roomId, session->sessionId, senderKey, session->roomKey(roomId), options));
            sessions.push_back(std::move(session));
        }
        return sessions;
    }

    // Counts the rows in the database and not something held in memory, so it shows what is really
    // still waiting.
    int queued() {
        return int(
            await(client->database().inboundGroupSessionsUploadQueueBox().getAllKeys()).size());
    }

    // Restores use the same path with other methods, so only the PUT requests count as uploads.
    QList<testing::RecordedRequest> puts() {
        QList<testing::RecordedRequest> found;
        for (const auto &request :
             homeserver.server().requests(QStringLiteral("/_matrix/client/v3/room_keys/keys"))) {
            if (request.method == "PUT") {
                found.append(request);
            }
        }
        return found;
    }

    // Adds up the sessions over the rooms in the body, since one upload may hold several rooms. A
    // body that is not JSON counts as zero.
    static int sessionCount(const testing::RecordedRequest &request) {
        int count = 0;
        const QJsonObject rooms =
            QJsonDocument::fromJson(request.body).object().value("rooms").toObject();
        for (const QJsonValue &room : rooms) {
            count += int(room.toObject().value("sessions").toObject().size());
        }
        return count;
    }

    // Goes up on each call, so the account data differs from the last time and the server has a
    // change to deliver.
    int tick = 0;
    // Any change to the account brings the client one sync.
    void nextSync() { homeserver.setAccountData(aliceId, "m.tick", {{"n", ++tick}}); }

    const QByteArray ssssKey = QByteArray(32, char(7));
};

TEST_F(OnlineKeyBackupTest, QueuedSessionsGoOutFiftyAtATimeOnePerSync) {
    setUpBackup(QString::fromLatin1(secureRandomBytes(32).toBase64()));
    const auto sessions = addSessions(120);
    ASSERT_EQ(queued(), 120);
    // Each sync may send one batch: 120 less 50 leaves 70, less 50 leaves 20, and the last 20
    // leave none. Waiting for the exact number keeps the next sync from starting before the batch
    // has left the queue.
    for (const int left : {70, 20, 0}) {
        nextSync();
        ASSERT_TRUE(processEventsUntil([&] { return queued() == left; })) << left;
    }
    const auto uploads = puts();
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_EQ(sessionCount(uploads[0]), 50);
    EXPECT_EQ(sessionCount(uploads[1]), 50);
    EXPECT_EQ(sessionCount(uploads[2]), 20);
    // The upload must name the backup version it was made for, because the server keeps keys per
    // version.
    EXPECT_EQ(uploads[0].query.queryItemValue("version"), homeserver.keyBackup(aliceId)->version);
    const QJsonObject backedUp =
        homeserver.keyBackup(aliceId)->rooms.value(roomId).toObject().value("sessions").toObject();
    EXPECT_EQ(backedUp.size(), 120);
    const QJsonObject first = backedUp.value(sessions.front()->sessionId).toObject();
    EXPECT_EQ(first.value("first_message_index").toInt(), 0);
    EXPECT_EQ(first.value("forwarded_count").toInt(), 0);
    // The default is true, so a missing field fails the test just as a wrong value does.
    EXPECT_EQ(first.value("is_verified").toBool(true), false);
    // Nothing more goes out once the queue is empty.
    await(backup().uploadBackupKeys());
    // The count is still the three from above: an empty queue leads to no request at all.
    EXPECT_EQ(puts().size(), 3);
}

TEST_F(OnlineKeyBackupTest, AVersionOfAnotherPublicKeyGetsNothingAndTheQueueStays) {
    setUpBackup(QString::fromLatin1(secureRandomBytes(32).toBase64()));
    // Queued while the client's key still matches the current version, so that the sessions are
    // ready to go when the version changes.
    addSessions(3);
    // Another device made a new version with a key this device does not have.
    homeserver.createKeyBackup(aliceId, algorithm::megolmBackup,
                               {{"public_key", pkPublicKeyFromPrivateKey(QString::fromLatin1(
                                                   secureRandomBytes(32).toBase64()))}});
    // Returns without an error. Encrypting to the new public key would make a backup that this
    // device cannot read, so nothing is sent and the queue is left for later.
    await(backup().uploadBackupKeys());
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_EQ(queued(), 3);
    // The upload before signing out does not fail for it either.
    await(client->encryption()->uploadPendingRoomKeys());
    EXPECT_EQ(queued(), 3);
}

TEST_F(OnlineKeyBackupTest, UploadBeforeLogoutSendsEverythingAndFailsWhenTheServerRefuses) {
    setUpBackup(QString::fromLatin1(secureRandomBytes(32).toBase64()));
    // Sixty is more than the fifty that one request carried in the batching test, so a single
    // batch would not empty the queue.
    addSessions(60);
    // While the server refuses, every upload fails: a run that a sync started may meet the
    // refusal before this call's own run does, and this call must fail all the same.
    homeserver.server().setOutage(testing::ScriptedResponse::matrixError(500, "M_UNKNOWN", "down"));
    EXPECT_THROW(await(client->encryption()->uploadPendingRoomKeys()), Exception);
    // A session leaves the queue after a successful upload, so a refused one must leave the number
    // as it was.
    EXPECT_EQ(queued(), 60);
    homeserver.server().setOutage(std::nullopt);
    // One call has to go on until the queue is empty, unlike a sync, which sends one batch.
    await(client->encryption()->uploadPendingRoomKeys());
    EXPECT_EQ(queued(), 0);
}

TEST_F(OnlineKeyBackupTest, BackupInfoIsCachedForFiveMinutes) {
    // The public key need not be a real one here, as the test only reads the backup info back and
    // encrypts nothing.
    homeserver.createKeyBackup(aliceId, algorithm::megolmBackup, {{"public_key", "x"}});
    const auto versionGets = [&] {
        int n = 0;
        for (const auto &r : homeserver.server().requests("/_matrix/client/v3/room_keys/version")) {
            // The comparison adds 1 for a GET and 0 for other methods, so the PUT or POST of a
            // version is not counted.
            n += r.method == "GET";
        }
        return n;
    };
    KeyManager &keys = encryption().keyManager();
    EXPECT_EQ(await(keys.getRoomKeysBackupInfo()).version, QStringLiteral("1"));
    homeserver.createKeyBackup(aliceId, algorithm::megolmBackup, {{"public_key", "y"}});
    // At 299 seconds the first answer still counts, although the server has had version 2 for a
    // while. Version and key both come from the cached answer.
    clock->advance(std::chrono::seconds(299));
    EXPECT_EQ(await(keys.getRoomKeysBackupInfo()).version, QStringLiteral("1"));
    EXPECT_EQ(await(keys.getRoomKeysBackupInfo()).authData.value("public_key"), QJsonValue("x"));
    EXPECT_EQ(versionGets(), 1);
    // Passing false goes past the cache and also renews it, so the five minutes start again from
    // here.
    EXPECT_EQ(await(keys.getRoomKeysBackupInfo(false)).version, QStringLiteral("2"));
    EXPECT_EQ(versionGets(), 2);
    homeserver.createKeyBackup(aliceId, algorithm::megolmBackup, {{"public_key", "z"}});
    // Exactly 300 seconds after the forced fetch the entry has expired, so the limit itself is
    // already too old and version 3 is fetched.
    clock->advance(std::chrono::seconds(300));
    EXPECT_EQ(await(keys.getRoomKeysBackupInfo()).version, QStringLiteral("3"));
    EXPECT_EQ(versionGets(), 3);
}

TEST_F(OnlineKeyBackupTest, ARestoreReadsOnlyTheSessionsItCanImprove) {
    const QString privateKey = QString::fromLatin1(secureRandomBytes(32).toBase64());
    setUpBackup(privateKey);
    const QString publicKey = pkPublicKeyFromPrivateKey(privateKey);
    // Held here from its first message on; the backup's copy of it is damaged.
    testing::LibolmGroupSender held;
    // Held here only from its fourth message on; the backup has it from the first.
    testing::LibolmGroupSender improved;
    // Exported before anything is encrypted, so this key starts at message index 0.
    const QString improvedFromStart = improved.exportedKey();
    // Three messages move the ratchet from index 0 to 3, so the room key shared below cannot read
    // the first three.
    for (int i = 0; i < 3; ++i) {
        improved.encrypt("message");
    }
    for (const testing::LibolmGroupSender *session : {&held, &improved}) {
        await(encryption().keyManager().setInboundGroupSession(
            roomId, session->sessionId, senderKey, session->roomKey(roomId)));
    }
    // Makes a backup entry like one the server would hold, encrypted to the backup's public key.
    // With damaged set, the MAC is replaced and decrypting the entry has to fail.
    const auto backedUp = [&](const QString &sessionKey, bool damaged) {
        const QJsonObject payload{{"algorithm", algorithm::megolm},
                                  {"forwarding_curve25519_key_chain", QJsonArray()},
                                  {"sender_key", senderKey},
                                  {"sender_claimed_keys", QJsonObject()},
                                  {"session_key", sessionKey}};
        QJsonObject data = pkEncryptToPublicKey(
            publicKey, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
        if (damaged) {
            data.insert("mac", QStringLiteral("AAAAAAAAAAA"));
        }
        return QJsonObject{{"first_message_index", 0},
                           {"forwarded_count", 0},
                           {"is_verified", false},
                           {"session_data", data}};
    };
    // Both entries say they start at index 0. For held this is no gain over the local copy, which
    // also starts at 0; for improved it is earlier than the local 3, so it is worth decrypting.
    homeserver.putBackedUpKey(aliceId, roomId, held.sessionId, backedUp(held.exportedKey(), true));
    homeserver.putBackedUpKey(aliceId, roomId, improved.sessionId,
                              backedUp(improvedFromStart, false));
    // Emptied after the setup, so the check at the end sees only what the restore itself logged.
    Logger::instance().entries.clear();

    await(backup().loadAllKeys());

    KeyManager &keys = encryption().keyManager();
    const auto restored = await(keys.loadInboundGroupSession(roomId, improved.sessionId));
    ASSERT_TRUE(restored);
    // Went from 3 down to 0, so the copy from the backup has replaced the later one.
    EXPECT_EQ(restored->firstKnownIndex(), 0u);
    const auto kept = await(keys.loadInboundGroupSession(roomId, held.sessionId));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->firstKnownIndex(), 0u);
    // The copy of the session held as well as the backup has it was never decrypted.
    for (const LogEvent &entry : Logger::instance().entries) {
        // An attempt on the damaged copy would show up as this message. The comparison is exact,
        // so it has to follow the wording of the log line if that changes.
        EXPECT_NE(entry.message, QStringLiteral("[Vodozemac] Error decrypting room key"));
    }
}

// Adds a peer with its own backup implementation. The backup uses a key pair made by the peer, so
// either side can read what the other one encrypts.
class OnlineKeyBackupInteropTest : public OnlineKeyBackupTest {
protected:
    void SetUp() override {
        // Asked before the client is started and the peer is created, as both are of no use
        // without the peer's program.
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        OnlineKeyBackupTest::SetUp();
        peer = std::make_unique<testing::InteropPeer>();
        const QJsonObject key = peer->call({{"cmd", "backupKey"}});
        privateKey = key.value("privateKey").toString();
        // Both sides must derive the same public key from the private one; if they did not, the
        // later tests would fail for a reason that is hard to see.
        ASSERT_EQ(pkPublicKeyFromPrivateKey(privateKey), key.value("publicKey").toString());
        setUpBackup(privateKey);
    }
    std::unique_ptr<testing::InteropPeer> peer;
    QString privateKey;
};

TEST_F(OnlineKeyBackupInteropTest, OurPayloadDecryptsWithThePeersBackupKey) {
    const auto sessions = addSessions(1);
    await(backup().uploadBackupKeys());
    ASSERT_EQ(puts().size(), 1);
    // Walks down to the encrypted part as the server stored it: room, then session id, then
    // session data.
    const QJsonObject data = homeserver.keyBackup(aliceId)
                                 ->rooms.value(roomId)
                                 .toObject()
                                 .value("sessions")
                                 .toObject()
                                 .value(sessions.front()->sessionId)
                                 .toObject()
                                 .value("session_data")
                                 .toObject();
    // The ephemeral key, MAC and ciphertext are what the peer needs beside the private key, so the
    // upload is shown to be complete on its own.
    const QJsonObject answer = peer->call({{"cmd", "backupDecrypt"},
                                           {"privateKey", privateKey},
                                           {"ephemeral", data.value("ephemeral")},
                                           {"mac", data.value("mac")},
                                           {"ciphertext", data.value("ciphertext")}});
    const QJsonObject plain =
        QJsonDocument::fromJson(answer.value("plaintext").toString().toUtf8()).object();
    EXPECT_EQ(plain.value("algorithm").toString(), algorithm::megolm);
    EXPECT_EQ(plain.value("sender_key").toString(), senderKey);
    EXPECT_EQ(plain.value("sender_claimed_keys").toObject().value("ed25519").toString(),
              QStringLiteral("bobs-ed25519"));
    EXPECT_EQ(plain.value("forwarding_curve25519_key_chain").toArray(), QJsonArray());
    // The sender has encrypted nothing yet, so its exported key still starts at index 0 and must
    // equal the one in the backup.
    EXPECT_EQ(plain.value("session_key").toString(), sessions.front()->exportedKey());
}

TEST_F(OnlineKeyBackupInteropTest, ABackupThePeerWroteRestoresAndIsNotQueuedAgain) {
    testing::LibolmGroupSender good;
    testing::LibolmGroupSender damaged;
    const QJsonObject payload{{"algorithm", algorithm::megolm},
                              {"forwarding_curve25519_key_chain", QJsonArray()},
                              {"sender_key", senderKey},
                              {"sender_claimed_keys", QJsonObject{{"ed25519", "bobs-ed25519"}}},
                              {"session_key", good.exportedKey()}};
    const QString publicKey = pkPublicKeyFromPrivateKey(privateKey);
    QJsonObject encrypted =
        peer->call({{"cmd", "backupEncrypt"},
                    {"publicKey", publicKey},
                    {"plaintext", QString::fromUtf8(QJsonDocument(payload).toJson())}});
    // The peer's reply has a status field beside the encrypted data. It is dropped so that the
    // entry holds just what belongs to the session data.
    encrypted.remove("ok");
    const auto backedUp = [](const QJsonObject &sessionData) {
        return QJsonObject{{"first_message_index", 0},
                           {"forwarded_count", 0},
                           {"is_verified", false},
                           {"session_data", sessionData}};
    };
    homeserver.putBackedUpKey(aliceId, roomId, good.sessionId, backedUp(encrypted));
    // Good data filed under the second session's id, with the MAC replaced. It sits in the same
    // room as the intact entry, so the restore meets both in one run.
    QJsonObject broken = encrypted;
    broken.insert("mac", QStringLiteral("AAAAAAAAAAA"));
    homeserver.putBackedUpKey(aliceId, roomId, damaged.sessionId, backedUp(broken));

    await(backup().loadAllKeys());
    const auto restored =
        await(encryption().keyManager().loadInboundGroupSession(roomId, good.sessionId));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->senderKey, senderKey);
    // Marked as uploaded on arrival, since it came from the backup; otherwise the client would
    // send the key back to where it was read from.
    EXPECT_TRUE(restored->uploaded);
    EXPECT_EQ(restored->senderClaimedKeys.value("ed25519"), QStringLiteral("bobs-ed25519"));
    // The damaged entry is passed over without stopping the restore or leaving a session behind.
    EXPECT_FALSE(
        await(encryption().keyManager().loadInboundGroupSession(roomId, damaged.sessionId)));
    EXPECT_FALSE(
        await(client->database().inboundGroupSessionsUploadQueueBox().get(good.sessionId)));
    EXPECT_EQ(queued(), 0);

    // One session alone, as a key request asks for it.
    testing::LibolmGroupSender single;
    // Inserting under an existing name replaces the value, so the copy differs from the first
    // payload in the session key alone.
    QJsonObject singlePayload = payload;
    singlePayload.insert("session_key", single.exportedKey());
    QJsonObject singleEncrypted =
        peer->call({{"cmd", "backupEncrypt"},
                    {"publicKey", publicKey},
                    {"plaintext", QString::fromUtf8(QJsonDocument(singlePayload).toJson())}});
    singleEncrypted.remove("ok");
    homeserver.putBackedUpKey(aliceId, roomId, single.sessionId, backedUp(singleEncrypted));
    // Asks for one session by room and id. The result has to be the same as in the full restore:
    // stored, and not queued for upload.
    await(backup().loadSingleKey(roomId, single.sessionId));
    EXPECT_TRUE(await(encryption().keyManager().loadInboundGroupSession(roomId, single.sessionId)));
    EXPECT_EQ(queued(), 0);
}

TEST_F(OnlineKeyBackupInteropTest, AKeyRequestTriesTheBackupBeforeOtherDevices) {
    // Not given to the key manager, so the client does not hold this session and has to look for
    // it elsewhere.
    testing::LibolmGroupSender session;
    const QJsonObject payload{{"algorithm", algorithm::megolm},
                              {"forwarding_curve25519_key_chain", QJsonArray()},
                              {"sender_key", senderKey},
                              {"sender_claimed_keys", QJsonObject{{"ed25519", "bobs-ed25519"}}},
                              {"session_key", session.exportedKey()}};
    QJsonObject encrypted =
        peer->call({{"cmd", "backupEncrypt"},
                    {"publicKey", pkPublicKeyFromPrivateKey(privateKey)},
                    {"plaintext", QString::fromUtf8(QJsonDocument(payload).toJson())}});
    encrypted.remove("ok");
    homeserver.putBackedUpKey(aliceId, roomId, session.sessionId,
                              {{"first_message_index", 0},
                               {"forwarded_count", 0},
                               {"is_verified", false},
                               {"session_data", encrypted}});
    // The call is awaited to its end, so the backup has been tried and its result stored by the
    // time of the checks.
    await(
        encryption().roomKeyRequests().requestSession(roomId, session.sessionId, senderKey, false));
    EXPECT_TRUE(
        await(encryption().keyManager().loadInboundGroupSession(roomId, session.sessionId)));
    // Found in the backup at index 0: nobody else is asked.
    EXPECT_EQ(requestCount("sendToDevice"), 0);
}

} // namespace
} // namespace zv
