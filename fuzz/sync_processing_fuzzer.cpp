// A sync answer applied by Client::handleSync to the rooms of a client over a real
// SQLCipher store, as the sync loop applies a server's answer. Every input starts from an
// empty cache: what the previous input stored and the rooms it made are dropped.

#include "api/json_text.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "fuzz_support.h"
#include "room/room.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace zv;

namespace {

// The store goes to memory-backed files where the system has them: every input commits
// two transactions, and waiting for the disk's syncs would take most of the run.
QString storeFolderTemplate() {
    const QDir memory(QStringLiteral("/dev/shm"));
    return (memory.exists() ? memory.path() : QDir::tempPath()) +
           QStringLiteral("/zv_sync_processing_fuzzer-XXXXXX");
}

struct Account {
    QTemporaryDir dir{storeFolderTemplate()};
    std::unique_ptr<Client> client;
};

Account *account = nullptr;

QCoro::Task<void> openAccount(Account &a) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = a.dir.path();
    environment.cacheDirectory = a.dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("fuzz"), environment);
    ClientOptions options;
    options.httpClient = std::make_shared<fuzz::OfflineHttpClient>();
    a.client = std::make_unique<Client>(QStringLiteral("fuzz"), std::move(database), options);
}

QCoro::Task<void> apply(Client &client, SyncUpdate update) {
    auto work = [&client, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await client.handleSync(update, std::nullopt, &t);
    };
    co_await client.database().transaction(std::move(work));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    account = new Account;
    std::exception_ptr failure;
    auto open = [](Account &a, std::exception_ptr &failure) -> QCoro::Task<void> {
        try {
            co_await openAccount(a);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(open(*account, failure));
    // The account lives as long as the process; its folder goes at a normal exit.
    std::atexit([] { account->dir.remove(); });
    if (failure || !account->client) {
        std::fprintf(stderr, "sync_processing: the store did not open\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    SyncUpdate update;
    try {
        update =
            SyncUpdate::fromJson(decodeJsonObject(decodeUtf8Strict(fuzz::inputBytes(data, size))));
    } catch (const std::exception &) {
        return -1; // not a sync answer: kept out of the corpus
    }
    Client &client = *account->client;
    fuzz::runToEnd(apply(client, std::move(update)));
    // Deliveries the streams queued belong to this input.
    QCoreApplication::processEvents();
    fuzz::runToEnd(client.database().clearCache());
    const QList<std::shared_ptr<Room>> rooms = client.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        client.removeRoom(room->id());
    }
    return 0;
}
