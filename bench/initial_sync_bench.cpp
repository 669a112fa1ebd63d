// Initial sync of 1,000 joined rooms x 50 events from the fake homeserver,
// processed and committed into a fresh encrypted store, then a cold reopen
// of that store with Client::init.

#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>

using namespace zv;
using bench::cpuMilliseconds;
using bench::peakMegabytes;

namespace {

int roomCount = 1000;
constexpr int eventsPerRoom = 50;

std::unique_ptr<Client> makeClient(std::unique_ptr<ClientDatabase> database) {
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.defaultRequestTimeout = std::chrono::minutes(5);
    return std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.setInitialTimelineLimit(eventsPerRoom);
    const QString user = QStringLiteral("@bench:localhost");
    homeserver.addUser(user, QStringLiteral("pw"));
    for (int r = 0; r < roomCount; ++r) {
        const QString room = homeserver.createRoom(user, {}, QStringLiteral("Room %1").arg(r));
        // The room's creation state takes a few timeline slots; fill the rest.
        for (int e = 0; e < eventsPerRoom; ++e) {
            homeserver.sendTextMessage(room, user,
                                       QStringLiteral("Message %1 in room %2").arg(e).arg(r));
        }
    }
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));

    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();

    {
        auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
        co_await database->insertClient(storedSession(homeserver, session));
        auto client = makeClient(std::move(database));
        QElapsedTimer timer;
        timer.start();
        // The server builds its answer in this process too; measure from its arrival.
        qint64 answeredAt = -1;
        double answeredCpu = 0;
        auto statuses = client->onSyncStatus.listen(client.get(), [&](const SyncStatusUpdate &s) {
            if (s.status == SyncStatus::processing && answeredAt < 0) {
                answeredAt = timer.elapsed();
                answeredCpu = cpuMilliseconds();
            }
        });
        ClientInitParameters parameters;
        parameters.waitForFirstSync = true;
        co_await client->init(parameters);
        const qint64 syncMs = timer.elapsed();
        const double syncCpu = cpuMilliseconds() - answeredCpu;
        client->setBackgroundSync(false);
        co_await client->abortSync();
        std::printf("initial sync (%d rooms x %d events): answer after %lld ms, processed and "
                    "committed after %lld ms more (%.0f ms of CPU); peak memory %.1f MB\n",
                    roomCount, eventsPerRoom, static_cast<long long>(answeredAt),
                    static_cast<long long>(syncMs - answeredAt), syncCpu, peakMegabytes());
        co_await client->dispose();
    }
    {
        QElapsedTimer timer;
        timer.start();
        auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
        auto client = makeClient(std::move(database));
        ClientInitParameters parameters;
        parameters.waitForFirstSync = false;
        co_await client->init(parameters);
        const qint64 reopenMs = timer.elapsed();
        std::printf("cold reopen and load: %lld ms, peak memory %.1f MB\n",
                    static_cast<long long>(reopenMs), peakMegabytes());
        client->setBackgroundSync(false);
        co_await client->dispose();
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count for profiling: bench_initial_sync 200
    if (argc > 1) {
        roomCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
