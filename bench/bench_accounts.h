#pragma once

#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption_factory.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QTemporaryDir>
#include <qcorotask.h>

#include <memory>

namespace zv::bench {

// Alice's client "bench" over a new store in the folder, holding a session of device BENCH
// of the fake homeserver (Alice is added to it); with end-to-end encryption when asked.
// Not initialised yet.
inline QCoro::Task<std::unique_ptr<Client>>
benchClientOf(testing::FakeHomeserver &homeserver, QTemporaryDir &dir, bool withEncryption,
              testing::FakeSession *sessionOut = nullptr) {
    const QString userId = QStringLiteral("@alice:localhost");
    homeserver.addUser(userId, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(userId, QStringLiteral("BENCH"));
    if (sessionOut) {
        *sessionOut = session;
    }
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    ClientDatabaseEnvironment environment;
    environment.credentialStore = credentials;
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    if (withEncryption) {
        options.createEncryption = encryptionFactory(credentials);
    }
    co_return std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
}

} // namespace zv::bench
