#pragma once

#include "api/exception.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

class Client;
class SettingsStore;

// The accounts of the process, shared by start-up and the multi-account controller.
using ClientList = QList<std::shared_ptr<Client>>;

// What the app lock starts with.
struct AppLockStartState {
    bool pinReadFailed = false;
    std::optional<QString> pin;
    bool useBiometrics = false;

    bool operator==(const AppLockStartState &) const = default;
};

// The Olm/Megolm library, initialised once per process.
class EncryptionLibrary {
public:
    virtual ~EncryptionLibrary() = default;
    virtual QCoro::Task<void> initialise(QString assetFolder) = 0;
};

// Builds the clients of the stored account names.
class StoredClientsLoader {
public:
    virtual ~StoredClientsLoader() = default;
    virtual QCoro::Task<std::shared_ptr<ClientList>> loadStoredClients(SettingsStore &store) = 0;
    // The loading of the client's stored rooms and account data, where it is running.
    virtual std::vector<QCoro::Task<void>> startupLoads(Client &client) = 0;
};

// Audio and video playback.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    virtual void initialise() = 0;
    virtual void initVideoPlayback() = 0;
    // Where the engine keeps its copies of the app's sounds.
    virtual QString soundCopiesFolder() const = 0;
};

// The runner answered a call with an error: its code and, maybe empty, its message.
class RunnerChannelException : public Exception {
public:
    explicit RunnerChannelException(QString code, QString message = {})
        : Exception(std::move(message))
        , code_(std::move(code)) {}
    const QString &code() const { return code_; }

private:
    QString code_;
};

// The runner has no handler for the channel.
class MissingRunnerHandlerException : public Exception {
public:
    using Exception::Exception;
};

// The named call channel to the native desktop runner.
class RunnerChannel {
public:
    virtual ~RunnerChannel() = default;
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) = 0;
};

// Why the start failed, and how to try again.
struct StartupFailure {
    QString error;
    QString stackTrace;
    bool databaseKeyFailure = false;
    std::function<QCoro::Task<void>()> retry;
};

// Puts one of the two root views on screen, replacing the one shown.
class RootViewHost {
public:
    virtual ~RootViewHost() = default;
    virtual void showChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                             SettingsStore *store) = 0;
    virtual void showStartupErrorApp(StartupFailure failure) = 0;
};

// The running package.
struct PackageInfo {
    QString version;
    QString buildNumber;
};

} // namespace zv
