#pragma once

#include "api/clock.h"
#include "app/startup_services.h"
#include "client/credential_store.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

class SettingsStore;

// What start-up works with; none of it is owned.
struct AppStartupServices {
    std::function<QCoro::Task<SettingsStore *>()> loadSettings;
    EncryptionLibrary *encryption = nullptr;
    StoredClientsLoader *clients = nullptr;
    CredentialStore *credentials = nullptr;
    MediaEngine *media = nullptr;
    RunnerChannel *runner = nullptr;
    RootViewHost *rootView = nullptr;
    Clock *clock = nullptr;
    PackageInfo package;
    // Whether a start error means the database password could not be read; by default a
    // DatabaseKeyUnreadableError.
    std::function<bool(const std::exception_ptr &)> isDatabaseKeyFailure;
};

// Everything from the program entry until a root view is on screen.
class AppStartup {
public:
    static constexpr std::chrono::seconds preloadLimit{20};
    static inline const QString encryptionAssetFolder =
        QStringLiteral("./assets/assets/vodozemac/0.8.1/");
    static inline const QString runnerChannelName = QStringLiteral("com.zavivari/app_presence");
    static inline const QString soundCopiesBuildKey =
        QStringLiteral("chat.zavivari.sound_copies_build");
    static inline const QString appLockKey = QStringLiteral("chat.zavivari.app_lock");
    static inline const QString useBiometricsKey = QStringLiteral("chat.zavivari.use_biometrics");

    explicit AppStartup(AppStartupServices services);
    ~AppStartup();
    AppStartup(const AppStartup &) = delete;
    AppStartup &operator=(const AppStartup &) = delete;

    // Runs the start function; when it throws, the start-failure screen with a retry that
    // runs this again.
    QCoro::Task<void> startWithFallback(std::function<QCoro::Task<void>()> start);
    // startWithFallback with startApp.
    QCoro::Task<void> start();
    QCoro::Task<void> startApp();
    QCoro::Task<void> runRootApp(std::shared_ptr<ClientList> clients, SettingsStore *store);

    QCoro::Task<AppLockStartState> readAppLockStartState();
    QCoro::Task<void> preloadFirstClient(std::vector<QCoro::Task<void>> loads);
    QCoro::Task<void> readWindowsRunnerState();
    QCoro::Task<void> resetSoundCacheOnNewBuild(SettingsStore &store);

    // Sets the media engine up on the first question (see runRootApp).
    bool videoPlaybackAvailable() const;
    const std::shared_ptr<ClientList> &loadedClients() const { return loadedClients_; }
    QString currentBuildTag() const;

private:
    AppStartupServices services_;
    bool encryptionReady_ = false;
    std::shared_ptr<ClientList> loadedClients_;
    bool installedVideoCheck_ = false;
};

// The application name, the computer's host name and the platform: the default account name
// and the device name of sign-ins.
QString deviceDisplayName();

} // namespace zv
