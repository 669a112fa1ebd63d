/*
 * Runs passes of the dehydrated device handling against a fake homeserver and checks when the
 * device is made, kept, read or replaced. SetUp() unlocks secret storage and self-signs the
 * client's device, but leaves the first pass to the tests. A pass on a readable device fetches its
 * waiting events page by page, moves the room keys found to the key backup and then puts a new
 * device in its place. Tests therefore note the device id before a pass and compare it afterwards.
 */
#include "encryption/bootstrap.h"
#include "encryption/cross_signing.h"
#include "encryption/dehydrated_devices.h"
#include "encryption/secret_storage_keys.h"
#include "identity_fixture.h"
#include "interop_peer.h"
#include "libolm_megolm.h"
#include "libolm_peer.h"
#include "support/event_json.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// GET and PUT share this path, and the events of a device are read from a path below it.
const QString dehydratedPath =
    QStringLiteral("/_matrix/client/unstable/org.matrix.msc3814.v1/dehydrated_device");

class DehydratedDevicesTest : public testing::IdentityFixture {
protected:
    // Set in the constructor because the client is made in SetUp(), which runs later; the option
    // has to be in place by then.
    DehydratedDevicesTest() { dehydratedDevicesEnabled = true; }

    void SetUp() override {
        IdentityFixture::SetUp();
        setUpIdentity(true);
        key = encryption().ssss().open(QStringLiteral("K"));
        OpenSecretStorageKey::UnlockArgs args;
        args.recoveryKey = encodeRecoveryKey(ssssKey);
        // Leaves out the steps that normally follow unlocking. Caching and self-signing are done
        // by hand below, so each test decides when the first pass runs.
        args.postUnlock = false;
        await(key->unlock(std::move(args)));
        await(key->cacheAll());
        // This device vouches for the identity, as after the bootstrap opened it.
        await(encryption().crossSigning().selfSign(*key));
    }

    void TearDown() override {
        // The opened key belongs to the client's encryption, so it is released before the base
        // fixture tears that down.
        key.reset();
        IdentityFixture::TearDown();
    }

    void runPass() { await(encryption().dehydratedDevices().handle(*key)); }

    // The server records requests by path alone, so the method is compared here to tell a read
    // from an upload.
    int requests(const QByteArray &method, const QString &path) {
        int count = 0;
        for (const testing::RecordedRequest &request : homeserver.server().requests(path)) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }

    // An empty id stands for no device, so that tests can compare ids without checking for one
    // first.
    QString dehydratedId() {
        const auto device = homeserver.dehydratedDevice(aliceId);
        return device ? device->deviceId : QString();
    }

    // The signatures of the device's keys on the server, by signer key id.
    QJsonObject signaturesOf(const QString &deviceId) {
        const std::optional<QJsonObject> keys = homeserver.deviceKeys(aliceId, deviceId);
        return keys ? keys->value("signatures").toObject().value(aliceId).toObject()
                    : QJsonObject();
    }

    // Bob's device sends a room key to the dehydrated device over a new Olm session.
    void sendRoomKey(testing::LibolmPeer &bob, const QJsonObject &roomKey) {
        const QString id = dehydratedId();
        const QJsonObject keys = homeserver.deviceKeys(aliceId, id)->value("keys").toObject();
        const QString curve = keys.value("curve25519:" + id).toString();
        const QString ed = keys.value("ed25519:" + id).toString();
        const QMap<QString, QJsonObject> oneTime = homeserver.oneTimeKeys(aliceId, id);
        // A failed assertion returns from this helper only; the calling test goes on and fails at
        // its own checks.
        ASSERT_FALSE(oneTime.isEmpty());
        // Uses one of the device's published one-time keys directly from the server, in place of a
        // claim request.
        bob.startSession(curve, oneTime.first().value("key").toString());
        // The Olm payload names the sender and the recipient together with their ed25519 keys,
        // which the receiving side compares with its own and the sender's.
        const QJsonObject plaintext = testing::olmPlaintext(
            QStringLiteral("m.room_key"), roomKey, {bob.userId, bob.ed25519}, {aliceId, ed});
        homeserver.sendToDevice(bob.userId, aliceId, id, QStringLiteral("m.room.encrypted"),
                                bob.encrypt(curve, plaintext));
    }

    std::shared_ptr<OpenSecretStorageKey> key;
};

TEST_F(DehydratedDevicesTest, WithoutADeviceANewOneIsMadeAndSignedBySelfSigning) {
    runPass();
    const auto device = homeserver.dehydratedDevice(aliceId);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->deviceId.startsWith("QEZ"));
    // Three characters of prefix and ten more.
    EXPECT_EQ(device->deviceId.size(), 13);
    EXPECT_EQ(device->deviceData.value("algorithm").toString(),
              "com.tamrisk.dehydrated_device.raw_olm_account.v2");
    EXPECT_TRUE(device->deviceData.value("device").isString());
    EXPECT_FALSE(homeserver.oneTimeKeys(aliceId, device->deviceId).isEmpty());
    // Its own signature and the self-signing key's.
    const QJsonObject signatures = signaturesOf(device->deviceId);
    // Exactly two signatures: more would mean an unexpected signer, fewer that other devices could
    // not trace the device to the identity.
    EXPECT_EQ(signatures.size(), 2);
    EXPECT_TRUE(signatures.contains("ed25519:" + device->deviceId));
    // The pickle key went to secret storage.
    EXPECT_TRUE(await(key->getStored(DehydratedDevices::pickleKeySecret)).size() > 100);
}

// Only a 404 says that there is no device, so only then is a new one made. Any other error in the
// table leaves the existing device alone, since it might still hold unread room keys.
TEST_F(DehydratedDevicesTest, AnswersToTheReadDecideWhetherTheDeviceIsReplaced) {
    struct Case {
        const char *name;
        int status;
        const char *errcode;
        bool replaced;
    };
    const Case cases[] = {
        {"400: unsupported, nothing made", 400, "M_UNRECOGNIZED", false},
        {"401: kept", 401, "M_UNKNOWN_TOKEN", false},
        {"429: kept", 429, "M_LIMIT_EXCEEDED", false},
        {"500: kept", 500, "M_UNKNOWN", false},
        {"404: a new device", 404, "M_NOT_FOUND", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, as the case before may have replaced it.
        homeserver.setDehydratedDevice(
            aliceId, {QStringLiteral("QEZOLDDEVICE1"),
                      {{"algorithm", DehydratedDevices::algorithm}, {"device", "pickle"}}});
        // The scripted answer goes ahead of the server's own, so the client is told 404 even
        // though a device is stored.
        homeserver.server().enqueue(
            "GET", dehydratedPath,
            testing::ScriptedResponse::matrixError(c.status, QString::fromLatin1(c.errcode), "no"));
        // Requests add up over the cases, so only the difference counts: one PUT for the 404 case,
        // none for the others.
        const int puts = requests("PUT", dehydratedPath);
        runPass();
        EXPECT_EQ(requests("PUT", dehydratedPath) - puts, c.replaced ? 1 : 0);
        EXPECT_EQ(dehydratedId() != "QEZOLDDEVICE1", c.replaced);
    }
}

TEST_F(DehydratedDevicesTest, AServerWithoutThemGetsNoDeviceAndNoError) {
    homeserver.setDehydratedDevicesSupported(false);
    runPass();
    EXPECT_EQ(requests("PUT", dehydratedPath), 0);
    EXPECT_FALSE(homeserver.dehydratedDevice(aliceId));
}

// Each case spoils a good device in one way. Its events are of no use without a trusted,
// restorable account, so the pass must go straight to making a new device.
TEST_F(DehydratedDevicesTest, DevicesThatCannotBeReadAreReplacedWithoutReadingTheirEvents) {
    struct Case {
        const char *name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"the older algorithm",
         [this] {
             auto device = *homeserver.dehydratedDevice(aliceId);
             device.deviceData.insert("algorithm", DehydratedDevices::olderAlgorithm);
             homeserver.setDehydratedDevice(aliceId, device);
         }},
        {"keys nobody cross-signed",
         [this] {
             const QString id = dehydratedId();
             QJsonObject keys = *homeserver.deviceKeys(aliceId, id);
             QJsonObject signatures = keys.value("signatures").toObject();
             QJsonObject own = signatures.value(aliceId).toObject();
             // keys() returns a list of its own, so removing entries from the object does not
             // disturb the loop. The device's signature of itself stays; only the signatures by
             // other keys go.
             for (const QString &signer : own.keys()) {
                 if (signer != "ed25519:" + id) {
                     own.remove(signer);
                 }
             }
             signatures.insert(aliceId, own);
             keys.insert("signatures", signatures);
             homeserver.setDeviceKeys(aliceId, id, keys);
         }},
        {"a pickle that does not restore",
         [this] {
             auto device = *homeserver.dehydratedDevice(aliceId);
             // The algorithm stays the current one, so the pass gets as far as trying to restore
             // the pickle.
             device.deviceData.insert("device", "not a pickle");
             homeserver.setDehydratedDevice(aliceId, device);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes a device in the first case. In later ones it may replace the one left by the case
        // before, so the id is read only after it.
        runPass();
        const QString before = dehydratedId();
        ASSERT_FALSE(before.isEmpty());
        c.prepare();
        // The pass judges the device's signatures by the client's key list, so changes made on the
        // server must be fetched before it runs.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
        const int reads = requests("POST", dehydratedPath + "/" + before + "/events");
        runPass();
        EXPECT_NE(dehydratedId(), before);
        // The count of event requests for the old id must not have grown during the pass.
        EXPECT_EQ(requests("POST", dehydratedPath + "/" + before + "/events"), reads);
    }
}

TEST_F(DehydratedDevicesTest, ARoomKeySentToTheDeviceReachesTheBackupAndTheDeviceIsReplaced) {
    runPass();
    const QString first = dehydratedId();
    // Read before the second pass, to show at the end that replacing the device reuses the same
    // key.
    const QString pickleKey = await(key->getStored(DehydratedDevices::pickleKeySecret));
    testing::LibolmPeer bob{QStringLiteral("@bob:localhost"), QStringLiteral("BOBDEV")};
    testing::LibolmGroupSender session;
    const QString roomId = QStringLiteral("!room:localhost");
    // Sent before the filler, so the room key is in the first page and the pass still has to go on
    // to the end.
    sendRoomKey(bob, session.roomKey(roomId));
    // More than one page of other messages after it.
    for (int i = 0; i < 250; ++i) {
        homeserver.sendToDevice(bob.userId, aliceId, first, QStringLiteral("m.dummy"), {});
    }

    runPass();

    const QString eventsPath = dehydratedPath + "/" + first + "/events";
    const QList<testing::RecordedRequest> reads = homeserver.server().requests(eventsPath);
    // 200, 51, then the empty page.
    ASSERT_EQ(reads.size(), 3);
    for (const testing::RecordedRequest &read : reads) {
        EXPECT_EQ(read.query.queryItemValue("limit"), "200");
    }
    // The first request has no position to continue from; later ones pass on the token of the page
    // before.
    EXPECT_FALSE(reads.first().json().contains("next_batch"));
    EXPECT_TRUE(reads.last().json().value("next_batch").isString());
    const auto backup = homeserver.keyBackup(aliceId);
    ASSERT_TRUE(backup);
    EXPECT_TRUE(backup->rooms.value(roomId)
                    .toObject()
                    .value("sessions")
                    .toObject()
                    .contains(session.sessionId));
    EXPECT_NE(dehydratedId(), first);
    // The keys of the replaced device are gone from the server too, so nobody can encrypt to it
    // any more.
    EXPECT_FALSE(homeserver.deviceKeys(aliceId, first));
    // The pickle key is made once.
    EXPECT_EQ(await(key->getStored(DehydratedDevices::pickleKeySecret)), pickleKey);
}

// Bob's client on an independent Matrix implementation sends a message into a room with
// Alice while none of her devices is online: its room key, shared with every device of hers,
// reaches the dehydrated one and from there the backup.
TEST_F(DehydratedDevicesTest, AnIndependentClientsRoomKeyReachesTheBackupThroughTheDevice) {
    ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
    runPass();
    const QString first = dehydratedId();
    ASSERT_FALSE(first.isEmpty());
    // The peer does not log in itself; it is given the access token of a session made for it on
    // the server.
    const testing::FakeSession bobSession =
        homeserver.createSession(bobId, QStringLiteral("BOBPEER"));
    testing::InteropPeer peer;
    peer.call({{"cmd", "init"},
               {"baseUrl", homeserver.baseUrl().toString()},
               {"userId", bobId},
               {"deviceId", "BOBPEER"},
               {"accessToken", bobSession.accessToken}});
    const QString roomId = homeserver.createRoom(bobId, {aliceId});
    // Shows that the peer finds the dehydrated device by an ordinary keys query, before it is
    // relied on to share a room key with it.
    const QJsonObject known =
        peer.call({{"cmd", "queryDevice"}, {"userId", aliceId}, {"deviceId", first}});
    ASSERT_TRUE(known.value("found").toBool());
    const QJsonObject message{{"msgtype", "m.text"}, {"body", "While you were away"}};
    const QJsonObject sent = peer.call({{"cmd", "sendRoom"},
                                        {"roomId", roomId},
                                        {"users", QJsonArray{aliceId}},
                                        {"type", "m.room.message"},
                                        {"content", message}});
    // The peer reports which Megolm session it used, and the backup is searched for exactly that
    // one.
    const QString sessionId = sent.value("sessionId").toString();
    ASSERT_FALSE(sessionId.isEmpty());

    runPass();

    const auto backup = homeserver.keyBackup(aliceId);
    ASSERT_TRUE(backup);
    EXPECT_TRUE(
        backup->rooms.value(roomId).toObject().value("sessions").toObject().contains(sessionId));
    EXPECT_NE(dehydratedId(), first);
    EXPECT_FALSE(homeserver.deviceKeys(aliceId, first));
}

TEST_F(DehydratedDevicesTest, TheBootstrapThatKeepsCrossSigningReplacesTheDevice) {
    runPass();
    const QString first = dehydratedId();
    // The existing recovery key is passed in, so the identity is kept while the bootstrap runs a
    // pass of its own.
    await(initCryptoIdentity(*client, encodeRecoveryKey(ssssKey), {}));
    // Nothing was sent to the device, so the first page is already the empty one and a single
    // request is made.
    EXPECT_EQ(homeserver.server().requests(dehydratedPath + "/" + first + "/events").size(), 1);
    EXPECT_FALSE(dehydratedId().isEmpty());
    EXPECT_NE(dehydratedId(), first);
}

TEST_F(DehydratedDevicesTest, NothingHappensWithoutTheOption) {
    dehydratedDevicesEnabled = false;
    // The option is taken up by a new client, so changing the flag alone would not be enough. The
    // key opened in SetUp() belongs to the old client, hence the new one below.
    restartClient();
    key = encryption().ssss().open(QStringLiteral("K"));
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(ssssKey);
    // The steps after unlocking are left on here, so neither they nor the explicit pass may send a
    // request to the path.
    await(key->unlock(std::move(args)));
    runPass();
    EXPECT_EQ(homeserver.server().requests(dehydratedPath).size(), 0);
}

} // namespace
} // namespace zv
