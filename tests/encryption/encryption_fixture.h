#pragma once

#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace zv::testing {

// Alice's client with encryption over a real store in a temporary folder and a
// credential store in memory, against the fake homeserver over loopback.
class EncryptionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(aliceId, QStringLiteral("pw"));
        homeserver.addUser(bobId, QStringLiteral("pw"));
        session = homeserver.createSession(aliceId, QStringLiteral("ALICEDEV"));
        environment.credentialStore = credentials;
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
    }

    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    // Opens the store, writes the session into it when it has none, and starts the client
    // (init with its first sync).
    void startClient(std::optional<QString> storedAccount = std::nullopt) {
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        if (!await(database->clientBox().get(QStringLiteral("token")))) {
            StoredClientRecord record = storedSession(homeserver, session);
            record.olmAccount = storedAccount;
            await(database->insertClient(std::move(record)));
        }
        client =
            std::make_unique<Client>(QStringLiteral("alice"), std::move(database), clientOptions());
        // After this first round the client keeps a long poll open: a message for it
        // arrives on its own while the test waits for something else, so a test listens
        // before it causes one.
        await(client->init());
    }

    // What the test's clients are made with.
    ClientOptions clientOptions() {
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock;
        options.dehydratedDevicesEnabled = dehydratedDevicesEnabled;
        options.verificationMethods = {KeyVerificationMethod::emoji,
                                       KeyVerificationMethod::numbers};
        options.createEncryption = encryptionFactory(credentials);
        options.importantStateEvents += importantStateEvents;
        return options;
    }

    void restartClient() {
        await(client->dispose());
        client.reset();
        startClient();
    }

    Encryption &encryption() { return static_cast<Encryption &>(*client->encryption()); }

    int requestCount(const QString &endpoint) {
        return static_cast<int>(
            homeserver.server().requests(QStringLiteral("/_matrix/client/v3/") + endpoint).size());
    }

    const QString aliceId = QStringLiteral("@alice:localhost");
    const QString bobId = QStringLiteral("@bob:localhost");
    QTemporaryDir dir;
    FakeHomeserver homeserver;
    FakeSession session;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Set before SetUp to give the client dehydrated devices.
    bool dehydratedDevicesEnabled = false;
    std::shared_ptr<InMemoryCredentialStore> credentials =
        std::make_shared<InMemoryCredentialStore>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    // State types the client keeps besides its own.
    QSet<QString> importantStateEvents;
};

} // namespace zv::testing
