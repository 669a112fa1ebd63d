// The chat list of an account with 1,000 rooms whose newest 100 stored events a history
// clear hides: the time from opening the list until every row previews the newest shown
// message (each a second page read from the store), and the UI thread's longest stall
// meanwhile (a 1 ms timer counts the gaps; the list's own first build counted apart).
// Aim: under 1 s, no stall over 16 ms.

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "pages/chat_list/chat_list_controller.h"
#include "services/settings_store.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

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
using namespace std::chrono_literals;

namespace {

int roomCount = 1'000;
constexpr int hiddenCount = 100;
constexpr qint64 base = 1'700'000'000'000;
const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString shownText = QStringLiteral("after the clear");

QJsonObject event(const QString &type, const QString &sender, const QJsonObject &content,
                  const QString &id, qint64 ts, std::optional<QString> stateKey = std::nullopt) {
    QJsonObject json{{QStringLiteral("type"), type},
                     {QStringLiteral("sender"), sender},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("event_id"), id},
                     {QStringLiteral("origin_server_ts"), ts}};
    if (stateKey) {
        json.insert(QStringLiteral("state_key"), *stateKey);
    }
    return json;
}

QJsonObject text(const QString &body, const QString &id, qint64 ts) {
    return event(QStringLiteral("m.room.message"), bob,
                 QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                             {QStringLiteral("body"), body}},
                 id, ts);
}

// Developers rooms, each on a server of its own, where alice cleared the history: after the
// clear one message, then the hundred newest stored events, all sent before the clear.
SyncUpdate account(int count) {
    QJsonObject join;
    for (int i = 0; i < count; ++i) {
        const QString roomId = QStringLiteral("!room%1:localhost").arg(i);
        const auto id = [i](const char *what, int n = 0) {
            return QStringLiteral("$%1-%2-%3").arg(QLatin1String(what)).arg(i).arg(n);
        };
        const auto member = [&](const QString &user, const QString &name) {
            return event(QStringLiteral("m.room.member"), user,
                         QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                                     {QStringLiteral("displayname"), name}},
                         id(user == alice ? "ma" : "mb"), base, user);
        };
        const QJsonArray state{
            member(alice, QStringLiteral("Alice A")), member(bob, QStringLiteral("Bob B")),
            event(QStringLiteral("m.room.canonical_alias"), alice,
                  QJsonObject{{QStringLiteral("alias"),
                               QStringLiteral("#developers:s%1.localhost").arg(i)}},
                  id("alias"), base, QString()),
            event(QStringLiteral("m.room.name"), alice,
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("Developers %1").arg(i)}},
                  id("name"), base, QString()),
            event(QStringLiteral("m.room.power_levels"), alice,
                  QJsonObject{{QStringLiteral("users"), QJsonObject{{alice, 100}}}}, id("power"),
                  base, QString())};
        QJsonArray timeline{event(eventType::companyHistoryCleared, alice,
                                  QJsonObject{{QStringLiteral("before"), base + 5'000}},
                                  id("clear"), base + 4'000, QString()),
                            text(shownText, id("shown"), base + 6'000)};
        for (int n = 0; n < hiddenCount; ++n) {
            timeline.append(text(QStringLiteral("old %1").arg(n), id("old", n), base + 3'000));
        }
        join.insert(roomId, QJsonObject{{QStringLiteral("state"),
                                         QJsonObject{{QStringLiteral("events"), state}}},
                                        {QStringLiteral("timeline"),
                                         QJsonObject{{QStringLiteral("events"), timeline}}}});
    }
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}}});
}

// The app's client as far as previews go: the clear and the power levels are loaded at the
// start, and a clear can be a room's last event.
std::unique_ptr<Client> makeClient(std::unique_ptr<ClientDatabase> database) {
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.importantStateEvents.insert(eventType::companyHistoryCleared);
    options.importantStateEvents.insert(eventType::roomPowerLevels);
    options.roomPreviewLastEvents.insert(eventType::companyHistoryCleared);
    return std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
}

qsizetype shownRows(ChatListController &page) {
    const QList<ChatListRow> &rows = page.model().rows();
    return std::count_if(rows.cbegin(), rows.cend(),
                         [](const ChatListRow &row) { return row.preview == shownText; });
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    const ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    testing::FakeHomeserver homeserver;
    homeserver.addUser(alice, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(alice, QStringLiteral("DEV"));
    {
        auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
        StoredClientRecord record = storedSession(homeserver, session);
        record.prevBatch = QStringLiteral("s1");
        co_await database->insertClient(std::move(record));
        auto client = makeClient(std::move(database));
        Client *owner = client.get();
        const SyncUpdate update = account(roomCount);
        auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        };
        co_await client->database().transaction(std::move(store));
        co_await client->dispose();
    }
    auto settings = co_await SettingsStore::open(dir.filePath(QStringLiteral("settings.json")));
    auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    co_await client->init(parameters);
    client->setBackgroundSync(false);
    co_await client->abortSync();
    if (client->rooms.size() != roomCount) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }
    std::shared_ptr<Client> shared(client.get(), [](Client *) {});

    // The UI thread's longest gap between two turns of a 1 ms timer.
    qint64 longestGapUs = 0;
    qint64 longestGapEndUs = 0;
    QElapsedTimer timer;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.nsecsElapsed() / 1000;
        if (gap > longestGapUs) {
            longestGapUs = gap;
            longestGapEndUs = timer.nsecsElapsed() / 1000;
        }
        sinceTick.restart();
    });

    timer.start();
    ChatListEnvironment pageEnvironment;
    pageEnvironment.store = settings.get();
    auto page = std::make_unique<ChatListController>(std::move(pageEnvironment));
    page->setClient(shared);
    const qint64 buildUs = timer.nsecsElapsed() / 1000;
    const qsizetype shownAtBuild = shownRows(*page);
    sinceTick.start();
    heartbeat.start();
    const QElapsedTimer deadline = timer;
    qint64 firstUs = -1;
    for (qsizetype shown = shownAtBuild; shown < roomCount; shown = shownRows(*page)) {
        if (shown > 0 && firstUs < 0) {
            firstUs = timer.nsecsElapsed() / 1000;
        }
        if (deadline.elapsed() > 60'000) {
            throw Exception(QStringLiteral("Only %1 of %2 previews after a minute")
                                .arg(shownRows(*page))
                                .arg(roomCount));
        }
        co_await QCoro::sleepFor(1ms);
    }
    const qint64 allUs = timer.nsecsElapsed() / 1000;
    if (firstUs < 0) {
        firstUs = allUs;
    }
    heartbeat.stop();
    // The turn that drew the last rows may have ended the wait before the timer saw its gap.
    if (sinceTick.nsecsElapsed() / 1000 > longestGapUs) {
        longestGapUs = sinceTick.nsecsElapsed() / 1000;
        longestGapEndUs = allUs;
    }
    std::printf("chat previews of %d rooms whose newest %d stored events are hidden: list "
                "built in %.2f ms (%lld shown at once), every row previewing its newest shown "
                "message after %.1f ms (the first after %.1f ms); the UI thread's longest stall "
                "after the build %.2f ms, ending at %.1f ms; "
                "peak memory %.1f MB\n",
                roomCount, hiddenCount, double(buildUs) / 1000.0,
                static_cast<long long>(shownAtBuild), double(allUs) / 1000.0,
                double(firstUs) / 1000.0, double(longestGapUs) / 1000.0,
                double(longestGapEndUs) / 1000.0, bench::peakMegabytes());
    page.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_chat_previews 5000
    if (argc > 1) {
        roomCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
