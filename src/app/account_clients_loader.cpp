#include "app/account_clients_loader.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/app_startup.h"
#include "calls/call_membership_tracker.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "services/settings_store_values.h"

#include <QSet>

#include <exception>

namespace zv {

namespace {

// Runs every task at the same time and waits for all; failures stay inside the tasks.
QCoro::Task<void> runAll(std::vector<QCoro::Task<void>> tasks) {
    for (auto &task : tasks) {
        co_await std::move(task);
    }
}

QCoro::Task<void> waitFor(std::shared_ptr<SharedOperation> operation) {
    co_await operation->wait();
}

} // namespace

AccountClientsLoader::AccountClientsLoader(ClientFactoryEnvironment environment,
                                           std::function<void()> installHttpGuard,
                                           QString helpPageUrl)
    : environment_(std::move(environment))
    , installHttpGuard_(std::move(installHttpGuard))
    , helpPageUrl_(std::move(helpPageUrl)) {}

QCoro::Task<std::shared_ptr<ClientList>>
AccountClientsLoader::loadStoredClients(SettingsStore &store) {
    co_return co_await loadStoredClients(store, true);
}

QCoro::Task<std::shared_ptr<ClientList>>
AccountClientsLoader::loadStoredClients(SettingsStore &store, bool initialise) {
    if (installHttpGuard_) {
        installHttpGuard_();
    }
    auto settings = std::make_shared<SettingsStoreValues>(store);

    // The stored names, each once, in stored order.
    QStringList names;
    bool corrupted = false;
    try {
        const QStringList stored =
            store.getStringList(settings_keys::storedClients).value_or(QStringList());
        for (const QString &name : stored) {
            if (!names.contains(name)) {
                names.append(name);
            }
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Client names in store are corrupted"),
                                   std::current_exception());
        corrupted = true;
    }
    if (corrupted) {
        co_await store.remove(settings_keys::storedClients);
    }
    if (names.isEmpty()) {
        names.append(deviceDisplayName());
        co_await store.setStringList(settings_keys::storedClients, names);
    }

    ClientFactoryEnvironment environment = environment_;
    environment.settings = settings;
    auto clients = std::make_shared<ClientList>();
    std::vector<std::unique_ptr<Client>> created = co_await createStoredClients(environment, names);
    for (std::unique_ptr<Client> &client : created) {
        // Before the first sync, so that no call-member state goes back unnoticed.
        CallMembershipTracker::forClient(*client);
        clients->append(std::shared_ptr<Client>(std::move(client)));
    }
    if (!initialise) {
        co_return clients;
    }

    auto failed = std::make_shared<QSet<Client *>>();
    std::vector<QCoro::Task<void>> inits;
    for (const std::shared_ptr<Client> &client : *clients) {
        inits.push_back(initRecordingFailure(client, failed));
    }
    co_await runAll(std::move(inits));

    if (clients->size() > 1) {
        QList<std::shared_ptr<Client>> candidates;
        for (const std::shared_ptr<Client> &client : *clients) {
            if (!failed->contains(client.get()) && !client->isLogged()) {
                candidates.append(client);
            }
        }
        // At least one account stays.
        if (!candidates.isEmpty() && candidates.size() == clients->size()) {
            candidates.removeFirst();
        }
        for (const std::shared_ptr<Client> &client : candidates) {
            Logger::instance().warning(QStringLiteral("Multi account is enabled but client ") +
                                       client->userID().value_or(QString()) +
                                       QStringLiteral(" is not logged in. Removing..."));
            names.removeAll(client->clientName());
            clients->removeAll(client);
            co_await client->dispose();
        }
        if (!candidates.isEmpty()) {
            co_await store.setStringList(settings_keys::storedClients, names);
        }
    }
    co_return clients;
}

QCoro::Task<void>
AccountClientsLoader::initRecordingFailure(std::shared_ptr<Client> client,
                                           std::shared_ptr<QSet<Client *>> failed) {
    try {
        co_await initStoredClient(client);
    } catch (...) {
        failed->insert(client.get());
        Logger::instance().error(QStringLiteral("Unable to initialize client"),
                                 std::current_exception());
    }
}

QCoro::Task<std::shared_ptr<Client>> AccountClientsLoader::createClient(QString name) {
    SettingsStore *store = currentSettingsStore();
    if (!store) {
        throw Exception(QStringLiteral("The settings store is not loaded"));
    }
    ClientFactoryEnvironment environment = environment_;
    environment.settings = std::make_shared<SettingsStoreValues>(*store);
    std::unique_ptr<Client> created = co_await createMatrixClient(std::move(name), environment);
    CallMembershipTracker::forClient(*created);
    co_return std::shared_ptr<Client>(std::move(created));
}

std::vector<QCoro::Task<void>> AccountClientsLoader::startupLoads(Client &client) {
    std::vector<QCoro::Task<void>> loads;
    if (auto running = client.startupLoads()) {
        loads.push_back(waitFor(std::move(running)));
    }
    return loads;
}

QCoro::Task<void> AccountClientsLoader::initStoredClient(std::shared_ptr<Client> client) {
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    parameters.waitUntilLoaded = false;
    parameters.onInitStateChanged = [this](InitState state) {
        if (state == InitState::migratingDatabase) {
            runDetached(showDatabaseOptimizingNotice());
        }
    };
    std::exception_ptr failure;
    try {
        co_await client->init(std::move(parameters));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::instance().wtf(QStringLiteral("Client init failed!"), failure);
    if (environment_.database.notifier) {
        try {
            co_await environment_.database.notifier->showPlainNotification(
                qtTrId("initErrorTitle"),
                qtTrId("initErrorBody").arg(helpPageUrl_, exceptionText(failure)));
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to show a notification"),
                                       std::current_exception());
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> AccountClientsLoader::showDatabaseOptimizingNotice() {
    if (!environment_.database.notifier) {
        co_return;
    }
    co_await environment_.database.notifier->showPlainNotification(
        qtTrId("databaseOptimizingTitle"), qtTrId("databaseOptimizingBody"));
}

} // namespace zv
