#include "app/room_key_forwarding.h"
#include "support/two_own_devices_fixture.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

class RoomKeyForwardingTest : public TwoOwnDevicesFixture {
protected:
    void SetUp() override {
        TwoOwnDevicesFixture::SetUp();
        ASSERT_TRUE(otherDevice());
    }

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
