#pragma once

#include "api/clock.h"
#include "api/http_client.h"
#include "client/client.h"
#include "client/key_value_settings.h"
#include "client/native_implementations.h"
#include "client/open_client_database.h"
#include "company/http/company_host_rule.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

// Settings-store keys of the stored accounts and the options the factory reads.
namespace settings_keys {
inline const QString storedClients = QStringLiteral("im.zavivari.store.clients");
inline const QString enableSoftLogout = QStringLiteral("chat.zavivari.enable_soft_logout");
inline const QString sendTimelineEventTimeout =
    QStringLiteral("chat.zavivari.send_timeline_event_timeout");
} // namespace settings_keys

// What the app gives the factory: its stores, its transport and its callbacks.
struct ClientFactoryEnvironment {
    ClientDatabaseEnvironment database;
    std::shared_ptr<KeyValueSettings> settings;
    // The platform transport with the app's trusted roots, new for each client; a plain
    // NetworkHttpClient when unset.
    std::function<std::shared_ptr<HttpClient>()> platformHttpClient;
    CompanyHostRule hostRule = CompanyHostRule::builtIn();
    std::shared_ptr<Clock> clock = Clock::system();
    std::function<QCoro::Task<void>(Client &)> refreshSessionAfterSoftLogout;
    // Sets the crypto library up inside a worker before each costly computation.
    std::function<void()> workerStartHook;
    NativeComputations computations = NativeComputations::builtIn();
    std::function<std::unique_ptr<ClientEncryption>(Client &)> createEncryption;
};

inline constexpr std::chrono::minutes clientRequestTimeout{30};
inline constexpr qint64 defaultSendTimelineEventTimeoutSeconds = 15;

// To which devices every client shares room keys. A fixed setting: the build decides, and no
// stored value (an earlier version wrote one) changes it.
inline constexpr ShareKeysWith builtInShareKeysWith = ShareKeysWith::all;
QString shareKeysWithName(ShareKeysWith value);

// The options every client of the app gets, from the build and the settings.
ClientOptions makeClientOptions(const ClientFactoryEnvironment &environment);

// Opens the account's database and builds its client; does not run Client::init.
QCoro::Task<std::unique_ptr<Client>> createMatrixClient(QString name,
                                                        ClientFactoryEnvironment environment);

QStringList storedClientNames(const KeyValueSettings &settings);
void addStoredClientName(const QString &name, KeyValueSettings &settings);
void removeStoredClientName(const QString &name, KeyValueSettings &settings);

// Builds a client for every stored account name, in order, all at the same time. An
// account that fails is logged and skipped; when none could be built, fails with the
// first failure.
QCoro::Task<std::vector<std::unique_ptr<Client>>>
createStoredClients(ClientFactoryEnvironment environment);
// The same for the given names.
QCoro::Task<std::vector<std::unique_ptr<Client>>>
createStoredClients(ClientFactoryEnvironment environment, QStringList names);

} // namespace zv
