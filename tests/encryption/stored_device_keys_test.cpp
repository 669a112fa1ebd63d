/*
 * Damages one stored device key list between two runs of the same client and checks that the
 * second run still starts. The first run fetches Bob's keys from the homeserver and is disposed,
 * then his database row is overwritten by hand. The second run loads that row, and a later key
 * update brings his device back.
 */
#include "api/logger.h"
#include "encryption_fixture.h"
#include "libolm_peer.h"

namespace zv {
namespace {

using testing::await;

class StoredDeviceKeysTest : public testing::EncryptionFixture {
protected:
    void SetUp() override {
        EncryptionFixture::SetUp();
        const QString roomId = homeserver.createRoom(aliceId, {bobId});
        homeserver.appendEvent(
            roomId, aliceId, QStringLiteral("m.room.encryption"),
            QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}},
            QString());
    }
};

// A damaged list costs that user's keys only, which are fetched again; it never costs the
// account its encryption.
TEST_F(StoredDeviceKeysTest, AListThatDoesNotReadBecomesAnEmptyOutdatedOne) {
    startClient();
    testing::LibolmPeer bob(bobId, QStringLiteral("BOBDEV"));
    homeserver.setDeviceKeys(bob.userId, bob.deviceId, bob.deviceKeys());
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    ASSERT_TRUE(encryption().userDeviceKeys().value(bobId).deviceKeys.contains(bob.deviceId));
    const std::optional<QString> identityKey = encryption().identityKey();
    // The client is disposed and released before its database is opened again, so the row is not
    // edited under a running client.
    await(client->dispose());
    client.reset();
    {
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        // The JSON breaks off after the colon of "outdated", so it cannot parse although the user
        // id in it is intact.
        await(database->database().execute(
            QStringLiteral("INSERT OR REPLACE INTO box_device_keys_list (k, v) VALUES (?, ?)"),
            {bobId, QStringLiteral("{\"user_id\":\"@bob:localhost\",\"outdated\":")}));
        await(database->close());
    }
    // Cleared so that the warning searched for below can come only from the second start.
    Logger::instance().entries.clear();

    startClient();

    EXPECT_TRUE(encryption().olmAccountReady());
    // An equal key shows that the stored account was loaded and not replaced by a new one.
    EXPECT_EQ(encryption().identityKey(), identityKey);
    bool warned = false;
    for (const LogEvent &entry : Logger::instance().entries) {
        warned |= entry.message == QStringLiteral("Unable to parse device keys list for ") + bobId;
    }
    EXPECT_TRUE(warned);
    const DeviceKeysList loaded = encryption().userDeviceKeys().value(bobId);
    EXPECT_TRUE(loaded.deviceKeys.isEmpty());
    EXPECT_TRUE(loaded.outdated);
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    EXPECT_TRUE(encryption().userDeviceKeys().value(bobId).deviceKeys.contains(bob.deviceId));
}

} // namespace
} // namespace zv
