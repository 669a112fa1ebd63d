/*
 * Takes the program from loading its settings to a shown chat view, or to a failure screen whose
 * retry runs the same start again. Control passes from start() through startWithFallback() to
 * startApp(), which readies the settings, encryption and accounts in that order and hands them to
 * runRootApp(). Members remember which costly steps have succeeded, so a retry resumes rather than
 * repeats them. Side steps such as the sound cache, the lock values, the runner state and the
 * preloading log their expected failures and let the start go on. The services are borrowed and
 * must outlive the coroutines.
 */
#include "app/app_startup.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "app/free_memory_release.h"
#include "app/guarded_zone.h"
#include "app/secure_values.h"
#include "client/jwt_sign_in.h"
#include "client/open_client_database.h"
#include "message_view/audio_playback.h"
#include "message_view/media_player.h"
#include "services/app_setting.h"
#include "services/settings_store.h"

#include <QDir>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

namespace {

QString applicationName(const SettingsStore *store) {
    return getSetting<QString>(AppSetting::applicationName, store);
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Accepts a real boolean only: a missing key, the number 1 or the text "true" all give false.
bool isTrue(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// QCoro starts a coroutine when it is called, so these tasks already run side by side and awaiting
// them in turn takes about as long as the slowest. The first exception met ends the wait and goes
// to the caller.
QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>> tasks) {
    for (QCoro::Task<void> &task : tasks) {
        co_await std::move(task);
    }
}

// The engine, then its video part: whether videos play in the app.
bool setUpMediaEngine(MediaEngine &media) {
    try {
        media.initialise();
    } catch (...) {
        Logger::instance().error(QStringLiteral("Unable to initialise the media player"),
                                 std::current_exception());
        return false;
    }
    // Tried apart from the engine, so that the log tells an engine that did not start (error) from
    // one that only lacks video (warning). Both answer false.
    try {
        media.initVideoPlayback();
        return true;
    } catch (...) {
        Logger::instance().warning(
            QStringLiteral("Video cannot be played in the app on this computer"),
            std::current_exception());
        return false;
    }
}

} // namespace

AppStartup::~AppStartup() {
    // The engine may go with this start; a check not yet run must not reach it.
    if (installedVideoCheck_) {
        MediaPlayer::setVideoPlaybackCheck({});
    }
}

bool AppStartup::videoPlaybackAvailable() const {
    return MediaPlayer::videoPlaybackAvailable();
}

// Fills in the two functions a caller left empty; ones that were given stay. Of the pointers only
// the runner may be null, the others are dereferenced without a check.
AppStartup::AppStartup(AppStartupServices services)
    : services_(std::move(services)) {
    if (!services_.loadSettings) {
        services_.loadSettings = loadSettingsStore;
    }
    if (!services_.isDatabaseKeyFailure) {
        services_.isDatabaseKeyFailure = [](const std::exception_ptr &error) {
            // An exception_ptr shows its type only when rethrown. Types derived from
            // DatabaseKeyUnreadableError count too.
            try {
                std::rethrow_exception(error);
            } catch (const DatabaseKeyUnreadableError &) {
                return true;
            } catch (...) {
                return false;
            }
        };
    }
}

// Version "1.2.3" with build number "45" gives "1.2.3+45", so a new build of the same version also
// counts as new.
QString AppStartup::currentBuildTag() const {
    return services_.package.version + QLatin1Char('+') + services_.package.buildNumber;
}

QCoro::Task<void> AppStartup::start() {
    std::function<QCoro::Task<void>()> start = [this] { return startApp(); };
    co_await startWithFallback(std::move(start));
}

QCoro::Task<void> AppStartup::startWithFallback(std::function<QCoro::Task<void>()> start) {
    std::exception_ptr error;
    try {
        co_await start();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    Logger::instance().wtf(QStringLiteral("The app could not start"), error);
    StartupFailure failure;
    failure.error = exceptionText(error);
    failure.databaseKeyFailure = services_.isDatabaseKeyFailure(error);
    // The retry holds its own copy of the start function, as this coroutine has ended by the time
    // it is used. It also holds this object, which must still exist then. A retry that fails comes
    // back here and shows the screen with a fresh retry.
    failure.retry = [this, start] { return startWithFallback(start); };
    services_.rootView->showStartupErrorApp(std::move(failure));
}

QCoro::Task<void> AppStartup::startApp() {
    SettingsStore *store = co_await services_.loadSettings();
    AudioPlayback::instance().setSettingsStore(store);
    AudioPlayback::instance().setErrorDescriber(
        [](std::exception_ptr error) { return exceptionToUserText(error); });
    Logger::instance().info(QStringLiteral("Welcome to ") + applicationName(store) +
                            QStringLiteral(" <3"));
    co_await resetSoundCacheOnNewBuild(*store);
    // The flag is set only after the call has succeeded: a throw leaves it false and the retry
    // initialises again, while a failure in a later step does not cause a second initialisation.
    if (!encryptionReady_) {
        co_await services_.encryption->initialise(encryptionAssetFolder);
        encryptionReady_ = true;
    }
    // Stays null when loading throws, so a retry loads again; once set, the same list is reused.
    if (!loadedClients_) {
        loadedClients_ = co_await services_.clients->loadStoredClients(*store);
    }
    Logger::instance().info(applicationName(store) +
                            QStringLiteral(" started in foreground mode. Rendering GUI..."));
    co_await runRootApp(loadedClients_, store);
}

QCoro::Task<void> AppStartup::runRootApp(std::shared_ptr<ClientList> clients,
                                         SettingsStore *store) {
    // Read before the view is built, because showChatApp needs the lock state from the start.
    const AppLockStartState appLock = co_await readAppLockStartState();
    // The media engine loads libmpv and its decoders (a fifth of the resident memory of a warm
    // start): it is set up when something first asks whether videos play, not now. Without
    // it the app still runs, only without playback.
    MediaEngine *media = services_.media;
    MediaPlayer::setVideoPlaybackCheck([media] { return setUpMediaEngine(*media); });
    // Tells the destructor that the static check now points at this start's engine and has to be
    // cleared.
    installedVideoCheck_ = true;
    // Not awaited: the answer only goes to the log, so the window need not wait for it.
    runGuarded(readWindowsRunnerState());
    // The window comes first: the chat list shows the stored rooms as soon as they are read.
    std::vector<QCoro::Task<void>> loads;
    // Without an account the list of loads stays empty and the preload below ends at once.
    if (clients && !clients->isEmpty() && clients->first()) {
        // The loads begin here, before the view is built; only the wait for them comes after it.
        loads = services_.clients->startupLoads(*clients->first());
    }
    services_.rootView->showChatApp(clients, appLock, store);
    co_await preloadFirstClient(std::move(loads));
    // Once the list has been built from the stored rooms and drawn, what the start freed on
    // the way goes back to the system.
    releaseFreeMemorySoon();
}

QCoro::Task<AppLockStartState> AppStartup::readAppLockStartState() {
    AppLockStartState state;
    const QString failure = QStringLiteral("Unable to read PIN from Secure storage");
    try {
        state.pin = co_await readSecureValue(*services_.credentials, appLockKey);
    } catch (...) {
        Logger::instance().warning(failure, std::current_exception());
        state.pinReadFailed = true;
        // pinReadFailed keeps a store that could not be read apart from one that holds no PIN.
        // Biometrics are not asked for in that case.
        co_return state;
    }
    try {
        const std::optional<QString> biometrics =
            co_await readSecureValue(*services_.credentials, useBiometricsKey);
        // A missing value compares unequal, so only the exact text "true" turns biometrics on.
        state.useBiometrics = biometrics == QLatin1String("true");
    } catch (...) {
        Logger::instance().warning(failure, std::current_exception());
        state.pinReadFailed = true;
        state.useBiometrics = false;
    }
    co_return state;
}

// Ends normally on success, timeout and error alike, so that runRootApp goes on to its last step.
QCoro::Task<void> AppStartup::preloadFirstClient(std::vector<QCoro::Task<void>> loads) {
    try {
        QCoro::Task<void> all = awaitAll(std::move(loads));
        const QString message = QStringLiteral("Preloading the first client timed out");
        co_await withTimeout(std::move(all), *services_.clock, preloadLimit, message);
    } catch (const TimeoutException &) {
        Logger::instance().warning(
            QStringLiteral("Chats still loading after 20 s, opening the app anyway"));
    } catch (...) {
        Logger::instance().error(QStringLiteral("Unable to preload chats, opening the app anyway"),
                                 std::current_exception());
    }
}

QCoro::Task<void> AppStartup::readWindowsRunnerState() {
    QVariant answer;
    try {
        if (!services_.runner) {
            // A missing runner takes the same path as a runner without this method: a debug line,
            // no warning.
            throw MissingRunnerHandlerException(QStringLiteral("No runner channel ") +
                                                runnerChannelName);
        }
        answer = co_await services_.runner->invokeMethod(QStringLiteral("getState"));
    } catch (const RunnerChannelException &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the Windows runner state"), e);
        co_return;
    } catch (const MissingRunnerHandlerException &e) {
        Logger::instance().debug(QStringLiteral("Windows app presence unavailable"), e);
        co_return;
    }
    // An answer that is not a map becomes an empty one, so all three values read false and the
    // line is logged as a warning.
    const QVariantMap state = answer.toMap();
    const bool menuBarVisible = isTrue(state.value(QStringLiteral("menuBarVisible")));
    const bool dropTarget = isTrue(state.value(QStringLiteral("dropTarget")));
    const bool elevated = isTrue(state.value(QStringLiteral("elevated")));
    const QString line = QStringLiteral("Windows runner: tray icon ") + boolText(menuBarVisible) +
                         QStringLiteral(", accepts dropped files ") + boolText(dropTarget) +
                         QStringLiteral(", runs as administrator ") + boolText(elevated);
    if (menuBarVisible && dropTarget && !elevated) {
        Logger::instance().info(line);
    } else {
        Logger::instance().warning(line);
    }
}

QCoro::Task<void> AppStartup::resetSoundCacheOnNewBuild(SettingsStore &store) {
    const QString buildTag = currentBuildTag();
    if (store.getString(soundCopiesBuildKey) == buildTag) {
        co_return;
    }
    try {
        const QString folder = services_.media->soundCopiesFolder();
        if (!folder.isEmpty()) {
            // Deleting files can block, so it runs on a pool thread with its own copy of the path.
            // A folder that does not exist counts as removed.
            const QFuture<bool> removal = QtConcurrent::run([folder] {
                QDir dir(folder);
                return !dir.exists() || dir.removeRecursively();
            });
            const bool removed = co_await removal;
            if (!removed) {
                throw Exception(QStringLiteral("Unable to remove ") + folder);
            }
        }
        // Stored last: after a failed removal the old tag remains and the next start tries again.
        // An empty folder path leaves nothing to remove and still stores the tag.
        co_await store.setString(soundCopiesBuildKey, buildTag);
    } catch (...) {
        Logger::instance().warning(
            QStringLiteral("Unable to remove the old copies of the app sounds"),
            std::current_exception());
    }
}

QString deviceDisplayName() {
    return deviceDisplayName(getSetting<QString>(AppSetting::applicationName));
}

} // namespace zv
