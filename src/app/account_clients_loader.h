#pragma once

#include "app/startup_services.h"
#include "company/client_factory.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

// Builds and initialises the clients of the stored account names at start-up.
class AccountClientsLoader : public StoredClientsLoader {
public:
    // `environment` is what every client gets; its settings are filled in from the
    // store handed to loadStoredClients. `installHttpGuard` makes every platform
    // HTTP client of the process company-only; it runs first on every load.
    AccountClientsLoader(ClientFactoryEnvironment environment,
                         std::function<void()> installHttpGuard, QString helpPageUrl);

    QCoro::Task<std::shared_ptr<ClientList>> loadStoredClients(SettingsStore &store) override;
    std::vector<QCoro::Task<void>> startupLoads(Client &client) override;

    // The same without initialising the clients and without removing the signed-out
    // ones (for workers that only need the stored state).
    QCoro::Task<std::shared_ptr<ClientList>> loadStoredClients(SettingsStore &store,
                                                               bool initialise);

    // The client of an account added while the app runs, with the same environment and
    // the process' settings store. Fails when the store is not loaded yet.
    QCoro::Task<std::shared_ptr<Client>> createClient(QString name);

private:
    QCoro::Task<void> initStoredClient(std::shared_ptr<Client> client);
    QCoro::Task<void> initRecordingFailure(std::shared_ptr<Client> client,
                                           std::shared_ptr<QSet<Client *>> failed);
    QCoro::Task<void> showDatabaseOptimizingNotice();

    ClientFactoryEnvironment environment_;
    std::function<void()> installHttpGuard_;
    QString helpPageUrl_;
};

} // namespace zv
