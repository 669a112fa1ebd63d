#include "app/room_key_forwarding.h"
#include "client/open_client_database.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// Alice signed in twice in this app (devices DEV and DEV2), both with encryption.
class RoomKeyForwardingTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        const FakeSession second = homeserver.createSession(aliceId, QStringLiteral("DEV2"));
        auto database = await(openClientDatabase(QStringLiteral("alice2"), environment));
        await(database->insertClient(storedSession(homeserver, second)));
        other = std::make_shared<Client>(QStringLiteral("alice2"), std::move(database),
                                         clientOptions());
        await(other->init());
        ASSERT_TRUE(
            processEventsUntil([&] { return homeserver.deviceKeys(aliceId, "DEV2").has_value(); }));
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
        ASSERT_TRUE(otherDevice());
    }

    void TearDown() override {
        if (other) {
            await(other->dispose());
        }
        SignedInClientFixture::TearDown();
    }

    Encryption &encryption() { return static_cast<Encryption &>(*client->encryption()); }

    std::shared_ptr<DeviceKeys> otherDevice() {
        return encryption().userDeviceKeys().value(aliceId).deviceKeys.value("DEV2");
    }

    RoomKeyRequest requestFrom(const QString &sender, std::shared_ptr<DeviceKeys> device) {
        auto request = std::make_shared<KeyShareRequest>();
        request->requestId = QStringLiteral("r1");
        request->devices = {std::move(device)};
        request->roomId = QStringLiteral("!room:localhost");
        request->sessionId = QStringLiteral("s1");
        return {ToDeviceEvent{"m.room_key_request", {}, sender, std::nullopt}, request};
    }

    std::shared_ptr<Client> first() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    const QString aliceId = QStringLiteral("@alice:localhost");
    std::shared_ptr<Client> other;
};

TEST_F(RoomKeyForwardingTest, OnlyAnotherSignedInAccountOfTheSameUserGetsTheKeyAtOnce) {
    const ClientList both{first(), other};
    const ClientList onlyThis{first()};
    EXPECT_TRUE(isOtherSignedInDeviceOfThisApp(requestFrom(aliceId, otherDevice()), aliceId, both));
    // Not signed in here: the user decides.
    EXPECT_FALSE(
        isOtherSignedInDeviceOfThisApp(requestFrom(aliceId, otherDevice()), aliceId, onlyThis));
    // Another user's request, even naming that device.
    EXPECT_FALSE(isOtherSignedInDeviceOfThisApp(requestFrom("@bob:localhost", otherDevice()),
                                                aliceId, both));
    // A device with that id but another identity key is not the account signed in here.
    const std::shared_ptr<DeviceKeys> device = otherDevice();
    const QString realKey = *device->curve25519Key();
    device->key.keys.insert("curve25519:DEV2", "c29tZSBvdGhlciBjdXJ2ZTI1NTE5IGtleSBvZiBERVYy");
    EXPECT_FALSE(isOtherSignedInDeviceOfThisApp(requestFrom(aliceId, device), aliceId, both));
    device->key.keys.insert("curve25519:DEV2", realKey);
    // A verified device was already answered by the encryption itself.
    otherDevice()->verified = true;
    EXPECT_FALSE(
        isOtherSignedInDeviceOfThisApp(requestFrom(aliceId, otherDevice()), aliceId, both));
}

} // namespace
} // namespace zv::testing
