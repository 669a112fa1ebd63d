// The chat list's message search over 1,000 rooms with 100,000 stored events: the time to the
// first 40 results and per "Search more", the longest stall of the event loop meanwhile, and
// the time of one stored page at offset 0 and 5,000 of the largest room (which must not grow).
// Aim: the first page under 1 s, no stall over 50 ms.

#include "bench_support.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "room/room.h"
#include "services/message_search_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace zv;
using bench::makeClient;
using bench::peakMegabytes;

namespace {

using namespace std::chrono_literals;

constexpr int roomCount = 1'000;
constexpr int deepRoomEvents = 10'000;
constexpr int otherRoomEvents = 90;

QString roomIdOf(int room) {
    return QStringLiteral("!room%1:localhost").arg(room);
}

// Every 50th message of a room holds the word searched for.
QJsonObject roomWith(int room, int count) {
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        const QString body =
            i % 50 == 7 ? QStringLiteral("status report %1 mentions the needle here").arg(i)
                        : QStringLiteral("Message number %1 of room %2").arg(i).arg(room);
        events.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("m.room.message")},
            {QStringLiteral("event_id"), QStringLiteral("$r%1e%2").arg(room).arg(i)},
            {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
            {QStringLiteral("origin_server_ts"), 1'700'000'000'000 + qint64(i) * 1000 + room},
            {QStringLiteral("content"),
             QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                         {QStringLiteral("body"), body}}}});
    }
    return QJsonObject{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), events}}}};
}

SyncUpdate rooms() {
    QJsonObject join;
    for (int room = 0; room < roomCount; ++room) {
        join.insert(roomIdOf(room), roomWith(room, room == 0 ? deepRoomEvents : otherRoomEvents));
    }
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}}});
}

// The longest gap between the turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longestMs_ = std::max(longestMs_, clock_.restart()); });
    }
    void start() {
        longestMs_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 stop() {
        timer_.stop();
        return std::max(longestMs_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestMs_ = 0;
};

QCoro::Task<double> storedPageMs(RoomMessageSearchSource &source, int offset) {
    constexpr int repeats = 20;
    QElapsedTimer timer;
    timer.start();
    const auto token = std::make_shared<SearchCancelToken>();
    for (int i = 0; i < repeats; ++i) {
        co_await source.searchLocal(offset, 50, token);
    }
    co_return double(timer.nsecsElapsed()) / 1e6 / repeats;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    const ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    SyncUpdate stored = rooms();
    co_await bench::storeSyncUpdate(environment, std::move(stored));

    std::shared_ptr<Client> client =
        makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    co_await client->loadRoomList();
    QList<std::shared_ptr<MessageSearchSource>> sources;
    for (int room = 0; room < roomCount; ++room) {
        if (std::shared_ptr<Room> found = client->getRoomById(roomIdOf(room))) {
            sources.append(std::make_shared<RoomMessageSearchSource>(client, found));
        }
    }
    if (sources.size() != roomCount) {
        throw Exception(QStringLiteral("The benchmark rooms were not stored"));
    }

    MessageSearchEngine engine;
    StallMeter stalls;
    QElapsedTimer timer;
    stalls.start();
    timer.start();
    co_await engine.search(QStringLiteral("needle"), sources);
    const qint64 firstMs = timer.elapsed();
    const qsizetype firstCount = engine.sortedResults().size();
    // Each "Search more": its time and how many results it added (a page is 40).
    QList<double> moreMs;
    QList<qsizetype> moreAdded;
    for (int i = 0; i < 5 && engine.hasMore(); ++i) {
        const qsizetype before = engine.sortedResults().size();
        timer.restart();
        co_await engine.searchMore();
        moreMs.append(double(timer.nsecsElapsed()) / 1e6);
        moreAdded.append(engine.sortedResults().size() - before);
    }
    const qint64 stallMs = stalls.stop();

    auto deep = std::make_shared<RoomMessageSearchSource>(client, client->getRoomById(roomIdOf(0)));
    const double atStart = co_await storedPageMs(*deep, 0);
    const double deeper = co_await storedPageMs(*deep, 5'000);

    QStringList more;
    double moreTotalMs = 0;
    for (qsizetype i = 0; i < moreMs.size(); ++i) {
        more.append(
            QStringLiteral("%1 ms (+%2)").arg(moreMs.at(i), 0, 'f', 2).arg(moreAdded.at(i)));
        moreTotalMs += moreMs.at(i);
    }
    const double perMoreMs = moreMs.isEmpty() ? 0.0 : moreTotalMs / double(moreMs.size());
    std::printf("message search over %d rooms, %d stored events: first %lld results in %lld ms; "
                "per \"Search more\" %.2f ms (each: %s); longest event-loop stall %lld ms; "
                "stored page of 50 at "
                "offset 0 %.2f ms, at 5,000 %.2f ms; peak memory %.1f MB\n",
                roomCount, deepRoomEvents + (roomCount - 1) * otherRoomEvents,
                static_cast<long long>(firstCount), static_cast<long long>(firstMs), perMoreMs,
                qPrintable(more.join(QStringLiteral(", "))), static_cast<long long>(stallMs),
                atStart, deeper, peakMegabytes());
    engine.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
