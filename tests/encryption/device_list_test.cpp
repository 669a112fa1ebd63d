#include "encryption_fixture.h"
#include "libolm_peer.h"
#include "support/test_json.h"

namespace zv {
namespace {

using testing::await;

class DeviceListTest : public testing::EncryptionFixture {
protected:
    std::shared_ptr<DeviceKeys> bobDevice(const QString &deviceId) {
        return encryption().userDeviceKeys().value(bobId).deviceKeys.value(deviceId);
    }
    void query() { await(encryption().updateUserDeviceKeys(QStringList{bobId})); }
    void forgetBob() {
        DeviceListsUpdate update;
        update.changed = {};
        update.left = {bobId};
        await(encryption().handleDeviceListsUpdate(update, nullptr));
    }
};

TEST_F(DeviceListTest, TheMergeKeepsOnlyDevicesThatAreWhatTheyClaim) {
    startClient();
    testing::LibolmPeer first(bobId, QStringLiteral("BOB1"));
    testing::LibolmPeer second(bobId, QStringLiteral("BOB1"));
    testing::LibolmPeer carol(QStringLiteral("@carol:localhost"), QStringLiteral("CAROL"));

    struct Case {
        const char *name;
        std::function<void()> before;
        QJsonObject served;
        const char *deviceId;
        // The ed25519 key the list holds afterwards for the device; empty: none.
        QString expectedKey;
        const char *warning;
    };
    QJsonObject badSignature = first.deviceKeys(QString(), QStringLiteral("BADSIG"));
    badSignature.insert(QStringLiteral("algorithms"),
                        QJsonArray{QStringLiteral("m.olm.v1.curve25519-aes-sha2")});
    const QList<Case> cases = {
        {"a valid device is taken", [] {}, first.deviceKeys(), "BOB1", first.ed25519, nullptr},
        {"changed keys on a known device keep the old record", [] {}, second.deviceKeys(), "BOB1",
         first.ed25519, nullptr},
        {"a device id seen before with other keys is dropped", [this] { forgetBob(); },
         second.deviceKeys(), "BOB1", QString(),
         "Already seen Device ID has been added again. This might be an attack!"},
        {"a bad self-signature drops the device", [] {}, badSignature, "BADSIG", QString(),
         "Invalid device @bob:localhost:BADSIG"},
        {"a record of another user under this user is dropped", [] {},
         carol.deviceKeys(QString(), QStringLiteral("CAROL")), "CAROL", QString(),
         "Invalid device @bob:localhost:CAROL"},
        {"a key already used by another device is dropped", [] {},
         first.deviceKeys(QString(), QStringLiteral("BOB2")), "BOB2", QString(),
         "Already seen ED25519 has been added again. This might be an attack!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        Logger::instance().entries.clear();
        homeserver.setDeviceKeys(bobId, QString::fromLatin1(c.deviceId), c.served);
        query();
        const auto device = bobDevice(QString::fromLatin1(c.deviceId));
        if (c.expectedKey.isEmpty()) {
            EXPECT_FALSE(device);
        } else {
            ASSERT_TRUE(device);
            EXPECT_EQ(device->ed25519Key(), c.expectedKey);
        }
        if (c.warning) {
            EXPECT_TRUE(
                testing::loggedMessages(LogLevel::warning).contains(QString::fromLatin1(c.warning)))
                << testing::loggedMessages(LogLevel::warning).join(u'\n').toStdString();
        }
        // Later cases start from a list without the refused devices.
        homeserver.setDeviceKeys(bobId, QString::fromLatin1(c.deviceId), {});
    }
}

TEST_F(DeviceListTest, ACrossSigningKeyUnderAnotherUsersNameIsDropped) {
    startClient();
    testing::LibolmPeer carol(QStringLiteral("@carol:localhost"), QStringLiteral("CAROL"));
    const QJsonObject master{
        {QStringLiteral("user_id"), QStringLiteral("@carol:localhost")},
        {QStringLiteral("usage"), QJsonArray{QStringLiteral("master")}},
        {QStringLiteral("keys"),
         QJsonObject{{QStringLiteral("ed25519:") + carol.ed25519, carol.ed25519}}}};
    homeserver.setCrossSigningKeys(bobId, master, {}, {});
    query();
    EXPECT_TRUE(encryption().userDeviceKeys().value(bobId).crossSigningKeys.isEmpty());

    QJsonObject own = master;
    own.insert(QStringLiteral("user_id"), bobId);
    homeserver.setCrossSigningKeys(bobId, own, {}, {});
    DeviceListsUpdate update;
    update.changed = {bobId};
    await(encryption().handleDeviceListsUpdate(update, nullptr));
    query();
    EXPECT_EQ(encryption().userDeviceKeys().value(bobId).crossSigningKeys.size(), 1);
}

} // namespace
} // namespace zv
