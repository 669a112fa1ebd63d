#include "app/account_clients_loader.h"
#include "app/app_startup.h"
#include "calls/call_membership_tracker.h"
#include "client/client_database.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"
#include "support/stored_session.h"
#include "support/test_json.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::RecordedRequest;
using testing::ScriptedResponse;

// The loader over a real settings file and real database files, against the fake
// homeserver over loopback.
class AccountClientsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::instance().entries.clear();
        environment.database.credentialStore = credentials;
        environment.database.notifier = notifier;
        environment.database.supportDirectory = dir.path();
        environment.database.cacheDirectory = dir.path();
        environment.database.clock = clock;
        environment.clock = clock;
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.ini"))));
    }

    void TearDown() override { disposeClients(); }

    void disposeClients() {
        if (clients) {
            for (const auto &client : *clients) {
                await(client->dispose());
            }
        }
        clients.reset();
    }

    // An account whose store holds a session of the fake homeserver.
    void storeSession(const QString &name, const QString &userId, bool withDeviceId = true) {
        homeserver.addUser(userId, QStringLiteral("pw"));
        const testing::FakeSession session = homeserver.createSession(userId);
        auto database = await(openClientDatabase(name, environment.database));
        StoredClientRecord record = testing::storedSession(homeserver, session);
        if (!withDeviceId) {
            record.deviceId.reset();
        }
        await(database->insertClient(std::move(record)));
        await(database->close());
    }

    std::shared_ptr<ClientList> load() {
        AccountClientsLoader loader(environment, {}, QStringLiteral("https://help.example"));
        return await(loader.loadStoredClients(*store));
    }

    QStringList storedNames() const {
        return store->getStringList(settings_keys::storedClients).value_or(QStringList());
    }

    QStringList clientNames() const {
        QStringList names;
        for (const auto &client : *clients) {
            names.append(client->clientName());
        }
        return names;
    }

    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<InMemoryCredentialStore> credentials =
        std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<RecordingPlainNotifier> notifier = std::make_shared<RecordingPlainNotifier>();
    ClientFactoryEnvironment environment;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients;
};

TEST_F(AccountClientsLoaderTest, AFirstStartMakesTheDeviceAccount) {
    clients = load();
    EXPECT_EQ(clientNames(), QStringList{deviceDisplayName()});
    EXPECT_EQ(storedNames(), QStringList{deviceDisplayName()});
    EXPECT_FALSE(clients->first()->isLogged());
}

TEST_F(AccountClientsLoaderTest, SignedOutAccountsGoWhenAnotherIsSignedIn) {
    struct Case {
        const char *name;
        QStringList stored;
        QStringList signedIn;
        QStringList expected;
    };
    const Case cases[] = {
        // A name stored twice counts once.
        {"one signed in", {"a", "b", "a"}, {"a"}, {"a"}},
        {"none signed in keeps the first", {"c", "d"}, {}, {"c"}},
        {"all signed in", {"e", "f"}, {"e", "f"}, {"e", "f"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disposeClients();
        for (const QString &name : c.signedIn) {
            storeSession(name, QStringLiteral("@%1:localhost").arg(name));
        }
        await(store->setStringList(settings_keys::storedClients, c.stored));
        clients = load();
        EXPECT_EQ(clientNames(), c.expected);
        EXPECT_EQ(storedNames(), c.expected);
        for (const auto &client : *clients) {
            EXPECT_EQ(client->isLogged(), c.signedIn.contains(client->clientName()));
        }
    }
}

TEST_F(AccountClientsLoaderTest, EveryStoredAccountHasItsCallMembershipTracker) {
    storeSession(QStringLiteral("a"), QStringLiteral("@a:localhost"));
    storeSession(QStringLiteral("b"), QStringLiteral("@b:localhost"));
    await(store->setStringList(settings_keys::storedClients, {"a", "b"}));
    clients = load();
    ASSERT_EQ(clients->size(), 2);
    for (const auto &client : *clients) {
        EXPECT_TRUE(
            client->findChild<CallMembershipTracker *>(QString(), Qt::FindDirectChildrenOnly))
            << client->clientName().toStdString();
    }
}

TEST_F(AccountClientsLoaderTest, CorruptedNamesGiveWayToTheDeviceAccount) {
    await(store->setInt(settings_keys::storedClients, 3));
    clients = load();
    EXPECT_TRUE(
        testing::loggedMessages(LogLevel::warning).contains("Client names in store are corrupted"));
    EXPECT_EQ(storedNames(), QStringList{deviceDisplayName()});
    EXPECT_EQ(clients->size(), 1);
}

TEST_F(AccountClientsLoaderTest, AFailedInitTellsTheUserAndKeepsTheAccount) {
    // Without a device id the client asks the server who it is, and the server fails.
    storeSession(QStringLiteral("a"), QStringLiteral("@a:localhost"), false);
    homeserver.server().route("GET", QStringLiteral("/_matrix/client/v3/account/whoami"),
                              [](const RecordedRequest &) {
                                  return ScriptedResponse::matrixError(500, "M_UNKNOWN", "down");
                              });
    await(store->setStringList(settings_keys::storedClients, {QStringLiteral("a")}));
    // The notice speaks the language the app runs in; here English.
    const testing::LanguageScope english(Language::english);
    clients = load();
    EXPECT_EQ(clientNames(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(testing::loggedMessages(LogLevel::error).contains("Unable to initialize client"));
    ASSERT_EQ(notifier->notifications.size(), 1);
    EXPECT_EQ(notifier->notifications[0].title, "An error occured while init the app");
    EXPECT_TRUE(notifier->notifications[0].body.startsWith(
        "Your session is lost. Please report this error to the developers at "
        "https://help.example. The error message is: "));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("a")});
}

TEST_F(AccountClientsLoaderTest, WhenNoAccountCanBeBuiltTheStartFails) {
    credentials->setReadFailure(InMemoryCredentialStore::Failure::error);
    await(store->setStringList(settings_keys::storedClients, {QStringLiteral("a")}));
    AccountClientsLoader loader(environment, {}, QString());
    EXPECT_ANY_THROW(await(loader.loadStoredClients(*store)));
    EXPECT_TRUE(testing::loggedMessages(LogLevel::error).contains("Unable to create client a"));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("a")});
}

} // namespace
} // namespace zv
