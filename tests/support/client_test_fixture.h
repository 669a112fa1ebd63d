#pragma once

#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace zv::testing {

// A client named "alice" over a real encrypted store in a temporary folder,
// talking to the fake homeserver over loopback, on a clock the test moves.
// SetUp makes it with no session; signIn() sets one directly (no login, no sync).
class ClientTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        makeClient(openDatabase());
    }

    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    std::unique_ptr<ClientDatabase> openDatabase() {
        return await(openClientDatabase(QStringLiteral("alice"), environment));
    }

    virtual ClientOptions clientOptions() {
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock;
        return options;
    }

    void makeClient(std::unique_ptr<ClientDatabase> database) {
        client =
            std::make_unique<Client>(QStringLiteral("alice"), std::move(database), clientOptions());
    }

    void signIn() {
        client->bearerToken = QStringLiteral("token");
        client->homeserver = homeserver.baseUrl();
    }

    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
};

} // namespace zv::testing
