// A room with 10,000 stored events: its timeline opened from a cold store and paged
// back to its first event, page by page.

#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace zv;
using bench::makeClient;
using bench::peakMegabytes;

namespace {

// Set at most once, by main() before run() starts.
int eventCount = 10'000;
const QString roomId = QStringLiteral("!bench:localhost");

// Builds the events oldest first, one second apart, with ids that differ by index, and puts them
// all into a single update. 10,000 events span 9,999 seconds and come from 20 senders in turn.
SyncUpdate roomWithEvents(int count) {
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        events.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("m.room.message")},
            {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
            {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
            {QStringLiteral("origin_server_ts"), 1'700'000'000'000 + qint64(i) * 1000},
            {QStringLiteral("content"),
             QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                         {QStringLiteral("body"),
                          QStringLiteral("Message number %1 of the benchmark room").arg(i)}}}});
    }
    const QJsonObject room{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), events}}}};
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"),
                     QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, room}}}}}});
}

// Works with two clients in turn on the same directory: the first stores the room and is closed,
// the second reads it back. Timing the first would measure a client that already has the events in
// memory.
QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    // Both opens must use this one environment: the directory leads the second to the same
    // database, and the credential store lives only in memory.
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    {
        auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
        const SyncUpdate update = roomWithEvents(eventCount);
        Client *owner = client.get();
        // The update is captured by reference and has to outlive the transaction, which is awaited
        // in the same block.
        auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        };
        co_await client->database().transaction(std::move(store));
        // Closed before the block ends, so the second client doesn't open the database while the
        // first still uses it.
        co_await client->dispose();
    }

    auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    // The new client has to load its list from the store before getRoomById() can find the room.
    co_await client->loadRoomList();
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    if (!room) {
        throw Exception(QStringLiteral("The benchmark room was not stored"));
    }
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<Timeline> timeline = co_await room->openTimeline();
    const qint64 openMs = timer.elapsed();

    QList<qint64> pageUs;
    // Each pass times one request, and the one that finds nothing more ends the loop. Taking the
    // last entry afterwards needs at least one pass, so the flag must still be false once the
    // timeline is open.
    while (!timeline->storeHistoryExhausted) {
        timer.restart();
        co_await timeline->requestHistory();
        pageUs.append(timer.nsecsElapsed() / 1000);
    }
    // The last request only finds the store empty.
    const qint64 emptyUs = pageUs.takeLast();
    // Sorting has to follow the removal of the empty request; the other way round, the slowest
    // page would be removed instead. The order also puts the median in the middle and the maximum
    // last.
    std::sort(pageUs.begin(), pageUs.end());
    qint64 totalUs = 0;
    for (const qint64 us : std::as_const(pageUs)) {
        totalUs += us;
    }
    // The 30 is written here by hand and doesn't follow a change in openTimeline(). The checks for
    // an empty list prevent a division by zero and a read past the end when opening already
    // brought in every event.
    std::printf("timeline of %d stored events: opened with %d in %lld ms; %lld pages of %d to "
                "the start (%lld events): mean %.2f ms, median %.2f ms, max %.2f ms per page, "
                "%.1f ms in all; empty-store request %.2f ms; peak memory %.1f MB\n",
                eventCount, 30, static_cast<long long>(openMs),
                static_cast<long long>(pageUs.size()), Timeline::storePageSize,
                static_cast<long long>(timeline->chunk.events.size()),
                pageUs.isEmpty() ? 0.0 : double(totalUs) / pageUs.size() / 1000.0,
                pageUs.isEmpty() ? 0.0 : double(pageUs[pageUs.size() / 2]) / 1000.0,
                pageUs.isEmpty() ? 0.0 : double(pageUs.last()) / 1000.0, double(totalUs) / 1000.0,
                double(emptyUs) / 1000.0, peakMegabytes());
    // The timeline lets go of its subscriptions while the client still exists.
    timeline->cancelSubscriptions();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another event count: bench_timeline 50000
    if (argc > 1) {
        // Zero, negative numbers and text that is not a number all become 1, so the room has at
        // least one event.
        eventCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
