#include "app/application.h"

#include "api/clock.h"
#include "api/logger.h"
#include "app/app_startup.h"
#include "app/company_qml_network_factory.h"
#include "app/guarded_zone.h"
#include "app/keychain_credential_store.h"
#include "app/qml_root_view_host.h"
#include "app/settings_store.h"
#include "app/unbuilt_startup_services.h"
#include "company/http/company_http_overrides.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QQmlEngine>

namespace zv {

namespace {
// 40 MiB of decoded images; the cache counts in KiB.
constexpr int imageCacheLimitKiB = 40 * 1024;
} // namespace

int runApplication(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    installCompanyHttpOverrides();
    QGuiApplication::setApplicationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZV_APP_VERSION));
    Logger::instance().initAppLogging();
    QPixmapCache::setCacheLimit(imageCacheLimitKiB);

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

    QmlRootViewHost rootView(engine);
    KeychainCredentialStore credentials(QStringLiteral("ZaviVari"));
    NoStoredClientsLoader clients;
    OlmEncryptionLibrary encryption;
    NoMediaEngine media;
    std::shared_ptr<Clock> clock = Clock::system();

    AppStartupServices services;
    services.encryption = &encryption;
    services.clients = &clients;
    services.credentials = &credentials;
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
