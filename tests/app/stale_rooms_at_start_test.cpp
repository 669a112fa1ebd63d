#include "api/logger.h"
#include "app/account_clients_loader.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "client/client_database.h"
#include "client/open_client_database.h"
#include "company/check_stale_rooms.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "services/settings_store_values.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeHomeserver;
using testing::processEventsUntil;

const QString joinedRoomsPath = QStringLiteral("/_matrix/client/v3/joined_rooms");
const QString goneWarning = QStringLiteral("1 rooms are gone from the server; syncing anew");
const QString failedWarning = QStringLiteral("Unable to compare the rooms with the server");
const QString agreedNote = QStringLiteral("The joined rooms are all on the server");

// Starts of the app as after a restart, over a real settings file and database files,
// against the fake homeserver over loopback: the stored accounts are loaded and initialised,
// then the accounts' controller starts, which compares the stored rooms with the server's.
// The account "work" is Ann, joined to the rooms "kept" (with Bob) and "other".
class AppStarts {
public:
    AppStarts() {
        // Every entry, also those the app's own logging drops.
        Logger::instance().listener = [this](const LogEvent &entry) {
            logMessages.append(entry.message);
        };
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        environment.database.clock = clock;
        homeserver.addUser(userId, QStringLiteral("secret"));
        homeserver.addUser(bobId, QStringLiteral("secret"));
        kept = homeserver.createRoom(userId, {bobId}, QStringLiteral("Kept"));
        other = homeserver.createRoom(userId, {}, QStringLiteral("Other"));
        openStore();
        await(store->setStringList(settings_keys::storedClients, {name}));
        const testing::FakeSession session = homeserver.createSession(userId);
        auto database = await(openClientDatabase(name, environment.database));
        await(database->insertClient(testing::storedSession(homeserver, session)));
        await(database->close());
    }

    ~AppStarts() {
        stop();
        Logger::instance().listener = std::move(savedListener);
    }

    void openStore() {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    }

    // A run of the app before this one, without the controller: it syncs both rooms into
    // the account's store. Gives whether it did.
    bool runBefore() {
        loadClients();
        const bool synced = processEventsUntil([&] { return roomIds() == sorted({kept, other}); });
        stop();
        openStore();
        return synced;
    }

    void loadClients() {
        AccountClientsLoader loader(environment, {}, QStringLiteral("https://help.example"));
        clients = await(loader.loadStoredClients(*store));
    }

    // Loads the accounts, starts the controller and lets a sync come after that. Gives
    // whether that sync came.
    bool start() {
        logMessages.clear();
        loadClients();
        controller = std::make_unique<ClientsController>(
            clients, *store,
            [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
                throw Exception(QStringLiteral("No sign-in in this test"));
                co_return std::shared_ptr<Client>();
            },
            clock);
        controller->start();
        // After the controller's own listeners, which start the check.
        syncs = 0;
        syncSubscription =
            client().onSync.listen(&context, [this](const SyncUpdate &) { ++syncs; });
        clears = 0;
        clearSubscription = client().onCacheClear.listen(&context, [this](bool) { ++clears; });
        homeserver.sendTextMessage(kept, bobId, QStringLiteral("after the start"));
        return processEventsUntil([&] { return syncs >= 1; });
    }

    void stop() {
        syncSubscription.cancel();
        clearSubscription.cancel();
        if (controller) {
            await(controller->dispose());
            controller.reset();
        }
        if (clients) {
            for (const auto &c : *clients) {
                await(c->dispose());
            }
            clients.reset();
        }
        if (store) {
            await(store->flush());
            store.reset();
        }
    }

    Client &client() { return *clients->first(); }

    static QStringList sorted(QStringList ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The rooms the account lists.
    QStringList roomIds() {
        QStringList ids;
        for (const std::shared_ptr<Room> &room : client().rooms) {
            ids.append(room->id());
        }
        return sorted(ids);
    }

    bool logged(const QString &message) const { return logMessages.contains(message); }

    qsizetype initialSyncs() const {
        const auto handedOut = homeserver.handedOutSyncs(userId);
        return std::count_if(
            handedOut.cbegin(), handedOut.cend(),
            [](const FakeHomeserver::HandedOutSync &s) { return s.since.isEmpty(); });
    }

    // The client still syncs: a new message of the kept room reaches it.
    bool receives(const QString &text) {
        const QString eventId = homeserver.sendTextMessage(kept, bobId, text);
        return processEventsUntil([&] {
            const std::shared_ptr<Room> room = client().getRoomById(kept);
            return room && room->lastEvent() && room->lastEvent()->eventId == eventId;
        });
    }

    std::function<void(const LogEvent &)> savedListener = Logger::instance().listener;
    QStringList logMessages;
    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientFactoryEnvironment environment;
    const QString name = QStringLiteral("work");
    const QString userId = QStringLiteral("@ann:localhost");
    const QString bobId = QStringLiteral("@bob:localhost");
    QString kept;
    QString other;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients;
    std::unique_ptr<ClientsController> controller;
    QObject context;
    Subscription syncSubscription;
    Subscription clearSubscription;
    int syncs = 0;
    int clears = 0;
};

TEST(StaleRoomsAtStartTest, TheStoredRoomsAreComparedWithTheServersAtMostDailyAfterAClear) {
    struct Case {
        const char *name;
        bool served;
        bool otherPurged;
        // What the start logs once the comparison is done.
        QString outcome;
        // Whether a second start an hour later asks the server again.
        bool askedAgain;
    };
    const Case cases[] = {
        {"the server holds every stored room", true, false, agreedNote, true},
        {"a stored room is gone from the server", true, true, goneWarning, false},
        {"the server does not know the endpoint", false, false, failedWarning, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppStarts app;
        app.homeserver.setJoinedRoomsServed(c.served);
        ASSERT_TRUE(app.runBefore());
        if (c.otherPurged) {
            app.homeserver.purgeRoom(app.other);
        }
        const qsizetype initialBefore = app.initialSyncs();
        const QStringList listed = AppStarts::sorted(
            c.otherPurged ? QStringList{app.kept} : QStringList{app.kept, app.other});

        ASSERT_TRUE(app.start());
        ASSERT_TRUE(processEventsUntil([&] { return app.logged(c.outcome); }));
        EXPECT_EQ(app.homeserver.server().requests(joinedRoomsPath).size(), 1);
        if (c.otherPurged) {
            // Cleared once and synced anew from nothing.
            ASSERT_TRUE(processEventsUntil([&] {
                return app.initialSyncs() > initialBefore && app.roomIds() == listed;
            })) << app.roomIds().join(u' ').toStdString();
            EXPECT_EQ(SettingsStoreValues(*app.store).getInt(staleRoomsClearedAtKey),
                      app.clock->nowMs());
        } else {
            EXPECT_EQ(app.initialSyncs(), initialBefore);
            EXPECT_EQ(SettingsStoreValues(*app.store).getInt(staleRoomsClearedAtKey), std::nullopt);
        }
        EXPECT_EQ(app.roomIds(), listed);
        EXPECT_TRUE(app.receives(QStringLiteral("still syncing")));
        EXPECT_EQ(app.roomIds(), listed);
        EXPECT_EQ(app.clears, c.otherPurged ? 1 : 0);
        app.stop();

        // The same day, later.
        app.clock->advance(1h);
        app.openStore();
        ASSERT_TRUE(app.start());
        if (c.askedAgain) {
            ASSERT_TRUE(processEventsUntil([&] { return app.logged(c.outcome); }));
        }
        EXPECT_TRUE(app.receives(QStringLiteral("on the second start")));
        EXPECT_EQ(app.homeserver.server().requests(joinedRoomsPath).size(), c.askedAgain ? 2 : 1);
        EXPECT_EQ(app.clears, 0);
        EXPECT_EQ(app.roomIds(), listed);
    }
}

} // namespace
} // namespace zv
