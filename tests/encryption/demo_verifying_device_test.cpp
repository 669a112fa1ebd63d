/*
 * Lets the development server's demo tablet answer a verification started by Alice's client, from
 * the request over the emoji comparison to the sharing of secrets. The tablet runs in the same
 * process and reports its progress as text in printed, which the test searches to learn what the
 * other side shows. Both sides advance only while events are processed, so each step waits for a
 * state or for printed text before the next one.
 */
#include "../../tools/dev_server/demo_verifying_device.h"
#include "encryption/key_verification_manager.h"
#include "encryption/secret_storage.h"
#include "encryption/secret_storage_keys.h"
#include "identity_fixture.h"

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// The development server's tablet answers the verification that Alice's signed-in client
// asks of her other devices, the way "Verify with another device" does.
class DemoVerifyingDeviceTest : public testing::IdentityFixture {
protected:
    void TearDown() override {
        // A test that failed early may have no tablet yet. When there is one, it must stop while
        // the homeserver it talks to still exists.
        if (tablet) {
            await(tablet->stop());
        }
        IdentityFixture::TearDown();
    }

    // The order matters: the stream writes into the string and the tablet into the stream, and
    // members are destroyed from the last to the first.
    QString printed;
    QTextStream out{&printed};
    std::unique_ptr<dev::DemoVerifyingDevice> tablet;
};

TEST_F(DemoVerifyingDeviceTest, AcceptsShowsTheSameEmojiConfirmsAndSharesTheSecrets) {
    setUpIdentity(false);
    tablet = std::make_unique<dev::DemoVerifyingDevice>(homeserver, aliceId, out, clock);
    await(tablet->start(encodeRecoveryKey(ssssKey)));
    // The tablet has just published its keys, so the client's list is fetched again to include
    // them.
    encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
    await(encryption().updateUserDeviceKeys({}));
    const auto tabletKeys = [&] {
        return encryption().userDeviceKeys().value(aliceId).deviceKeys.value(
            dev::DemoVerifyingDevice::deviceId);
    };
    ASSERT_TRUE(tabletKeys()) << "the tablet published its keys";
    ASSERT_FALSE(tabletKeys()->verified.value_or(false));

    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, QStringLiteral("*"));
    await(ours->start());
    encryption().keyVerificationManager().addRequest(ours);
    // Once the tablet is ready the asking side starts the comparison, unless it already has.
    const auto comparing = [&] {
        // A verification that ended early also stops the wait, so the state check below can report
        // its cancel code without running into the timeout.
        return ours->state == KeyVerificationState::askSas || ours->isDone();
    };
    ASSERT_TRUE(processEventsUntil(
        [&] { return ours->state == KeyVerificationState::askChoice || comparing(); }, 30000));
    if (ours->state == KeyVerificationState::askChoice) {
        await(ours->continueVerification(QStringLiteral("m.sas.v1")));
    }
    ASSERT_TRUE(processEventsUntil(comparing, 30000));
    ASSERT_EQ(ours->state, KeyVerificationState::askSas)
        << ours->cancelCode.value_or(QString()).toStdString();
    ASSERT_TRUE(
        processEventsUntil([&] { return printed.contains(QStringLiteral("shows:")); }, 30000));
    QStringList shown;
    // Builds the text the tablet should have printed: seven pairs of emoji and name, joined by
    // commas. Comparing the whole line also checks the order.
    for (const SasEmoji &emoji : ours->method->emojis()) {
        shown.append(emoji.emoji + QLatin1Char(' ') + emoji.name);
    }
    ASSERT_EQ(shown.size(), 7);
    EXPECT_TRUE(printed.contains(shown.join(QStringLiteral(", ")))) << printed.toStdString();

    await(ours->method->acceptSas());
    ASSERT_TRUE(processEventsUntil([&] { return ours->isDone(); }, 30000));
    EXPECT_EQ(ours->state, KeyVerificationState::done)
        << ours->cancelCode.value_or(QString()).toStdString();
    EXPECT_TRUE(tabletKeys()->verified.value_or(false));
    EXPECT_TRUE(processEventsUntil(
        [&] { return printed.contains(QStringLiteral("verification done")); }, 30000))
        << printed.toStdString();

    // Verified, the tablet shares the identity's secrets it unlocked. The verification of the
    // master key asks for them by itself; the answer may already be in.
    if (!await(encryption().ssss().getCached(secretType::selfSigningKey))) {
        // Asks only when the secret is not cached yet, as a second request would be left over
        // after the first answer.
        await(encryption().ssss().request(secretType::selfSigningKey));
    }
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // Waits for both: the secret has to be cached and no request may remain open.
            return encryption().ssss().pendingRequests().isEmpty() &&
                   await(encryption().ssss().getCached(secretType::selfSigningKey));
        },
        30000));
    EXPECT_EQ(await(encryption().ssss().getCached(secretType::selfSigningKey)),
              std::optional<QString>(testing::b64(selfSigning)));
}

} // namespace
} // namespace zv
