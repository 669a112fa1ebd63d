#include "app/application.h"

#include "api/clock.h"
#include "api/logger.h"
#include "app/account_clients_loader.h"
#include "app/app_notifications.h"
#include "app/app_settings_builder.h"
#include "app/app_startup.h"
#include "app/chat_app.h"
#include "app/company_qml_network_factory.h"
#include "app/freedesktop_notifier.h"
#include "app/guarded_zone.h"
#include "app/keychain_credential_store.h"
#include "app/qml_root_view_host.h"
#include "app/qml_views.h"
#include "app/scene_graph_backend.h"
#include "app/soft_logout.h"
#include "app/trusted_roots.h"
#include "app/unbuilt_startup_services.h"
#include "company/http/company_http_overrides.h"
#include "company_profile.h"
#include "media/image_computations.h"
#include "media/mpv_media_engine.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QQmlEngine>
#include <QWindow>

namespace zv {

namespace {
// 40 MiB of decoded images; the cache counts in KiB.
constexpr int imageCacheLimitKiB = 40 * 1024;
} // namespace

int runApplication(int argc, char **argv, ApplicationOptions options) {
    QGuiApplication app(argc, argv);
    installCompanyHttpOverrides();
    QGuiApplication::setApplicationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZV_APP_VERSION));
    Logger::instance().initAppLogging();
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

    auto notifier = std::make_shared<FreedesktopNotifier>(QStringLiteral("ZaviVari"),
                                                          QStringLiteral("zavivari"));
    std::shared_ptr<Clock> clock = Clock::system();
    // Outlives the root view, whose accounts controller calls it.
    AppNotifications notifications(*notifier, clock);

    QmlRootViewHost rootView(engine);
    rootView.preloadChatApp();
    std::shared_ptr<CredentialStore> credentials = options.credentials;
    if (!credentials) {
        credentials = std::make_shared<KeychainCredentialStore>(QStringLiteral("ZaviVari"));
    }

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

    ChatAppAccountServices accountServices;
    accountServices.createClient = [&clients](QString name) {
        return clients.createClient(std::move(name));
    };
    accountServices.credentials = credentials.get();
    accountServices.clock = clock;
    accountServices.notifications = &notifications;
    rootView.setAccountServices(std::move(accountServices));
    // A click on a notification brings the chat window up, also from the tray.
    notifications.setShowWindow([&rootView] {
        if (auto *window = qobject_cast<QWindow *>(rootView.rootObject())) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });

    AppStartupServices services;
    services.encryption = &encryption;
    services.clients = &clients;
    services.credentials = credentials.get();
    services.media = &media;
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
