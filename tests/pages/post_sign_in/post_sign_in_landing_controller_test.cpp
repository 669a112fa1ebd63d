#include "api/logger.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/jwt_sign_in.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "pages/post_sign_in/post_sign_in_landing_controller.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/passive_client_encryption.h"
#include "support/test_json.h"

#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::loggedMessages;
using testing::processEventsUntil;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");
const QString devicesPath = QStringLiteral("/_matrix/client/v3/devices/");

// Decrypts room events once their key has arrived.
class KeyWaitingEncryption : public testing::PassiveClientEncryption {
public:
    bool keyArrived = false;

    QCoro::Task<Event> decryptRoomEvent(Event event) override {
        if (keyArrived && event.type == QLatin1String("m.room.encrypted")) {
            event.type = QStringLiteral("m.room.message");
            event.content = QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                        {QStringLiteral("body"), QStringLiteral("Hello")}};
        }
        co_return event;
    }
};

// A client that has just signed in to the fake homeserver over loopback with a token login,
// as the sign-in page leaves it, and the landing page over it.
class PostSignInLandingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
        Logger::instance().entries.clear();
    }
    void TearDown() override {
        for (const std::shared_ptr<Client> &client : clients) {
            await(client->dispose());
        }
    }

    std::shared_ptr<Client> signIn(const QString &deviceName) {
        const QString name = QStringLiteral("landing-%1").arg(clients.size());
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.createEncryption = [this](Client &) -> std::unique_ptr<ClientEncryption> {
            auto made = std::make_unique<KeyWaitingEncryption>();
            encryption = made.get();
            return made;
        };
        auto client = std::make_shared<Client>(name, await(openClientDatabase(name, environment)),
                                               std::move(options));
        clients.append(client);
        client->homeserver = homeserver.baseUrl();
        await(client->loginWithJwt(deviceName, homeserver.issueJwt(alice)));
        return client;
    }

    // The landing page over the client, as it runs once drawn.
    void land(const std::shared_ptr<Client> &client) {
        PostSignInLandingEnvironment landing;
        landing.activeClient = [client] { return client; };
        landing.ensureCryptoIdentity = [this](Client &c) { identityChecks.append(&c); };
        landing.defaultDeviceName = defaultName;
        landing.deviceName = newName;
        landing.go = [this](const QString &location) { routes.append(location); };
        PostSignInLandingController page(std::move(landing));
        page.start();
        page.start();
    }

    QList<testing::RecordedRequest> renames(const Client &client) const {
        return homeserver.server().requests(devicesPath + *client.deviceID());
    }

    const QString defaultName = deviceDisplayName(QStringLiteral("ZaviVari"));
    const QString newName = windowsDeviceName(QStringLiteral("ZaviVari"));
    QTemporaryDir dir;
    ClientDatabaseEnvironment environment;
    FakeHomeserver homeserver;
    QList<std::shared_ptr<Client>> clients;
    KeyWaitingEncryption *encryption = nullptr;
    QList<Client *> identityChecks;
    QStringList routes;
};

// The device is named after the system it really runs on.
TEST(DeviceNameTest, TheSignedInDeviceIsNamedAfterItsComputerAndSystem) {
#if defined(Q_OS_WIN)
    const QString system = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    const QString system = QStringLiteral("macOS");
#else
    const QString system = QStringLiteral("Linux");
#endif
    EXPECT_EQ(windowsDeviceName(QStringLiteral("ZaviVari")),
              QStringLiteral("ZaviVari ") + QSysInfo::machineHostName() + QStringLiteral(" (") +
                  system + QLatin1Char(')'));
}

TEST_F(PostSignInLandingControllerTest, NamesADefaultNamedDeviceAndGoesOnToTheChatList) {
    struct Case {
        const char *name;
        bool defaultDeviceName;
        bool renameFails;
        int renames;
        bool warned;
    };
    const Case cases[] = {
        {"default name", true, false, 1, false},
        {"rename fails", true, true, 1, true},
        {"name given by the user", false, false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        routes.clear();
        identityChecks.clear();
        const std::shared_ptr<Client> client =
            signIn(c.defaultDeviceName ? defaultName : QStringLiteral("Somchai's desk"));
        if (c.renameFails) {
            homeserver.server().enqueue(
                "PUT", devicesPath + *client->deviceID(),
                ScriptedResponse::json(
                    QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN")},
                                {QStringLiteral("error"), QStringLiteral("boom")}},
                    500));
        }

        land(client);

        // It moves on at once, once, and never waits for the server.
        EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms")});
        EXPECT_EQ(identityChecks, QList<Client *>{client.get()});
        if (c.renames > 0) {
            ASSERT_TRUE(processEventsUntil([&] { return !renames(*client).isEmpty(); }));
        }
        if (c.warned) {
            ASSERT_TRUE(processEventsUntil([&] {
                return loggedMessages(LogLevel::warning)
                    .contains(QStringLiteral("Unable to name device"));
            }));
        } else {
            processEventsUntil([] { return false; }, 100);
            EXPECT_FALSE(loggedMessages(LogLevel::warning)
                             .contains(QStringLiteral("Unable to name device")));
        }
        const auto requests = renames(*client);
        ASSERT_EQ(requests.size(), c.renames);
        if (c.renames > 0) {
            EXPECT_EQ(requests[0].method, "PUT");
            EXPECT_EQ(requests[0].json(), (QJsonObject{{QStringLiteral("display_name"), newName}}));
        }
        // The name in memory stays the one of the sign-in.
        EXPECT_EQ(client->deviceName(),
                  c.defaultDeviceName ? defaultName : QStringLiteral("Somchai's desk"));
        bool serverRenamed = false;
        for (const testing::FakeSession &session : homeserver.sessions()) {
            serverRenamed = serverRenamed || (session.deviceId == *client->deviceID() &&
                                              session.deviceDisplayName == newName);
        }
        EXPECT_EQ(serverRenamed, c.renames > 0 && !c.renameFails);
    }
}

TEST_F(PostSignInLandingControllerTest, LastEventsWhoseKeyArrivedShowDecrypted) {
    const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Team"));
    const std::shared_ptr<Client> client = signIn(defaultName);
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(roomId) != nullptr; }));
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    room->setLastEvent(
        Event(QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                          {QStringLiteral("session_id"), QStringLiteral("s")}},
              QStringLiteral("m.room.encrypted"), QStringLiteral("$encrypted"), alice,
              QDateTime::currentDateTimeUtc(), room.get()));
    QStringList updates;
    QObject context;
    const auto subscription =
        room->onUpdate.listen(&context, [&](const QString &id) { updates.append(id); });
    ASSERT_TRUE(encryption);
    encryption->keyArrived = true;

    land(client);

    ASSERT_TRUE(processEventsUntil([&] { return room->lastEvent()->type == "m.room.message"; }));
    EXPECT_EQ(room->lastEvent()->eventId, QStringLiteral("$encrypted"));
    EXPECT_EQ(room->lastEvent()->content.value(QStringLiteral("body")), QStringLiteral("Hello"));
    ASSERT_TRUE(processEventsUntil([&] { return !updates.isEmpty(); }));
    EXPECT_EQ(updates, QStringList{roomId});
    EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms")});
    ASSERT_TRUE(processEventsUntil([&] { return !renames(*client).isEmpty(); }));
}

} // namespace
} // namespace zv
