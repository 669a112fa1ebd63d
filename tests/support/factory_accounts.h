#pragma once

#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/key_value_settings.h"
#include "client/recording_plain_notifier.h"
#include "company/client_factory.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"

#include <memory>

namespace zv::testing {

// What the app's client factory needs to make accounts of the fake homeserver on loopback:
// stores in the directory, keys in memory, no end-to-end encryption (its key uploads are not
// what these tests look at).
inline ClientFactoryEnvironment loopbackFactoryEnvironment(const QString &directory,
                                                           std::shared_ptr<Clock> clock) {
    ClientFactoryEnvironment environment;
    environment.database.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.database.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.database.supportDirectory = directory;
    environment.database.cacheDirectory = directory;
    environment.settings = std::make_shared<InMemoryKeyValueSettings>();
    environment.clock = std::move(clock);
    environment.hostRule = {CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
    environment.createEncryption = [](Client &) { return std::unique_ptr<ClientEncryption>(); };
    return environment;
}

// Signs the client in as the user, with a session of its own, without waiting for a sync.
inline void signInAt(FakeHomeserver &homeserver, Client &client, const QString &userId) {
    if (!homeserver.user(userId)) {
        homeserver.addUser(userId, QStringLiteral("secret"));
    }
    const auto session = homeserver.createSession(userId);
    ClientInitParameters parameters;
    parameters.token = session.accessToken;
    parameters.homeserver = homeserver.baseUrl();
    parameters.userId = userId;
    parameters.deviceId = session.deviceId;
    parameters.waitForFirstSync = false;
    await(client.init(parameters));
}

} // namespace zv::testing
