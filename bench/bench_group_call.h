#pragma once

// A group call of the bench user and others, each other member on one device with a current
// call membership, connected over the loopback media engine; for the call benchmarks.

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_support.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption_factory.h"
#include "room/room.h"
#include "support/fake_homeserver.h"
#include "support/fake_media_server.h"
#include "support/stored_session.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace zv::bench {

struct GroupCallBench {
    testing::FakeHomeserver homeserver;
    testing::FakeMediaServer media{homeserver};
    LoopbackCallEngine engine;
    QString roomId;
    std::unique_ptr<Client> client;
    std::unique_ptr<GroupCallController> controller;
};

// Fills the call: "All hands" with `participants` members in the call, this device's call
// connected.
inline QCoro::Task<void> startGroupCall(GroupCallBench &call, QTemporaryDir &dir,
                                        int participants) {
    testing::FakeHomeserver &homeserver = call.homeserver;
    testing::FakeMediaServer &media = call.media;
    const QString alice = QStringLiteral("@alice:localhost");
    homeserver.addUser(alice, QStringLiteral("pw"));
    QStringList others;
    for (int i = 1; i < participants; ++i) {
        const QString user = QStringLiteral("@user%1:localhost").arg(i);
        homeserver.addUser(user, QStringLiteral("pw"));
        others.append(user);
    }
    call.roomId = homeserver.createRoom(alice, others, QStringLiteral("All hands"));
    const QString roomId = call.roomId;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString &user : others) {
        const QString device = QStringLiteral("PHONE");
        homeserver.appendEvent(
            roomId, user, eventType::callMember,
            QJsonObject{{"application", "m.call"},
                        {"call_id", ""},
                        {"scope", "m.room"},
                        {"device_id", device},
                        {"expires", 4 * 3600 * 1000},
                        {"created_at", now},
                        {"focus_active", QJsonObject{{"type", "livekit"},
                                                     {"focus_selection", "oldest_membership"}}},
                        {"foci_preferred", QJsonArray{}},
                        {"m.call.intent", "voice"},
                        {"membershipID", QString(user + QLatin1Char(':') + device)},
                        {"com.zavivari.call.session_id", "bench"}},
            QLatin1Char('_') + user + QLatin1Char('_') + device + QStringLiteral("_m.call"));
    }

    const testing::FakeSession session = homeserver.createSession(alice, QStringLiteral("BENCH"));
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    environment.credentialStore = credentials;
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.createEncryption = encryptionFactory(credentials);
    options.importantStateEvents.insert(eventType::callMember);
    call.client = std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
    co_await call.client->init();
    Client *owner = call.client.get();
    const std::function<bool()> synced = [owner, roomId, participants] {
        const std::shared_ptr<Room> room = owner->getRoomById(roomId);
        return room && getCallMemberships(*room, QDateTime::currentDateTimeUtc()).size() ==
                           participants - 1;
    };
    co_await bench::waitUntil(synced);

    GroupCallSetup setup;
    setup.client = owner;
    setup.room = owner->getRoomById(roomId);
    setup.engine = &call.engine;
    const QString url = media.serviceUrl();
    setup.authorisation.discover = [url]() -> QCoro::Task<QStringList> {
        co_return QStringList{url};
    };
    setup.authorisation.hostRule.allowLoopback = true;
    call.controller = std::make_unique<GroupCallController>(setup);
    GroupCallController *controller = call.controller.get();
    const std::function<bool()> connected = [controller] {
        return controller->mediaRoom() && !controller->mediaState().connecting &&
               controller->mediaRoom()->connectionState() == CallConnectionState::connected;
    };
    co_await bench::waitUntil(connected);
}

inline QCoro::Task<void> stopGroupCall(GroupCallBench &call) {
    co_await call.controller->close();
    call.controller.reset();
    co_await call.client->dispose();
}

} // namespace zv::bench
