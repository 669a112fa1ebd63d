// The groups in common with a colleague on an account with 1,000 rooms, a third of them shared:
// the first look (the stored member state of every room) and a second one, and the requests
// either sent to the server. Aim: 20 ms.

#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "pages/chat_details/common_groups.h"
#include "room/room.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace zv;

namespace {

int roomCount = 1'000;

QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    testing::FakeHomeserver homeserver;
    const QString user = QStringLiteral("@alice:localhost");
    const QString colleague = QStringLiteral("@bob:localhost");
    homeserver.addUser(user, QStringLiteral("pw"), QStringLiteral("Alice"));
    homeserver.addUser(colleague, QStringLiteral("pw"), QStringLiteral("Bob"));
    for (int i = 0; i < 50; ++i) {
        homeserver.addUser(QStringLiteral("@user%1:localhost").arg(i), QStringLiteral("pw"),
                           QStringLiteral("User %1").arg(i));
    }
    int shared = 0;
    for (int i = 0; i < roomCount; ++i) {
        QStringList members{QStringLiteral("@user%1:localhost").arg(i % 50),
                            QStringLiteral("@user%1:localhost").arg((i + 7) % 50)};
        if (i % 3 == 0) {
            members.append(colleague);
            ++shared;
        }
        homeserver.createRoom(user, members, QStringLiteral("Project group %1").arg(i));
    }
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    std::shared_ptr<Client> client = bench::makeClient(std::move(database));
    client->homeserver = homeserver.baseUrl();
    co_await client->init();
    if (client->rooms.size() != roomCount) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }

    const auto look = [&]() -> QCoro::Task<std::pair<qint64, qsizetype>> {
        const qsizetype before = homeserver.server().requests().size();
        QElapsedTimer timer;
        timer.start();
        const QList<std::shared_ptr<Room>> groups = co_await loadCommonGroups(
            client, colleague, [](const QList<std::shared_ptr<Room>> &) {}, [] { return true; });
        const qint64 ns = timer.nsecsElapsed();
        if (groups.size() != shared) {
            throw Exception(
                QStringLiteral("Found %1 groups in common, not %2").arg(groups.size()).arg(shared));
        }
        // The sync's long poll is no request of the look.
        qsizetype asked = 0;
        const QList<testing::RecordedRequest> all = homeserver.server().requests();
        for (qsizetype i = before; i < all.size(); ++i) {
            asked += !all[i].decodedPath.endsWith(QStringLiteral("/sync"));
        }
        co_return std::pair{ns, asked};
    };
    // The fake homeserver answers on this thread: the client's next sync is held first, so
    // the looks measure the app and not the server working out that sync's answer.
    co_await bench::waitUntil([&] { return homeserver.heldSyncCount(user) > 0; });
    const auto [firstNs, firstAsked] = co_await look();
    const auto [againNs, againAsked] = co_await look();
    std::printf("groups in common with %d of %d rooms: first look %.2f ms (%lld requests), "
                "again %.2f ms (%lld requests) (aim: 20 ms)\n",
                shared, roomCount, double(firstNs) / 1e6, static_cast<long long>(firstAsked),
                double(againNs) / 1e6, static_cast<long long>(againAsked));
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_common_groups 5000
    if (argc > 1) {
        roomCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
