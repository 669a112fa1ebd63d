// The notification work every sync of an account with 1,000 rooms costs: the clearing of the
// notifications of chats read elsewhere and the unread recount for the badge. Aim: under 2 ms.

#include "app/app_notifications.h"
#include "app/clients_controller.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

constexpr int roomCount = 1'000;
constexpr int rounds = 200;

// A notification service that only counts.
class CountingNotifier : public DesktopNotifier {
public:
    QCoro::Task<void> showPlainNotification(QString, QString) override { co_return; }
    QCoro::Task<void> initialise(ResponseHandler) override { co_return; }
    QCoro::Task<void> show(DesktopNotification) override { co_return; }
    QCoro::Task<void> cancel(int) override {
        ++cancels;
        co_return;
    }
    QCoro::Task<QList<DesktopNotification>> shownNotifications() override { co_return {}; }
    int cancels = 0;
};

QJsonObject event(const QString &type, const QString &sender, const QJsonObject &content,
                  const QString &id, std::optional<QString> stateKey = std::nullopt) {
    static qint64 timestamp = 1'700'000'000'000;
    QJsonObject json{{"type", type},
                     {"sender", sender},
                     {"content", content},
                     {"event_id", id},
                     {"origin_server_ts", timestamp += 1000}};
    if (stateKey) {
        json.insert("state_key", *stateKey);
    }
    return json;
}

// Rooms with members, a message and unread counts, every seventh one read.
SyncUpdate account(const QString &batch, int countShift) {
    QJsonObject join;
    for (int i = 0; i < roomCount; ++i) {
        const QString other = QStringLiteral("@user%1:localhost").arg(i % 200);
        const QJsonArray state{
            event("m.room.member", "@alice:localhost", {{"membership", "join"}},
                  QStringLiteral("$a%1").arg(i), QStringLiteral("@alice:localhost")),
            event("m.room.member", other, {{"membership", "join"}}, QStringLiteral("$b%1").arg(i),
                  other),
            event("m.room.name", other, {{"name", QStringLiteral("Group %1").arg(i)}},
                  QStringLiteral("$n%1").arg(i), QString())};
        const QJsonArray timeline{event("m.room.message", other,
                                        {{"msgtype", "m.text"}, {"body", "hello"}},
                                        QStringLiteral("$e%1-%2").arg(i).arg(batch))};
        join.insert(QStringLiteral("!room%1:localhost").arg(i),
                    QJsonObject{{"state", QJsonObject{{"events", state}}},
                                {"timeline", QJsonObject{{"events", timeline}}},
                                {"unread_notifications",
                                 QJsonObject{{"notification_count", (i + countShift) % 7}}}});
    }
    return SyncUpdate::fromJson(
        QJsonObject{{"next_batch", batch}, {"rooms", QJsonObject{{"join", join}}}});
}

QCoro::Task<void> apply(Client &client, const SyncUpdate &update) {
    Client *owner = &client;
    auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await client.database().transaction(std::move(store));
}

double medianMs(QList<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return nanoseconds.isEmpty() ? 0.0 : double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    std::unique_ptr<Client> client = bench::makeClient(std::move(database));
    client->bearerToken = QStringLiteral("token");
    co_await apply(*client, account(QStringLiteral("s1"), 0));

    CountingNotifier notifier;
    AppNotifications notifications(notifier, std::make_shared<testing::FakeClock>());
    const ClientsControllerHooks &hooks = notifications;
    notifications.clearReadChatNotifications(*client);

    // A sync in which nothing was read: the common case.
    QList<qint64> steady;
    int unread = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        notifications.clearReadChatNotifications(*client);
        unread = countUnreadChats(*client, hooks);
        steady.append(timer.nsecsElapsed());
    }
    // A sync after which a seventh of the chats were read elsewhere.
    co_await apply(*client, account(QStringLiteral("s2"), 1));
    const int cancelsBefore = notifier.cancels;
    QElapsedTimer timer;
    timer.start();
    notifications.clearReadChatNotifications(*client);
    unread = countUnreadChats(*client, hooks);
    const qint64 readElsewhere = timer.nsecsElapsed();
    QCoreApplication::processEvents();

    std::printf("rooms: %d, unread chats: %d\n", roomCount, unread);
    std::printf("per sync, nothing read (median of %d): %.3f ms\n", rounds, medianMs(steady));
    std::printf("per sync, %d chats read elsewhere: %.3f ms\n", notifier.cancels - cancelsBefore,
                double(readElsewhere) / 1e6);
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
