#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "app/process_launcher.h"
#include "app/update_feed.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zv {

// The download failed its size, SHA-256 or signer check.
class UpdateVerificationError : public Exception {
public:
    using Exception::Exception;
};

// Where an update goes once it is downloaded and checked.
enum class UpdateInstallMode {
    // The Windows installer, started silently; the app then quits.
    windowsInstaller,
    // The new bundle replaces the running one after the app has quit.
    macosBundle,
    // The checked file is handed to the system's opener for the user.
    systemOpener,
};

// Where an update stands: what the update button shows.
namespace UpdateInstallPhase {
Q_NAMESPACE

enum Value : int { Idle, Downloading, Installing, Restarting, Manual, Failed, VerifyFailed };
Q_ENUM_NS(Value)

} // namespace UpdateInstallPhase

struct UpdateInstallState {
    UpdateInstallPhase::Value phase = UpdateInstallPhase::Idle;
    // Percent, 0 to 100; 0 in every phase but downloading.
    int progress = 0;

    bool isBusy() const {
        return phase == UpdateInstallPhase::Downloading ||
               phase == UpdateInstallPhase::Installing || phase == UpdateInstallPhase::Restarting;
    }
    bool operator==(const UpdateInstallState &) const = default;
};

// Fetches the platform's download named by the feed, checks it against the feed's size and
// SHA-256 and installs it (or hands it to the user). One per process.
class UpdateInstaller : public QObject {
    Q_OBJECT

public:
    // Until the connection (and its TLS handshake) is up and the request is on its way.
    static constexpr std::chrono::seconds connectionTimeout{20};
    // For the response, and then between two chunks of its body.
    static constexpr std::chrono::seconds responseTimeout{30};
    static constexpr int redirectLimit = 5;
    static inline const QStringList windowsInstallerArguments = {
        QStringLiteral("/VERYSILENT"),          QStringLiteral("/SUPPRESSMSGBOXES"),
        QStringLiteral("/NORESTART"),           QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/RESTARTAPPLICATIONS"), QStringLiteral("/SP-"),
        QStringLiteral("/RELAUNCH=1")};

    struct Environment {
        std::shared_ptr<ProcessLauncher> launcher;
        std::shared_ptr<CommandRunner> commands;
        // Ends the app once the installer has taken over (quitApp).
        std::function<QCoro::Task<void>()> quit;
        UpdateInstallMode mode = defaultInstallMode();
        // Where "zavivari-update-" folders are made; the system's temporary folder when empty.
        QString temporaryRoot;
        // macOS: the running executable, this process, and whether it runs sandboxed.
        QString executablePath;
        qint64 processId = 0;
        bool sandboxed = false;
        // The manager downloads go through; the process' company-only one when null.
        std::function<QNetworkAccessManager *(QObject *parent)> createNetworkAccessManager;
        std::chrono::milliseconds connectionTimeout = UpdateInstaller::connectionTimeout;
    };

    static UpdateInstallMode defaultInstallMode();
    // The app's own: the system's launcher and tools, and the given way to quit (the app's
    // quitApp, which lets the runner prepare first).
    static Environment systemEnvironment(std::function<QCoro::Task<void>()> quit);

    explicit UpdateInstaller(Environment environment, QObject *parent = nullptr);
    ~UpdateInstaller() override;

    const UpdateInstallState &state() const { return state_; }
    int phase() const { return state_.phase; }
    int progress() const { return state_.progress; }
    bool isBusy() const { return state_.isBusy(); }
    // The address of the download being processed, or last processed.
    const QUrl &currentUrl() const { return currentUrl_; }
    // The checked file kept for the user to install by hand.
    const std::optional<QString> &keptFile() const { return keptFile_; }

    // Completes when the update has been handed over, the app is quitting, or it failed (the
    // state tells which). Does nothing while busy.
    QCoro::Task<void> install(UpdateDownload download, QUrl feedUrl, UpdatePlatform platform);
    // "Download manually": the kept file of this download, else its address.
    void openManualDownload(const UpdateDownload &download);

signals:
    void stateChanged();

private:
    void setState(UpdateInstallPhase::Value phase, int progress = 0);
    QCoro::Task<QString> downloadUpdate(UpdateDownload download, QUrl feedUrl, QString directory);
    void verifyUpdateFile(const QString &path, const UpdateDownload &download);
    // Gives false when the update was handed to the user instead.
    QCoro::Task<bool> installOnMacos(QString file, QString directory);
    void openDownloadedUpdate(const QString &file);

    Environment environment_;
    UpdateInstallState state_;
    QUrl currentUrl_;
    std::optional<QString> keptFile_;
    // The SHA-256 of each downloaded file, taken as its bytes arrived.
    QHash<QString, QString> digests_;
};

} // namespace zv
