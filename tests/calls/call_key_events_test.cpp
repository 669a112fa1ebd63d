#include "calls/call_key_events.h"
#include "support/two_own_devices_fixture.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// Alice signed in twice (devices DEV and DEV2), both with encryption; DEV listens for call keys.
class CallKeyEventsTest : public TwoOwnDevicesFixture {
protected:
    void SetUp() override {
        TwoOwnDevicesFixture::SetUp();
        // The second device learns the first one's keys too.
        ASSERT_TRUE(
            processEventsUntil([&] { return homeserver.deviceKeys(aliceId, "DEV").has_value(); }));
        otherEncryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(otherEncryption().updateUserDeviceKeys({}));
        subscription = listenToCallKeys(
            *client, &context, [this](const ReceivedCallKey &key) { received.append(key); });
    }

    void TearDown() override {
        subscription.cancel();
        TwoOwnDevicesFixture::TearDown();
    }

    QJsonObject keyContent() const {
        CallEncryptionKeysContent content;
        content.index = 3;
        content.key = "0123456789abcdef";
        content.memberId = aliceId + ":DEV2";
        content.claimedDeviceId = "DEV2";
        content.roomId = "!call:localhost";
        return content.toJson();
    }

    QObject context;
    Subscription subscription;
    QList<ReceivedCallKey> received;
};

TEST_F(CallKeyEventsTest, AnOlmKeyNamesItsDeviceAndAPlaintextOneNone) {
    Encryption &sender = otherEncryption();
    QList<std::shared_ptr<DeviceKeys>> devices{
        sender.userDeviceKeys().value(aliceId).deviceKeys.value("DEV")};
    ASSERT_TRUE(devices.at(0));
    await(sender.sendToDeviceEncrypted(devices, callEncryptionKeysType, keyContent()));
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).origin.olmDeviceId, "DEV2");
    EXPECT_EQ(received.at(0).content.key, "0123456789abcdef");

    homeserver.sendToDevice(aliceId, aliceId, "DEV", callEncryptionKeysType, keyContent());
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_FALSE(received.at(1).origin.olmDeviceId);
    // The plaintext one claims the same device, but sets nothing.
    CallMembership member;
    member.sender = aliceId;
    member.deviceId = "DEV2";
    EXPECT_TRUE(acceptsCallKey(received.at(0).content, received.at(0).origin, {member}));
    EXPECT_FALSE(acceptsCallKey(received.at(1).content, received.at(1).origin, {member}));
}

// The sender may stop waiting (a time-out) and drop its list while the sending goes on: the
// sending keeps its own copy, and the caller's list stays as it was given.
TEST_F(CallKeyEventsTest, ASendingOutlivesTheListItWasGiven) {
    Encryption &sender = otherEncryption();
    const std::shared_ptr<DeviceKeys> first =
        sender.userDeviceKeys().value(aliceId).deviceKeys.value("DEV");
    const std::shared_ptr<DeviceKeys> own =
        sender.userDeviceKeys().value(aliceId).deviceKeys.value("DEV2");
    ASSERT_TRUE(first);
    // The first sending holds the device's send lock, so the second one waits for it.
    QList<std::shared_ptr<DeviceKeys>> earlier{first};
    QCoro::Task<void> holding =
        sender.sendToDeviceEncrypted(earlier, callEncryptionKeysType, keyContent());
    auto given = std::make_unique<QList<std::shared_ptr<DeviceKeys>>>();
    given->append(first);
    if (own) {
        given->append(own);
    }
    const qsizetype givenSize = given->size();
    QCoro::Task<void> waiting =
        sender.sendToDeviceEncrypted(*given, callEncryptionKeysType, keyContent());
    EXPECT_EQ(given->size(), givenSize) << "the caller's list is left alone";
    given.reset();
    await(std::move(holding));
    await(std::move(waiting));
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(1).origin.olmDeviceId, "DEV2");
}

} // namespace
} // namespace zv::testing
