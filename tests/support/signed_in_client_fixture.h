#pragma once

#include "client/client.h"
#include "client/open_client_database.h"
#include "room/room.h"
#include "support/client_test_fixture.h"
#include "support/event_json.h"
#include "support/stored_session.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace zv::testing {

// A client signed in to the fake homeserver from its stored session, after its first sync;
// rooms are filled through the same sync processing a server answer goes through.
class SignedInClientFixture : public ClientTestFixture {
protected:
    virtual QString ownUserId() const { return QStringLiteral("@alice:localhost"); }

    void SetUp() override {
        const QString userId = ownUserId();
        homeserver.setServerName(userId.section(QLatin1Char(':'), 1));
        homeserver.addUser(userId, QStringLiteral("pw"));
        session = homeserver.createSession(userId, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        startClient();
    }

    // Opens the store of the test again with a new client and initialises it.
    void startClient() {
        auto database = openDatabase();
        if (!await(database->getClient())) {
            await(database->insertClient(storedSession(homeserver, session)));
        }
        makeClient(std::move(database));
        await(client->init());
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));
    }

    // Another user of the fake homeserver (added before), signed in on a device of their own
    // with a store of their own and the fixture's client options, after its first sync. The
    // test disposes of it.
    std::shared_ptr<Client> signInAnother(const QString &name, const QString &userId,
                                          const QString &deviceId) {
        const FakeSession other = homeserver.createSession(userId, deviceId);
        std::unique_ptr<ClientDatabase> database = await(openClientDatabase(name, environment));
        await(database->insertClient(storedSession(homeserver, other)));
        auto signedIn = std::make_shared<Client>(name, std::move(database), clientOptions());
        await(signedIn->init());
        return signedIn;
    }

    void restartClient() {
        await(client->dispose());
        client.reset();
        startClient();
    }

    // Applies a joined-room update as sync processing would; creates the room if needed.
    void applyJoined(const QString &roomId, const QJsonObject &joinedRoom) {
        const SyncUpdate update = SyncUpdate::fromJson(QJsonObject{
            {QStringLiteral("next_batch"), QString()},
            {QStringLiteral("rooms"), roomsSection(QJsonObject{{roomId, joinedRoom}})}});
        auto work = [this, update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await client->handleSync(update, std::nullopt, &t);
        };
        await(client->database().transaction(std::move(work)));
    }

    void applyTimeline(const QString &roomId, const QJsonArray &events) {
        applyJoined(roomId, QJsonObject{{QStringLiteral("timeline"), eventList(events)}});
    }

    // Waits for the condition while the test's clock runs ten times faster than real time,
    // so that the client's sync rounds and the list's rebuild pauses come soon while the
    // requests over loopback keep their time limits.
    bool eventually(const std::function<bool()> &condition, int timeoutMs = 20000) {
        QElapsedTimer real;
        real.start();
        qint64 moved = 0;
        return processEventsUntil(
            [&] {
                if (condition()) {
                    return true;
                }
                const qint64 now = real.elapsed();
                clock->advance(std::chrono::milliseconds((now - moved) * 10));
                moved = now;
                return false;
            },
            timeoutMs);
    }

    FakeSession session;
};

} // namespace zv::testing
