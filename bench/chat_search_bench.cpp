// The in-chat search over 50,000 stored events of one room whose only hits are among the
// oldest: the time to the first hit and per step to an older one, and the longest stall of
// the event loop meanwhile. Aim: no stall over 50 ms.

#include "api/clock.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "pages/chat/chat_search_controller.h"
#include "room/room.h"
#include "services/l10n.h"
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
#include <functional>

using namespace zv;
using bench::makeClient;
using bench::peakMegabytes;

namespace {

using namespace std::chrono_literals;

int eventCount = 50'000;
constexpr int oldHits = 40;
const QString roomId = QStringLiteral("!chat:localhost");

SyncUpdate roomWithEvents(int count) {
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        const QString body = i < oldHits ? QStringLiteral("the old needle %1").arg(i)
                                         : QStringLiteral("Message number %1 of the chat").arg(i);
        events.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("m.room.message")},
                        {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
                        {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
                        {QStringLiteral("origin_server_ts"), 1'700'000'000'000 + qint64(i) * 1000},
                        {QStringLiteral("content"),
                         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                     {QStringLiteral("body"), body}}}});
    }
    const QJsonObject room{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), events}}}};
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"),
                     QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, room}}}}}});
}

QCoro::Task<void> waitUntil(std::function<bool()> condition) {
    while (!condition()) {
        co_await QCoro::sleepFor(1ms);
    }
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    const ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    SyncUpdate stored = roomWithEvents(eventCount);
    co_await bench::storeSyncUpdate(environment, std::move(stored));

    std::shared_ptr<Client> client =
        makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    co_await client->loadRoomList();
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    if (!room) {
        throw Exception(QStringLiteral("The benchmark room was not stored"));
    }
    ChatSearchSourceFactory sources = [client, room](std::optional<QString> sender) {
        return std::make_shared<RoomMessageSearchSource>(client, room, std::move(sender));
    };
    ChatSearchController search(Clock::system(), std::move(sources), {});

    qint64 longestStallMs = 0;
    QElapsedTimer turn;
    QTimer meter;
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout,
                     [&] { longestStallMs = std::max(longestStallMs, turn.restart()); });
    turn.start();
    meter.start();

    QElapsedTimer timer;
    timer.start();
    search.openSearch();
    search.setQueryText(QStringLiteral("needle"));
    search.submit();
    co_await waitUntil([&] { return !search.isBusy(); });
    // The newest events hold no hit: the user presses Enter until the search reaches them.
    int stepsToFirst = 0;
    qint64 longestBackStepMs = 0;
    while (search.currentHit().isEmpty() && search.canGoOlder()) {
        ++stepsToFirst;
        const qint64 before = timer.elapsed();
        search.goOlder();
        co_await waitUntil([&] { return !search.isBusy(); });
        longestBackStepMs = std::max(longestBackStepMs, timer.elapsed() - before);
    }
    const qint64 firstMs = timer.elapsed();
    const QString first = search.currentHit();
    QList<qint64> stepsUs;
    for (int i = 0; i < 10 && search.canGoOlder(); ++i) {
        timer.restart();
        search.goOlder();
        co_await waitUntil([&] { return !search.isBusy(); });
        stepsUs.append(timer.nsecsElapsed() / 1000);
    }
    meter.stop();
    std::sort(stepsUs.begin(), stepsUs.end());
    std::printf(
        "in-chat search over %d stored events, %d hits among the oldest: first hit %s "
        "in %lld ms after %d steps further back (longest %lld ms); then %lld older steps, "
        "median %.2f ms, max %.2f ms; counter \"%s\"; longest event-loop stall %lld ms; "
        "peak memory %.1f MB\n",
        eventCount, oldHits, qPrintable(first), static_cast<long long>(firstMs), stepsToFirst,
        static_cast<long long>(longestBackStepMs), static_cast<long long>(stepsUs.size()),
        stepsUs.isEmpty() ? 0.0 : double(stepsUs[stepsUs.size() / 2]) / 1000.0,
        stepsUs.isEmpty() ? 0.0 : double(stepsUs.last()) / 1000.0, qPrintable(search.counterText()),
        static_cast<long long>(longestStallMs), peakMegabytes());
    search.close();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    L10n::instance().setLanguage(Language::english);
    // Another event count: bench_chat_search 100000
    if (argc > 1) {
        eventCount = std::max(oldHits + 1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
