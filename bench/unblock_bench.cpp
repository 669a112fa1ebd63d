// Unblock on an account with 1,000 rooms: the tap, the account data write, the cache clear
// and the sync from scratch, until the Blocked users list shows without the user.

#include "app/run_with_loading_dialog.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "pages/settings/blocked_users_controller.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/next_signal.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace zv;

namespace {

int roomCount = 1'000;

// Shows the loading dialog until it asks to close.
class ClosingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        co_await testing::nextSignal(&dialog, &LoadingDialog::closeRequested);
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &) override { co_return; }
};

QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    testing::FakeHomeserver homeserver;
    const QString user = QStringLiteral("@alice:localhost");
    const QString blocked = QStringLiteral("@promo:localhost");
    homeserver.addUser(user, QStringLiteral("pw"), QStringLiteral("Alice"));
    homeserver.addUser(blocked, QStringLiteral("pw"), QStringLiteral("Promo Bot"));
    for (int i = 0; i < 50; ++i) {
        homeserver.addUser(QStringLiteral("@user%1:localhost").arg(i), QStringLiteral("pw"),
                           QStringLiteral("User %1").arg(i));
    }
    for (int i = 0; i < roomCount; ++i) {
        const QString other = QStringLiteral("@user%1:localhost").arg(i % 50);
        const QString roomId =
            homeserver.createRoom(user, {other}, QStringLiteral("Project group %1").arg(i));
        homeserver.sendTextMessage(roomId, other, QStringLiteral("Message in room %1").arg(i));
    }
    homeserver.setAccountData(
        user, QStringLiteral("m.ignored_user_list"),
        QJsonObject{{"ignored_users", QJsonObject{{blocked, QJsonObject()}}}});
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    auto client = bench::makeClient(std::move(database));
    client->homeserver = homeserver.baseUrl();
    co_await client->init();
    if (client->rooms.size() != roomCount || client->ignoredUsers() != QStringList{blocked}) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }

    ClosingDialogHost dialogs;
    BlockedUsersController page(&dialogs, Clock::system());
    page.setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    // The list counts once the sync from scratch has begun (the spinner) and ended.
    bool cleared = false;
    QObject::connect(&page, &BlockedUsersController::changed,
                     [&] { cleared = cleared || page.loading(); });
    QElapsedTimer timer;
    // Where the time goes: the write, the cache clear, then each step of the sync.
    QStringList phases;
    const auto mark = [&](const QString &what) {
        phases.append(QStringLiteral("%1 %2 ms").arg(what).arg(timer.elapsed()));
    };
    const auto cacheCleared =
        client->onCacheClear.listen(&page, [&](bool) { mark("cache cleared"); });
    SyncStatus lastStatus = SyncStatus::finished;
    const auto statuses = client->onSyncStatus.listen(&page, [&](const SyncStatusUpdate &update) {
        if (update.status != lastStatus) {
            lastStatus = update.status;
            mark(toText(update.status));
        }
    });
    timer.start();
    page.unblock(blocked);
    const bool shown = testing::processEventsUntil(
        [&] {
            return cleared && client->rooms.size() == roomCount && !page.loading() &&
                   page.rows().isEmpty();
        },
        60000);
    const qint64 ms = timer.elapsed();
    std::printf("unblock with %d rooms: tap to the list without the user after the full sync "
                "in %lld ms%s (aim: under 3000 ms); peak memory %.1f MB\n",
                roomCount, static_cast<long long>(ms), shown ? "" : " (never shown)",
                bench::peakMegabytes());
    std::printf("  %s\n", qPrintable(phases.join(QStringLiteral(", "))));
    page.dispose();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_unblock 5000
    if (argc > 1) {
        roomCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
