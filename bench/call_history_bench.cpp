// The rebuild of a room's call log from its last 200 events (rings, their summaries and
// declines, and messages): the timeline's opening from the store and the log's reading, both
// for a log that gains every row and for one that holds them already. Aim: 20 ms.

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "app/call_history_recovery_watcher.h"
#include "bench_support.h"
#include "calls/call_history_store.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "encryption/encryption_factory.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/settings_store.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

constexpr int events = 200;
constexpr int rounds = 50;

double median(QList<double> times) {
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.setInitialTimelineLimit(events);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(alice, QStringLiteral("pw"));
    homeserver.addUser(bob, QStringLiteral("pw"));
    const QString roomId = homeserver.createDirectChat(alice, bob);
    // A ring every 40 minutes over the last days, each answered, declined or missed, with
    // messages between them.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int written = 0;
    for (int i = 0; written < events; ++i) {
        const qint64 at = now - qint64(i + 1) * 40 * 60 * 1000;
        const QString ring = homeserver.appendEvent(
            roomId, bob, eventType::rtcNotification,
            QJsonObject{{"notification_type", "ring"},
                        {"sender_ts", at},
                        {"lifetime", 30000},
                        {"m.mentions", QJsonObject{{"user_ids", QJsonArray{alice}}}},
                        {"m.call.intent", i % 3 == 0 ? "video" : "audio"}},
            std::nullopt, at);
        ++written;
        const QJsonObject reference{{"rel_type", "m.reference"}, {"event_id", ring}};
        if (i % 3 == 0 && written < events) {
            homeserver.appendEvent(roomId, bob, QStringLiteral("com.zavivari.call.summary"),
                                   QJsonObject{{"answered", true},
                                               {"duration_ms", 60000 + i * 1000},
                                               {"group", false},
                                               {"m.relates_to", reference}},
                                   std::nullopt, at + 90000);
            ++written;
        } else if (i % 3 == 1 && written < events) {
            homeserver.appendEvent(roomId, alice, QStringLiteral("com.zavivari.call.decline"),
                                   QJsonObject{{"m.relates_to", reference}}, std::nullopt,
                                   at + 5000);
            ++written;
        }
        if (written < events) {
            homeserver.sendTextMessage(roomId, bob, QStringLiteral("call me back"), at + 100000);
            ++written;
        }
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
    auto client = std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
    co_await client->init();
    Client *owner = client.get();
    const std::function<bool()> synced = [owner, roomId] {
        const std::shared_ptr<Room> room = owner->getRoomById(roomId);
        return room && room->lastEvent();
    };
    co_await bench::waitUntil(synced);
    const std::shared_ptr<Room> room = client->getRoomById(roomId);

    std::unique_ptr<SettingsStore> settings =
        co_await SettingsStore::open(dir.filePath(QStringLiteral("settings.json")));
    CallHistoryStore history(*settings, alice);
    CallHistoryRecoveryWatcher::Environment watching;
    watching.historyOf = [&history](const QString &) { return &history; };
    CallHistoryRecoveryWatcher watcher(std::move(watching));

    // The log's reading alone, over the timeline's events.
    std::shared_ptr<Timeline> timeline = co_await room->openTimeline(events);
    const QList<Event> loaded = timeline->chunk.events;
    timeline->cancelSubscriptions();
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QList<double> fresh;
    QList<double> again;
    QList<double> whole;
    for (int i = 0; i < rounds; ++i) {
        co_await history.clear();
        QElapsedTimer timer;
        timer.start();
        co_await history.recoverFromEvents(loaded, at);
        fresh.append(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        co_await history.recoverFromEvents(loaded, at);
        again.append(double(timer.nsecsElapsed()) / 1e6);
        co_await history.clear();
        timer.restart();
        co_await watcher.recoverRoom(room);
        whole.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("call history recovery, %lld events read, %lld rows: reading %.3f ms, again "
                "(nothing new) %.3f ms, with the timeline's opening %.3f ms (medians of %d; "
                "aim: 20 ms)\n",
                qint64(loaded.size()), qint64(history.entries().size()), median(fresh),
                median(again), median(whole), rounds);
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
