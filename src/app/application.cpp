#include "app/application.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "app/account_clients_loader.h"
#include "app/animated_views.h"
#include "app/app_notifications.h"
#include "app/app_presence.h"
#include "app/app_settings_builder.h"
#include "app/app_startup.h"
#include "app/chat_app.h"
#include "app/company_qml_network_factory.h"
#include "app/desktop_animation_setting.h"
#include "app/desktop_runner.h"
#include "app/free_memory_release.h"
#include "app/freedesktop_notifier.h"
#include "app/guarded_zone.h"
#include "app/keychain_credential_store.h"
#include "app/qml_root_view_host.h"
#include "app/qml_views.h"
#include "app/scene_graph_backend.h"
#include "app/screen_saver_inhibitor.h"
#include "app/single_instance.h"
#include "app/soft_logout.h"
#include "app/system_tray.h"
#include "app/trusted_roots.h"
#include "app/unbuilt_startup_services.h"
#include "calls/group_call_controller.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "company/http/company_http_overrides.h"
#include "company/http/company_only_http_client.h"
#include "company_profile.h"
#include "media/image_computations.h"
#include "media/mpv_media_engine.h"
#include "media/mpv_player.h"
#include "media/mpv_shutdown.h"
#include "pages/chat/voice_recorder.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPixmapCache>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QWindow>

namespace zv {

namespace {
// 40 MiB of decoded images; the cache counts in KiB.
constexpr int imageCacheLimitKiB = 40 * 1024;

// Brings the app's window up, out of the taskbar or the tray.
void showAppWindows() {
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (!qobject_cast<QQuickWindow *>(window)) {
            continue;
        }
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    }
}

// A later start: hands the running app its links and ends.
int passLinksToRunningApp(QApplication &app, SingleInstance &instance, QStringList links) {
    runDetached([](SingleInstance &instance, QStringList links) -> QCoro::Task<void> {
        const bool passed = co_await instance.passLinks(std::move(links));
        QCoreApplication::exit(passed ? 0 : 1);
    }(instance, std::move(links)));
    return app.exec();
}
} // namespace

int runApplication(int argc, char **argv, ApplicationOptions options) {
    fixLargeBlockThreshold();
    // Qt Widgets only for the tray's menu.
    QApplication app(argc, argv);
    // Players end on threads of their own; the last ones, ended as the views go, are given
    // a while to finish rather than cut off by the process's end.
    const auto playersEnded =
        qScopeGuard([] { MpvShutdown::waitForPending(std::chrono::seconds(5)); });
    QGuiApplication::setApplicationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZV_APP_VERSION));
    Logger::instance().initAppLogging();

    // One app per session: a later start hands over its links and ends.
    const QStringList launchLinks = launchLinksOfArguments(QCoreApplication::arguments().mid(1));
    DesktopRunner *linkReceiver = nullptr;
    SingleInstance instance(QDBusConnection::sessionBus(),
                            [&linkReceiver](const QStringList &links) {
                                if (linkReceiver) {
                                    linkReceiver->openLinks(links);
                                }
                            });
    if (!instance.claim()) {
        Logger::instance().info(QStringLiteral("The app runs already: handing it the links"));
        return passLinksToRunningApp(app, instance, launchLinks);
    }
    installCompanyHttpOverrides();
    QPixmapCache::setCacheLimit(imageCacheLimitKiB);
    chooseSceneGraphBackend();
    prepareQmlViews();
    // Until the app's settings choose its language, notices speak the platform's.
    L10n::instance().setLanguage(languageForLocale(QLocale::system()));

    // Declared before the engine, which does not own it and uses it until destroyed.
    CompanyQmlNetworkFactory networkFactory;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&networkFactory);
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &app, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            Logger::instance().error(QStringLiteral("Uncaught error"), warning.toString());
        }
    });

    // The desktop's request for no animations, followed while the app runs.
    DesktopAnimationSetting animationSetting;
    animationSetting.start();

    std::shared_ptr<Clock> clock = Clock::system();
    auto notifier = std::make_shared<FreedesktopNotifier>(QStringLiteral("ZaviVari"),
                                                          QStringLiteral("zavivari"));
    // Outlives the root view, whose accounts controller calls it.
    AppNotifications notifications(*notifier, clock);

    // The desktop runner inside this process, with its tray.
    AppPresence *trayPresence = nullptr;
    auto tray = std::make_unique<SystemTray>(
        [] { showAppWindows(); },
        [&trayPresence, clock] {
            if (trayPresence) {
                runDetached(
                    quitApp(*trayPresence, *clock, [](int code) { QCoreApplication::exit(code); }));
            }
        });
    DesktopRunner::Actions runnerActions;
    runnerActions.showWindow = [] { showAppWindows(); };
    DesktopRunner runner(launchLinks, std::move(tray), std::move(runnerActions));
    AppPresence presence(&runner);
    trayPresence = &presence;
    runner.setPresence(&presence);
    linkReceiver = &runner;

    // Destroyed before the runner and the presence, which the chat view uses.
    QmlRootViewHost rootView(engine);
    // The views' animation switch is theirs once a view has imported the module: looking it
    // up before that would import the module without its types.
    QObject::connect(&rootView, &QmlRootViewHost::rootViewChanged, &animationSetting,
                     [&engine, &animationSetting] {
                         AnimatedViews *views = AnimatedViews::of(engine);
                         if (!views) {
                             return;
                         }
                         views->setAnimationsDisabled(animationSetting.animationsDisabled());
                         QObject::connect(
                             &animationSetting, &DesktopAnimationSetting::animationsDisabledChanged,
                             views, &AnimatedViews::setAnimationsDisabled, Qt::UniqueConnection);
                     });
    // The runner tells the app when its window is hidden or shown again. Closing the window
    // puts it in the tray while the tray shows, else quits as the tray's "Quit" does. The window
    // may already show when the view is built.
    QObject::connect(
        &rootView, &QmlRootViewHost::rootViewChanged, &runner,
        [&rootView, &runner, &presence, clock] {
            auto *window = qobject_cast<QWindow *>(rootView.rootObject());
            if (!window) {
                return;
            }
            MainWindowCloseGuard::install(*window, runner, [&presence, clock] {
                runDetached(
                    quitApp(presence, *clock, [](int code) { QCoreApplication::exit(code); }));
            });
            auto noteShown = [shown = false](bool visible) mutable {
                if (visible && !shown) {
                    shown = true;
                    Logger::instance().info(QStringLiteral("The app's window is shown"));
                }
            };
            noteShown(window->isVisible());
            QObject::connect(window, &QWindow::visibilityChanged, &runner,
                             [&runner, noteShown](QWindow::Visibility visibility) mutable {
                                 const bool hidden = visibility == QWindow::Hidden ||
                                                     visibility == QWindow::Minimized;
                                 noteShown(!hidden);
                                 runner.onWindowHidden(hidden);
                             });
        });
    rootView.preloadChatApp();
    std::shared_ptr<CredentialStore> credentials = options.credentials;
    if (!credentials) {
        credentials = std::make_shared<KeychainCredentialStore>(QStringLiteral("ZaviVari"));
    }
    // Every account's encryption identity, made or unlocked without the user's help.
    CryptoIdentityCoordinator cryptoIdentity(credentials, [](Client &client) {
        return makeEscrowClient(client, getSetting<QString>(AppSetting::otpServiceUrl));
    });
    notifications.setCryptoIdentity(&cryptoIdentity);
    // Every account's part in the company key escrow.
    KeyEscrowServices keyEscrow(cryptoIdentity, credentials);
    notifications.setKeyEscrow(&keyEscrow);

    ClientFactoryEnvironment accounts;
    accounts.database = ClientDatabaseEnvironment::platform(credentials, notifier);
    accounts.database.clock = clock;
    accounts.database.noEncryptionWarningShown = [] {
        return getSetting<bool>(AppSetting::noEncryptionWarningShown);
    };
    accounts.database.setNoEncryptionWarningShown = [] {
        return setSetting(AppSetting::noEncryptionWarningShown, true);
    };
    accounts.platformHttpClient = [] { return createPlatformHttpClient(); };
    accounts.clock = clock;
    addImageComputations(accounts.computations);
    accounts.refreshSessionAfterSoftLogout = [](Client &client) {
        return refreshSessionAfterSoftLogout(client);
    };
    AccountClientsLoader clients(
        std::move(accounts), [] { installCompanyHttpOverrides(); },
        QString::fromUtf8(profile::helpPageUrl));
    OlmEncryptionLibrary encryption;
    MpvMediaEngine media;
    MediaPlayer::setFactory([] { return new MpvPlayer(); });
    VoiceRecorder::setScreenAwake(
        [screenSaver = ScreenSaverInhibitor(QDBusConnection::sessionBus())](const QString &reason) {
            return screenSaver.inhibit(reason);
        });
    // The screen stays awake from the first call's start to the last call's teardown.
    GroupCallController::setScreenWakeLock(
        [screenSaver = ScreenSaverInhibitor(QDBusConnection::sessionBus()),
         release = std::function<void()>()](bool awake) mutable {
            if (awake && !release) {
                release = screenSaver.inhibit(QStringLiteral("In a call"));
            } else if (!awake && release) {
                std::exchange(release, {})();
            }
        });

    ChatAppAccountServices accountServices;
    accountServices.createClient = [&clients](QString name) {
        return clients.createClient(std::move(name));
    };
    accountServices.credentials = credentials.get();
    accountServices.clock = clock;
    accountServices.presence = &presence;
    UpdatePrompts::Environment updates;
    updates.service.http = std::make_shared<CompanyOnlyHttpClient>(createPlatformHttpClient());
    updates.service.clock = clock;
    updates.service.package = {QStringLiteral(ZV_APP_VERSION), QStringLiteral(ZV_APP_BUILD_NUMBER)};
    updates.installer = UpdateInstaller::systemEnvironment([&presence, clock] {
        return quitApp(presence, *clock, [](int code) { QCoreApplication::exit(code); });
    });
    accountServices.updates = std::move(updates);
    accountServices.notifications = &notifications;
    accountServices.keyEscrow = &keyEscrow;
    accountServices.soundCopiesFolder = media.soundCopiesFolder();
    rootView.setAccountServices(std::move(accountServices));
    // A click on a notification or a ring brings the chat window up, also from the tray.
    notifications.setPresence(&presence);

    AppStartupServices services;
    services.encryption = &encryption;
    services.clients = &clients;
    services.credentials = credentials.get();
    services.media = &media;
    services.runner = &runner;
    services.rootView = &rootView;
    services.clock = clock.get();
    services.package = {QStringLiteral(ZV_APP_VERSION), QStringLiteral(ZV_APP_BUILD_NUMBER)};
    AppStartup startup(std::move(services));
    runGuarded(startup.start());

    const int result = app.exec();
    closeSettingsStore();
    return result;
}

} // namespace zv
