#pragma once

#include "client/open_client_database.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"

namespace zv::testing {

// Alice signed in twice in this app (devices DEV and DEV2), both with encryption; the first
// client knows the second's device keys.
class TwoOwnDevicesFixture : public SignedInClientFixture {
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
    }

    void TearDown() override {
        if (other) {
            await(other->dispose());
        }
        SignedInClientFixture::TearDown();
    }

    Encryption &encryption() { return static_cast<Encryption &>(*client->encryption()); }
    Encryption &otherEncryption() { return static_cast<Encryption &>(*other->encryption()); }

    const QString aliceId = QStringLiteral("@alice:localhost");
    std::shared_ptr<Client> other;
};

} // namespace zv::testing
